#include "services/document/print_layout.h"

#include "core/qt_connect.h"
#include "models/proposal.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_layout_tracker.h"
#include "services/document/print_page_rule_pass.h"
#include "services/import/plan/section_map.h"
#include "services/import/writing/pipeline.h"
#include "support/fonts.h"
#include "support/long_table_docx.h"
#include "support/page_rule_input.h"
#include "support/page_rule_state.h"
#include "support/pdf_pages.h"
#include "support/proposal_ai_fixture.h"
#include "support/proposal_shapes.h"
#include "support/table_row_pages.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFont>
#include <QStringList>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRectF>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::print_layout {
namespace {

// The stored text of the long work plan imported as a proposal.
QString imported_long_table_html(const QTemporaryDir& Dir) {
  const QString Path = Dir.filePath(QStringLiteral("work-plan.docx"));
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly)) return {};
  File.write(test::long_table_docx());
  File.close();
  ImportAnalysis Analysis = import_pipeline::analyse_import(Path);
  return import_pipeline::prepare_import(Analysis, QStringLiteral("proposal"),
                                         build_org_outline(OrgContext{test::full_profile()}))
      .Build.Html;
}

// The print copy of Record painted into a PDF as the export paints it, laid out as printed.
std::unique_ptr<QTextDocument> exported(const Proposal& Record, const QString& Path) {
  std::unique_ptr<QTextDocument> Copy;
  test::paginate_as_pdf(Record, Path, Copy);
  return Copy;
}

class TableRowsKeptWhole : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(test::register_dejavu_fonts().isEmpty()); }
  // Html on pages of 300 by 400 with margins of 20 above and below, so a table of a few dozen
  // rows crosses several.
  static std::unique_ptr<QTextDocument> small_pages(const QString& Html) {
    std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
    Document->setDocumentMargin(0);
    QTextFrameFormat Root = Document->rootFrame()->frameFormat();
    Root.setTopMargin(20);
    Root.setBottomMargin(20);
    Document->rootFrame()->setFrameFormat(Root);
    Document->setPageSize(QSizeF(300, 400));
    return Document;
  }
  // The same on pages PageHeight high, behind a first paragraph whose line is InFront high,
  // laid out: the table moves down its page by the pixel as InFront grows.
  static std::unique_ptr<QTextDocument> small_pages_behind(const QString& Html, double InFront, double PageHeight = 400) {
    std::unique_ptr<QTextDocument> Document = small_pages(Html);
    Document->setPageSize(QSizeF(300, PageHeight));
    QTextBlockFormat Line;
    Line.setLineHeight(InFront, QTextBlockFormat::FixedHeight);
    QTextCursor(Document->begin()).setBlockFormat(Line);
    Document->pageCount();
    return Document;
  }
  QTemporaryDir Dir;
};

// An imported work plan of 180 rows, its cells of one to three lines: the exported pages hold
// every row whole, wherever a page's foot meets the table, and its pages follow on.
TEST_F(TableRowsKeptWhole, AnImportedLongTableSplitsNoRowOnTheExportedPages) {
  Proposal Record;
  Record.Title = QStringLiteral("Work plan");
  Record.ContentHtml = imported_long_table_html(Dir);
  ASSERT_GE(Record.ContentHtml.count(QStringLiteral("<tr>")), 181);
  for (const double Margin : {2.5, 1.0}) {
    Record.MarginTopCm = Record.MarginBottomCm = Record.MarginLeftCm = Record.MarginRightCm = Margin;
    const QString Pdf = Dir.filePath(QStringLiteral("work-plan-%1cm.pdf").arg(Margin));
    const std::unique_ptr<QTextDocument> Copy = exported(Record, Pdf);
    // Kept for a look at its pages when a screenshot folder is named.
    if (const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR"); !Folder.isEmpty()) {
      QFile::remove(QDir(Folder).filePath(QFileInfo(Pdf).fileName()));
      EXPECT_TRUE(QFile::copy(Pdf, QDir(Folder).filePath(QFileInfo(Pdf).fileName())));
    }
    QTextTable* Table = nullptr;
    for (QTextFrame::iterator It = Copy->rootFrame()->begin(); !It.atEnd() && Table == nullptr; ++It)
      Table = qobject_cast<QTextTable*>(It.currentFrame());
    ASSERT_NE(Table, nullptr);
    const double PageHeight = Copy->pageSize().height();
    const auto page_of_row = [&](int Row) {
      return page_index_at(Copy->documentLayout()->blockBoundingRect(Table->cellAt(Row, 0).firstCursorPosition().block()).top(),
                           PageHeight);
    };
    EXPECT_GE(page_of_row(Table->rows() - 1) - page_of_row(0), 3) << "margins " << Margin << ": the table crosses pages";
    const std::vector<test::SplitRow> Split = test::split_rows(*Copy);
    EXPECT_TRUE(Split.empty()) << "margins " << Margin << ": " << test::describe(Split);
  }
}

// Mixes of the shapes proposals take on small pages, their tables' rows of one to three lines:
// after the page rules no row that fits on a page stands on two, over the whole mix and after an
// edit as the editor runs the rules, and the edited mix ends as a pass over all of it leaves it.
TEST_F(TableRowsKeptWhole, GeneratedMixesSplitNoRowThatFits) {
  int SplitBefore = 0;
  for (std::uint32_t Seed = 1; Seed <= 40; ++Seed) {
    shapes::Furniture Small;
    Small.WordsMin = 5;
    Small.WordsMax = 60;
    Small.ListWords = 9;
    const QString Html = shapes::mixed_proposal_html(Seed, 14, Small);
    const auto small_pages = [](const QString& Text) {
      std::unique_ptr<QTextDocument> Document = test::dejavu_document(Text);
      test::set_small_sheet(*Document);
      size_headings_as_printed(*Document);
      space_blocks_as_printed(*Document);
      return Document;
    };
    std::unique_ptr<QTextDocument> Document = small_pages(Html);
    Document->pageCount();
    SplitBefore += int(test::split_rows(*Document).size());
    PageRuleTracker Rules;
    Rules.lay_out_pages(*Document);
    std::vector<test::SplitRow> Split = test::split_rows(*Document);
    EXPECT_TRUE(Split.empty()) << "mix " << Seed << ": " << test::describe(Split);

    // A paragraph added a quarter of the way in, and the rules run again from there.
    QTextCursor Cursor(Document->findBlockByNumber(Document->blockCount() / 4));
    while (Cursor.currentTable() != nullptr) Cursor.movePosition(QTextCursor::NextBlock);
    Cursor.movePosition(QTextCursor::EndOfBlock);
    Cursor.insertBlock();
    Cursor.insertText(shapes::prose(5, 45));
    Rules.lay_out_pages(*Document);
    Split = test::split_rows(*Document);
    EXPECT_TRUE(Split.empty()) << "mix " << Seed << " after the edit: " << test::describe(Split);
    const int Pages = Document->pageCount();
    clear_computed_layout(*Document);
    std::unique_ptr<QTextDocument> Fresh = small_pages(Document->toHtml());
    lay_out_pages(*Fresh);
    keep_table_rows_whole(*Fresh);
    EXPECT_EQ(Pages, Fresh->pageCount()) << "mix " << Seed;
    EXPECT_TRUE(test::split_rows(*Fresh).empty()) << "mix " << Seed << " laid out afresh";
  }
  EXPECT_GT(SplitBefore, 0) << "the mixes have rows the layout alone splits";
}

// Sections of a heading, prose and a table as an import writes one: 100 % wide, no spacing
// between the cells, padding 6, no header row, its rows of one to three lines; every fourth
// section starts a page, unless there are no breaks. Many of the tables meet a page's foot inside
// a row.
QString imported_tables_html(int Sections, bool HasBreaks = true) {
  QString Html;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1%1>%2. Activities</h1>")
                .arg(HasBreaks && Section % 4 == 0 ? QStringLiteral(" style='page-break-before:always'") : QString())
                .arg(Section + 1) +
            shapes::paragraph_html(Section, 20 + (Section * 37) % 90);
    Html += QStringLiteral("<table border='1' width='100%' cellspacing='0' cellpadding='6'>");
    for (int Row = 0; Row < 8 + Section % 9; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>Month %3</td></tr>")
                  .arg(Row + 1)
                  .arg(shapes::prose(Section * 31 + Row, 2 + (Section + Row * 7) % 4 * 4))
                  .arg(Row % 12 + 1);
    Html += QStringLiteral("</table>");
  }
  return Html;
}

// Over a whole text the rule spaces the rows of every table that needs it in a few changes, each
// followed by one layout: not a change and a layout of the whole text behind it per table, for a
// table's spaces follow only where it stands. Its rows then stand whole, as after an edit.
TEST_F(TableRowsKeptWhole, ManyTablesAreSpacedInAFewChangesOverTheWholeText) {
  for (const int Sections : {40, 80}) {
    std::unique_ptr<QTextDocument> Document = test::dejavu_document(imported_tables_html(Sections));
    test::set_small_sheet(*Document);
    size_headings_as_printed(*Document);
    space_blocks_as_printed(*Document);
    lay_out_pages(*Document);
    const std::vector<test::SplitRow> SplitBefore = test::split_rows(*Document);
    ASSERT_GE(SplitBefore.size(), std::size_t(Sections / 4)) << Sections << " sections: rows the layout splits";
    int Made = 0;
    const FormatChangeRunner Count = [&](const std::function<void(QTextCursor&)>& Change) {
      ++Made;
      QTextCursor Cursor(Document.get());
      Cursor.beginEditBlock();
      Change(Cursor);
      Cursor.endEditBlock();
    };
    keep_table_rows_whole(*Document, Count);
    EXPECT_TRUE(test::split_rows(*Document).empty()) << Sections << " sections: " << test::describe(test::split_rows(*Document));
    // The passes over the breaks behind the tables included; a change per table spaced makes
    // about as many as the rows split before.
    EXPECT_LE(Made, 36) << Sections << " sections, " << SplitBefore.size() << " rows split before";
  }
}

// The spaces the rule gave each table's rows, in the document's order.
std::vector<QByteArray> row_spaces_of(const QTextDocument& Document) {
  std::vector<QByteArray> Spaces;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame())) Spaces.push_back(detail::row_spaces_key(*Table));
  return Spaces;
}

// A paragraph added near the top or a third of the way down generated mixes and a plain
// proposal of prose and tables: the rules after it space anew the tables the edit moved on their
// pages, those near each other in one change (a change lays every table after it out again), not
// one table a change. Their rows then stand whole, and the pages are those of a pass over the
// whole text.
TEST_F(TableRowsKeptWhole, AfterAnEditTablesNearEachOtherAreSpacedInOneChange) {
  shapes::Furniture Small;
  Small.WordsMin = 5;
  Small.WordsMax = 60;
  Small.ListWords = 9;
  struct Case {
    const char* Name;
    QString Html;
  };
  const Case Cases[] = {
      {"prose and tables", shapes::closing_lists_html(60, false)},
      {"mix 3", shapes::mixed_proposal_html(3, 14, Small)},
      {"mix 5", shapes::mixed_proposal_html(5, 14, Small)},
      {"mix 6", shapes::mixed_proposal_html(6, 14, Small)},
      {"mix 11", shapes::mixed_proposal_html(11, 14, Small)},
  };
  // The most tables one change spaced anew.
  std::size_t Together = 0;
  for (const Case& C : Cases) {
    for (const double Fraction : {0.02, 0.3}) {
      const std::string Name = C.Name + QStringLiteral(" at %1 %").arg(Fraction * 100).toStdString();
      std::unique_ptr<QTextDocument> Document = test::dejavu_document(C.Html);
      test::set_small_sheet(*Document);
      size_headings_as_printed(*Document);
      space_blocks_as_printed(*Document);
      PageRuleTracker Rules;
      Rules.lay_out_pages(*Document);
      QTextBlock Block = Document->findBlockByNumber(int(Document->blockCount() * Fraction));
      while (QTextCursor(Block).currentTable() != nullptr) Block = Block.next();
      QTextCursor Cursor(Block);
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.insertBlock();
      Cursor.insertText(shapes::prose(3, 40));
      const FormatChangeRunner Count = [&](const std::function<void(QTextCursor&)>& Change) {
        const std::vector<QByteArray> Before = row_spaces_of(*Document);
        QTextCursor Changing(Document.get());
        Changing.beginEditBlock();
        Change(Changing);
        Changing.endEditBlock();
        const std::vector<QByteArray> After = row_spaces_of(*Document);
        std::size_t Spaced = 0;
        for (std::size_t Table = 0; Table < std::min(Before.size(), After.size()); ++Table)
          Spaced += Before[Table] != After[Table] ? 1 : 0;
        Together = std::max(Together, Spaced);
      };
      Rules.lay_out_pages(*Document, Count);
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      const QStringList Pages = test::page_rule_state(*Document);
      clear_computed_layout(*Document);
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_EQ(Pages, test::page_rule_state(*Document)) << Name;
    }
  }
  EXPECT_GE(Together, 2u) << "tables one change after an edit spaced anew";
}

// The space that keeps a row whole is the layout's, never the writer's: cleared, the text is as
// it was, a cell's own bottom padding included. A row taller than a page goes on across it.
TEST_F(TableRowsKeptWhole, NothingOfTheSpaceIsStoredAndARowTallerThanAPageCrossesIt) {
  QString Html = QStringLiteral("<p>Work plan</p><table border='1' cellpadding='4'>");
  for (int Row = 0; Row < 40; ++Row)
    Html += QStringLiteral("<tr><td%1>Activity %2</td><td>%3</td></tr>")
                .arg(Row % 5 == 0 ? QStringLiteral(" style='padding-bottom:7px'") : QString())
                .arg(Row)
                .arg(shapes::prose(Row, 4 + Row % 9));
  Html += QStringLiteral("<tr><td>Long</td><td>%1</td></tr></table><p>After the plan.</p>").arg(shapes::prose(1, 900));
  std::unique_ptr<QTextDocument> Document = small_pages(Html);
  const QString Before = Document->toHtml();
  Document->pageCount();
  ASSERT_FALSE(test::split_rows(*Document).empty());
  lay_out_pages(*Document);
  keep_table_rows_whole(*Document);
  EXPECT_TRUE(test::split_rows(*Document).empty()) << test::describe(test::split_rows(*Document));
  EXPECT_TRUE(has_computed_layout(*Document));
  // The long last row still crosses its pages.
  QTextTable* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
  ASSERT_NE(Table, nullptr);
  const QTextBlock Long = Table->cellAt(Table->rows() - 1, 1).firstCursorPosition().block();
  const double Top = Document->documentLayout()->blockBoundingRect(Long).top();
  EXPECT_GT(page_index_at(Top + Long.layout()->lineAt(Long.layout()->lineCount() - 1).y(), 400),
            page_index_at(Top, 400));
  clear_computed_layout(*Document);
  EXPECT_FALSE(has_computed_layout(*Document));
  EXPECT_EQ(Document->toHtml(), Before);
}

// A row that holds a table taller than a page is cut by a page's foot wherever it starts: no space
// goes in front of it, which would only leave the foot of the page before it empty.
TEST_F(TableRowsKeptWhole, NoSpaceGoesInFrontOfARowThatHoldsATableTallerThanAPage) {
  QString Steps = QStringLiteral("<table border='1'>");
  for (int Row = 0; Row < 60; ++Row)
    Steps += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 3 + Row % 4));
  Steps += QStringLiteral("</table>");
  QString Html = QStringLiteral("<p>Work plan</p><table border='1' cellpadding='4'>");
  for (int Row = 0; Row < 12; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>")
                .arg(Row)
                .arg(Row == 3 ? Steps : shapes::prose(Row, 4 + Row % 9));
  Html += QStringLiteral("</table><p>After the plan.</p>");
  std::unique_ptr<QTextDocument> Document = small_pages(Html);
  lay_out_pages(*Document);
  keep_table_rows_whole(*Document);
  auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
  ASSERT_NE(Table, nullptr);
  const QTextBlock Holder = Table->cellAt(3, 0).firstCursorPosition().block();
  const QTextBlock Last = Table->cellAt(3, 1).lastCursorPosition().block();
  const QAbstractTextDocumentLayout* Layout = Document->documentLayout();
  ASSERT_GT(page_index_at(Layout->blockBoundingRect(Last).top(), 400),
            page_index_at(Layout->blockBoundingRect(Holder).top(), 400) + 1)
      << "the row with the steps runs over more than a page";
  EXPECT_EQ(Table->cellAt(2, 0).format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY), 0.0)
      << detail::row_spaces_key(*Table).toStdString();
}

// A row the page's foot splits is measured as it would stand on one page: there its lines follow
// the line height of their paragraphs, which can set them further apart than the lines' own
// heights (or closer, for a face whose leading is below nothing). The table is as tall on one
// page, worked out where it crosses a page's foot, as it is laid out at a page's top, so whether
// it fits on a page does not follow where it stands. So it is for a short table whose long row is
// the middle one of three: split, no row stands on one page with the next, and the gap between
// rows is the one its format sets.
TEST_F(TableRowsKeptWhole, ATableWhoseRowAPageFootSplitsIsAsTallOnOnePageAsAtAPagesTop) {
  struct Case {
    int Rows;
    int Long;  // the row the foot splits
    const char* LineHeight;
  };
  for (const Case& Each : {Case{4, 2, ""}, Case{4, 2, "line-height:200%;"}, Case{3, 1, ""}, Case{3, 1, "line-height:200%;"}}) {
    const char* LineHeight = Each.LineHeight;
    QString Table = QStringLiteral("<table border='1' cellpadding='4'>");
    for (int Row = 0; Row < Each.Rows; ++Row)
      Table += QStringLiteral("<tr><td>%1</td><td><p style='%2'>%3</p></td></tr>")
                   .arg(Row)
                   .arg(QLatin1String(LineHeight))
                   .arg(shapes::prose(Row, Row == Each.Long ? 10 : 2));
    Table += QStringLiteral("</table><p>After the plan.</p>");
    const std::unique_ptr<QTextDocument> AtTop = small_pages(Table);
    AtTop->pageCount();
    auto* Alone = qobject_cast<QTextTable*>(*AtTop->rootFrame()->childFrames().begin());
    ASSERT_NE(Alone, nullptr);
    const QRectF Box = AtTop->documentLayout()->frameBoundingRect(Alone);
    ASSERT_LT(Box.bottom(), 380) << LineHeight << ": the table fits on the first page";
    // Lines in front of it, one more each time, until the page's foot splits its long row.
    bool IsSplit = false;
    for (int Lines = 1; Lines < 40 && !IsSplit; ++Lines) {
      QString Html;
      for (int Line = 0; Line < Lines; ++Line) Html += QStringLiteral("<p>Line %1</p>").arg(Line);
      const std::unique_ptr<QTextDocument> Crossing = small_pages(Html + Table);
      Crossing->pageCount();
      const std::vector<test::SplitRow> Split = test::split_rows(*Crossing);
      if (Split.size() != 1 || Split.front().Row != Each.Long) continue;
      IsSplit = true;
      auto* Crossed = qobject_cast<QTextTable*>(*Crossing->rootFrame()->childFrames().begin());
      ASSERT_NE(Crossed, nullptr);
      const std::optional<double> OnePage = detail::one_page_height(*Crossing, *Crossed, 400);
      ASSERT_TRUE(OnePage.has_value()) << Each.Rows << " rows " << LineHeight;
      EXPECT_NEAR(*OnePage, Box.height(), 0.5) << Each.Rows << " rows " << LineHeight << " with " << Lines << " lines in front";
    }
    EXPECT_TRUE(IsSplit) << Each.Rows << " rows " << LineHeight << ": no page's foot split the long row";
  }
}

// The editor's rules after Words are typed at the end of Document's first paragraph, the pages laid
// out by them before: Document as they leave it.
void type_in_front(QTextDocument& Document, const QString& Words) {
  PageRuleTracker Rules;
  Rules.lay_out_pages(Document);
  QTextCursor Cursor(Document.firstBlock());
  Cursor.movePosition(QTextCursor::EndOfBlock);
  Cursor.insertText(Words);
  Rules.lay_out_pages(Document);
}

// The pages the editor's rules left on Edited are those a whole pass over it gives.
void expect_the_pages_of_a_whole_pass(QTextDocument& Edited, const std::string& Name) {
  const QStringList EditedPages = test::page_rule_state(Edited);
  clear_computed_layout(Edited);
  lay_out_pages(Edited);
  keep_table_rows_whole(Edited);
  EXPECT_EQ(test::page_rule_state(Edited), EditedPages) << Name << " after an edit";
}

// The pages a row's lines stand on, those of the tables in its cells counted: the first and the
// last; its empty lines left out unless IsEmptyCounted.
std::pair<int, int> row_pages(const QTextDocument& Document, const QTextTable& Table, int Row, double PageHeight,
                              bool IsEmptyCounted = true) {
  std::pair<int, int> Pages{1 << 20, -1};
  const QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const QTextBlock Last = Document.findBlock(Table.cellAt(Row, Table.columns() - 1).lastPosition());
  for (QTextBlock Block = Document.findBlock(Table.cellAt(Row, 0).firstPosition()); Block.isValid();
       Block = Block.next()) {
    const QTextLayout* Lines = Block.layout();
    if (Lines != nullptr && Lines->lineCount() > 0 && (IsEmptyCounted || Block.length() > 1)) {
      const double Top = Layout->blockBoundingRect(Block).top();
      Pages.first = std::min(Pages.first, page_index_at(Top + Lines->lineAt(0).y(), PageHeight));
      Pages.second = std::max(Pages.second, page_index_at(Top + Lines->lineAt(Lines->lineCount() - 1).y(), PageHeight));
    }
    if (Block == Last) break;
  }
  return Pages;
}

// The pages the lines a row prints stand on, those of the tables in its cells counted: the first
// and the last. An empty line (the layout keeps one under a table that ends a cell) prints
// nothing, wherever the layout puts it.
std::pair<int, int> printed_row_pages(const QTextDocument& Document, const QTextTable& Table, int Row, double PageHeight) {
  return row_pages(Document, Table, Row, PageHeight, false);
}

