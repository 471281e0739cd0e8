// The editor's skeleton, page geometry, zoom, pagination and its HTML as at 100 %.
#include "editor_fixture.h"
#include "screens/proposal_maker/editor/section_writing.h"
#include "core/qt_connect.h"

#include "models/proposal.h"
#include "services/document/print_layout.h"
#include "utils/numbers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <thread>
#include "support/editor_block_pages.h"
#include "support/pdf_pages.h"
#include "support/proposal_shapes.h"
#include "support/test_paths.h"

#include <QTemporaryDir>
#include <vector>

namespace qz {
namespace {

using namespace test;
using editor::DOCUMENT_PX_PER_CM;

// The emissions of a signal, counted.
struct ZoomSpy {
  explicit ZoomSpy(ProposalEditor& Editor) {
    qz::connect(&Editor, &ProposalEditor::ZoomChanged, &Editor, [this](int Percent) { Values << Percent; }, Qt::DirectConnection);
  }
  QList<int> Values;
};

void wheel(ProposalEditor& Editor, int DeltaY, Qt::KeyboardModifiers Modifiers) {
  const QPointF At(100, 100);
  QWheelEvent Event(At, Editor.viewport()->mapToGlobal(At), QPoint(), QPoint(0, DeltaY), Qt::NoButton, Modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Editor.viewport(), &Event);
}

TEST(ProposalEditorWidget, NewEditorIsPlainContinuousText) {
  auto Editor = make_editor();
  EXPECT_EQ(Editor->zoom_percent(), 100);
  EXPECT_EQ(Editor->page_count(), 1);
  EXPECT_TRUE(Editor->is_ghost_text_enabled());
  EXPECT_FALSE(Editor->float_toolbar()->isVisible());
  EXPECT_FALSE(Editor->ghost_label()->isVisible());
  EXPECT_EQ(Editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(Editor->verticalScrollBar()->isVisible());
  EXPECT_EQ(Editor->frameWidth(), 0);
  EXPECT_EQ(QApplication::cursorFlashTime(), editor::CURSOR_FLASH_INTERVAL_MS);
  EXPECT_EQ(Editor->document()->pageSize().height(), -1) << "not paginated before page metrics";
  EXPECT_EQ(Editor->strip_at(QPoint(10, 10)), QString());
  EXPECT_TRUE(Editor->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
  EXPECT_TRUE(Editor->inputMethodHints().testFlag(Qt::ImhNoAutoUppercase));
}

TEST(ProposalEditorZoom, PercentIsRoundedClampedAndSignalledOnlyOnChange) {
  struct Case {
    double Asked;
    int Expected;
  };
  const Case Cases[] = {{100, 100}, {49, 50}, {151, 150}, {1000, 150}, {0, 50}, {-20, 50}, {72.5, 72}, {73.5, 74}};
  for (const Case& C : Cases) {
    auto Editor = make_editor();
    ZoomSpy Spy(*Editor);
    EXPECT_EQ(Editor->set_zoom_percent(C.Asked), C.Expected) << C.Asked;
    EXPECT_EQ(Editor->zoom_percent(), C.Expected);
    EXPECT_EQ(Spy.Values, C.Expected == 100 ? QList<int>() : QList<int>{C.Expected}) << C.Asked;
  }
  auto Editor = make_editor();
  ZoomSpy Spy(*Editor);
  Editor->set_zoom_percent(150);
  Editor->set_zoom_percent(150);
  EXPECT_EQ(Spy.Values, QList<int>{150}) << "a repeated value is free";
  for (int Percent = 50; Percent <= 150; ++Percent) {
    Editor->set_zoom_percent(Percent);
    ASSERT_EQ(Editor->zoom_percent(), Percent);
    ASSERT_DOUBLE_EQ(Editor->px_per_cm(), DOCUMENT_PX_PER_CM * Percent / 100);
  }
}

// A zoom only scales the picture: the document keeps the layout of 100 %, measured on the same
// device, every line where it stood.
TEST(ProposalEditorZoom, AZoomNeverChangesTheLayout) {
  auto Editor = make_editor();
  Editor->setHtml(paragraphs_html(40));
  set_up_pages(*Editor);
  QAbstractTextDocumentLayout* Layout = Editor->document()->documentLayout();
  const QPaintDevice* Device = Layout->paintDevice();
  const QSizeF Page = Editor->document()->pageSize();
  const auto tops = [&] {
    QList<double> Tops;
    for (QTextBlock Block = Editor->document()->begin(); Block.isValid(); Block = Block.next())
      Tops << print_layout::first_line_top(*Editor->document(), Block);
    return Tops;
  };
  const QList<double> At100 = tops();
  for (const int Percent : {110, 50, 150, 100}) {
    Editor->set_zoom_percent(Percent);
    EXPECT_EQ(Layout->paintDevice(), Device) << Percent;
    EXPECT_EQ(Editor->document()->pageSize(), Page) << Percent;
    EXPECT_EQ(tops(), At100) << Percent;
  }
}

// Sections of headings and prose as a proposal has them, printed with the export typography.
QString sections_html(int Sections) {
  QString Html;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += u8("<h1>Section ") + QString::number(Section) + u8("</h1>");
    for (int Paragraph = 0; Paragraph < 2 + Section % 4; ++Paragraph) {
      if (Paragraph == 1) Html += u8("<h2>Part ") + QString::number(Section) + u8(".1</h2>");
      Html += u8("<p>") + words(40 + 17 * ((Section + Paragraph) % 5), "community") + u8("</p>");
    }
  }
  return Html;
}

// Pages are the text's and the page set-up's: at every zoom the editor shows the sheets the
// PDF prints, every heading on the page it is printed on, and the status band counts them.
TEST(ProposalEditorZoom, EveryZoomShowsThePrintedPagesWithEachHeadingOnItsPrintedPage) {
  Proposal Record;
  Record.ContentHtml = sections_html(24);
  const QTemporaryDir Folder;
  std::unique_ptr<QTextDocument> Copy;
  const int Printed = paginate_as_pdf(Record, Folder.filePath(u8("pages.pdf")), Copy);
  std::vector<int> PrintedHeadings;
  for (QTextBlock Block = Copy->begin(); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() > 0)
      PrintedHeadings.push_back(
          print_layout::page_index_at(print_layout::first_line_top(*Copy, Block), Copy->pageSize().height()) + 1);
  }
  ASSERT_GT(Printed, 8);
  for (const int Percent : {100, 50, 80, 150}) {
    // Set up as the proposal maker sets up an opened proposal.
    auto Editor = make_editor(1100, 700);
    Editor->setHtml(Record.ContentHtml);
    Editor->apply_document_margins_cm(Record.MarginTopCm, Record.MarginBottomCm, Record.MarginLeftCm,
                                      Record.MarginRightCm);
    Editor->set_body_font(print_layout::theme_for(Record).BodyFontFamily, print_layout::BODY_POINT_SIZE);
    Editor->set_spaced_as_printed(true);
    Editor->set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, Record.MarginTopCm, Record.MarginBottomCm,
                             print_layout::header_footer_height_cm(Record), print_layout::header_height_cm(Record));
    Editor->set_zoom_percent(Percent);
    Editor->recompute_page_breaks();
    EXPECT_EQ(Editor->page_count(), Printed) << Percent << " %";
    std::vector<int> Headings;
    for (QTextBlock Block = Editor->document()->begin(); Block.isValid(); Block = Block.next())
      if (Block.blockFormat().headingLevel() > 0) Headings.push_back(Editor->page_of_block(Block));
    EXPECT_EQ(Headings, PrintedHeadings) << Percent << " %";
    Editor->moveCursor(QTextCursor::End);
    EXPECT_EQ(Editor->page_position(), std::make_pair(Printed, Printed)) << Percent << " %";
  }
}

TEST(ProposalEditorZoom, LinesAndPagesBreakAtTheSameWordAtEveryZoom) {
  auto Reference = make_editor();
  Reference->setHtml(paragraphs_html(120));
  set_up_pages(*Reference);
  const QList<int> Lines = line_lengths(*Reference);
  const int Pages = Reference->page_count();
  ASSERT_GT(Pages, 3);

  for (int Percent : {50, 150, 100}) {
    auto Editor = make_editor();
    Editor->setHtml(paragraphs_html(120));
    set_up_pages(*Editor);
    Editor->set_zoom_percent(Percent);
    Editor->document()->documentLayout()->documentSize();
    EXPECT_EQ(Editor->page_count(), Pages) << Percent;
    EXPECT_EQ(line_lengths(*Editor), Lines) << Percent;
    const QTextBlock Last = Editor->document()->lastBlock();
    EXPECT_EQ(Editor->page_of_block(Last), Reference->page_of_block(Reference->document()->lastBlock())) << Percent;
  }
}

TEST(ProposalEditorZoom, ControlWheelZoomsOneStepAndNeverScrolls) {
  auto Editor = make_editor();
  Editor->setHtml(paragraphs_html(200));
  set_up_pages(*Editor);
  ZoomSpy Spy(*Editor);
  QScrollBar* Bar = Editor->verticalScrollBar();

  wheel(*Editor, 120, Qt::ControlModifier);
  wheel(*Editor, 15, Qt::ControlModifier | Qt::ShiftModifier);  // a small touchpad step still counts
  EXPECT_EQ(Spy.Values, (QList<int>{110, 120}));
  wheel(*Editor, -15, Qt::ControlModifier);
  EXPECT_EQ(Editor->zoom_percent(), 110);
  wheel(*Editor, 0, Qt::ControlModifier);  // a sideways tilt
  EXPECT_EQ(Editor->zoom_percent(), 110);
  EXPECT_EQ(Bar->value(), 0);

  Editor->set_zoom_percent(150);
  Spy.Values.clear();
  wheel(*Editor, 120, Qt::ControlModifier);
  EXPECT_TRUE(Spy.Values.isEmpty());
  EXPECT_EQ(Bar->value(), 0);
  Editor->set_zoom_percent(50);
  Spy.Values.clear();
  wheel(*Editor, -120, Qt::ControlModifier);
  EXPECT_TRUE(Spy.Values.isEmpty());
  EXPECT_EQ(Bar->value(), 0);

  wheel(*Editor, -120, Qt::NoModifier);
  EXPECT_GT(Bar->value(), 0) << "without Control the wheel scrolls";
  EXPECT_EQ(Editor->zoom_percent(), 50);
}

TEST(ProposalEditorPages, RootMarginsFoldStripsAndGutterIntoTheFrame) {
  // 2 cm margins, 1 cm strips, an 800 px pane at 100 %.
  auto Editor = make_editor(800, 600);
  set_up_pages(*Editor);
  const QTextFrameFormat Root = root_format(*Editor);
  EXPECT_NEAR(Root.topMargin(), 113.386, 5e-4);
  EXPECT_NEAR(Root.bottomMargin(), 139.386, 5e-4);
  EXPECT_NEAR(Root.leftMargin(), 75.5906, 5e-5);
  EXPECT_NEAR(Root.rightMargin(), 75.5906, 5e-5);
  // The sheet is the printed A4 sheet, whatever the pane's width: its lines break as printed.
  const double Sheet = 21.0 * DOCUMENT_PX_PER_CM;
  EXPECT_DOUBLE_EQ(Editor->document()->pageSize().width(), Sheet);
  EXPECT_NEAR(Editor->document()->pageSize().height(), 1148.52, 5e-3);
  EXPECT_EQ(Editor->lineWrapMode(), QTextEdit::FixedPixelWidth);
  EXPECT_EQ(Editor->lineWrapColumnOrWidth(), int(Sheet));
  EXPECT_EQ(Editor->sheet_rect(1), QRectF(0, Editor->page_pitch_px(), Sheet, 29.7 * DOCUMENT_PX_PER_CM));

  // The strips' split only moves where the text starts.
  struct Split {
    std::optional<double> HeaderCm;
    double Header;
    double Footer;
  };
  const Split Splits[] = {{std::nullopt, 1.0, 1.0}, {1.5, 1.5, 0.5}, {0.0, 0.0, 2.0}, {3.0, 3.0, 0.0}};
  for (const Split& S : Splits) {
    set_up_pages(*Editor, 2.0, 2.0, S.HeaderCm);
    const auto [HeaderBand, FooterBand] = Editor->strip_rects(0);
    EXPECT_NEAR(HeaderBand.height(), (2.0 + S.Header) * DOCUMENT_PX_PER_CM, 1e-9);
    EXPECT_NEAR(FooterBand.height(), (2.0 + S.Footer) * DOCUMENT_PX_PER_CM, 1e-9);
    EXPECT_NEAR(root_format(*Editor).topMargin(), (2.0 + S.Header) * DOCUMENT_PX_PER_CM, 1e-9);
  }

  // Page metrics alone give zero strips.
  Editor->set_page_metrics(21.0, 29.7, 2.5, 2.5);
  EXPECT_NEAR(root_format(*Editor).topMargin(), 2.5 * DOCUMENT_PX_PER_CM, 1e-9);
  EXPECT_NEAR(root_format(*Editor).bottomMargin(), 2.5 * DOCUMENT_PX_PER_CM + 26, 1e-9);
}

TEST(ProposalEditorPages, MarginsAndMetricsInEitherOrderGiveOneLayout) {
  auto First = make_editor();
  First->apply_document_margins_cm(2.0, 2.0, 3.0, 1.0);
  First->set_page_metrics(21.0, 29.7, 2.0, 2.0, 1.5);
  auto Second = make_editor();
  Second->set_page_metrics(21.0, 29.7, 2.0, 2.0, 1.5);
  Second->apply_document_margins_cm(2.0, 2.0, 3.0, 1.0);
  EXPECT_EQ(root_format(*First), root_format(*Second));
  EXPECT_EQ(First->document()->pageSize(), Second->document()->pageSize());
}

TEST(ProposalEditorPages, MarginsShrinkToLeaveTheLeastTextArea) {
  auto Editor = make_editor(800, 600);
  // A 5 cm high page with 2 cm margins and 1 cm strips: 100 px of text remain.
  Editor->apply_document_margins_cm(2.0, 2.0, 2.0, 2.0);
  Editor->set_page_metrics(21.0, 5.0, 2.0, 2.0, 2.0);
  const QTextFrameFormat Root = root_format(*Editor);
  EXPECT_NEAR(Root.topMargin(), 44.49, 5e-3);
  EXPECT_NEAR(Root.bottomMargin() - editor::PAGE_GAP_PX, 44.49, 5e-3);
  EXPECT_NEAR(5.0 * DOCUMENT_PX_PER_CM - Root.topMargin() - (Root.bottomMargin() - editor::PAGE_GAP_PX), 100.0, 1e-9);

  // Side margins wider than the sheet allows leave exactly 120 px of line; a sheet narrower than
  // that has none.
  const ProposalEditor::Margins Wide = [&] {
    Editor->apply_document_margins_cm(2.0, 2.0, 4.0, 4.0);
    return Editor->root_margins_px(DOCUMENT_PX_PER_CM, 250);
  }();
  EXPECT_NEAR(250 - Wide.Left - Wide.Right, 120.0, 1e-9);
  EXPECT_NEAR(Wide.Left, Wide.Right, 1e-9);
  const ProposalEditor::Margins Narrow = Editor->root_margins_px(DOCUMENT_PX_PER_CM, 100);
  EXPECT_EQ(Narrow.Left, 0.0);
  EXPECT_EQ(Narrow.Right, 0.0);
}

// Emptying the editor, as an import does before its document goes in, resets the document's root
// frame; the sheets keep their margins, with nothing left to undo and nothing modified.
TEST(ProposalEditorPages, AnEmptiedEditorKeepsItsPage) {
  auto Editor = make_editor(800, 600);
  Editor->setHtml(paragraphs_html(3));
  set_up_pages(*Editor, 2.5, 1.0);
  Editor->set_zoom_percent(70);
  const QTextFrameFormat Page = root_format(*Editor);
  ASSERT_NEAR(Page.topMargin(), 3.0 * DOCUMENT_PX_PER_CM, 1e-9);
  Editor->clear();
  EXPECT_TRUE(Editor->document()->isEmpty());
  EXPECT_EQ(root_format(*Editor).topMargin(), Page.topMargin());
  EXPECT_EQ(root_format(*Editor).bottomMargin(), Page.bottomMargin());
  EXPECT_EQ(root_format(*Editor).leftMargin(), Page.leftMargin());
  EXPECT_EQ(root_format(*Editor).rightMargin(), Page.rightMargin());
  EXPECT_EQ(Editor->document()->availableUndoSteps(), 0);
  EXPECT_FALSE(Editor->document()->isModified());
  // An editor never laid out on sheets keeps the margins its document was made with.
  auto Plain = make_editor(400, 300);
  const QTextFrameFormat Unpaged = root_format(*Plain);
  Plain->setHtml(paragraphs_html(2));
  Plain->clear();
  EXPECT_EQ(root_format(*Plain).topMargin(), Unpaged.topMargin());
  EXPECT_EQ(root_format(*Plain).leftMargin(), Unpaged.leftMargin());
}

TEST(ProposalEditorPages, OnePageCanBeScrolledToItsBottom) {
  auto Editor = make_editor(800, 600);
  Editor->setHtml(u8("<p>Short.</p>"));
  set_up_pages(*Editor);
  EXPECT_EQ(Editor->page_count(), 1);
  EXPECT_EQ(Editor->page_break_count(), 0);
  QScrollBar* Bar = Editor->verticalScrollBar();
  const int Required = int(Editor->page_pitch_px() - 600);
  EXPECT_GE(Bar->maximum(), Required);
  // A toolkit that shortens the range gets it stretched back; a longer range is left alone.
  Bar->setRange(0, 10);
  EXPECT_EQ(Bar->maximum(), Required);
  Bar->setRange(0, Required + 500);
  EXPECT_EQ(Bar->maximum(), Required + 500);
}

TEST(ProposalEditorPages, PagesOfBlocksAndOfTheCaret) {
  // Before any page metrics the pages are estimated from 500 words a page.
  auto Editor = make_editor();
  EXPECT_EQ(Editor->page_position(), (std::pair{1, 1}));
  Editor->setPlainText(words(500));
  Editor->moveCursor(QTextCursor::End);
  EXPECT_EQ(Editor->page_position(), (std::pair{1, 1}));
  Editor->setPlainText(words(501));
  Editor->moveCursor(QTextCursor::End);
  EXPECT_EQ(Editor->page_position(), (std::pair{2, 2}));
  EXPECT_EQ(Editor->page_of_block(Editor->document()->firstBlock()), 1);
  EXPECT_EQ(Editor->page_of_block(QTextBlock()), 1);

  // In page view, from the layout: a block after two forced breaks starts on page 3.
  Editor->setHtml(u8("<p>One</p><p style='page-break-before:always'>Two</p>"
                     "<p style='page-break-before:always'>Three</p><p>Three, more</p>"));
  set_up_pages(*Editor);
  EXPECT_EQ(Editor->page_count(), 3);
  EXPECT_EQ(Editor->page_break_count(), 2);
  EXPECT_EQ(Editor->page_of_block(Editor->document()->firstBlock()), 1);
  const QTextBlock Three = block_with_text(*Editor->document(), u8("Three, more"));
  EXPECT_EQ(Editor->page_of_block(Three), 3);
  QTextCursor Caret(Three);
  Editor->setTextCursor(Caret);
  EXPECT_EQ(Editor->page_position(), (std::pair{3, 3}));
}

TEST(ProposalEditorPages, WordCountCountsRunsOfNonSpace) {
  auto Editor = make_editor();
  Editor->setPlainText(u8(" \n\t \u00a0 "));
  EXPECT_EQ(Editor->word_count(), 0);
  Editor->setHtml(u8("<p>Two words</p><p><img src='x.png' width='10' height='10'></p><p>end</p>"));
  EXPECT_EQ(Editor->word_count(), 4) << "a picture alone counts as a word";
}

// A left click at At, in viewport coordinates.
void click(ProposalEditor& Editor, const QPointF& At) {
  const QPointF Global = Editor.viewport()->mapToGlobal(At);
  QMouseEvent Press(QEvent::MouseButtonPress, At, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor.viewport(), &Press);
  QMouseEvent Release(QEvent::MouseButtonRelease, At, Global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Editor.viewport(), &Release);
}

TEST(ProposalEditorPages, SavedHtmlDoesNotDependOnTheZoom) {
  auto Editor = make_editor(800, 600);
  Editor->setHtml(paragraphs_html(30));
  set_up_pages(*Editor);
  const QString At100 = Editor->toHtml();
  EXPECT_EQ(At100, Editor->document()->toHtml());
  EXPECT_TRUE(At100.contains(u8("-qt-table-type: root; margin-top:113.386px; margin-bottom:139.386px; "
                                "margin-left:75.5906px; margin-right:75.5906px;")));
  for (int Percent : {150, 50, 120}) {
    Editor->set_zoom_percent(Percent);
    EXPECT_EQ(Editor->toHtml(), At100) << Percent;
    // The whole page scales, the gutter between sheets too.
    EXPECT_NEAR(Editor->page_pitch_px(), (29.7 * DOCUMENT_PX_PER_CM + editor::PAGE_GAP_PX) * Percent / 100, 1e-9);
    // Only the picture: the document keeps the page of 100 %.
    EXPECT_DOUBLE_EQ(Editor->document()->pageSize().width(), 21.0 * DOCUMENT_PX_PER_CM);
  }
}

// An editor with a corpus document of several pages, laid out on pages with 2.5 cm margins.
std::unique_ptr<ProposalEditor> corpus_editor_on_pages() {
  QFile File(qz::test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  if (!File.open(QIODevice::ReadOnly)) ADD_FAILURE() << "the corpus document cannot be read";
  auto Editor = make_editor(794, 700);
  Editor->setHtml(QString::fromUtf8(File.readAll()));
  set_up_pages(*Editor, 2.5, 0.0);
  return Editor;
}

TEST(ProposalEditorPages, ACorpusDocumentLoadsPaginatesAndSavesBackAtAnyZoom) {
  auto Editor = corpus_editor_on_pages();
  const int Pages = Editor->page_count();
  EXPECT_GT(Pages, 1);
  const QString Saved = Editor->toHtml();
  Editor->set_zoom_percent(150);
  EXPECT_EQ(Editor->page_count(), Pages);
  EXPECT_EQ(Editor->toHtml(), Saved);

  // Reopened at 150 % from what was saved, it lays out the same pages and keeps the margins.
  auto Reopened = make_editor(794, 700);
  Reopened->setHtml(Saved);
  Reopened->set_zoom_percent(150);
  set_up_pages(*Reopened, 2.5, 0.0);
  EXPECT_EQ(Reopened->page_count(), Pages);
  const QString SavedAgain = Reopened->toHtml();
  EXPECT_TRUE(SavedAgain.contains(u8("margin-top:94.4882px; margin-bottom:120.488px;")));
  Reopened->set_zoom_percent(100);
  EXPECT_EQ(Reopened->toHtml(), SavedAgain);
}

// The HTML a save makes later, on its worker, is the HTML of the moment the save was asked
// for: without the page rules' breaks and with the margins as at 100 %, whatever the writer and
// the zoom did since.
TEST(ProposalEditorPages, HtmlMadeLaterOnAnotherThreadIsTheHtmlOfTheMomentItWasAskedFor) {
  auto Editor = corpus_editor_on_pages();
  Editor->set_zoom_percent(150);
  bool HasComputedBreak = false;
  for (QTextBlock Block = Editor->document()->begin(); Block.isValid(); Block = Block.next())
    HasComputedBreak = HasComputedBreak || Block.blockFormat().hasProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
  ASSERT_TRUE(HasComputedBreak) << "the page rules keep a heading with its text somewhere";
  const QString Asked = Editor->toHtml();
  const std::function<QString()> Make = Editor->html_maker();

  QTextCursor End(Editor->document());
  End.movePosition(QTextCursor::End);
  End.insertText(u8("Typed after the save was asked for."));
  Editor->set_zoom_percent(100);
  QString Made;
  std::thread Worker([&] { Made = Make(); });
  Worker.join();
  EXPECT_EQ(Made, Asked);
  EXPECT_NE(Editor->toHtml(), Asked);
}

// Under a picture that fits on a page, in a double-spaced paragraph whose line runs on past the
// next page's top, a heading left at a page's foot goes on to its text's page with a space above
// it of the page rules' own. The editor shows it there; the saved text holds the heading's own
// spacing, and reopened it lays out the same pages.
TEST(ProposalEditorPages, TheSpaceThatSendsAHeadingOnFromUnderAPictureIsNeverSaved) {
  auto Editor = make_editor(800, 600);
  set_up_pages(*Editor);
  QTextDocument& Document = *Editor->document();
  const auto line_page = [&Document](const QTextBlock& Block) {
    return print_layout::page_index_at(print_layout::first_line_top(Document, Block), Document.pageSize().height());
  };
  const auto html = [](double Height) -> QString {
    return u8("<p>Opening line.</p><p style=\"line-height:200%; margin-bottom:24px\"><img src=\"chart.png\" "
              "width=\"60\" height=\"") +
           QString::number(Height) +
           u8("\"></p><h2 style=\"margin-top:16px\">Budget</h2><p>The text of the section, which belongs with its "
              "heading.</p>");
  };
  // The picture grows until the page rules give the heading a space: it then ends a page under
  // the picture, its text's first line on the next.
  QTextBlock Heading;
  double Height = 400;
  int Tries = 0;
  for (; Tries < 400; Height += 2, ++Tries) {
    Editor->setHtml(html(Height));
    Editor->recompute_page_breaks();
    Heading = Document.findBlock(0).next().next();
    if (Heading.blockFormat().hasProperty(print_layout::COMPUTED_SPACE_ABOVE_PROPERTY)) break;
  }
  ASSERT_LT(Tries, 400) << "the page rules give the heading a space above somewhere";
  EXPECT_EQ(line_page(Heading.previous()), 0) << "the picture fits on the first page, under the opening line";
  EXPECT_EQ(line_page(Heading), line_page(Heading.next())) << "the heading stands with its text";
  EXPECT_GT(line_page(Heading), 0);
  const int Pages = Editor->page_count();

  const QString Saved = Editor->toHtml();
  QTextDocument Stored;
  Stored.setHtml(Saved);
  QTextDocument Written;
  Written.setHtml(html(Height));
  const QTextBlockFormat Kept = Stored.findBlock(0).next().next().blockFormat();
  EXPECT_EQ(Kept.headingLevel(), 2);
  EXPECT_FALSE(Kept.hasProperty(print_layout::COMPUTED_SPACE_ABOVE_PROPERTY));
  EXPECT_DOUBLE_EQ(Kept.topMargin(), Written.findBlock(0).next().next().blockFormat().topMargin());

  auto Reopened = make_editor(800, 600);
  set_up_pages(*Reopened);
  Reopened->setHtml(Saved);
  Reopened->recompute_page_breaks();
  EXPECT_EQ(Reopened->page_count(), Pages);
  EXPECT_EQ(Reopened->toHtml(), Saved);
}

// A layout is never an edit: opening, resizing and zooming leave nothing to undo and the
// document unmodified, and Ctrl+Z takes back the writer's typing.
TEST(ProposalEditorPages, LayoutIsNeverAnUndoStep) {
  auto Editor = make_editor(800, 600);
  Editor->setHtml(u8("<p>Dear [Name],</p>") + paragraphs_html(20));
  const QString Loaded = Editor->document()->toPlainText();
  set_up_pages(*Editor);
  Editor->set_body_font(register_dejavu_fonts(), 12.0);
  Editor->refresh_placeholder_highlights();
  EXPECT_EQ(Editor->document()->availableUndoSteps(), 0);
  EXPECT_FALSE(Editor->document()->isModified());
  Editor->document()->undo();
  EXPECT_EQ(Editor->document()->toPlainText(), Loaded);
  EXPECT_EQ(Editor->document()->availableRedoSteps(), 0);

  int TextChanges = 0;
  qz::connect(Editor.get(), &QTextEdit::textChanged, Editor.get(), [&] { ++TextChanges; }, Qt::DirectConnection);
  size_viewport(*Editor, 700, 500);
  Editor->set_zoom_percent(130);
  Editor->set_zoom_percent(100);
  EXPECT_EQ(TextChanges, 0) << "a resize or a zoom starts no autosave";
  EXPECT_FALSE(Editor->document()->isModified());

  int Changes = 0;
  qz::connect(Editor->document(), &QTextDocument::undoCommandAdded, Editor->document(), [&] { ++Changes; }, Qt::DirectConnection);
  QTextCursor Caret(Editor->document());
  Caret.movePosition(QTextCursor::End);
  Editor->setTextCursor(Caret);
  QKeyEvent Type(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u8("x"));
  QApplication::sendEvent(Editor.get(), &Type);
  ASSERT_TRUE(Editor->document()->toPlainText().endsWith(u8("x")));
  const QTextFrameFormat Root = root_format(*Editor);
  Editor->set_zoom_percent(150);
  size_viewport(*Editor, 800, 600);
  QKeyEvent Undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(Editor.get(), &Undo);
  EXPECT_EQ(Editor->document()->toPlainText(), Loaded) << "Ctrl+Z after a zoom takes back the typing";
  EXPECT_EQ(root_format(*Editor), Root) << "and leaves the margins alone";
  EXPECT_EQ(Changes, 1) << "only the typing was recorded";
  const QString At150 = Editor->toHtml();
  Editor->set_zoom_percent(100);
  EXPECT_EQ(Editor->toHtml(), At150);
}

TEST(ProposalEditorPages, BodyFontReachesTextWithoutAFontOfItsOwn) {
  auto Editor = make_editor();
  const QString Family = register_dejavu_fonts();
  ASSERT_FALSE(Family.isEmpty());
  Editor->setHtml(u8("<p>Plain</p><p><span style=\"font-family:'DejaVu Serif'; font-size:20pt;\">Own</span></p>"));
  Editor->set_body_font(u8("DejaVu Sans Mono"), 10.5);
  EXPECT_EQ(Editor->font().family(), u8("DejaVu Sans Mono"));
  EXPECT_EQ(Editor->document()->defaultFont().family(), u8("DejaVu Sans Mono"));
  EXPECT_DOUBLE_EQ(Editor->document()->defaultFont().pointSizeF(), 10.5);
  const QTextBlock Own = block_with_text(*Editor->document(), u8("Own"));
  EXPECT_EQ(Own.begin().fragment().charFormat().fontFamilies().toStringList(), QStringList{u8("DejaVu Serif")});
  const QTextBlock Plain = block_with_text(*Editor->document(), u8("Plain"));
  EXPECT_FALSE(Plain.begin().fragment().charFormat().hasProperty(QTextFormat::FontFamilies));
}

// Headings show at the size they print at, whether stored with the HTML reader's size step (as
// every earlier proposal keeps them) or written by the editor now; a size of their own stays.
TEST(ProposalEditorPages, HeadingsShowAtTheSizeTheyPrintAt) {
  struct Case {
    const char* Name;
    const char* Html;  // empty: inserted by the editor as a level-1 section heading
    double PointSize;
  };
  const Case Cases[] = {
      {"stored level 1", "<h1><span style=\" font-size:xx-large; font-weight:700;\">Summary</span></h1><p>Text.</p>", 16},
      {"level 2", "<h2>Summary</h2><p>Text.</p>", 13},
      {"level 3", "<h3>Summary</h3><p>Text.</p>", 12},
      {"written by the editor", "", 16},
      {"a size of its own", "<h1><span style=\" font-size:20pt;\">Summary</span></h1><p>Text.</p>", 20},
  };
  for (const Case& C : Cases) {
    auto Editor = make_editor();
    Editor->setHtml(u8(C.Html));
    if (*C.Html == '\0') Editor->insert_heading_and_body(0, u8("Summary"), 1, u8("Text."));
    set_up_pages(*Editor);
    Editor->recompute_page_breaks();
    const auto drawn_size = [](const ProposalEditor& Shown) {
      const QTextBlock Heading = block_with_text(*Shown.document(), u8("Summary"));
      return Heading.begin().fragment().charFormat().font().pointSizeF();
    };
    EXPECT_DOUBLE_EQ(drawn_size(*Editor), C.PointSize) << C.Name;
    if (*C.Html != '\0') {
      EXPECT_FALSE(Editor->document()->isModified()) << C.Name << ": opening is no edit";
    }
    // Stored and opened again, it is still a heading of its level at the same size.
    const QString Saved = Editor->toHtml();
    auto Reopened = make_editor();
    Reopened->setHtml(Saved);
    set_up_pages(*Reopened);
    Reopened->recompute_page_breaks();
    EXPECT_DOUBLE_EQ(drawn_size(*Reopened), C.PointSize) << C.Name;
    EXPECT_EQ(block_with_text(*Reopened->document(), u8("Summary")).blockFormat().headingLevel(),
              block_with_text(*Editor->document(), u8("Summary")).blockFormat().headingLevel())
        << C.Name;
  }
}

// A proposal that prints with the export typography shows each block with the spacing it prints
// with, and opening it is no edit; one that prints with its source's formatting keeps the source's.
TEST(ProposalEditorPages, BlocksShowTheSpacingTheyPrintWith) {
  for (const bool IsSpaced : {true, false}) {
    auto Editor = make_editor();
    Editor->setHtml(u8("<h1 style='margin-top:0px'>Summary</h1><p style='margin-bottom:30px'>Text.</p>"));
    Editor->document()->setModified(false);
    Editor->set_spaced_as_printed(IsSpaced);
    set_up_pages(*Editor);
    Editor->recompute_page_breaks();
    const QTextBlockFormat Heading = block_with_text(*Editor->document(), u8("Summary")).blockFormat();
    const QTextBlockFormat Body = block_with_text(*Editor->document(), u8("Text.")).blockFormat();
    if (IsSpaced) {
      EXPECT_DOUBLE_EQ(Heading.topMargin(), print_layout::HEADING_SPACE_BEFORE_PT * print_layout::PT_TO_LAYOUT_PX);
      EXPECT_DOUBLE_EQ(Body.bottomMargin(), print_layout::PARAGRAPH_SPACE_AFTER_PT * print_layout::PT_TO_LAYOUT_PX);
      EXPECT_EQ(Body.lineHeight(), print_layout::LINE_HEIGHT_PERCENT);
    } else {
      EXPECT_DOUBLE_EQ(Heading.topMargin(), 0.0);
      EXPECT_DOUBLE_EQ(Body.bottomMargin(), 30.0);
    }
    EXPECT_FALSE(Editor->document()->isModified()) << IsSpaced;
    EXPECT_EQ(Editor->document()->availableUndoSteps(), 0) << IsSpaced;
  }
}

// After each edit the pass looks again only at the blocks the edit touched, yet every block shows
// what a pass over the whole text gives it: a heading pasted in at its printed size, a paragraph
// pasted with a spacing of its own spaced as printed, a label typed or taken away, and the cover's
// blocks spaced once the cover is no cover any more.
TEST(ProposalEditorPages, AfterEachEditEveryBlockShowsWhatAPassOverTheWholeTextGives) {
  auto Editor = make_editor();
  QString Html = u8("<p>Clean Water for Every Village</p><p style='page-break-after:always'>Submitted by the NGO</p>");
  for (int Section = 0; Section < 12; ++Section)
    Html += u8("<h1>Section ") + QString::number(Section) + u8("</h1><p>") + words(60, "water") + u8("</p>");
  Editor->setHtml(Html);
  Editor->set_spaced_as_printed(true);
  set_up_pages(*Editor);
  Editor->recompute_page_breaks();
  QTextDocument& Document = *Editor->document();
  ASSERT_GT(print_layout::cover_end_position(Document), 0);
  const auto at_block = [&Document](double Fraction) {
    QTextCursor Cursor(Document.findBlockByNumber(int((Document.blockCount() - 1) * Fraction)));
    Cursor.movePosition(QTextCursor::EndOfBlock);
    return Cursor;
  };
  struct Case {
    const char* Name;
    std::function<void()> Make;
  };
  const Case Cases[] = {
      {"a heading pasted in", [&] { at_block(0.9).insertHtml(u8("<h2>Pasted heading</h2>")); }},
      {"a paragraph pasted with its own spacing",
       [&] { at_block(0.8).insertHtml(u8("<p style='margin-top:40px;margin-bottom:3px'>Pasted</p><p>More</p>")); }},
      {"a label typed",
       [&] {
         QTextCursor Cursor = at_block(0.7);
         Cursor.insertBlock();
         Cursor.insertText(editor::AI_BANNER_PREFIX() + u8(" written by the model"));
       }},
      {"the label taken away",
       [&] {
         for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
           if (!Block.text().startsWith(editor::AI_BANNER_PREFIX())) continue;
           QTextCursor Cursor(Block);
           Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
           Cursor.insertText(u8("An ordinary line now"));
           return;
         }
       }},
      {"everything after the cover taken away",
       [&] {
         QTextCursor Cursor(&Document);
         Cursor.setPosition(print_layout::cover_end_position(Document));
         Cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
         Cursor.removeSelectedText();
       }},
  };
  for (const Case& C : Cases) {
    C.Make();
    Editor->recompute_page_breaks();
    EXPECT_EQ(print_layout::size_headings_as_printed(Document), 0) << C.Name;
    EXPECT_EQ(section_writing::lay_labels_without_height(Document), 0) << C.Name;
    EXPECT_EQ(print_layout::space_blocks_as_printed(Document), 0) << C.Name;
  }
  EXPECT_EQ(print_layout::cover_end_position(Document), 0) << "no cover is left";
}

// A text put in whole and paged at once, before the text layout has reached its end: a long table
// (its title kept with it, its rows kept whole across the pages) and the text after it. Every
// block after the table gets its lines and its page, as when the layout had gone through the text
// first.
TEST(ProposalEditorPages, ATextPagedAtOnceAfterItWentInLaysOutEveryBlockPastALongTable) {
  struct Case {
    int Seed;
    int Rows;
    int After;
    // The table's title a heading (kept with the table) or a bold paragraph.
    bool IsTitleHeading;
    // The middle cell's most words: over a few, a row takes more than one line.
    int MostWords;
    bool IsSpaced;
  };
  for (const Case& C : {Case{1, 180, 12, true, 6, true}, Case{4, 120, 6, true, 30, false}, Case{9, 70, 20, false, 6, true},
                        Case{12, 260, 3, false, 30, true}, Case{7, 180, 12, true, 30, true},
                        Case{2, 200, 8, false, 30, false}, Case{5, 90, 12, true, 18, false}}) {
    SCOPED_TRACE(testing::Message() << "seed " << C.Seed << ", " << C.Rows << " rows");
    QString Html = u8("<h1>Budget</h1>") + shapes::paragraph_html(C.Seed, 80) +
                   (C.IsTitleHeading ? u8("<h2>Table 1: Costs of the activities</h2>")
                                     : u8("<p><b>Table 1: Costs of the activities</b></p>")) +
                   u8("<table border='1' width='100%' cellspacing='0' cellpadding='6'><tr><td width='33%'>Activity</td>"
                      "<td width='33%'>Means of verification</td><td width='33%'>Cost</td></tr>");
    for (int Row = 0; Row < C.Rows; ++Row)
      Html += u8("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                  .arg(Row + 1)
                  .arg(shapes::prose(C.Seed + Row, 2 + Row % (C.MostWords - 1)))
                  .arg((Row + 1) * 250);
    Html += u8("</table>");
    for (int P = 0; P < C.After; ++P) Html += shapes::paragraph_html(C.Seed + P + 5, 90);
    const auto paged = [&](bool IsLaidOutFirst) {
      auto Editor = make_editor();
      Editor->set_spaced_as_printed(C.IsSpaced);
      set_up_pages(*Editor);
      Editor->setHtml(Html);
      if (IsLaidOutFirst) Editor->document()->pageCount();
      Editor->recompute_page_breaks();
      std::vector<int> Lines;
      for (QTextBlock Block = Editor->document()->begin(); Block.isValid(); Block = Block.next())
        if (!Block.text().isEmpty()) Lines.push_back(Block.layout()->lineCount());
      return std::pair{pages_of_blocks(*Editor), Lines};
    };
    const auto [Pages, Lines] = paged(false);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), 0), 0) << "blocks left without lines";
    EXPECT_EQ(Pages, paged(true).first);
  }
}

