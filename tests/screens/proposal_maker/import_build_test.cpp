#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <optional>
#include <set>
#include <vector>

#include "import_start_fixture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/imported_file.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/export/donor_template_exporter.h"
#include "services/document/imported_fonts.h"
#include "services/docx/docx_fixtures.h"
#include "services/import/plan/template.h"
#include "services/import/readers/proposal_import.h"
#include "support/proposal_maker_probe.h"
#include "support/store_fault.h"
#include "support/wait.h"
#include "core/guarded.h"
#include "core/qt_connect.h"

namespace qz {
namespace {

using test::probe;

using test::ImportStartTest;

const QString READ_AS = QStringLiteral(u"📄 Read as something else");

// The editor's context menu as the writer opens it over the document.
std::unique_ptr<QMenu> editor_menu(ZozozuviVazazScreen& Screen) {
  return probe(Screen).editor()->build_context_menu(QPoint(1, 1));
}

// The menu's "Read as something else" entries; null when it offers none (the kept copy is gone,
// or the proposal was read as no kind the import knows).
QMenu* read_as_menu(QMenu& Menu) {
  for (QAction* Action : Menu.actions())
    if (Action->menu() != nullptr && Action->text() == READ_AS) return Action->menu();
  return nullptr;
}

// The entry that reads the kept copy again as Kind; null when the menu offers none.
QAction* read_as_entry(QMenu& Menu, const QString& Kind) {
  QMenu* ReadAs = read_as_menu(Menu);
  if (ReadAs == nullptr) return nullptr;
  for (const auto& [Each, Label] : import_template::SCENARIO_LABELS()) {
    if (Each != Kind) continue;
    for (QAction* Action : ReadAs->actions())
      if (Action->text() == Label) return Action;
  }
  return nullptr;
}

// The first kind the proposal can be read as instead of its own; null when none is offered.
QAction* first_enabled_entry(QMenu& Menu) {
  QMenu* ReadAs = read_as_menu(Menu);
  if (ReadAs == nullptr) return nullptr;
  for (QAction* Action : ReadAs->actions())
    if (Action->isEnabled()) return Action;
  return nullptr;
}

TEST(ImportedPageFurniture, TakesOnlyWhatTheSourceDetermined) {
  const Proposal Defaults;
  struct Case {
    const char* Name;
    ImportedProposal Imported;
    Proposal Expected;
  };
  std::vector<Case> Cases;
  Cases.push_back({"nothing determined", ImportedProposal{}, Defaults});
  {
    ImportedProposal I;
    I.HeaderText = QStringLiteral("Asha Trust");
    I.FooterText = QStringLiteral("Confidential");
    I.ShowPageNumbers = false;
    I.MarginTopCm = 1.5;
    I.MarginBottomCm = 0.0;
    I.MarginLeftCm = 3.0;
    Proposal E = Defaults;
    E.HeaderText = I.HeaderText;
    E.FooterText = I.FooterText;
    E.ShowPageNumbers = false;
    E.MarginTopCm = 1.5;
    E.MarginLeftCm = 3.0;
    Cases.push_back({"header, footer, numbers off, a zero margin kept at its default", I, E});
  }
  {
    ImportedProposal I;
    I.ShowPageNumbers = true;
    I.MarginRightCm = 2.25;
    Proposal Start = Defaults;
    Start.ShowPageNumbers = false;
    Start.HeaderText = QStringLiteral("kept");
    Proposal E = Start;
    E.ShowPageNumbers = true;
    E.MarginRightCm = 2.25;
    Proposal Record = Start;
    apply_source_page_setup(Record, I);
    EXPECT_EQ(Record, E) << "an empty header keeps the proposal's";
  }
  for (const Case& C : Cases) {
    Proposal Record = Defaults;
    apply_source_page_setup(Record, C.Imported);
    EXPECT_EQ(Record, C.Expected) << C.Name;
  }
}

// One embedded face is saved and registers, the other was never saved: the first is named by
// the family Qt registered, the second only loses its placeholder.
TEST_F(ImportStartTest, EmbeddedFacesResolveToTheirRegisteredFamilyOrFallBack) {
  QFile Font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
  if (!Font.open(QIODevice::ReadOnly)) GTEST_SKIP() << "the DejaVu fonts are not installed";
  imported_fonts::FontPrograms Programs;
  Programs.emplace_back(QStringLiteral("ABCDEF+QuillSerif"), imported_fonts::FontProgram{Font.readAll(), ".ttf"});
  ASSERT_EQ(imported_fonts::save_font_programs(Programs).size(), 1u);
  const QString Registered = imported_fonts::font_placeholder(QStringLiteral("QuillSerif"));
  const QString Missing = imported_fonts::font_placeholder(QStringLiteral("Gone Face"));
  ImportedProposal Imported;
  Imported.ContentHtml = QStringLiteral("<p style=\"font-family:%1, serif\">Hello world</p>"
                                        "<p style=\"font-family:%2, sans-serif\">Gone</p>")
                             .arg(Registered, Missing);
  Imported.EmbeddedFontFamilies = {{"QuillSerif", "QuillSerif"}, {"Gone Face", "Gone Face"}};
  Imported.EmbeddedFontSamples = {{"QuillSerif", "Hello world"}, {"Gone Face", "Gone"}};
  const QString Built = QStringLiteral("<h1 style=\"font-family:%1, serif\">Built</h1>").arg(Missing);
  for (const QString& Html :
       {imported_file::resolve_imported_fonts(Imported), imported_file::resolve_fonts_in(Built, Imported)})
    EXPECT_FALSE(Html.contains(QStringLiteral("~pdffont~"))) << Html.toStdString();
  const QString Untouched = imported_file::resolve_imported_fonts(Imported);
  EXPECT_TRUE(Untouched.contains(QStringLiteral("font-family:'DejaVu Serif', serif"))) << Untouched.toStdString();
  EXPECT_TRUE(Untouched.contains(QStringLiteral("font-family:sans-serif"))) << Untouched.toStdString();

  // No embedded faces: the importer's HTML as it is, the built HTML still cleared of placeholders.
  ImportedProposal Plain;
  Plain.ContentHtml = Built;
  EXPECT_EQ(imported_file::resolve_imported_fonts(Plain), Built);
  EXPECT_EQ(imported_file::resolve_fonts_in(Built, Plain),
            QStringLiteral("<h1 style=\"font-family:serif\">Built</h1>"));
}

TEST_F(ImportStartTest, ReadingAgainNeedsAKindAndTheKeptCopy) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  ASSERT_TRUE(Screen->open_proposal().record());
  const Proposal Before = *Proposals.get_by_id(*Screen->open_proposal().record()->Id);
  const std::unique_ptr<QMenu> Menu = editor_menu(*Screen);
  if (!read_as_menu(*Menu)) GTEST_SKIP() << "the kept copy is not looked up on this build";
  // Only the kinds an import knows are offered: nothing else can be read.
  QStringList Offered;
  for (QAction* Entry : read_as_menu(*Menu)->actions()) Offered << Entry->text();
  QStringList Known;
  for (const auto& [Kind, Label] : import_template::SCENARIO_LABELS()) Known << Label;
  EXPECT_EQ(Offered, Known);
  EXPECT_EQ(read_as_entry(*Menu, QStringLiteral("letter")), nullptr);
  EXPECT_FALSE(Screen->is_importing());
  // The kept copy goes while the menu is open: choosing an entry then reads nothing and says so.
  QAction* Other = first_enabled_entry(*Menu);
  ASSERT_NE(Other, nullptr);
  QDir(donor_template_exporter::sources_dir()).removeRecursively();
  Other->trigger();
  EXPECT_EQ(status(), QStringLiteral(u"The original file is no longer kept — import it again with 📥 Import."));
  EXPECT_FALSE(Screen->is_importing());
  EXPECT_EQ(*Proposals.get_by_id(*Before.Id), Before);
  // A menu opened once it is gone offers no reading at all.
  EXPECT_EQ(read_as_menu(*editor_menu(*Screen)), nullptr);
}

TEST_F(ImportStartTest, ReadingAgainRebuildsTheOpenProposalAsTheChosenKind) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  const std::unique_ptr<QMenu> Menu = editor_menu(*Screen);
  if (!read_as_menu(*Menu)) GTEST_SKIP() << "the kept copy is not looked up on this build";
  const Proposal Before = *Screen->open_proposal().record();
  QAction* Outline = read_as_entry(*Menu, QStringLiteral("outline"));
  ASSERT_TRUE(Outline && Outline->isEnabled());
  Outline->trigger();
  ASSERT_TRUE(Screen->is_importing());
  const QString Reading = QStringLiteral("Importing ") + Before.ImportedFrom + QStringLiteral("…");
  EXPECT_EQ(status(), Reading);
  // While the copy is read, no other reading starts, whichever kind is chosen.
  const std::unique_ptr<QMenu> During = editor_menu(*Screen);
  ASSERT_NE(read_as_menu(*During), nullptr);
  QStringList Refused;
  for (QAction* Entry : read_as_menu(*During)->actions()) {
    if (!Entry->isEnabled()) continue;
    Entry->trigger();
    if (Entry != read_as_entry(*During, QStringLiteral("outline"))) Refused << Entry->text();
  }
  EXPECT_FALSE(Refused.isEmpty());
  EXPECT_EQ(status(), Reading);
  ASSERT_TRUE(import_settles());
  EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
  const Proposal After = *Proposals.get_by_id(*Before.Id);
  EXPECT_EQ(After.ImportKind, QStringLiteral("outline"));
  EXPECT_EQ(After.Title, Before.Title);
  EXPECT_EQ(After.ImportedFrom, Before.ImportedFrom);
  EXPECT_EQ(Proposals.list_all().size(), 1u);
  const QStringList Versions = version_labels(*Before.Id);
  EXPECT_TRUE(Versions.contains(QStringLiteral("Before reading as a headings-only outline")));
  EXPECT_EQ(Versions.filter(QStringLiteral("Before reading as ")).size(), 1) << Versions.join('\n').toStdString();
  const std::optional<ImportPlan> Plan = ImportPlan::from_json(After.ImportPlanJson);
  ASSERT_TRUE(Plan);
  EXPECT_EQ(Plan->Notes.value(0), QStringLiteral("Read as a headings-only outline (chosen from the right-click menu)."));
  EXPECT_TRUE(buttons_enabled());
}