// A work plan of InFront + 3 activities whose row InFront holds Cell.
QString work_plan_holding(const QString& Cell, int InFront) {
  QString Html = QStringLiteral("<p>Work plan</p><table border='1' cellpadding='4'>");
  for (int Row = 0; Row < InFront + 3; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>")
                .arg(Row)
                .arg(Row == InFront ? Cell : shapes::prose(Row, 3 + Row % 5));
  return Html + QStringLiteral("</table><p>After the plan.</p>");
}

// A table in a cell counts a cell of its own that spans rows once, not in each row it spans: the
// row that holds it, shorter than a page, starts the next page whole where a page's foot would
// cut it.
TEST_F(TableRowsKeptWhole, ARowHoldingATableWithACellSpanningRowsStartsTheNextPageWhole) {
  QString Phases = QStringLiteral("<table border='1'><tr><td rowspan='6'>%1</td><td>Step 0</td></tr>")
                       .arg(shapes::prose(2, 20));
  for (int Row = 1; Row < 6; ++Row) Phases += QStringLiteral("<tr><td>Step %1</td></tr>").arg(Row);
  Phases += QStringLiteral("</table>");
  bool IsCut = false;
  // Rows in front of the one with the phases until a page's foot cuts it, whatever the fonts.
  for (int InFront = 1; InFront < 24 && !IsCut; ++InFront) {
    std::unique_ptr<QTextDocument> Document = small_pages(work_plan_holding(Phases, InFront));
    Document->pageCount();
    auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    const auto [First, Last] = row_pages(*Document, *Table, InFront, 400);
    ASSERT_LE(First, Last);
    if (First == Last) continue;
    IsCut = true;
    ASSERT_EQ(Last, First + 1) << "the row is shorter than a page";
    lay_out_pages(*Document);
    keep_table_rows_whole(*Document);
    EXPECT_EQ(row_pages(*Document, *Table, InFront, 400), std::pair(Last, Last))
        << InFront << " rows in front: " << detail::row_spaces_key(*Table).toStdString();
  }
  ASSERT_TRUE(IsCut) << "a page's foot cuts the row with the phases";
}

// A row whose cell holds a table, near a page's foot, wherever it stands: the row is measured with
// the table's rows, and the line the layout keeps under the table, as the layout places them. The
// row stays whole where it fits above the foot (the row after it sent on without moving the line
// under the table with it), starts the next page whole where the foot would cut it, and no row
// that fits on a page stands on two.
TEST_F(TableRowsKeptWhole, ARowWhoseCellHoldsATableStaysWholeNearAPagesFoot) {
  QString Steps = QStringLiteral("<table border='1'>");
  for (int Row = 0; Row < 5; ++Row)
    Steps += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 2));
  Steps += QStringLiteral("</table>");
  const std::vector<std::pair<const char*, QString>> Cells{
      {"the table alone", Steps}, {"the table, then text", Steps + QStringLiteral("<p>%1</p>").arg(shapes::prose(9, 4))}};
  for (const auto& [Name, Cell] : Cells) {
    for (int InFront = 1; InFront < 24; ++InFront) {
      std::unique_ptr<QTextDocument> Document = small_pages(work_plan_holding(Cell, InFront));
      Document->pageCount();
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const auto [First, Last] = row_pages(*Document, *Table, InFront, 400);
      ASSERT_LE(Last, First + 1) << "the row is shorter than a page";
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const std::string Case = std::string(Name) + ", " + std::to_string(InFront) + " rows in front: " +
                               detail::row_spaces_key(*Table).toStdString();
      const auto [FirstAfter, LastAfter] = row_pages(*Document, *Table, InFront, 400);
      EXPECT_EQ(FirstAfter, LastAfter) << Case;
      const std::vector<test::SplitRow> Split = test::split_rows(*Document);
      EXPECT_TRUE(Split.empty()) << Case << "\n" << test::describe(Split);
    }
  }
}

// The tops of every line of a row's cells, in the document's order.
// The rows of a work plan whose first row is taller than a page: one of its cells holds a long
// table of its own, the others a line or two; seven short rows follow it.
QString rows_under_a_first_row_taller_than_a_page() {
  QString Nested = QStringLiteral("<table border='1' cellpadding='4' width='100%'>");
  for (int Row = 0; Row < 16; ++Row)
    Nested += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 6 + Row % 7));
  Nested += QStringLiteral("</table>");
  QString Rows = QStringLiteral("<tr><td>Activity 0</td><td>%1</td><td>250<p>%2</p>%3</td></tr>")
                     .arg(shapes::prose(0, 10), shapes::prose(1, 20), Nested);
  for (int Row = 1; Row < 8; ++Row)
    Rows += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                .arg(Row)
                .arg(shapes::prose(Row, 8 + Row * 5))
                .arg(Row * 250);
  return Rows;
}

std::vector<double> line_tops(const QTextDocument& Document, const QTextTable& Table, int Row) {
  std::vector<double> Tops;
  const QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const QTextBlock Last = Document.findBlock(Table.cellAt(Row, Table.columns() - 1).lastPosition());
  for (QTextBlock Block = Document.findBlock(Table.cellAt(Row, 0).firstPosition()); Block.isValid();
       Block = Block.next()) {
    const double Top = Layout->blockBoundingRect(Block).top();
    for (int Line = 0; Block.layout() != nullptr && Line < Block.layout()->lineCount(); ++Line)
      Tops.push_back(Top + Block.layout()->lineAt(Line).y());
    if (Block == Last) break;
  }
  return Tops;
}

// A row taller than a page goes on across its pages as the layout sets it, and a row after it
// that a page's foot would cut starts the next page whole: the space goes to a cell of the tall
// row that stands on one page, never to one that crosses a page's foot, where the layout keeps a
// cell's bottom padding free on every page and the row would spread out with gaps. Where every
// cell of the tall row crosses a page, the row after it is left to the layout, the tall row as
// it was.
TEST_F(TableRowsKeptWhole, ARowTallerThanAPageStaysAsLaidOutAndTheCutRowAfterItStartsAPageWhole) {
  struct Case {
    const char* Name;
    // The tall row's cells: %1 is the long text.
    const char* TallRow;
    bool IsKeptWhole;
  };
  const Case Cases[] = {
      {"label, then the long text", "<td>Long</td><td>%1</td>", true},
      {"the long text, then a label of its own padding", "<td>%1</td><td style='padding-bottom:7px'>Long</td>", true},
      {"a label and a list", "<td><p>Long</p><p>a</p><p>b</p></td><td>%1</td>", true},
      {"long text in both", "<td>%1</td><td>%1</td>", false},
  };
  for (const Case& C : Cases) {
    bool IsCut = false;
    // A longer text each time until a page's foot cuts the row after it, whatever the fonts.
    for (int Words = 200; Words < 900 && !IsCut; Words += 6) {
      QString Html = QStringLiteral("<p>Work plan</p><table border='1' cellpadding='4'>"
                                    "<tr><td>Activity 0</td><td>%1</td></tr>")
                         .arg(shapes::prose(0, 6));
      Html += QStringLiteral("<tr>") + QString::fromLatin1(C.TallRow).arg(shapes::prose(1, Words)) + QStringLiteral("</tr>");
      Html += QStringLiteral("<tr><td>Activity 2</td><td>%1</td></tr><tr><td>Activity 3</td><td>%2</td></tr>"
                             "</table><p>After the plan.</p>")
                  .arg(shapes::prose(2, 14), shapes::prose(3, 3));
      std::unique_ptr<QTextDocument> Document = small_pages(Html);
      Document->pageCount();
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const auto [First, Last] = row_pages(*Document, *Table, 2, 400);
      if (First == Last) continue;
      IsCut = true;
      const auto Tall = row_pages(*Document, *Table, 1, 400);
      ASSERT_GE(Tall.second - Tall.first, 2) << C.Name << ": the tall row crosses more than a page";
      ASSERT_EQ(Last, Tall.second + 1) << C.Name << ": the cut row starts on the tall row's last page";
      const std::vector<double> TallLines = line_tops(*Document, *Table, 1);
      const int Pages = Document->pageCount();
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const std::string Name = C.Name + (" with " + std::to_string(Words) + " words: ") + detail::row_spaces_key(*Table).toStdString();
      EXPECT_EQ(line_tops(*Document, *Table, 1), TallLines) << Name;
      EXPECT_EQ(Document->pageCount(), Pages) << Name;
      if (C.IsKeptWhole) {
        EXPECT_EQ(row_pages(*Document, *Table, 2, 400), std::pair(Last, Last)) << Name;
        EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << test::describe(test::split_rows(*Document));
      } else {
        EXPECT_EQ(row_pages(*Document, *Table, 2, 400), std::pair(First, Last)) << Name;
      }
      // The editor's rules after an edit in front of the table end with the pages of a whole pass.
      std::unique_ptr<QTextDocument> Edited = small_pages(Html);
      type_in_front(*Edited, QStringLiteral(" and its steps"));
      const QStringList EditedPages = test::page_rule_state(*Edited);
      auto* EditedTable = qobject_cast<QTextTable*>(*Edited->rootFrame()->childFrames().begin());
      const std::vector<double> EditedLines = line_tops(*Edited, *EditedTable, 1);
      clear_computed_layout(*Edited);
      lay_out_pages(*Edited);
      keep_table_rows_whole(*Edited);
      EXPECT_EQ(test::page_rule_state(*Edited), EditedPages) << Name << " after an edit";
      EXPECT_EQ(line_tops(*Edited, *EditedTable, 1), EditedLines) << Name << " after an edit";
      clear_computed_layout(*Document);
      EXPECT_EQ(line_tops(*Document, *Table, 1), TallLines) << Name;
    }
    EXPECT_TRUE(IsCut) << C.Name << ": a page's foot cuts the row after the tall one";
  }
}

// A table with a header row whose rows do not all fit on a page under it, one of its short rows
// cut by a page's foot: the page rules over the text as laid out, then the rows rule, never give
// the table its header row only to take it away again, a layout of the whole text each time; the
// row cut still starts the next page whole.
TEST_F(TableRowsKeptWhole, AHeaderRowThatCannotRepeatIsNotGivenAgainByThePass) {
  bool IsSpaced = false;
  for (int Words = 2; Words < 80 && !IsSpaced; Words += 3) {
    const QString Html = QStringLiteral("<p>%1</p><table border='1' cellpadding='4'>"
                                        "<tr><td><b>Activity</b></td><td><b>Means</b></td></tr>"
                                        "<tr><td>Tall</td><td>%2</td></tr>"
                                        "<tr><td>Activity 2</td><td>%3</td></tr>"
                                        "<tr><td>Activity 3</td><td>%4</td></tr></table><p>After the plan.</p>")
                             .arg(shapes::prose(0, Words), shapes::prose(1, 400), shapes::prose(2, 30), shapes::prose(3, 30));
    std::unique_ptr<QTextDocument> Document = small_pages(Html);
    Document->pageCount();
    auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    bool IsGiven = false;
    QObject Watch;
    qz::connect(Document.get(), &QTextDocument::contentsChange, &Watch,
              [&] { IsGiven = IsGiven || Table->format().headerRowCount() > 0; });
    lay_out_pages(*Document);
    keep_table_rows_whole(*Document);
    const std::string Name = std::to_string(Words) + " words in front";
    EXPECT_FALSE(IsGiven) << Name;
    EXPECT_EQ(Table->format().headerRowCount(), 0) << Name;
    EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << test::describe(test::split_rows(*Document));
    IsSpaced = detail::row_space_of(*Table) > 0;
  }
  EXPECT_TRUE(IsSpaced) << "a page's foot cuts a short row";
}

// A table whose rows after its first two the layout has across a page's foot, no row at a page's
// top to tell where a row moved on lands: the rows a page's foot cuts are planned from where the
// cells go on at the next page's top, all in one change, and none stays cut.
TEST_F(TableRowsKeptWhole, RowsThatAllCrossAPagesFootAreSpacedInOneChange) {
  bool IsSeen = false;
  for (int Words = 30; Words < 120 && !IsSeen; Words += 2) {
    QString Html = QStringLiteral("<table border='1' cellpadding='4'>");
    for (int Row = 0; Row < 10; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, Row < 2 ? 2 : Words + Row % 5));
    std::unique_ptr<QTextDocument> Document = small_pages(Html + QStringLiteral("</table><p>After the plan.</p>"));
    lay_out_pages(*Document);
    auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    // Every row but the first starts on the page the row in front ends on.
    bool IsAtAPagesTop = false;
    for (int Row = 1; Row < Table->rows(); ++Row)
      IsAtAPagesTop = IsAtAPagesTop || row_pages(*Document, *Table, Row, 400).first > row_pages(*Document, *Table, Row - 1, 400).second;
    if (IsAtAPagesTop || test::split_rows(*Document).size() < 3) continue;
    IsSeen = true;
    int Changes = 0;
    QObject Watch;
    qz::connect(Document.get(), &QTextDocument::contentsChange, &Watch, [&Changes] { ++Changes; });
    keep_table_rows_whole(*Document);
    const std::string Name = std::to_string(Words) + " words a row";
    EXPECT_EQ(Changes, 1) << Name;
    EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << test::describe(test::split_rows(*Document));
  }
  EXPECT_TRUE(IsSeen) << "a table whose every row crosses a page's foot";
}

// A table as tall as a page's text, and a pixel taller or shorter, its rows' lines of a line height
// of their own (none, at least so many pixels, a proportion, exactly so many pixels), behind a
// title or a plain paragraph that stands further down the page each time: worked out where a page's
// foot crosses it, its height on one page is the height the layout gives it at a page's top, so
// whether it fits follows what the layout does. After the page rules no row that fits on a page
// stands on two, and a table that fits on a page, behind no title, stands on one.
TEST_F(TableRowsKeptWhole, ATableNearAPagesHeightIsToldFromHowItStandsAtAPagesTop) {
  constexpr double TEXT_HEIGHT = 360;
  for (const char* LineHeight : {"", "line-height:24px;", "line-height:130%;", "line-height:30px; -qt-line-height-type:fixed;"}) {
    const QString Style = QString::fromLatin1(LineHeight);
    const int Rows = Style.contains(QLatin1String("fixed")) ? 3 : Style.contains(QLatin1Char('%')) ? 4 : 5;
    // The last row holds one line of Spacer pixels at least, which sets the table's height.
    const auto table_html = [&](int Spacer) {
      QString Html = QStringLiteral("<table border='1' cellpadding='4'>");
      for (int Row = 0; Row < Rows; ++Row)
        Html += QStringLiteral("<tr><td><p style='%1'>%2</p></td><td><p style='%1'>%3</p></td></tr>")
                    .arg(Style)
                    .arg(Row)
                    .arg(shapes::prose(Row, 3 + Row * 2));
      Html += QStringLiteral("<tr><td><p style='line-height:%1px'>x</p></td><td>y</td></tr></table>").arg(Spacer);
      return Html;
    };
    const auto at_top = [&](int Spacer) {
      std::unique_ptr<QTextDocument> Document = small_pages(table_html(Spacer) + QStringLiteral("<p>After.</p>"));
      Document->pageCount();
      return Document;
    };
    const auto first_table = [](const QTextDocument& Document) {
      return qobject_cast<QTextTable*>(*Document.rootFrame()->childFrames().begin());
    };
    // The tallest spacer with which the table stands on the first page whole.
    int Edge = 0;
    for (int Spacer = 1; Spacer < 400; ++Spacer) {
      const std::unique_ptr<QTextDocument> Top = at_top(Spacer);
      const QTextTable* Table = first_table(*Top);
      if (row_pages(*Top, *Table, Rows, 400).second > 0) break;
      Edge = Spacer;
    }
    ASSERT_GT(Edge, 1) << LineHeight << ": the table fits on a page";
    for (int Spacer = Edge - 1; Spacer <= Edge + 1; ++Spacer) {
      const std::unique_ptr<QTextDocument> Top = at_top(Spacer);
      const double Height = Top->documentLayout()->frameBoundingRect(first_table(*Top)).height();
      const bool Fits = Spacer <= Edge;
      EXPECT_EQ(Height <= TEXT_HEIGHT, Fits) << LineHeight << " spacer " << Spacer << ": " << Height;
      for (const char* Title : {"<h2>The plan</h2>", "<p>The plan follows.</p>"}) {
        const bool IsTitle = QString::fromLatin1(Title).startsWith(QLatin1String("<h2"));
        for (int Lines = 1; Lines < 20; Lines += 2) {
          QString Html;
          for (int Line = 0; Line < Lines; ++Line) Html += QStringLiteral("<p>Line %1</p>").arg(Line);
          std::unique_ptr<QTextDocument> Document =
              small_pages(Html + QLatin1String(Title) + table_html(Spacer) + QStringLiteral("<p>After.</p>"));
          Document->pageCount();
          QTextTable* Table = first_table(*Document);
          const std::string Name = std::string(LineHeight) + " spacer " + std::to_string(Spacer) + ", " + Title + " after " +
                                   std::to_string(Lines) + " lines";
          const QRectF Box = Document->documentLayout()->frameBoundingRect(Table);
          const std::optional<double> OnePage = detail::one_page_height(*Document, *Table, 400);
          if (OnePage && page_index_at(Box.bottom() - 1, 400) == page_index_at(Box.top(), 400) + 1) {
            if (Fits) {
              EXPECT_NEAR(*OnePage, Height, 0.5) << Name;
            } else {
              EXPECT_GT(*OnePage, TEXT_HEIGHT) << Name;
            }
          }
          lay_out_pages(*Document);
          keep_table_rows_whole(*Document);
          EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
          if (!IsTitle && Fits) {
            EXPECT_EQ(row_pages(*Document, *Table, Rows, 400).second, row_pages(*Document, *Table, 0, 400).first) << Name;
          }
        }
      }
    }
  }
}

// A table within a pixel of a page's text height, on pages whose height is no whole number of
// pixels, its rows' text in line heights of their own, behind a line that stands it a little
// further down each time: the layout makes each row's height a whole number of pixels from where
// the row starts, while the lines it moves on to the next page stand where that page's top puts
// them, the rows rule's spaces are rounded with the rows that hold them, and the gap under a row
// holds what its last lines' line height adds. Worked out wherever a page's foot crosses it (its
// last row too), with the spaces and without, its height on one page is the height the layout
// gives it on one page, and the table is kept whole exactly when that fits: the verdict does not
// change with where the table stands, nor with the break in front of it that it sets.
TEST_F(TableRowsKeptWhole, ATableAtTheEdgeOfAPageIsAsTallOnOnePageWhereverAPageFootCutsIt) {
  constexpr double PAGE = 400.2;
  for (const char* LineHeight : {"", "line-height:130%;", "line-height:24px;"}) {
    const auto table_html = [LineHeight](int Spacer) -> QString {
      QString Html = QStringLiteral("<p>In front.</p><table border='1' cellpadding='4'>");
      Html += QStringLiteral("<tr><td><p style='line-height:%1px'>x</p></td><td>y</td></tr>").arg(Spacer);
      for (int Row = 0; Row < 3; ++Row)
        Html += QStringLiteral("<tr><td>%1</td><td><p style='%2'>%3</p></td></tr>")
                    .arg(Row)
                    .arg(QLatin1String(LineHeight))
                    .arg(shapes::prose(Row, 4 + Row * 6));
      return Html + QStringLiteral("</table><p>After.</p>");
    };
    const auto laid_out = [&](int Spacer, double InFront, double Page) {
      return small_pages_behind(table_html(Spacer), InFront, Page);
    };
    const auto table_of = [](const QTextDocument& Document) {
      return qobject_cast<QTextTable*>(*Document.rootFrame()->childFrames().begin());
    };
    const auto box_of = [&](const QTextDocument& Document) {
      return Document.documentLayout()->frameBoundingRect(table_of(Document));
    };
    // Where the first row's last lines stand: what the table is kept together up to when it does
    // not fit on a page.
    const auto first_row_end = [&](const QTextDocument& Document) {
      double End = 0;
      for (int Column = 0; Column < 2; ++Column) {
        const QTextBlock Block = Document.findBlock(table_of(Document)->cellAt(0, Column).firstPosition());
        End = std::max(End, Document.documentLayout()->blockBoundingRect(Block).top() +
                                Block.layout()->lineAt(Block.layout()->lineCount() - 1).y());
      }
      return End;
    };
    const detail::PageBand Band = detail::page_band(*laid_out(1, 1, PAGE));
    const double TextHeight = Band.Height - Band.Top - Band.Bottom;
    // Its height on one page: laid out on a page taller than it.
    const auto one_page = [&](int Spacer) { return box_of(*laid_out(Spacer, 1, 10 * PAGE)).height(); };
    // The tallest spacer with which the table fits in a page's text, measured.
    int Edge = 0;
    for (int Spacer = 1; Spacer < 400 && one_page(Spacer) <= TextHeight; ++Spacer) Edge = Spacer;
    ASSERT_GT(Edge, 1) << LineHeight << ": the table fits on a page";
    for (int Spacer = Edge; Spacer <= Edge + 1; ++Spacer) {
      const double Whole = one_page(Spacer);
      const bool Fits = Whole <= TextHeight;
      ASSERT_LT(std::abs(Whole - TextHeight), 2) << LineHeight << " spacer " << Spacer << ": the table is at the edge";
      int Crossings = 0;
      for (double InFront = 1; InFront < PAGE; InFront += 1.7) {
        for (const bool IsSpaced : {false, true}) {
          std::unique_ptr<QTextDocument> Document = laid_out(Spacer, InFront, PAGE);
          if (IsSpaced) keep_table_rows_whole(*Document);
          const QRectF Box = box_of(*Document);
          if (page_index_at(Box.bottom() - 1, PAGE) != page_index_at(Box.top(), PAGE) + 1) continue;
          const QTextTable& Table = *table_of(*Document);
          const std::optional<double> OnePage = detail::one_page_height(*Document, Table, PAGE);
          if (!OnePage) continue;
          ++Crossings;
          const std::string Name = std::string(LineHeight) + " spacer " + std::to_string(Spacer) +
                                   (IsSpaced ? ", spaced," : "") + " behind " + std::to_string(InFront) + " px";
          EXPECT_NEAR(*OnePage, Whole, 1.0 / 64) << Name;
          EXPECT_EQ(detail::kept_table_end(*Document, Table, PAGE, TextHeight) > first_row_end(*Document), Fits)
              << Name << ": " << *OnePage << " against " << Whole;
        }
      }
      EXPECT_GT(Crossings, 20) << LineHeight << " spacer " << Spacer << ": page feet cross the table";
    }
  }
}