// In a pane wider than the sheet the sheet stands in the middle, with as much desk on its left as
// on its right, at every zoom; a click on the sheet lands on the same text wherever it stands.
TEST(ProposalEditorPages, TheSheetStandsInTheMiddleOfAWidePane) {
  struct Case {
    int PaneWidth;
    int Zoom;
  };
  const Case Cases[] = {{1600, 100}, {700, 100}, {1920, 150}, {1000, 150}, {1100, 120}};
  std::map<int, QList<int>> Carets;  // by zoom
  for (const Case& C : Cases) {
    auto Editor = make_editor(C.PaneWidth, 600);
    Editor->setHtml(paragraphs_html(30));
    set_up_pages(*Editor);
    Editor->set_zoom_percent(C.Zoom);
    QApplication::processEvents();
    const QRectF Sheet = Editor->sheet_rect(0);
    const QRect View = Editor->viewport()->geometry();
    const double LeftGap = View.left() + Sheet.left() - Editor->contentsRect().left();
    const double RightGap = View.right() + 1 - (View.left() + Sheet.right());
    const std::string Label = std::to_string(C.PaneWidth) + " px at " + std::to_string(C.Zoom) + " %";
    if (Sheet.width() < C.PaneWidth - 40) {
      EXPECT_GT(LeftGap, 0) << Label;
      EXPECT_NEAR(LeftGap, RightGap, 1.0) << Label;
    } else {
      EXPECT_EQ(LeftGap, 0) << Label << ": a narrow pane scrolls the sheet";
    }
    // 2.8 cm from the sheet's left edge, 3.2 cm from its top: inside the first line of text.
    const QPointF OnSheet = Sheet.topLeft() + QPointF(2.8, 3.2) * Editor->px_per_cm();
    click(*Editor, OnSheet);
    Carets[C.Zoom] << Editor->textCursor().position();
  }
  for (const auto& [Zoom, AtZoom] : Carets) {
    EXPECT_GT(AtZoom.front(), 0) << Zoom;
    EXPECT_EQ(AtZoom, QList<int>(AtZoom.size(), AtZoom.front())) << Zoom;
  }
}

