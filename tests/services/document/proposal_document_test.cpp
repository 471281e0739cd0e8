/*
 * Checks the walks that flatten a QTextDocument into a list of DocumentBlock items, and the
 * heading extraction that has to agree with them. Documents come from HTML through html_document
 * or the corpus helpers, or are built with a QTextCursor where exact formats, frames or merged
 * cells matter. Each test then walks the document and compares kinds, texts, runs, table rows or
 * page-break flags with expected values. The walks take the document as const and return their
 * items by value, so a list already taken does not follow later edits: change the document first,
 * then walk it again.
 */
#include "services/document/proposal_document.h"

#include "support/temp_dir.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace qz {
namespace {

using proposal_document::extract_headings;
using proposal_document::walk_blocks_into_boxes;
using proposal_document::walk_document_blocks;
using test::html_document;

// Reduces each item to "kind:text", so one list comparison checks order, kind and text together
// and prints readably on failure. A table shows as "-" because its content sits in TableRows,
// which tests compare on their own.
QStringList kinds_and_texts(const std::vector<DocumentBlock>& Blocks) {
  QStringList Items;
  for (const DocumentBlock& Block : Blocks) {
    Items << Block.Kind + QLatin1Char(':') + (Block.Kind == QLatin1String("table") ? QStringLiteral("-") : Block.Text);
  }
  return Items;
}

// The heading walk takes a faster path; it must give exactly the headings of the whole walk.
void expect_headings_match_walk(const QTextDocument& Document) {
  // The expected list is filtered from the full walk instead of being written by hand, so this
  // check works on a document of any size. A document without headings is a valid input: both
  // sides are then empty.
  std::vector<DocumentBlock> Expected;
  for (const DocumentBlock& Block : walk_document_blocks(Document)) {
    if (Block.Kind == QLatin1String("heading")) Expected.push_back(Block);
  }
  EXPECT_EQ(extract_headings(Document), Expected);
}

TEST(DocumentWalk, EmptyDocumentGivesNothing) {
  // A new QTextDocument already holds one empty block, so an empty result means that the walk
  // dropped this block, not that there was nothing to visit.
  QTextDocument Document;
  EXPECT_TRUE(walk_document_blocks(Document).empty());
  EXPECT_TRUE(extract_headings(Document).empty());
}

TEST(DocumentWalk, BlankParagraphsAreSkippedAndAnImageParagraphIsKept) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  // This paragraph has characters but nothing visible: spaces, a no-break space, zero-width spaces
  // and a line separator. U+2028 breaks the line inside the block without starting a new one, so
  // the whole string must be judged blank as one paragraph.
  Cursor.insertText(QStringLiteral(" \u00A0\u200B\u2028\u200B "));
  Cursor.insertBlock();
  QTextImageFormat Image;
  Image.setName(QStringLiteral("chart.png"));
  Cursor.insertImage(Image);
  Cursor.insertBlock();
  Cursor.insertText(QStringLiteral("Body"));

  const auto Blocks = walk_document_blocks(Document);
  ASSERT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Blocks[0].Kind, QStringLiteral("paragraph"));
  // Qt stores an inline image as one U+FFFC character in the block's text. That character is what
  // keeps the paragraph from counting as blank.
  EXPECT_EQ(Blocks[0].Text, QString(QChar(0xFFFC)));
  ASSERT_EQ(Blocks[0].Runs.size(), 1u);
  // Only the image name is set. The placeholder character is expected in the block's Text, but not
  // in the run.
  TextRun ImageRun;
  ImageRun.ImageName = QStringLiteral("chart.png");
  EXPECT_EQ(Blocks[0].Runs[0], ImageRun);
  EXPECT_EQ(Blocks[1].Text, QStringLiteral("Body"));
}