// What AI Polish All does depends on whether the proposal counts as an imported proposal: read
// again as another kind, its tooltip says what it now does.
TEST_F(ImportStartTest, ReadingAgainAsAnotherKindRetellsWhatAIPolishAllDoes) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  const std::unique_ptr<QMenu> Menu = editor_menu(*Screen);
  if (!read_as_menu(*Menu)) GTEST_SKIP() << "the kept copy is not looked up on this build";
  const QString Wording = QString::fromUtf8(proposal_maker_screen::POLISH_TOOLTIP_WORDING);
  const QString Regenerate = QString::fromUtf8(proposal_maker_screen::POLISH_TOOLTIP_REGENERATE);
  const bool WasProposal = Screen->open_proposal().is_imported();
  ASSERT_EQ(probe(*Screen).ai_polish_all_button()->toolTip(), WasProposal ? Regenerate : Wording);
  QAction* Other = read_as_entry(*Menu, WasProposal ? QStringLiteral("outline") : QStringLiteral("proposal"));
  ASSERT_TRUE(Other && Other->isEnabled());
  Other->trigger();
  ASSERT_TRUE(import_settles());
  EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
  ASSERT_NE(Screen->open_proposal().is_imported(), WasProposal);
  EXPECT_EQ(probe(*Screen).ai_polish_all_button()->toolTip(), WasProposal ? Wording : Regenerate);
}

