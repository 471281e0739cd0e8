/*
 * Pins down how Contents pages are found in a text document and how several are cut down to one.
 * Tests build a small document from HTML, look for pages, and compare the start, end, kind and
 * heading position with positions looked up by block text. Others check the parts this rests on:
 * the heading names, the anchored rows, and the tests for breaks and blank blocks. Positions hold
 * only until the next edit, so after a removal the pages are looked up again.
 */
#include "services/document/contents_page.h"

#include "services/document/contents_fit.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextTable>

namespace qz {
namespace {

using contents_page::find_contents_pages;
using contents_page::is_contents_heading_text;
using test::html_document;
using test::position_of;

// The refused texts sit close to accepted ones: "A. Contents" passes but "a. Contents" does not,
// "2. Index" passes but "1.Contents" lacks the space, and "D Index" passes but "E. Index" does
// not.
TEST(ContentsHeadingText, RecognisesTheContentsNamesOnly) {
  for (const char* Text :
       {"Table of Contents", "TOC:", "2. Index", "A. Contents", "B1 Contents", "1.2.3 Table of contents", "- Index -",
        "Contents\u200B", "D Index", "contents", "  List of Contents  ", "Content."}) {
    EXPECT_TRUE(is_contents_heading_text(QString::fromUtf8(Text))) << Text;
  }
  for (const char* Text : {"a. Contents", "1.Contents", "100. Contents", "Table  of contents",
                           "Contents of the project", "", "Budget", "E. Index"}) {
    EXPECT_FALSE(is_contents_heading_text(QString::fromUtf8(Text))) << Text;
  }
  // A default-constructed QString is null, and must simply count as no match.
  EXPECT_FALSE(is_contents_heading_text(QString()));
}

// The anchor prefix qz-contents- makes these rows a template's. The same table serves with and
// without a heading above it, so the heading is what differs between those two cases.
const char* const ROWS_TABLE =
    "<table><tr><td><a name='qz-contents-0'>1. Summary</a></td><td>2</td></tr>"
    "<tr><td><a name='qz-contents-1'>2. Budget</a></td><td>3</td></tr></table>";

// With no anchored rows below it, a matching name counts only on a block with a heading level.
TEST(ContentsPages, AContentsParagraphThatIsNoHeadingStartsNoPage) {
  const auto Document = html_document(QStringLiteral("<p>Contents</p><p>Intro</p><h1>Budget</h1>"));
  EXPECT_TRUE(find_contents_pages(*Document).empty());
}

TEST(ContentsPages, AHeadingOverPlainLinesIsAnInsertedPageEndingAtTheNextSection) {
  const auto Document = html_document(QStringLiteral(
      "<p>Cover</p><h2>Contents</h2><p>Summary ..... 2</p><h3>Table of Contents</h3><p>Budget ..... 3</p>"
      "<h1>Summary</h1><p>Text</p>"));
  const auto Pages = find_contents_pages(*Document);
  ASSERT_EQ(Pages.size(), 1u);  // the second Contents heading belongs to the first page
  const int Heading = position_of(*Document, QStringLiteral("Contents"));
  // End is exclusive: it is the position of the next section's heading. Counting one separator
  // after each block, the page runs from 6, after "Cover", to 64, where "Summary" starts.
  EXPECT_EQ(Pages[0], (ContentsPage{Heading, position_of(*Document, QStringLiteral("Summary")),
                                    QStringLiteral("inserted"), Heading}));
}

// The anchors decide the kind: qz-contents- gives "template" and qz-toc- gives "import". A heading
// over rows without anchors gives "inserted", as in the test above.
TEST(ContentsPages, AnchoredRowsGiveTheKindWithOrWithoutAHeading) {
  const auto Template = html_document(QStringLiteral("<h1>Contents</h1>") + QString::fromUtf8(ROWS_TABLE) +
                                      QStringLiteral("<h1>1. Summary</h1>"));
  ASSERT_EQ(find_contents_pages(*Template).size(), 1u);
  EXPECT_EQ(find_contents_pages(*Template)[0].Kind, QStringLiteral("template"));

  const auto Import =
      html_document(QStringLiteral("<h1>Table of Contents</h1><p><a name='qz-toc-7'>Budget</a></p>"
                                   "<h1>Budget</h1>"));
  EXPECT_EQ(find_contents_pages(*Import).at(0).Kind, QStringLiteral("import"));

  const auto Headless = html_document(QStringLiteral("<p>Cover</p>") + QString::fromUtf8(ROWS_TABLE) +
                                      QStringLiteral("<h1>1. Summary</h1>"));
  const auto Pages = find_contents_pages(*Headless);
  ASSERT_EQ(Pages.size(), 1u);
  const QTextTable* Table = QTextCursor(test::block_with_text(*Headless, QStringLiteral("1. Summary"))).currentTable();
  // The section heading has the same text as the first row, so this also proves that the lookup
  // landed in the table's cell.
  ASSERT_NE(Table, nullptr);
  // The character before a table's first position opens its frame. Starting there puts the whole
  // table in the page, not just the text of its cells.
  EXPECT_EQ(Pages[0].Start, Table->firstPosition() - 1);
  // -1 stands for a page without a heading, so it must not be used to look up a block.
  EXPECT_EQ(Pages[0].HeadingPosition, -1);
  EXPECT_EQ(Pages[0].Kind, QStringLiteral("template"));
  // The row texts of the table are cell blocks; the page ends at the heading after the table.
  QTextBlock AfterTable = Headless->lastBlock();
  EXPECT_EQ(Pages[0].End, AfterTable.position());
}

// Neither the break nor the h1 inside the cell ends the page, and the paragraph after the table
// still belongs to it.
TEST(ContentsPages, APageBreakOutsideATableEndsThePageAndOneInsideDoesNot) {
  const auto Document = html_document(QStringLiteral(
      "<h1>Contents</h1><table><tr><td><p>Row</p><p style='page-break-before:always'>Row 2</p><h1>Cell</h1></td></tr>"
      "</table><p>Still the page</p><p style='page-break-before:always'>Next page</p>"));
  const auto Pages = find_contents_pages(*Document);
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_EQ(Pages[0].End, position_of(*Document, QStringLiteral("Next page")));

  const auto Open = html_document(QStringLiteral("<h1>Contents</h1><p>Row</p>"));
  // characterCount() includes the last block's separator, so one less is the last cursor position:
  // 13 characters here, and an End of 12.
  EXPECT_EQ(find_contents_pages(*Open).at(0).End, Open->characterCount() - 1);
}

// A break the page rules' layout pass set on a row of a long page (marked as its own, never
// stored) does not end the page; the same break set by the writer does.
TEST(ContentsPages, ABreakThePageRulesSetDoesNotEndThePage) {
  const auto Document = html_document(
      QStringLiteral("<h1>Contents</h1><p>Row 1</p><p>Row 2</p><p>Row 3</p><h1>First section</h1>"));
  QTextCursor Cursor(test::block_with_text(*Document, QStringLiteral("Row 2")));
  QTextBlockFormat Format = Cursor.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Format.setProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY, int(QTextFormat::PageBreak_AlwaysBefore));
  Cursor.setBlockFormat(Format);
  EXPECT_EQ(find_contents_pages(*Document).at(0).End, position_of(*Document, QStringLiteral("First section")));
  // The break policy stays in Format and only the marker goes, so the same break now counts as the
  // writer's and End moves up from "First section" to "Row 2".
  Format.clearProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
  Cursor.setBlockFormat(Format);
  EXPECT_EQ(find_contents_pages(*Document).at(0).End, position_of(*Document, QStringLiteral("Row 2")));
}

// Rows go by block, not by anchor: two anchors in one cell give one row with their joined text,
// without the zero-width space. The qz-toc- anchor gives no row.
TEST(ContentsRows, EveryAnchoredBlockIsOneRowWithItsTrimmedText) {
  const auto Document = html_document(
      QStringLiteral("<h1>Contents</h1><table><tr><td><a name='qz-contents-0'> 1. Sum\u200Bmary </a>"
                     "<a name='qz-contents-9'>x</a></td></tr><tr><td><a name='qz-contents-1'>2. Budget</a></td></tr>"
                     "</table><p><a name='qz-toc-1'>Not a template row</a></p>"));
  const auto Rows = template_document::contents_rows(*Document);
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[0].second, QStringLiteral("1. Summary x"));
  EXPECT_EQ(Rows[1].second, QStringLiteral("2. Budget"));
  EXPECT_EQ(Rows[1].first.text(), QStringLiteral("2. Budget"));
}

