// A long work plan imported from Word, as the writer sees it in the editor straight after the
// import and once the proposal is opened again: no row that fits on a page stands on two, and
// nothing of what keeps the rows whole is stored.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_document.h"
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

// Straight after the import, while the model has written nothing yet, the work plan's cells keep
// the source's words without its figures: no activity's number, month or count of the source's
// goes into the new proposal unless the writer puts it there.
TEST_F(ImportedLongTableTest, TheWorkPlansCellsKeepTheSourcesWordsWithoutItsFigures) {
  Screen->show();
  constexpr int ROWS = 30;
  const QString Path = Dir.filePath(QStringLiteral("work-plan.docx"));
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::long_table_docx(ROWS));
  }
  ASSERT_TRUE(import(Path));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  const QTextTable* Plan = nullptr;
  for (QTextBlock Block = document().begin(); Block.isValid() && Plan == nullptr; Block = Block.next())
    Plan = QTextCursor(Block).currentTable();
  ASSERT_NE(Plan, nullptr);
  ASSERT_EQ(Plan->rows(), ROWS + 1);
  ASSERT_EQ(Plan->columns(), 3);
  const auto cell = [Plan](int Row, int Column) {
    const QTextTableCell Cell = Plan->cellAt(Row, Column);
    QTextCursor Text = Cell.firstCursorPosition();
    Text.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return Text.selectedText().toStdString();
  };
  EXPECT_EQ(cell(0, 0), "Activity");
  for (int Row = 1; Row <= ROWS; ++Row) {
    SCOPED_TRACE("row " + std::to_string(Row));
    EXPECT_EQ(cell(Row, 0), "Activity");
    const std::string Who = Row % 3 == 0   ? "Training session number for local farmers, young people and women"
                            : Row % 3 == 1 ? "Meeting with partners"
                                           : "Visit";
    EXPECT_EQ(cell(Row, 1), Who);
    EXPECT_EQ(cell(Row, 2), "Month");
  }
}

// Exported straight after the import, while the sections still wait for the model: the PDF's
// last sheet holds text, whichever of its lines the table's length brings to the foot of a page.
// Twenty-two lengths walk the end of the text down a whole page at either margin, so the empty
// writing places of the last section meet the foot at every place they can.
TEST_F(ImportedLongTableTest, ThePdfEndsOnASheetThatHoldsTextAtEveryLengthOfTheTable) {
  Screen->show();
  for (const int Margins : {567, 1440}) {
    for (int Rows = 150; Rows < 172; ++Rows) {
      SCOPED_TRACE("rows " + std::to_string(Rows) + ", margins " + std::to_string(Margins) + " twips");
      const QString Path = Dir.filePath(QStringLiteral("work-plan-%1-%2.docx").arg(Rows).arg(Margins));
      {
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(test::long_table_docx(Rows, Margins));
      }
      ASSERT_TRUE(import(Path));
      ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
          << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
      ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
      const std::optional<Proposal> Stored = Proposals.get_by_id(*Screen->open_proposal().record()->Id);
      ASSERT_TRUE(Stored.has_value());
      const QString Pdf = Dir.filePath(QStringLiteral("work-plan.pdf"));
      PdfExporter().export_(*Stored, Pdf);
      const auto Printed = PdfDocument::open(Pdf);
      ASSERT_NE(Printed, nullptr);
      // The last text the import prints is the heading of the section that waits last.
      const int Last = Printed->page_count() - 1;
      EXPECT_TRUE(Printed->page_text(Last).contains(QStringLiteral("Sustainability")))
          << "sheet " << Last + 1 << " of " << Last + 1 << " holds: " << Printed->page_text(Last).simplified().toStdString();
    }
  }
}

}  // namespace
}  // namespace qz
