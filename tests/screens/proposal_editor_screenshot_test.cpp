// Not a check: the editor as a writer sees it, for a person to look at.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='ProposalEditorScreenshot.*'
// writes proposal_editor_100.png and proposal_editor_150.png (and close-ups of the second and
// third sheet) into QZ_SCREENSHOT_DIR: a cover, three sheets, a header strip, the empty footer's
// prompt, a red placeholder, a ghost completion and the selection toolbar.
#include "editor_fixture.h"

#include "../widgets/event_wait.h"
#include "models/proposal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTextCursor>

namespace qz {
namespace {

using namespace test;

const char* const PROPOSAL_HTML =
    "<h1>Clean Water for Every Village</h1><p>A proposal to the Rivers Trust</p><p>March 2025</p>"
    "<h1 style='page-break-before:always'>1. Summary</h1>"
    "<p>[Organisation name] has worked with farming communities in the district for twelve years. "
    "This proposal asks for support to bring safe drinking water to forty villages, where families "
    "now walk an hour each way to fetch water from open wells.</p>"
    "<p>The project will build hand pumps, train village water committees to keep them working, and "
    "teach households to store water safely. Every pump is owned and maintained by its village.</p>"
    "<h1 style='page-break-before:always'>2. Approach</h1>"
    "<p>Work starts with the villages that have the longest walk to water. A committee of five, at "
    "least three of them women, is elected in each village before any digging begins.</p>"
    "<p>Our approach</p>";

void screenshot(int Percent, int Height) {
  auto Editor = make_editor(794, Height);
  Editor->setHtml(u8(PROPOSAL_HTML));
  Proposal Record;
  Record.Title = u8("Clean Water for Every Village");
  Record.DonorName = u8("Rivers Trust");
  Record.HeaderText = u8("{title}\t{donor}");
  Record.ShowPageNumbers = false;
  Editor->header_footer_source = [Record] { return std::optional<Proposal>(Record); };
  const double HeaderCm = 28.0 / 72.0 * 2.54;  // the header strip alone; the footer has nothing to print
  Editor->apply_document_margins_cm(2.0, 2.0, 2.0, 2.0);
  Editor->set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, 2.0, 2.0, HeaderCm, HeaderCm);
  Editor->refresh_placeholder_highlights();
  Editor->set_zoom_percent(Percent);

  // A selection that ends at the very end, after "Our approach", then a pause after a change:
  // the toolbar sits over the selection and the ghost completion follows the caret.
  QTextCursor Selection(Editor->document());
  Selection.setPosition(Editor->document()->lastBlock().previous().position() + 5);
  Selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  Editor->setTextCursor(Selection);
  Editor->activateWindow();
  Editor->setFocus();
  QTextCursor Elsewhere(Editor->document());
  Elsewhere.setPosition(Editor->document()->lastBlock().previous().position());
  Elsewhere.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  QTextCharFormat Normal;
  Normal.setFontWeight(QFont::Normal);
  Elsewhere.mergeCharFormat(Normal);
  ASSERT_TRUE(wait_until([&] { return Editor->ghost_label()->isVisible() && Editor->float_toolbar()->isVisible(); }));
  EXPECT_EQ(Editor->page_count(), 3);
  EXPECT_EQ(Editor->cover_page_count(), 1);
  EXPECT_TRUE(Editor->hasFocus()) << "showing the toolbar takes no focus from the text";

  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  const QString Name = u8("proposal_editor_") + QString::number(Percent);
  const QImage Whole = Editor->grab().toImage();
  ASSERT_TRUE(Whole.save(QDir(Folder).filePath(Name + u8(".png"))));
  // Close-ups: the top of the second sheet (gutter label, header strip, placeholder) and the
  // end of the text (ghost completion, toolbar, footer prompt).
  const int Pitch = int(Editor->page_pitch_px());
  Whole.copy(0, Pitch - 40, 794, 420).save(QDir(Folder).filePath(Name + u8("_sheet2.png")));
  const QRect Caret = Editor->cursorRect();
  Whole.copy(0, std::max(Caret.top() - 200, 0), 794, 420).save(QDir(Folder).filePath(Name + u8("_end.png")));
  const int FooterTop = int(2 * Pitch + (editor::PAGE_HEIGHT_CM - 2.0) * Editor->px_per_cm());
  Whole.copy(0, FooterTop - 60, 794, 160).save(QDir(Folder).filePath(Name + u8("_footer.png")));
}

TEST(ProposalEditorScreenshot, DISABLED_AtOneHundredPercent) { screenshot(100, 3480); }

TEST(ProposalEditorScreenshot, DISABLED_AtOneHundredFiftyPercent) { screenshot(150, 5200); }

}  // namespace
}  // namespace qz
