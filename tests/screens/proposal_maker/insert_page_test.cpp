/*
 * Checks how cover, Contents, annexure and blank pages are put into a proposal, first through the
 * HTML builders and the position dialog on their own, then through the screen's insert menu. In
 * the screen tests a scripted prompter plays the user: insert() sets the menu key, the menu
 * handler gets the matching action back, and where a position is asked for, the Answer callback
 * sets the dialog's controls and returns its result. The outcome is read from the editor's
 * document, page counts and toasts. The prompter is global state, set before the screen is made
 * and cleared after it is destroyed.
 */
#include "models/ngo_profile.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/toast_texts.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace qz {
namespace {

using test::probe;

namespace ip = insert_page;

QString u8(const char* Text) { return QString::fromUtf8(Text); }
QString page_break() { return QString::fromLatin1(ip::PAGE_BREAK_HTML); }

// Chooses a menu key and answers the position dialog through Answer (Rejected when unset).
class PagePrompter : public Prompter {
 public:
  QString MenuKey;
  // Runs in place of the dialog's event loop: it sets the dialog's controls itself, and its return
  // value is what the caller sees as the dialog's result.
  std::function<int(ip::InsertPositionDialog&)> Answer;
  // Grows across the whole test, so a check that no dialog was shown compares it with 0 or with a
  // count taken just before.
  int DialogRuns = 0;
  // Entries are matched by their data string, not their visible text, so rewording a menu label
  // breaks nothing here. No match gives null, as when a user closes the menu without choosing.
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions()) {
      if (Entry->data().toString() == MenuKey) return Entry;
    }
    return nullptr;
  }
  // The run is counted before the type is checked, so dialogs of other kinds count too; those are
  // rejected.
  int exec_dialog(QDialog& Dialog) override {
    ++DialogRuns;
    auto* Position = qobject_cast<ip::InsertPositionDialog*>(&Dialog);
    return Position != nullptr && Answer ? Answer(*Position) : QDialog::Rejected;
  }
};

TEST(InsertPageBuildersTest, CoverFollowsItsSwitchesAndAnnexuresNameTheBareFile) {
  NGOProfile Off;
  Off.CoverPage.ShowLogo = Off.CoverPage.ShowNgoName = Off.CoverPage.ShowTagline = false;
  Off.CoverPage.ShowCoverPhoto = Off.CoverPage.ShowProposalTitle = Off.CoverPage.ShowDonorName = false;
  // With every switch off the builder still gives its frame: an empty centred block between two
  // page breaks, so the page keeps its place.
  EXPECT_EQ(ip::build_ngo_cover_page_html(Off, u8("Title"), u8("Donor")),
            page_break() + u8("<div style=\"text-align:center;\"></div>") + page_break());

  NGOProfile Defaults;
  Defaults.NGOName = u8("R&D <Trust>");
  // The path leads to no file, which is why no img tag is expected below even though the photo
  // switch is left at its default.
  Defaults.CoverPage.CoverPhotoPath = u8("/no/such/photo.png");
  Defaults.RegistrationNumber = u8("REG-1");
  const QString Cover = ip::build_ngo_cover_page_html(Defaults, QString(), u8("Asha Fund"));
  // The name holds an ampersand and angle brackets, so it must reach the HTML escaped; unescaped,
  // the "<Trust>" part would be read as a tag.
  EXPECT_TRUE(Cover.contains(u8(">R&amp;D &lt;Trust&gt;</span>")));
  EXPECT_TRUE(Cover.contains(u8("<p>submitted to Asha Fund</p>")));
  EXPECT_FALSE(Cover.contains(u8("<img")));
  EXPECT_FALSE(Cover.contains(u8("font-size:16pt")));  // no title line without a title
  EXPECT_FALSE(Cover.contains(u8("Reg. No.")));
  Defaults.CoverPage.ShowDate = Defaults.CoverPage.ShowRegistrationNumber = true;
  const QString Dated = ip::build_ngo_cover_page_html(Defaults, QString(), QString());
  EXPECT_TRUE(Dated.contains(u8("<p>Reg. No. REG-1</p>")));
  // Only the two-digit day and the space after it are compared, which leaves the rest of the
  // date's format open.
  EXPECT_TRUE(Dated.contains(u8("<p>") + QDate::currentDate().toString(u8("dd")) + u8(" ")));

  NGOProfile Papers;
  // Three cases in one list: a path with backslashes, a certificate without a file, and a path
  // with slashes. The expected page names just pan-card.pdf and 12a.pdf and leaves the Trust deed
  // out.
  Papers.LegalCertificates = {{u8("PAN"), {}, {}, {}, u8("C:\\Docs\\reg\\pan-card.pdf")},
                              {u8("Trust deed"), {}, {}, {}, QString()},
                              {u8("12A"), {}, {}, {}, u8("/docs/12a.pdf")}};
  EXPECT_EQ(ip::build_annexure_page_html(Papers),
            page_break() + u8("<h2>Annexures</h2><p>\U0001F4CE PAN \u2014 pan-card.pdf</p><p>\U0001F4CE 12A \u2014 12a.pdf</p>"));
}