TEST(DocumentWalk, HeadingKeepsItsZeroWidthSpaceAndCellHeadingsAreNoHeadings) {
  const auto Document = html_document(
      QStringLiteral("<h2>Bud\u200Bget</h2><table><tr><td><h1>In a cell</h1></td></tr></table><p>After</p>"));
  const auto Headings = extract_headings(*Document);
  ASSERT_EQ(Headings.size(), 1u);
  // A zero-width space counts as blank when deciding whether to skip a paragraph, yet it must stay
  // in the text of one that is kept. Stripping it would make the text shorter than the document's
  // own range and shift offsets counted from StartPosition.
  EXPECT_EQ(Headings[0].Text, QStringLiteral("Bud\u200Bget"));
  EXPECT_EQ(Headings[0].HeadingLevel, 2);
  EXPECT_EQ(Headings[0].StartPosition, 0);
  // The empty paragraph Qt keeps after a table is not emitted.
  EXPECT_EQ(kinds_and_texts(walk_document_blocks(*Document)),
            (QStringList{QStringLiteral("heading:Bud\u200Bget"), QStringLiteral("table:-"),
                         QStringLiteral("paragraph:After")}));
}

TEST(DocumentWalk, FramesOtherThanTablesAppearNowhere) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Before"));
  // insertFrame leaves the cursor inside the new frame, so the next text lands in the frame and
  // not after it.
  Cursor.insertFrame(QTextFrameFormat());
  Cursor.insertText(QStringLiteral("In a frame"));
  const auto Blocks = walk_document_blocks(Document);
  EXPECT_EQ(kinds_and_texts(Blocks), QStringList{QStringLiteral("paragraph:Before")});
}

// The walk a Word file is written from reads a box's items in its place, a table inside it as a
// table, and passes the box's own breaks on to the items around it.
TEST(DocumentWalk, TheWalkIntoBoxesReadsABoxsItemsInItsPlaceWithItsBreaks) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Before"));
  QTextFrameFormat Box;
  Box.setBorder(2);
  // Both policies are set on the frame itself, not on a block within it, so the walk has to read
  // frame formats to see them.
  Box.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
  Cursor.insertFrame(Box);
  Cursor.insertText(QStringLiteral("In a frame"));
  // insertTable moves the cursor into the first cell, so "Cell" fills column 0 and column 1 stays
  // empty. Moving to the document's end then leaves both the table and the box.
  Cursor.insertTable(1, 2);
  Cursor.insertText(QStringLiteral("Cell"));
  Cursor.movePosition(QTextCursor::End);
  Cursor.insertText(QStringLiteral("After"));
  const auto Blocks = walk_blocks_into_boxes(Document);
  EXPECT_EQ(kinds_and_texts(Blocks), (QStringList{QStringLiteral("paragraph:Before"), QStringLiteral("paragraph:In a frame"),
                                                  QStringLiteral("table:-"), QStringLiteral("paragraph:After")}));
  std::vector<bool> Breaks;
  for (const DocumentBlock& Block : Blocks) Breaks.push_back(Block.PageBreakBefore);
  // The break before the box lands on its first item, "In a frame". The table inside gets none,
  // and the break after the box waits for the next item outside it, "After".
  EXPECT_EQ(Breaks, (std::vector<bool>{false, true, false, true}));
  ASSERT_EQ(Blocks[2].TableRows.size(), 1u);
  // An empty cell still takes its place in the row as an empty string, so column positions hold.
  EXPECT_EQ(Blocks[2].TableRows[0], (QStringList{QStringLiteral("Cell"), QString()}));
  // The walk everything else reads leaves the box out, its breaks passed on all the same.
  const auto Outside = walk_document_blocks(Document);
  EXPECT_EQ(kinds_and_texts(Outside), (QStringList{QStringLiteral("paragraph:Before"), QStringLiteral("paragraph:After")}));
  // The size is asserted before index 1 is read, because a shorter list would make that access
  // undefined. With the box left out, its break before and its break after fall between the same
  // two items and end up as one flag on "After".
  ASSERT_EQ(Outside.size(), 2u);
  EXPECT_TRUE(Outside[1].PageBreakBefore);
}