// A table taller than a page whose first row's first cell ends with a table of its own, at the
// top of a page, its first row padded below more and more, down to where the padding sends the
// empty line the layout keeps under that inner table on to the next page. That line prints
// nothing: the part of the table kept on its page, its first row, still ends on the first page,
// where every line of text the row holds stands, so a break before the table keeps that row
// together, and the page rules do not take it away again.
TEST_F(TableRowsKeptWhole, TheEmptyLineUnderATableThatEndsACellIsNotKeptWithTheFirstRow) {
  QString Html = QStringLiteral("<table border='1' cellpadding='2'><tr><td><p>Step plan</p><table border='1'>");
  for (int Row = 0; Row < 4; ++Row) Html += QStringLiteral("<tr><td>Step %1</td></tr>").arg(Row);
  Html += QStringLiteral("</table></td><td>%1</td></tr>").arg(shapes::prose(0, 3));
  for (int Row = 1; Row < 30; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 4));
  std::unique_ptr<QTextDocument> Document = small_pages(Html + QStringLiteral("</table><p>After.</p>"));
  Document->pageCount();
  auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
  ASSERT_NE(Table, nullptr);
  const detail::PageBand Band = detail::page_band(*Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const QTextTableCell First = Table->cellAt(0, 0);
  QTextFrame* Inner = nullptr;
  for (QTextFrame::iterator It = First.begin(); !It.atEnd() && Inner == nullptr; ++It) Inner = It.currentFrame();
  ASSERT_NE(Inner, nullptr);
  int Moved = 0;
  for (double Padding = 2; Padding < 300; Padding += 3) {
    for (int Column = 0; Column < Table->columns(); ++Column) {
      QTextTableCellFormat Format = Table->cellAt(0, Column).format().toTableCellFormat();
      Format.setBottomPadding(Padding);
      Table->cellAt(0, Column).setFormat(Format);
    }
    Document->pageCount();
    const QTextBlock Under = Document->findBlock(First.lastPosition());
    const double UnderTop = Document->documentLayout()->blockBoundingRect(Under).top() + Under.layout()->lineAt(0).y();
    // The inner table, and so every line of the row, stays on the first page.
    if (page_index_at(Document->documentLayout()->frameBoundingRect(Inner).bottom() - 1, 400) != 0) break;
    if (page_index_at(UnderTop, 400) == 0) continue;
    ++Moved;
    EXPECT_EQ(page_index_at(detail::kept_table_end(*Document, *Table, 400, TextHeight), 400), 0) << Padding;
  }
  EXPECT_GT(Moved, 0) << "a padding sends the line under the inner table on";
}

// A work plan whose first row is taller than a page, behind prose long enough that the layout of a
// copy lays the table out only after its first stretch: the check for rows cut by a page's foot
// measures every row as the rows rule does (its tallest cell's lines as the layout stacks them),
// not the rows it finds no lines for yet as empty, which would count that first row as one that
// fits and is cut. A row of a few lines that a page's foot cuts still counts as cut.
TEST_F(TableRowsKeptWhole, TheCutRowCheckMeasuresTheRowsOfATableFarIntoTheText) {
  QString Html;
  for (int Paragraph = 0; Paragraph < 12; ++Paragraph) Html += shapes::paragraph_html(Paragraph, 40);
  Html += QStringLiteral("<table border='1' cellpadding='4'>") + rows_under_a_first_row_taller_than_a_page() +
          QStringLiteral("</table><p>After the plan.</p>");
  std::unique_ptr<QTextDocument> Document = small_pages(Html);
  Document->pageCount();
  auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
  ASSERT_NE(Table, nullptr);
  ASSERT_GT(Table->firstPosition(), 3000) << "the table stands past the layout's first stretch";
  const detail::PageBand Band = detail::page_band(*Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  ASSERT_GT(detail::row_text_height(*Table, 0), TextHeight);
  const std::vector<double> Heights = test::unpaged_row_heights(*Document).at(0);
  for (int Row = 0; Row < Table->rows(); ++Row)
    EXPECT_NEAR(Heights.at(std::size_t(Row)), detail::row_text_height(*Table, Row), 1.0 / 64) << "row " << Row;
  for (const test::SplitRow& Cut : test::split_rows(*Document)) EXPECT_NE(Cut.Row, 0) << test::describe({Cut});
  // Where a page's foot cuts a row of a few lines, it is found.
  bool IsCut = false;
  for (int Row = 1; Row < Table->rows() && !IsCut; ++Row) {
    const auto Pages = row_pages(*Document, *Table, Row, 400);
    if (Pages.second == Pages.first) continue;
    IsCut = true;
    const std::vector<test::SplitRow> Cut = test::split_rows(*Document);
    EXPECT_TRUE(std::any_of(Cut.begin(), Cut.end(), [&](const test::SplitRow& Each) { return Each.Row == Row; }))
        << "row " << Row << ": " << test::describe(Cut);
  }
}

// A work plan of Rows rows and two columns inserted at Cursor, bordered and padded, every line 20
// high: a bold first row of one line where HasBoldRow, the row under it (or the first) of TextLines
// lines, the rest of OtherLines; then a paragraph behind it.
QTextTable* insert_work_plan(QTextCursor& Cursor, int Rows, bool HasBoldRow, int TextLines, int OtherLines) {
  QTextBlockFormat Line20;
  Line20.setLineHeight(20, QTextBlockFormat::FixedHeight);
  QTextTableFormat Format;
  Format.setBorder(1);
  Format.setCellPadding(4);
  Format.setCellSpacing(0);
  QTextTable* Table = Cursor.insertTable(Rows, 2, Format);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  for (int Row = 0; Row < Table->rows(); ++Row) {
    const bool IsBold = HasBoldRow && Row == 0;
    const int Lines = IsBold ? 1 : Row == (HasBoldRow ? 1 : 0) ? TextLines : OtherLines;
    for (int Column = 0; Column < 2; ++Column) {
      QTextCursor Cell = Table->cellAt(Row, Column).firstCursorPosition();
      Cell.setBlockFormat(Line20);
      QStringList Text;
      for (int Line = 0; Line < (Column == 0 ? Lines : 1); ++Line)
        Text << QStringLiteral("%1 %2.%3").arg(IsBold ? "Activity" : "step").arg(Row).arg(Line);
      Cell.insertText(Text.join(QChar::LineSeparator), IsBold ? Bold : QTextCharFormat());
    }
  }
  Cursor.movePosition(QTextCursor::End);
  Cursor.insertBlock(Line20);
  Cursor.insertText(QStringLiteral("After the plan."));
  return Table;
}

// A table's first row of text (its first row, or the one under a bold first row) has no row in
// front to take a space. The cut-row check counts it as fitting on a page only with what the page
// rules keep with it there: the bold first row over it, and the heading over the table where that
// heading opens its page (elsewhere the heading gives way, and the row could open the next page
// whole). Each case is laid out as it stands, without the rules, its first row of text cut by the
// foot of the first page; every line has a fixed height, so where each lands follows from the
// numbers here under any fonts: a page holds 360 of text, a heading takes 45 with its margins, a
// row 20 a line and 9 more.
TEST_F(TableRowsKeptWhole, TheCutRowCheckCountsAFirstRowAsFittingOnlyWithWhatStaysOnItsPageWithIt) {
  struct Case {
    const char* Name;
    int InFront;  // lines of 20 in front of the heading, or of the table
    bool HasHeading;
    bool HasBoldRow;
    int Lines;  // of the first row of text
    bool IsCounted;
  };
  const Case Cases[] = {
      {"under a heading that opens the page, too tall with it", 0, true, false, 16, false},
      {"under a heading behind lines, too tall with it", 3, true, false, 16, true},
      {"under a bold first row, too tall with it", 1, false, true, 16, false},
      {"under a bold first row behind lines, fitting with it", 6, false, true, 14, true},
      {"under a bold first row and a heading that opens the page, fitting with the row alone", 0, true, true, 15, false},
      {"a first row behind lines, no heading", 8, false, false, 14, true},
  };
  for (const Case& C : Cases) {
    std::unique_ptr<QTextDocument> Document = small_pages(QString());
    QTextCursor Cursor(Document.get());
    const auto fixed = [](double Height, double Top, double Bottom, int Level = 0) {
      QTextBlockFormat Format;
      Format.setLineHeight(Height, QTextBlockFormat::FixedHeight);
      Format.setTopMargin(Top);
      Format.setBottomMargin(Bottom);
      Format.setHeadingLevel(Level);
      return Format;
    };
    bool IsFirst = true;
    const auto add = [&](const QTextBlockFormat& Format, const QString& Text) {
      if (!std::exchange(IsFirst, false)) Cursor.insertBlock();
      Cursor.setBlockFormat(Format);
      Cursor.insertText(Text);
    };
    for (int Line = 0; Line < C.InFront; ++Line) add(fixed(20, 0, 0), QStringLiteral("Line %1 in front").arg(Line));
    if (C.HasHeading) add(fixed(30, 10, 5, 2), QStringLiteral("Work plan"));
    if (IsFirst) add(fixed(20, 0, 0), QString());
    QTextTable* Table = insert_work_plan(Cursor, 5, C.HasBoldRow, C.Lines, 2);
    const int OfText = C.HasBoldRow ? 1 : 0;
    Document->pageCount();
    ASSERT_EQ(detail::has_header_row(*Table), C.HasBoldRow) << C.Name;
    const auto [First, Last] = row_pages(*Document, *Table, OfText, 400);
    ASSERT_EQ(std::pair(First, Last), std::pair(0, 1)) << C.Name << ": the first page's foot cuts the row";
    const std::vector<test::SplitRow> Split = test::split_rows(*Document);
    const bool IsCounted =
        std::any_of(Split.begin(), Split.end(), [&](const test::SplitRow& Each) { return Each.Row == OfText; });
    EXPECT_EQ(IsCounted, C.IsCounted) << C.Name << ": " << test::describe(Split);
  }
}

// The lines of the tables' cells whose foot stands below the foot of their page: cut off in print.
int lines_past_foot(const QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  const double Bottom = Document.rootFrame()->frameFormat().bottomMargin();
  int Past = 0;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (QTextCursor(Block).currentTable() == nullptr || Block.layout() == nullptr) continue;
    const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
    for (int Line = 0; Line < Block.layout()->lineCount(); ++Line) {
      const QTextLine Each = Block.layout()->lineAt(Line);
      const double Y = Top + Each.y();
      if (Y + Each.height() > (page_index_at(Y, PageHeight) + 1) * PageHeight - Bottom + 0.5) ++Past;
    }
  }
  return Past;
}

// A table whose first row is taller than a page (one cell holds a long table of its own, the
// others a line each), behind a paragraph that stands lower each time down to a page's foot. Where
// the layout sends the table on to the next page, the space the rule gives the first row's short
// cells would bring the table back to the foot of the page in front (the layout moves no cell
// taller than a page on), past which their lines would run and be cut off in print: a break in
// front keeps it where the layout sent it, spaced as there, in a few changes, rather than clearing
// the space and giving it again until its bound. No line stands past a page's foot, no row that
// fits on a page stands on two, and a second pass changes nothing.
TEST_F(TableRowsKeptWhole, ATableTheLayoutSendsOnIsNotBroughtBackPastAPagesFootByTheSpaceOfItsFirstRow) {
  const QString Rows = rows_under_a_first_row_taller_than_a_page();
  int SentOn = 0;
  for (int Lines = 8; Lines <= 12; ++Lines) {
    for (int Margin = 0; Margin < 40; Margin += 2) {
      QString Html;
      for (int Line = 0; Line < Lines; ++Line) Html += QStringLiteral("<p>Line %1</p>").arg(Line);
      Html += QStringLiteral("<p style='margin-bottom:%1px'>The plan follows.</p>").arg(Margin);
      std::unique_ptr<QTextDocument> Document = small_pages(
          Html + QStringLiteral("<table border='1' cellpadding='4'>") + Rows + QStringLiteral("</table><p>After the plan.</p>"));
      Document->pageCount();
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const auto table_page = [&] { return page_index_at(Document->documentLayout()->frameBoundingRect(Table).top(), 400); };
      const int Unspaced = table_page();
      const QTextBlock InFront = Document->findBlock(Table->firstPosition() - 1);
      const bool IsSentOn = Unspaced > page_index_at(Document->documentLayout()->blockBoundingRect(InFront).top(), 400);
      SentOn += int(IsSentOn);
      const std::string Name = std::to_string(Lines) + " lines, then the plan's title with a margin of " + std::to_string(Margin);
      const std::size_t CutShort = walks_cut_short();
      int Changes = 0;
      QObject Watch;
      qz::connect(Document.get(), &QTextDocument::contentsChange, &Watch, [&Changes] { ++Changes; });
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_EQ(walks_cut_short(), CutShort) << Name;
      EXPECT_LE(Changes, 4) << Name;
      EXPECT_EQ(lines_past_foot(*Document), 0) << Name << ": " << detail::row_spaces_key(*Table).toStdString();
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << test::describe(test::split_rows(*Document));
      if (IsSentOn) {
        EXPECT_EQ(table_page(), Unspaced) << Name << ": sent on by the layout";
      }
      const QStringList Pages = test::page_rule_state(*Document);
      Changes = 0;
      keep_table_rows_whole(*Document);
      EXPECT_EQ(Changes, 0) << Name << ": a second pass";
      EXPECT_EQ(test::page_rule_state(*Document), Pages) << Name << ": a second pass";
    }
  }
  EXPECT_GT(SentOn, 0) << "the layout sends the table on to the next page";
}

// A work plan on pages whose text is 198.38 px high, its rows one to thirteen lines of 19 px in
// cells padded 2 px, with a border and spacing: a row of ten lines counts as fitting on a page (198
// px with its paddings, borders and spacing), but where it starts a page, under the border and
// spacing the table keeps at a page's top, the layout still moves its last line on. No space keeps
// that row whole; given one, the row in front of it (seven lines, moved on to the top of that page)
// would hold a page's text and more, and the layout, which moves no row taller than a page on,
// would leave it at the foot of the page in front, its lines past that page's foot. Behind a
// paragraph that stands lower each time, in a whole pass and after an edit in front of the table:
// no line stands past a page's foot.
TEST_F(TableRowsKeptWhole, ARowCutEvenWhereItStartsAPageLeavesTheRowInFrontOnItsPage) {
  QString Rows;
  const auto lines = [](const QString& Word, int Count) {
    QString Lines;
    for (int Line = 0; Line < Count; ++Line) Lines += QStringLiteral("<p>%1 %2</p>").arg(Word).arg(Line);
    return Lines;
  };
  // A row taller than a page (its last cell of 45 lines) in the middle.
  const std::pair<int, int> Shape[] = {{7, 1}, {10, 1}, {13, 1}, {1, 45}, {1, 1}, {4, 1}, {7, 1}, {10, 1}};
  for (const auto& [Means, Costs] : Shape)
    Rows += QStringLiteral("<tr><td>Task</td><td>%1</td><td>%2</td></tr>").arg(lines(QStringLiteral("Means"), Means),
                                                                               lines(QStringLiteral("Cost"), Costs));
  const QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellspacing='2' cellpadding='2'>") + Rows +
                       QStringLiteral("</table><p>After the plan.</p>");
  const auto plan_behind = [&Html](double InFront) {
    std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
    Document->setDocumentMargin(0);
    QTextFrameFormat Root = Document->rootFrame()->frameFormat();
    Root.setTopMargin(170);
    Root.setBottomMargin(205);
    Document->rootFrame()->setFrameFormat(Root);
    Document->setPageSize(QSizeF(300, 573.38));
    QTextCursor All(Document.get());
    All.select(QTextCursor::Document);
    QTextBlockFormat Tight;
    Tight.setTopMargin(0);
    Tight.setBottomMargin(0);
    All.mergeBlockFormat(Tight);
    QTextBlockFormat Line;
    Line.setLineHeight(InFront, QTextBlockFormat::FixedHeight);
    QTextCursor(Document->begin()).mergeBlockFormat(Line);
    return Document;
  };
  for (const double InFront : {20.0, 75.0, 130.0}) {
    const std::string Name = "behind a paragraph " + std::to_string(int(InFront)) + " px high";
    std::unique_ptr<QTextDocument> Document = plan_behind(InFront);
    lay_out_pages(*Document);
    keep_table_rows_whole(*Document);
    EXPECT_EQ(lines_past_foot(*Document), 0) << Name;

    // The paragraph in front grows by 10 px, and the editor's rules run again from there.
    std::unique_ptr<QTextDocument> Edited = plan_behind(InFront - 10);
    PageRuleTracker Rules;
    Rules.lay_out_pages(*Edited);
    QTextBlockFormat Line;
    Line.setLineHeight(InFront, QTextBlockFormat::FixedHeight);
    QTextCursor(Edited->begin()).mergeBlockFormat(Line);
    Rules.lay_out_pages(*Edited);
    EXPECT_EQ(lines_past_foot(*Edited), 0) << Name << " after an edit";
    expect_the_pages_of_a_whole_pass(*Edited, Name);
  }
}

// The rows of a work plan with a row taller than a page at its head, under a header row the layout
// repeats on every page, under a bold first row that it cannot repeat there (no row of the table
// may stand under it taller than a page), or as the first row itself; its short cells hold a line
// or two, or the first of them a small table of its own as well. Behind a few lines that stand it
// lower each time down a page: where the table starts near a page's foot, the tall row's short
// cells would cross that foot, and none of them would stand on one page to hold the space that
// starts the row after it on a page whole: the table goes on to the next page, the rows above the
// tall row with it, and that row starts a page whole. Where the layout sends the table on itself,
// the space the short cells hold there does not bring them back to the foot of the page in front,
// past which their lines would run and be cut off in print; and a cell that holds a table holds no
// space, which would send its table on apart from its text. Behind one or two plain rows, the row
// in front of the tall row gets the space that starts it on a page, where the layout cuts one of
// its short cells, moves it on or sends the whole row on: the short cells then stand whole on the
// page the row starts, and hold the space of the row after it there. The editor's rules after an
// edit in front of the table end with the pages of a whole pass.
TEST_F(TableRowsKeptWhole, ATallRowAtATablesHeadLeavesNoLinePastAPagesFootAndNoRowThatFitsCut) {
  const QString Body = rows_under_a_first_row_taller_than_a_page();
  QString Steps = QStringLiteral("<table border='1'>");
  for (int Row = 0; Row < 8; ++Row) Steps += QStringLiteral("<tr><td>Step %1</td></tr>").arg(Row);
  Steps += QStringLiteral("</table>");
  QString StepsBody = Body;
  StepsBody.replace(QStringLiteral("<td>Activity 0</td>"), QStringLiteral("<td>Activity 0%1</td>").arg(Steps));
  const QString HeaderOfTh = QStringLiteral("<thead><tr><th>Activity</th><th>Means</th><th>Cost</th></tr></thead>");
  // Plain rows of a line or two in front of the row taller than a page.
  const auto PlainRows = [](int Count) {
    QString Rows;
    for (int Row = 0; Row < Count; ++Row)
      Rows += QStringLiteral("<tr><td>Task %1</td><td>%2</td><td>%3</td></tr>")
                  .arg(Row)
                  .arg(shapes::prose(20 + Row, 4 + Row * 6))
                  .arg(100 + Row);
    return Rows;
  };
  struct Case {
    const char* Name;
    QString Head;
    QString Rows;
    // The row taller than a page.
    int Tall;
  };
  const Case Cases[] = {
      {"a header row of th cells", HeaderOfTh, Body, 1},
      {"a header row of bold cells",
       QStringLiteral("<thead><tr><td><b>Activity</b></td><td><b>Means of verification</b></td><td><b>Cost</b></td></tr></thead>"),
       Body, 1},
      {"a first row of th cells not repeated", QStringLiteral("<tr><th>Activity</th><th>Means</th><th>Cost</th></tr>"), Body,
       1},
      {"no header row", QString(), Body, 0},
      {"a header row, a short cell holding a table", HeaderOfTh, StepsBody, 1},
      {"no header row, a short cell holding a table", QString(), StepsBody, 0},
      {"one plain row in front", QString(), PlainRows(1) + Body, 1},
      {"two plain rows in front", QString(), PlainRows(2) + Body, 2},
      {"a header row, one plain row in front", HeaderOfTh, PlainRows(1) + Body, 2},
      {"a header row, two plain rows in front", HeaderOfTh, PlainRows(2) + Body, 3},
  };
  int CutBefore = 0;
  for (const Case& C : Cases) {
    for (const double PageHeight : {360.0, 380.0, 400.0, 420.0, 440.0}) {
      for (int Lines = 4; Lines <= 12; ++Lines) {
        QString Html;
        for (int Line = 0; Line < Lines; ++Line) Html += QStringLiteral("<p>Line %1</p>").arg(Line);
        Html += QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>") + C.Head + C.Rows +
                QStringLiteral("</table><p>After the plan.</p>");
        const auto laid_out = [&] {
          std::unique_ptr<QTextDocument> Document = small_pages(Html);
          Document->setPageSize(QSizeF(300, PageHeight));
          Document->pageCount();
          return Document;
        };
        const std::string Name =
            std::string(C.Name) + ", pages of " + std::to_string(int(PageHeight)) + ", " + std::to_string(Lines) + " lines in front";
        std::unique_ptr<QTextDocument> Document = laid_out();
        auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
        ASSERT_NE(Table, nullptr);
        ASSERT_EQ(Table->format().headerRowCount(), C.Head.startsWith(QStringLiteral("<thead>")) ? 1 : 0) << Name;
        const auto Tall = row_pages(*Document, *Table, C.Tall, PageHeight);
        ASSERT_GT(Tall.second - Tall.first, 1) << Name << ": the row is taller than a page";
        CutBefore += int(test::split_rows(*Document).size());
        lay_out_pages(*Document);
        keep_table_rows_whole(*Document);
        const std::string Spaced = Name + ": " + detail::row_spaces_key(*Table).toStdString();
        EXPECT_EQ(lines_past_foot(*Document), 0) << Spaced;
        EXPECT_TRUE(test::split_rows(*Document).empty()) << Spaced << test::describe(test::split_rows(*Document));
        // The small table stands on the page of the text of its cell.
        if (C.Rows == StepsBody) {
          const QTextTableCell Short = Table->cellAt(C.Tall, 0);
          const QTextBlock Text = Document->findBlock(Short.firstPosition());
          QTextFrame* Inner = nullptr;
          for (QTextFrame::iterator It = Short.begin(); !It.atEnd() && Inner == nullptr; ++It) Inner = It.currentFrame();
          ASSERT_NE(Inner, nullptr);
          EXPECT_EQ(page_index_at(Document->documentLayout()->frameBoundingRect(Inner).bottom() - 1, PageHeight),
                    page_index_at(Document->documentLayout()->blockBoundingRect(Text).top(), PageHeight))
              << Spaced;
        }
        std::unique_ptr<QTextDocument> Edited = laid_out();
        type_in_front(*Edited, QStringLiteral(" below"));
        EXPECT_EQ(lines_past_foot(*Edited), 0) << Name << " after an edit";
        expect_the_pages_of_a_whole_pass(*Edited, Name);
      }
    }
  }
  EXPECT_GT(CutBefore, 0) << "the layout cuts a row that fits on a page";
}

