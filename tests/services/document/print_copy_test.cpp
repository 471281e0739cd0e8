#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "services/document/frames.h"
#include "services/document/proposal_text_format.h"
#include "core/qt_connect.h"
#include "support/page_rule_state.h"
#include "support/proposal_shapes.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <QTextCursor>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <tuple>

namespace qz {
namespace {

using print_layout::build_print_document;
using print_layout::PT_TO_LAYOUT_PX;
using test::block_with_text;
using test::html_document;

// The character format of the first fragment that holds Text.
QTextCharFormat format_of(const QTextDocument& Document, const QString& Text) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      if (It.fragment().text().contains(Text)) return It.fragment().charFormat();
    }
  }
  ADD_FAILURE() << "no fragment holds " << Text.toStdString();
  return {};
}

Proposal proposal_with(const QString& Html) {
  Proposal Record;
  Record.ThemeName = QStringLiteral("Modern Blue");
  Record.ContentHtml = Html;
  return Record;
}

const QString COVER_AND_BODY = QStringLiteral(
    "<h1>Clean Water</h1>"
    "<p><span style='font-size:36pt'>Big</span> plain <span style='font-size:9pt'>small</span></p>"
    "<p style='page-break-after:always'>Asha Trust</p>"
    "<h5 style='page-break-before:always'>Deep Heading</h5>"
    "<p><span style='font-size:20pt; font-style:italic'>Body run</span></p>"
    "<p>\u26A1 AI-generated — edit freely, it's normal text now</p>"
    "<p>Kept line with \u26A1 AI-generated in the middle</p>"
    "<h2>Section Two</h2>"
    "<p>  \U0001F4CB Guide: say what the budget covers</p>");

