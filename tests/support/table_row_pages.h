#pragma once

// The table rows a layout splits between two pages although they fit on one, read from the
// layout's block rectangles cell by cell.

#include "services/document/print_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::test {

struct SplitRow {
  int Table = 0;  // counted among the root frame's tables
  int Row = 0;
  int FirstPage = 0;
  int LastPage = 0;
  QString Text;  // of the row's first cell
};

// The height of the row's tallest cell's lines.
inline double row_lines_height(const QTextTable& Table, int Row) {
  double Tallest = 0;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    double Height = 0;
    for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It)
      for (int Line = 0; It.currentBlock().isValid() && Line < It.currentBlock().layout()->lineCount(); ++Line)
        Height += It.currentBlock().layout()->lineAt(Line).height();
    Tallest = std::max(Tallest, Height);
  }
  return Tallest;
}

// Every row of the root frame's tables whose lines stand on two pages of PageHeight while the
// row, under the header rows its table repeats, is shorter than TextHeight by a margin that no
// padding or border makes up.
inline std::vector<SplitRow> split_rows(const QTextDocument& Document, double PageHeight, double TextHeight) {
  std::vector<SplitRow> Split;
  int TableIndex = 0;
  for (QTextFrame::iterator Root = Document.rootFrame()->begin(); !Root.atEnd(); ++Root) {
    const auto* Table = qobject_cast<const QTextTable*>(Root.currentFrame());
    if (Table == nullptr) continue;
    double Header = 0;
    for (int Row = 0; Row < Table->format().headerRowCount(); ++Row) Header += row_lines_height(*Table, Row) + 12;
    for (int Row = 0; Row < Table->rows(); ++Row) {
      int First = 1 << 20;
      int Last = -1;
      for (int Column = 0; Column < Table->columns(); ++Column) {
        const QTextTableCell Cell = Table->cellAt(Row, Column);
        if (Cell.row() != Row || Cell.column() != Column) continue;
        for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
          const QTextBlock Block = It.currentBlock();
          if (!Block.isValid()) continue;
          const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
          for (int Line = 0; Line < Block.layout()->lineCount(); ++Line) {
            const int Page = print_layout::page_index_at(Top + Block.layout()->lineAt(Line).y(), PageHeight);
            First = std::min(First, Page);
            Last = std::max(Last, Page);
          }
        }
      }
      if (Last > First && Header + row_lines_height(*Table, Row) + 24 < TextHeight)
        Split.push_back({TableIndex, Row, First, Last, Table->cellAt(Row, 0).firstCursorPosition().block().text()});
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