// A proposal opened while the kept copy of another is read is never rebuilt from that file.
TEST_F(ImportStartTest, AReReadWhoseProposalWasClosedMeanwhileIsDropped) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  const std::unique_ptr<QMenu> Menu = editor_menu(*Screen);
  if (!read_as_menu(*Menu)) GTEST_SKIP() << "the kept copy is not looked up on this build";
  const std::int64_t FirstId = *Screen->open_proposal().record()->Id;
  const QString FirstKind = Screen->open_proposal().record()->ImportKind;
  Proposal Other;
  Other.Title = QStringLiteral("Another proposal");
  Other.ContentHtml = QStringLiteral("<p>Our own words.</p>");
  const std::int64_t OtherId = Proposals.save(Other);
  QAction* Outline = read_as_entry(*Menu, QStringLiteral("outline"));
  ASSERT_TRUE(Outline && Outline->isEnabled());
  Outline->trigger();
  ASSERT_TRUE(Screen->is_importing());
  ASSERT_TRUE(Screen->open_saved_proposal(int(OtherId)));
  const QString Shown = probe(*Screen).editor()->toPlainText();
  ASSERT_TRUE(test::wait_until([this] { return buttons_enabled(); }, 120000));
  EXPECT_EQ(Screen->open_proposal().record()->Id, OtherId);
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), Shown);
  EXPECT_TRUE(Proposals.get_by_id(OtherId)->ImportKind.isEmpty());
  EXPECT_TRUE(version_labels(OtherId).isEmpty());
  EXPECT_EQ(Proposals.get_by_id(FirstId)->ImportKind, FirstKind);
  EXPECT_FALSE(version_labels(FirstId).contains(QStringLiteral("Before reading as a headings-only outline")));
  EXPECT_TRUE(buttons_enabled());
  EXPECT_FALSE(Screen->is_importing());
}

