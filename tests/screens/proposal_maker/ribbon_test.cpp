/*
 * Drives the proposal maker's toolbar by clicking its real buttons and checks what happens to the
 * layout, the editor text and the open proposal's record. Dialogs, menus and message boxes don't
 * open: the screen asks the current prompter, and a scripted one answers from values the test sets
 * beforehand and keeps what it was asked. The fixture installs that prompter before it builds the
 * screen, so a test sets the answer first, clicks, then reads the editor, the record or the
 * recorded questions. Page builders and the budget tab label are plain functions and are checked
 * by calling them directly.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <deque>

#include "core/theme.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/dialogs/theme.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/flow_layout.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Answers every question from a script and records what was asked.
class ScriptedPrompter : public Prompter {
 public:
  // Messages from information and warning alike, in order, each joined as "Title | Text". Nothing
  // empties the list by itself, so a test that counts messages per click clears it first.
  QStringList Informed;
  // Doubles as the theme name that the theme picker applies; an empty key cancels that dialog.
  QString MenuKey;  // the data of the menu entry to choose; empty chooses nothing
  // Text and tooltip of each entry in the last menu shown.
  QList<std::pair<QString, QString>> MenuEntries;
  // An empty optional stands for a cancelled input. get_text takes one answer from the front,
  // while the header and footer dialog needs two at once.
  std::deque<std::optional<QString>> Texts;
  // Handed back unchanged by choose. In the header and footer dialog 0 ticks the page number box
  // and any other value unticks it.
  int Choice = -1;
  int Previews = 0;

  void information(QWidget*, const QString& Title, const QString& Text) override { Informed << Title + " | " + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    // Warnings share the list with plain messages, and Ok is the answer whichever buttons were
    // offered.
    Informed << Title + " | " + Text;
    return QMessageBox::Ok;
  }
  std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override {
    // A question with no scripted answer left counts as cancelled, so an unexpected prompt doesn't
    // block the run.
    if (Texts.empty()) return std::nullopt;
    auto Answer = Texts.front();
    Texts.pop_front();
    return Answer;
  }
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return Choice;
  }
  // The position dialog of an inserted page is accepted as it opens (at the caret); the header
  // and footer dialog takes the next two Texts (none: cancelled) and Choice 0 as page numbers on.
  int exec_dialog(QDialog& Dialog) override {
    // The dialog types are told apart by cast. The preview has to be caught here, since a dialog
    // that matches no cast is accepted at the end; it is counted and closed as rejected without
    // being run.
    if (qobject_cast<PreviewDialog*>(&Dialog) != nullptr) {
      ++Previews;
      return QDialog::Rejected;
    }
    if (auto* Themes = qobject_cast<ThemePickerDialog*>(&Dialog)) {
      if (MenuKey.isEmpty()) return QDialog::Rejected;
      // Calls the dialog's own apply handler and passes on the result it set, so whether the theme
      // is accepted is decided by the dialog and not by the script.
      Themes->on_apply_clicked(MenuKey);
      return Themes->result();
    }
    auto* HeaderFooter = qobject_cast<HeaderFooterDialog*>(&Dialog);
    if (HeaderFooter == nullptr) return QDialog::Accepted;
    // A single empty optional already cancels, because two answers are required. The queue is left
    // as it was in that case.
    if (Texts.size() < 2 || !Texts[0] || !Texts[1]) return QDialog::Rejected;
    HeaderFooter->header_input->setText(*Texts[0]);
    HeaderFooter->footer_input->setText(*Texts[1]);
    HeaderFooter->page_numbers_checkbox->setChecked(Choice == 0);
    // Drops all answers, not just the two used, so a later question can't pick up a leftover.
    Texts.clear();
    return QDialog::Accepted;
  }
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    // Starts afresh so the entries belong to this menu alone; a list that is still empty after a
    // click shows that no menu was asked for.
    MenuEntries.clear();
    QAction* Chosen = nullptr;
    for (QAction* Entry : Menu->actions()) {
      MenuEntries.append({Entry->text(), Entry->toolTip()});
      // The loop goes on after a match so that the whole menu is recorded. The check for an empty
      // key matters because an entry without data also reads as an empty string and would
      // otherwise be chosen.
      if (!MenuKey.isEmpty() && Entry->data().toString() == MenuKey) Chosen = Entry;
    }
    return Chosen;
  }
};

// Gives each test a fresh screen with cleared settings and a scripted prompter. The helpers reach
// the toolbar through its widgets and layouts, so they depend on how the ribbon is nested.
class RibbonTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    Ask = std::make_shared<ScriptedPrompter>();
    // Installed before the screen is built, and removed in TearDown after the screen is destroyed,
    // so the script is in place for the screen's whole life.
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }

  // Found as the parent of the Export button, which therefore has to be a direct child of the
  // ribbon frame.
  QFrame* ribbon() const { return qobject_cast<QFrame*>(probe(*Screen).export_button()->parentWidget()); }
  // The ribbon's first layout item is a container widget, and the layout inside that one holds the
  // tool groups. Putting another item before it would break every layout check.
  QLayout* flow() const { return ribbon()->layout()->itemAt(0)->widget()->layout(); }
  std::vector<ToolbarGroup*> groups() const {
    std::vector<ToolbarGroup*> All;
    for (int I = 0; I < flow()->count(); ++I) All.push_back(qobject_cast<ToolbarGroup*>(flow()->itemAt(I)->widget()));
    return All;
  }
  // Finds a button by its whole tooltip, compared exactly. A miss is recorded as a test failure
  // before nullptr is returned.
  QPushButton* tool(const QString& ToolTip) const {
    for (QPushButton* Button : ribbon()->findChildren<QPushButton*>())
      if (Button->toolTip() == ToolTip) return Button;
    ADD_FAILURE() << "no tool " << ToolTip.toStdString();
    return nullptr;
  }
  // Anchors at From and leaves the caret at To, both as document positions: select(0, 5) marks
  // "first" in "first words", and select(0, 0) only places the caret.
  void select(int From, int To) {
    QTextCursor Cursor(probe(*Screen).editor()->document());
    Cursor.setPosition(From);
    Cursor.setPosition(To, QTextCursor::KeepAnchor);
    probe(*Screen).editor()->setTextCursor(Cursor);
  }

  std::shared_ptr<ScriptedPrompter> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// Wide: one 32 px row, the nine groups left to right, Export at the far right. Narrow: whole
// groups wrap, a group that starts a row shows no hairline, each wrap adds 30 px, and Export
// stays at the top right.
TEST_F(RibbonTest, OneRowWhenWideWholeGroupsWrapWhenNarrow) {
  Screen->resize(2600, 800);
  Screen->show();
  // Geometry is read next, so pending resize and layout events have to be handled first.
  QCoreApplication::processEvents();
  const std::vector<ToolbarGroup*> Groups = groups();
  ASSERT_EQ(Groups.size(), 9u);
  EXPECT_EQ(ribbon()->height(), 32);
  // The first group has no hairline object at all, while the others own one that is hidden or
  // shown; the narrow check below tests for null for this reason.
  EXPECT_EQ(Groups.front()->separator, nullptr);
  for (size_t I = 1; I < Groups.size(); ++I) {
    EXPECT_EQ(Groups[I]->y(), Groups[0]->y());
    EXPECT_GT(Groups[I]->x(), Groups[I - 1]->x());
    EXPECT_TRUE(Groups[I]->separator->isVisibleTo(Groups[I]));
  }
  // QRect::right() is x + width - 1, hence the extra 1 beside the 8 px margin: in a ribbon 2600 px
  // wide the right edge is 2591.
  EXPECT_EQ(probe(*Screen).export_button()->geometry().right(), ribbon()->width() - 8 - 1);
  EXPECT_EQ(probe(*Screen).export_button()->y(), pms::CHROME_BAR_VERTICAL_MARGIN_PX);
  // Sharing a parent means sharing a group, so these tools can't be split by a wrap.
  EXPECT_EQ(probe(*Screen).bold_button()->parentWidget(), probe(*Screen).underline_button()->parentWidget());

  Screen->resize(900, 800);
  QCoreApplication::processEvents();
  QSet<int> RowTops;
  for (ToolbarGroup* Group : Groups) {
    RowTops.insert(Group->y());
    // 8 is the left margin, so a group at that x is the first of its row.
    const bool StartsRow = Group->x() == 8;
    if (Group->separator != nullptr) {
      EXPECT_EQ(Group->separator->isVisibleTo(Group), !StartsRow);
    }
    EXPECT_LE(Group->geometry().right(), probe(*Screen).export_button()->x());
  }
  // Without at least one wrap the height formula below would hold trivially at 32 px. Each
  // distinct top is one row, so three rows give 32 + 2 * 30 = 92.
  ASSERT_GT(RowTops.size(), 1);
  EXPECT_EQ(ribbon()->height(), 32 + (RowTops.size() - 1) * 30);
  EXPECT_EQ(probe(*Screen).export_button()->geometry().right(), ribbon()->width() - 8 - 1);
  EXPECT_EQ(probe(*Screen).export_button()->y(), pms::CHROME_BAR_VERTICAL_MARGIN_PX);
  EXPECT_EQ(probe(*Screen).ai_status_chip()->parentWidget(), probe(*Screen).clear_ai_labels_button()->parentWidget());
}

// Square tools are announced by their tooltip; only B, I and U show a letter and only they are
// checkable; AI Polish All is the one accent-weight tool.
TEST_F(RibbonTest, ToolsShowTheirGlyphOrLetterAndAreNamedByTheirTooltip) {
  int SquareTools = 0;
  for (QPushButton* Button : ribbon()->findChildren<QPushButton*>()) {
    const bool IsLetter = Button == probe(*Screen).bold_button() || Button == probe(*Screen).italic_button() ||
                          Button == probe(*Screen).underline_button();
    EXPECT_EQ(Button->isCheckable(), IsLetter) << Button->toolTip().toStdString();
    // The screen isn't shown in this test, so a minimum width of 30 counts as well as a current
    // one. Wider text tools stop here, after the checkable test that applies to all buttons.
    if (Button->width() != 30 && Button->minimumWidth() != 30) continue;
    ++SquareTools;
    EXPECT_EQ(Button->accessibleName(), Button->toolTip());
    EXPECT_EQ(Button->text().isEmpty(), !IsLetter) << Button->toolTip().toStdString();
    EXPECT_EQ(Button->icon().isNull(), IsLetter) << Button->toolTip().toStdString();
    EXPECT_EQ(Button->height(), pms::RIBBON_ICON_BUTTON_HEIGHT_PX);
  }
  // Keeps the loop from passing because it found too few square tools.
  EXPECT_EQ(SquareTools, 15);
  EXPECT_TRUE(probe(*Screen).italic_button()->font().italic());
  EXPECT_TRUE(probe(*Screen).underline_button()->font().underline());
  EXPECT_FALSE(probe(*Screen).bold_button()->font().bold());
  for (QPushButton* Button :
       {probe(*Screen).insert_page_button(), probe(*Screen).ai_polish_all_button(),
        probe(*Screen).clear_ai_labels_button(), probe(*Screen).header_footer_button(), probe(*Screen).theme_button(),
        probe(*Screen).preview_button(), probe(*Screen).save_version_button(), probe(*Screen).history_button()})
    EXPECT_EQ(Button->styleSheet(),
              pms::ribbon_text_stylesheet(Button == probe(*Screen).ai_polish_all_button(), false));
  EXPECT_EQ(probe(*Screen).ai_polish_all_button()->toolTip(), QString::fromUtf8(pms::POLISH_TOOLTIP_WORDING));
  EXPECT_TRUE(probe(*Screen).export_button()->toolTip().startsWith("Export"));
  // Compares the very end of the stylesheet, so a rule appended after the focus rule fails here
  // too.
  EXPECT_TRUE(probe(*Screen).export_button()->styleSheet().endsWith(
      "px; padding:0px 14px;}QPushButton:focus{border:2px solid " + theme::COLORS().at("focus_ring") +
      "; padding:0px 13px;}"));
}

// Each formatting tool runs its command on the editor; none changes anything while the editor
// is read-only.
TEST_F(RibbonTest, FormattingToolsRunTheirCommandsAndNothingWhileReadOnly) {
  Screen->open_blank_proposal();
  struct Case {
    const char* ToolTip;
    // Judges the document itself and not the button's state, so a tool that only looks pressed
    // doesn't pass.
    std::function<bool(QTextDocument&)> IsApplied;
  };
  const std::vector<Case> Cases{
      {"Bold", [](QTextDocument& D) {
         // Position 3 lies inside the selected "first"; a cursor without a selection reports the
         // format of the character before it.
         QTextCursor At(&D);
         At.setPosition(3);
         return At.charFormat().fontWeight() >= QFont::Bold;
       }},
      {"Heading 2", [](QTextDocument& D) { return D.findBlockByNumber(0).blockFormat().headingLevel() == 2; }},
      {"Align center", [](QTextDocument& D) { return D.findBlockByNumber(0).blockFormat().alignment() == Qt::AlignCenter; }},
      {"Numbered list", [](QTextDocument& D) {
         // Both list tools create a text list, so the style has to be compared as well to tell a
         // numbered list from a bulleted one.
         return D.findBlockByNumber(0).textList() != nullptr &&
                D.findBlockByNumber(0).textList()->format().style() == QTextListFormat::ListDecimal;
       }},
      {"Bullet list", [](QTextDocument& D) {
         return D.findBlockByNumber(0).textList() != nullptr &&
                D.findBlockByNumber(0).textList()->format().style() == QTextListFormat::ListDisc;
       }},
  };
  // The read-only pass shows that a click changes nothing, and the writable pass shows that the
  // same click on the same text does have an effect.
  for (const bool IsReadOnly : {true, false}) {
    for (const Case& C : Cases) {
      probe(*Screen).editor()->setReadOnly(false);
      // Reloaded for each case, so formatting left by the previous tool can't satisfy the next
      // check.
      probe(*Screen).editor()->setHtml("<p>first words</p><p>second</p>");
      select(0, 5);
      // Taken from the document after loading, because Qt writes its own HTML, which differs from
      // the string passed in.
      const QString Before = probe(*Screen).editor()->document()->toHtml();
      probe(*Screen).editor()->setReadOnly(IsReadOnly);
      tool(C.ToolTip)->click();
      if (IsReadOnly)
        EXPECT_EQ(probe(*Screen).editor()->document()->toHtml(), Before) << C.ToolTip;
      else
        EXPECT_TRUE(C.IsApplied(*probe(*Screen).editor()->document())) << C.ToolTip;
    }
  }
  probe(*Screen).editor()->setReadOnly(false);
  // setHtml resets the undo history, so the bold change is the step that Undo takes back.
  probe(*Screen).editor()->setHtml("<p>words</p>");
  select(0, 5);
  tool("Bold")->click();
  QTextCursor At(probe(*Screen).editor()->document());
  At.setPosition(3);
  EXPECT_EQ(At.charFormat().fontWeight(), QFont::Bold);
  tool("Undo")->click();
  // After the undo the word has one format again, so its first fragment speaks for all of it.
  EXPECT_EQ(QTextCursor(probe(*Screen).editor()->document()).block().begin().fragment().charFormat().fontWeight(),
            QFont::Normal);
  tool("Redo")->click();
  EXPECT_EQ(At.charFormat().fontWeight(), QFont::Bold);
}

// With no proposal open every document tool says so and changes nothing.
TEST_F(RibbonTest, DocumentToolsNeedAnOpenProposal) {
  // No proposal is opened in this test, so this is the editor as a new screen shows it.
  const QString Before = probe(*Screen).editor()->toHtml();
  for (QPushButton* Button :
       {probe(*Screen).insert_page_button(), probe(*Screen).ai_polish_all_button(),
        probe(*Screen).clear_ai_labels_button(), probe(*Screen).header_footer_button(), probe(*Screen).theme_button(),
        probe(*Screen).preview_button(), probe(*Screen).save_version_button(), probe(*Screen).history_button(),
        probe(*Screen).export_button()}) {
    // Cleared before each click, so the comparison with a one-entry list also proves that each
    // tool gives its message exactly once.
    Ask->Informed.clear();
    Button->click();
    EXPECT_EQ(Ask->Informed, QStringList{"No Proposal Open | Open or start a proposal first."})
        << Button->text().toStdString();
  }
  // Insert Page has to stop before it asks for its menu, and the message alone wouldn't show that.
  EXPECT_TRUE(Ask->MenuEntries.isEmpty());
  EXPECT_TRUE(Screen->findChildren<QPrintPreviewDialog*>().isEmpty());
  EXPECT_EQ(probe(*Screen).editor()->toHtml(), Before);
  EXPECT_FALSE(Screen->open_proposal().record().has_value());
}

TEST_F(RibbonTest, InsertPageOffersTheSixKindsAndInsertsTheChosenPage) {
  Screen->open_blank_proposal();
  probe(*Screen).editor()->setHtml("<h1>Executive Summary</h1><p>Body.</p><h1>Budget</h1><p>Money.</p>");
  // MenuKey is still empty, so this click lists the entries and chooses none; the text must then
  // be unchanged.
  probe(*Screen).insert_page_button()->click();
  ASSERT_EQ(Ask->MenuEntries.size(), 6);
  EXPECT_EQ(Ask->MenuEntries[0], std::make_pair(QString("🏢 Cover page"),
                                                QString("Pre-filled: organization name, logo & photo from Profile — always page 1")));
  EXPECT_EQ(Ask->MenuEntries[2].first, "Blank page");
  EXPECT_EQ(Ask->MenuEntries[3], std::make_pair(QString("Index / TOC page"), QString("Auto-built from section headings")));
  EXPECT_EQ(Ask->MenuEntries[5].first, "Annexure page");
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), "Executive Summary\nBody.\nBudget\nMoney.");

  // The Contents page lists the level-1 headings, at the caret, and is saved at once.
  select(0, 0);
  Ask->MenuKey = "index_toc";
  probe(*Screen).insert_page_button()->click();
  EXPECT_TRUE(probe(*Screen).editor()->toPlainText().startsWith("Contents\nExecutive Summary\n"));
  EXPECT_TRUE(Screen->open_proposal().record()->Id.has_value());
  // A second Contents page is refused; the existing one only has its page numbers brought up to date.
  probe(*Screen).insert_page_button()->click();
  // Read after the second click, so page numbers updated by that click are part of the baseline
  // that the third one must leave alone.
  const QString WithContents = probe(*Screen).editor()->toPlainText();
  probe(*Screen).insert_page_button()->click();
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), WithContents);

  Ask->MenuKey = "annexure";
  // Puts the new page after the existing text. No certificates are on record, so it shows the
  // placeholder sentence.
  probe(*Screen).editor()->moveCursor(QTextCursor::End);
  probe(*Screen).insert_page_button()->click();
  EXPECT_TRUE(probe(*Screen).editor()->toPlainText().contains(
      "Annexures\nNo certificate files on record in Profile → Legal & Compliance yet."));

  // The inserted page is one undo step; the settling of the first pages after it may add its own.
  for (int Step = 0; Step < 2 && probe(*Screen).editor()->toPlainText().contains("Annexures"); ++Step)
    probe(*Screen).editor()->undo();
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), WithContents);
}

TEST_F(RibbonTest, PageBuildersFollowTheProfile) {
  NGOProfile Profile;
  // A blank page is a page break plus an empty paragraph to type in, while a section break is the
  // page break alone.
  EXPECT_EQ(insert_page::build_blank_page_html(), QString(insert_page::PAGE_BREAK_HTML) + "<p></p>");
  EXPECT_EQ(insert_page::build_section_break_html(), QString(insert_page::PAGE_BREAK_HTML));
  // The profile is still empty, so the cover falls back to a placeholder name. The ampersand has
  // to arrive escaped, since the text goes into HTML.
  const QString Cover = insert_page::build_ngo_cover_page_html(Profile, "Clean Water", "A & B Trust");
  EXPECT_TRUE(Cover.startsWith(QString(insert_page::PAGE_BREAK_HTML) + "<div style=\"text-align:center;\">"));
  EXPECT_TRUE(Cover.contains(">Organization Name</span>"));
  EXPECT_TRUE(Cover.contains("<p>submitted to A &amp; B Trust</p>"));
  EXPECT_TRUE(Cover.endsWith(QString("</div>") + insert_page::PAGE_BREAK_HTML));

  // The content isn't a real picture, so the builder can't depend on decoding the file.
  const QString Picture = write_file("photo one.png", "x");
  // The first photo exists but its last field is false, and it leaves no trace in the page. The
  // second has true there but no file, so it gets its frame without an image.
  Profile.GalleryPhotos = {{Picture, "Well opening", {}, false}, {path("missing.png"), "", {}, true}};
  EXPECT_EQ(insert_page::build_gallery_page_html(Profile),
            QString(insert_page::PAGE_BREAK_HTML) + "<h2>Gallery</h2>" +
                "<div style=\"display:inline-block; margin:6px; text-align:center;\"></div>" +
                insert_page::PAGE_BREAK_HTML);
  // The space in the file name must be encoded as %20.
  EXPECT_TRUE(insert_page::image_tag(Picture, 200).endsWith("photo%20one.png\" width=\"200\">"));
  EXPECT_EQ(insert_page::image_tag(path("missing.png")), "");
  LegalCertificate Certificate;
  Certificate.CertType = "12A";
  Certificate.FilePath = "/docs/certs/12a.pdf";
  // The default certificate has no type or file and adds no line. The other is listed by file name
  // without its folder, although this test creates no such file.
  Profile.LegalCertificates = {Certificate, LegalCertificate{}};
  EXPECT_EQ(insert_page::build_annexure_page_html(Profile),
            QString(insert_page::PAGE_BREAK_HTML) + "<h2>Annexures</h2><p>📎 12A — 12a.pdf</p>");
}

TEST_F(RibbonTest, ThemeHeaderFooterPreviewAndClearLabelsActOnTheOpenProposal) {
  Screen->open_blank_proposal();
  const QString Other = proposal::THEMES().back().first;
  // The picker is answered through MenuKey, which holds a theme name here.
  Ask->MenuKey = Other;
  probe(*Screen).theme_button()->click();
  EXPECT_EQ(Screen->open_proposal().record()->ThemeName, Other);
  EXPECT_TRUE(Screen->open_proposal().record()->Id.has_value());

  // The outer spaces are there to be trimmed: "  Clean Water " is stored as "Clean Water". Choice
  // 1 leaves the page number box unticked.
  Ask->Texts = {QString("  Clean Water "), QString("Page footer")};
  Ask->Choice = 1;
  probe(*Screen).header_footer_button()->click();
  EXPECT_EQ(Screen->open_proposal().record()->HeaderText, "Clean Water");
  EXPECT_EQ(Screen->open_proposal().record()->FooterText, "Page footer");
  EXPECT_FALSE(Screen->open_proposal().record()->ShowPageNumbers);
  // One empty answer cancels the dialog, and the stored header has to survive that.
  Ask->Texts = {std::nullopt};
  probe(*Screen).header_footer_button()->click();
  EXPECT_EQ(Screen->open_proposal().record()->HeaderText, "Clean Water");

  probe(*Screen).preview_button()->click();
  EXPECT_EQ(Ask->Previews, 1);

  const QString Banner = "⚡ AI-generated — edit freely";
  // Two labels around real text: both paragraphs must go without leaving empty lines, and a single
  // undo must bring both back.
  probe(*Screen).editor()->setHtml("<h1>Summary</h1><p>" + Banner + "</p><p>Our text.</p><p>" + Banner + "</p>");
  probe(*Screen).clear_ai_labels_button()->click();
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), "Summary\nOur text.");
  probe(*Screen).editor()->undo();
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), "Summary\n" + Banner + "\nOur text.\n" + Banner);
}

TEST_F(RibbonTest, ImportBusyDisablesBothImportButtons) {
  // A file that is no Word package: it is read on a worker, and refused once read.
  test::save_organisation_name("Riverbank Trust");
  auto Files = std::make_shared<test::ImportPrompter>();
  Files->Paths.push_back(write_file("plan.docx", "not a word package"));
  // Replaces the fixture's prompter for this test; TearDown resets the current one either way.
  prompter::set_current(Files);
  ASSERT_TRUE(Screen->import_existing_proposal());
  // Checked right after the call returns and before events are processed again, while the import
  // is still running.
  EXPECT_FALSE(probe(*Screen).import_button()->isEnabled());
  EXPECT_FALSE(probe(*Screen).empty_state_import_button()->isEnabled());
  // The worker pointer turning null marks the end of the import. The limit is 120000 ms, or two
  // minutes, and the wait ends as soon as the condition holds.
  ASSERT_TRUE(test::wait_until([this] { return Screen->import_workflow().import_worker() == nullptr; }, 120000));
  // Exactly one box: the refusal is reported once.
  EXPECT_EQ(Files->Boxes.size(), 1);
  EXPECT_TRUE(probe(*Screen).import_button()->isEnabled());
  EXPECT_TRUE(probe(*Screen).empty_state_import_button()->isEnabled());
}

TEST(BudgetTabLabel, FollowsTheAllocation) {
  // Builds a budget from a total and line amounts; the result is optional because the label
  // function also accepts having no budget.
  const auto Budget = [](double Total, std::vector<double> Amounts) {
    ProposalBudget B;
    B.TotalAmount = Money::from_double(Total);
    for (double A : Amounts) {
      ProposalBudgetLine Line;
      Line.Name = "Line";
      Line.Amount = Money::from_double(A);
      B.Lines.push_back(make_line(Line));
    }
    return std::optional<ProposalBudget>(B);
  };
  // The lines must add up to the total: 600 + 400 of 1000 is complete, and 999.996 still counts as
  // complete, but 1000.01 gets the warning. A total without lines and lines without a total are
  // warned about too; only a missing or wholly empty budget shows the bare name.
  const std::vector<std::pair<std::optional<ProposalBudget>, QString>> Cases{
      {std::nullopt, "Budget"},          {Budget(0, {}), "Budget"},
      {Budget(1000, {600, 400}), "Budget (100%)"}, {Budget(1000, {999.996}), "Budget (100%)"},
      {Budget(1000, {1000.01}), "Budget ⚠"},      {Budget(1000, {}), "Budget ⚠"},
      {Budget(0, {50}), "Budget ⚠"},
  };
  for (const auto& [B, Label] : Cases) EXPECT_EQ(pms::tab_label_for(B), Label);
}

}  // namespace
}  // namespace qz
