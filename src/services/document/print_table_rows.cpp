#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// Table rows kept whole across the pages. The layout moves a row's cells line by line across a
// page's foot, and starts a row on the next page whole only when none of its cells has a line
// above the foot; so a row that fits on a page but would stand on two gets room in front of it:
// the row before it is padded down to the page's foot, and the layout then starts the row at the
// top of the next page, under the header row the table repeats there, as it does for a row it
// moves itself.
namespace qz::print_layout::detail {
namespace {

// Layout units in a format's units: the layout scales paddings by its paint device.
double device_scale(const QTextDocument& Document) {
  const QPaintDevice* Device = Document.documentLayout()->paintDevice();
  return Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
}

// The cell at Row, Column when it covers that row alone and starts in that column; a cell spanning
// rows is not moved apart from the rows it spans.
std::optional<QTextTableCell> own_cell(const QTextTable& Table, int Row, int Column) {
  const QTextTableCell Cell = Table.cellAt(Row, Column);
  if (!Cell.isValid() || Cell.column() != Column || Cell.row() != Row || Cell.rowSpan() != 1) return std::nullopt;
  return Cell;
}

bool is_row_of_its_own(const QTextTable& Table, int Row) {
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (!Cell.isValid() || Cell.row() != Row || Cell.rowSpan() != 1) return false;
  }
  return true;
}

// The tops of a row's first and last lines in the layout.
struct RowLines {
  double FirstTop = std::numeric_limits<double>::max();
  double LastTop = std::numeric_limits<double>::lowest();
  bool has_lines() const { return LastTop >= FirstTop; }
};

RowLines row_lines(const QTextDocument& Document, const QTextTable& Table, int Row) {
  RowLines Lines;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (Cell.column() != Column) continue;
    for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
      const QTextBlock Block = It.currentBlock();
      const QTextLayout* Layout = Block.isValid() ? Block.layout() : nullptr;
      if (Layout == nullptr || Layout->lineCount() == 0) continue;
      const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
      Lines.FirstTop = std::min(Lines.FirstTop, Top + Layout->lineAt(0).y());
      Lines.LastTop = std::max(Lines.LastTop, Top + Layout->lineAt(Layout->lineCount() - 1).y());
    }
  }
  return Lines;
}

// A row's height on a page of its own: its tallest cell's lines, the cells' padding and the
// table's borders.
double row_height(const QTextTable& Table, int Row, double Scale) {
  const QTextTableFormat Format = Table.format();
  return row_text_height(Table, Row) + (2 * Format.cellPadding() + 2 * Format.border() + Format.cellSpacing()) * Scale;
}

// The first row from FromRow on that fits on a page under the header rows but whose lines the
// layout has on two pages, with a row in front that is not a header row.
std::optional<int> first_split_row(const QTextDocument& Document, const QTextTable& Table, int FromRow,
                                   double PageHeight, double TextHeight, double Scale) {
  const int HeaderRows = std::clamp(Table.format().headerRowCount(), 0, Table.rows());
  double Header = 0;
  for (int Row = 0; Row < HeaderRows; ++Row) Header += row_height(Table, Row, Scale);
  for (int Row = std::max(FromRow, HeaderRows + 1); Row < Table.rows(); ++Row) {
    const RowLines Lines = row_lines(Document, Table, Row);
    if (!Lines.has_lines() || page_index_at(Lines.FirstTop, PageHeight) == page_index_at(Lines.LastTop, PageHeight))
      continue;
    if (Header + row_height(Table, Row, Scale) > TextHeight) continue;
    if (!is_row_of_its_own(Table, Row) || !is_row_of_its_own(Table, Row - 1)) continue;
    return Row;
  }
  return std::nullopt;
}

// What the spaces of a table follow: where its box starts on its page, the page's band, its
// width, its header rows and its rows' heights. The same key, the same spaces.
QByteArray row_space_key(const QTextDocument& Document, QTextTable& Table, double PageHeight, const PageBand& Band) {
  const QRectF Box = Document.documentLayout()->frameBoundingRect(&Table);
  const double OnPage = Box.top() - page_index_at(Box.top(), PageHeight) * as_laid_out(PageHeight);
  QByteArray Key;
  for (const double Value : {OnPage, Band.Height, Band.Top, Band.Bottom, Box.width(),
                             double(Table.format().headerRowCount())})
    Key += QByteArray::number(to_layout_units(Value)) + ' ';
  for (int Row = 0; Row < Table.rows(); ++Row) Key += QByteArray::number(to_layout_units(row_text_height(Table, Row))) + ' ';
  return Key;
}

bool has_spaced_rows(const QTextTable& Table) { return Table.format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY); }