// A pane resized, or a zoom, keeps the sheet's size: the pages stay laid out as they are, and
// only the scroll range follows the pane. Any layout made again starts with the layout asking for
// the changed part of the document to be painted anew.
TEST(ProposalEditorPages, AResizeOrAZoomThatKeepsTheSheetLaysNothingOutAgain) {
  auto Editor = make_editor(900, 600);
  Editor->setHtml(paragraphs_html(120));
  set_up_pages(*Editor);
  QApplication::processEvents();
  const int Pages = Editor->page_count();
  ASSERT_GT(Pages, 2);
  const QList<int> Lines = line_lengths(*Editor);
  int Relayouts = 0;
  QObject Context;
  qz::connect(Editor->document()->documentLayout(), &QAbstractTextDocumentLayout::update, &Context,
              [&](const QRectF&) { ++Relayouts; }, Qt::DirectConnection);
  const auto scroll_end = [&] { return Editor->verticalScrollBar()->maximum(); };
  const int TallEnd = scroll_end();
  const std::function<void()> Steps[] = {
      [&] { Editor->resize(Editor->width() + 240, Editor->height()); },
      [&] { Editor->resize(Editor->width(), Editor->height() + 200); },
      [&] { Editor->resize(Editor->width() - 300, Editor->height()); },
      [&] { Editor->resize(Editor->width(), Editor->height() - 300); },
      [&] { Editor->set_zoom_percent(150); },
  };
  for (const auto& Step : Steps) {
    Step();
    QApplication::processEvents();
  }
  EXPECT_EQ(Relayouts, 0) << "the document was laid out again";
  EXPECT_EQ(line_lengths(*Editor), Lines);
  EXPECT_EQ(Editor->page_count(), Pages);
  // The last sheet's bottom stays reachable in the smaller pane and at the larger zoom.
  EXPECT_GT(scroll_end(), TallEnd);
  // A change of the page itself still lays the pages out.
  Editor->apply_document_margins_cm(4.0, 4.0, 4.0, 4.0);
  QApplication::processEvents();
  EXPECT_GT(Relayouts, 0);
  EXPECT_GT(Editor->page_count(), Pages);
}

