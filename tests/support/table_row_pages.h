#pragma once

// The table rows a layout splits between two pages although they fit on one, read from the
// layout's block rectangles cell by cell.

#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QSizeF>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

struct SplitRow {
  int Table = 0;  // counted among the root frame's tables
  int Row = 0;
  int FirstPage = 0;
  int LastPage = 0;
  QString Text;  // of the row's first cell
};

// Whether Block, a block of a cell's own flow, is the empty line the layout keeps right under a
// table in that cell (IsAfterTable: the item in front of it is that table).
inline bool is_line_under_table(const QTextBlock& Block, bool IsAfterTable) {
  return IsAfterTable && Block.isValid() && Block.length() <= 1;
}

// The height of each row of each of the root frame's tables (in the order they stand) as the
// layout stacks the row's tallest cell: from the top of its first line to the foot of its last,
// read off a copy of Document laid out on one page tall enough for all of it, where no page's foot
// sets lines apart. So the lines' heights follow their paragraphs' line heights and the margins
// between the paragraphs, as they do on a page.
// WithLineUnder, when given, gets the same heights with the empty line the layout keeps under a
// table in a cell counted as the layout pages it: it reports that line as ending where the table's
// rows end, but keeps it on a page only where the line's own height fits once more under that
// end, with the cell's bottom padding and the borders and spacing under it, and moves it on to the
// next page alone otherwise. A row whose cell ends with a table needs that much more of a page to
// stand on it with that line.
inline std::vector<std::vector<double>> unpaged_row_heights(const QTextDocument& Document,
                                                            std::vector<std::vector<double>>* WithLineUnder = nullptr) {
  // Copied as the product copies a document: Qt's own clone ends the process on a few texts.
  const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
  Copy->setPageSize(QSizeF(Document.pageSize().width(), 1e7));
  QAbstractTextDocumentLayout* Layout = Copy->documentLayout();
  // The layout lays a long text out lazily, a stretch at a time: the lines of the rows further in
  // are there only once it has laid out all of it.
  Copy->pageCount();
  std::vector<std::vector<double>> Heights;
  if (WithLineUnder != nullptr) WithLineUnder->clear();
  for (QTextFrame::iterator Root = Copy->rootFrame()->begin(); !Root.atEnd(); ++Root) {
    const auto* Table = qobject_cast<const QTextTable*>(Root.currentFrame());
    if (Table == nullptr) continue;
    std::vector<double>& Rows = Heights.emplace_back(std::size_t(Table->rows()), 0.0);
    std::vector<double> RowsWithLineUnder(std::size_t(Table->rows()), 0.0);
    for (int Row = 0; Row < Table->rows(); ++Row) {
      for (int Column = 0; Column < Table->columns(); ++Column) {
        const QTextTableCell Cell = Table->cellAt(Row, Column);
        std::vector<int> UnderTables;
        bool IsAfterTable = false;
        for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It)
          if (is_line_under_table(It.currentBlock(), std::exchange(IsAfterTable, It.currentFrame() != nullptr)))
            UnderTables.push_back(It.currentBlock().position());
        double Top = 1e9;
        double Foot = -1e9;
        double FootWithLineUnder = -1e9;
        for (QTextBlock Block = Copy->findBlock(Cell.firstPosition());
             Block.isValid() && Block.position() <= Cell.lastPosition(); Block = Block.next()) {
          const QTextLayout* Lines = Block.layout();
          if (Lines == nullptr || Lines->lineCount() == 0) continue;
          const double BlockTop = Layout->blockBoundingRect(Block).top();
          const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
          const bool IsUnder = std::find(UnderTables.begin(), UnderTables.end(), Block.position()) != UnderTables.end();
          Top = std::min(Top, BlockTop + Lines->lineAt(0).y());
          Foot = std::max(Foot, BlockTop + Last.y() + Last.height());
          FootWithLineUnder = std::max(FootWithLineUnder, BlockTop + Last.y() + Last.height() * (IsUnder ? 2 : 1));
        }
        if (Foot <= Top) continue;
        Rows[std::size_t(Row)] = std::max(Rows[std::size_t(Row)], Foot - Top);
        RowsWithLineUnder[std::size_t(Row)] = std::max(RowsWithLineUnder[std::size_t(Row)], FootWithLineUnder - Top);
      }
    }
    if (WithLineUnder != nullptr) WithLineUnder->push_back(std::move(RowsWithLineUnder));
  }
  return Heights;
}

