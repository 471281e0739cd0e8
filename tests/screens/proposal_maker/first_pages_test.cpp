#include <gtest/gtest.h>

#include "support/template_picker_answer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>

#include <stdexcept>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/contents_numbers.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/contents_page.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/opening_tidy.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/toast_texts.h"
#include "services/document/anchor_keys.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"
#include "support/page_menu_answer.h"
#include "support/proposal_maker_probe.h"
#include "support/proposal_shapes.h"
#include "support/saves_settle.h"
#include "support/temp_dir.h"
#include "support/untouched_opening.h"
#include "support/wait.h"
#include "widgets/feedback.h"

namespace qz {
namespace {

using test::probe;
using test::open_template_guidance;

namespace pms = proposal_maker_screen;

class FirstPagesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    Ask = std::make_shared<test::MenuKeyPrompter>();
    Ask->DialogResult = QDialog::Accepted;
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  int toasts() const { return int(Screen->findChildren<Toast*>().size()); }
  std::optional<FirstPagesResult> settle() { return page_setup::settle_first_pages(Screen->open_proposal()); }
  bool starts_page(int Position) {
    return page_setup::new_section_starts_page(*probe(*Screen).editor(), Screen->open_proposal(), Position);
  }
  std::shared_ptr<test::MenuKeyPrompter> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(FirstPagesTest, SettlesTheEditorsFirstPagesOnlyWithAnOpenProposal) {
  EXPECT_EQ(settle(), std::nullopt);
  EXPECT_FALSE(starts_page(10));
  EXPECT_FALSE(Screen->open_proposal().is_imported());
  ASSERT_TRUE(Screen->open_blank_proposal());
  EXPECT_FALSE(Screen->open_proposal().is_imported());
  EXPECT_EQ(open_template_guidance(Screen->open_proposal(), QStringLiteral("Budget")), QString());
  // The "Classic" margins of 2.5 cm and both strips of 1.905 cm in all.
  Proposal Margins = *Screen->open_proposal().record();
  Margins.HeaderText = QStringLiteral("{title}");
  Margins.ShowPageNumbers = true;
  const QSizeF Size = Screen->open_proposal().page_content_size(Margins);
  EXPECT_NEAR(Size.width(), 604.72, 0.01);
  EXPECT_NEAR(Size.height(), 861.54, 0.01);

  // A cover of several paragraphs reaches the band in one pass (its free height is spread).
  probe(*Screen).editor()->setHtml(
      QStringLiteral("<p>Cover title</p><p>Asha Trust</p><p>March 2026</p><h1>Contents</h1>"
                     "<p>Aims</p><h1>Aims</h1><p>Text</p>"));
  const auto First = settle();
  ASSERT_TRUE(First.has_value());
  EXPECT_TRUE(First->IsContentsIsolated);
  const auto Second = settle();
  ASSERT_TRUE(Second.has_value());
  EXPECT_FALSE(Second->IsChanged());
  EXPECT_FALSE(starts_page(0));
}

// A Contents page too long to fit one page is announced when the writer inserts it from the
// ribbon, and not when another page is inserted, nor when the first pages settle after any
// other change.
TEST_F(FirstPagesTest, AnnouncesAContentsPageTooLongToFitOnlyWhenItIsInserted) {
  ASSERT_TRUE(Screen->open_blank_proposal());
  const QString TooLong = QStringLiteral("The Contents page lists too many headings to fit one page");
  const auto announced = [&] { return test::toast_texts_over(*Screen, 21).filter(TooLong).size(); };
  QString Html;
  QStringList Headings;
  for (int I = 0; I < 400; ++I) {
    Headings << QStringLiteral("Heading number %1 with a long name").arg(I);
    Html += QStringLiteral("<h1>") + Headings.back() + QStringLiteral("</h1><p>Text.</p>");
  }
  probe(*Screen).editor()->setHtml(Html);
  probe(*Screen).editor()->moveCursor(QTextCursor::End);
  test::insert_page_from_ribbon(*Screen, *Ask, QStringLiteral("index_toc"));
  ASSERT_EQ(contents_page::find_contents_pages(*probe(*Screen).editor()->document()).size(), 1u);
  EXPECT_EQ(announced(), 1);

  const int Before = toasts();
  test::insert_page_from_ribbon(*Screen, *Ask, QStringLiteral("blank"));
  const auto Quiet = settle();
  ASSERT_TRUE(Quiet.has_value());
  EXPECT_TRUE(Quiet->IsContentsTooLong);
  EXPECT_EQ(announced(), 1);
  EXPECT_EQ(toasts(), Before);
}

TEST_F(FirstPagesTest, MeasuresTheGivenRecordAndNeverLessThanOneCentimetre) {
  ASSERT_TRUE(Screen->open_blank_proposal());
  struct Case {
    double Side;
    double Width;
    double Height;
  } Cases[] = {{2.5, 604.72, 933.54}, {10.2, 37.80, 351.50}, {15.0, 37.80, 37.80}};
  for (const Case& C : Cases) {
    Proposal Model = *Screen->open_proposal().record();
    Model.MarginTopCm = Model.MarginBottomCm = Model.MarginLeftCm = Model.MarginRightCm = C.Side;
    Model.HeaderText.clear();
    Model.FooterText.clear();
    Model.ShowPageNumbers = false;
    const QSizeF Size = Screen->open_proposal().page_content_size(Model);
    EXPECT_NEAR(Size.width(), C.Width, 0.01) << C.Side;
    EXPECT_NEAR(Size.height(), C.Height, 0.01) << C.Side;
  }
}

TEST_F(FirstPagesTest, TemplatedCopyTakesTheThemesPageAndLeavesTheOpenProposal) {
  ASSERT_TRUE(Screen->open_blank_proposal());
  const Proposal Before = *Screen->open_proposal().record();
  ThemeDefinition Theme = proposal::lookup_theme(QStringLiteral("Classic"));
  Theme.MarginTopCm = 1.1;
  Theme.MarginBottomCm = 1.2;
  Theme.MarginLeftCm = 1.3;
  Theme.MarginRightCm = 1.4;
  const Proposal Copy = Screen->templates().proposal_as_templated(Theme);
  EXPECT_EQ(Copy.MarginTopCm, 1.1);
  EXPECT_EQ(Copy.MarginBottomCm, 1.2);
  EXPECT_EQ(Copy.MarginLeftCm, 1.3);
  EXPECT_EQ(Copy.MarginRightCm, 1.4);
  EXPECT_TRUE(Copy.ShowPageNumbers);
  EXPECT_EQ(Screen->open_proposal().record()->MarginTopCm, Before.MarginTopCm);
  EXPECT_EQ(Screen->open_proposal().record()->ShowPageNumbers, Before.ShowPageNumbers);
}

TEST_F(FirstPagesTest, LoadingKeepsOneContentsPageMergesRepeatsAndUsesTheClassicBodyFont) {
  ProposalRepository Proposals;
  Proposal Record;
  Record.Title = QStringLiteral("Clinic");
  Record.ThemeName = QStringLiteral("No such theme");
  Record.ContentHtml = QStringLiteral("<h1>Contents</h1><p>Aims</p><h1>Aims</h1><p>First</p>"
                                      "<h1>Contents</h1><p>Aims</p><h1>Aims</h1><p>Second</p>");
  const std::int64_t Id = Proposals.save(Record);
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  QTextDocument& Document = *probe(*Screen).editor()->document();
  EXPECT_EQ(contents_page::find_contents_pages(Document).size(), 1u);
  const QString Plain = Document.toPlainText();
  EXPECT_EQ(Plain.count(QStringLiteral("Aims\n")), 2) << Plain.toStdString();  // the Contents line and one heading
  EXPECT_TRUE(Plain.contains(QStringLiteral("First")));
  EXPECT_TRUE(Plain.contains(QStringLiteral("Second")));
  EXPECT_FALSE(Document.isUndoAvailable());
  EXPECT_EQ(Document.defaultFont().family(), proposal::lookup_theme(QStringLiteral("Classic")).BodyFontFamily);
  EXPECT_EQ(Document.defaultFont().pointSizeF(), 12.0);
}

TEST_F(FirstPagesTest, AFailingContentsDedupeIsLoggedAndTheSectionsAreStillMerged) {
  Proposal Record;
  Record.Title = QStringLiteral("Clinic");
  Record.ContentHtml = QStringLiteral("<h1>Contents</h1><p>Aims</p><h1>Aims</h1><p>First</p>"
                                      "<h1>Contents</h1><p>Aims</p><h1>Aims</h1><p>Second</p>");
  const std::int64_t Id = ProposalRepository().save(Record);
  int Calls = 0;
  Screen->sheet().set_contents_dedupe([&Calls](QTextDocument&) -> int {
    ++Calls;
    throw std::runtime_error("contents walk broke");
  });
  const QByteArray LogBefore = read_file(crash_logger::LOG_FILE());
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  EXPECT_EQ(Calls, 1);
  const QByteArray Logged = read_file(crash_logger::LOG_FILE()).mid(LogBefore.size());
  EXPECT_TRUE(Logged.contains("dedupe contents")) << Logged.toStdString();
  EXPECT_TRUE(Logged.contains("contents walk broke")) << Logged.toStdString();
  // The merge after it still ran: one Aims heading, both texts kept.
  const QTextDocument& Document = *probe(*Screen).editor()->document();
  int AimsHeadings = 0;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    AimsHeadings += Block.blockFormat().headingLevel() > 0 && Block.text() == QStringLiteral("Aims") ? 1 : 0;
  EXPECT_EQ(AimsHeadings, 1);
  EXPECT_TRUE(Document.toPlainText().contains(QStringLiteral("First")));
  EXPECT_TRUE(Document.toPlainText().contains(QStringLiteral("Second")));
}

// Answers the template picker, the Insert page menu with MenuKey and its position dialog with the
// section named Before (at the caret when none).
class OpeningPrompter : public test::TemplatePickerAnswer {
 public:
  QString MenuKey;
  QString Before;
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions())
      if (Entry->data().toString() == MenuKey) return Entry;
    return nullptr;
  }
  int exec_dialog(QDialog& Dialog) override {
    auto* Where = qobject_cast<insert_page::InsertPositionDialog*>(&Dialog);
    if (Where == nullptr) return test::TemplatePickerAnswer::exec_dialog(Dialog);
    if (Before.isEmpty()) {
      Where->at_cursor_radio->setChecked(true);
    } else {
      Where->before_section_radio->setChecked(true);
      Where->section_combo->setCurrentText(Before);
    }
    return QDialog::Accepted;
  }
};