// A table of twelve rows whose rows 1, 5 and 9 hold long prose, taller than a page or near it,
// behind a line that stands it a little lower each time down a page. The space a tall row gives
// the row after it in its cell that stands on one page may move the tall row itself on to the
// next page, and the rows after it with it: the row the plan meant to keep whole is then cut
// again where the layout now has it, and the rule plans it once more from there. A row that no
// space moves (every cell of the tall row in front crosses a page) is not planned again. No row
// that fits on a page stands on two, and the rules after an edit in front end with the pages of
// a whole pass.
TEST_F(TableRowsKeptWhole, ARowThatATallRowsSpaceLeftCutIsPlannedAgainWhereItThenStands) {
  int CutAfterTall = 0;
  for (const int Words : {150, 168, 200}) {
    for (int InFront = 1; InFront < 400; InFront += 4) {
      QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>");
      for (int Row = 0; Row < 12; ++Row)
        Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>")
                    .arg(Row)
                    .arg(shapes::prose(Row, Row % 4 == 1 ? Words : 6 + Row * 3));
      Html += QStringLiteral("</table><p>After the plan.</p>");
      const auto laid_out = [&] { return small_pages_behind(Html, InFront); };
      const std::string Name = std::to_string(Words) + " words, behind " + std::to_string(InFront) + " px";
      std::unique_ptr<QTextDocument> Document = laid_out();
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      for (const test::SplitRow& Cut : test::split_rows(*Document)) {
        if (Cut.Row % 4 != 2) continue;
        const auto Tall = row_pages(*Document, *Table, Cut.Row - 1, 400);
        if (Tall.second > Tall.first) ++CutAfterTall;
      }
      const std::size_t CutShort = walks_cut_short();
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_EQ(walks_cut_short(), CutShort) << Name;
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      // Every tenth placement: the editor's rules after an edit in front of the table.
      if (InFront % 40 != 17) continue;
      std::unique_ptr<QTextDocument> Edited = laid_out();
      type_in_front(*Edited, QStringLiteral(" below"));
      EXPECT_TRUE(test::split_rows(*Edited).empty()) << Name << " after an edit: " << test::describe(test::split_rows(*Edited));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
  }
  EXPECT_GT(CutAfterTall, 0) << "a page's foot cuts a row after a row taller than a page";
}

// The pages whose only printed text is the first row of Table, the table's header row.
std::vector<int> pages_of_the_first_row_alone(const QTextDocument& Document, const QTextTable& Table, double PageHeight) {
  const QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  std::map<int, bool> HasOther;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextLayout* Lines = Block.layout();
    if (Lines == nullptr || Lines->lineCount() == 0 || Block.text().trimmed().isEmpty()) continue;
    const QTextTableCell Cell = Table.cellAt(Block.position());
    const bool IsFirstRow = Cell.isValid() && Cell.row() == 0 && QTextCursor(Block).currentTable() == &Table;
    for (int Line = 0; Line < Lines->lineCount(); ++Line) {
      const int Page = page_index_at(Layout->blockBoundingRect(Block).top() + Lines->lineAt(Line).y(), PageHeight);
      HasOther[Page] = HasOther[Page] || !IsFirstRow;
    }
  }
  std::vector<int> Alone;
  for (const auto& [Page, Other] : HasOther)
    if (!Other) Alone.push_back(Page + 1);
  return Alone;
}

// A work plan whose bold first row, which the layout does not repeat, heads a row that fits on a
// page alone but not under it, behind a line that stands the table lower each time down a page,
// the paragraph after it opening a page of the writer's or not (a pass in rounds, or a walk of one
// stretch). Kept whole, that row would start a page of its own and leave the first row at the foot
// of the page in front, or alone on a page where the table stands at a page's top: the rows rule
// cuts it under the first row instead, as a row taller than a page, and the page rules keep the
// first row with the cells of that row that fit on a page under it. No page prints the first row
// alone, the row under it starts on the first row's page, no other row that fits on a page stands
// on two, no line runs past a page's foot, and the rules after an edit in front end with the pages
// of a whole pass.
TEST_F(TableRowsKeptWhole, ABoldFirstRowOverARowThatFitsAPageOnlyAloneStaysWithTheStartOfThatRow) {
  QString Steps;
  for (int Step = 0; Step < 12; ++Step) Steps += QStringLiteral("%1Step %2").arg(Step > 0 ? "<br>" : "").arg(Step);
  QString Rows = QStringLiteral("<tr><th>Activity<br>planned</th><th>Means</th><th>Cost</th></tr>"
                                "<tr><td>Activity 1</td><td><p style='margin-top:0; margin-bottom:0; line-height:28px; "
                                "-qt-line-height-type:fixed'>%1</p></td><td>250</td></tr>")
                     .arg(Steps);
  for (int Row = 2; Row < 8; ++Row)
    Rows += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>").arg(Row).arg(shapes::prose(Row, 4)).arg(Row * 250);
  int Apart = 0;
  for (const bool IsInRounds : {false, true}) {
    const QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>") + Rows +
                         (IsInRounds ? QStringLiteral("</table><p style='page-break-before:always'>After the plan.</p>")
                                     : QStringLiteral("</table><p>After the plan.</p>"));
    for (int InFront = 1; InFront < 360; InFront += 6) {
      const auto laid_out = [&] { return small_pages_behind(Html, InFront); };
      const std::string Name =
          std::string(IsInRounds ? "behind a writer's break" : "one stretch") + ", behind " + std::to_string(InFront) + " px";
      std::unique_ptr<QTextDocument> Document = laid_out();
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr) << Name;
      ASSERT_EQ(Table->format().headerRowCount(), 0) << Name;
      ASSERT_TRUE(detail::has_header_row(*Table)) << Name;
      ASSERT_LT(detail::row_text_height(*Table, 1), 360) << Name;
      ASSERT_GE(detail::row_text_height(*Table, 0) + detail::row_text_height(*Table, 1), 360) << Name;
      // Without the rules, the layout has the row under the first row start on a later page.
      Apart += int(row_pages(*Document, *Table, 1, 400).first > row_pages(*Document, *Table, 0, 400).second);
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const std::string Spaced = Name + ": " + detail::row_spaces_key(*Table).toStdString();
      EXPECT_EQ(pages_of_the_first_row_alone(*Document, *Table, 400), std::vector<int>{}) << Spaced;
      EXPECT_EQ(printed_row_pages(*Document, *Table, 1, 400).first, printed_row_pages(*Document, *Table, 0, 400).second)
          << Spaced;
      std::vector<test::SplitRow> Split = test::split_rows(*Document);
      std::erase_if(Split, [](const test::SplitRow& Row) { return Row.Row == 1; });
      EXPECT_TRUE(Split.empty()) << Spaced << test::describe(Split);
      EXPECT_EQ(lines_past_foot(*Document), 0) << Spaced;
      if (InFront % 36 != 1) continue;
      std::unique_ptr<QTextDocument> Edited = laid_out();
      type_in_front(*Edited, QStringLiteral(" below"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
  }
  EXPECT_GT(Apart, 0) << "the layout starts the row under the first row on the page after the first row's";
}

// Tables whose rows mix paragraphs of a line height of their own (a proportion, at least so many
// pixels) with plain ones, behind a line that stands them a little lower each time: where the
// plan works out where the rows after a cut one stand, the gap under a row it cannot read (one a
// page's foot cuts) follows from that row's own lines, not from rows of other line heights. So the
// first plan's spaces keep every row they place whole, not leaving one cut for a later plan and
// another layout of the text behind it; and at the end no row that fits on a page stands on two.
TEST_F(TableRowsKeptWhole, TheFirstPlanKeepsWholeTheRowsItPlacesWhateverTheirLineHeights) {
  struct Case {
    const char* LineHeight;
    // Which rows hold the paragraphs of that line height.
    int Every;
  };
  const Case Cases[] = {{"line-height:130%;", 2}, {"line-height:130%;", 3}, {"line-height:24px;", 2}};
  for (const Case& C : Cases) {
    int Planned = 0;
    for (int Words = 4; Words <= 16; Words += 4) {
      for (int InFront = 1; InFront < 400; InFront += 5) {
        QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>");
        for (int Row = 0; Row < 12; ++Row)
          Html += QStringLiteral("<tr><td>Activity %1</td><td><p style='%2'>%3</p></td></tr>")
                      .arg(Row)
                      .arg(Row % C.Every == 1 ? QString::fromLatin1(C.LineHeight) : QString())
                      .arg(shapes::prose(Row, Words + (Row * 7) % 13));
        std::unique_ptr<QTextDocument> Document =
            small_pages_behind(Html + QStringLiteral("</table><p>After the plan.</p>"), InFront);
        auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
        ASSERT_NE(Table, nullptr);
        const std::string Name = std::string(C.LineHeight) + " every " + std::to_string(C.Every) + " rows, " +
                                 std::to_string(Words) + " words, behind " + std::to_string(InFront) + " px";
        bool IsPlanned = false;
        const FormatChangeRunner Watch = [&](const std::function<void(QTextCursor&)>& Change) {
          QTextCursor Cursor(Document.get());
          Cursor.beginEditBlock();
          Change(Cursor);
          Cursor.endEditBlock();
          if (IsPlanned) return;
          int LastSpaced = -1;
          for (int Row = 0; Row < Table->rows(); ++Row)
            if (Table->cellAt(Row, 0).format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY) > 0) LastSpaced = Row;
          if (LastSpaced < 0) return;
          IsPlanned = true;
          ++Planned;
          Document->pageCount();
          for (const test::SplitRow& Cut : test::split_rows(*Document))
            EXPECT_TRUE(Cut.Row == 0 || Cut.Row > LastSpaced + 1)
                << Name << ": the first plan spaced rows up to " << LastSpaced << " and left row " << Cut.Row << " cut";
        };
        keep_table_rows_whole(*Document, Watch);
        EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      }
    }
    EXPECT_GT(Planned, 100) << C.LineHeight << " every " << C.Every << " rows: page feet cut rows";
  }
}

// Rows of paragraphs with a line height of their own (a proportion, a fixed height) and margins
// between them, or of a face whose leading is below nothing: a row is as tall as the layout stacks
// its lines, not as the lines' own heights add up. So a row of fifteen paragraphs of a line height
// of their own, taller than a page though its lines' own heights are not, gets no space in front
// of it, which would only leave the foot of a page empty with the row still crossing the next one;
// a row of close lines, which fits on a page though its lines' own heights do not, is kept whole;
// and no row that fits on a page stands on two, wherever a page's foot meets the table.
TEST_F(TableRowsKeptWhole, ARowIsAsTallAsTheLayoutStacksItsLinesWithTheirLineHeightsAndMargins) {
  ASSERT_FALSE(test::register_close_lines_font().isEmpty());
  struct Case {
    const char* Style;
    // The long row: so many paragraphs of so many lines.
    int Paragraphs;
    int Lines;
  };
  const Case Cases[] = {{"line-height:130%; margin-top:6px; margin-bottom:10px;", 15, 1},
                        {"line-height:150%; margin-top:6px; margin-bottom:10px;", 15, 1},
                        {"line-height:24px; margin-top:6px; margin-bottom:10px;", 15, 1},
                        {"font-family:'Close Lines'; margin:0;", 1, 19}};
  constexpr int LONG = 6;
  // A page's text height and what a row of the table adds to its text: paddings, borders, spacing.
  constexpr double TEXT_HEIGHT = 360;
  constexpr double AROUND = 2 * 4 + 2 * 1 + 2;
  for (const Case& C : Cases) {
    int Spaced = 0;
    for (int InFront = 1; InFront < 400; InFront += 9) {
      QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>");
      for (int Row = 0; Row < 12; ++Row) {
        QString Cell;
        for (int Each = 0; Each < (Row == LONG ? C.Paragraphs : 1 + Row % 3); ++Each) {
          QStringList Lines;
          for (int Line = 0; Line < (Row == LONG ? C.Lines : 1); ++Line)
            Lines << shapes::prose(Row + Each + Line, Row == LONG ? 2 : 2 + (Row + Each) % 5);
          Cell += QStringLiteral("<p style=\"%1\">%2</p>").arg(QString::fromLatin1(C.Style), Lines.join(QStringLiteral("<br>")));
        }
        Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Cell);
      }
      std::unique_ptr<QTextDocument> Document =
          small_pages_behind(Html + QStringLiteral("</table><p>After the plan.</p>"), InFront);
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const std::string Name = std::string(C.Style) + " behind " + std::to_string(InFront) + " px";
      keep_table_rows_whole(*Document);
      const std::vector<double> Heights = test::unpaged_row_heights(*Document).front();
      double OwnHeights = 0;
      for (QTextBlock Block = Document->findBlock(Table->cellAt(LONG, 1).firstPosition());
           Block.isValid() && Block.position() <= Table->cellAt(LONG, 1).lastPosition(); Block = Block.next())
        for (int Index = 0; Index < Block.layout()->lineCount(); ++Index) OwnHeights += Block.layout()->lineAt(Index).height();
      ASSERT_NE(OwnHeights + AROUND < TEXT_HEIGHT, Heights[LONG] + AROUND < TEXT_HEIGHT)
          << Name << ": the long row fits on a page by its lines' own heights " << OwnHeights << " as it does stacked "
          << Heights[LONG];
      for (int Row = 0; Row < Table->rows(); ++Row) {
        if (Row == LONG) continue;
        ASSERT_LT(Heights[std::size_t(Row)] + AROUND + 24, TEXT_HEIGHT) << Name << ": row " << Row;
      }
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      for (int Row = 1; Row < Table->rows(); ++Row) {
        if (Table->cellAt(Row - 1, 0).format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY) <= 0) continue;
        ++Spaced;
        EXPECT_LE(Heights[std::size_t(Row)] + AROUND, TEXT_HEIGHT)
            << Name << ": row " << Row - 1 << " is spaced for row " << Row << ", which does not fit on a page";
      }
    }
    EXPECT_GT(Spaced, 20) << C.Style << ": page feet cut rows that fit";
  }
}

// A table of paddings, borders and spacings of its own in a cell, alone there, under a paragraph
// or over one: the row is as tall as the layout stacks it, on a page tall enough for all of it,
// the table's paddings, borders and spacing counted, and the empty lines the layout keeps beside
// it, which stand within its box, not.
TEST_F(TableRowsKeptWhole, ARowHoldingATableIsAsTallAsTheLayoutStacksItsPaddingsBordersAndSpacing) {
  int Cases = 0;
  for (const int Padding : {0, 3, 6})
    for (const int Border : {0, 1, 3})
      for (const int Spacing : {0, 2, 5})
        for (const int Rows : {1, 3})
          for (const char* Beside : {"alone", "under a paragraph", "over a paragraph"}) {
            QString Cell = Beside[1] == 'n' ? QStringLiteral("<p>The steps follow.</p>") : QString();
            Cell += QStringLiteral("<table border='%1' cellpadding='%2' cellspacing='%3'>").arg(Border).arg(Padding).arg(Spacing);
            for (int Row = 0; Row < Rows; ++Row)
              Cell += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 1 + Row));
            Cell += QStringLiteral("</table>");
            if (Beside[1] == 'v') Cell += QStringLiteral("<p>The steps end.</p>");
            std::unique_ptr<QTextDocument> Document = small_pages(
                QStringLiteral("<table border='1' cellpadding='4'><tr><td>Activity</td><td>%1</td></tr></table>").arg(Cell));
            Document->pageCount();
            auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
            ASSERT_NE(Table, nullptr);
            EXPECT_NEAR(detail::row_text_height(*Table, 0), test::unpaged_row_heights(*Document).front().front(), 1.0 / 64)
                << "padding " << Padding << ", border " << Border << ", spacing " << Spacing << ", " << Rows
                << " rows, " << Beside;
            ++Cases;
          }
  EXPECT_EQ(Cases, 162);
}

// A row holding a table of its own near a page's height, of paddings, borders and spacings that
// make it taller than its rows' text or leave it as tall, behind a paragraph that stands it lower
// each time: a row that fits on a page as the layout stacks it starts the next page whole where
// the foot would cut it, and one that does not is left as the layout has it, with no space in
// front of it.
TEST_F(TableRowsKeptWhole, ARowHoldingATableNearAPagesHeightIsKeptWholeJustWhenItFits) {
  struct Shape {
    int Padding;
    int Border;
    int Spacing;
    int Rows;
  };
  // On pages of 400 with margins of 20, 360 of text; the row adds 12 of its own.
  const Shape Shapes[] = {{0, 0, 0, 17}, {0, 0, 0, 18}, {6, 3, 5, 7}, {6, 3, 5, 9}, {2, 1, 2, 12}, {2, 1, 2, 13}};
  int Fitting = 0;
  int Cut = 0;
  for (const Shape& Each : Shapes) {
    QString Steps = QStringLiteral("<table border='%1' cellpadding='%2' cellspacing='%3'>").arg(Each.Border).arg(Each.Padding).arg(Each.Spacing);
    for (int Row = 0; Row < Each.Rows; ++Row) Steps += QStringLiteral("<tr><td>Step %1</td><td>done</td></tr>").arg(Row);
    Steps += QStringLiteral("</table>");
    QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>");
    for (int Row = 0; Row < 5; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row == 3 ? Steps : shapes::prose(Row, 2));
    Html += QStringLiteral("</table><p>After the plan.</p>");
    for (int InFront = 1; InFront < 380; InFront += 6) {
      std::unique_ptr<QTextDocument> Document = small_pages_behind(Html, InFront);
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const double Height = test::unpaged_row_heights(*Document).front()[3] + 2 * 4 + 2 * 1 + 2;
      const auto [First, Last] = printed_row_pages(*Document, *Table, 3, 400);
      if (First == Last) continue;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const std::string Name = "padding " + std::to_string(Each.Padding) + ", border " + std::to_string(Each.Border) +
                               ", spacing " + std::to_string(Each.Spacing) + ", " + std::to_string(Each.Rows) +
                               " rows (" + std::to_string(Height) + " tall) behind " + std::to_string(InFront) + " px";
      const auto [FirstAfter, LastAfter] = printed_row_pages(*Document, *Table, 3, 400);
      const bool Spaced = Table->cellAt(2, 0).format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY) > 0;
      if (Height <= 360) {
        ++Fitting;
        EXPECT_EQ(FirstAfter, LastAfter) << Name << ": the row fits on a page";
      } else {
        ++Cut;
        EXPECT_FALSE(Spaced) << Name << ": the row does not fit on a page";
      }
    }
  }
  EXPECT_GT(Fitting, 10);
  EXPECT_GT(Cut, 10);
}