TEST(InsertPageBuildersTest, PositionDialogModes) {
  // With no sections to stand before, that choice and its list are disabled and the dialog falls
  // back to the cursor.
  ip::InsertPositionDialog None({});
  EXPECT_EQ(None.windowTitle(), u8("Insert Position"));
  EXPECT_TRUE(None.at_cursor_radio->isChecked());
  EXPECT_FALSE(None.before_section_radio->isEnabled());
  EXPECT_FALSE(None.section_combo->isEnabled());
  EXPECT_EQ(None.selected_section(), QString());
  EXPECT_EQ(None.selected_mode(), u8("cursor"));

  ip::InsertPositionDialog Named({u8("Aims"), u8("Budget")});
  EXPECT_TRUE(Named.section_combo->isEnabled());
  Named.end_of_document_radio->setChecked(true);
  EXPECT_EQ(Named.selected_mode(), u8("end"));
  // The section is reported whatever the mode: with "end" chosen it is still the list's first
  // entry, so a caller has to look at the mode first.
  EXPECT_EQ(Named.selected_section(), u8("Aims"));
  Named.before_section_radio->setChecked(true);
  Named.section_combo->setCurrentIndex(1);
  EXPECT_EQ(Named.selected_mode(), u8("before_section"));
  EXPECT_EQ(Named.selected_section(), u8("Budget"));
  EXPECT_FALSE(Named.at_cursor_radio->isChecked());
}

