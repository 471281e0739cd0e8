#include "services/document/contents_fit.h"

#include "services/document/contents_page.h"
#include "services/document/cover_fit.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"
#include "support/fonts.h"
#include "support/text_documents.h"
#include "support/writers_break.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFragment>
#include <QTextTable>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace qz {
namespace {

using contents_fit::contents_height_px;
using contents_fit::fit_contents_to_one_page;
using contents_fit::isolate_contents_page;
using contents_fit::settle_first_pages;
using contents_fit::starts_new_page;
using test::block_with_text;
using test::html_document;

// Documents in the bundled font, so the measures agree on every machine.
constexpr auto document = &test::dejavu_document;

// The heading (not a Contents row) whose text is Text.
QTextBlock heading_with_text(const QTextDocument& Document, const QString& Text) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() != 0 && Block.text() == Text) return Block;
  }
  return {};
}

QTextFormat::PageBreakFlags policy(const QTextBlock& Block) { return Block.blockFormat().pageBreakPolicy(); }
bool breaks_before(const QTextBlock& Block) { return policy(Block) & QTextFormat::PageBreak_AlwaysBefore; }

QStringList headings(int Count) {
  QStringList List;
  for (int I = 1; I <= Count; ++I) List << QStringLiteral("%1. Section with a longer name").arg(I);
  return List;
}

TEST(FirstPagesResult, OnlyRealChangesCount) {
  FirstPagesResult Result;
  EXPECT_FALSE(Result.IsChanged());
  Result.IsContentsTooLong = true;
  EXPECT_FALSE(Result.IsChanged());
  Result.IsContentsIsolated = true;
  EXPECT_TRUE(Result.IsChanged());
}

TEST(StartsNewPage, FollowsBreaksAcrossBlankBlocks) {
  const auto Document = html_document(QStringLiteral(
      "<p></p><p>First</p>"
      "<p style='page-break-after:always'>Cover</p><p>After break</p>"
      "<p>Plain</p><p>Right below</p>"
      "<table style='page-break-after:always'><tr><td>cell</td></tr></table><p>After table</p>"
      "<p>x</p><p style='page-break-before:always'>\u200B </p><p>After blank break</p>"));
  struct Case {
    const char* Text;
    bool IsNewPage;
  };
  for (const Case& Each : {Case{"First", true}, Case{"After break", true}, Case{"Right below", false},
                           Case{"After table", true}, Case{"After blank break", true}}) {
    SCOPED_TRACE(Each.Text);
    EXPECT_EQ(starts_new_page(block_with_text(*Document, QString::fromUtf8(Each.Text))), Each.IsNewPage);
  }
}

