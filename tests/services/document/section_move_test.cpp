/*
 * Checks section moves, heading renumbering and contents-row reordering on small documents built
 * from HTML. Tests find blocks by their text, pass their positions or handles to the functions
 * under test, then compare block texts, formats, anchors and tables with what is expected. A
 * return of false or 0 stands for "nothing changed", and several tests back that up by comparing
 * the HTML before and after. Renumbering runs after a move, because it numbers headings in the
 * order they then stand. The last tests also run page layout passes, since they depend on telling
 * a break set by a pass from one set by the writer.
 */
#include "services/document/section_move.h"
#include "core/qt_connect.h"

#include "core/guarded.h"
#include "support/text_documents.h"
#include "support/writers_break.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextTable>

#include <map>

namespace qz {
namespace {

using namespace section_move;
using test::block_texts;
using test::block_with_text;
using test::html_document;
using test::position_of;

QStringList texts_of(const std::vector<QTextBlock>& Blocks) {
  QStringList Texts;
  for (const QTextBlock& Block : Blocks) Texts << Block.text();
  return Texts;
}

// Collects names fragment by fragment: text without an anchor adds nothing, while an anchor split
// over two fragments would be listed twice. A one-name expectation therefore also shows that the
// anchor was neither lost nor doubled.
QStringList anchors_of(const QTextBlock& Block) {
  QStringList Names;
  for (auto It = Block.begin(); !It.atEnd(); ++It) Names << It.fragment().charFormat().anchorNames();
  return Names;
}

// Runs Change inside one edit block, as the Sections panel does, and checks that one undo gives
// back exactly the document it started from.
template <class Fn>
void expect_one_undo_step(QTextDocument& Document, Fn Change) {
  // The HTML carries formats as well as text, so a page break or heading level that undo failed to
  // restore shows up too.
  const QString Before = Document.toHtml();
  QTextCursor Cursor(&Document);
  // Edit blocks nest, so those opened inside Change join this outer one. The undo must come after
  // endEditBlock, when the whole group has become a single step.
  Cursor.beginEditBlock();
  Change();
  Cursor.endEditBlock();
  Document.undo();
  EXPECT_EQ(Document.toHtml(), Before);
}

// Front matter with two h1 headings, a title and a contents list, neither of which may count as a
// section. Tests append the body to it, which begins with a page break.
const QString FRONT = QStringLiteral(
    "<h1>Proposal title</h1><p style='page-break-after:always'>Asha Trust</p>"
    "<h1>Contents</h1><p>Summary 2</p>");

TEST(SectionBlocks, OnlyBodyHeadingsAtTheTopLevelAreSections) {
  // A page break opens a body here, but no heading follows it, so there are no sections and
  // nothing that could be moved.
  const auto Front = html_document(FRONT + QStringLiteral("<p style='page-break-before:always'>No heading</p>"));
  EXPECT_TRUE(top_level_section_blocks(*Front).empty());
  EXPECT_FALSE(move_section(*Front, 0, std::nullopt));

  // Two headings must drop out: the h1 holding only a zero-width space and the one reading "Table
  // of Contents". If the blank h1 counted, h1 would be the top level and the two h2 headings would
  // no longer be sections.
  const auto Imported = html_document(
      FRONT + QStringLiteral(
                  "<h2 style='page-break-before:always'>About Us</h2><h3>History</h3><h1>\u200B</h1><h2>Our Team</h2>"
                  "<h3>Table of Contents</h3>"));
  EXPECT_EQ(texts_of(body_heading_blocks(*Imported)),
            (QStringList{QStringLiteral("About Us"), QStringLiteral("History"), QStringLiteral("Our Team")}));
  EXPECT_EQ(texts_of(top_level_section_blocks(*Imported)),
            (QStringList{QStringLiteral("About Us"), QStringLiteral("Our Team")}));
}

TEST(SectionBlocks, SectionEndAndRemoveRange) {
  const auto Document =
      html_document(QStringLiteral("<h1>One</h1><h2>Two</h2><h3>Three</h3><p>x</p><h1>Four</h1><p>y</p>"));
  // "Two" is an h2, so the h3 "Three" stays inside it and the h1 "Four" ends it. With no such
  // heading after it, a section ends at characterCount() - 1, the position of the document's final
  // paragraph separator.
  EXPECT_EQ(section_end(*Document, block_with_text(*Document, QStringLiteral("Two"))),
            position_of(*Document, QStringLiteral("Four")));
  EXPECT_EQ(section_end(*Document, block_with_text(*Document, QStringLiteral("Four"))), Document->characterCount() - 1);
  // A plain paragraph has heading level 0, so even the h1 "Four" further down does not end its
  // range.
  EXPECT_EQ(section_end(*Document, block_with_text(*Document, QStringLiteral("x"))), Document->characterCount() - 1);

  // Removing the tail must not leave an empty last block, which would show as a trailing "|" in
  // the joined texts. Removing the head must likewise leave "Three" as the first block, with no
  // blank one before it.
  remove_range(*Document, position_of(*Document, QStringLiteral("Four")), Document->characterCount() - 1);
  EXPECT_EQ(block_texts(*Document), QStringLiteral("One|Two|Three|x"));
  remove_range(*Document, 0, position_of(*Document, QStringLiteral("Three")));
  EXPECT_EQ(block_texts(*Document), QStringLiteral("Three|x"));
}

TEST(SectionBlocks, PageBreakFlag) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  QTextBlockFormat Both;
  Both.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
  Cursor.setBlockFormat(Both);
  Cursor.insertText(QStringLiteral("Heading"));
  const QTextBlock Block = Document.firstBlock();
  EXPECT_TRUE(has_page_break_before(Block.blockFormat()));
  // Counted after the setup edits, so that a step added by the redundant call below would stand
  // out.
  const int Steps = Document.availableUndoSteps();
  set_page_break_before(Block, true);
  EXPECT_EQ(Document.availableUndoSteps(), Steps);  // already so: not touched
  set_page_break_before(Block, false);
  // Clearing the break leaves PageBreak_Auto, so the "always after" flag set above goes together
  // with the "always before" one.
  EXPECT_EQ(Document.firstBlock().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

TEST(MoveOrder, MovesOneIndexInFrontOfAnother) {
  // Each case holds the count, the index to move, the index to put it in front of, and the old
  // indices in their new order. {4, 3, 0} gives 3, 0, 1, 2. No target means the end, and so does a
  // target that is not among the other indices: the moving index itself, as in {5, 2, 2}, or one
  // out of range, as 7 of 3. {4, 1, 2} is already in place and gives the identity.
  const std::tuple<int, int, std::optional<int>, std::vector<int>> Cases[] = {
      {4, 3, 0, {3, 0, 1, 2}}, {4, 1, std::nullopt, {0, 2, 3, 1}}, {4, 1, 2, {0, 1, 2, 3}}, {5, 2, 2, {0, 1, 3, 4, 2}},
      {3, 0, 7, {1, 2, 0}},
  };
  for (const auto& [Count, Moving, Before, Expected] : Cases) EXPECT_EQ(move_order(Count, Moving, Before), Expected);
}

// Gives each test a fresh document with three h1 sections after the front matter. Sections 1 and 3
// carry page breaks and section 2 does not, so tests can tell a break that is passed on from one
// that stays. The h2, anchors, table, image and closing paragraph without a heading are there to
// show that a section travels with all its content.
class Moves : public ::testing::Test {
 protected:
  void SetUp() override {
    Document = html_document(
        FRONT +
        QStringLiteral(
            "<h1 style='page-break-before:always'><a name='qz-sec-intro'>1. Introduction</a></h1><p>Intro text</p>"
            "<h2>1.1 Context</h2><p>Context text</p>"
            "<h1><a name='qz-sec-budget'>2. Budget</a></h1><table><tr><td><a name='qz-vis-1'>Cell</a></td></tr></table>"
            "<p>After table</p>"
            "<h1 style='page-break-before:always'>3. Team</h1><p>Team text</p><p><img src='team.png' width='4' "
            "height='4'></p>"
            "<p>Annex without heading</p>"));
  }

  // Looks the text up on each call, because positions taken before a move no longer fit
  // afterwards. The text has to match the heading as it reads at that moment, number included.
  int at(const char* Text) const { return position_of(*Document, QString::fromUtf8(Text)); }

  std::unique_ptr<QTextDocument> Document;
};

TEST_F(Moves, LastSectionToTheFrontCarriesEverythingAfterIt) {
  // Section 3 runs to the end of the document, so the image, shown as U+FFFC, and the annex
  // paragraph go with it. The empty entry after "Cell" is a blank block that has to keep its place
  // before "After table".
  ASSERT_TRUE(move_section(*Document, at("3. Team"), at("1. Introduction")));
  EXPECT_EQ(
      block_texts(*Document),
      QStringLiteral("Proposal title|Asha Trust|Contents|Summary 2|3. Team|Team text|\uFFFC|Annex without heading|"
                     "1. Introduction|Intro text|1.1 Context|Context text|2. Budget|Cell||After table"));
  // The first section's page break passed to the section now first.
  EXPECT_TRUE(has_page_break_before(block_with_text(*Document, QStringLiteral("3. Team")).blockFormat()));
  EXPECT_FALSE(has_page_break_before(block_with_text(*Document, QStringLiteral("1. Introduction")).blockFormat()));
  // The annex was the document's last block and now stands directly before the introduction. The
  // two levels show that neither block took on the other's format where they meet.
  EXPECT_EQ(block_with_text(*Document, QStringLiteral("1. Introduction")).blockFormat().headingLevel(), 1);
  EXPECT_EQ(block_with_text(*Document, QStringLiteral("Annex without heading")).blockFormat().headingLevel(), 0);
  // Anchors and tables travel with their sections.
  EXPECT_EQ(anchors_of(block_with_text(*Document, QStringLiteral("1. Introduction"))),
            QStringList{QStringLiteral("qz-sec-intro")});
  EXPECT_EQ(anchors_of(block_with_text(*Document, QStringLiteral("Cell"))), QStringList{QStringLiteral("qz-vis-1")});
  // Text alone would also match if the cell had been flattened into a paragraph; a current table
  // proves that it is still a table.
  EXPECT_NE(QTextCursor(block_with_text(*Document, QStringLiteral("Cell"))).currentTable(), nullptr);
}

TEST_F(Moves, FirstSectionToTheEndLeavesNoTrailingBlock) {
  ASSERT_TRUE(move_section(*Document, at("1. Introduction"), std::nullopt));
  // The expected text ends with "Context text" and no further "|", so the move to the end adds no
  // blank block there.
  EXPECT_EQ(block_texts(*Document),
            QStringLiteral(
                "Proposal title|Asha Trust|Contents|Summary 2|2. Budget|Cell||After table|3. Team|Team text|\uFFFC|"
                "Annex without heading|1. Introduction|Intro text|1.1 Context|Context text"));
  // "2. Budget" had no break of its own; it receives the one that opened the body, and the
  // introduction gives it up.
  EXPECT_TRUE(has_page_break_before(block_with_text(*Document, QStringLiteral("2. Budget")).blockFormat()));
  EXPECT_FALSE(has_page_break_before(block_with_text(*Document, QStringLiteral("1. Introduction")).blockFormat()));
  // A break of its own on a later section stays.
  EXPECT_TRUE(has_page_break_before(block_with_text(*Document, QStringLiteral("3. Team")).blockFormat()));
}

TEST_F(Moves, WithoutABreakOnTheFirstSectionNoFlagChanges) {
  // With the opening break removed there is nothing to hand over, so the move must neither give
  // the new first section a break nor take the one that belongs to section 3.
  set_page_break_before(block_with_text(*Document, QStringLiteral("1. Introduction")), false);
  ASSERT_TRUE(move_section(*Document, at("2. Budget"), at("1. Introduction")));
  EXPECT_FALSE(has_page_break_before(block_with_text(*Document, QStringLiteral("2. Budget")).blockFormat()));
  EXPECT_FALSE(has_page_break_before(block_with_text(*Document, QStringLiteral("1. Introduction")).blockFormat()));
  EXPECT_TRUE(has_page_break_before(block_with_text(*Document, QStringLiteral("3. Team")).blockFormat()));
}

TEST_F(Moves, MovesThatChangeNothingLeaveTheDocumentUntouched) {
  const QString Before = Document->toHtml();
  const auto Headings = top_level_section_blocks(*Document);
  ASSERT_EQ(Headings.size(), 3u);
  // Besides the identity, each order here fails to be a permutation of the three headings: one
  // repeats an index, one is too short and one is empty. All are refused before anything is
  // edited.
  for (const std::vector<int>& Order : std::vector<std::vector<int>>{{0, 1, 2}, {0, 0, 1}, {0, 1}, {}}) {
    EXPECT_FALSE(reorder_sections(*Document, Headings, Order));
  }
  EXPECT_FALSE(move_section(*Document, at("1. Introduction"), at("2. Budget")));  // already in front of it
  EXPECT_FALSE(move_section(*Document, at("3. Team"), std::nullopt));             // already last
  EXPECT_FALSE(move_section(*Document, at("Intro text"), std::nullopt));          // not a heading
  EXPECT_FALSE(move_section(*Document, at("1.1 Context"), std::nullopt));         // not top level
  // The target has to be a top-level section heading as well, and "Cell" is text in a table.
  EXPECT_FALSE(move_section(*Document, at("2. Budget"), at("Cell")));
  EXPECT_EQ(Document->toHtml(), Before);
}

TEST_F(Moves, AMoveWithItsRenumberingIsOneUndoStep) {
  // A failed ASSERT returns from the lambda only, so the helper still closes its edit block. After
  // the move the headings read 1, 3, 2, and two of them need a new number.
  expect_one_undo_step(*Document, [&] {
    ASSERT_TRUE(move_section(*Document, at("3. Team"), at("2. Budget")));
    EXPECT_EQ(renumber_sections(*Document), 2);
  });
  expect_one_undo_step(*Document, [&] { ASSERT_TRUE(move_section(*Document, at("1. Introduction"), std::nullopt)); });
}

TEST(Renumbering, FollowsTheNewOrderWhenEverySectionCarriesAnAppNumber) {
  const auto Document =
      html_document(QStringLiteral("<h1>1. Introduction</h1><h2>2.1 Context</h2><h1>2. Budget</h1>"
                                   "<h1>3. Team</h1>"));
  ASSERT_TRUE(move_section(*Document, position_of(*Document, QStringLiteral("3. Team")), 0));
  // The order after the move is 3, 1, 2, so all three top-level headings change. The h2 "2.1
  // Context" is not counted and keeps its text, and a second run finds nothing left to do.
  EXPECT_EQ(renumber_sections(*Document), 3);
  EXPECT_EQ(texts_of(top_level_section_blocks(*Document)),
            (QStringList{QStringLiteral("1. Team"), QStringLiteral("2. Introduction"), QStringLiteral("3. Budget")}));
  EXPECT_TRUE(block_with_text(*Document, QStringLiteral("2.1 Context")).isValid());
  EXPECT_EQ(renumber_sections(*Document), 0);

  // Non-breaking spaces before and after the number are accepted and replaced by the plain form,
  // so the second heading becomes "2. Budget". The first already has its right number and is not
  // counted.
  const auto Spaced = html_document(QStringLiteral("<h1>1. Intro</h1><h1>&nbsp; 7.&nbsp;&nbsp; Budget</h1>"));
  EXPECT_EQ(renumber_sections(*Spaced), 1);
  EXPECT_EQ(texts_of(top_level_section_blocks(*Spaced)).last(), QStringLiteral("2. Budget"));
}

TEST(Renumbering, LeavesAFundersOwnLabelsAlone) {
  // One heading outside the "number, dot, space" form stops renumbering for the whole document.
  // The neighbours, 2 and 1, are out of order and would otherwise change. The labels cover a
  // letter first, no number, three digits, no space after the dot and a two-part number.
  for (const char* Odd : {"A1 Scope", "Scope", "100. Annex", "1.Intro", "1.2 Scope"}) {
    const auto Document = html_document(QStringLiteral("<h1>2. Budget</h1><h1>") + QString::fromUtf8(Odd) +
                                        QStringLiteral("</h1><h1>1. Team</h1>"));
    const QString Before = Document->toHtml();
    EXPECT_EQ(renumber_sections(*Document), 0) << Odd;
    EXPECT_EQ(Document->toHtml(), Before) << Odd;
  }
}

TEST(Renumbering, TheNewTextTakesTheNumbersFormat) {
  // Only the number is bold at first. Every fragment of the rewritten heading must be bold,
  // including "Budget", while the block keeps its heading level.
  const auto Document = html_document(QStringLiteral("<h1>1. Intro</h1><h1><b>5. </b>Budget</h1>"));
  EXPECT_EQ(renumber_sections(*Document), 1);
  const QTextBlock Heading = block_with_text(*Document, QStringLiteral("2. Budget"));
  ASSERT_TRUE(Heading.isValid());
  for (auto It = Heading.begin(); !It.atEnd(); ++It) EXPECT_EQ(It.fragment().charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(Heading.blockFormat().headingLevel(), 1);
}

class ContentsReorder : public ::testing::Test {
 protected:
  void load(const QStringList& Names) {
    QString Html = QStringLiteral("<h1>Contents</h1><table>");
    for (const QString& Name : Names) {
      // arg() replaces every %1 at once, so the name "A" gives the anchor qz-toc-A, the text "A"
      // and the second cell "p. A".
      Html += QStringLiteral("<tr><td><a name='qz-toc-%1'>%1</a></td><td>p. %1</td></tr>").arg(Name);
    }
    Html += QStringLiteral("</table><h1 style='page-break-before:always'>Body</h1>");
    Document = html_document(Html);
  }
  // Joins both cells of each row, as in "A/p. A", so a row whose cells were separated would be
  // noticed. The block after the Contents heading lies in the first cell, which is how the table
  // is found.
  QStringList first_column() const {
    const QTextTable* Table = QTextCursor(block_with_text(*Document, QStringLiteral("Contents")).next()).currentTable();
    QStringList Texts;
    for (int Row = 0; Row < Table->rows(); ++Row) {
      Texts << Table->cellAt(Row, 0).firstCursorPosition().block().text() + QLatin1Char('/') +
                   Table->cellAt(Row, 1).firstCursorPosition().block().text();
    }
    return Texts;
  }
  // The map is copied into the returned function, so it may outlive the argument. A row whose text
  // is not in the map gets no key.
  RowKey keys(std::map<QString, int> Keys) const {
    return [Keys](const QTextBlock& Block) -> std::optional<int> {
      const auto Found = Keys.find(Block.text());
      return Found == Keys.end() ? std::nullopt : std::optional<int>(Found->second);
    };
  }

  std::unique_ptr<QTextDocument> Document;
};

TEST_F(ContentsReorder, RowsMoveWholeIntoKeyOrder) {
  load({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
  // The order is checked inside the change, since the helper undoes it afterwards. Keys 10, 20 and
  // 30 give C, D, A, and B, which has no key, goes last.
  expect_one_undo_step(*Document, [&] {
    EXPECT_TRUE(reorder_contents_rows(
        *Document, keys({{QStringLiteral("A"), 30}, {QStringLiteral("C"), 10}, {QStringLiteral("D"), 20}})));
    EXPECT_EQ(first_column(), (QStringList{QStringLiteral("C/p. C"), QStringLiteral("D/p. D"), QStringLiteral("A/p. A"),
                                           QStringLiteral("B/p. B")}));
    EXPECT_EQ(anchors_of(block_with_text(*Document, QStringLiteral("C"))), QStringList{QStringLiteral("qz-toc-C")});
  });
}

TEST_F(ContentsReorder, EqualKeysKeepTheirOrderAndRowsInPlaceAreNotTouched) {
  load({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
  const QTextTable* Table = QTextCursor(block_with_text(*Document, QStringLiteral("A"))).currentTable();
  // Taken before any change, these bound the stretch that rows 1 and 2 occupy.
  const int RowOneStart = Table->cellAt(1, 0).firstPosition();
  const int RowThreeStart = Table->cellAt(3, 0).firstPosition();
  std::vector<int> Changed;
  Document->documentLayout();  // the document reports its changes only once it has a layout
  // The direct connection runs the handler within the edit itself, so Changed is complete by the
  // time reorder_contents_rows returns.
  qz::connect(Document.get(), &QTextDocument::contentsChange, Document.get(), [&Changed](int Position, int, int) {
    guarded(QStringLiteral("test contents change"), [&] { Changed.push_back(Position); });
  }, Qt::DirectConnection);
  EXPECT_TRUE(reorder_contents_rows(*Document, keys({{QStringLiteral("A"), 5},
                                                     {QStringLiteral("B"), 9},
                                                     {QStringLiteral("C"), 9},
                                                     {QStringLiteral("D"), 9}})) == false);
  EXPECT_TRUE(Changed.empty());
  // Keys 1, 7, 5, 9 only require B and C to trade places. Every reported change must start at or
  // after row 1 and before row 3, which leaves A and D alone.
  EXPECT_TRUE(reorder_contents_rows(
      *Document,
      keys({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 7}, {QStringLiteral("C"), 5}, {QStringLiteral("D"), 9}})));
  EXPECT_EQ(first_column(), (QStringList{QStringLiteral("A/p. A"), QStringLiteral("C/p. C"), QStringLiteral("B/p. B"),
                                         QStringLiteral("D/p. D")}));
  ASSERT_FALSE(Changed.empty());
  for (int Position : Changed) {
    EXPECT_GE(Position, RowOneStart);
    EXPECT_LT(Position, RowThreeStart);
  }
}

TEST(ContentsRowOrder, NothingToReorder) {
  // Neither document has contents rows: in the first the table stands under "Body" with no
  // Contents heading, in the second Contents is followed by paragraphs.
  const auto NoContents =
      html_document(QStringLiteral("<h1>Body</h1><table><tr><td>x</td></tr><tr><td>y</td></tr></table>"));
  EXPECT_FALSE(reorder_contents_rows(*NoContents, [](const QTextBlock&) { return std::optional<int>(1); }));
  const auto Paragraphs = html_document(QStringLiteral("<h1>Contents</h1><p>A</p><p>B</p><h1>Body</h1>"));
  EXPECT_FALSE(reorder_contents_rows(*Paragraphs, [](const QTextBlock&) { return std::optional<int>(1); }));
}

// Three sections, "1. Aims" with its writer's break before it after a title and Intro lines,
// "2. Work" with Fill lines, then "3. Results": laid out on small pages, with the first Fill that
// has the page rules break before the heading reading Broken (kept with what follows it, at a
// page's foot) whatever the fonts, then a pass of Tracker over it. False when no Fill does.
bool write_sections_broken_before(QTextDocument& Document, print_layout::PageRuleTracker& Tracker, int Intro,
                                  bool IsAimsBroken, const QString& Broken) {
  for (int Fill = 0; Fill < 60; ++Fill) {
    const char* const AimsStyle = IsAimsBroken ? " style='page-break-before:always'" : "";
    // setHtml replaces the whole document, so each try starts without the breaks of the last one,
    // and the small pages are set up again after it. Fill lines stand before "3. Results" but
    // after "1. Aims", so they push only the later heading down the page.
    Document.setHtml(QStringLiteral("<p>Proposal</p>") + test::lines_html(QStringLiteral("Intro line"), Intro) +
                     QStringLiteral("<h1%1>1. Aims</h1>").arg(AimsStyle) +
                     test::lines_html(QStringLiteral("Aims line"), 3) + test::heading_html(QStringLiteral("2. Work")) +
                     test::lines_html(QStringLiteral("Work line"), Fill) +
                     test::heading_html(QStringLiteral("3. Results")) +
                     test::lines_html(QStringLiteral("Results line"), 6));
    test::set_up_small_pages(Document);
    test::whole_page_pass(Document);
    if (!test::is_pass_break_before(block_with_text(Document, Broken))) continue;
    // The tracker sees only the document that fits, not the failed tries. The break is tested
    // again because the caller relies on the state after the tracker's pass.
    Tracker.lay_out_pages(Document);
    return test::is_pass_break_before(block_with_text(Document, Broken));
  }
  return false;
}

// A section whose heading the page rules break before (at a page's foot) moved to the front
// takes the writer's break that opened the first section: the break was there already, the pass's,
// and the move left it so, marked as the pass's. It went at the next pass, or with the save, and
// the section ran on from the title in the editor, the saved proposal and the export. It is the
// writer's now, through the passes, an edit, the save, the reopening and the export.
TEST(SectionMoveBreaks, ASectionMovedToTheFrontKeepsTheWritersBreakWhereThePassBrokeBeforeIt) {
  QTextDocument Document;
  print_layout::PageRuleTracker Tracker;
  ASSERT_TRUE(write_sections_broken_before(Document, Tracker, 0, true, QStringLiteral("3. Results")));
  ASSERT_TRUE(move_section(Document, block_with_text(Document, QStringLiteral("3. Results")).position(),
                           block_with_text(Document, QStringLiteral("1. Aims")).position()));
  // The new order 3, 1, 2 is renumbered, so from here on the headings are found as "1. Results"
  // and "2. Aims".
  renumber_sections(Document);
  EXPECT_EQ(top_level_section_blocks(Document).front().text(), QStringLiteral("1. Results"));
  EXPECT_FALSE(test::is_breaks_before(block_with_text(Document, QStringLiteral("2. Aims")))) << "the break passed on";
  test::expect_writers_break_stays(Document, Tracker, QStringLiteral("1. Results"));
}

// A first section that only the page rules break before (its heading at a page's foot) has no
// writer's break to pass on: a move gives the section now first none of the writer's, which
// would have stayed for good and opened a page after the intro the writer never asked for.
TEST(SectionMoveBreaks, ABreakThePassSetBeforeTheFirstSectionIsNotPassedOnAsTheWriters) {
  QTextDocument Document;
  print_layout::PageRuleTracker Tracker;
  bool IsBroken = false;
  // Only lines before "1. Aims" can move it towards a page's foot, so the intro length has to vary
  // here; the Fill lines tried inside the helper come after it.
  for (int Intro = 0; Intro < 40 && !IsBroken; ++Intro)
    IsBroken = write_sections_broken_before(Document, Tracker, Intro, false, QStringLiteral("1. Aims"));
  ASSERT_TRUE(IsBroken);
  ASSERT_TRUE(move_section(Document, block_with_text(Document, QStringLiteral("2. Work")).position(),
                           block_with_text(Document, QStringLiteral("1. Aims")).position()));
  EXPECT_FALSE(test::is_writers_break_before(block_with_text(Document, QStringLiteral("2. Work"))));
  Tracker.lay_out_pages(Document);
  // Takes out the breaks that the passes computed. The document was written without any page break
  // style, so a break still found on any block could only have come from the move.
  print_layout::clear_computed_layout(Document);
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    EXPECT_FALSE(test::is_breaks_before(Block)) << Block.text().toStdString() << ": no break of the writer's";
}

}  // namespace
}  // namespace qz