// Takes the spaces of Table away with its key, as part of a change.
void clear_spaces(QTextTable& Table) {
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      if (!Cell) continue;
      QTextTableCellFormat Format = Cell->format().toTableCellFormat();
      if (!Format.hasProperty(COMPUTED_ROW_SPACE_PROPERTY)) continue;
      if (Format.hasProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY)) {
        Format.setBottomPadding(Format.doubleProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY));
      } else {
        Format.clearProperty(QTextFormat::TableCellBottomPadding);
      }
      Format.clearProperty(COMPUTED_ROW_SPACE_PROPERTY);
      Format.clearProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY);
      Cell->setFormat(Format);
    }
  }
  QTextTableFormat Format = Table.format();
  Format.clearProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY);
  Table.setFormat(Format);
}

// Pads every cell of Row by Space (in the formats' units), as part of a change.
void space_row(QTextTable& Table, int Row, double Space) {
  const double TablePadding = Table.format().cellPadding();
  for (int Column = 0; Column < Table.columns(); ++Column) {
    std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
    if (!Cell) continue;
    QTextTableCellFormat Format = Cell->format().toTableCellFormat();
    const bool HasOwn = Format.hasProperty(QTextFormat::TableCellBottomPadding);
    const double Own = HasOwn ? Format.bottomPadding() : TablePadding;
    if (HasOwn) Format.setProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY, Own);
    Format.setProperty(COMPUTED_ROW_SPACE_PROPERTY, Space);
    Format.setBottomPadding(Own + Space);
    Cell->setFormat(Format);
  }
}

// Spaces the rows of Table for where it stands now. Whether it changed the table.
bool space_rows(QTextDocument& Document, QTextTable& Table, const FormatChangeRunner& Run, double PageHeight,
                const PageBand& Band) {
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Scale = device_scale(Document);
  const QByteArray Key = row_space_key(Document, Table, PageHeight, Band);
  const bool WasSpaced = has_spaced_rows(Table);
  if (WasSpaced && Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray() == Key) return false;
  std::optional<int> Split = first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale);
  if (!WasSpaced && !Split) return false;
  if (WasSpaced) {
    Run([&](QTextCursor&) { clear_spaces(Table); });
    Document.pageCount();
    Split = first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale);
  }
  // Each space moves the rows behind it: the next split row is found in the layout that follows.
  bool IsKeyed = false;
  for (int Spaced = 0; Split && Spaced < Table.rows(); ++Spaced) {
    const int Row = *Split;
    const RowLines Lines = row_lines(Document, Table, Row);
    const int Page = page_index_at(Lines.FirstTop, PageHeight);
    // A pixel past the foot of the page: the row starts below it, so the layout moves it on.
    const double Foot = (Page + 1) * as_laid_out(PageHeight) - Band.Bottom;
    const double Space = (Foot - Lines.FirstTop + 1) / Scale;
    Run([&](QTextCursor&) {
      space_row(Table, Row - 1, Space);
      if (std::exchange(IsKeyed, true)) return;
      QTextTableFormat Format = Table.format();
      Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Key);
      Table.setFormat(Format);
    });
    Document.pageCount();
    Split = first_split_row(Document, Table, Row + 1, PageHeight, TextHeight, Scale);
  }
  return true;
}

}  // namespace

std::optional<int> keep_rows_whole(QTextDocument& Document, const FormatChangeRunner& Run, int From, int& Changes) {
  Changes = 0;
  const double PageHeight = Document.pageSize().height();
  if (PageHeight <= 0) return std::nullopt;
  const PageBand Band = page_band(Document);
  const FormatChangeRunner Runner = runner_or_plain(Run, Document);
  std::optional<int> First;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    auto* Table = qobject_cast<QTextTable*>(It.currentFrame());
    if (Table == nullptr || Table->lastPosition() < From) continue;
    if (!space_rows(Document, *Table, Runner, PageHeight, Band)) continue;
    ++Changes;
    if (!First) First = Table->firstPosition();
  }
  return First;
}

double row_space_of(const QTextTable& Table) {
  if (!has_spaced_rows(Table)) return 0;
  double Space = 0;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    std::optional<QTextTableCell> Cell = own_cell(Table, Row, 0);
    if (Cell) Space += Cell->format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY);
  }
  return Space * device_scale(*Table.document());
}

int clear_row_space(QTextDocument& Document, const FormatChangeRunner& Run) {
  std::vector<QTextTable*> Spaced;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    auto* Table = qobject_cast<QTextTable*>(It.currentFrame());
    if (Table != nullptr && has_spaced_rows(*Table)) Spaced.push_back(Table);
  }
  if (Spaced.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor&) {
    for (QTextTable* Table : Spaced) clear_spaces(*Table);
  });
  return int(Spaced.size());
}

}  // namespace qz::print_layout::detail