TEST(BlockTests, TableBreaksBelongToTheFirstCellAndBreaksGoOnTheTable) {
  const auto Document = html_document(QStringLiteral(
      "<p>Before</p><table style='page-break-before:always; page-break-after:always'><tr><td>A</td><td>B</td></tr>"
      "</table><p>Plain</p>"));
  EXPECT_TRUE(contents_fit::has_break_before(block_with_text(*Document, QStringLiteral("A"))));
  EXPECT_FALSE(contents_fit::has_break_before(block_with_text(*Document, QStringLiteral("B"))));
  EXPECT_EQ(contents_fit::table_at_start(block_with_text(*Document, QStringLiteral("B"))), nullptr);

  QTextTable* Table = QTextCursor(block_with_text(*Document, QStringLiteral("B"))).currentTable();
  QTextTableFormat Format = Table->format();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
  Table->setFormat(Format);
  contents_fit::set_break_before(block_with_text(*Document, QStringLiteral("B")));
  EXPECT_EQ(Table->format().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
  EXPECT_FALSE(breaks_before(block_with_text(*Document, QStringLiteral("B"))));
  contents_fit::set_break_before(block_with_text(*Document, QStringLiteral("Plain")));
  EXPECT_TRUE(breaks_before(block_with_text(*Document, QStringLiteral("Plain"))));

  // An empty list item, an inline picture and an empty cell print something; spaces do not.
  QTextDocument List;
  QTextCursor(&List).createList(QTextListFormat::ListDisc);
  EXPECT_FALSE(contents_fit::is_blank(List.firstBlock()));
  QTextDocument Picture;
  QTextCursor(&Picture).insertImage(QStringLiteral("logo"));
  EXPECT_FALSE(contents_fit::is_blank(Picture.firstBlock()));
  QTextDocument Cell;
  QTextCursor(&Cell).insertTable(1, 1);
  EXPECT_FALSE(contents_fit::is_blank(Cell.firstBlock().next()));
  EXPECT_TRUE(contents_fit::is_blank(html_document(QStringLiteral("<p>\u200B \u00A0</p>"))->firstBlock()));

  const auto Pages = html_document(QStringLiteral("<p>Cover</p><h1>Contents</h1><p>x</p><h1>Aims</h1>"));
  const auto Found = contents_page::find_contents_pages(*Pages);
  EXPECT_EQ(contents_fit::first_block(*Pages, Found.at(0)).text(), QStringLiteral("Contents"));
  ContentsPage Headless{Found[0].Start - 1, Found[0].End, QStringLiteral("template"), -1};
  EXPECT_EQ(contents_fit::first_block(*Pages, Headless).text(), QStringLiteral("Contents"));
}

TEST(IsolateContents, BreaksOnlyWhereNoneTakesEffect) {
  struct Case {
    const char* Name;
    QString Html;
    bool IsAdded;
    const char* BrokenBefore;  // a block that must carry a break afterwards, or ""
  };
  const Case Cases[] = {
      {"first block", QStringLiteral("<p></p><h1>Contents</h1><p>row</p>"), false, ""},
      {"cover then contents", QStringLiteral("<p>Cover</p><h1>Contents</h1><p>row</p>"), true, "Contents"},
      {"cover breaks after", QStringLiteral("<p style='page-break-after:always'>Cover</p><h1>Contents</h1><p>r</p>"),
       false, ""},
      {"cover table breaks after",
       QStringLiteral("<table style='page-break-after:always'><tr><td>Cover</td></tr></table><h1>Contents</h1>"),
       false, ""},
      {"section under rows",
       QStringLiteral("<p style='page-break-after:always'>Cover</p><h1>Contents</h1><p>row</p><p></p><h1>Aims</h1>"),
       true, "Aims"},
      {"blank break after rows",
       QStringLiteral("<p style='page-break-after:always'>Cover</p><h1>Contents</h1><p>row</p>"
                      "<p style='page-break-before:always'></p><p>Aims text</p>"),
       false, ""},
      {"rows table breaks after",
       QStringLiteral("<p style='page-break-after:always'>Cover</p><h1>Contents</h1>"
                      "<table style='page-break-after:always'><tr><td><a name='qz-contents-0'>Aims</a></td></tr>"
                      "</table><p>Next</p>"),
       false, ""},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    const auto Document = html_document(Each.Html);
    EXPECT_EQ(isolate_contents_page(*Document), Each.IsAdded);
    if (*Each.BrokenBefore != 0) {
      EXPECT_TRUE(breaks_before(block_with_text(*Document, QString::fromUtf8(Each.BrokenBefore))));
    }
    // Already isolated: a second pass adds nothing.
    EXPECT_FALSE(isolate_contents_page(*Document));
  }
  // A headingless page of anchored rows right after cover text: the break goes on the table.
  const auto Headless = html_document(
      QStringLiteral("<p>Cover</p><table><tr><td><a name='qz-contents-0'>Aims</a></td><td>2</td></tr></table>"));
  EXPECT_TRUE(isolate_contents_page(*Headless));
  QTextTable* Table = QTextCursor(block_with_text(*Headless, QStringLiteral("Aims"))).currentTable();
  EXPECT_TRUE(Table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_FALSE(breaks_before(block_with_text(*Headless, QStringLiteral("Aims"))));

  const auto None = html_document(QStringLiteral("<p>Text</p>"));
  EXPECT_FALSE(isolate_contents_page(*None));
  EXPECT_EQ(test::undo_steps(*None), 0);
}

// A Contents page whose section under it the page rules already send to the next page (its
// heading kept with what follows, at the page's foot): the break the settling of the first pages
// found there was the pass's, so it added none of its own, and the pass's went with the save: the
// saved proposal and its export ran the Contents page on into the section, and so did the editor
// once the pass no longer needed its break. The section's break is the writer's now, through the
// passes, an edit, the save, the reopening and the export.
TEST(IsolateContents, ASectionThePassAlreadySendsOnTakesTheWritersBreakUnderTheContents) {
  QTextDocument Document;
  print_layout::PageRuleTracker Tracker;
  bool IsSentOn = false;
  for (int Rows = 1; Rows < 60 && !IsSentOn; ++Rows) {
    Document.setHtml(QStringLiteral("<h1>Contents</h1>") + test::lines_html(QStringLiteral("Row"), Rows) +
                     test::heading_html(QStringLiteral("Aims")) + test::lines_html(QStringLiteral("Aims line"), 6));
    test::set_up_small_pages(Document);
    test::whole_page_pass(Document);
    IsSentOn = test::is_pass_break_before(block_with_text(Document, QStringLiteral("Aims")));
  }
  ASSERT_TRUE(IsSentOn);
  Tracker.lay_out_pages(Document);
  ASSERT_TRUE(test::is_pass_break_before(block_with_text(Document, QStringLiteral("Aims"))));
  EXPECT_TRUE(settle_first_pages(Document, std::nullopt).IsContentsIsolated);
  test::expect_writers_break_stays(Document, Tracker, QStringLiteral("Aims"));
  // Kept apart by the writer's breaks, the page is settled: nothing more to add.
  EXPECT_FALSE(isolate_contents_page(Document));
}

TEST(ContentsHeight, CountsFromTheFirstPrintedBlockAndTablesWhole) {
  EXPECT_EQ(contents_height_px(*document(QStringLiteral("<p>No contents</p>")), 600), 0.0);
  const auto Blank = document(QStringLiteral("<h1>Contents</h1><p></p>"));
  EXPECT_GT(contents_height_px(*Blank, 600), 0.0);
  const auto Short = document(QStringLiteral("<h1>Contents</h1>") + template_document::contents_table_html(headings(3)) +
                              QStringLiteral("<h1>Aims</h1>"));
  const auto Long = document(QStringLiteral("<h1>Contents</h1>") + template_document::contents_table_html(headings(30)) +
                             QStringLiteral("<h1>Aims</h1>"));
  const double ShortHeight = contents_height_px(*Short, 600);
  const double LongHeight = contents_height_px(*Long, 600);
  EXPECT_GT(ShortHeight, 0.0);
  EXPECT_GT(LongHeight, ShortHeight * 5);
}

// The Contents page's height as a copy of the whole document lays it out.
double whole_copy_contents_height(const QTextDocument& Document, double ContentWidthPx) {
  const std::unique_ptr<QTextDocument> Clone = contents_fit::measuring_clone(Document, ContentWidthPx);
  const ContentsPage Page = contents_page::find_contents_pages(*Clone).front();
  std::optional<double> Top;
  double Bottom = 0.0;
  for (QTextBlock Block = contents_fit::first_block(*Clone, Page); Block.isValid() && Block.position() < Page.End;
       Block = Block.next()) {
    if (!Top && contents_fit::is_blank(Block)) continue;
    QRectF Rect = Clone->documentLayout()->blockBoundingRect(Block);
    if (QTextTable* Table = QTextCursor(Block).currentTable())
      Rect = Rect.united(Clone->documentLayout()->frameBoundingRect(Table));
    Top = Top ? std::min(*Top, Rect.top()) : Rect.top();
    Bottom = std::max(Bottom, Rect.bottom());
  }
  return Bottom - Top.value_or(0.0);
}

// What comes before the Contents page, and how the page is made, in many kinds.
struct ContentsShape {
  const char* Name;
  QString Html;
};

std::vector<ContentsShape> contents_shapes(int Rows) {
  const QString Cover = QStringLiteral(
      "<p><img src='logo' width='200'></p><p style='font-size:26pt'>Clean Water</p><ul><li>Asha Trust</li></ul>"
      "<p style='page-break-after:always'>2026</p>");
  QString Lines;
  QString Anchored;
  for (int Row = 1; Row <= Rows; ++Row) {
    Lines += QStringLiteral("<p style='margin-bottom:6px'>%1. Section with a longer name</p>").arg(Row);
    Anchored += QStringLiteral("<p><a name='qz-toc-s%1'>%1. Imported section</a></p>").arg(Row);
  }
  QStringList Wrapping;
  for (int Row = 1; Row <= Rows; ++Row)
    Wrapping << QStringLiteral("%1. A section whose name is long enough to wrap onto a second line of its row").arg(Row);
  return {
      {"a template's rows after a cover", Cover + QStringLiteral("<h1>Contents</h1>") +
                                              template_document::contents_table_html(headings(Rows))},
      {"rows that wrap, under a spaced heading",
       QStringLiteral("<h1 style='margin-top:24px; margin-bottom:18px'>Table of Contents</h1>") +
           template_document::contents_table_html(Wrapping)},
      {"a writer's plain lines", Cover + QStringLiteral("<h2>Contents</h2>") + Lines},
      {"an import's anchored lines", Cover + QStringLiteral("<h1>Index</h1>") + Anchored},
      {"a picture on the page", QStringLiteral("<h1>Contents</h1><p><img src='logo' width='300' height='150'></p>") +
                                    template_document::contents_table_html(headings(Rows))},
      {"a table before it", QStringLiteral("<table border='1' cellpadding='6'><tr><td>Donor</td><td>Fund</td></tr></table>"
                                           "<p style='page-break-after:always'>Title</p><h1>Contents</h1>") +
                                template_document::contents_table_html(headings(Rows))},
  };
}

// A long proposal after the page: sections of headings, anchors, tables and lists.
QString sections_after(int Sections) {
  QString Body;
  for (int I = 1; I <= Sections; ++I)
    Body += QStringLiteral("<h1>%1. Section with a longer name</h1><p>Body paragraph %1 with words.</p>"
                           "<table border='1'><tr><td>Cell %1</td></tr></table><ul><li>Item %1</li></ul>")
                .arg(I);
  return Body;
}

std::unique_ptr<QTextDocument> shaped_document(const QString& Html) {
  auto Document = document(Html);
  Document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), QImage(300, 150, QImage::Format_RGB32));
  return Document;
}

