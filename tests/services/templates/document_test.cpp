/*
 * Checks the contents table, first as HTML and then as rows in a QTextDocument whose page numbers
 * are filled in later. contents_table_html marks each heading with a numbered anchor and leaves
 * its number cell blank. refresh_contents_numbers then matches the rows to headings further down,
 * asks a callback for each page and returns how many cells it changed. The page callbacks here are
 * fakes, so no layout is needed.
 */
#include "services/templates/document.h"

#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextTable>

#include <map>

namespace qz {
namespace {

using template_document::contents_table_html;
using template_document::refresh_contents_numbers;
using test::html_document;

// The number shown in each row's right-hand cell, zero-width spaces removed.
QStringList numbers_of(const QTextDocument& Document) {
  QStringList Numbers;
  for (const auto& [Block, Text] : template_document::contents_rows(Document)) {
    QTextTable* Table = QTextCursor(Block).currentTable();
    // The row comes from the position of the anchored block, and the number is taken from the last
    // column, so tables with more than two columns work too. This relies on each block from
    // contents_rows lying inside a table.
    const QTextTableCell Cell = Table->cellAt(Table->cellAt(Block.position()).row(), Table->columns() - 1);
    QTextCursor Select = Cell.firstCursorPosition();
    // Moving the cursor with KeepAnchor from the first to the last position selects the text of
    // this cell alone.
    Select.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    Numbers << Select.selectedText().remove(QChar(0x200B));
  }
  return Numbers;
}

// Pages by heading text, for a page-of-block function.
template_document::PageOfBlock pages(std::map<QString, int> ByText) {
  // The map is copied into the lambda, so the function outlives the call. at() throws for a
  // heading that is not listed, which makes an unexpected lookup fail the test.
  return [ByText](const QTextBlock& Block) { return ByText.at(Block.text()); };
}

TEST(ContentsTableHtml, WritesOneAnchoredRowPerHeadingWithEscapedText) {
  EXPECT_EQ(contents_table_html({}),
            QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\"></table>"));
  // Anchors count from 0. The number cell holds a zero-width space until a page is known, and
  // numbers_of strips it so that such a cell reads as empty.
  EXPECT_EQ(contents_table_html({QStringLiteral("Aims")}),
            QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\"><tr><td "
                           "style=\"padding:3px 0px;\"><p style=\"margin:0px;\"><a name=\"qz-contents-0\">Aims</a></p>"
                           "</td><td width=\"12%\" style=\"padding:3px 0px;\"><p align=\"right\" "
                           "style=\"margin:0px;\">\u200B</p></td></tr></table>"));
  const QString Tricky = QStringLiteral("R&D <\"Phase\"> 'one'");
  const QString Html = contents_table_html({Tricky, QStringLiteral("Budget")});
  EXPECT_TRUE(Html.contains(QStringLiteral("R&amp;D &lt;&quot;Phase&quot;&gt; &#x27;one&#x27;")));
  EXPECT_TRUE(Html.contains(QStringLiteral("qz-contents-1")));
  const auto Document = html_document(Html);
  const auto Rows = template_document::contents_rows(*Document);
  ASSERT_EQ(Rows.size(), 2u);
  // Reading the escaped HTML back into a document must give the original heading, quotes and
  // ampersand included.
  EXPECT_EQ(Rows[0].second, Tricky);
  EXPECT_TRUE(template_document::has_contents_table(*Document));
  EXPECT_FALSE(template_document::has_contents_table(*html_document(QStringLiteral("<p>Text</p>"))));
}

TEST(RefreshContentsNumbers, NumbersRowsFromTheHeadingsAfterTheTable) {
  const QString Html = QStringLiteral("<h1>Aims</h1><h1>Contents</h1>") +
                       contents_table_html({QStringLiteral("Aims"), QStringLiteral("2. Budget"),
                                            QStringLiteral("Gone"), QStringLiteral("Team")}) +
                       QStringLiteral("<h1>Aims</h1><p>x</p><h2>3. Budget</h2><h1>Team</h1><h1>Team</h1>");
  const auto Document = html_document(Html);
  // The first "Aims" stands before the table and is never a target; "2. Budget" finds "3. Budget"
  // by its section key; the first of two "Team" headings counts; a page below 1 is written as 1.
  std::map<QString, int> Pages{{QStringLiteral("Aims"), 3}, {QStringLiteral("3. Budget"), 5},
                               {QStringLiteral("Team"), -2}, {QStringLiteral("Contents"), 9}};
  // The flag follows calls, not blocks: the first question about "Team" gives -2 and a later one
  // 99, so using the second heading would show up as 99.
  bool IsFirstTeam = true;
  const auto PageOf = [&](const QTextBlock& Block) {
    if (Block.text() == QStringLiteral("Team")) {
      const int Page = IsFirstTeam ? Pages.at(Block.text()) : 99;
      IsFirstTeam = false;
      return Page;
    }
    return Pages.at(Block.text());
  };
  // Three of the four rows change. "Gone" has no heading after the table, so its cell stays blank.
  EXPECT_EQ(refresh_contents_numbers(*Document, PageOf), 3);
  EXPECT_EQ(numbers_of(*Document),
            (QStringList{QStringLiteral("3"), QStringLiteral("5"), QString(), QStringLiteral("1")}));
  // The three cell changes share a single undo step, so one undo takes back the whole refresh.
  EXPECT_EQ(test::undo_steps(*Document), 1);
  // Nothing moved: no cell is rewritten and no undo step is added.
  IsFirstTeam = true;
  EXPECT_EQ(refresh_contents_numbers(*Document, PageOf), 0);
  EXPECT_EQ(test::undo_steps(*Document), 1);
}

TEST(RefreshContentsNumbers, SkipsSingleColumnRowsAndWritesTheLastColumn) {
  const auto Document = html_document(
      QStringLiteral("<table><tr><td><a name='qz-contents-0'>Aims</a></td><td>x</td><td> 4 </td></tr></table>"
                     "<table><tr><td><a name='qz-contents-1'>Aims</a></td></tr></table><h1>Aims</h1>"));
  // The cell holds " 4 " and still counts as equal to 4, so nothing is written. The second table
  // has one column and therefore no separate cell for a number.
  EXPECT_EQ(refresh_contents_numbers(*Document, pages({{QStringLiteral("Aims"), 4}})), 0);
  EXPECT_EQ(refresh_contents_numbers(*Document, pages({{QStringLiteral("Aims"), 6}})), 1);
  EXPECT_EQ(numbers_of(*Document).at(0), QStringLiteral("6"));
  // With an empty page map any lookup would throw, so this also shows that no page is asked for
  // when there is no contents table.
  EXPECT_EQ(refresh_contents_numbers(*html_document(QStringLiteral("<h1>Aims</h1>")), pages({})), 0);
}

}  // namespace
}  // namespace qz
