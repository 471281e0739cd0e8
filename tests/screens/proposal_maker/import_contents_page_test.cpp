// What an imported file's first page becomes straight after the import, in the editor and in the
// stored text: a word processor's table of contents becomes the proposal's own Contents page,
// listing the same entries without the source's page numbers, and a short text without headings
// keeps its own words.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <string>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "services/document/contents_page.h"
#include "support/contents_docx.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/wait.h"

namespace qz {
namespace {

using test::ImportStartTest;
using test::probe;

// The text of every block holding a row anchor of the import's Contents page, in document order.
QStringList contents_rows(const QTextDocument& Document) {
  QStringList Rows;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      for (const QString& Name : It.fragment().charFormat().anchorNames())
        if (Name.startsWith(QLatin1String(contents_page::IMPORT_ANCHOR_PREFIX))) {
          Rows << Block.text();
          break;
        }
  Rows.removeDuplicates();
  return Rows;
}

// What the test reads of one document: its Contents heading, its rows, and the faults.
void expect_own_contents_page(const QTextDocument& Document, const QString& Title, const QStringList& Entries,
                              bool HasCover, const std::string& Which) {
  SCOPED_TRACE(Which);
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  EXPECT_EQ(Pages.size(), 1u) << "one Contents page";
  if (Pages.size() == 1) {
    EXPECT_EQ(Pages.front().Kind.toStdString(), contents_page::CONTENTS_KIND_IMPORT);
    EXPECT_GE(Pages.front().HeadingPosition, 0) << "the page has its heading";
    const QTextBlock Heading = Document.findBlock(Pages.front().HeadingPosition);
    EXPECT_EQ(Heading.text().toStdString(), Title.toStdString());
    EXPECT_NE(Heading.blockFormat().headingLevel(), 0);
    EXPECT_EQ(Pages.front().Start > 0, HasCover) << "the page follows the cover, or opens the proposal";
  }
  const QStringList Rows = contents_rows(Document);
  EXPECT_EQ(Rows.size(), Entries.size()) << "rows of the Contents page";
  EXPECT_TRUE(Rows == Entries) << "first row " << (Rows.isEmpty() ? std::string() : Rows.front().toStdString());
  const QString Text = Document.toPlainText();
  EXPECT_LE(Text.count(QStringLiteral("Riverbank Trust")), 1) << "the organisation's name is repeated";
  // A row of the source as it was: the entry, a tab and its page number.
  static const QRegularExpression SourceRow(QStringLiteral("Activity area \\d+[ \\t]+\\d+"));
  EXPECT_FALSE(SourceRow.match(Text).hasMatch()) << SourceRow.match(Text).captured(0).toStdString();
  // The first entry stands twice, as a row and as its heading: no other block holds it.
  int Holding = 0;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    if (Block.text() == Entries.front()) ++Holding;
  EXPECT_EQ(Holding, 2) << "blocks holding the first entry";
}

struct ContentsCase {
  const char* Name;
  test::ContentsDocx Shape;
};

void PrintTo(const ContentsCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ImportedContentsPageTest : public ImportStartTest, public ::testing::WithParamInterface<ContentsCase> {
 protected:
  QTextDocument& document() const { return *probe(*Screen).editor()->document(); }
};

TEST_P(ImportedContentsPageTest, BecomesTheProposalsOwnContentsPage) {
  const test::ContentsDocx& Shape = GetParam().Shape;
  const QString Path = Dir.filePath(QString::fromLatin1(GetParam().Name) + QStringLiteral(".docx"));
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::contents_docx(Shape));
  }
  Screen->show();
  ASSERT_TRUE(import(Path));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  const QString Title = Shape.Maker == test::ContentsMaker::Word ? QStringLiteral("Contents")
                                                                  : QStringLiteral("Table of Contents");
  const QStringList Entries = test::contents_entries(Shape.Rows);
  expect_own_contents_page(document(), Title, Entries, Shape.HasCover, "the editor straight after the import");
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->ContentHtml);
  expect_own_contents_page(Stored, Title, Entries, Shape.HasCover, "the stored text");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ImportedContentsPageTest,
    ::testing::Values(ContentsCase{"WordFewRows", {test::ContentsMaker::Word, 10, false}},
                      ContentsCase{"WordFewRowsAfterACover", {test::ContentsMaker::Word, 10, true}},
                      ContentsCase{"WordOverAThousandRows", {test::ContentsMaker::Word, 1360, false}},
                      ContentsCase{"OfficeSuiteFewRows", {test::ContentsMaker::OfficeSuite, 6, false}}),
    [](const ::testing::TestParamInfo<ContentsCase>& Info) { return std::string(Info.param.Name); });

// A file of one page without a heading is no title page: its first line stays its own, neither
// the proposal's title nor the organisation's name.
TEST_F(ImportStartTest, OnePageTextWithoutHeadingsKeepsItsFirstParagraph) {
  const QString Path = Dir.filePath(QStringLiteral("summary.doc"));
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n\\pard Hello {\\b Project Summary}\\par\n"
               "\\pard This is an RTF proposal.\\par\n}\n");
  }
  Screen->show();
  ASSERT_TRUE(import(Path));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->ContentHtml);
  const QTextDocument* Shown = probe(*Screen).editor()->document();
  for (const QTextDocument* Document : {Shown, static_cast<const QTextDocument*>(&Stored)}) {
    SCOPED_TRACE(Document == &Stored ? "the stored text" : "the editor straight after the import");
    EXPECT_EQ(Document->firstBlock().text().toStdString(), "Hello Project Summary");
    EXPECT_EQ(Document->firstBlock().next().text().toStdString(), "This is an RTF proposal.");
    EXPECT_FALSE(Document->toPlainText().contains(QStringLiteral("Riverbank Trust")));
  }
}

}  // namespace
}  // namespace qz