TEST(ContentsHeight, IsMeasuredOnACopyOfTheTextUpToThePageAtTheHeightAWholeCopyGives) {
  for (const ContentsShape& Each : contents_shapes(12)) {
    SCOPED_TRACE(Each.Name);
    const auto Document = shaped_document(Each.Html + sections_after(80));
    // Settings a whole copy carries over change the measure the same way.
    Document->setIndentWidth(50);
    QTextFrameFormat Root = Document->rootFrame()->frameFormat();
    Root.setPadding(7);
    Document->rootFrame()->setFrameFormat(Root);
    const int PageEnd = contents_page::find_contents_pages(*Document).front().End;
    int Copies = 0;
    contents_fit::set_measurement_hook([&](const QTextDocument& Clone) {
      ++Copies;
      EXPECT_FALSE(Clone.toPlainText().contains(QStringLiteral("Body paragraph")));
      EXPECT_LE(Clone.characterCount(), PageEnd + 2);
      EXPECT_EQ(Clone.documentMargin(), 0.0);
    });
    const double Height = contents_height_px(*Document, 600);
    contents_fit::set_measurement_hook({});
    EXPECT_EQ(Copies, 1);
    ASSERT_GT(Height, 0.0);
    EXPECT_DOUBLE_EQ(Height, whole_copy_contents_height(*Document, 600));
    EXPECT_DOUBLE_EQ(contents_height_px(*Document, 300), whole_copy_contents_height(*Document, 300));
  }
}