// A row whose cell ends with a table of its own, at a page's top and behind a paragraph that
// stands it lower each time, on pages of heights about the one it fits. The layout reports the
// empty line it keeps under that table as ending where the table's rows end, but keeps the line on
// a page only where its own height fits once more under that end: on pages where the row fits only
// without that line, the row has its text on one page and that line alone on the next wherever it
// starts, even at a page's top. No space keeps it whole there, and the check for rows cut by a
// page's foot does not count it. Where the row fits with that line, the page rules keep it whole,
// and the check counts it where that line alone crosses a page's foot.
TEST_F(TableRowsKeptWhole, ARowWhoseCellEndsWithATableFitsAPageWithTheLineTheLayoutKeepsUnderThatTable) {
  // The row of the steps, the first of its table or under a row in front.
  const auto plan = [](bool IsFirst) -> QString {
    QString Html = QStringLiteral("<table border='1' cellpadding='4'>");
    if (!IsFirst) Html += QStringLiteral("<tr><td>Activity 0</td><td>%1</td></tr>").arg(shapes::prose(0, 2));
    Html += QStringLiteral("<tr><td>Activity 1</td><td><p>The steps follow.</p><table border='0' cellpadding='0' cellspacing='0'>");
    for (int Row = 0; Row < 14; ++Row) Html += QStringLiteral("<tr><td>Step %1</td><td>done</td></tr>").arg(Row);
    Html += QStringLiteral("</table></td></tr>");
    for (int Row = 2; Row < 5; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 2));
    return Html + QStringLiteral("</table><p>After the plan.</p>");
  };
  const auto is_cut = [](const QTextDocument& Document, int Row) {
    const std::vector<test::SplitRow> Split = test::split_rows(Document);
    return std::any_of(Split.begin(), Split.end(), [Row](const test::SplitRow& Each) { return Each.Row == Row; });
  };
  int LineAloneOn = 0;
  int CountedWhereTheLineCrosses = 0;
  for (int PageHeight = 330; PageHeight < 390; PageHeight += 3) {
    const std::string Pages = "pages of " + std::to_string(PageHeight);
    std::unique_ptr<QTextDocument> AtTop = small_pages(plan(true));
    AtTop->setPageSize(QSizeF(300, PageHeight));
    AtTop->pageCount();
    auto* Table = qobject_cast<QTextTable*>(*AtTop->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    const auto TextAtTop = printed_row_pages(*AtTop, *Table, 0, PageHeight);
    const auto AllAtTop = row_pages(*AtTop, *Table, 0, PageHeight);
    const bool FitsWithText = TextAtTop.first == TextAtTop.second;
    const bool FitsWithLine = AllAtTop.first == AllAtTop.second;
    if (FitsWithText && !FitsWithLine) ++LineAloneOn;
    EXPECT_FALSE(is_cut(*AtTop, 0)) << Pages << ": the row at a page's top";
    for (int InFront = 1; InFront < PageHeight - 20; InFront += 12) {
      const std::string Name = Pages + " behind " + std::to_string(InFront) + " px";
      std::unique_ptr<QTextDocument> Document = small_pages_behind(plan(false), InFront, PageHeight);
      Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const auto Text = printed_row_pages(*Document, *Table, 1, PageHeight);
      const auto All = row_pages(*Document, *Table, 1, PageHeight);
      if (Text.first == Text.second && All.first != All.second && is_cut(*Document, 1)) {
        EXPECT_TRUE(FitsWithLine) << Name << ": the line under the table alone on the next page";
        ++CountedWhereTheLineCrosses;
      }
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const auto TextAfter = printed_row_pages(*Document, *Table, 1, PageHeight);
      const auto AllAfter = row_pages(*Document, *Table, 1, PageHeight);
      if (FitsWithText) {
        EXPECT_EQ(TextAfter.first, TextAfter.second) << Name;
      }
      if (FitsWithLine) {
        EXPECT_EQ(AllAfter.first, AllAfter.second) << Name;
      }
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
    }
  }
  EXPECT_GT(LineAloneOn, 3) << "pages on which the row fits only without the line under its table";
  EXPECT_GT(CountedWhereTheLineCrosses, 10);
}

// A row that a page's foot cuts between the paragraphs of a cell, which stand apart by their
// margins, over a row that fits on the next page only below it, behind a paragraph that stands
// the table lower each time. The row is planned from where the layout has it across the foot: a
// paragraph the layout moved on is read at its top on one page, below the margin, so the space
// the row takes to send the row after it on leaves its own last line above the next page's foot,
// and no row that fits on a page stands on two.
TEST_F(TableRowsKeptWhole, ARowCutBetweenItsParagraphsIsReadAsOnOnePage) {
  QString Paragraphs;
  for (int Paragraph = 0; Paragraph < 8; ++Paragraph)
    Paragraphs += QStringLiteral("<p style='margin-top:12px'>%1</p>").arg(shapes::prose(Paragraph, 3));
  QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>");
  for (int Row = 0; Row < 6; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>")
                .arg(Row)
                .arg(Row == 3 ? Paragraphs : shapes::prose(Row, Row == 4 ? 20 : 2));
  Html += QStringLiteral("</table><p>After the plan.</p>");
  int Planned = 0;
  for (int InFront = 1; InFront < 360; InFront += 2) {
    std::unique_ptr<QTextDocument> Document = small_pages_behind(Html, InFront);
    auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    const std::vector<double> Heights = test::unpaged_row_heights(*Document).front();
    ASSERT_LT(Heights[3] + 40, 360) << "the row fits on a page";
    ASSERT_GT(Heights[3] + Heights[4], 360) << "the row after it fits on the next page only below it";
    const auto [First, Last] = printed_row_pages(*Document, *Table, 3, 400);
    if (First == Last) continue;
    ++Planned;
    lay_out_pages(*Document);
    keep_table_rows_whole(*Document);
    const std::vector<test::SplitRow> Split = test::split_rows(*Document);
    EXPECT_TRUE(Split.empty()) << "behind " << InFront << " px: " << test::describe(Split);
  }
  EXPECT_GT(Planned, 20);
}

// A table whose middle row holds a table of its own that ends the cell, of paddings, borders and
// spacings of its own, behind a paragraph that stands it lower by three pixels each time. Wherever a
// page's foot cuts it (above or between the rows of the table in the cell, under that table, or
// between the rows after it), a table that fits on a page is as tall on one page as at a page's
// top, so whether it fits does not follow where the foot cuts it; and, with a row after it that
// fits on a page only without it or not, no row that fits on a page stands on two after the
// rules. A row of the table in the cell that the layout moved on stands under what is above it
// with the table's margin, paddings, borders and spacing between them, under the paragraph above
// it with the height the paragraph's line height gives its last line (a larger one stands the
// table lower than that line's own foot); the row after the cell's table starts under the table's
// box, above the line the layout keeps under that table; and that line, moved on, does not tell
// where the rows moved on start.
TEST_F(TableRowsKeptWhole, ATableHoldingATableIsAsTallOnOnePageWhereverAPagesFootCutsIt) {
  struct Nest {
    int Padding;
    int Border;
    int Spacing;
    int Rows;
    int After;  // words in the row after the one holding the table
    int LineHeight = 100;  // of the paragraph in the cell above that table, in per cent
  };
  const Nest Nests[] = {{3, 1, 2, 3, 1},  {6, 1, 2, 3, 1},  {0, 0, 0, 5, 1},     {4, 2, 4, 3, 1},      {3, 1, 2, 5, 20},
                        {3, 1, 2, 6, 25}, {0, 0, 0, 8, 20}, {3, 1, 2, 1, 1, 250}, {3, 1, 2, 1, 1, 138}, {3, 1, 2, 5, 20, 138}};
  int Measured = 0;
  int Planned = 0;
  for (const Nest& Each : Nests) {
    QString Steps = (Each.LineHeight == 100
                         ? QStringLiteral("<p>The steps follow.</p>")
                         : QStringLiteral("<p style='line-height:%1%'>The steps follow in the table under this "
                                          "paragraph.</p>")
                               .arg(Each.LineHeight)) +
                    QStringLiteral("<table border='%1' cellpadding='%2' cellspacing='%3'>")
                        .arg(Each.Border)
                        .arg(Each.Padding)
                        .arg(Each.Spacing);
    for (int Row = 0; Row < Each.Rows; ++Row)
      Steps += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(Row % 3 == 1 ? "done in<br>two lines" : "done");
    Steps += QStringLiteral("</table>");
    QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='3' cellspacing='2'>");
    for (int Row = 0; Row < 5; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>")
                  .arg(Row)
                  .arg(Row == 2 ? Steps : Row == 3 ? shapes::prose(Row, Each.After) : QStringLiteral("Means"));
    Html += QStringLiteral("</table><p>After the plan.</p>");
    const std::string Nested = "padding " + std::to_string(Each.Padding) + ", border " + std::to_string(Each.Border) +
                               ", spacing " + std::to_string(Each.Spacing) + ", " + std::to_string(Each.Rows) +
                               " rows, " + std::to_string(Each.After) + " words after, line height " +
                               std::to_string(Each.LineHeight) + " %";
    const std::unique_ptr<QTextDocument> AtTop = small_pages_behind(Html, 1);
    const QRectF Alone = AtTop->documentLayout()->frameBoundingRect(*AtTop->rootFrame()->childFrames().begin());
    const bool Fits = Alone.bottom() < 380;
    ASSERT_EQ(Fits, Each.After == 1) << Nested << ": the table fits on the first page (" << Alone.height() << ")";
    const std::vector<double> Heights = test::unpaged_row_heights(*AtTop).front();
    ASSERT_GT(Heights[2], 100) << Nested << ": the row holding the table is not short";
    ASSERT_LT(std::max(Heights[2], Heights[3]) + 40, 360) << Nested << ": the rows fit on a page";
    for (int InFront = 3; InFront < 360; InFront += 3) {
      std::unique_ptr<QTextDocument> Document = small_pages_behind(Html, InFront);
      auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const std::string Name = Nested + " behind " + std::to_string(InFront) + " px";
      const QRectF Box = Document->documentLayout()->frameBoundingRect(Table);
      if (Fits && page_index_at(Box.bottom() - 1, 400) == page_index_at(Box.top(), 400) + 1)
        if (const std::optional<double> OnePage = detail::one_page_height(*Document, *Table, 400)) {
          ++Measured;
          EXPECT_NEAR(*OnePage, Alone.height(), 0.5) << Name;
        }
      if (test::split_rows(*Document).empty()) continue;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      ++Planned;
      const std::vector<test::SplitRow> Split = test::split_rows(*Document);
      EXPECT_TRUE(Split.empty()) << Name << ": " << test::describe(Split);
    }
  }
  EXPECT_GT(Measured, 150);
  EXPECT_GT(Planned, 150);
}

// A long table one of whose rows ends its cell with a table of its own, behind a paragraph that
// stands it lower by three pixels each time, the rows around it of several lines each. The layout
// starts the row after it beside the empty line it keeps under that table, not under that line,
// and keeps that line on the page only with the cell's padding under it, from where the table's
// rows end (its box reports its foot lower, by its first cell's place in it). Wherever a page's
// foot falls, no row that fits on a page stands on two after the rules: the space that sends the
// row after it on leaves that line on the page.
TEST_F(TableRowsKeptWhole, ARowWhoseCellEndsWithATableKeepsTheLineUnderItWhereverTheRowAfterItIsSentOn) {
  struct Nest {
    int Rows;   // of the table in the cell
    int After;  // words in each row after the one holding the table
  };
  const Nest Nests[] = {{2, 12}, {3, 12}, {2, 20}, {3, 16}, {4, 10}};
  int Planned = 0;
  for (const Nest& Each : Nests) {
    QString Steps = QStringLiteral("<p>The steps follow.</p><table border='1' cellpadding='4' cellspacing='2'>");
    for (int Row = 0; Row < Each.Rows; ++Row)
      Steps += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 3));
    Steps += QStringLiteral("</table>");
    QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='2' cellspacing='2'>");
    for (int Row = 0; Row < 8; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>")
                  .arg(Row)
                  .arg(Row == 2 ? Steps : shapes::prose(Row, Row < 2 ? 6 : Each.After));
    Html += QStringLiteral("</table><p>After the plan.</p>");
    const std::string Nested = std::to_string(Each.Rows) + " rows in the cell, " + std::to_string(Each.After) + " words after";
    const std::unique_ptr<QTextDocument> AtTop = small_pages_behind(Html, 1);
    const std::vector<double> Heights = test::unpaged_row_heights(*AtTop).front();
    ASSERT_LT(*std::max_element(Heights.begin(), Heights.end()) + 60, 360) << Nested << ": the rows fit on a page";
    for (int InFront = 3; InFront < 360; InFront += 3) {
      std::unique_ptr<QTextDocument> Document = small_pages_behind(Html, InFront);
      if (test::split_rows(*Document).empty()) continue;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      ++Planned;
      const std::vector<test::SplitRow> Split = test::split_rows(*Document);
      EXPECT_TRUE(Split.empty()) << Nested << " behind " << InFront << " px: " << test::describe(Split);
    }
  }
  EXPECT_GT(Planned, 200);
}

// Proposals and edits the page-rule fuzz target builds from its input, read by its own builder in
// the families it names, after which a pass over the whole document left a row that fits on a
// page cut by a page's foot. Each row was planned from where the layout had it across the foot of
// the page in front, and read shorter than it stands on one page: the line under a table that
// ends a cell, moved on to the next page, lost the table's last padding and borders above it, and
// a paragraph moved on lost the margin above it, and a row of a table in the cell moved on lost
// that table's paddings, borders and spacing above it. The space the row then took to send the
// row after it on ran its own last line past the next page's foot. And a table that fits on a
// page whose row holding a table the foot split was read taller than a page, for the gap under
// that row was read from the line under the table in it, below where the next row starts: the
// rule kept no break before it, and the table's rows were left to a foot that cut one. All show
// with the base fonts; the table that fits on a page with the others too.
// A section pasted into a row of a long table leaves a table at the end of the row's cell: where
// the row fits on a page only without the line the layout keeps under that table, that line goes
// on to the next page alone wherever the row stands, its text whole on one page, and no space
// keeps it with the row. Those show with every font set. A table right behind a picture taller
// than a page, or under a title where its first row ends within its cells' room of the foot, had
// that first row cut, with no row in front to take a space. Behind a row whose cell ends with a
// table, the next row starts beside the line the layout keeps under that table: planned as if it
// started under that line, a row behind such a row on two pages was sent on too late (base
// fonts); and the space that sends the next row on must leave that line room above the foot,
// which it takes from where the table's rows end, not from the foot of the table's box, which
// stands lower by its first cell's place (urw and all fonts), and with room to spare: given to
// the last pixel, the line went on alone (every font set). A row whose cell holds a paragraph of a
// line height larger than its lines (115 %) and a table under it, read while the page's foot had
// moved that table on, was read shorter than it stands on one page: the table starts under the
// height that line height gives the paragraph's last line, not under the line's own foot, and the
// space that sent the next row on left the line under the table no room above the foot (base
// fonts). A banner (a table of one row) a section with a table was pasted into, which fits a page
// only without the line the layout keeps under that table, was read as never fitting one, and left
// cut by a page's foot; and a first row of a table under a heading, which fits a page with the last
// line of its cell's paragraph of a proportional line height at that line's own height, was read as
// taller than a page and left cut, though a break before the table keeps it whole (base fonts). A
// first row of text whose cell ends with a table, whose line under that table went on to the next
// page alone though the row fits on a page with it: the page rules read the row as ending with its
// text and set no break before the table (all fonts). A table of tables whose first row runs on
// over pages, where the rows rule and a break before the table undo each other round a cycle:
// each round the rule spaced the table where it stood
// and the page rules then set or took away the break, and the rounds stopped at a document the
// page rules left, its spaces measured behind a break it no longer held, three rows cut (base and
// urw fonts; under a bold first row, urw). The pages the editor's rules leave after the edits are
// checked too.
TEST_F(TableRowsKeptWhole, FuzzedProposalsLeaveNoRowThatFitsCutAfterAWholePass) {
  const test::page_rule_input::Families& Office = test::page_rule_input::OFFICE_FAMILIES;
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Input;
  };
  const Case Cases[] = {
      {"a row whose cell ends with a table, cut under that table",
       {
        0x0e, 0x49, 0xfd, 0x1a, 0xfe, 0x70, 0xc7, 0x6a, 0xe8, 0x16, 0x01, 0x30, 0x15, 0x65, 0x80, 0x8b, 0xfc, 0xc8,
        0xf4, 0xd7, 0xa7, 0xc0, 0x31, 0x98, 0xa0, 0x36, 0xc4, 0xc9, 0x5a, 0xaa, 0x62, 0xb0, 0x2e, 0x01, 0x4d, 0xe1,
        0x21, 0xc7, 0x63, 0x52, 0xea, 0xcb, 0x2f, 0x87, 0x16, 0xc8, 0x48, 0xc3, 0xe2, 0xf6, 0x2a, 0xed, 0x1f, 0x6e,
        0x32, 0xe5, 0x75, 0xec, 0x07, 0x00, 0xa0, 0x19, 0x04, 0xce, 0xc6, 0x07, 0x63, 0x4b, 0x04, 0x5d, 0xc4, 0x01,
        0x42, 0xec}},
      {"a row of paragraphs with margins, cut between two of them",
       {
        0xe3, 0x78, 0x8f, 0x18, 0xa7, 0x0a, 0xc1, 0xeb, 0xd2, 0x4d, 0x3f, 0x8a, 0x27, 0xcc, 0xd1, 0xaa, 0xcd, 0x7f,
        0x5b, 0x52, 0x8f, 0x21, 0xe7, 0x02, 0x78, 0x0b, 0x40, 0x47, 0xf4, 0xc5, 0x89, 0xae, 0xb8, 0x2f, 0x58, 0xba,
        0x19, 0xd1, 0x1a, 0x16, 0x5e, 0x48, 0xb0, 0xbc, 0x3f, 0xdf, 0x2b, 0xc8, 0x0a, 0xc1, 0xc2, 0x2f, 0x8f, 0xa1,
        0x05, 0x09, 0xcc, 0x72, 0x06, 0xfb, 0x20, 0x09, 0xdc, 0x03, 0x04, 0x79, 0x95}},
      {"a section pasted into a row of a long table, the line under its table alone on the next page",
       {0x1b, 0x32, 0xcc, 0x06, 0xe9, 0x34, 0x2a, 0x76, 0x71, 0x33, 0xf3, 0xc7, 0xe7, 0xbf, 0xf8, 0xb0, 0xd8, 0xa0, 0x00,
        0x04, 0xe8, 0xc5}},
      {"a section pasted into a row of a long table after edits in front, the line under its table alone on the next "
       "page",
       {0x47, 0xdd, 0xc2, 0x14, 0x16, 0xaa, 0x68, 0x5d, 0x01, 0x88, 0x1f, 0xc7, 0x48, 0xac, 0x20, 0x12, 0x78, 0xfe, 0xe7,
        0xda, 0xa8, 0x29, 0x77, 0xcd, 0xe1, 0x6d, 0x96, 0x04, 0x48, 0x5c, 0xf8, 0x1a, 0xe2, 0x1a, 0x63, 0xa4, 0xf0, 0xd5,
        0xc4, 0x90, 0x6d, 0x96, 0x26, 0x2b, 0x48, 0x42, 0x02, 0x09, 0x6b, 0xbe, 0x01, 0x8f, 0x77, 0x04, 0x67, 0xc8}},
      {"a row holding a table, cut between the rows of that table",
       {
        0x52, 0x98, 0xa2, 0x0b, 0x37, 0x2f, 0x08, 0x66, 0xa9, 0x9e, 0xaa, 0x21, 0x13, 0x55, 0xe5, 0x58, 0x77, 0x5a,
        0xc8, 0xd4, 0xb0, 0xc2, 0xb0, 0xd1, 0x28, 0xf5, 0x88, 0x8d, 0x00, 0x04, 0xae, 0x65}},
      {"a table that fits on a page, read as taller where the foot cuts its row holding a table",
       {
        0x35, 0x5c, 0x94, 0x0a, 0xb7, 0xc4, 0x98, 0x22, 0x88, 0x4f, 0xe0, 0xdd, 0xbf, 0x79, 0x2a, 0x47, 0xd4, 0xbc,
        0x00, 0x6f, 0xd0, 0x2a, 0x81, 0xcb, 0xd8, 0x88, 0x00, 0x04, 0x72, 0x4f}},
      {"a late row of a long table holding a table, cut between the rows of that table",
       {
        0x53, 0x67, 0xf9, 0x16, 0x20, 0xb8, 0xc4, 0x9b, 0x30, 0xc6, 0x36, 0x65, 0x08, 0x52, 0x58, 0x7f, 0xb9, 0x2d,
        0x01, 0xa9, 0x57, 0xf6, 0x68, 0xaa, 0xb3, 0x0e, 0xe6, 0x9e, 0xf8, 0xe5, 0x33, 0x56, 0x4a, 0x89, 0xff, 0xee,
        0x88, 0x5d, 0xb9, 0x42, 0xc9, 0x64, 0x8c, 0x04, 0xf1, 0xaf, 0xbe, 0x59, 0xca, 0x68, 0x01, 0x04, 0xe8, 0x67,
        0x06, 0x50, 0xf9}},
      {"a long table right behind a picture taller than a page, its first row under the picture",
       {
        0xd1, 0x83, 0x07, 0x11, 0xe7, 0x89, 0x10, 0x76, 0x76, 0x7b, 0x38, 0x22, 0x0c, 0xa0, 0x79, 0x5f, 0x21, 0xc3,
        0x6f, 0x61, 0xc8, 0x0e, 0xb0, 0x63, 0x7f, 0x8b, 0xc7, 0xab, 0x22, 0x00, 0xb1, 0x45, 0x1a, 0xa9, 0x18, 0x42,
        0x86, 0x1d, 0x58, 0x7d, 0x00, 0x02, 0x6e, 0x3c}},
      {"a banner and a long table right behind a picture taller than a page",
       {
        0x9e, 0xa6, 0x75, 0x04, 0x08, 0xff, 0x98, 0x43, 0x78, 0x37, 0x1a, 0x16, 0xb8, 0x4e, 0x00, 0x06, 0x6c, 0x98}},
      {"a title over a table that fits a page, its first row ending within its cells' room of the foot",
       {
        0x38, 0x6a, 0x8e, 0x14, 0x22, 0x1a, 0xf3, 0x97, 0x27, 0xd4, 0x28, 0x8e, 0xa6, 0x5e, 0x38, 0xbd, 0xa0, 0x77,
        0x24, 0x81, 0xad, 0x85, 0x17, 0x58, 0xa2, 0x7c, 0xe3, 0xb4, 0x7c, 0xd0, 0xe6, 0x2e, 0x08, 0xc8, 0x07, 0xa5,
        0xf8, 0xda, 0xb6, 0x81, 0xf8, 0x21, 0x88, 0x93, 0xe8, 0x3e, 0x00, 0x00, 0x0a, 0xe5}},
      {"a row behind a row on two pages whose cell ends with a table, planned as if it started under the line "
       "under that table",
       {
        0x60, 0xd8, 0x6b, 0x16, 0x7e, 0x93, 0x6f, 0x95, 0x58, 0x38, 0x20, 0x7c, 0x4e, 0xa9, 0x4a, 0x2b, 0x5e, 0xde,
        0x63, 0xba, 0xa8, 0xf0, 0xf9, 0x14, 0x0a, 0xc1, 0x75, 0xfd, 0x81, 0x89, 0x64, 0x61, 0x7a, 0xd9, 0x53, 0x20,
        0x28, 0x34, 0x20, 0x1d, 0xd4, 0x07, 0x56, 0x94, 0xf8, 0x58, 0xe8, 0xdc, 0x18, 0xd7, 0x03, 0x04, 0x42, 0x79,
        0x04, 0xa5, 0x50, 0x04, 0x16, 0x7a, 0x04, 0x0f, 0x62}},
      {"a row whose cell ends with a table, given a space that sends the line under that table on with the next row",
       {
        0x24, 0xfa, 0x86, 0x0c, 0x49, 0x61, 0x0e, 0x14, 0x80, 0x61, 0x86, 0xa4, 0xc8, 0xa5, 0x58, 0xd2, 0x58, 0x19,
        0xcf, 0xea, 0xe3, 0x07, 0xe2, 0x3a, 0x13, 0x67, 0x10, 0x7e, 0xc5, 0x48, 0x05, 0x04, 0x8a, 0x48, 0x07, 0x88,
        0x6c, 0x04, 0x9c, 0xc0, 0x04, 0x5b, 0x42, 0x04, 0x89, 0xce, 0x09, 0x73, 0xbb}},
      {"a row at a page's top whose cell ends with a table, given no more than the room the line under that table "
       "leaves",
       {
        0x51, 0x32, 0x24, 0x0c, 0xd0, 0xf3, 0x25, 0xd9, 0xc7, 0xe4, 0x08, 0x87, 0x11, 0xe5, 0x25, 0x57, 0x48, 0xac,
        0x77, 0x02, 0xc8, 0xd8, 0x71, 0x06, 0xde, 0x55, 0xe0, 0x22, 0xa4, 0x34, 0x07, 0x00, 0xde, 0x47, 0x05, 0x1a,
        0x28, 0x06, 0x4a, 0xf5, 0x01, 0x7a, 0x69, 0x06, 0x39, 0x62, 0x04, 0xa8, 0xc0, 0x05, 0x30, 0xc4, 0x02, 0x18,
        0x91}},
      {"a row of a long table holding a table pasted under a paragraph of a line height larger than its lines, the "
       "line under that table sent on with the next row",
       {0x24, 0xfa, 0x86, 0x00, 0xc8, 0xa5, 0x00, 0x04, 0xac, 0x48}},
      {"a banner a section was pasted into, its text whole on a page only with the line under its table alone on the "
       "next",
       {
        0x66, 0x74, 0xc0, 0x1a, 0x07, 0x6c, 0x00, 0x61, 0x03, 0x0e, 0x0d, 0x00, 0x30, 0x19, 0x0d, 0x00, 0x13, 0x09,
        0x03, 0x15, 0x03, 0x03, 0x06, 0xbe, 0x03, 0x8a, 0x30, 0xbf, 0x01, 0x8c, 0x03, 0x1a, 0x03, 0x1a, 0x03, 0x1f,
        0x03, 0x02, 0x00, 0x47, 0x01, 0x80, 0x23, 0x1e, 0x07, 0xb5, 0x00, 0xa9, 0x01, 0xd8, 0x03, 0x0f, 0x02, 0xc4,
        0x33, 0x14, 0x01, 0xab, 0x07, 0x08, 0x97, 0x57, 0x02, 0xe4, 0xe8, 0x01, 0x46, 0xfa, 0x06, 0xcb, 0x2a, 0x00,
        0x68, 0x79, 0x09, 0xea, 0xbe, 0x06, 0x76, 0x9a, 0x04, 0xb0, 0x7b}},
      {"a banner a section with a table was pasted into, behind a long table",
       {
        0x66, 0x49, 0xc0, 0x08, 0x10, 0x05, 0x08, 0xda, 0x07, 0xa7, 0x01, 0xae, 0x08, 0xa5, 0x07, 0x74, 0x00, 0x31,
        0x03, 0x0c, 0x08, 0xd4, 0x03, 0x02, 0xdd, 0x07, 0x04, 0x1b, 0x70, 0x04, 0x0d, 0xce, 0x04, 0x80, 0x47}},
      {"a first row under a heading and a banner that fits a page only with its last line at its own height",
       {
        0x66, 0x0c, 0x44, 0x0f, 0x07, 0xb9, 0x11, 0xe1, 0x0c, 0xb2, 0x03, 0x12, 0x03, 0x08, 0x09, 0xe1, 0x07, 0x01,
        0x01, 0xa8, 0x0c, 0xf0, 0x08, 0x67, 0x03, 0x6e, 0x02, 0x5f, 0x00, 0x5f, 0x0c, 0x40, 0x03, 0x17, 0x03, 0x03,
        0x01, 0x04, 0x59, 0x3b, 0x02, 0x12, 0xa6}},
      {"a first row of text whose cell ends with a table, the line under that table alone on the next page",
       {
        0x66, 0x55, 0x8d, 0x07, 0x10, 0xba, 0x13, 0x19, 0x16, 0x98, 0x18, 0xb1, 0x10, 0xe0, 0x13, 0x01, 0x28, 0x72,
        0x2a, 0x2e, 0x05, 0x03, 0x2b, 0x3a, 0x04, 0x12, 0x62, 0x09, 0x11, 0xbf, 0x03, 0xa5, 0xe3, 0x09, 0x1c, 0x99,
        0x03, 0xe6, 0x74}},
      {"a table of tables whose tall first row and the break before it undo each other round a cycle",
       {
        0xc1, 0xfb, 0xa8, 0x06, 0x98, 0x74, 0xa6, 0x6c, 0xd7, 0x8b, 0xd8, 0x2f, 0x28, 0xad, 0xf8, 0x6c, 0x98, 0x33,
        0x04, 0x18, 0xbf, 0x43, 0x04, 0x97, 0xc0, 0x04, 0x19, 0x58, 0x04, 0x51, 0x43, 0x01, 0xbb, 0x4a}},
      {"a table of tables under a bold first row whose spaced first row of text decides the break before it",
       {
        0x57, 0x97, 0x87, 0x06, 0xa8, 0xe0, 0x01, 0x0a, 0x55, 0x66, 0x28, 0xe7, 0xb0, 0x5d, 0x05, 0xf6, 0x68, 0xf7,
        0x00, 0x04, 0x52, 0x4e}},
  };
  for (const Case& C : Cases) {
    test::page_rule_input::Bytes In(C.Input.data(), C.Input.size());
    const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::read_proposal(In, Office);
    test::page_rule_input::lay_out_as_the_editor(*Made);
    test::page_rule_input::make_edits(*Made, In, Office);
    QTextDocument& Document = *Made->Document;
    // The editor's rules after the edits leave what a whole pass leaves, the pages the user sees
    // at once among them.
    const QStringList AfterEdits = test::page_rule_state(Document);
    const std::vector<test::SplitRow> SplitAfterEdits = test::split_rows(Document);
    EXPECT_TRUE(SplitAfterEdits.empty()) << C.Name << ", after the edits: " << test::describe(SplitAfterEdits);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    const std::vector<test::SplitRow> Split = test::split_rows(Document);
    EXPECT_TRUE(Split.empty()) << C.Name << ": " << test::describe(Split);
    EXPECT_EQ(test::page_rule_state(Document), AfterEdits) << C.Name;
  }
}