TEST(BlockTests, BreakBeforeAndBlankness) {
  const auto Document = html_document(
      QStringLiteral("<p style='page-break-before:always'>Own</p>"
                     "<table style='page-break-before:always'><tr><td>First cell</td><td>Second cell</td></tr>"
                     "<tr><td></td><td>x</td></tr></table>"
                     "<p>Blank</p><p><img src='a.png' width='5' height='5'></p>"));
  using contents_fit::has_break_before;
  using contents_fit::is_blank;
  EXPECT_TRUE(has_break_before(test::block_with_text(*Document, QStringLiteral("Own"))));
  // A break set on a table is reported for its first cell alone, since the other cells start no
  // page of their own.
  EXPECT_TRUE(has_break_before(test::block_with_text(*Document, QStringLiteral("First cell"))));
  EXPECT_FALSE(has_break_before(test::block_with_text(*Document, QStringLiteral("Second cell"))));

  QTextBlock Blank = test::block_with_text(*Document, QStringLiteral("Blank"));
  ASSERT_TRUE(Blank.isValid());
  EXPECT_FALSE(is_blank(Blank));
  QTextCursor Cursor(Blank);
  Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  // Inserting over the selection replaces the word but keeps the block, so the Blank handle can be
  // tested again.
  Cursor.insertText(QStringLiteral(" \u200B\u00A0\t"));
  EXPECT_TRUE(is_blank(Blank));
  EXPECT_FALSE(is_blank(Blank.next()));  // a picture
  QTextCursor End(Document.get());
  End.movePosition(QTextCursor::End);
  // The new block keeps the picture's paragraph out of the list; createList turns the cursor's own
  // block into an item.
  End.insertBlock();
  End.createList(QTextListFormat::ListDisc);
  EXPECT_FALSE(is_blank(Document->lastBlock()));  // an empty list item
  const QTextTable* Table = QTextCursor(test::block_with_text(*Document, QStringLiteral("x"))).currentTable();
  // The empty cell has no text to search for, so it is reached through its table: second row,
  // first column.
  EXPECT_FALSE(is_blank(Table->cellAt(1, 0).firstCursorPosition().block()));  // an empty cell
}