// The fit, step by step, comes to the document and the result a fit measuring the page before
// every step comes to: pages that fit, that fit after one or more steps, that fit only near the
// floors and that never fit, in every kind of page, on a tall and a short text area.
TEST(ContentsFit, ComesToWhatAFitMeasuringThePageBeforeEveryStepComesTo) {
  int Fitted = 0;
  int TooLong = 0;
  for (const int Rows : {3, 25, 45, 70, 100, 140, 200, 400}) {
    for (const ContentsShape& Each : contents_shapes(Rows)) {
      for (const double PageHeight : {880.0, 420.0}) {
        SCOPED_TRACE(testing::Message() << Each.Name << ", " << Rows << " rows, " << PageHeight << " px");
        const QString Html = Each.Html + QStringLiteral("<h1>Aims</h1><p>Text.</p>");
        const auto Quick = shaped_document(Html);
        const auto Measured = shaped_document(Html);
        const QSizeF Page(600, PageHeight);
        const FirstPagesResult Result = fit_contents_to_one_page(*Quick, Page);
        EXPECT_EQ(Result, contents_fit::fit_measuring_every_step(*Measured, Page));
        EXPECT_EQ(Quick->toHtml(), Measured->toHtml());
        Fitted += Result.IsContentsFitted && !Result.IsContentsTooLong;
        TooLong += Result.IsContentsTooLong;
      }
    }
  }
  // Both ends are met, and what lies between them.
  EXPECT_GT(Fitted, 10);
  EXPECT_GT(TooLong, 10);
}

