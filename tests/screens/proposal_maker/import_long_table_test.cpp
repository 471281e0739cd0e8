// A long work plan imported from Word, as the writer sees it in the editor straight after the
// import and once the proposal is opened again: no row that fits on a page stands on two, and
// nothing of what keeps the rows whole is stored.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextDocument>
#include <QTimer>

#include <memory>
#include <string>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "support/long_table_docx.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/table_row_pages.h"
#include "support/wait.h"

namespace qz {
namespace {

using test::probe;

class ImportedLongTableTest : public test::ImportStartTest {
 protected:
  QTextDocument& document() const { return *probe(*Screen).editor()->document(); }
  // Once the editor's page rules have kept every row whole, which follows a moment after the text
  // comes in: the rows it still splits otherwise.
  std::vector<test::SplitRow> rows_split_once_settled() const {
    test::wait_until([&] { return test::split_rows(document()).empty(); }, test::GENEROUS_WAIT_MS);
    return test::split_rows(document());
  }
};

TEST_F(ImportedLongTableTest, NoRowThatFitsOnAPageIsSplitAfterTheImportOrAReopen) {
  Screen->show();
  const QString Path = Dir.filePath(QStringLiteral("work-plan.docx"));
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::long_table_docx());
  }
  ASSERT_TRUE(import(Path));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  std::vector<test::SplitRow> Split = rows_split_once_settled();
  EXPECT_TRUE(Split.empty()) << "straight after the import: " << test::describe(Split);
  EXPECT_GE(document().pageCount(), 5);
  const int Pages = document().pageCount();

  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  EXPECT_FALSE(Proposals.get_by_id(Id)->ContentHtml.contains(QStringLiteral("padding-bottom")))
      << "the space that keeps the rows whole is stored";

  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  ASSERT_TRUE(test::wait_until([&] { return !Screen->is_reading_text(); }, test::GENEROUS_WAIT_MS));
  Split = rows_split_once_settled();
  EXPECT_TRUE(Split.empty()) << "opened again: " << test::describe(Split);
  EXPECT_EQ(document().pageCount(), Pages) << "the pages opened again";
}

}  // namespace
}  // namespace qz
