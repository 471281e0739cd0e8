/*
 * Builds imported proposals in memory, opens them in the proposal screen and checks what the
 * import adds to the editor's context menu. The fixture saves a record whose HTML carries section
 * and slot anchors and whose plan JSON gives the sections their states, then opens it by id, so
 * the menu works from stored data. Tests turn a target into a viewport point, build the menu there
 * and compare its text or trigger an entry. A kept copy on disk and the plan's record of its name
 * are set separately, since re-reading needs both. Questions go to a recording prompter, which
 * must be installed before an entry is triggered.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>

#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/writing/flow.h"
#include "services/document/frames.h"
#include "services/import/plan/template.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Sixteen lowercase hexadecimal digits and ".docx": the one form of name the cases below expect to
// be accepted. The same digits in capitals, or with ".pdf", are expected to be refused.
const QString COPY_NAME = QStringLiteral("0123456789abcdef.docx");

// Stands in for the dialogs, so a test never waits for a click and can read afterwards what was
// asked.
class RecordingPrompter : public Prompter {
 public:
  int ask(QWidget*, const Box& Question) override {
    Asked << Question.Title + " | " + Question.Text;
    // The answer is the index of the last button: 1 for a box with two buttons, -1 for a box with
    // none.
    return int(Question.Buttons.size()) - 1;
  }
  QStringList Asked;
};

// What a menu holds: "|" for a separator, a submenu as its title then its entries, each marked
// "[x]" when checked and "(off)" when disabled.
QStringList entries(const QMenu& Menu) {
  QStringList Out;
  for (QAction* Action : Menu.actions()) {
    if (Action->isSeparator()) {
      Out << QStringLiteral("|");
    } else if (Action->menu() != nullptr) {
      QStringList Sub;
      // A submenu "Kind" with a checked, disabled A and a plain B becomes "Kind > A [x] (off); B".
      for (QAction* Entry : Action->menu()->actions())
        Sub << Entry->text() + (Entry->isChecked() ? " [x]" : "") + (Entry->isEnabled() ? "" : " (off)");
      Out << Action->text() + " > " + Sub.join("; ");
    } else {
      Out << Action->text();
    }
  }
  return Out;
}

// The submenu entry as entries() shows it when the proposal was imported as Current.
QString read_as(const QString& Current) {
  QStringList Sub;
  // The current kind is both checked and disabled, as reading the file as what it already is has
  // no use. A Current that matches no kind leaves all the labels unmarked.
  for (const auto& [Kind, Label] : import_template::SCENARIO_LABELS())
    Sub << Label + (Kind == Current ? " [x] (off)" : "");
  return QStringLiteral(u"📄 Read as something else > ") + Sub.join("; ");
}

class ImportMenuTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    // Installed before open() creates a screen, so whatever the screen asks is recorded from the
    // start.
    prompter::set_current(Ask);
  }
  void TearDown() override {
    // The screen goes first, while the prompter it may ask is still installed.
    Screen.reset();
    prompter::set_current(nullptr);
    QFile::remove(copy_path());
  }
  static QString copy_path() { return QDir(donor_template_exporter::sources_dir()).filePath(COPY_NAME); }
  static void keep_copy() {
    QDir().mkpath(donor_template_exporter::sources_dir());
    QFile File(copy_path());
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // Two bytes are enough: the menu needs the file to exist, and the re-reading test needs
    // content that is reported as damaged.
    File.write("PK");
  }

  // A cover, optionally a rebuilt Contents row, then sections a (⚠ with slots), b (✅ with
  // slots), c (⚠ checked, with slots), d (⚠ without slots) and f (⚠ without slots, holding an
  // empty picture frame). Plan is null for a proposal that was not imported.
  ZozozuviVazazScreen& open(const QString& Kind, bool HasContents, std::optional<QString> CopyName = COPY_NAME,
                            bool IsImported = true) {
    // Replaces the screen of an earlier call, so a reference or editor obtained from that call
    // must not be used afterwards.
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    QString Html = QStringLiteral("<p>Cover of the proposal</p>");
    if (HasContents) Html += QStringLiteral("<p><a name=\"qz-toc-a\"></a>1. Heading a</p>");
    // Section d gets a slot anchor in the text like the others; what makes it a section without
    // slots is its empty list in the plan below.
    for (const char* Id : {"a", "b", "c", "d"})
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1><p><a name=\"qz-slot-%1-0\">Text %1</a></p>")
                  .arg(QLatin1String(Id));
    Html += QStringLiteral("<h1><a name=\"qz-sec-f\"></a>Heading f</h1><p>Frame <img src=\"%1\" width=\"240\" "
                           "height=\"160\"> here</p>")
                .arg(import_frames::frame_data_uri());
    Proposal Record;
    Record.Title = QStringLiteral("Imported");
    Record.ContentHtml = Html;
    Record.ImportKind = Kind;
    // Without a plan the record still keeps its ImportKind, so the non-imported cases show that
    // the kind alone adds nothing to the menu.
    if (IsImported) {
      ImportPlan Plan;
      using test::import_item;
      Plan.Items = {import_item("a", "REVIEW"), import_item("b", "FILLED"), import_item("c", "REVIEW", {}, true),
                    import_item("d", "REVIEW"), import_item("f", "REVIEW")};
      import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                     import_flow::SlotLists{{"a", test::one_slot("a")},
                                                            {"b", test::one_slot("b")},
                                                            {"c", test::one_slot("c")},
                                                            {"d", {}}});
      // std::nullopt leaves the key out, whereas an empty string is stored as an empty name; the
      // two are separate cases in the kept-copy test.
      if (CopyName) Plan.Extra.emplace_back(QStringLiteral("source_copy"), CopyName->toStdString());
      Record.ImportPlanJson = Plan.to_json();
    }
    const std::int64_t Id = Proposals.save(Record);
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    Screen->show();
    test::spin(50);
    return *Screen;
  }

  // The viewport point of "cover", of a section's heading, or of the frame picture ("frame").
  QPoint point_of(const QString& Target) const {
    const QTextDocument& Document = *probe(*Screen).editor()->document();
    QTextCursor Cursor(probe(*Screen).editor()->document());
    if (Target == QLatin1String("cover")) {
      Cursor.setPosition(Document.begin().position());
    } else if (Target == QLatin1String("frame")) {
      // Qt's text document holds an inline image as one object replacement character, so its index
      // in the plain text is also its cursor position. The frame is the one picture in the text.
      Cursor.setPosition(Document.toPlainText().indexOf(QChar::ObjectReplacementCharacter));
    } else {
      Cursor = QTextCursor(import_flow::anchor_map(Document).value(QStringLiteral("qz-sec-") + Target));
    }
    return probe(*Screen).editor()->cursorRect(Cursor).center();
  }

  // The entries the editor's context menu at Target holds after its own standard ones: what the
  // import adds to it.
  QStringList menu_at(const QString& Target) const {
    ProposalEditor& Editor = *probe(*Screen).editor();
    const std::unique_ptr<QMenu> Standard(Editor.createStandardContextMenu());
    const QStringList Own = entries(*Standard);
    const QStringList All = entries(*Editor.build_context_menu(point_of(Target)));
    // The added entries are found by position, so the standard ones must come first and unchanged.
    // With 9 standard entries, the result starts at index 9.
    EXPECT_EQ(All.mid(0, int(Own.size())), Own);
    return All.mid(int(Own.size()));
  }

  // Triggers the entry of Menu (or of its submenus) whose text is Text; false when there is none.
  static bool choose(const QMenu& Menu, const QString& Text) {
    for (QAction* Action : Menu.actions()) {
      // Submenus are searched before the action's own text is compared. True means that an entry
      // was found and triggered, not that it had an effect.
      if (Action->menu() != nullptr && choose(*Action->menu(), Text)) return true;
      if (Action->text() == Text) {
        Action->trigger();
        return true;
      }
    }
    return false;
  }

  // Held here as well as installed, so that tests can read Asked.
  std::shared_ptr<RecordingPrompter> Ask = std::make_shared<RecordingPrompter>();
  ProposalRepository Proposals;
  // Null until open() is called.
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(ImportMenuTest, EntriesFollowTheSectionUnderTheMouseThePlanAndTheKeptCopy) {
  const QString Mark = QStringLiteral(u"✓ Mark this section as checked");
  const QString Again = QStringLiteral(u"↻ Write this section again");
  const QString Report = QStringLiteral(u"📋 Import report…");
  const QString Contents = QStringLiteral(u"↻ Update page numbers in Contents");
  const QString Image = QStringLiteral(u"📥 Import image…");
  struct Case {
    const char* Name;
    QString Kind;
    bool HasContents;
    // HasCopy puts the file on disk; CopyName is what the plan records. "copy gone" has the name
    // without the file and "no copy recorded" the file without the name, and neither offers to
    // read again.
    bool HasCopy;
    std::optional<QString> CopyName;
    QString Target;
    QStringList Expected;
  };
  // Mark needs an unchecked section in REVIEW, and Again needs slots: a gets both, b and c only
  // Again, d only Mark. The cover belongs to no section and gets neither. The frame lies in f, so
  // its image entry comes before f's own Mark, set off by a separator.
  const std::vector<Case> Cases = {
      {"cover page", "proposal", true, true, COPY_NAME, "cover", {"|", Report, Contents, read_as("proposal")}},
      {"section to review", "", false, false, COPY_NAME, "a", {"|", Mark, Again, Report}},
      {"filled section", "", false, false, COPY_NAME, "b", {"|", Again, Report}},
      {"checked section", "", false, false, COPY_NAME, "c", {"|", Again, Report}},
      {"no slots", "", false, false, COPY_NAME, "d", {"|", Mark, Report}},
      {"template kind", "template", false, true, COPY_NAME, "b", {"|", Again, Report, read_as("template")}},
      {"empty kind", "", false, true, COPY_NAME, "b", {"|", Again, Report}},
      {"unknown kind", "letter", false, true, COPY_NAME, "b", {"|", Again, Report}},
      {"copy gone", "outline", false, false, COPY_NAME, "b", {"|", Again, Report}},
      {"no copy recorded", "outline", false, true, std::nullopt, "b", {"|", Again, Report}},
      {"frame picture", "outline", true, true, COPY_NAME, "frame",
       {"|", Image, "|", Mark, Report, Contents, read_as("outline")}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Removes the copy a previous case may have left, so HasCopy alone decides whether the file
    // exists.
    QFile::remove(copy_path());
    if (C.HasCopy) keep_copy();
    open(C.Kind, C.HasContents, C.CopyName);
    EXPECT_EQ(menu_at(C.Target), C.Expected);
  }
  // A proposal that was not imported keeps the editor's own menu.
  open("proposal", true, COPY_NAME, false);
  EXPECT_TRUE(menu_at("a").isEmpty());
}

TEST_F(ImportMenuTest, WriteAgainAsksAboutTheSectionTheMenuWasOpenedOn) {
  auto& S = open("", false);
  const std::unique_ptr<QMenu> Menu = probe(S).editor()->build_context_menu(point_of("a"));
  // The mouse moves on before the entry is chosen: the entry still means section a.
  probe(S).editor()->moveCursor(QTextCursor::End);
  ASSERT_TRUE(choose(*Menu, QStringLiteral(u"↻ Write this section again")));
  // Stops here if nothing was asked, since the next line reads the first question.
  ASSERT_EQ(Ask->Asked.size(), 1);
  EXPECT_TRUE(Ask->Asked[0].startsWith(QStringLiteral(u"Write this section again | Write “Heading a” again")))
      << qPrintable(Ask->Asked[0]);
}

TEST_F(ImportMenuTest, TheKeptCopyCountsOnlyUnderAKeptCopysNameAndWhileItExists) {
  keep_copy();
  // A file beside the folder that a crafted name would reach.
  QFile Outside(QDir(donor_template_exporter::sources_dir()).filePath("../" + COPY_NAME));
  ASSERT_TRUE(Outside.open(QIODevice::WriteOnly));
  Outside.close();
  const QString Upper = QStringLiteral("0123456789ABCDEF.docx");
  // The capitalised name and the one beside the folder now both lead to real files, so their
  // refusal comes from the name and not from a missing file.
  QFile(copy_path()).copy(QDir(donor_template_exporter::sources_dir()).filePath(Upper));
  struct Case {
    std::optional<QString> Name;
    bool IsFound;
  };
  const std::vector<Case> Cases = {{COPY_NAME, true},
                                   {"0123456789abcdef.pdf", false},
                                   {"../" + COPY_NAME, false},
                                   {Upper, false},
                                   {"", false},
                                   {std::nullopt, false}};
  // Reading the file again as another kind is offered only while a kept copy is found.
  const auto offers_reading_again = [](const QStringList& Entries) {
    // Relies on this submenu being the last entry. The empty check comes first because last() must
    // not be called on an empty list.
    return !Entries.isEmpty() && Entries.last().startsWith(QStringLiteral(u"📄 Read as something else"));
  };
  QString OtherKind;
  // Takes the first label of a kind other than the proposal's own, whose entry is disabled and
  // could not start an import.
  for (const auto& [Kind, Label] : import_template::SCENARIO_LABELS())
    if (OtherKind.isEmpty() && Kind != QLatin1String("proposal")) OtherKind = Label;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name.value_or("(none)").toStdString());
    auto& S = open("proposal", false, C.Name);
    EXPECT_EQ(offers_reading_again(menu_at("b")), C.IsFound);
    if (C.IsFound) {
      // The file read again is the kept copy itself: its name, and its content ("PK", which no
      // reader takes) rather than the empty file of that name beside the folder.
      Ask->Asked.clear();
      const std::unique_ptr<QMenu> Menu = probe(S).editor()->build_context_menu(point_of("b"));
      ASSERT_TRUE(choose(*Menu, OtherKind));
      // Read right after the trigger, while the import is still under way; the enabled import
      // button then marks its end.
      EXPECT_EQ(probe(S).ai_action_label()->text(), QStringLiteral("Importing ") + COPY_NAME + QStringLiteral(u"…"));
      ASSERT_TRUE(test::wait_until([&] { return probe(S).import_button()->isEnabled(); }, 60000));
      ASSERT_EQ(Ask->Asked.size(), 1);
      EXPECT_TRUE(Ask->Asked[0].startsWith(QStringLiteral("Import Proposal | This file is damaged")))
          << qPrintable(Ask->Asked[0]);
    }
  }
  open("proposal", false, COPY_NAME, false);
  EXPECT_FALSE(offers_reading_again(menu_at("b")));
  // TearDown removes only the file at copy_path(), so the two extra files are removed here.
  QFile::remove(Outside.fileName());
  QFile::remove(QDir(donor_template_exporter::sources_dir()).filePath(Upper));
}

TEST_F(ImportMenuTest, Screenshot) {
  // Without the kept copy the menu would not end in the submenu that is pictured second.
  keep_copy();
  auto& S = open("template", true);
  std::unique_ptr<QMenu> Menu = probe(S).editor()->build_context_menu(point_of("a"));
  ASSERT_TRUE(Menu);
  test::grab_for_review(*Menu, "import_", "context_menu_section");
  Menu->hide();
  QMenu* ReadAs = Menu->actions().last()->menu();
  ASSERT_NE(ReadAs, nullptr);
  test::grab_for_review(*ReadAs, "import_", "context_menu_read_as");
  ReadAs->hide();
}

}  // namespace
}  // namespace qz