TEST(PrintCopy, SetsTheExportTypographyWithoutTouchingOtherRunProperties) {
  const Proposal Record = proposal_with(COVER_AND_BODY);
  const auto Copy = build_print_document(Record);
  const ThemeDefinition& Theme = print_layout::theme_for(Record);
  EXPECT_EQ(Copy->defaultFont().family(), Theme.BodyFontFamily);
  EXPECT_DOUBLE_EQ(Copy->defaultFont().pointSizeF(), 12.0);
  EXPECT_EQ(Copy->documentMargin(), 0.0);

  // Cover: a level-1 heading takes its table size, other runs keep their own sizes.
  EXPECT_DOUBLE_EQ(format_of(*Copy, QStringLiteral("Clean Water")).fontPointSize(), 16.0);
  EXPECT_EQ(format_of(*Copy, QStringLiteral("Clean Water")).fontWeight(), QFont::Bold);
  EXPECT_DOUBLE_EQ(format_of(*Copy, QStringLiteral("Big")).fontPointSize(), 36.0);
  EXPECT_DOUBLE_EQ(format_of(*Copy, QStringLiteral("plain")).fontPointSize(), 12.0);
  EXPECT_DOUBLE_EQ(format_of(*Copy, QStringLiteral("small")).fontPointSize(), 9.0);
  EXPECT_EQ(format_of(*Copy, QStringLiteral("Big")).fontFamilies().toStringList(), QStringList{Theme.BodyFontFamily});

  // Body: a level-5 heading is 12 pt bold in the heading family with heading spacing.
  const QTextBlock Deep = block_with_text(*Copy, QStringLiteral("Deep Heading"));
  const QTextCharFormat DeepFormat = format_of(*Copy, QStringLiteral("Deep Heading"));
  EXPECT_DOUBLE_EQ(DeepFormat.fontPointSize(), 12.0);
  EXPECT_EQ(DeepFormat.fontWeight(), QFont::Bold);
  EXPECT_EQ(DeepFormat.fontFamilies().toStringList(), QStringList{Theme.HeaderFontFamily});
  EXPECT_FALSE(DeepFormat.hasProperty(QTextFormat::FontSizeAdjustment));
  EXPECT_DOUBLE_EQ(Deep.blockFormat().topMargin(), 16.0 * PT_TO_LAYOUT_PX);
  EXPECT_DOUBLE_EQ(Deep.blockFormat().bottomMargin(), 8.0);
  EXPECT_EQ(Deep.blockFormat().lineHeight(), 138.0);
  EXPECT_EQ(Deep.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
  // Its break is not the first block's, so it stays.
  EXPECT_TRUE(Deep.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

  // A body run loses its size but keeps its italics; body spacing is 0 above, 8 pt below.
  const QTextCharFormat Body = format_of(*Copy, QStringLiteral("Body run"));
  EXPECT_DOUBLE_EQ(Body.fontPointSize(), 12.0);
  EXPECT_TRUE(Body.fontItalic());
  const QTextBlock BodyBlock = block_with_text(*Copy, QStringLiteral("Body run"));
  EXPECT_DOUBLE_EQ(BodyBlock.blockFormat().topMargin(), 0.0);
  EXPECT_DOUBLE_EQ(BodyBlock.blockFormat().bottomMargin(), 8.0 * PT_TO_LAYOUT_PX);
  EXPECT_DOUBLE_EQ(format_of(*Copy, QStringLiteral("Section Two")).fontPointSize(), 13.0);

  // Editor-only lines are gone: the banner with its paragraph, the trailing guide line leaves an
  // empty last paragraph; a line with the prefix in its middle stays.
  const QString Text = Copy->toPlainText();
  EXPECT_FALSE(Text.contains(QStringLiteral("edit freely")));
  EXPECT_FALSE(Text.contains(QStringLiteral("Guide")));
  EXPECT_TRUE(Text.contains(QStringLiteral("Kept line")));
  EXPECT_TRUE(Copy->lastBlock().text().isEmpty());
  EXPECT_EQ(Copy->lastBlock().previous().text(), QStringLiteral("Section Two"));
}

// The spacing the editor shows is the spacing the print copy of the same text prints with, for
// every block the print spaces; the cover, table cells and lines that never print keep theirs.
TEST(PrintCopy, TheEditorShowsEachBlockWithThePrintedSpacing) {
  const QString Html = QStringLiteral(
      "<p style='margin-top:30px; margin-bottom:30px'>Cover line</p>"
      "<p style='page-break-after:always'>Asha Trust</p>"
      "<h1 style='margin-top:0px; margin-bottom:0px'>Summary</h1>"
      "<p style='margin-bottom:0px'><span style='font-size:12px'>\u26A1 AI-generated — edit freely</span></p>"
      "<p style='margin-top:0px; margin-bottom:10px; line-height:140%'>Body text</p>"
      "<h3>Detail</h3>"
      "<table><tr><td><p style='margin-bottom:2px'>Cell</p></td></tr></table>"
      "<p>After</p>");
  const auto Shown = html_document(Html);
  EXPECT_GT(print_layout::space_blocks_as_printed(*Shown), 0);
  const auto Printed = build_print_document(proposal_with(Html));
  const auto spacing = [](const QTextDocument& Document, const QString& Text) {
    const QTextBlockFormat Format = block_with_text(Document, Text).blockFormat();
    return std::tuple{Format.topMargin(), Format.bottomMargin(), Format.lineHeight(), Format.lineHeightType()};
  };
  for (const char* Text : {"Summary", "Body text", "Detail", "After"}) {
    EXPECT_EQ(spacing(*Shown, QString::fromUtf8(Text)), spacing(*Printed, QString::fromUtf8(Text))) << Text;
  }
  const auto Source = html_document(Html);
  for (const char* Text : {"Cover line", "Cell", "\u26A1 AI-generated — edit freely"}) {
    EXPECT_EQ(spacing(*Shown, QString::fromUtf8(Text)), spacing(*Source, QString::fromUtf8(Text))) << Text;
  }
  // Spaced once, the blocks stay as they are.
  EXPECT_EQ(print_layout::space_blocks_as_printed(*Shown), 0);
}

// A table cell prints at the size the editor shows it in: a run and an empty cell's line with a
// size of their own keep it, so a section banner with its small tagline is as tall in print as
// on screen; outside the tables a run takes the body size, and a heading in a cell its level's.
TEST(PrintCopy, ATableCellPrintsAtTheSizeTheEditorShowsItIn) {
  const QString Html = QStringLiteral(
      "<h1>Summary</h1><p>Body</p>"
      "<table cellpadding='8'><tr><td><span style='font-size:16pt'>Icon</span></td>"
      "<td><b>Summary</b><br><span style='font-size:9pt'>The proposal in one page</span></td></tr>"
      "<tr><td><h2>Cell heading</h2></td><td><p style='font-size:9pt'></p></td></tr></table>"
      "<p><span style='font-size:9pt'>Outside</span></p>");
  const Proposal Record = proposal_with(Html);
  const auto Printed = build_print_document(Record);
  EXPECT_DOUBLE_EQ(format_of(*Printed, QStringLiteral("Icon")).fontPointSize(), 16.0);
  EXPECT_DOUBLE_EQ(format_of(*Printed, QStringLiteral("The proposal")).fontPointSize(), 9.0);
  EXPECT_DOUBLE_EQ(format_of(*Printed, QStringLiteral("Cell heading")).fontPointSize(), 13.0);
  EXPECT_DOUBLE_EQ(format_of(*Printed, QStringLiteral("Outside")).fontPointSize(), 12.0);
  const QTextTable* PrintedTable = QTextCursor(block_with_text(*Printed, QStringLiteral("Icon"))).currentTable();
  ASSERT_NE(PrintedTable, nullptr);
  EXPECT_DOUBLE_EQ(PrintedTable->cellAt(1, 1).firstCursorPosition().block().charFormat().fontPointSize(), 9.0);

  // The editor's document: the stored text on the theme's body font, the family every printed
  // run gets; the banner row is as tall in both.
  auto Shown = html_document(Html);
  QFont Body(print_layout::theme_for(Record).BodyFontFamily);
  Body.setPointSizeF(print_layout::BODY_POINT_SIZE);
  Shown->setDefaultFont(Body);
  const auto row_height = [](const QTextDocument& Document) {
    const QTextTable* Table = QTextCursor(block_with_text(Document, QStringLiteral("Icon"))).currentTable();
    const QAbstractTextDocumentLayout* Layout = Document.documentLayout();
    const QTextBlock Top = Table->cellAt(0, 0).firstCursorPosition().block();
    const QTextBlock Next = Table->cellAt(1, 0).firstCursorPosition().block();
    return Layout->blockBoundingRect(Next).top() - Layout->blockBoundingRect(Top).top();
  };
  EXPECT_NEAR(row_height(*Printed), row_height(*Shown), 0.5);
}

TEST(PrintCopy, FirstBlockLosesItsBreaksAndUnknownThemesFallBack) {
  Proposal Record = proposal_with(QStringLiteral(
      "<p style='page-break-before:always; page-break-after:always'>Title</p><p>Body</p>"));
  Record.ThemeName = QStringLiteral("Retired Theme");
  const auto Copy = build_print_document(Record);
  EXPECT_EQ(Copy->firstBlock().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
  EXPECT_EQ(print_layout::theme_for(Record).Name, QString::fromLatin1(proposal::DEFAULT_THEME_NAME));
  EXPECT_EQ(Copy->defaultFont().family(), print_layout::theme_for(Record).BodyFontFamily);
}

TEST(PrintCopy, PreservedSourceFormattingKeepsSizesAndDropsOnlyTheHeadingSteps) {
  Proposal Record = proposal_with(QStringLiteral(
      "<h1><span style='font-size:50pt; font-family:Serif'>Imported Title</span></h1>"
      "<p style='margin-top:30px'><span style='font-size:10pt'>Source body</span></p>"));
  Record.PreserveSourceFormatting = true;
  const auto Copy = build_print_document(Record);
  const QTextCharFormat Title = format_of(*Copy, QStringLiteral("Imported Title"));
  EXPECT_DOUBLE_EQ(Title.fontPointSize(), 50.0);
  EXPECT_FALSE(Title.hasProperty(QTextFormat::FontSizeAdjustment));
  EXPECT_FALSE(Copy->firstBlock().charFormat().hasProperty(QTextFormat::FontSizeAdjustment));
  EXPECT_DOUBLE_EQ(format_of(*Copy, QStringLiteral("Source body")).fontPointSize(), 10.0);
  EXPECT_DOUBLE_EQ(block_with_text(*Copy, QStringLiteral("Source body")).blockFormat().topMargin(), 30.0);
}

TEST(PrintCopy, EmptyPictureFramesPrintAsBlankSpaceOfTheirSize) {
  const QString Frame = QStringLiteral("<img src=\"") + import_frames::frame_data_uri() +
                        QStringLiteral("\" width=\"300\" height=\"120\" alt=\"qz-frame:cover-1\">");
  const QString Html = QStringLiteral("<p>Before</p><p>") + Frame + Frame + QStringLiteral("</p>");
  EXPECT_EQ(import_frames::frame_data_uri(), import_frames::frame_data_uri());
  EXPECT_TRUE(import_frames::frame_data_uri().startsWith(QStringLiteral("data:image/png;base64,iVBORw0KGgo")));
  EXPECT_EQ(import_frames::strip_editor_only_html(QStringLiteral("<p>none</p>")), QStringLiteral("<p>none</p>"));
  const QString Stripped = import_frames::strip_editor_only_html(Html);
  EXPECT_FALSE(Stripped.contains(import_frames::frame_data_uri()));
  EXPECT_EQ(Stripped.count(import_frames::blank_data_uri()), 2);
  EXPECT_EQ(Stripped.count(QStringLiteral("width=\"300\" height=\"120\" alt=\"qz-frame:cover-1\"")), 2);

  const QImage Picture = QImage::fromData(
      QByteArray::fromBase64(import_frames::frame_data_uri().mid(22).toLatin1()), "PNG");
  ASSERT_EQ(Picture.size(), QSize(96, 64));
  EXPECT_EQ(Picture.pixelColor(5, 0), QColor(176, 186, 197));
  EXPECT_EQ(Picture.pixelColor(6, 0), QColor(244, 246, 248));
  EXPECT_EQ(Picture.pixelColor(58, 24), QColor(200, 208, 216));
  EXPECT_EQ(Picture.pixelColor(34, 42), QColor(210, 216, 223));
  EXPECT_EQ(Picture.pixelColor(33, 42), QColor(244, 246, 248));
}

TEST(RemoveEditorMarkers, RemovesOnlyTheGivenPrefixesAsOneUndoStep) {
  const auto Document = html_document(
      QStringLiteral("<p>\u26A1 AI-generated — one</p><p>Text</p><p>\U0001F4CB Guide: keep</p>"
                     "<p>   \u26A1 AI-generated — two</p>"));
  EXPECT_EQ(print_layout::remove_editor_markers(*Document, {proposal_text_format::AI_BANNER_PREFIX()}), 2);
  EXPECT_EQ(test::block_texts(*Document), QStringLiteral("Text|\U0001F4CB Guide: keep|"));
  EXPECT_EQ(test::undo_steps(*Document), 1);
  Document->undo();
  EXPECT_TRUE(Document->toPlainText().contains(QStringLiteral("one")));
  EXPECT_TRUE(Document->toPlainText().contains(QStringLiteral("two")));

  const auto Plain = html_document(QStringLiteral("<p>Nothing to remove</p>"));
  EXPECT_EQ(print_layout::remove_editor_markers(*Plain), 0);
  EXPECT_EQ(test::undo_steps(*Plain), 0);
}

TEST(ExportContentsNumbers, PagesCountFromAfterTheCoverAndNeverBelowOne) {
  const auto Document = html_document(QStringLiteral("<p>Cover</p><h1>Contents</h1>") +
                                      QStringLiteral("<table><tr><td><a name='qz-contents-0'>Early</a></td><td></td></tr>"
                                                     "<tr><td><a name='qz-contents-1'>Late</a></td><td></td></tr>"
                                                     "</table><h1>Early</h1><p>x</p><h1>Late</h1>"));
  Document->setDocumentMargin(0);
  // Put "Late" at y = 2500: with 1000 px pages and one cover page it is on page 2.
  const QTextBlock Late = Document->lastBlock();
  ASSERT_EQ(Late.text(), QStringLiteral("Late"));
  QTextCursor Cursor(Late);
  QTextBlockFormat Format = Cursor.blockFormat();
  Format.setTopMargin(2500);
  Cursor.setBlockFormat(Format);
  Document->setPageSize(QSizeF(600, 100000));
  const double LateTop =
      Document->documentLayout()->blockBoundingRect(Late).top();
  ASSERT_GT(LateTop, 2000.0);
  ASSERT_LT(LateTop, 3000.0);
  EXPECT_EQ(print_layout::refresh_export_contents_numbers(*Document, 1000.0, 1), 2);
  EXPECT_TRUE(Document->toPlainText().contains(QStringLiteral("Early\n1\nLate\n2")));
  // A content height of 0 divides by 1.0.
  EXPECT_EQ(print_layout::refresh_export_contents_numbers(*Document, 0.0, 0), 2);
  EXPECT_TRUE(Document->toPlainText().contains(QStringLiteral("Late\n") + QString::number(int(LateTop) + 1)));
}

// About five printed pages a section: a heading on a new page, twelve paragraphs of ninety
// words, a picture wider than the text column and a small table.
QString long_proposal_html(int Sections) {
  QImage Picture(900, 200, QImage::Format_RGB32);
  Picture.fill(QColor(46, 125, 170));
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  const QString Image = QStringLiteral("<p><img src=\"data:image/png;base64,") + QString::fromLatin1(Png.toBase64()) +
                        QStringLiteral("\"></p>");
  const QStringList Words{QStringLiteral("community"), QStringLiteral("health"), QStringLiteral("workers"),
                          QStringLiteral("<b>train</b>"), QStringLiteral("villages"), QStringLiteral("<i>district</i>")};
  QString Html = QStringLiteral("<h1>Title</h1><p style='page-break-after:always'>Cover</p>");
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. Section</h1>").arg(Section + 1);
    for (int Paragraph = 0; Paragraph < 12; ++Paragraph) {
      QStringList Text;
      for (int Word = 0; Word < 90; ++Word) Text << Words[(Section + Paragraph + Word) % Words.size()];
      Html += QStringLiteral("<p>") + Text.join(u' ') + QStringLiteral("</p>");
      if (Paragraph == 3) Html += Image;
    }
    Html += QStringLiteral("<table border='1'><tr><th>Item</th><th>Cost</th></tr><tr><td>Line</td><td>100</td></tr>"
                           "</table>");
  }
  return Html;
}

// Processor seconds of this thread: what other processes on a busy machine do not inflate.
double thread_seconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

// The text area of an A4 page with 2.5 cm margins, in pixels at 96 dpi.
const QSizeF A4_TEXT_AREA(794 - 2 * 94, 1123 - 2 * 94);

// How many sections of long_proposal_html print on at least Pages pages of A4 with 2.5 cm
// margins in the fonts this machine has: the body family's widths decide a section's pages, so a
// short copy is measured first.
int sections_for_pages(int Pages) {
  constexpr int PROBE_SECTIONS = 4;
  const auto Copy = build_print_document(proposal_with(long_proposal_html(PROBE_SECTIONS)));
  Copy->setPageSize(A4_TEXT_AREA);
  // Every section opens a page of its own after the one-page cover.
  const double PagesPerSection = double(Copy->pageCount() - 1) / PROBE_SECTIONS;
  return int(std::ceil((Pages - 1) / std::max(PagesPerSection, 1.0)));
}

// One build of the print copy, in processor seconds; its pages on A4 with 2.5 cm margins.
std::pair<double, int> timed_print_copy(const Proposal& Record) {
  const double Start = thread_seconds();
  const auto Copy = build_print_document(Record);
  const double Seconds = thread_seconds() - Start;
  Copy->setPageSize(A4_TEXT_AREA);
  return {Seconds, Copy->pageCount()};
}

TEST(PrintCopy, CostGrowsLinearlyWithTheDocument) {
  // Each edit of the typography must not lay the whole document out again: twice the pages cost
  // about twice as much, never the square. On a shared machine one build's processor time varies
  // up to twice over from run to run, and only ever upward, so the least of several alternating
  // builds of each counts: at least three, and more, up to twelve, while the ratio looks too high.
  // Once half a minute has gone on builds no more are taken: a cost grown past linear makes each
  // pair of builds take that long, and one pair then already tells. Under a load that comes and
  // goes the least builds of each may fall in different moments, so a pair of builds run one
  // right after the other, which meet the same moment, counts as well: the cheapest ratio of a
  // pair. Grown past linear, every pair costs more than the limit.
  // About a hundred pages and twice that, whichever fonts the machine lays them out in.
  const int ShortSections = sections_for_pages(100);
  const Proposal Short = proposal_with(long_proposal_html(ShortSections));
  const Proposal Long = proposal_with(long_proposal_html(2 * ShortSections));
  constexpr double MAX_RATIO = 2.5;
  double ShortSeconds = 1e9;
  double LongSeconds = 1e9;
  int ShortPages = 0;
  int LongPages = 0;
  constexpr double TIME_BUDGET_SECONDS = 30.0;
  double Spent = 0.0;
  double PairRatio = 1e9;
  QStringList Runs;
  const auto is_linear = [&] { return LongSeconds <= MAX_RATIO * ShortSeconds || PairRatio <= MAX_RATIO; };
  for (int Run = 0; Run == 0 || (Run < 12 && Spent < TIME_BUDGET_SECONDS && (Run < 3 || !is_linear())); ++Run) {
    const auto [ShortRun, ShortCount] = timed_print_copy(Short);
    const auto [LongRun, LongCount] = timed_print_copy(Long);
    Spent += ShortRun + LongRun;
    ShortSeconds = std::min(ShortSeconds, ShortRun);
    LongSeconds = std::min(LongSeconds, LongRun);
    PairRatio = std::min(PairRatio, LongRun / std::max(ShortRun, 1e-6));
    ShortPages = ShortCount;
    LongPages = LongCount;
    Runs << QStringLiteral("%1/%2").arg(ShortRun, 0, 'f', 3).arg(LongRun, 0, 'f', 3);
  }
  ASSERT_GE(ShortPages, 95);
  ASSERT_LE(ShortPages, 115);
  ASSERT_GE(LongPages, 2 * ShortPages - 4);
  EXPECT_TRUE(is_linear())
      << "least builds " << LongSeconds / ShortSeconds << " times, cheapest pair " << PairRatio << " times; "
      << ShortPages << " pages: " << ShortSeconds << " s, " << LongPages << " pages: " << LongSeconds
      << " s; each run, short/long: " << Runs.join(u' ').toStdString();
}

// How often typesetting lays out again a copy of Sections sections that already has its layout.
int layouts_while_typesetting(int Sections) {
  const Proposal Record = proposal_with(long_proposal_html(Sections));
  const auto Document = html_document(Record.ContentHtml);
  Document->setPageSize(A4_TEXT_AREA);
  EXPECT_GT(Document->pageCount(), Sections);
  int Layouts = 0;
  qz::connect(Document->documentLayout(), &QAbstractTextDocumentLayout::update, Document.get(),
              [&Layouts](const QRectF&) { ++Layouts; }, Qt::DirectConnection);
  print_layout::typeset_for_print(*Document, Record);
  return Layouts;
}

TEST(PrintCopy, TypesettingLaysALaidOutCopyOutAFewTimesWhateverItsLength) {
  // The same few layouts for any length, never one per changed block or fragment: each of those
  // lays the document out again from its start, which the timed check above tells only faintly.
  const int Short = layouts_while_typesetting(2);
  EXPECT_GE(Short, 1);
  EXPECT_LE(Short, 6);
  EXPECT_EQ(layouts_while_typesetting(8), Short);
}

// Where each item of the root frame stands once laid out: its page and its top on that page.
QStringList places_of(QTextDocument& Document) {
  QStringList Places;
  const double PageHeight = Document.pageSize().height();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const double Top = It.currentFrame() != nullptr ? Layout->frameBoundingRect(It.currentFrame()).top()
                                                    : Layout->blockBoundingRect(It.currentBlock()).top();
    const int Page = print_layout::page_index_at(Top, PageHeight);
    Places << QStringLiteral("%1 at %2").arg(Page).arg(Top - Page * print_layout::as_laid_out(PageHeight), 0, 'g', 12);
  }
  return Places;
}

// The export lays out a copy whose layout it held back until the page rules run (see
// build_unlaid_print_document). On generated mixes of every piece, pictures on a line of their own
// among them (now and then one taller than a page, whose line runs past its page's foot), the
// held-back copy ends with the breaks, picture sizes, pages and places of every item of the copy
// laid out as it is typeset, both rules run over each.
TEST(PrintCopy, HeldBackUntilThePageRulesEndsAsTheCopyLaidOutAsItIsTypeset) {
  QImage Picture(40, 60, QImage::Format_RGB32);
  Picture.fill(Qt::blue);
  int Sheets = 0;
  for (std::uint32_t Seed = 1; Seed <= 12; ++Seed) {
    shapes::Furniture With;
    With.Picture = Seed % 4 == 0 ? QStringLiteral("<p><img src='chart.png' width='300' height='1300'></p>")
                                 : QStringLiteral("<p><img src='chart.png' width='240' height='360'></p>");
    const Proposal Record = proposal_with(shapes::mixed_proposal_html(Seed, 24, With));
    const auto laid_out = [&](std::unique_ptr<QTextDocument> Copy) {
      Copy->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Picture);
      print_layout::end_at_last_printed_item(*Copy);
      print_layout::set_on_sheet(*Copy, Record);
      print_layout::lay_out_pages_and_rows(*Copy);
      return test::page_rule_state(*Copy) + places_of(*Copy);
    };
    const QStringList Typeset = laid_out(build_print_document(Record));
    EXPECT_EQ(laid_out(print_layout::build_unlaid_print_document(Record)), Typeset) << "mix " << Seed;
    Sheets += Typeset.front().toInt();
  }
  EXPECT_GT(Sheets, 12 * 4) << "the mixes fill pages";
}

}  // namespace
}  // namespace qz