// Gives each test a blank proposal on cleared settings, with a new PagePrompter whose answer is
// unset until the test sets one.
class InsertPageCommandTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    QSettings().clear();
    Ask = std::make_shared<PagePrompter>();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    // A fatal failure here makes GoogleTest skip the test's body, so no test runs on a screen
    // without an open proposal.
    ASSERT_TRUE(Screen->open_blank_proposal());
  }
  void TearDown() override {
    // The screen goes first, so anything it asks while closing still reaches the scripted
    // prompter.
    Screen.reset();
    prompter::set_current(nullptr);
  }
  QStringList toasts() const { return test::toast_texts_over(*Screen, 21); }
  void insert(const char* Key) {
    Ask->MenuKey = u8(Key);
    Screen->sheet().on_insert_page_menu();
  }
  std::shared_ptr<PagePrompter> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(InsertPageCommandTest, OneCoverOnPageOneAndOneContentsPage) {
  probe(*Screen).editor()->setHtml(u8("<h1>Aims</h1><p>Text.</p><h2>Detail</h2><h1>Budget</h1><p>Money.</p>"));
  insert("ngo_cover");
  QTextDocument& Document = *probe(*Screen).editor()->document();
  EXPECT_EQ(print_layout::cover_page_count(Document), 1);
  EXPECT_EQ(Ask->DialogRuns, 0);  // the cover never asks where
  EXPECT_TRUE(probe(*Screen).editor()->toPlainText().startsWith(u8("Organization Name")));
  const QString WithCover = probe(*Screen).editor()->toHtml();
  // The caret is moved away from the start so that finding it at 0 afterwards proves the second
  // request jumped to the existing cover.
  probe(*Screen).editor()->moveCursor(QTextCursor::End);
  insert("ngo_cover");
  EXPECT_EQ(probe(*Screen).editor()->toHtml(), WithCover);
  EXPECT_EQ(probe(*Screen).editor()->textCursor().position(), 0);
  EXPECT_TRUE(toasts().contains(u8("This proposal already has a cover page \u2014 showing it.")));

  Ask->Answer = [](ip::InsertPositionDialog& Dialog) {
    EXPECT_GE(Dialog.section_combo->findText(u8("Budget")), 0);
    Dialog.before_section_radio->setChecked(true);
    Dialog.section_combo->setCurrentText(u8("Budget"));
    return int(QDialog::Accepted);
  };
  insert("index_toc");
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  ASSERT_EQ(Pages.size(), 1u);
  const QString Plain = probe(*Screen).editor()->toPlainText();
  EXPECT_LT(Plain.indexOf(u8("Text.")), Plain.indexOf(u8("Contents")));
  // The last "Budget" is the section's own heading; an earlier one may be a row of the Contents
  // page itself.
  EXPECT_LT(Plain.indexOf(u8("Contents")), Plain.lastIndexOf(u8("Budget")));
  // Detail is a second-level heading, and it must not follow Aims directly in the list.
  EXPECT_FALSE(Plain.mid(Plain.indexOf(u8("Contents"))).startsWith(u8("Contents\nAims\nDetail")));
  const int Runs = Ask->DialogRuns;
  insert("index_toc");
  EXPECT_EQ(Ask->DialogRuns, Runs);  // refused before any dialog
  EXPECT_EQ(contents_page::find_contents_pages(Document).size(), 1u);
  EXPECT_TRUE(toasts().contains(u8("This proposal already has a Contents page \u2014 showing it.")));
}

TEST_F(InsertPageCommandTest, PositionsAndACancelledDialog) {
  probe(*Screen).editor()->setHtml(u8("<h1>Aims</h1><p>Text.</p>"));
  const QString Before = probe(*Screen).editor()->toHtml();
  insert("blank");  // no answer: cancelled
  EXPECT_EQ(probe(*Screen).editor()->toHtml(), Before);

  // "Gone" names a section the document does not have, and the page then goes to the end, just as
  // with "end". With "cursor" it lands before "Text.".
  struct Case {
    const char* Mode;  // radio to choose
    const char* Section;
    bool IsAtEnd;
  } Cases[] = {{"end", "", true}, {"before", "Gone", true}, {"cursor", "", false}};
  for (const Case& C : Cases) {
    probe(*Screen).editor()->setHtml(u8("<h1>Aims</h1><p>Text.</p>"));
    QTextCursor Caret = probe(*Screen).editor()->textCursor();
    // Position 2 is inside the heading "Aims", ahead of "Text.", which tells an insertion at the
    // caret from one at the end.
    Caret.setPosition(2);
    probe(*Screen).editor()->setTextCursor(Caret);
    const std::string Mode = C.Mode;
    const QString Section = u8(C.Section);
    Ask->Answer = [&](ip::InsertPositionDialog& Dialog) {
      if (Mode == "end") Dialog.end_of_document_radio->setChecked(true);
      if (Mode == "before") {
        Dialog.before_section_radio->setChecked(true);
        // The name is added first because setCurrentText on a combo box that is not editable
        // selects existing entries only.
        Dialog.section_combo->addItem(Section);
        Dialog.section_combo->setCurrentText(Section);
      }
      return int(QDialog::Accepted);
    };
    insert("annexure");
    const QString Plain = probe(*Screen).editor()->toPlainText();
    EXPECT_EQ(Plain.indexOf(u8("Annexures")) > Plain.indexOf(u8("Text.")), C.IsAtEnd) << C.Mode << Plain.toStdString();
  }
}