TEST(DocumentWalk, TableCellsMergedCellsAndBorders) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Intro"));
  QTextTableFormat Format;
  Format.setBorder(0);
  QTextTable* Table = Cursor.insertTable(2, 2, Format);
  // Merges one row by two columns from cell (0, 0), so both columns of the first row belong to one
  // cell.
  Table->mergeCells(0, 0, 1, 2);
  Table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("X"));
  Table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("a"));
  // The second paragraph is added at the end of the cell, which gives cell (1, 0) two blocks, "a"
  // and "b".
  QTextCursor Cell = Table->cellAt(1, 0).lastCursorPosition();
  Cell.insertBlock();
  Cell.insertText(QStringLiteral("b"));
  Table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("d"));

  const auto Blocks = walk_document_blocks(Document);
  ASSERT_EQ(Blocks.size(), 2u);
  const DocumentBlock& TableBlock = Blocks[1];
  EXPECT_EQ(TableBlock.Kind, QStringLiteral("table"));
  // A merged cell repeats its text in each column it covers, so "X" appears twice and both rows
  // keep two entries. Paragraphs within one cell are joined by a newline, giving "a\nb".
  EXPECT_EQ(TableBlock.TableRows, (std::vector<QStringList>{{QStringLiteral("X"), QStringLiteral("X")},
                                                            {QStringLiteral("a\nb"), QStringLiteral("d")}}));
  // The table's position is that of its first cell's content, as Qt's firstPosition gives it.
  EXPECT_EQ(TableBlock.StartPosition, Table->firstPosition());
  EXPECT_TRUE(TableBlock.IsBorderless);
  EXPECT_TRUE(TableBlock.Text.isEmpty());
  EXPECT_TRUE(TableBlock.Runs.empty());

  // Changes the border on the same table and walks again. TableBlock still refers to the earlier
  // result, so the new state must be read from a new walk, where index 1 is again the table after
  // "Intro".
  Format.setBorder(1);
  Table->setFormat(Format);
  EXPECT_FALSE(walk_document_blocks(Document)[1].IsBorderless);
}

// One page-break scenario. Name becomes part of the generated test's name, for which GoogleTest
// accepts only letters, digits and underscores, and it must be unique within the suite.
struct BreakCase {
  const char* Name;
  const char* Html;
  std::vector<bool> Expected;  // PageBreakBefore of each emitted item
};

class PageBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(PageBreaks, PassToTheNextEmittedItem) {
  const auto Document = html_document(QString::fromUtf8(GetParam().Html));
  std::vector<bool> Flags;
  for (const DocumentBlock& Block : walk_document_blocks(*Document)) Flags.push_back(Block.PageBreakBefore);
  EXPECT_EQ(Flags, GetParam().Expected);
  // The same documents also go through the heading comparison, which puts the faster heading path
  // through skipped paragraphs and tables that carry breaks.
  expect_headings_match_walk(*Document);
}