// A page of a thousand rows is shrunk to its floors, and then left so, without being laid out:
// its rows alone take many pages at any size.
TEST(ContentsFit, APageOfAThousandRowsIsFittedWithoutBeingLaidOut) {
  const auto Document = document(QStringLiteral("<h1>Contents</h1>") + template_document::contents_table_html(headings(1000)) +
                                 sections_after(200));
  int Copies = 0;
  contents_fit::set_measurement_hook([&Copies](const QTextDocument&) { ++Copies; });
  const QSizeF Page = cover_fit::content_size_px(21.0, 29.7, 2.5, 2.5, 2.5, 2.5, 1.905);
  const FirstPagesResult First = fit_contents_to_one_page(*Document, Page);
  const QString Fitted = Document->toHtml();
  const FirstPagesResult Again = fit_contents_to_one_page(*Document, Page);
  contents_fit::set_measurement_hook({});
  EXPECT_TRUE(First.IsContentsFitted);
  EXPECT_TRUE(First.IsContentsTooLong);
  EXPECT_EQ(Again, (FirstPagesResult{.IsContentsTooLong = true}));
  EXPECT_EQ(Document->toHtml(), Fitted);
  EXPECT_EQ(Copies, 0);
  const QTextBlock Row = block_with_text(*Document, QStringLiteral("1. Section with a longer name"));
  EXPECT_DOUBLE_EQ(Row.begin().fragment().charFormat().fontPointSize(), 7.0);
}

// The editor gives every block outside the tables the spacing it prints with, at every pass, and
// the print gives it that spacing too: a page fitted in a text so spaced keeps it, so the next pass
// gives nothing back, and a page brought to fit is found fitted by the next settling.
TEST(ContentsFit, ATextSpacedAsPrintedKeepsItsSpacingSoTheNextPassGivesNothingBack) {
  int Fitted = 0;
  for (const int Rows : {30, 45, 70, 400}) {
    for (const ContentsShape& Each : contents_shapes(Rows)) {
      SCOPED_TRACE(testing::Message() << Each.Name << ", " << Rows << " rows");
      const auto Document = shaped_document(Each.Html + sections_after(3));
      print_layout::space_blocks_as_printed(*Document);
      const FirstPagesResult Result = fit_contents_to_one_page(*Document, QSizeF(600, 880));
      const QString Settled = Document->toHtml();
      EXPECT_EQ(print_layout::space_blocks_as_printed(*Document), 0);
      if (!Result.IsContentsFitted || Result.IsContentsTooLong) continue;
      ++Fitted;
      EXPECT_EQ(fit_contents_to_one_page(*Document, QSizeF(600, 880)), FirstPagesResult{});
      EXPECT_EQ(Document->toHtml(), Settled);
    }
  }
  EXPECT_GE(Fitted, 3);
}