TEST(KeepOneContentsPage, KeepsTheBestKindThenTheEarliestInOneUndoStep) {
  struct Case {
    const char* Html;
    int Removed;
    const char* KeptHeading;
  };
  // Template beats import and import beats inserted, wherever the pages stand; between equals the
  // earliest stays. In the last case "TOC" is kept from the middle because its row carries a
  // qz-toc- anchor.
  const Case Cases[] = {
      // An import page first, a template page later: the template page stays.
      {"<h1>Contents</h1><p><a name='qz-toc-1'>Budget</a></p><h1>Budget</h1><p>b</p>"
       "<h1>Index</h1><p><a name='qz-contents-0'>Budget</a></p><h1>Aims</h1><p>a</p>",
       1, "Index"},
      // Two inserted pages: the later one goes.
      {"<h1>Contents</h1><p>one</p><h1>Aims</h1><p>a</p><h1>TOC</h1><p>two</p><h1>Budget</h1>", 1, "Contents"},
      // Three pages: two go.
      {"<h1>Contents</h1><p>one</p><h1>Aims</h1><h1>TOC</h1><p><a name='qz-toc-2'>x</a></p><h1>Budget</h1>"
       "<h1>Index</h1><p>three</p><h1>Annex</h1>",
       2, "TOC"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Html);
    const auto Document = html_document(QString::fromUtf8(Each.Html));
    const QString Before = Document->toPlainText();
    EXPECT_EQ(contents_page::keep_one_contents_page(*Document), Each.Removed);
    const auto Pages = find_contents_pages(*Document);
    ASSERT_EQ(Pages.size(), 1u);
    EXPECT_EQ(Document->findBlock(Pages[0].HeadingPosition).text(), QString::fromUtf8(Each.KeptHeading));
    // One undo must bring back everything, even where two pages were removed.
    EXPECT_EQ(test::undo_steps(*Document), 1);
    Document->undo();
    EXPECT_EQ(Document->toPlainText(), Before);
  }
}

// With nothing to remove, no edit may be recorded, or the user would get an undo step that changes
// nothing.
TEST(KeepOneContentsPage, OneOrNoPageLeavesTheUndoStackUntouched) {
  for (const char* Html : {"<h1>Aims</h1><p>a</p>", "<h1>Contents</h1><p>one</p><h1>Aims</h1>"}) {
    const auto Document = html_document(QString::fromUtf8(Html));
    EXPECT_EQ(contents_page::keep_one_contents_page(*Document), 0);
    EXPECT_EQ(test::undo_steps(*Document), 0);
  }
  const auto Document = html_document(QStringLiteral("<p>Cover</p><h1>Contents</h1><p>one</p>"));
  EXPECT_TRUE(contents_page::has_contents_page(*Document));
  // A page that runs to the end is removed up to the last position; a page past the end is clamped.
  auto Page = find_contents_pages(*Document).at(0);
  Page.End = 10000;
  contents_page::remove_contents_page(*Document, Page);
  EXPECT_FALSE(contents_page::has_contents_page(*Document));
  // A document keeps its last block, so removing the page leaves an empty one after "Cover", which
  // shows as the trailing newline.
  EXPECT_EQ(Document->toPlainText(), QStringLiteral("Cover\n"));
}

}  // namespace
}  // namespace qz