// The rebuilt document is read on a worker: meanwhile the editor takes no typing that the
// document would replace, and a proposal opened before it is in keeps its own text.
// The built document's body text is brought to one size before it reaches the editor: on the
// editor's document, whose pages are laid out, that change would lay the whole body out once more.
// A Word file whose body is in two sizes: the editor takes it in at the one size the plan keeps.
TEST_F(ImportStartTest, TheBuiltDocumentReachesTheEditorWithItsBodyAtOneSize) {
  QByteArray Body;
  for (int Section = 1; Section <= 6; ++Section) {
    Body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Section " + QByteArray::number(Section) + "</w:t></w:r></w:p>";
    for (int P = 0; P < 4; ++P)
      Body += "<w:p><w:r><w:rPr><w:sz w:val=\"" + QByteArray(P == 2 ? "28" : "22") +
              "\"/></w:rPr><w:t>The clinic trains community health workers in every village of the district "
              "and follows each household for a year of visits.</w:t></w:r></w:p>";
  }
  const QString Path = Dir.filePath(QStringLiteral("two_sizes.docx"));
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::make_docx(Body));
  }

  // The sizes of the body's sentences: in the editor as the built document comes in (its first
  // change of more than a few characters), and once the import is done.
  const auto body_sizes = [](const QTextDocument& Document) {
    std::set<double> Sizes;
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
      if (!Block.text().startsWith(QStringLiteral("The clinic trains"))) continue;
      for (auto It = Block.begin(); !It.atEnd(); ++It)
        if (It.fragment().isValid()) Sizes.insert(It.fragment().charFormat().fontPointSize());
    }
    return Sizes;
  };
  ASSERT_TRUE(import(Path));
  const std::unique_ptr<QMenu> Menu = editor_menu(*Screen);
  if (!read_as_menu(*Menu)) GTEST_SKIP() << "the kept copy is not looked up on this build";
  QAction* Template = read_as_entry(*Menu, QString::fromLatin1(import_template::KIND_TEMPLATE));
  ASSERT_TRUE(Template && Template->isEnabled());
  ProposalEditor* Editor = probe(*Screen).editor();
  std::optional<std::set<double>> AtHandOver;
  QObject Context;
  qz::connect(Editor->document(), &QTextDocument::contentsChange, &Context, [&](int, int, int Added) {
    if (!AtHandOver && Added > 500) AtHandOver = body_sizes(*Editor->document());
  });
  Template->trigger();
  ASSERT_TRUE(import_settles());
  ASSERT_EQ(Screen->open_proposal().record()->ImportKind, QString::fromLatin1(import_template::KIND_TEMPLATE));
  ASSERT_TRUE(AtHandOver.has_value());
  const json_text::Json* Kept = Screen->open_proposal().import_plan()->extra(QStringLiteral("body_size_pt"));
  ASSERT_TRUE(Kept != nullptr && Kept->is_number());
  EXPECT_EQ(*AtHandOver, std::set<double>{Kept->get<double>()});
  EXPECT_EQ(body_sizes(*Editor->document()), std::set<double>{Kept->get<double>()});
}