TEST(ContentsFit, APageThatFitsIsNotTouched) {
  const auto Document = document(QStringLiteral("<h1>Contents</h1>") + template_document::contents_table_html(headings(3)) +
                                 QStringLiteral("<h1>Aims</h1>"));
  const double Height = contents_height_px(*Document, 600);
  EXPECT_EQ(fit_contents_to_one_page(*Document, QSizeF(600, Height / 0.97)), FirstPagesResult{});
  EXPECT_EQ(fit_contents_to_one_page(*Document, QSizeF(600, 0)), FirstPagesResult{});
  EXPECT_EQ(fit_contents_to_one_page(*document(QStringLiteral("<p>x</p>")), QSizeF(600, 10)), FirstPagesResult{});
  EXPECT_EQ(test::undo_steps(*Document), 0);
}

TEST(ContentsFit, ShrinksALongPageToOnePageInOneUndoStep) {
  const auto Document = document(QStringLiteral("<h1>Contents</h1>") +
                                 template_document::contents_table_html(headings(40)) + QStringLiteral("<h1>Aims</h1>"));
  const QString Before = Document->toHtml();
  const double Height = contents_height_px(*Document, 600);
  const QSizeF Page(600, Height * 0.75);
  const FirstPagesResult Result = fit_contents_to_one_page(*Document, Page);
  EXPECT_TRUE(Result.IsContentsFitted);
  EXPECT_FALSE(Result.IsContentsTooLong);
  EXPECT_LE(contents_height_px(*Document, 600), Page.height() * 0.97);
  // Type never goes below the 7 pt floor; the cell padding of the rows shrank.
  const QTextBlock Row = block_with_text(*Document, QStringLiteral("1. Section with a longer name"));
  const double Size = Row.begin().fragment().charFormat().fontPointSize();
  EXPECT_GE(Size, 7.0);
  EXPECT_LT(Size, 12.0);
  QTextTable* Table = QTextCursor(Row).currentTable();
  EXPECT_LT(Table->cellAt(0, 0).format().toTableCellFormat().topPadding(), 3.0);
  // The heading after the page is not part of it.
  EXPECT_FALSE(block_with_text(*Document, QStringLiteral("Aims")).begin().fragment().charFormat().hasProperty(
      QTextFormat::FontPointSize));
  EXPECT_EQ(test::undo_steps(*Document), 1);
  Document->undo();
  EXPECT_EQ(Document->toHtml(), Before);
}

// The stored text keeps spacing and padding in whole pixels: a fitted page, read back from its
// HTML as at the next opening, measures the same and is not fitted again.
TEST(ContentsFit, AFittedPageReadsBackTheSameFromItsHtml) {
  const auto Document = document(QStringLiteral("<h1 style='margin-top:17px; margin-bottom:11px'>Contents</h1>") +
                                 template_document::contents_table_html(headings(40)) + QStringLiteral("<h1>Aims</h1>"));
  const QSizeF Page(600, contents_height_px(*Document, 600) * 0.71);
  ASSERT_TRUE(fit_contents_to_one_page(*Document, Page).IsContentsFitted);
  const auto is_whole = [](double Value) { return Value == std::round(Value); };
  const ContentsPage Fitted = contents_page::find_contents_pages(*Document).front();
  for (QTextBlock Block = contents_fit::first_block(*Document, Fitted); Block.isValid() && Block.position() < Fitted.End;
       Block = Block.next()) {
    SCOPED_TRACE(Block.text().toStdString());
    EXPECT_TRUE(is_whole(Block.blockFormat().topMargin())) << Block.blockFormat().topMargin();
    EXPECT_TRUE(is_whole(Block.blockFormat().bottomMargin())) << Block.blockFormat().bottomMargin();
    if (QTextTable* Table = QTextCursor(Block).currentTable()) {
      const QTextTableCellFormat Cell = Table->cellAt(Block.position()).format().toTableCellFormat();
      EXPECT_TRUE(is_whole(Cell.topPadding())) << Cell.topPadding();
      EXPECT_TRUE(is_whole(Cell.bottomPadding())) << Cell.bottomPadding();
      EXPECT_TRUE(is_whole(Table->format().cellPadding())) << Table->format().cellPadding();
      EXPECT_TRUE(is_whole(Table->format().cellSpacing())) << Table->format().cellSpacing();
    }
  }
  const auto Reread = document(Document->toHtml());
  // Its headings as the editor shows them, without the size step the HTML reader gives them.
  print_layout::size_headings_as_printed(*Reread);
  EXPECT_DOUBLE_EQ(contents_height_px(*Reread, 600), contents_height_px(*Document, 600));
  EXPECT_EQ(fit_contents_to_one_page(*Reread, Page), FirstPagesResult{});
}