// A document on pages PageHeight high (of 300 by PageHeight, margins of 20 above and below) of
// Html, whose paragraph at Line is InFront high: what follows it moves down its page by the pixel as
// InFront grows. The paragraph keeps the rest of its format (a writer's break before it). With no
// Line, every paragraph keeps its own height.
std::unique_ptr<QTextDocument> pages_with_line(const QString& Html, int Line, double InFront, double PageHeight) {
  std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
  Document->setDocumentMargin(0);
  QTextFrameFormat Root = Document->rootFrame()->frameFormat();
  Root.setTopMargin(20);
  Root.setBottomMargin(20);
  Document->rootFrame()->setFrameFormat(Root);
  Document->setPageSize(QSizeF(300, PageHeight));
  if (Line >= 0) {
    QTextBlockFormat Height;
    Height.setLineHeight(InFront, QTextBlockFormat::FixedHeight);
    QTextCursor(Document->findBlockByNumber(Line)).mergeBlockFormat(Height);
  }
  Document->pageCount();
  return Document;
}

// A banner (a table of one row) that a section was pasted into, its title, a paragraph and the
// section's table ending the cell, with a heading and its text after it, on pages whose text runs
// from a little taller than the row to as tall as the row with the empty line the layout keeps
// under that table, behind a paragraph that stands the banner lower each time; with a writer's
// break in front of that paragraph (the stretches decided side by side) and without. Where the
// row fits a page only without that line, the line goes on to the next page alone, and prints
// nothing: the banner's text prints whole on one page wherever the foot falls, a break before the
// banner bringing it there, and no row that fits on a page stands on two. After an edit in front,
// the editor's rules leave the pages of a whole pass.
TEST_F(TableRowsKeptWhole, ABannerASectionWasPastedIntoPrintsWholeOnOnePageWhereverItStands) {
  QString Steps = QStringLiteral("<table border='1' cellpadding='2'>");
  for (int Row = 0; Row < 4; ++Row)
    Steps += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 3));
  Steps += QStringLiteral("</table>");
  const QString Banner = QStringLiteral("<table border='1' cellpadding='4'><tr><td><p><b>PARTNERS ACCESS</b></p>"
                                        "<p>%1</p>%2</td></tr></table>")
                             .arg(shapes::prose(1, 16), Steps);
  const QString After = QStringLiteral("<h2>Training</h2><p>%1</p>").arg(shapes::prose(2, 30));
  int LineAloneOn = 0;
  int CutBefore = 0;
  for (const bool IsBehindBreak : {false, true}) {
    const QString InFront =
        IsBehindBreak ? QStringLiteral("<p>Cover</p><p style='page-break-before:always'>The partners follow.</p>")
                      : QStringLiteral("<p>The partners follow.</p>");
    const int Line = IsBehindBreak ? 1 : 0;
    // The row's height on one page, and with the line under its table.
    std::vector<std::vector<double>> WithLineUnder;
    const std::vector<std::vector<double>> Heights =
        test::unpaged_row_heights(*pages_with_line(Banner + After, -1, 0, 2000), &WithLineUnder);
    const double Row = Heights.front().front();
    ASSERT_GT(Row, 150) << "the banner holds a section";
    ASSERT_LT(WithLineUnder.front().front() + 40, 360) << "the banner fits a page of 400";
    for (double TextHeight = Row + 4; TextHeight < WithLineUnder.front().front() + 24; TextHeight += 2) {
      const double PageHeight = TextHeight + 40;
      const std::string Pages = std::string(IsBehindBreak ? "behind a writer's break, " : "") + "pages of " +
                                std::to_string(int(PageHeight));
      // At a page's top: whether its text fits there, and with the line under its table.
      const std::unique_ptr<QTextDocument> AtTop = pages_with_line(Banner + After, -1, 0, PageHeight);
      auto* Table = qobject_cast<QTextTable*>(*AtTop->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const auto TextAtTop = printed_row_pages(*AtTop, *Table, 0, PageHeight);
      const bool FitsWithText = TextAtTop.first == TextAtTop.second;
      const auto AllAtTop = row_pages(*AtTop, *Table, 0, PageHeight);
      if (FitsWithText && AllAtTop.first != AllAtTop.second) ++LineAloneOn;
      for (double Down = 1; Down < TextHeight - 20; Down += 14) {
        const std::string Name = Pages + ", behind " + std::to_string(int(Down)) + " px";
        const QString Html = InFront + Banner + After;
        std::unique_ptr<QTextDocument> Document = pages_with_line(Html, Line, Down, PageHeight);
        Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
        ASSERT_NE(Table, nullptr);
        const auto Before = printed_row_pages(*Document, *Table, 0, PageHeight);
        const bool IsCut = Before.first != Before.second;
        CutBefore += IsCut ? 1 : 0;
        lay_out_pages(*Document);
        keep_table_rows_whole(*Document);
        if (FitsWithText) {
          const auto Text = printed_row_pages(*Document, *Table, 0, PageHeight);
          EXPECT_EQ(Text.first, Text.second) << Name << ": the banner's text on one page";
        }
        EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
        if (!IsCut) continue;
        std::unique_ptr<QTextDocument> Edited = pages_with_line(Html, Line, Down, PageHeight);
        type_in_front(*Edited, QStringLiteral(" now"));
        expect_the_pages_of_a_whole_pass(*Edited, Name);
      }
    }
  }
  EXPECT_GT(LineAloneOn, 2) << "pages on which the banner fits only without the line under its table";
  EXPECT_GT(CutBefore, 10) << "the layout cuts the banner";
}

// A work plan under a heading whose first row holds a paragraph of a proportional line height (a
// section pasted into it), on pages a pixel taller each time from a little shorter than the row to
// taller than the row and the heading, behind a paragraph that stands the heading lower each time.
// The layout keeps a line on a page where the line's own height fits above the foot, not the
// height its line height gives it: a row whose last line fits so fits a page. Wherever the row fits
// on a page it prints whole on one: the heading goes on with it where both fit a page, and where
// they do not, the table opens the next page itself and the heading stays. No row that fits on a
// page stands on two, and after an edit in front the editor's rules leave the pages of a whole
// pass.
TEST_F(TableRowsKeptWhole, ATallFirstRowUnderAHeadingFitsAPageWithItsLastLineAtItsOwnHeight) {
  QString Plan = QStringLiteral("<table border='1' cellpadding='4'><tr><td>Activity 1</td><td><p>Steps</p>"
                                "<p style='line-height:160%'>%1</p></td></tr>")
                     .arg(shapes::prose(3, 22));
  for (int Row = 2; Row < 6; ++Row)
    Plan += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 4));
  Plan += QStringLiteral("</table>");
  const QString Html = QStringLiteral("<p>The plan follows.</p><h3>Work plan</h3>") + Plan +
                       QStringLiteral("<p>After the plan.</p>");
  const double Row = test::unpaged_row_heights(*pages_with_line(Plan, -1, 0, 2000)).front().front();
  ASSERT_GT(Row, 150) << "the first row holds a section";
  ASSERT_LT(Row, 320) << "the first row fits a page of 400";
  const auto heading_page = [](const QTextDocument& Document, double PageHeight) {
    QTextBlock Heading = Document.begin();
    while (Heading.isValid() && Heading.text() != QStringLiteral("Work plan")) Heading = Heading.next();
    return Heading.isValid() ? page_index_at(Document.documentLayout()->blockBoundingRect(Heading).top(), PageHeight) : -1;
  };
  int FitsAtTop = 0;
  int FitsWithHeading = 0;
  int CutBefore = 0;
  const int Heights = 72;
  for (double TextHeight = Row; TextHeight < Row + Heights; TextHeight += 1) {
    const double PageHeight = TextHeight + 40;
    const std::string Pages = "pages of " + std::to_string(int(PageHeight));
    const std::unique_ptr<QTextDocument> AtTop = pages_with_line(Plan, -1, 0, PageHeight);
    auto* Table = qobject_cast<QTextTable*>(*AtTop->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    const auto Top = printed_row_pages(*AtTop, *Table, 0, PageHeight);
    const bool Fits = Top.first == Top.second;
    FitsAtTop += Fits ? 1 : 0;
    // Whether the row fits a page under the heading, a break before the heading opening the page.
    const std::unique_ptr<QTextDocument> Headed = pages_with_line(
        QStringLiteral("<p>The plan follows.</p><h3 style='page-break-before:always'>Work plan</h3>") + Plan, -1, 0,
        PageHeight);
    Table = qobject_cast<QTextTable*>(*Headed->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    const bool BothFit = printed_row_pages(*Headed, *Table, 0, PageHeight) == std::pair(1, 1);
    FitsWithHeading += BothFit ? 1 : 0;
    for (double Down = 1; Down < TextHeight - 20; Down += 29) {
      const std::string Name = Pages + ", behind " + std::to_string(int(Down)) + " px";
      std::unique_ptr<QTextDocument> Document = pages_with_line(Html, 0, Down, PageHeight);
      Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr);
      const auto Before = printed_row_pages(*Document, *Table, 0, PageHeight);
      const bool IsCut = Before.first != Before.second;
      CutBefore += IsCut && Fits ? 1 : 0;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      if (Fits) {
        const auto After = printed_row_pages(*Document, *Table, 0, PageHeight);
        EXPECT_EQ(After.first, After.second) << Name << ": the first row on one page";
        if (BothFit) {
          EXPECT_EQ(heading_page(*Document, PageHeight), After.first) << Name << ": the heading over it";
        }
      }
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      if (!IsCut || !Fits) continue;
      std::unique_ptr<QTextDocument> Edited = pages_with_line(Html, 0, Down, PageHeight);
      type_in_front(*Edited, QStringLiteral(" now"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
  }
  EXPECT_GT(FitsAtTop, FitsWithHeading + 5) << "pages the first row fits without the heading";
  EXPECT_GT(FitsWithHeading, 5) << "pages the first row fits under the heading";
  EXPECT_LT(FitsAtTop, Heights) << "pages the first row does not fit";
  EXPECT_GT(CutBefore, 10) << "the layout cuts the first row";
}

// A long table under a heading behind a banner, from a fuzzed proposal and its edits. The walk
// sets a break before the banner, and sets it with the spaces the prediction worked out for the
// table without that break, where the table stood at the foot of the page in front and the layout
// sent it on to the next page's top: the table, standing lower under the heading, kept them. The
// rows rule spaced it anew where it stands, the walk gave it those spaces again, and the rounds
// went round that cycle until they found it. The pass settles in a few changes instead, its rows
// whole, under every font set.
TEST_F(TableRowsKeptWhole, ATableIsNotGivenTheSpacesOfWhereItStoodWithoutTheBreakBeforeItsBanner) {
  const std::vector<std::uint8_t> Input{
      0x7c, 0x6c, 0x80, 0x0c, 0x07, 0x9d, 0x00, 0x45, 0x08, 0x8a, 0x0a, 0x6a, 0x37, 0xcb, 0x30, 0xcf, 0x03, 0x10,
      0x08, 0xc4, 0x00, 0x10, 0x03, 0x07, 0x06, 0xbe, 0x08, 0x3a, 0x0a, 0x08, 0x07, 0x04, 0xee, 0xce, 0x00, 0x7b,
      0x48, 0x00, 0x2f, 0x2b, 0x09, 0x77, 0x94, 0x02, 0x64, 0xc8, 0x09, 0x5c, 0x4c, 0x04, 0x00, 0xc7, 0x04, 0x27,
      0xc1};
  const test::page_rule_input::Families& Office = test::page_rule_input::OFFICE_FAMILIES;
  test::page_rule_input::Bytes In(Input.data(), Input.size());
  const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::read_proposal(In, Office);
  test::page_rule_input::lay_out_as_the_editor(*Made);
  test::page_rule_input::make_edits(*Made, In, Office);
  QTextDocument& Document = *Made->Document;
  clear_computed_layout(Document);
  lay_out_pages(Document);
  int Changes = 0;
  const FormatChangeRunner Count = [&](const std::function<void(QTextCursor&)>& Change) {
    ++Changes;
    QTextCursor Cursor(&Document);
    Cursor.beginEditBlock();
    Change(Cursor);
    Cursor.endEditBlock();
  };
  keep_table_rows_whole(Document, Count);
  EXPECT_TRUE(test::split_rows(Document).empty()) << test::describe(test::split_rows(Document));
  // The rows rule's spaces and the passes over the breaks behind them: each round of the cycle
  // made two more.
  EXPECT_LE(Changes, 6);
}

// A work plan under a heading, behind a paragraph that starts on the page in front and ends a
// line lower each time down the next one. Where the plan's first row of text (its first row, or
// the first under its header row) would stand across that page's foot, no row in front of it can
// take a space that sends it on: the heading is not at the top of its page, and a break before it
// takes the heading and the plan on to the next page, the row whole under them. So it is behind a
// long table too. The editor's rules after an edit in front end with the pages of a whole pass.
TEST_F(TableRowsKeptWhole, AFirstRowOfTextBehindWhatCrossesAPagesFootStartsTheNextPageWithItsHeading) {
  QString Rows;
  for (int Row = 0; Row < 14; ++Row)
    Rows += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, Row == 0 ? 26 : 3 + Row % 4));
  const QString Plan = QStringLiteral("<table border='1' cellpadding='4'>%1</table>");
  const QString Header = QStringLiteral("<tr><th>Activity</th><th>Means</th></tr>");
  struct Case {
    const char* Name;
    QString Follows;
    // The row whose lines stand on one page with the heading.
    int Kept;
  };
  const Case Cases[] = {
      {"a plan's first row", Plan.arg(Rows), 0},
      {"a plan's first row under a header row of th cells", Plan.arg(Header + Rows), 1},
      {"a plan's first row under a header row it repeats",
       Plan.arg(QStringLiteral("<thead>") + Header + QStringLiteral("</thead>") + Rows), 1},
  };
  const QString LongTable = []() -> QString {
    QString Html = QStringLiteral("<table border='1'>");
    for (int Row = 0; Row < 24; ++Row) Html += QStringLiteral("<tr><td>Step %1</td></tr>").arg(Row);
    return Html + QStringLiteral("</table>");
  }();
  int CutBefore = 0;
  for (const Case& C : Cases) {
    for (const bool IsBehindTable : {false, true}) {
      for (int Lines = 1; Lines <= 24; ++Lines) {
        QString InFront = QStringLiteral("<p>");
        for (int Line = 0; Line < Lines + (IsBehindTable ? 0 : 22); ++Line) InFront += QStringLiteral("Line %1<br>").arg(Line);
        InFront += QStringLiteral("The plan follows.</p>");
        if (IsBehindTable) InFront = QStringLiteral("<p>Steps</p>") + LongTable + InFront;
        const QString Html = InFront + QStringLiteral("<h3>Work plan</h3>") + C.Follows + QStringLiteral("<p>After the plan.</p>");
        const std::string Name = std::string(C.Name) + (IsBehindTable ? ", behind a long table and " : ", behind ") +
                                 std::to_string(Lines) + " lines";
        std::unique_ptr<QTextDocument> Document = small_pages(Html);
        Document->pageCount();
        CutBefore += int(test::split_rows(*Document).size());
        lay_out_pages(*Document);
        keep_table_rows_whole(*Document);
        EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
        // The heading stands on the page where the plan's first row of text prints.
        QTextBlock Heading = Document->begin();
        while (Heading.isValid() && Heading.text() != QStringLiteral("Work plan")) Heading = Heading.next();
        ASSERT_TRUE(Heading.isValid()) << Name;
        const int HeadingPage = page_index_at(Document->documentLayout()->blockBoundingRect(Heading).top(), 400);
        const auto* Table = qobject_cast<const QTextTable*>(Document->rootFrame()->childFrames().back());
        ASSERT_NE(Table, nullptr) << Name;
        EXPECT_EQ(row_pages(*Document, *Table, C.Kept, 400), std::pair(HeadingPage, HeadingPage)) << Name;
        std::unique_ptr<QTextDocument> Edited = small_pages(Html);
        Edited->pageCount();
        type_in_front(*Edited, QStringLiteral(" now"));
        expect_the_pages_of_a_whole_pass(*Edited, Name);
      }
    }
  }
  EXPECT_GT(CutBefore, 0) << "the layout cuts a first row that fits on a page";
}

// A table under a bold first row of many lines, which the rules repeat as its header row on every
// page only where each row fits on a page under it with the cells' padding and the borders and
// spacing around both rows: short of that, the layout would print a row under the repeated header
// past each page's foot, a row a page. The header row grows a line at a time up to a page's height.
// No line stands past a page's foot, no row that fits on a page stands on two, and the editor's
// rules after an edit in front end with the pages of a whole pass.
TEST_F(TableRowsKeptWhole, AHeaderRowIsRepeatedOnlyWhereARowFitsUnderItWithTheirPaddingsAndBorders) {
  int Repeated = 0;
  int NotRepeated = 0;
  for (const int Padding : {4, 10}) {
    for (int Lines = 10; Lines <= 24; ++Lines) {
      QString Head;
      for (int Line = 0; Line < Lines; ++Line) Head += QStringLiteral("Means %1<br>").arg(Line);
      QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='%1'><tr><th>Activity</th><th>%2</th></tr>")
                         .arg(Padding)
                         .arg(Head);
      for (int Row = 0; Row < 12; ++Row) Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row * 250);
      Html += QStringLiteral("</table><p>After the plan.</p>");
      const std::string Name = "padding " + std::to_string(Padding) + ", a header row of " + std::to_string(Lines) + " lines";
      std::unique_ptr<QTextDocument> Document = small_pages(Html);
      Document->pageCount();
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const auto* Table = qobject_cast<const QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr) << Name;
      (Table->format().headerRowCount() > 0 ? Repeated : NotRepeated) += 1;
      EXPECT_EQ(lines_past_foot(*Document), 0) << Name;
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      std::unique_ptr<QTextDocument> Edited = small_pages(Html);
      Edited->pageCount();
      type_in_front(*Edited, QStringLiteral(" now"));
      EXPECT_EQ(lines_past_foot(*Edited), 0) << Name << " after an edit";
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
  }
  EXPECT_GT(Repeated, 0);
  EXPECT_GT(NotRepeated, 0);
}