TEST_F(ImportStartTest, AProposalOpenedWhileTheImportedDocumentIsReadKeepsItsText) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  const std::unique_ptr<QMenu> Menu = editor_menu(*Screen);
  if (!read_as_menu(*Menu)) GTEST_SKIP() << "the kept copy is not looked up on this build";
  ProposalEditor* Editor = probe(*Screen).editor();
  ASSERT_FALSE(Editor->isReadOnly());
  Proposal Other;
  Other.Title = QStringLiteral("Another proposal");
  Other.ContentHtml = QStringLiteral("<p>Our own words.</p>");
  const std::int64_t OtherId = Proposals.save(Other);

  // The reading's result is handed over when the proposal starts being built; the turn of the
  // event loop after that hand-over comes before the document's reading can report, since it
  // is queued before that reading starts.
  bool IsHandedOver = false;
  QString Shown;
  qz::connect(Screen.get(), &ZozozuviVazazScreen::ImportDocumentStarted, Screen.get(), [&] {
    QTimer::singleShot(0, Screen.get(), [&] {
      guarded(QStringLiteral("document reading check"), [&] {
        IsHandedOver = true;
        // Only the reading's result is handed over: the document is not in yet. Its reading may
        // already have ended on its worker (on a busy machine it often has), so what tells is
        // what the writer sees until its result is taken in.
        EXPECT_TRUE(Editor->isReadOnly());
        EXPECT_FALSE(buttons_enabled());
        EXPECT_EQ(status(), QStringLiteral("Importing ") + Screen->open_proposal().record()->ImportedFrom +
                                QStringLiteral("…"));
        // How the window looks meanwhile, at both sizes; only layouts are settled, so the
        // document stays out.
        if (const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR"); !Folder.isEmpty()) {
          for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
            Screen->resize(Size);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_TRUE(Screen->grab().save(
                QDir(Folder).filePath(QStringLiteral("import_document_reading_%1.png").arg(Size.width()))));
          }
          ASSERT_FALSE(buttons_enabled()) << "the document came in while the window was drawn";
        }
        ASSERT_TRUE(Screen->open_saved_proposal(int(OtherId)));
        Shown = Editor->toPlainText();
      });
    });
  });
  QAction* Outline = read_as_entry(*Menu, QStringLiteral("outline"));
  ASSERT_TRUE(Outline && Outline->isEnabled());
  Outline->trigger();
  ASSERT_TRUE(test::wait_until([&] { return IsHandedOver && buttons_enabled(); }, 120000));
  EXPECT_EQ(Screen->open_proposal().record()->Id, OtherId);
  EXPECT_EQ(Editor->toPlainText(), Shown);
  EXPECT_TRUE(Proposals.get_by_id(OtherId)->ImportKind.isEmpty());
  EXPECT_FALSE(Editor->isReadOnly());
  EXPECT_TRUE(buttons_enabled());
  EXPECT_FALSE(Screen->is_importing());
}

// A new import's proposal is stored with the untouched import, which the editor does not show
// while the built document is read: a proposal opened in that time leaves the import that text,
// in its row and in its first version, never the editor's empty page.
TEST_F(ImportStartTest, AProposalOpenedWhileANewImportIsBuiltLeavesItTheUntouchedImport) {
  Proposal Other;
  Other.Title = QStringLiteral("Another proposal");
  Other.ContentHtml = QStringLiteral("<p>Our own words.</p>");
  const std::int64_t OtherId = Proposals.save(Other);
  ProposalEditor* Editor = probe(*Screen).editor();
  std::optional<std::int64_t> ImportId;
  QString Untouched;
  // Queued when the proposal starts being built, so before the document's reading starts and
  // can report.
  qz::connect(Screen.get(), &ZozozuviVazazScreen::ImportDocumentStarted, Screen.get(), [&] {
    QTimer::singleShot(0, Screen.get(), [&] {
      guarded(QStringLiteral("opening another proposal during the import"), [&] {
        ASSERT_TRUE(Screen->is_importing()) << "the built document is already in";
        ImportId = Screen->open_proposal().id();
        Untouched = Screen->open_proposal().record()->ContentHtml;
        ASSERT_TRUE(Screen->open_saved_proposal(int(OtherId)));
      });
    });
  });
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  ASSERT_TRUE(ImportId.has_value());
  ASSERT_FALSE(Untouched.isEmpty());
  EXPECT_EQ(Screen->open_proposal().id(), OtherId);
  EXPECT_EQ(Editor->toPlainText().toStdString(), "Our own words.");
  EXPECT_TRUE(Proposals.get_by_id(*ImportId)->ContentHtml == Untouched) << "the import's row holds other text";
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(*ImportId);
  ASSERT_EQ(Versions.size(), 1u);
  EXPECT_EQ(Versions.front().Label, QStringLiteral(u"Imported original · hhs-nofo_lists.docx"));
  EXPECT_TRUE(Versions.front().ContentHtml == Untouched) << "the first version holds other text";
}