// Proposals of every shape of first pages made as the writer makes them, stored, then opened.
class TidyOpeningTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    ProposalRepository().delete_for_organization();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    Screen->show();
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  QTimer& contents_refresh() const {
    auto* Timer = Screen->templates().findChild<QTimer*>(QStringLiteral("ContentsRefreshTimer"));
    if (Timer == nullptr) throw std::runtime_error("no Contents refresh timer");
    return *Timer;
  }
  // A new blank proposal holding the section Problem Statement.
  void new_proposal_with_a_section() {
    ASSERT_TRUE(Screen->open_blank_proposal());
    Q_EMIT probe(*Screen).sections_panel()->SectionCheckboxClicked(QStringLiteral("Problem Statement"));
  }
  void insert_page(const QString& Key, const QString& Before = {}) {
    Ask->MenuKey = Key;
    Ask->Before = Before;
    probe(*Screen).insert_page_button()->click();
  }
  // The open proposal once everything its making asked for has run and is stored: its id.
  std::int64_t stored() {
    EXPECT_TRUE(test::wait_until([&] { return !contents_refresh().isActive(); }, test::GENEROUS_WAIT_MS));
    Screen->open_proposal().save();
    EXPECT_TRUE(test::saves_settle(Screen->open_proposal()));
    return *Screen->open_proposal().record()->Id;
  }
  // Opens Id as the writer does and checks that the opening, with the Contents refresh it asks
  // for, changes nothing and stores nothing.
  void expect_opening_changes_nothing(std::int64_t Id, const char* Shape, int Opening) {
    SCOPED_TRACE(std::string(Shape) + ", opening " + std::to_string(Opening));
    ASSERT_TRUE(Screen->open_blank_proposal());
    test::UntouchedOpening Watch(*Screen, Id);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    QTextDocument& Document = *probe(*Screen).editor()->document();
    EXPECT_FALSE(Document.isModified()) << "the opening's tidy changed the proposal";
    Watch.watch_changes(Document);
    ASSERT_TRUE(contents_refresh().isActive()) << "the opening asks for the Contents numbers";
    ASSERT_TRUE(test::wait_until([&] { return !contents_refresh().isActive(); }, test::GENEROUS_WAIT_MS));
    // The pages of the opened proposal, read once the layout has run.
    ProposalEditor& Editor = *probe(*Screen).editor();
    ASSERT_TRUE(test::wait_until([&] { return Editor.page_count() == std::max(Document.pageCount(), 1); },
                                 test::GENEROUS_WAIT_MS));
    Watch.expect_nothing_changed_or_stored(Document);
  }
  void expect_openings_change_nothing(std::int64_t Id, const char* Shape) {
    for (int Opening = 1; Opening <= 2; ++Opening) expect_opening_changes_nothing(Id, Shape, Opening);
  }

  std::shared_ptr<OpeningPrompter> Ask = std::make_shared<OpeningPrompter>();
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(TidyOpeningTest, OpeningATidyProposalOfAnyFirstPagesChangesAndStoresNothing) {
  struct Shape {
    const char* Name;
    std::function<void()> Make;
  };
  const std::vector<Shape> Shapes = {
      {"no first pages", [&] { new_proposal_with_a_section(); }},
      {"a cover",
       [&] {
         new_proposal_with_a_section();
         insert_page(QStringLiteral("ngo_cover"));
       }},
      {"a Contents page first",
       [&] {
         new_proposal_with_a_section();
         insert_page(QStringLiteral("index_toc"), QStringLiteral("Problem Statement"));
       }},
      {"a cover and a Contents page",
       [&] {
         new_proposal_with_a_section();
         insert_page(QStringLiteral("ngo_cover"));
         insert_page(QStringLiteral("index_toc"), QStringLiteral("Problem Statement"));
       }},
      {"a cover paragraph and a Contents page",
       [&] {
         Proposal Record;
         Record.Title = QStringLiteral("Clinic");
         Record.ContentHtml = QStringLiteral(
             "<p style='font-size:20pt'>Asha Trust</p><h1>Contents</h1><p>Aims</p><h1>Aims</h1><p>Text</p>");
         // Its first opening settles it, and the writer saves it so.
         ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalRepository().save(Record))));
       }},
      {"a Contents page fitted to its page",
       [&] {
         Proposal Record;
         Record.Title = QStringLiteral("Clinic");
         for (int Section = 1; Section <= 70; ++Section)
           Record.ContentHtml += QStringLiteral("<h1>Section %1 of the clinic's plan</h1><p>Text.</p>").arg(Section);
         ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalRepository().save(Record))));
         probe(*Screen).editor()->moveCursor(QTextCursor::Start);
         insert_page(QStringLiteral("index_toc"));
       }},
      {"the template T001",
       [&] {
         Ask->TemplateId = QStringLiteral("T001");
         Ask->Action = QString::fromLatin1(TemplatePickerDialog::ACTION_NEW);
         probe(*Screen).templates_button()->click();
       }},
      {"the template T061",
       [&] {
         Ask->TemplateId = QStringLiteral("T061");
         Ask->Action = QString::fromLatin1(TemplatePickerDialog::ACTION_NEW);
         probe(*Screen).templates_button()->click();
       }},
  };
  for (const Shape& Each : Shapes) {
    SCOPED_TRACE(Each.Name);
    Each.Make();
    expect_openings_change_nothing(stored(), Each.Name);
  }
}