// Where the first line of the root item Item stands in the layout.
inline double item_first_line_top(const QTextDocument& Document, const print_layout::detail::RootItem& Item) {
  return print_layout::first_line_top(
      Document, Item.Frame != nullptr ? Document.findBlock(Item.Frame->firstPosition()) : Item.Block);
}

// Where the run of items right in front of the root table Table that keep with the next one
// (headings, captions, banners) starts as laid out, at its first line, when that run opens its
// page (nothing printed in front of it ends on that page); nothing otherwise, or when no such item
// stands in front. Items: the document's root items.
inline std::optional<double> run_opening_page_top(const QTextDocument& Document,
                                                  const std::vector<print_layout::detail::RootItem>& Items,
                                                  const QTextTable& Table, double PageHeight) {
  namespace detail = print_layout::detail;
  std::size_t At = 0;
  while (At < Items.size() && Items[At].Frame != &Table) ++At;
  std::optional<double> Top;
  while (At > 0) {
    const detail::RootItem& InFront = Items[--At];
    if (!detail::prints(InFront)) continue;
    if (!detail::keeps_with_next(InFront)) {
      const QTextBlock Last = InFront.Frame != nullptr ? Document.findBlock(InFront.Frame->lastPosition()) : InFront.Block;
      const QTextLayout* Lines = Last.layout();
      if (Top && Lines != nullptr && Lines->lineCount() > 0 &&
          print_layout::page_index_at(Document.documentLayout()->blockBoundingRect(Last).top() +
                                          Lines->lineAt(Lines->lineCount() - 1).y(),
                                      PageHeight) == print_layout::page_index_at(*Top, PageHeight))
        return std::nullopt;
      break;
    }
    Top = item_first_line_top(Document, InFront);
  }
  return Top;
}

