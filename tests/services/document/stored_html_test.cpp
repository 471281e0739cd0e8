#include "services/document/stored_html.h"

#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace qz {
namespace {

// The height of each table of Document, laid out 600 px wide, in document order.
std::vector<double> table_heights(QTextDocument& Document) {
  Document.setTextWidth(600);
  std::vector<double> Heights;
  QTextTable* Last = nullptr;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    QTextTable* Table = QTextCursor(Block).currentTable();
    if (Table == nullptr || Table == Last) continue;
    Last = Table;
    Heights.push_back(Document.documentLayout()->frameBoundingRect(Table).height());
  }
  return Heights;
}

// A rule as an import draws it, a one-cell table two pixels tall, beside empty cells of a plain
// table and a rule inside a table's cell: read back from the stored HTML, every table is as tall as
// in the document it was written from, and so after the text read back is stored and read again.
TEST(StoredHtml, TablesReadBackAsTallAsTheyWereWritten) {
  const QString Rule = QStringLiteral(
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"72%\"><tr><td bgcolor=\"#000000\">"
      "<p style=\"font-size:2px; line-height:2px; margin:0px;\"></p></td></tr></table>");
  const auto Document = test::dejavu_document(
      QStringLiteral("<p>Form</p>") + Rule +
      QStringLiteral("<table border=\"1\"><tr><td></td><td>Name</td></tr><tr><td>Year</td><td></td></tr></table>"
                     "<table border=\"1\"><tr><td>Signed</td><td>") +
      Rule + QStringLiteral("</td></tr></table>") + Rule + QStringLiteral("<p>End</p>"));
  const QString Stored = stored_html::write(*Document);
  const auto Read = test::dejavu_document(Stored);
  EXPECT_EQ(table_heights(*Read), table_heights(*Document));
  EXPECT_EQ(Read->toPlainText(), Document->toPlainText());
  const auto ReadAgain = test::dejavu_document(stored_html::write(*Read));
  EXPECT_EQ(table_heights(*ReadAgain), table_heights(*Document));
}

// Without a cell paragraph of a height of its own, the stored HTML is the toolkit's own.
TEST(StoredHtml, WritesTheToolkitsHtmlWhenNoCellParagraphHasAHeightOfItsOwn) {
  const auto Document = test::dejavu_document(
      QStringLiteral("<p>Form</p><table border=\"1\"><tr><td></td><td>Name</td></tr></table><p>End</p>"));
  EXPECT_EQ(stored_html::write(*Document), Document->toHtml());
}

}  // namespace
}  // namespace qz