TEST(ContentsFit, APageThatCannotFitIsReportedTooLong) {
  const auto Document = document(QStringLiteral("<h1>Contents</h1>") +
                                 template_document::contents_table_html(headings(60)) + QStringLiteral("<h1>Aims</h1>"));
  const FirstPagesResult Result = fit_contents_to_one_page(*Document, QSizeF(600, 120));
  EXPECT_TRUE(Result.IsContentsFitted);
  EXPECT_TRUE(Result.IsContentsTooLong);
  EXPECT_FALSE(Result.IsChanged() && !Result.IsContentsFitted);
  const QTextBlock Row = block_with_text(*Document, QStringLiteral("1. Section with a longer name"));
  EXPECT_DOUBLE_EQ(Row.begin().fragment().charFormat().fontPointSize(), 7.0);
  EXPECT_EQ(test::undo_steps(*Document), 1);
}

// A proposal that looks imported: its own cover, its Contents rows and sections, first section
// straight under the rows.
QString imported_html() {
  return QStringLiteral("<p><span style='font-size:28pt'>Safe Water Programme</span></p><p>Submitted by Asha "
                        "Trust</p><p style='page-break-after:always'>March 2026</p>"
                        "<h1>Table of Contents</h1><p><a name='qz-toc-s1'>Introduction</a></p>"
                        "<p><a name='qz-toc-s2'>Budget</a></p><h1>Introduction</h1><p>Text of the introduction.</p>"
                        "<h1>Budget</h1><p>Text of the budget.</p>");
}

TEST(SettleFirstPages, IsolatesAndFitsThenChangesNothingTheSecondTime) {
  const auto Document = document(imported_html());
  const QSizeF Page = cover_fit::content_size_px(21.0, 29.7, 2.5, 2.5, 2.5, 2.5, 1.905);
  const FirstPagesResult First = settle_first_pages(*Document, Page);
  EXPECT_TRUE(First.IsContentsIsolated);
  EXPECT_TRUE(First.IsCoverFitted);
  EXPECT_FALSE(First.IsContentsFitted);
  EXPECT_TRUE(breaks_before(heading_with_text(*Document, QStringLiteral("Introduction"))));
  const double Cover = cover_fit::cover_height_px(*Document, Page.width());
  EXPECT_GE(Cover, Page.height() * 0.9 - 1.0);
  EXPECT_LE(Cover, Page.height() * 0.97 + 1.0);

  const QString Settled = Document->toHtml();
  const int Steps = test::undo_steps(*Document);
  const FirstPagesResult Second = settle_first_pages(*Document, Page);
  EXPECT_FALSE(Second.IsChanged());
  EXPECT_EQ(Document->toHtml(), Settled);
  EXPECT_EQ(test::undo_steps(*Document), Steps);
}

TEST(SettleFirstPages, WithoutASizeOnlyIsolates) {
  const auto Document = document(imported_html());
  const FirstPagesResult Result = settle_first_pages(*Document, std::nullopt);
  EXPECT_TRUE(Result.IsContentsIsolated);
  EXPECT_FALSE(Result.IsCoverFitted || Result.IsContentsFitted || Result.IsContentsTooLong);
}

}  // namespace
}  // namespace qz