// Every row of the root frame's tables whose lines stand on two pages of PageHeight while the
// row, under the header rows its table repeats, is shorter than TextHeight by a margin that no
// padding or border makes up. The empty line the layout keeps under a table in a cell prints
// nothing: a row whose printed lines stand on one page is cut by that line alone only where the
// row fits on a page with it, as the layout pages it (see unpaged_row_heights); where it does not,
// no page keeps that line with the row.
// A table's first row of text (its first row, or the one under its header rows or under a bold
// first row the layout does not repeat) has no row in front to take a space: the page rules keep
// it on one page with the rows above it, and with the run of headings, captions and banners right
// in front of the table where that run opens its page (elsewhere the run gives way, and the row
// opens the next page). Where those, as they stand above it on its page, and the row are taller
// than a page's text, no page holds the row whole without leaving a heading or a header row apart
// from what it heads: the row then counts as not fitting on a page.
inline std::vector<SplitRow> split_rows(const QTextDocument& Document, double PageHeight, double TextHeight) {
  std::vector<SplitRow> Split;
  std::vector<std::vector<double>> WithLineUnder;
  const std::vector<std::vector<double>> Heights = unpaged_row_heights(Document, &WithLineUnder);
  const std::vector<print_layout::detail::RootItem> Items = print_layout::detail::root_items(Document);
  int TableIndex = 0;
  for (QTextFrame::iterator Root = Document.rootFrame()->begin(); !Root.atEnd(); ++Root) {
    const auto* Table = qobject_cast<const QTextTable*>(Root.currentFrame());
    if (Table == nullptr) continue;
    const std::vector<double>& Rows = Heights.at(std::size_t(TableIndex));
    const std::vector<double>& RowsWithLineUnder = WithLineUnder.at(std::size_t(TableIndex));
    double Header = 0;
    for (int Row = 0; Row < Table->format().headerRowCount(); ++Row) Header += Rows.at(std::size_t(Row)) + 12;
    const int FirstOfText = std::min(std::max(Table->format().headerRowCount(),
                                              print_layout::detail::has_header_row(*Table) ? 1 : 0),
                                     Table->rows() - 1);
    const std::optional<double> RunTop = run_opening_page_top(Document, Items, *Table, PageHeight);
    const double TableTop = print_layout::first_line_top(Document, Document.findBlock(Table->firstPosition()));
    for (int Row = 0; Row < Table->rows(); ++Row) {
      // The pages of the lines the row prints, and of those with the lines under its cells' tables.
      int First = 1 << 20;
      int Last = -1;
      int FirstWithUnder = 1 << 20;
      int LastWithUnder = -1;
      double RowTop = 1e9;
      for (int Column = 0; Column < Table->columns(); ++Column) {
        const QTextTableCell Cell = Table->cellAt(Row, Column);
        if (Cell.row() != Row || Cell.column() != Column) continue;
        bool IsAfterTable = false;
        for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
          const QTextBlock Block = It.currentBlock();
          const bool IsUnder = is_line_under_table(Block, std::exchange(IsAfterTable, It.currentFrame() != nullptr));
          if (!Block.isValid()) continue;
          const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
          for (int Line = 0; Line < Block.layout()->lineCount(); ++Line) {
            const int Page = print_layout::page_index_at(Top + Block.layout()->lineAt(Line).y(), PageHeight);
            FirstWithUnder = std::min(FirstWithUnder, Page);
            LastWithUnder = std::max(LastWithUnder, Page);
            RowTop = std::min(RowTop, Top + Block.layout()->lineAt(Line).y());
            if (IsUnder) continue;
            First = std::min(First, Page);
            Last = std::max(Last, Page);
          }
        }
      }
      // What stands above a first row of text on its page that stays with it there.
      double Above = Header;
      if (Row <= FirstOfText) {
        const int RowPage = print_layout::page_index_at(RowTop, PageHeight);
        for (const std::optional<double> From : {RunTop, std::optional<double>(TableTop)})
          if (From && print_layout::page_index_at(*From, PageHeight) == RowPage) {
            Above = std::max(Above, RowTop - *From);
            break;
          }
      }
      const QString Text = Table->cellAt(Row, 0).firstCursorPosition().block().text();
      if (Last > First && Above + Rows.at(std::size_t(Row)) + 24 < TextHeight) {
        Split.push_back({TableIndex, Row, First, Last, Text});
      } else if (LastWithUnder > FirstWithUnder && Above + RowsWithLineUnder.at(std::size_t(Row)) + 24 < TextHeight) {
        Split.push_back({TableIndex, Row, FirstWithUnder, LastWithUnder, Text});
      }
    }
    ++TableIndex;
  }
  return Split;
}

// The same on a document laid out as the print and the editor lay it out: pages of its page size,
// its root frame's margins at the top and bottom of each.
inline std::vector<SplitRow> split_rows(const QTextDocument& Document) {
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  const double PageHeight = Document.pageSize().height();
  return split_rows(Document, PageHeight, PageHeight - Root.topMargin() - Root.bottomMargin());
}

inline std::string describe(const std::vector<SplitRow>& Rows) {
  std::string Text;
  for (const SplitRow& Row : Rows)
    Text += "table " + std::to_string(Row.Table) + " row " + std::to_string(Row.Row) + " (\"" + Row.Text.toStdString() +
            "\") on pages " + std::to_string(Row.FirstPage + 1) + "-" + std::to_string(Row.LastPage + 1) + "; ";
  return Text;
}

}  // namespace qz::test