// The heading outside any table whose text is Text: the Contents heading, or a section's heading.
QTextBlock heading_block(const QTextDocument& Document, const QString& Text) {
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() > 0 && Block.text() == Text && QTextCursor(Block).currentTable() == nullptr)
      return Block;
  }
  // A default block is invalid, so callers can test isValid() to learn that the heading is not
  // there.
  return {};
}

// The writer's steps: a blank proposal, Problem Statement ticked, then Insert page, Index / TOC
// page, "Before section:" Problem Statement, OK. Nothing stands above the section, so the Contents
// page opens the document: it is page 1 of the count, the section starts page 2, and a cover can
// still be put in front of both.
TEST_F(InsertPageCommandTest, AContentsPageBeforeTheFirstSectionIsPageOneOfItsOwn) {
  Screen->resize(1400, 900);
  Screen->show();
  ProposalEditor& Editor = *probe(*Screen).editor();
  QTextDocument& Document = *Editor.document();
  const QString Section = u8("Problem Statement");
  // Emits the panel's own signal as a click on the checkbox would; the heading may appear on a
  // later turn of the event loop, hence the wait.
  Q_EMIT probe(*Screen).sections_panel()->SectionCheckboxClicked(Section);
  ASSERT_TRUE(test::wait_until([&] { return heading_block(Document, Section).isValid(); }));
  Ask->Answer = [&](ip::InsertPositionDialog& Dialog) {
    EXPECT_GE(Dialog.section_combo->findText(Section), 0);
    Dialog.before_section_radio->setChecked(true);
    Dialog.section_combo->setCurrentText(Section);
    return int(QDialog::Accepted);
  };
  insert("index_toc");
  const auto label = [&] { return probe(*Screen).word_count_label()->text(); };
  // The caret stayed in the section's body, now on the second of two numbered pages.
  EXPECT_TRUE(test::wait_until([&] { return label().endsWith(u8(" · Page 2 of 2")); })) << label().toStdString();
  EXPECT_EQ(Editor.page_count(), 2);
  const QTextBlock Contents = heading_block(Document, u8("Contents"));
  ASSERT_TRUE(Contents.isValid());
  EXPECT_EQ(Contents.position(), 0);
  EXPECT_EQ(Editor.page_of_block(Contents), 1);
  EXPECT_EQ(Editor.page_of_block(heading_block(Document, Section)), 2);
  EXPECT_EQ(print_layout::cover_page_count(Document), 0);
  // The Contents page is not sized like a cover: its rows keep the type they were written in.
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  ASSERT_EQ(Pages.size(), 1u);
  // Walks the blocks after the heading up to the page's End and checks each text fragment, since
  // one block can hold several sizes.
  for (QTextBlock Block = Contents.next(); Block.isValid() && Block.position() < Pages.front().End; Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      EXPECT_LE(It.fragment().charFormat().fontPointSize(), 12.0) << Block.text().toStdString();
  }
  QTextCursor OnContents(&Document);
  // Two characters into the "Contents" heading, so the label has to change from page 2 to page 1
  // as the caret moves.
  OnContents.setPosition(Contents.position() + 2);
  Editor.setTextCursor(OnContents);
  EXPECT_TRUE(test::wait_until([&] { return label().endsWith(u8(" · Page 1 of 2")); })) << label().toStdString();

  // The first page is the Contents page, not a cover: the cover goes in front of it.
  insert("ngo_cover");
  EXPECT_FALSE(toasts().contains(u8("This proposal already has a cover page \u2014 showing it.")));
  EXPECT_EQ(print_layout::cover_page_count(Document), 1);
  // The cover pushes both pages down by one: cover 1, Contents 2, section 3. The count is waited
  // for before the page numbers are read.
  EXPECT_TRUE(test::wait_until([&] { return Editor.page_count() == 3; })) << Editor.page_count();
  EXPECT_EQ(Editor.page_of_block(heading_block(Document, u8("Contents"))), 2);
  EXPECT_EQ(Editor.page_of_block(heading_block(Document, Section)), 3);
}

}  // namespace
}  // namespace qz