// The cases treat a break as pending until an item is emitted, and skipped paragraphs do not use
// it up. In EmptyParagraphCarriesTheBreak the blank paragraph asks for a break but is dropped, so
// "B" gets the flag: {false, true}. A break before the first item is dropped because nothing
// precedes it, and one after the last item finds no item to mark. A table takes a pending break
// like a paragraph does, and can also pass one on.
INSTANTIATE_TEST_SUITE_P(
    Walk, PageBreaks,
    ::testing::Values(
        BreakCase{
            "BeforeTheFirstBlockIsDropped", "<h1 style='page-break-before:always'>A</h1><p>B</p>", {false, false}},
        BreakCase{
            "AfterThenEmptyParagraph", "<p style='page-break-after:always'>A</p><p></p><h2>B</h2>", {false, true}},
        BreakCase{"EmptyParagraphCarriesTheBreak",
                  "<p>A</p><p style='page-break-before:always'></p><h2>B</h2>",
                  {false, true}},
        BreakCase{"AfterTheLastItemHasNoEffect", "<p>A</p><p style='page-break-after:always'>B</p>", {false, false}},
        BreakCase{"TableAfterABreak",
                  "<p style='page-break-after:always'>A</p><table><tr><td>x</td></tr></table><h1>B</h1>",
                  {false, true, false}},
        BreakCase{"TableWithItsOwnBreak",
                  "<p>A</p><table style='page-break-before:always'><tr><td>x</td></tr></table>",
                  {false, true}},
        BreakCase{"TableBreakAfterPassesToAHeading",
                  "<p>A</p><table style='page-break-after:always'><tr><td>x</td></tr></table><h1>B</h1>",
                  {false, false, true}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DocumentWalk, RunsFollowTheCharacterFormats) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  QTextCharFormat Normal;
  Cursor.insertText(QStringLiteral("Hello "), Normal);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  // Two families are set but only the first, "Brand Serif", is expected in the run; the generic
  // fallback is left out.
  Bold.setFontFamilies({QStringLiteral("Brand Serif"), QStringLiteral("serif")});
  Bold.setFontPointSize(11.5);
  Bold.setForeground(QColor(255, 0, 0));
  Cursor.insertText(QStringLiteral("world"), Bold);
  QTextCharFormat SemiBold;
  // Weight 600 is expected not to count as bold, while QFont::Bold and 900 do. The limit therefore
  // lies above 600, and the flag is not a test for one exact weight.
  SemiBold.setFontWeight(600);
  SemiBold.setFontItalic(true);
  SemiBold.setFontUnderline(true);
  Cursor.insertText(QStringLiteral(" semi"), SemiBold);
  QTextCharFormat Black;
  Black.setFontWeight(900);
  Cursor.insertText(QStringLiteral(" black"), Black);

  const auto Runs = walk_document_blocks(Document).at(0).Runs;
  ASSERT_EQ(Runs.size(), 4u);
  // Members left unset stand for formats the text does not carry: no family, size or colour is
  // made up from the document's defaults.
  TextRun Plain;
  Plain.Text = QStringLiteral("Hello ");
  TextRun Emphasis;
  Emphasis.Text = QStringLiteral("world");
  Emphasis.IsBold = true;
  Emphasis.FontFamily = QStringLiteral("Brand Serif");
  Emphasis.PointSize = 11.5;
  // The colour is written as lower-case #rrggbb, so red (255, 0, 0) becomes "#ff0000".
  Emphasis.Color = QStringLiteral("#ff0000");
  TextRun Semi;
  Semi.Text = QStringLiteral(" semi");
  Semi.IsItalic = true;
  Semi.IsUnderline = true;
  EXPECT_EQ(Runs[0], Plain);
  EXPECT_EQ(Runs[1], Emphasis);
  EXPECT_EQ(Runs[2], Semi);
  EXPECT_TRUE(Runs[3].IsBold);
}

TEST(DocumentWalk, AlignmentAndListStyles) {
  const auto Document =
      html_document(QStringLiteral("<p align='center'>C</p><p align='right'>R</p><p align='justify'>J</p>"
                                   "<ol style='list-style-type:upper-roman'><li>Roman</li></ol>"
                                   "<ul style='list-style-type:square'><li>Square</li></ul>"));
  // The last item is added by cursor because it has to be a heading and a list item at the same
  // time, with both set explicitly.
  QTextCursor Cursor(Document.get());
  Cursor.movePosition(QTextCursor::End);
  QTextListFormat Bullets;
  Bullets.setStyle(QTextListFormat::ListDisc);
  Cursor.insertBlock();
  QTextBlockFormat Heading;
  Heading.setHeadingLevel(3);
  Cursor.setBlockFormat(Heading);
  Cursor.insertText(QStringLiteral("Listed heading"));
  Cursor.createList(Bullets);

  const auto Blocks = walk_document_blocks(*Document);
  ASSERT_EQ(Blocks.size(), 6u);
  EXPECT_EQ(Blocks[0].Alignment, QStringLiteral("center"));
  EXPECT_EQ(Blocks[1].Alignment, QStringLiteral("right"));
  // Only centre and right alignment are named here. Justified text gives an empty string.
  EXPECT_EQ(Blocks[2].Alignment, QString());
  // The list style is reduced to two names: upper-roman becomes "number", and square or disc
  // becomes "bullet". The exact marker is not kept.
  EXPECT_EQ(Blocks[3].ListStyle, QStringLiteral("number"));
  EXPECT_EQ(Blocks[4].ListStyle, QStringLiteral("bullet"));
  EXPECT_EQ(Blocks[2].ListStyle, QString());
  // For a block that is both heading and list item, the kind is "heading", with the list style
  // kept beside it, so code that looks for list items cannot rely on the kind alone.
  EXPECT_EQ(Blocks[5].Kind, QStringLiteral("heading"));
  EXPECT_EQ(Blocks[5].HeadingLevel, 3);
  EXPECT_EQ(Blocks[5].ListStyle, QStringLiteral("bullet"));
}

TEST(DocumentWalk, CorpusNofoKeepsItsHeadingsListsAndTables) {
  const auto Step = test::corpus_html_document(test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  // The corpus helper can hand back a null pointer, so the test stops here before dereferencing
  // it.
  ASSERT_NE(Step, nullptr);
  const auto Blocks = walk_document_blocks(*Step);
  const auto Headings = extract_headings(*Step);
  // A lower bound, not an exact count, but a fatal one, since the lines below read Headings[0].
  ASSERT_GE(Headings.size(), 20u);
  EXPECT_EQ(Headings[0].Text, QStringLiteral("Step 1: Review the Opportunity"));
  EXPECT_EQ(Headings[0].HeadingLevel, 1);
  // Compares trimmed text, because a heading keeps its own leading and trailing blanks.
  const auto Has = [&](const QString& Text, int Level) {
    return std::any_of(Headings.begin(), Headings.end(),
                       [&](const DocumentBlock& H) { return H.Text.trimmed() == Text && H.HeadingLevel == Level; });
  };
  EXPECT_TRUE(Has(QStringLiteral("Summary"), 3) || Has(QStringLiteral("Summary"), 2));
  EXPECT_TRUE(std::any_of(Blocks.begin(), Blocks.end(),
                          [](const DocumentBlock& B) { return B.ListStyle == QLatin1String("bullet"); }));
  expect_headings_match_walk(*Step);

  const auto Table = test::corpus_html_document(test::corpus_path(QStringLiteral("html/hhs-nofo_table.html")));
  ASSERT_NE(Table, nullptr);
  const auto TableBlocks = walk_document_blocks(*Table);
  const auto Found = std::find_if(TableBlocks.begin(), TableBlocks.end(),
                                  [](const DocumentBlock& B) { return B.Kind == QLatin1String("table"); });
  // Must stay fatal: the lines below dereference Found and also use it as the end of the range to
  // count.
  ASSERT_NE(Found, TableBlocks.end());
  EXPECT_EQ(Found->TableRows.size(), 6u);
  // The same width is required of each row, so a merged or empty cell must not shorten one.
  for (const QStringList& Row : Found->TableRows) EXPECT_EQ(Row.size(), 4);
  // The three bullets above the table are paragraphs of a bulleted list.
  EXPECT_EQ(std::count_if(TableBlocks.begin(), Found,
                          [](const DocumentBlock& B) { return B.ListStyle == QLatin1String("bullet"); }),
            3);
}

}  // namespace
}  // namespace qz