// A table that fits on a page whole but not under its bold title, wherever the page starts: its
// first row, tall, has no row in front that a space could send on, and, with a header row, the
// first row under it none that could go without the header. Behind a line that stands them a
// little further down each time, no row that fits on a page stands on two: where a page's foot
// meets a later row the table goes on across it under its title, and where it would cut the
// first row the title gives way, the table opening the next page whole. A title the layout moves
// on to open a page keeps its table, which alone would leave it by itself on that page. After an
// edit in front the pages are those of a whole pass.
TEST_F(TableRowsKeptWhole, ATableThatFitsAPageButNotUnderItsTitleStaysWholeAndTheTitleGivesWay) {
  constexpr double TEXT_HEIGHT = 360;
  for (const bool IsHeaded : {false, true}) {
    const auto html = [IsHeaded](int Lines, int Fillers = 0) -> QString {
      QString Html;
      for (int Filler = 0; Filler < Fillers; ++Filler) Html += QStringLiteral("<p style='font-size:4pt'>Filler</p>");
      QString Tall;
      for (int Line = 0; Line < Lines; ++Line) Tall += QStringLiteral("Means %1<br>").arg(Line);
      Html += QStringLiteral("<p>x</p><p><b>Table 4: Work plan</b></p><table border='1' cellpadding='4'>");
      if (IsHeaded) Html += QStringLiteral("<tr><td><b>Activity</b></td><td><b>Means</b></td></tr>");
      Html += QStringLiteral("<tr><td>Activity 1</td><td>%1</td></tr>").arg(Tall);
      for (int Row = 2; Row < 5; ++Row) Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row * 250);
      return Html + QStringLiteral("</table><p>After the plan.</p>");
    };
    // The first row as tall as it gets with the table alone on a page, laid out on one page tall
    // enough for all of it: the title then does not fit above it.
    const auto heights = [&](int Lines) {
      std::unique_ptr<QTextDocument> Document = small_pages(html(Lines));
      Document->setPageSize(QSizeF(300, 1e5));
      Document->pageCount();
      const QAbstractTextDocumentLayout* Layout = Document->documentLayout();
      const QRectF Box = Layout->frameBoundingRect(*Document->rootFrame()->childFrames().begin());
      return std::pair(Box.height(), Box.bottom() - Layout->blockBoundingRect(Document->begin().next()).top());
    };
    int Lines = 1;
    while (Lines < 40 && heights(Lines + 1).first <= TEXT_HEIGHT - 4) ++Lines;
    const std::string Shape = IsHeaded ? "under a header row" : "without a header row";
    ASSERT_LE(heights(Lines).first, TEXT_HEIGHT - 4) << Shape << ": the table fits on a page";
    ASSERT_GT(heights(Lines).second, TEXT_HEIGHT) << Shape << ": the title does not fit above it";
    int Apart = 0;
    int Together = 0;
    for (int Fillers = 0; Fillers < 60; ++Fillers) {
      const std::string Name = Shape + ", " + std::to_string(Lines) + " lines, behind " + std::to_string(Fillers) + " lines";
      std::unique_ptr<QTextDocument> Document = small_pages(html(Lines, Fillers));
      Document->pageCount();
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      const auto* Table = qobject_cast<const QTextTable*>(*Document->rootFrame()->childFrames().begin());
      ASSERT_NE(Table, nullptr) << Name;
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      std::unique_ptr<QTextDocument> Edited = small_pages(html(Lines, Fillers));
      Edited->pageCount();
      type_in_front(*Edited, QStringLiteral(" now"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
      const int Page = row_pages(*Document, *Table, 0, 400).first;
      const QAbstractTextDocumentLayout* Layout = Document->documentLayout();
      const QTextBlock Title = Document->findBlock(Table->firstPosition() - 1);
      const int TitlePage = page_index_at(Layout->blockBoundingRect(Title).top() + Title.layout()->lineAt(0).y(), 400);
      const QTextBlock Above = Title.previous();
      const QTextLine AboveLast = Above.layout()->lineAt(Above.layout()->lineCount() - 1);
      if (page_index_at(Layout->blockBoundingRect(Above).top() + AboveLast.y(), 400) < TitlePage) {
        // The layout moved the title on to open the next page: it keeps its table.
        EXPECT_EQ(TitlePage, Page) << Name << ": the title opens its page";
        continue;
      }
      // The title stays over the table, or gives way to a table that opens the next page whole.
      if (TitlePage == Page) {
        ++Together;
      } else {
        ++Apart;
        EXPECT_EQ(TitlePage, Page - 1) << Name << ": the title at " << TitlePage << ", the table at " << Page;
        EXPECT_EQ(row_pages(*Document, *Table, Table->rows() - 1, 400).second, Page) << Name << ": the table on one page";
      }
    }
    EXPECT_GT(Apart, 0) << Shape << ": a page's foot meets the first row under the title";
    EXPECT_GT(Together, 0) << Shape << ": a page's foot meets a later row";
  }
}

// A bold title right behind a picture taller than a page, over a long table under a header row:
// the picture runs on past its page's foot, the title stands under it on the next page, and a
// break before the title opens no page (the layout opens the one after the page the picture
// starts on, which it already ends on). Wherever the picture ends, the title gives way: the
// table's header row and first row stand whole on one page, no row that fits on a page stands on
// two, and after an edit in front the pages are those of a whole pass.
TEST_F(TableRowsKeptWhole, ATitleRightBehindAPictureTallerThanAPageGivesWayToItsTable) {
  constexpr double TEXT_HEIGHT = 360;
  const auto html = [](int Over, int Lines) -> QString {
    QString Tall;
    for (int Line = 0; Line < Lines; ++Line) Tall += QStringLiteral("Means %1<br>").arg(Line);
    QString Html = QStringLiteral("<p>x</p><p><img src='chart.png' width='200' height='%1'></p>"
                                  "<p><b>Table 4: Work plan</b></p><table border='1' cellpadding='4'>"
                                  "<tr><td><b>Activity</b></td><td><b>Means</b></td></tr>"
                                  "<tr><td>Activity 1</td><td>%2</td></tr>")
                       .arg(TEXT_HEIGHT + Over)
                       .arg(Tall);
    for (int Row = 2; Row < 24; ++Row) Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row * 250);
    return Html + QStringLiteral("</table><p>After the plan.</p>");
  };
  const auto made = [&](int Over, int Lines) {
    std::unique_ptr<QTextDocument> Document = small_pages(html(Over, Lines));
    QImage Image(20, 30, QImage::Format_RGB32);
    Image.fill(Qt::blue);
    Document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
    Document->pageCount();
    return Document;
  };
  int Cut = 0;
  for (const int Lines : {2, 6}) {
    for (int Over = 2; Over < 300; Over += 11) {
      const std::string Name = "a picture " + std::to_string(Over) + " px over a page's text, a first row of " +
                               std::to_string(Lines) + " lines";
      std::unique_ptr<QTextDocument> Document = made(Over, Lines);
      const QTextTable* Table = nullptr;
      for (QTextFrame* Frame : Document->rootFrame()->childFrames())
        if (Table == nullptr) Table = qobject_cast<const QTextTable*>(Frame);
      ASSERT_NE(Table, nullptr) << Name;
      Cut += row_pages(*Document, *Table, 1, 400).first != row_pages(*Document, *Table, 1, 400).second ? 1 : 0;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      EXPECT_EQ(row_pages(*Document, *Table, 0, 400).first, row_pages(*Document, *Table, 1, 400).second)
          << Name << ": the header row and the first row on one page";
      std::unique_ptr<QTextDocument> Edited = made(Over, Lines);
      type_in_front(*Edited, QStringLiteral(" now"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
  }
  EXPECT_GT(Cut, 0) << "a page's foot meets the first row";
}

// A title right behind a picture taller than a page, over a long table whose bold first row heads
// a row that fits on a page under it: the title a bold paragraph or a one-row banner table, the
// first row repeated on every page the table crosses or, where a later row does not fit on a page
// under it, not. A break before the title opens no page (the layout opens the one after the page
// the picture starts on, which it already ends on), also where the title is a table. Wherever the
// picture ends, the first row and the row under it stand whole on one page, no row that fits on a
// page stands on two, and after an edit in front the pages are those of a whole pass.
TEST_F(TableRowsKeptWhole, AFirstRowAndTheRowUnderItStayTogetherBehindAPictureTallerThanAPage) {
  constexpr double TEXT_HEIGHT = 360;
  struct Case {
    bool IsBanner;
    bool IsRepeated;
  };
  const auto html = [](const Case& Shape, int Over) -> QString {
    QString Tall;
    for (int Line = 0; Line < 5; ++Line) Tall += QStringLiteral("Means %1<br>").arg(Line);
    QString Html =
        QStringLiteral("<p>x</p><p><img src='chart.png' width='200' height='%1'></p>").arg(TEXT_HEIGHT + Over);
    Html += Shape.IsBanner
                ? QStringLiteral("<table border='1' cellpadding='4'><tr><td><b>WORK PLAN</b></td></tr></table>")
                : QStringLiteral("<p><b>Table 4: Work plan</b></p>");
    Html += QStringLiteral("<table border='1' cellpadding='4'><tr><td><b>Activity</b></td><td><b>Means</b></td></tr>"
                           "<tr><td>Activity 1</td><td>%1</td></tr>")
                .arg(Tall);
    for (int Row = 2; Row < 24; ++Row) Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row * 250);
    // A row taller than a page under the first row: the layout does not repeat that row.
    if (!Shape.IsRepeated) {
      QString Taller;
      for (int Line = 0; Line < 30; ++Line) Taller += QStringLiteral("Step %1<br>").arg(Line);
      Html += QStringLiteral("<tr><td>Activity 24</td><td>%1</td></tr>").arg(Taller);
    }
    return Html + QStringLiteral("</table><p>After the plan.</p>");
  };
  const auto made = [&](const Case& Shape, int Over) {
    std::unique_ptr<QTextDocument> Document = small_pages(html(Shape, Over));
    QImage Image(20, 30, QImage::Format_RGB32);
    Image.fill(Qt::blue);
    Document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
    Document->pageCount();
    return Document;
  };
  for (const Case& Shape : {Case{true, true}, Case{true, false}, Case{false, false}}) {
    const std::string Kind = std::string(Shape.IsBanner ? "a banner" : "a bold title") + " over a first row " +
                             (Shape.IsRepeated ? "repeated" : "not repeated");
    int Cut = 0;
    for (int Over = 2; Over < 300; Over += 11) {
      const std::string Name = Kind + ", a picture " + std::to_string(Over) + " px over a page's text";
      std::unique_ptr<QTextDocument> Document = made(Shape, Over);
      std::vector<const QTextTable*> Tables;
      for (QTextFrame* Frame : Document->rootFrame()->childFrames())
        if (const auto* Each = qobject_cast<const QTextTable*>(Frame)) Tables.push_back(Each);
      ASSERT_EQ(Tables.size(), Shape.IsBanner ? 2U : 1U) << Name;
      const QTextTable* Table = Tables.back();
      Cut += row_pages(*Document, *Table, 1, 400).first != row_pages(*Document, *Table, 1, 400).second ? 1 : 0;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      ASSERT_TRUE(detail::has_header_row(*Table)) << Name;
      EXPECT_EQ(Table->format().headerRowCount(), Shape.IsRepeated ? 1 : 0) << Name;
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      EXPECT_EQ(row_pages(*Document, *Table, 0, 400).first, row_pages(*Document, *Table, 1, 400).second)
          << Name << ": the first row and the row under it on one page";
      std::unique_ptr<QTextDocument> Edited = made(Shape, Over);
      type_in_front(*Edited, QStringLiteral(" now"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
    EXPECT_GT(Cut, 0) << Kind << ": a page's foot meets the row under the first row";
  }
}

// Headings over a long table whose first row of text fits on a page, but not with all of them: the
// row is never cut. As many of the headings as fit on a page with it go with it to the next one,
// those in front stay at the foot of the page they stand on; where not even the last fits with it,
// the row starts the next page alone. Every line has a fixed height, so where each lands follows
// from the numbers here under any fonts: a page holds 360 of text; a heading takes 10 above it
// (the margin between two is 10) and its line (30 unless told); the table's first rows, down to
// where a page must reach to keep them, take 12 (with a header row of one line, 42) beyond 20 a
// line of the row.
TEST_F(TableRowsKeptWhole, AFirstRowThatCannotShareAPageWithItsHeadingsTakesAlongAsManyAsFitAndIsNeverCut) {
  struct Case {
    int Headings;
    int Lines;  // of the first row of text
    bool HasHeaderRow;
    int Along;  // the headings that stand on the page of that row
    double HeadingLine = 30;
  };
  const Case Cases[] = {
      {1, 16, false, 0}, {2, 14, false, 1}, {3, 12, false, 2}, {3, 15, false, 1}, {3, 16, false, 0},
      {2, 13, true, 1},  {1, 15, true, 0},
      // Together they fit: all go along, as before; a few pixels more, and one stays behind.
      {2, 13, false, 2}, {2, 14, false, 2, 23}, {2, 14, false, 1, 25},
  };
  int CutBefore = 0;
  for (const Case& C : Cases) {
    // The last places the headings at the page's foot, the first one's line pushed on to the next.
    for (const int InFront : {3, 9, 17}) {
      const std::string Name = std::to_string(C.Headings) + " headings of " + std::to_string(int(C.HeadingLine)) +
                               " over a first row of " + std::to_string(C.Lines) +
                               " lines" + (C.HasHeaderRow ? " under a header row" : "") + ", " +
                               std::to_string(InFront) + " lines in front";
      const auto make = [&] {
        std::unique_ptr<QTextDocument> Document = small_pages(QString());
        QTextCursor Cursor(Document.get());
        const auto fixed = [](double Height, double Top, double Bottom, int Level = 0) {
          QTextBlockFormat Format;
          Format.setLineHeight(Height, QTextBlockFormat::FixedHeight);
          Format.setTopMargin(Top);
          Format.setBottomMargin(Bottom);
          Format.setHeadingLevel(Level);
          return Format;
        };
        for (int Line = 0; Line < InFront; ++Line) {
          if (Line > 0) Cursor.insertBlock();
          Cursor.setBlockFormat(fixed(20, 0, 0));
          Cursor.insertText(QStringLiteral("Line %1 in front").arg(Line));
        }
        for (int Heading = 0; Heading < C.Headings; ++Heading) {
          Cursor.insertBlock(fixed(C.HeadingLine, 10, 5, 2));
          Cursor.insertText(QStringLiteral("Heading %1").arg(Heading));
        }
        insert_work_plan(Cursor, 9, C.HasHeaderRow, C.Lines, 3);
        Document->pageCount();
        return Document;
      };
      std::unique_ptr<QTextDocument> Document = make();
      CutBefore += int(test::split_rows(*Document).size());
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      const auto* Table = qobject_cast<const QTextTable*>(Document->rootFrame()->childFrames().front());
      ASSERT_NE(Table, nullptr) << Name;
      const int RowPage = row_pages(*Document, *Table, C.HasHeaderRow ? 1 : 0, 400).first;
      // The pages the headings' lines print on.
      std::vector<int> Pages;
      for (QTextBlock Block = Document->begin(); Block.isValid(); Block = Block.next())
        if (Block.blockFormat().headingLevel() > 0)
          Pages.push_back(page_index_at(
              Document->documentLayout()->blockBoundingRect(Block).top() + Block.layout()->lineAt(0).y(), 400));
      std::vector<int> Expected(std::size_t(C.Headings - C.Along), RowPage - 1);
      Expected.resize(std::size_t(C.Headings), RowPage);
      EXPECT_EQ(Pages, Expected) << Name << ", the first row of text on page " << RowPage + 1;
      std::unique_ptr<QTextDocument> Edited = make();
      type_in_front(*Edited, QStringLiteral(" now"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
  }
  EXPECT_GT(CutBefore, 0) << "the layout cuts a first row that fits on a page";
}

// The first rows a table keeps with the headings over it (its first row, or the one under its
// header row) stay whole on the page its box starts on just when they fit there as
// first_rows_height measures them: the layout keeps a cell's last line on its page only with the
// cell's bottom padding, both its borders and the spacing under the cells below it, and moves the
// line on to the next page otherwise. Measured short of that, the headings would keep a table
// whose first row the foot then cuts, which no space in front of a first row can send on. Over
// tables of several paddings, borders and spacings moved down a page by the pixel; every line has
// a fixed height, so where each lands follows from the numbers here under any fonts.
TEST_F(TableRowsKeptWhole, TheFirstRowsKeptWithTheHeadingsFitOnTheirPageJustAsTheyAreMeasured) {
  constexpr double PAGE_HEIGHT = 400;
  struct Case {
    double Padding;
    double Border;
    double Spacing;
  };
  const Case Cases[] = {{4, 1, 2}, {2, 1, 4}, {6, 2, 0}, {3, 0, 3}, {5, 1, 0}};
  const auto fixed = [](double Height) {
    QTextBlockFormat Format;
    Format.setLineHeight(Height, QTextBlockFormat::FixedHeight);
    Format.setTopMargin(0);
    Format.setBottomMargin(0);
    return Format;
  };
  for (const Case& C : Cases) {
    for (const bool IsHeaded : {false, true}) {
      const std::string Shape = std::string(IsHeaded ? "under a header row" : "without a header row") + ", padding " +
                                std::to_string(int(C.Padding)) + ", border " + std::to_string(int(C.Border)) +
                                ", spacing " + std::to_string(int(C.Spacing));
      int Whole = 0;
      int Moved = 0;
      for (double InFront = 200; InFront < 300; ++InFront) {
        const std::string Name = Shape + ", " + std::to_string(int(InFront)) + " px in front";
        std::unique_ptr<QTextDocument> Document = small_pages(QString());
        // Lines of 20 in front, the last one up to 20 more.
        QTextCursor Cursor(Document.get());
        const int Lines = int(InFront / 20) - 1;
        for (int Line = 0; Line < Lines; ++Line) {
          if (Line > 0) Cursor.insertBlock();
          Cursor.setBlockFormat(fixed(Line + 1 < Lines ? 20 : InFront - 20 * (Lines - 1)));
          Cursor.insertText(QStringLiteral("Line %1 in front").arg(Line));
        }
        Cursor.insertBlock(fixed(20));
        QTextTableFormat Format;
        Format.setBorder(C.Border);
        Format.setCellPadding(C.Padding);
        Format.setCellSpacing(C.Spacing);
        if (IsHeaded) Format.setHeaderRowCount(1);
        QTextTable* Table = Cursor.insertTable(4, 2, Format);
        const int Kept = IsHeaded ? 1 : 0;
        for (int Row = 0; Row < Table->rows(); ++Row) {
          for (int Column = 0; Column < 2; ++Column) {
            QTextCursor Cell = Table->cellAt(Row, Column).firstCursorPosition();
            Cell.setBlockFormat(fixed(20));
            QStringList Text;
            for (int Line = 0; Line < (Row == Kept && Column == 1 ? 4 : 1); ++Line)
              Text << QStringLiteral("step %1.%2").arg(Row).arg(Line);
            Cell.insertText(Text.join(QChar::LineSeparator));
          }
        }
        Document->pageCount();
        const double Top = Document->documentLayout()->frameBoundingRect(Table).top();
        const int Page = page_index_at(Top, PAGE_HEIGHT);
        const double Foot = (Page + 1) * PAGE_HEIGHT - 20;
        const bool Fits = Top + detail::first_rows_height(*Table) <= Foot;
        const bool IsOnItsPage = row_pages(*Document, *Table, 0, PAGE_HEIGHT) == std::pair(Page, Page) &&
                                 row_pages(*Document, *Table, Kept, PAGE_HEIGHT) == std::pair(Page, Page);
        EXPECT_EQ(Fits, IsOnItsPage) << Name << ": the table's box at " << Top - Page * PAGE_HEIGHT;
        (IsOnItsPage ? Whole : Moved) += 1;
      }
      EXPECT_GT(Whole, 0) << Shape;
      EXPECT_GT(Moved, 0) << Shape;
    }
  }
}

// A table right behind a picture taller than a page: the picture runs on past its page's foot, and
// the table stands under it on the next page, its first row cut by that page's foot where the rest
// of the page is short of it. The layout still counts the picture's line on the page it starts on:
// a break after the picture takes it only to the page the line ends on, where it stands already,
// and a second, on the table itself, opens the page after. So the table (a long one, or one under a
// one-row banner that goes with it) opens the next page, its first row whole; no row that fits on a
// page stands on two, and after an edit in front the pages are those of a whole pass.
TEST_F(TableRowsKeptWhole, ATableRightBehindAPictureTallerThanAPageOpensTheNextPageWithItsFirstRowWhole) {
  constexpr double TEXT_HEIGHT = 360;
  const auto html = [](bool IsBannered, int Over) -> QString {
    QString Html = QStringLiteral("<p>x</p><p><img src='chart.png' width='200' height='%1'></p>").arg(TEXT_HEIGHT + Over);
    if (IsBannered)
      Html += QStringLiteral("<table border='0' cellpadding='6' width='100%'><tr><td><b>WORK PLAN</b></td></tr></table>");
    Html += QStringLiteral("<table border='1' cellpadding='4'><tr><td>Activity 1</td><td>%1</td></tr>")
                .arg(QStringLiteral("Means<br>").repeated(6));
    for (int Row = 2; Row < 24; ++Row) Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row * 250);
    return Html + QStringLiteral("</table><p>After the plan.</p>");
  };
  const auto made = [&](bool IsBannered, int Over) {
    std::unique_ptr<QTextDocument> Document = small_pages(html(IsBannered, Over));
    QImage Image(20, 30, QImage::Format_RGB32);
    Image.fill(Qt::blue);
    Document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
    Document->pageCount();
    return Document;
  };
  for (const bool IsBannered : {false, true}) {
    int Cut = 0;
    for (int Over = 2; Over < 300; Over += 11) {
      const std::string Name = std::string(IsBannered ? "a banner and a table" : "a table") + " behind a picture " +
                               std::to_string(Over) + " px over a page's text";
      std::unique_ptr<QTextDocument> Document = made(IsBannered, Over);
      const QTextTable* Table = nullptr;
      for (QTextFrame* Frame : Document->rootFrame()->childFrames())
        if (const auto* Each = qobject_cast<const QTextTable*>(Frame); Each != nullptr && Each->rows() > 1) Table = Each;
      ASSERT_NE(Table, nullptr) << Name;
      Cut += row_pages(*Document, *Table, 0, 400).first != row_pages(*Document, *Table, 0, 400).second ? 1 : 0;
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
      std::unique_ptr<QTextDocument> Edited = made(IsBannered, Over);
      type_in_front(*Edited, QStringLiteral(" now"));
      expect_the_pages_of_a_whole_pass(*Edited, Name);
    }
    EXPECT_GT(Cut, 0) << (IsBannered ? "banner" : "table") << ": a page's foot meets the first row";
  }
}
// A work plan whose row of a table of many pages holds most of its height, behind rows of which
// three hold tables taller than a page: each plan of the rows rule in front of that row stops at a row
// taller than a page, whose cut only a layout tells, but those rounds lay out the rows in front
// alone, not the long row each time. The document takes few layouts of its own, and its rows get
// the spaces the rule gives them laying out every round on the document itself (as it does on a
// table of its own, space_rows_alone); no row that fits on a page is cut. Prose behind the plan,
// which the copy leaves out, changes none of it.
TEST_F(TableRowsKeptWhole, TheRoundsInFrontOfARowHoldingMostOfATableDoNotLayThatRowOutEach) {
  const auto nested = [](int Rows) -> QString {
    QString Html = QStringLiteral("<table border='1' cellpadding='2'>");
    for (int Row = 0; Row < Rows; ++Row)
      Html += QStringLiteral("<tr><td>Step %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 3 + Row % 5));
    return Html + QStringLiteral("</table>");
  };
  for (const auto& [InFront, Behind] : {std::pair{1, 0}, std::pair{90, 0}, std::pair{170, 0}, std::pair{90, 100}}) {
    QString Html = QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4' width='100%'>");
    for (int Row = 0; Row < 14; ++Row) {
      const QString Cell = Row % 3 == 2 && Row < 11 ? nested(24) : Row == 11 ? nested(1100) : shapes::prose(Row, 8 + (Row * 11) % 29);
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Cell);
    }
    Html += QStringLiteral("</table><p>After the plan.</p>");
    for (int Paragraph = 0; Paragraph < Behind; ++Paragraph) Html += shapes::paragraph_html(Paragraph, 60);
    const std::string Name = "behind " + std::to_string(InFront) + " px, " + std::to_string(Behind) + " paragraphs after";
    std::unique_ptr<QTextDocument> Document = small_pages_behind(Html, InFront);
    auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
    ASSERT_NE(Table, nullptr);
    const std::unique_ptr<QTextDocument> Alone(Document->clone());
    Alone->setDefaultFont(Document->defaultFont());
    auto* Own = qobject_cast<QTextTable*>(*Alone->rootFrame()->childFrames().begin());
    ASSERT_NE(Own, nullptr);
    Alone->pageCount();
    const std::optional<detail::RowSpaces> Expected = detail::space_rows_alone(*Alone, *Own);
    ASSERT_TRUE(Expected.has_value()) << Name;
    test::ChangesWatched Watched;
    int Changes = 0;
    detail::keep_rows_whole(*Document, test::watching_runner(*Document, Watched), 0, Changes,
                            std::numeric_limits<int>::max());
    EXPECT_EQ(detail::row_spaces_key(*Table).toStdString(), detail::row_spaces_key(*Own).toStdString()) << Name;
    EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
    EXPECT_LE(Watched.Touched.size(), 2U) << Name << ": the document's own layouts";
  }
}

// The line heights a row's last lines may have, for the tests of rows fitting a page by their
// last line's own height.
struct LastLineHeight {
  const char* Name;
  int Type;
  double Value;
};
const LastLineHeight LINE_HEIGHTS[] = {
    {"single lines", QTextBlockFormat::SingleHeight, 0},
    {"lines at 115 %", QTextBlockFormat::ProportionalHeight, 115},
    {"lines at 138 %", QTextBlockFormat::ProportionalHeight, 138},
    {"lines at 150 %", QTextBlockFormat::ProportionalHeight, 150},
    {"lines at 80 %", QTextBlockFormat::ProportionalHeight, 80},
    {"lines 6 px apart", QTextBlockFormat::LineDistanceHeight, 6},
};

// A row whose cell ends with lines of a proportional line height or with a distance between its
// lines: the layout keeps its last line on a page where that line's own height fits above the foot
// (what the line height adds under a line counts only where more follows on the page; under a
// proportion below 100 % the line needs more than it adds). A row in the middle of a work plan,
// with and without a header row the layout repeats (marked so, or a bold first row the rules
// repeat where every row fits under it), crossed by a page's foot at several places on
// pages a pixel apart around its height: the rule counts it as fitting a page exactly where the
// layout keeps it whole on the page a space in the row in front starts it on (there the table's
// border and spacing stand above and below its cells once more than between rows); there the
// rules leave it whole, and the editor's rules after an edit in front end with the pages of a
// whole pass.
TEST_F(TableRowsKeptWhole, ARowFitsAPageByItsLastLinesOwnHeightWhereverAFootCutsIt) {
  // The document on pages of TextHeight + 40, the first paragraph InFront high (none: its own
  // height), the tall row's paragraphs given the line height, laid out.
  const auto plan = [](const QString& Html, const LastLineHeight& Height, int Tall, double InFront, double TextHeight) {
    std::unique_ptr<QTextDocument> Document = pages_with_line(Html, InFront > 0 ? 0 : -1, InFront, TextHeight + 40);
    auto* Table = qobject_cast<QTextTable*>(*Document->rootFrame()->childFrames().begin());
    const QTextTableCell Cell = Table->cellAt(Tall, 1);
    QTextCursor Cursor(Document.get());
    Cursor.beginEditBlock();
    for (QTextBlock Block = Document->findBlock(Cell.firstPosition());
         Block.isValid() && Block.position() <= Cell.lastPosition(); Block = Block.next()) {
      QTextBlockFormat Format;
      Format.setLineHeight(Height.Value, Height.Type);
      QTextCursor(Block).mergeBlockFormat(Format);
    }
    Cursor.endEditBlock();
    Document->pageCount();
    return Document;
  };
  const auto table_of = [](const QTextDocument& Document) {
    return qobject_cast<QTextTable*>(*Document.rootFrame()->childFrames().begin());
  };
  // No header row; one the table marks as repeated; a bold first row over plain rows, which the
  // rules repeat where every row fits a page under it.
  enum class Header { None, Repeated, Bold };
  int Decisive = 0;
  int CutBefore = 0;
  for (const Header Heads : {Header::None, Header::Repeated, Header::Bold}) {
    const bool IsHeaded = Heads != Header::None;
    const QString HeaderRow = QStringLiteral("<tr><th>Activity</th><th>Means</th></tr>");
    QString Rows;
    const int Tall = IsHeaded ? 3 : 2;
    for (int Row = IsHeaded ? 1 : 0; Row < Tall + 3; ++Row)
      Rows += QStringLiteral("<tr><td>Activity %1</td><td><p>%2</p></td></tr>")
                  .arg(Row)
                  .arg(Row == Tall ? shapes::prose(Row, 30) + QStringLiteral("</p><p>") + shapes::prose(Row + 1, 24)
                                   : shapes::prose(Row, 3 + Row % 3));
    const auto html_of = [&](bool IsRepeated) -> QString {
      return QStringLiteral("<p>The plan follows.</p><table border='1' cellpadding='4'>") +
             (!IsHeaded ? QString() : IsRepeated ? QStringLiteral("<thead>") + HeaderRow + QStringLiteral("</thead>") : HeaderRow) +
             Rows + QStringLiteral("</table><p>After the plan.</p>");
    };
    const QString Html = html_of(Heads == Header::Repeated);
    // The layout's pages with the header row repeated: those the rules give a bold first row too.
    const QString Laid = html_of(IsHeaded);
    for (const LastLineHeight& Height : LINE_HEIGHTS) {
      const std::string Case = std::string(Height.Name) + (Heads == Header::Repeated ? " under a header row"
                                                           : Heads == Header::Bold ? " under a bold first row"
                                                                                   : "");
      // The row's height to its last line's foot, and what it takes beyond on a page.
      const std::unique_ptr<QTextDocument> Measured = plan(Laid, Height, Tall, 0, 4000);
      const std::vector<double> Rows = test::unpaged_row_heights(*Measured).front();
      const double Around = detail::around_rows_text(table_of(*Measured)->format(), 1.0);
      const double Header = IsHeaded ? Rows.front() + Around : 0.0;
      const double Fit = Header + Rows[std::size_t(Tall)] + Around;
      ASSERT_GT(Fit, 200) << Case;
      for (double TextHeight = std::floor(Fit) - 4; TextHeight < Fit + 11; TextHeight += 1) {
        const std::string Pages = Case + ", text " + std::to_string(int(TextHeight)) + " px high";
        // Whether the layout keeps the row whole on the page the row in front's bottom padding
        // starts it on: the least padding that sends its lines on.
        const auto padded = [&](double Padding) {
          std::unique_ptr<QTextDocument> Document = plan(Laid, Height, Tall, 0, TextHeight);
          QTextTable* Table = table_of(*Document);
          for (int Column = 0; Column < Table->columns(); ++Column) {
            QTextTableCellFormat Format = Table->cellAt(Tall - 1, Column).format().toTableCellFormat();
            Format.setBottomPadding(Padding);
            Table->cellAt(Tall - 1, Column).setFormat(Format);
          }
          Document->pageCount();
          return Document;
        };
        double Low = 0;
        double High = TextHeight;
        for (int Step = 0; Step < 16 && High - Low > 0.25; ++Step) {
          const double Mid = (Low + High) / 2;
          const std::unique_ptr<QTextDocument> Document = padded(Mid);
          (printed_row_pages(*Document, *table_of(*Document), Tall, TextHeight + 40).first > 0 ? High : Low) = Mid;
        }
        const std::unique_ptr<QTextDocument> Started = padded(High);
        const auto OnItsPage = printed_row_pages(*Started, *table_of(*Started), Tall, TextHeight + 40);
        ASSERT_EQ(OnItsPage.first, 1) << Pages << ": the padding starts the row on the next page";
        const bool Fits = OnItsPage.second == 1;
        // The rule counts the row as fitting a page exactly where the layout keeps it whole there.
        EXPECT_EQ(detail::is_kept_whole_by_rows_rule(*table_of(*Started), Tall, TextHeight), Fits) << Pages;
        if (!Fits) continue;
        const double FullHeight = Header + detail::row_text_height(*table_of(*Started), Tall) + Around;
        Decisive += FullHeight > TextHeight ? 1 : 0;
        for (double InFront = 1; InFront < TextHeight - 40; InFront += 23) {
          const std::string Name = Pages + ", behind " + std::to_string(int(InFront)) + " px";
          std::unique_ptr<QTextDocument> Document = plan(Html, Height, Tall, InFront, TextHeight);
          const auto Before = printed_row_pages(*Document, *table_of(*Document), Tall, TextHeight + 40);
          if (Before.first == Before.second) continue;
          ++CutBefore;
          lay_out_pages(*Document);
          keep_table_rows_whole(*Document);
          const auto After = printed_row_pages(*Document, *table_of(*Document), Tall, TextHeight + 40);
          EXPECT_EQ(After.first, After.second) << Name << ": the row on one page";
          EXPECT_EQ(table_of(*Document)->format().headerRowCount(), IsHeaded ? 1 : 0) << Name << ": the header repeated";
          std::unique_ptr<QTextDocument> Edited = plan(Html, Height, Tall, InFront, TextHeight);
          type_in_front(*Edited, QStringLiteral(" now"));
          const auto Typed = printed_row_pages(*Edited, *table_of(*Edited), Tall, TextHeight + 40);
          EXPECT_EQ(Typed.first, Typed.second) << Name << ": the row on one page after an edit";
          expect_the_pages_of_a_whole_pass(*Edited, Name);
        }
      }
    }
  }
  EXPECT_GT(Decisive, 10) << "pages the row fits by its last line's own height alone";
  EXPECT_GT(CutBefore, 50) << "the layout cuts the row";
}

// The first row of text of a work plan taller than a page (its first row, the row under a header
// row it repeats, or under a bold first row), under a heading: its cell's lines of a proportional
// line height or a distance between lines need a page only down to the last line's own height.
// Where the heading, the rows above and that row fit a page so, as the layout prints them with a
// break before the heading, the rules keep the heading with the row and the row whole, wherever
// the page's foot meets them, and the editor's rules after an edit in front end with the pages of
// a whole pass.
TEST_F(TableRowsKeptWhole, AFirstRowOfTextUnderAHeadingFitsAPageByItsLastLinesOwnHeight) {
  const QString HeaderRow = QStringLiteral("<tr><th>Activity</th><th>Means</th></tr>");
  struct Heads {
    const char* Name;
    QString Header;
  };
  const Heads Headers[] = {
      {"a first row", QString()},
      {"a row under a header row it repeats", QStringLiteral("<thead>") + HeaderRow + QStringLiteral("</thead>")},
      {"a row under a bold first row", HeaderRow},
  };
  const auto table_of = [](const QTextDocument& Document) {
    return qobject_cast<QTextTable*>(*Document.rootFrame()->childFrames().begin());
  };
  const auto heading_page = [](const QTextDocument& Document, double PageHeight) {
    QTextBlock Heading = Document.begin();
    while (Heading.isValid() && Heading.text() != QStringLiteral("Work plan")) Heading = Heading.next();
    return Heading.isValid() ? page_index_at(Document.documentLayout()->blockBoundingRect(Heading).top(), PageHeight) : -1;
  };
  int CutBefore = 0;
  for (const Heads& Head : Headers) {
    const int Kept = Head.Header.isEmpty() ? 0 : 1;
    QString Plan = QStringLiteral("<table border='1' cellpadding='4'>") + Head.Header +
                   QStringLiteral("<tr><td>Activity 1</td><td><p>%1</p><p>%2</p></td></tr>")
                       .arg(shapes::prose(3, 26), shapes::prose(4, 20));
    for (int Row = 2; Row < 16; ++Row)
      Plan += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(shapes::prose(Row, 4));
    Plan += QStringLiteral("</table>");
    const QString Html = QStringLiteral("<p>The plan follows.</p><h3>Work plan</h3>") + Plan +
                         QStringLiteral("<p>After the plan.</p>");
    const QString Headed = QStringLiteral("<p>The plan follows.</p><h3 style='page-break-before:always'>Work plan</h3>") +
                           Plan + QStringLiteral("<p>After the plan.</p>");
    for (const LastLineHeight& Height : LINE_HEIGHTS) {
      const std::string Case = std::string(Height.Name) + ", " + Head.Name;
      // Html on pages of TextHeight + 40, its first paragraph InFront high (none: its own height),
      // the kept row's paragraphs given the line height, laid out.
      const auto plan = [&](const QString& Text, double InFront, double TextHeight) {
        std::unique_ptr<QTextDocument> Document = pages_with_line(Text, InFront > 0 ? 0 : -1, InFront, TextHeight + 40);
        const QTextTableCell Cell = table_of(*Document)->cellAt(Kept, 1);
        for (QTextBlock Block = Document->findBlock(Cell.firstPosition());
             Block.isValid() && Block.position() <= Cell.lastPosition(); Block = Block.next()) {
          QTextBlockFormat Format;
          Format.setLineHeight(Height.Value, Height.Type);
          QTextCursor(Block).mergeBlockFormat(Format);
        }
        Document->pageCount();
        return Document;
      };
      // Whether the heading and the rows down to the kept one fit a page, the heading opening it.
      const auto both_fit = [&](double TextHeight) {
        const std::unique_ptr<QTextDocument> Document = plan(Headed, 0, TextHeight);
        return printed_row_pages(*Document, *table_of(*Document), Kept, TextHeight + 40) == std::pair(1, 1);
      };
      double Low = 100;
      double High = 1200;
      ASSERT_TRUE(both_fit(High)) << Case;
      ASSERT_FALSE(both_fit(Low)) << Case;
      while (High - Low > 1) {
        const double Mid = std::floor((Low + High) / 2);
        (both_fit(Mid) ? High : Low) = Mid;
      }
      for (double TextHeight = High - 2; TextHeight < High + 8; TextHeight += 1) {
        const std::string Pages = Case + ", text " + std::to_string(int(TextHeight)) + " px high";
        const bool Fits = TextHeight >= High;
        for (double Down = 1; Down < TextHeight - 20; Down += 53) {
          const std::string Name = Pages + ", behind " + std::to_string(int(Down)) + " px";
          std::unique_ptr<QTextDocument> Document = plan(Html, Down, TextHeight);
          const auto Before = printed_row_pages(*Document, *table_of(*Document), Kept, TextHeight + 40);
          const bool IsCut = Before.first != Before.second;
          CutBefore += IsCut && Fits ? 1 : 0;
          lay_out_pages(*Document);
          keep_table_rows_whole(*Document);
          EXPECT_TRUE(test::split_rows(*Document).empty()) << Name << ": " << test::describe(test::split_rows(*Document));
          if (!Fits) continue;
          const auto After = printed_row_pages(*Document, *table_of(*Document), Kept, TextHeight + 40);
          EXPECT_EQ(After.first, After.second) << Name << ": the row on one page";
          EXPECT_EQ(heading_page(*Document, TextHeight + 40), After.first) << Name << ": the heading over it";
          if (!IsCut) continue;
          std::unique_ptr<QTextDocument> Edited = plan(Html, Down, TextHeight);
          type_in_front(*Edited, QStringLiteral(" now"));
          expect_the_pages_of_a_whole_pass(*Edited, Name);
        }
      }
    }
  }
  EXPECT_GT(CutBefore, 30) << "the layout cuts the kept row";
}
}  // namespace
}  // namespace qz::print_layout
