#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "support/open_proposal_given.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/template_picker_answer.h"
#include "support/whole_pass_pages.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextTable>
#include <QTimer>
#include <QTextDocument>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// A proposal started from a catalogue template, edited as a writer edits it, the pages laid out
// after each edit as the editor's timer lays them out.
class PageRulesEditsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    ProposalRepository().delete_for_organization();
    Ask = std::make_shared<test::TemplatePickerAnswer>();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>(test::open_proposal_with(path(u8("visuals"))));
    Screen->resize(1400, 900);
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // Starts a new proposal from the template Id; its pages are laid out once it is in.
  ProposalEditor& start(const char* Id) {
    Ask->TemplateId = u8(Id);
    Ask->Action = u8("new");
    Ask->IsAnsweredDirectly = false;
    EXPECT_TRUE(Screen->templates().open_template_picker()) << Id;
    EXPECT_TRUE(test::wait_until([] { return !test::is_template_being_applied(); }, 20000))
        << "the template " << Id << " was still being applied after 20 s";
    ProposalEditor& Editor = *probe(*Screen).editor();
    Editor.recompute_page_breaks();
    return Editor;
  }
  std::shared_ptr<test::TemplatePickerAnswer> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// Under fonts whose leading is below nothing the pass worked lines out a pixel short of the
// layout, took away what it had set ahead and set the same again, for ever: the window froze at
// the first word typed at the end of these templates.
TEST_F(PageRulesEditsTest, TypingAtTheEndOfATemplateProposalEndsWithThePagesOfAWholePass) {
  for (const char* Id : {"T001", "T005"}) {
    ProposalEditor& Editor = start(Id);
    const std::size_t CutShort = print_layout::walks_cut_short();
    QTextCursor Cursor(Editor.document());
    Cursor.movePosition(QTextCursor::End);
    Editor.setTextCursor(Cursor);
    Editor.textCursor().insertText(u8(" More."));
    Editor.recompute_page_breaks();
    EXPECT_EQ(print_layout::walks_cut_short(), CutShort) << Id;
    const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(Editor);
    EXPECT_EQ(Now, Whole) << Id;
    EXPECT_TRUE(Editor.document()->toPlainText().endsWith(u8(" More."))) << Id;
  }
}

// The move, the renumbering and the new Contents order were made, then the pass after them went
// round for ever and the Contents rows were left without their page numbers.
TEST_F(PageRulesEditsTest, MovingASectionEndsWithThePagesOfAWholePassAndNumbersTheContents) {
  ProposalEditor& Editor = start("T022");
  Screen->show();
  auto* Refresh = Screen->templates().findChild<QTimer*>(u8("ContentsRefreshTimer"));
  ASSERT_NE(Refresh, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return !Refresh->isActive(); }, 20000)) << "the first Contents refresh";
  const std::size_t CutShort = print_layout::walks_cut_short();
  Q_EMIT probe(*Screen).sections_panel()->SectionMoveRequested(u8("Funding request"), u8("Organization overview"));
  Editor.recompute_page_breaks();
  ASSERT_TRUE(test::wait_until([&] { return !Refresh->isActive(); }, 20000)) << "the Contents refresh after the move";
  EXPECT_EQ(print_layout::walks_cut_short(), CutShort);
  const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(Editor);
  EXPECT_EQ(Now, Whole);
  QStringList Rows;
  for (const auto& [Block, Key] : template_document::contents_rows(*Editor.document())) {
    QTextTable* Table = QTextCursor(Block).currentTable();
    ASSERT_NE(Table, nullptr);
    const QTextTableCell Number = Table->cellAt(Table->cellAt(Block.position()).row(), Table->columns() - 1);
    QTextCursor Cell = Number.firstCursorPosition();
    Cell.setPosition(Number.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    Rows << Block.text().section(u'\t', 0, 0) + u8(" ") + Cell.selectedText();
  }
  ASSERT_GE(Rows.size(), 3);
  EXPECT_TRUE(Rows.front().contains(u8("Funding request"))) << Rows.join(u8(" | ")).toStdString();
  for (const QString& Row : Rows)
    EXPECT_TRUE(Row.contains(QRegularExpression(QStringLiteral(" \\d+$")))) << Row.toStdString();
}

}  // namespace
}  // namespace qz