// The page rules set their breaks again whenever the pages change (a heading landing at a page's
// foot goes to the next page with its text): those changes are the layout's, and leave the
// proposal saved as it was.
TEST_F(TidyOpeningTest, ThePageRulesOwnChangesAreNoEditToSave) {
  Proposal Record;
  Record.Title = QStringLiteral("Clinic");
  for (int Step = 1; Step <= 12; ++Step) {
    Record.ContentHtml += QStringLiteral("<h2>Step %1</h2>").arg(Step);
    for (int Line = 0; Line < 4; ++Line)
      Record.ContentHtml += QStringLiteral("<p>What the clinic does in this step, said in a line or two.</p>");
  }
  const std::int64_t Id = ProposalRepository().save(Record);
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  const std::int64_t Opened = stored();
  ASSERT_EQ(Opened, Id);
  ASSERT_FALSE(Screen->open_proposal().has_unsaved_changes());
  int Saves = 0;
  QObject Watching;
  qz::connect(&Screen->open_proposal(), &OpenProposal::Saved, &Watching, [&Saves] { ++Saves; });
  ProposalEditor& Editor = *probe(*Screen).editor();
  QTextDocument& Document = *Editor.document();
  const QSizeF Page = Document.pageSize();
  bool IsChanged = false;
  // Sheets of many heights, until one puts a heading at its foot.
  for (double Height = Page.height() * 0.4; Height < Page.height() && !IsChanged; Height += 3.0) {
    const int Revision = Document.revision();
    Document.setPageSize(QSizeF(Page.width(), Height));
    Editor.recompute_page_breaks();
    IsChanged = Document.revision() != Revision;
  }
  ASSERT_TRUE(IsChanged) << "no sheet put a heading at its foot";
  EXPECT_FALSE(Screen->open_proposal().has_unsaved_changes());
  EXPECT_TRUE(test::saves_settle(Screen->open_proposal()));
  EXPECT_EQ(Saves, 0);
}