// A pane narrower than the sheet fits the zoom to it: a resize of such a pane shows the sheet at
// another zoom, and still lays nothing out again, through each of the resizes the editor gives
// itself as it centres the sheet in the new pane.
TEST(ProposalEditorPages, AResizeThatFitsTheZoomToTheNewPaneLaysNothingOutAgain) {
  auto Editor = make_editor(700, 600);
  Editor->setHtml(paragraphs_html(120));
  set_up_pages(*Editor);
  Editor->set_zoom_fits_pane(true);
  QApplication::processEvents();
  const int Zoom = Editor->zoom_percent();
  ASSERT_LT(Zoom, 100) << "the sheet is fitted to the pane";
  const int Pages = Editor->page_count();
  const QList<int> Lines = line_lengths(*Editor);
  int Relayouts = 0;
  int PagesRead = 0;
  QObject Context;
  qz::connect(Editor->document()->documentLayout(), &QAbstractTextDocumentLayout::update, &Context,
              [&](const QRectF&) { ++Relayouts; }, Qt::DirectConnection);
  qz::connect(Editor.get(), &ProposalEditor::PagesChanged, &Context, [&] { ++PagesRead; }, Qt::DirectConnection);
  QList<int> Zooms;
  for (const int Width : {660, 700, 620, 680}) {
    size_viewport(*Editor, Width, 580);
    QApplication::processEvents();
    Zooms << Editor->zoom_percent();
  }
  EXPECT_NE(Zooms, QList<int>(Zooms.size(), Zoom)) << "the zoom followed the pane";
  EXPECT_EQ(Relayouts, 0) << "the document was laid out again";
  EXPECT_EQ(PagesRead, 0) << "the pages were read again";
  EXPECT_EQ(line_lengths(*Editor), Lines);
  EXPECT_EQ(Editor->page_count(), Pages);
}

}  // namespace
}  // namespace qz
