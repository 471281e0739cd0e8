/*
 * Checks that visuals go in at the end of one section of a rich-text document and that this is
 * refused where it must not happen. A section is known by the anchor qz-sec-<id> in its heading,
 * and its visuals by qz-vis-<id> on a zero-width space before them. The tests build a document
 * from HTML or by cursor, call insert_section_visuals, then compare the flattened block texts and
 * ask section_has_visuals. Expected strings therefore fix both the place and the number of blocks.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "services/import/writing/flow.h"
#include "support/text_documents.h"

namespace qz {
namespace {

// Every block's text, "·" for the zero-width space, joined by "|".
QString blocks(const QTextDocument& Document) {
  // An empty block adds an empty string, so "x||B" shows one blank block between x and B. Table
  // cells count as blocks too.
  QStringList Texts;
  for (const QTextBlock& Block : import_flow::iter_blocks(Document))
    Texts << QString(Block.text()).replace(QChar(0x200B), QStringLiteral("·"));
  return Texts.join('|');
}

// The anchor is empty and stands before the heading's text. The two-argument arg() fills both
// places in one pass, so a percent sign in Id or Text is not taken for a placeholder.
QString heading(const QString& Id, const QString& Text) {
  return QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>%2</h1>").arg(Id, Text);
}

const QString VISUALS = QStringLiteral("<p>Banner</p><p>Chart</p>");

TEST(ImportFlowVisuals, AnchorNameAndWhereTheVisualsGoOrWhyNot) {
  EXPECT_EQ(import_flow::visual_anchor(QStringLiteral("s-2")), QStringLiteral("qz-vis-s-2"));
  struct Case {
    const char* Name;
    QString Html;
    QString SourceId;
    QString Visuals;
    bool IsInserted;
    // For a refused insertion this is the starting text, which proves that a false return leaves
    // the blocks alone.
    QString Blocks;  // the document afterwards
  };
  const QString Two = heading("a", "A") + QStringLiteral("<p>Body a</p>") + heading("b", "B") + QStringLiteral("<p>Body b</p>");
  const Case Cases[] = {
      {"after the section's last paragraph", Two, "a", VISUALS, true, "A|Body a|·Banner|Chart|B|Body b"},
      {"the last section: after the document's last block", Two, "b", VISUALS, true, "A|Body a|B|Body b|·Banner|Chart"},
      {"empty visuals", Two, "a", "", false, "A|Body a|B|Body b"},
      {"no such heading", Two, "gone", VISUALS, false, "A|Body a|B|Body b"},
      {"the anchor already stands elsewhere",
       heading("a", "A") + "<p>Body a</p>" + heading("b", "B") + "<p><a name=\"qz-vis-a\">\u200B</a>moved</p>", "a",
       VISUALS, false, "A|Body a|B|·moved"},
      {"a closing table and a blank paragraph before the next heading",
       heading("a", "A") + "<table><tr><td>x</td><td>y</td></tr></table>" + heading("b", "B"), "a", VISUALS, true,
       "A|x|y||·Banner|Chart|B"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Document = test::html_document(C.Html);
    EXPECT_EQ(import_flow::insert_section_visuals(*Document, C.SourceId, C.Visuals), C.IsInserted);
    EXPECT_EQ(blocks(*Document), C.Blocks);
    // A mark already in the HTML counts wherever it stands. In the "moved" case it lies under
    // heading B, yet it blocks section a and makes section_has_visuals true for a.
    const bool WasThere = C.Html.contains(import_flow::visual_anchor(C.SourceId));
    EXPECT_EQ(import_flow::section_has_visuals(*Document, C.SourceId), C.IsInserted || WasThere);
  }
}

// Built by cursor because the HTML route leaves a blank paragraph between table and heading, as
// the table case above shows. Here the section has no paragraph after its table to insert behind.
TEST(ImportFlowVisuals, ASectionEndingInATableThatTheNextHeadingFollowsDirectlyGetsNone) {
  auto Document = test::html_document(heading("a", "A"));
  QTextCursor Cursor(Document.get());
  Cursor.movePosition(QTextCursor::End);
  // Default formats keep the new block from inheriting the heading's.
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  QTextTable* Table = Cursor.insertTable(1, 2);
  Table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("x"));
  Cursor.movePosition(QTextCursor::End);
  QTextCharFormat Anchor;
  Anchor.setAnchor(true);
  Anchor.setAnchorNames({QStringLiteral("qz-sec-b")});
  Cursor.insertText(QStringLiteral("B"), Anchor);
  // Blocks in order: heading, blank paragraph, cell x, empty second cell, B. The table and B
  // touch.
  ASSERT_EQ(blocks(*Document), QStringLiteral("A||x||B"));
  EXPECT_FALSE(import_flow::insert_section_visuals(*Document, "a", VISUALS));
  EXPECT_EQ(blocks(*Document), QStringLiteral("A||x||B"));
  // The same document still accepts visuals for b, so the refusal belongs to the end of section a.
  EXPECT_TRUE(import_flow::insert_section_visuals(*Document, "b", VISUALS));
}

TEST(ImportFlowVisuals, TheNewBlockTakesNoFormatOfTheBlockAboveAndTheParagraphStaysAsItWas) {
  struct Case {
    const char* Name;
    QString LastBlock;
  };
  const Case Cases[] = {
      {"paragraph", "<p align=\"center\" style=\"margin-top:18px\"><span style=\"font-size:20pt; font-weight:700\">Body</span></p>"},
      {"heading", "<h2>Sub heading</h2>"},
      {"list item", "<ul><li>Item</li></ul>"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Document = test::html_document(heading("a", "A") + C.LastBlock);
    // Formats and text are copied out before the insertion, because the block handle itself refers
    // to the live document.
    const QTextBlock Last = Document->lastBlock();
    const QTextBlockFormat Before = Last.blockFormat();
    const QTextCharFormat CharBefore = Last.begin().fragment().charFormat();
    const QString TextBefore = Last.text();
    ASSERT_TRUE(import_flow::insert_section_visuals(*Document, "a", VISUALS));
    // Block 0 is the heading, so the section's one body block is number 1 both before and after.
    const QTextBlock Kept = Document->findBlockByNumber(1);
    EXPECT_EQ(Kept.text(), TextBefore);
    EXPECT_EQ(Kept.blockFormat(), Before);
    EXPECT_EQ(Kept.begin().fragment().charFormat(), CharBefore);
    const QTextBlock Opening = Kept.next();
    EXPECT_EQ(Opening.text().left(1), QString(QChar(0x200B)));
    EXPECT_EQ(import_flow::block_anchor_names(Opening), QStringList{"qz-vis-a"});
    // Each case has its own check: the level for the heading, the list for the item, and
    // alignment, size and weight for the centred 20pt bold paragraph.
    EXPECT_EQ(Opening.blockFormat().headingLevel(), 0);
    EXPECT_EQ(Opening.textList(), nullptr);
    EXPECT_EQ(Opening.blockFormat().alignment(), QTextBlockFormat().alignment());
    EXPECT_NE(Opening.begin().fragment().charFormat().fontPointSize(), 20.0);
    EXPECT_NE(Opening.begin().fragment().charFormat().fontWeight(), 700);
  }
}

TEST(ImportFlowVisuals, OneUndoStepRemovesThemAllAndADeletedAnchorAllowsASecondSet) {
  auto Document = test::html_document(heading("a", "A") + QStringLiteral("<p>Body</p>"));
  const QString Original = blocks(*Document);
  ASSERT_TRUE(import_flow::insert_section_visuals(*Document, "a", VISUALS));
  // The second call is refused even with different HTML, since the anchor decides and not the
  // content.
  EXPECT_FALSE(import_flow::insert_section_visuals(*Document, "a", QStringLiteral("<p>Other</p>")));
  // A single undo must take back the mark and both paragraphs; an insertion split into several
  // edit steps would leave some of them behind.
  Document->undo();
  EXPECT_EQ(blocks(*Document), Original);
  EXPECT_FALSE(import_flow::section_has_visuals(*Document, "a"));

  ASSERT_TRUE(import_flow::insert_section_visuals(*Document, "a", VISUALS));
  // Block 2 is the mark plus "Banner". Selecting one character from its start removes just the
  // zero-width space that carries the anchor, and the visuals stay.
  QTextCursor Anchor(Document->findBlockByNumber(2));
  Anchor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  Anchor.removeSelectedText();
  EXPECT_FALSE(import_flow::section_has_visuals(*Document, "a"));
  EXPECT_TRUE(import_flow::insert_section_visuals(*Document, "a", VISUALS));
  // Two banners: the first set, now unmarked, and the newly inserted one.
  EXPECT_EQ(blocks(*Document).count("Banner"), 2);
}

}  // namespace
}  // namespace qz