// An import opens its proposal only once the open one's text is saved: while that save fails,
// the open proposal keeps its text and stays open, and the import stops without a word or a row.
TEST_F(ImportStartTest, AnImportStopsQuietlyWhileTheOpenProposalCannotBeSaved) {
  Proposal Own;
  Own.Title = QStringLiteral("Our own proposal");
  Own.ContentHtml = QStringLiteral("<p>First</p>");
  const std::int64_t Id = Proposals.save(Own);
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  int Started = 0;
  qz::connect(Screen.get(), &ZozozuviVazazScreen::ImportDocumentStarted, Screen.get(), [&] { ++Started; });
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    QTextCursor End(probe(*Screen).editor()->document());
    End.movePosition(QTextCursor::End);
    End.insertText(QStringLiteral(" unsaved"));
    ASSERT_FALSE(Screen->open_proposal().save());
    Ask->Paths.push_back(test::corpus_path("docx/hhs-nofo_lists.docx"));
    ASSERT_TRUE(Screen->import_existing_proposal());
    ASSERT_TRUE(test::wait_until([this] { return buttons_enabled(); }, 120000));
    EXPECT_EQ(Started, 1) << "the file was read and its proposal built";
    EXPECT_EQ(Screen->open_proposal().id(), Id);
    EXPECT_EQ(Screen->open_proposal().import_plan(), nullptr);
    EXPECT_TRUE(Screen->open_proposal().is_save_failing());
    EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("First unsaved"));
    EXPECT_FALSE(Screen->is_importing());
    EXPECT_TRUE(buttons_enabled());
    EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
  }
  EXPECT_EQ(Proposals.list_all().size(), 1u);
  ASSERT_TRUE(Screen->open_proposal().save());
  EXPECT_TRUE(Proposals.get_by_id(Id)->ContentHtml.contains(QStringLiteral("First unsaved")));
}

// A new proposal the store cannot take is opened no further than its failure: the failure is
// said as a failing save is, and the import does not go on to write into a proposal that has no
// row. The editor shows the untouched import, as the proposal shows once it is stored and opened
// again, and the next save stores it.
TEST_F(ImportStartTest, AnImportWhoseProposalCannotBeStoredGoesNoFurther) {
  QStringList Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported << Context; });
  ProposalEditor* Editor = probe(*Screen).editor();
  QString Shown;
  QStringList Failed;
  qz::connect(&Screen->open_proposal(), &OpenProposal::SaveFailed, Screen.get(),
              [&](const QString& Message) { Failed << Message; });
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    Ask->Paths.push_back(test::corpus_path("docx/hhs-nofo_lists.docx"));
    ASSERT_TRUE(Screen->import_existing_proposal());
    ASSERT_TRUE(test::wait_until([this] { return buttons_enabled(); }, 120000));
  }
  set_unexpected_error_handler({});
  EXPECT_TRUE(Reported.isEmpty()) << Reported.join('\n').toStdString();
  EXPECT_TRUE(Screen->open_proposal().is_save_failing());
  ASSERT_FALSE(Failed.isEmpty());
  EXPECT_TRUE(Failed.last().contains(QStringLiteral("can only be read"))) << Failed.last().toStdString();
  EXPECT_TRUE(Proposals.list_all().empty());
  EXPECT_FALSE(Screen->open_proposal().id());
  EXPECT_FALSE(Screen->is_importing());
  EXPECT_FALSE(probe(*Screen).editor()->isReadOnly());
  EXPECT_TRUE(buttons_enabled());
  Shown = Editor->toPlainText();
  EXPECT_FALSE(Shown.trimmed().isEmpty()) << "the untouched import is not shown";

  ASSERT_TRUE(Screen->open_proposal().save());
  const std::optional<std::int64_t> Id = Screen->open_proposal().id();
  ASSERT_TRUE(Id.has_value());
  ASSERT_TRUE(Screen->open_saved_proposal(int(*Id)));
  EXPECT_EQ(Editor->toPlainText().toStdString(), Shown.toStdString());
}

}  // namespace
}  // namespace qz