// A long stored proposal whose first pages were never settled (a Contents page of Rows rows over
// the sections it lists, some of them Repeated under the same name): long enough to be read on a
// worker.
QString unsettled_long_html(int Rows, int Repeated) {
  QStringList Names;
  for (int Row = 1; Row <= Rows; ++Row) Names << QStringLiteral("%1. Part %1 of the water plan").arg(Row);
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p><h1>Contents</h1>");
  Html += template_document::contents_table_html(Names);
  for (int Row = 0; Row < Rows + Repeated; ++Row) {
    Html += QStringLiteral("<h1>%1</h1>").arg(Names[Row % Rows]);
    Html += shapes::paragraph_html(Row, std::max(20, 25000 / Rows));
  }
  return Html;
}

// A long proposal opened is tidied on the worker that reads it: the hand-over finds nothing to
// tidy, so the worker's pages stand and the rest is laid out a share per turn, and the text is
// the one the tidy makes of it on the interface thread.
TEST_F(TidyOpeningTest, ALongProposalIsTidiedWhereItIsReadAndComesOutAsTidiedHere) {
  struct Case {
    const char* Name;
    int Rows;
    int Repeated;
  };
  for (const Case& Each : {Case{"a Contents page shrunk to fit", 45, 0}, Case{"a Contents page too long to fit", 400, 0},
                           Case{"sections repeated", 45, 6}}) {
    SCOPED_TRACE(Each.Name);
    const QString Html = unsettled_long_html(Each.Rows, Each.Repeated);
    ASSERT_GE(Html.size(), 100000);
    Proposal Record;
    Record.Title = QString::fromLatin1(Each.Name);
    Record.ContentHtml = Html;
    const std::int64_t Id = ProposalRepository().save(Record);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ProposalEditor& Editor = *probe(*Screen).editor();
    OpenProposal& Open = Screen->open_proposal();
    ASSERT_TRUE(test::wait_until([&] { return Editor.document()->characterCount() > 1000; }, test::GENEROUS_WAIT_MS));
    EXPECT_TRUE(Screen->is_reading_text()) << "the pages were laid out at once: the hand-over had to tidy the text";
    // Until the text is in, its pages laid out and its Contents numbers written.
    ASSERT_TRUE(test::wait_until(
        [&] {
          return !Open.is_text_in_record() && background::running_count(Screen.get()) == 0 &&
                 !contents_refresh().isActive();
        },
        test::GENEROUS_WAIT_MS));
    const QString Opened = Editor.toHtml();
    // The same text read here, tidied, laid out with its page rules and numbered in one go.
    const anchor_keys::HandedDocument Read = anchor_keys::read_keyed(
        Html, anchor_keys::reading_settings(*Editor.document()), nullptr, [](QTextDocument& Document) {
          print_layout::size_headings_as_printed(Document);
          print_layout::space_blocks_as_printed(Document);
        });
    {
      OpenProposal::Loading Loading(Open);
      Editor.take_in_read_document(*Read);
      opening_tidy::tidy_first_pages(Editor, Open);
      Editor.recompute_page_breaks();
    }
    contents_numbers::refresh_template_contents(Editor, Open);
    EXPECT_EQ(Editor.toHtml(), Opened);
    EXPECT_NE(Opened, Html);
  }
}

// For review under Xvfb (-platform xcb, QZ_SCREENSHOT_DIR set): the window and its status band
// after a Contents-first proposal, untouched since 2001, is opened twice, at both window sizes,
// and a copy of the database to read its stored time from.
TEST_F(TidyOpeningTest, DISABLED_ContentsFirstProposalOpenedTwiceScreenshot) {
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
  new_proposal_with_a_section();
  insert_page(QStringLiteral("index_toc"), QStringLiteral("Problem Statement"));
  const std::int64_t Id = stored();
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
    Screen->resize(Size);
    expect_openings_change_nothing(Id, "a Contents page first");
    QCoreApplication::processEvents();
    if (!Folder.isEmpty()) {
      EXPECT_TRUE(Screen->grab().save(QDir(Folder).filePath(QStringLiteral("contents_first_opened_twice_%1.png").arg(Size.width()))));
    }
  }
  if (!Folder.isEmpty()) {
    QFile::remove(QDir(Folder).filePath(QStringLiteral("contents_first.db")));
    EXPECT_TRUE(QFile::copy(ProposalRepository().DbPath, QDir(Folder).filePath(QStringLiteral("contents_first.db"))));
  }
}

}  // namespace
}  // namespace qz
