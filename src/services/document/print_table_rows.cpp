#include "services/document/print_page_rule_pass.h"

#include "services/document/clone.h"
#include "services/document/edit_block.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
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

// Where the lines of Block, a block of a cell, are offset from, as the layout places them. The block
// after a table in the cell (FrameFoot: the foot of that table's box, if one is in front) is
// reported inside the table's box, ending at its foot, but the layout keeps its lines on the page
// only where they fit under the box, and moves them on otherwise: they are read from the box's
// foot. So a row whose cell ends with a table reaches to the line under that table.
double cell_block_top(const QTextDocument& Document, const QTextBlock& Block, const QTextLayout& Lines,
                      std::optional<double>& FrameFoot) {
  double Top = Document.documentLayout()->blockBoundingRect(Block).top();
  if (FrameFoot && Lines.lineCount() > 0) Top += std::max(0.0, *FrameFoot - (Top + Lines.lineAt(0).y()));
  FrameFoot.reset();
  return Top;
}

// The foot of the box of the frame It stands at, if it stands at one.
std::optional<double> frame_foot(const QTextDocument& Document, const QTextFrame::iterator& It) {
  QTextFrame* Frame = It.currentFrame();
  if (Frame == nullptr) return std::nullopt;
  return Document.documentLayout()->frameBoundingRect(Frame).bottom();
}

// Calls Visit with the lines of each block Cell holds itself (not those of a table in it) that
// has lines, and where they are offset from as the layout places them (cell_block_top); without
// the block under a table in the cell where UnderTables is false.
template <typename Visitor>
void each_own_block(const QTextDocument& Document, const QTextTableCell& Cell, Visitor&& Visit, bool UnderTables = true) {
  std::optional<double> FrameFoot;
  for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
    if (const std::optional<double> Foot = frame_foot(Document, It)) {
      FrameFoot = Foot;
      continue;
    }
    const QTextBlock Block = It.currentBlock();
    const QTextLayout* Layout = Block.isValid() ? Block.layout() : nullptr;
    if (Layout == nullptr || Layout->lineCount() == 0) continue;
    if (!UnderTables && FrameFoot) {
      FrameFoot.reset();
      continue;
    }
    Visit(*Layout, cell_block_top(Document, Block, *Layout, FrameFoot));
  }
}

RowLines row_lines(const QTextDocument& Document, const QTextTable& Table, int Row) {
  RowLines Lines;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (Cell.column() != Column) continue;
    each_own_block(Document, Cell, [&](const QTextLayout& Layout, double Top) {
      Lines.FirstTop = std::min(Lines.FirstTop, Top + Layout.lineAt(0).y());
      Lines.LastTop = std::max(Lines.LastTop, Top + Layout.lineAt(Layout.lineCount() - 1).y());
    });
  }
  return Lines;
}

// Where the first line of Row stands on its page, nothing for a row without lines.
std::optional<LayoutUnits> first_line_on_page(const QTextDocument& Document, const QTextTable& Table, int Row,
                                              double PageHeight) {
  const RowLines Lines = row_lines(Document, Table, Row);
  if (!Lines.has_lines()) return std::nullopt;
  return to_layout_units(top_on_page(Lines.FirstTop, PageHeight));
}

// A row's height on a page it starts, as the last thing above the page's foot: its tallest cell's
// lines (row_fit_height) and what it takes around them there (around_row_on_a_page).
double row_height(const QTextTable& Table, int Row, double Scale) {
  return row_fit_height(Table, Row) + around_row_on_a_page(Table.format(), Scale);
}

// The height of the table's header rows, which the layout repeats at the top of each page, above
// the rows under them.
double header_height(const QTextTable& Table, double Scale) {
  const int HeaderRows = std::clamp(Table.format().headerRowCount(), 0, Table.rows());
  double Header = 0;
  for (int Row = 0; Row < HeaderRows; ++Row)
    Header += row_text_height(Table, Row) + around_rows_text(Table.format(), Scale);
  return Header;
}

// The rows a table starts with that the rule gives no space in front of the row under them: its
// header rows, which the layout keeps with that row itself, or a header row it does not repeat
// (has_header_row), which would otherwise be left at a page's foot or alone on a page.
int heading_rows(const QTextTable& Table) {
  const int HeaderRows = std::clamp(Table.format().headerRowCount(), 0, Table.rows());
  return HeaderRows == 0 && has_header_row(Table) ? 1 : HeaderRows;
}

// The first row from FromRow on that fits on a page under the header rows but whose lines the
// layout has on two pages, with a row in front that does not head the table (heading_rows).
std::optional<int> first_split_row(const QTextDocument& Document, const QTextTable& Table, int FromRow,
                                   double PageHeight, double TextHeight, double Scale) {
  const double Header = header_height(Table, Scale);
  for (int Row = std::max(FromRow, heading_rows(Table) + 1); Row < Table.rows(); ++Row) {
    const RowLines Lines = row_lines(Document, Table, Row);
    if (!Lines.has_lines() || page_index_at(Lines.FirstTop, PageHeight) == page_index_at(Lines.LastTop, PageHeight))
      continue;
    if (Header + row_height(Table, Row, Scale) > TextHeight) continue;
    if (!is_row_of_its_own(Table, Row) || !is_row_of_its_own(Table, Row - 1)) continue;
    return Row;
  }
  return std::nullopt;
}

// Whether Row, taller than a page under the header rows (Header high), has a cell that fits on a
// page under them but that the layout does not have whole on the page the row starts on (the
// page's foot cuts it, or the layout moved its lines on to the next page), or whether the layout
// sent the row on whole, away from the row in front. Cut, a cell cannot hold the space that
// starts the row after it on a page whole (lifts_of_row); moved or sent on, the space it would
// hold brings its lines back to where the row would start, past that page's foot, where they
// would be cut off in print. Only a space in front of Row, which starts Row on a page, brings
// such a cell whole on to the row's first page.
bool leaves_a_cell_that_fits_off_its_page(const QTextDocument& Document, const QTextTable& Table, int Row,
                                          double PageHeight, double TextHeight, double Header, double Scale) {
  if (Header + row_height(Table, Row, Scale) <= TextHeight) return false;
  const RowLines Lines = row_lines(Document, Table, Row);
  const RowLines InFront = row_lines(Document, Table, Row - 1);
  if (!Lines.has_lines() || !InFront.has_lines()) return false;
  const int RowPage = page_index_at(Lines.FirstTop, PageHeight);
  // Sent on whole by the layout, for none of its cells' first lines fits above the page's foot:
  // the spaces of its cells that fit on a page would bring it back to that foot (the layout moves
  // no cell taller than a page on), past which their lines would run.
  if (RowPage > page_index_at(InFront.LastTop, PageHeight)) return true;
  const double Around = around_rows_text(Table.format(), Scale);
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
    if (!Cell || Header + cell_text_height(*Cell) + Around > TextHeight) continue;
    bool IsOff = false;
    each_own_block(Document, *Cell, [&](const QTextLayout& Lines, double Top) {
      IsOff = IsOff || page_index_at(Top + Lines.lineAt(0).y(), PageHeight) != RowPage ||
              page_index_at(Top + Lines.lineAt(Lines.lineCount() - 1).y(), PageHeight) != RowPage;
    });
    if (IsOff) return true;
  }
  return false;
}

// The space Row holds now (in the formats' units), 0 when none.
double space_of_row(const QTextTable& Table, int Row) {
  for (int Column = 0; Column < Table.columns(); ++Column) {
    std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
    if (Cell) return Cell->format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY);
  }
  return 0;
}

// Whether a row the layout starts Table with holds a space: its first row or, under header rows,
// the first row after them, which the layout keeps on a page with them; the header rows and that
// row start the table together.
bool starts_with_a_space(const QTextTable& Table) {
  const int HeaderRows = std::clamp(Table.format().headerRowCount(), 0, std::max(Table.rows() - 1, 0));
  for (int Row = 0; Row <= HeaderRows && Row < Table.rows(); ++Row)
    if (space_of_row(Table, Row) > 0) return true;
  return false;
}

// Where the paragraph in front of Table ends, as the layout has it, when the table starts on a
// later page than that paragraph's last line with no break before it and a row it starts with
// holds a space (starts_with_a_space): the layout sent the table on, for that row with its space
// does not fit in the rest of that page, and without it the table may stand there. Nothing
// otherwise.
// The page Table starts on.
int table_page(const QTextDocument& Document, const QTextTable& Table, double PageHeight) {
  return page_index_at(Document.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(&Table)).top(), PageHeight);
}

// How far the layout sent Table on from the paragraph in front, as sent_on_from tells it, the
// table and the paragraph standing where they stand: nothing when the paragraph ends on the
// table's page.
std::optional<QByteArray> sent_on_place(const QTextDocument& Document, const QTextTable& Table, double PageHeight) {
  const QTextBlock InFront = Document.findBlock(Table.firstPosition() - 1);
  const QTextLayout* Lines = InFront.isValid() ? InFront.layout() : nullptr;
  if (Lines == nullptr || Lines->lineCount() == 0) return std::nullopt;
  const QRectF Rect = Document.documentLayout()->blockBoundingRect(InFront);
  const int LinePage = page_index_at(Rect.top() + Lines->lineAt(Lines->lineCount() - 1).y(), PageHeight);
  const int TablePage = table_page(Document, Table, PageHeight);
  if (LinePage >= TablePage) return std::nullopt;
  return QByteArray::number(TablePage - LinePage) + ',' +
         QByteArray::number(to_layout_units(Rect.bottom() - LinePage * as_laid_out(PageHeight)));
}

std::optional<QByteArray> sent_on_from(const QTextDocument& Document, const QTextTable& Table, double PageHeight) {
  if (Table.rows() == 0 || !starts_with_a_space(Table) || breaks_before_table(Table, false)) return std::nullopt;
  return sent_on_place(Document, Table, PageHeight);
}

// Whether a break of its own stands before Table, the paragraph in front no heading: on the table,
// after the block in front, or after the block before that when the block in front is the empty
// one that holds only the table's start. A break before headings in front moves them with it.
bool is_broken_before(const QTextDocument& Document, const QTextTable& Table) {
  QTextBlock InFront = Document.findBlock(Table.firstPosition() - 1);
  const bool IsStartOnly = InFront.isValid() && InFront.position() == Table.firstPosition() - 1 && InFront.length() <= 1;
  QTextBlock Printed = InFront;
  while (Printed.isValid() && !block_prints(Printed)) Printed = Printed.previous();
  if (Printed.isValid() && keeps_with_next(RootItem{Printed, nullptr})) return false;
  if (breaks_before_table(Table, false)) return true;
  return IsStartOnly && InFront.previous().isValid() && page_break_after(InFront.previous().blockFormat());
}

// What the spaces of a table follow: where its box starts on its page, the page's band, its
// width, its header rows and its rows' heights. The same key, the same spaces. A table the layout
// sent on to the next page stays there only as long as what stands in front leaves it no room:
// where the paragraph in front ends counts too, so that spaces which send the table on themselves
// are worked out again once what stands in front moves, as they would be from none.
QByteArray row_space_key(const QTextDocument& Document, QTextTable& Table, double PageHeight, const PageBand& Band,
                         const QByteArray& RowsPast = {}) {
  const QRectF Box = Document.documentLayout()->frameBoundingRect(&Table);
  const double OnPage = Box.top() - page_index_at(Box.top(), PageHeight) * as_laid_out(PageHeight);
  QByteArray Key;
  for (const double Value : {OnPage, Band.Height, Band.Top, Band.Bottom, Box.width(),
                             double(Table.format().headerRowCount())})
    Key += QByteArray::number(to_layout_units(Value)) + ' ';
  for (int Row = 0; Row < Table.rows(); ++Row) Key += QByteArray::number(to_layout_units(row_text_height(Table, Row))) + ' ';
  Key += RowsPast;
  if (const std::optional<QByteArray> From = sent_on_from(Document, Table, PageHeight)) {
    Key += "sent on " + *From;
  } else if (is_broken_before(Document, Table)) {
    Key += "broken";
  }
  return Key;
}

// What joins the key of where a table's spaces brought it back to an earlier page to the key of
// where they were measured (see keep_rows_whole): its rows stand as spaced in either place.
constexpr char BROUGHT_BACK_FROM[] = " brought back from ";

// Whether a table whose spaces were measured under the key Was stands as they were measured for
// under the key Now: where it stands and the rows are the same, and so is where the paragraph in
// front ends when the layout sent it on to the next page. A break before it or none counts alike,
// and so does a table spaced after a break that its spaces then send on to the same place without
// one, or back: its rows stand as spaced either way. Cleared then, the spaces would bring it back
// to where the break sends it on again, and the page rules and the rows rule go round.
bool stands_as_keyed(const QByteArray& Was, const QByteArray& Now) {
  if (Was == Now) return true;
  if (const qsizetype Back = Was.indexOf(BROUGHT_BACK_FROM); Back >= 0)
    return stands_as_keyed(Was.left(Back), Now) ||
           stands_as_keyed(Was.mid(Back + qsizetype(sizeof(BROUGHT_BACK_FROM)) - 1), Now);
  static const QByteArray SENT_ON = "sent on ";
  static const QByteArray BROKEN = "broken";
  const auto base_of = [](const QByteArray& Key) {
    const qsizetype Sent = Key.indexOf(SENT_ON);
    if (Sent >= 0) return Key.left(Sent);
    return Key.endsWith(BROKEN) ? Key.left(Key.size() - BROKEN.size()) : Key;
  };
  if (base_of(Was) != base_of(Now)) return false;
  // Sent on without a break, against spaced where it stood with none: the paragraph in front
  // decides.
  const bool WasSent = Was.contains(SENT_ON);
  const bool NowSent = Now.contains(SENT_ON);
  if (WasSent && NowSent) return false;
  if (WasSent || NowSent) return Was.endsWith(BROKEN) || Now.endsWith(BROKEN);
  return true;
}

// Where the paragraph in front of Table ends on the document, in layout units: what the place the
// layout asks the table to start at follows.
LayoutUnits in_front_end(const QTextDocument& Document, const QTextTable& Table) {
  const QTextBlock InFront = Document.findBlock(Table.firstPosition() - 1);
  return InFront.isValid() ? to_layout_units(Document.documentLayout()->blockBoundingRect(InFront).bottom()) : 0;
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

// Gives every cell of Row the space Space under it (in the formats' units) in place of the one it
// holds, its own bottom padding kept; no space takes it away. Where Lifts names the cells (by
// column), a cell holds Space and its lift in its padding, or, with none, only its own padding:
// the row still counts Space as its own. Part of a change.
void space_row(QTextTable& Table, int Row, double Space, const std::vector<std::optional<double>>& Lifts = {}) {
  const double TablePadding = Table.format().cellPadding();
  for (int Column = 0; Column < Table.columns(); ++Column) {
    std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
    if (!Cell) continue;
    QTextTableCellFormat Format = Cell->format().toTableCellFormat();
    const bool WasSpaced = Format.hasProperty(COMPUTED_ROW_SPACE_PROPERTY);
    const bool HasOwn = WasSpaced ? Format.hasProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY)
                                  : Format.hasProperty(QTextFormat::TableCellBottomPadding);
    const double Own = !HasOwn     ? TablePadding
                       : WasSpaced ? Format.doubleProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY)
                                   : Format.bottomPadding();
    if (Space <= 0) {
      if (!WasSpaced) continue;
      if (HasOwn) {
        Format.setBottomPadding(Own);
      } else {
        Format.clearProperty(QTextFormat::TableCellBottomPadding);
      }
      Format.clearProperty(COMPUTED_ROW_SPACE_PROPERTY);
      Format.clearProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY);
    } else {
      std::optional<double> Lift;
      if (Lifts.empty()) {
        Lift = 0;
      } else if (std::size_t(Column) < Lifts.size()) {
        Lift = Lifts[std::size_t(Column)];
      }
      if (HasOwn) Format.setProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY, Own);
      Format.setProperty(COMPUTED_ROW_SPACE_PROPERTY, Space);
      if (Lift) {
        Format.setBottomPadding(Own + Space + *Lift);
      } else if (HasOwn) {
        Format.setBottomPadding(Own);
      } else {
        Format.clearProperty(QTextFormat::TableCellBottomPadding);
      }
    }
    Cell->setFormat(Format);
  }
}

// A cell's own bottom padding (in the formats' units), without the space the rows rule gave it.
double own_bottom_padding(const QTextTableCellFormat& Format, const QTextTableFormat& TableFormat) {
  if (Format.hasProperty(COMPUTED_ROW_SPACE_PROPERTY))
    return Format.hasProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY) ? Format.doubleProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY)
                                                               : TableFormat.cellPadding();
  return Format.hasProperty(QTextFormat::TableCellBottomPadding) ? Format.bottomPadding() : TableFormat.cellPadding();
}

// A row as the layout has it, and as it would stand on one page: where its first line starts, how
// deep it goes from there to its lowest line's foot, how far its cells reach with their bottom
// padding and border (what must stand above a page's foot for the row to stay on the page), and
// the least depth to a cell's first line's foot (a row none of whose first lines fits above a
// page's foot is moved on whole by the layout).
struct RowShape {
  bool HasLines = false;
  double First = std::numeric_limits<double>::max();
  double Depth = 0;
  double FirstLineDepth = std::numeric_limits<double>::max();
  double Reach = 0;
  double End = std::numeric_limits<double>::lowest();
  // How far below the top of the height its line height gives it the first line stands (see
  // Line::Lift): the gap to the row above is measured to that top, where the rows' lines may
  // stand lower in it or not.
  double Lift = 0;
  // How deep the row's tallest cell is on one page from the top of its first line's height to the
  // foot of its last line's: what the layout rounds to a whole pixel, with the paddings, for the
  // row's height.
  double Full = 0;
  // How far the row's lowest line's foot stands below where the layout ends the row for its
  // height, so below where the next row starts from (see CellLine::Overhang).
  double Overhang = 0;
};

// Under a row's lowest line its gap holds what the line height of its last lines gives them past
// their own height (a proportional line height, one of at least so many pixels).
double past_lines(const RowShape& Shape) { return Shape.Full - Shape.Lift - Shape.Depth; }

struct CellLine {
  double Top;
  double Height;
  // How far the layout puts the next line of the line's paragraph below it on one page: its
  // ascent, descent and leading rounded up to a whole pixel, as the line height takes them. A
  // leading below nothing (as several common faces have) puts the lines closer than their
  // heights. A paragraph's last line ends the paragraph at its own height.
  double Advance;
  // Where the line would stand on one page: its paragraph's top, and how far below the top of
  // the height its line height gives it the layout puts it (a line height of at least, or of
  // exactly, so many pixels sets a line lower in that height).
  double BlockTop;
  double Lift;
  // The height the line's line height gives it, which the layout takes for a paragraph's last
  // line too when it works out the cell's height.
  double Full;
  // The line is its paragraph's first; and, for the first line of a paragraph under a table in the
  // cell, the foot of that table's box, under which the line stands on one page (cell_block_top).
  bool IsFirstOfBlock = false;
  std::optional<double> BoxFoot = std::nullopt;
  // For the first line of a row of a table in the cell: what the table holds between the lowest
  // line above the row and the row's lines on one page (its margin, paddings, borders and
  // spacing).
  std::optional<double> RowGap = std::nullopt;
  // For the line of a paragraph of one line under a table in the cell: how far below where the
  // layout ends the cell for the row's height its foot is read. The layout reports that paragraph
  // inside the table's box and counts it there for the height of the row (the next row starts
  // under the box), though it keeps the line on the page only where it fits under the box.
  double Overhang = 0;
};

// The lines of a cell's flow from It on, down the page as the layout places them: those of a
// table in it too, a row of it after the other, each row's lines in the order they stand. A table
// counted through the line after it alone would lose its height wherever a page's foot crosses it.
void cell_lines(const QTextDocument& Document, QTextFrame::iterator It, double Scale, std::vector<CellLine>& Lines) {
  std::optional<double> FrameFoot;
  for (; !It.atEnd(); ++It) {
    if (QTextFrame* Frame = It.currentFrame()) {
      if (const auto* Nested = qobject_cast<const QTextTable*>(Frame)) {
        bool IsFirstRow = true;
        for (int Row = 0; Row < Nested->rows(); ++Row) {
          std::vector<CellLine> RowLines;
          for (int Column = 0; Column < Nested->columns(); ++Column) {
            const QTextTableCell Cell = Nested->cellAt(Row, Column);
            if (Cell.isValid() && Cell.row() == Row && Cell.column() == Column)
              cell_lines(Document, Cell.begin(), Scale, RowLines);
          }
          std::stable_sort(RowLines.begin(), RowLines.end(),
                           [](const CellLine& A, const CellLine& B) { return A.Top < B.Top; });
          if (RowLines.empty()) continue;
          // Above the first row the table's top margin, its border, the spacing and the cell's
          // border and padding; between two rows the cells' paddings and borders and the spacing.
          const QTextTableFormat Format = Nested->format();
          RowLines.front().RowGap =
              std::exchange(IsFirstRow, false)
                  ? (Format.topMargin() + 2 * Format.border() + Format.cellSpacing() + Format.cellPadding()) * Scale
                  : around_rows_text(Format, Scale);
          Lines.insert(Lines.end(), RowLines.begin(), RowLines.end());
        }
      } else {
        cell_lines(Document, Frame->begin(), Scale, Lines);
      }
      FrameFoot = frame_foot(Document, It);
      continue;
    }
    const QTextBlock Block = It.currentBlock();
    const QTextLayout* Layout = Block.isValid() ? Block.layout() : nullptr;
    if (Layout == nullptr) continue;
    const std::optional<double> BoxFoot = FrameFoot;
    const double Top = cell_block_top(Document, Block, *Layout, FrameFoot);
    const QTextBlockFormat BlockFormat = Block.blockFormat();
    for (int Index = 0; Index < Layout->lineCount(); ++Index) {
      const QTextLine Here = Layout->lineAt(Index);
      const double Raw = std::ceil(Here.ascent() + Here.descent() + Here.leading());
      const double Advance = Index + 1 < Layout->lineCount() ? BlockFormat.lineHeight(Raw, Scale) : Here.height();
      double Lift = 0;
      if (BlockFormat.lineHeightType() == QTextBlockFormat::MinimumHeight) {
        Lift = BlockFormat.lineHeight(Raw, Scale) - Here.height();
      } else if (BlockFormat.lineHeightType() == QTextBlockFormat::FixedHeight) {
        Lift = BlockFormat.lineHeight(Raw, Scale) * 4 / 5 - (Here.ascent() + std::max(Here.leading(), qreal(0)));
      }
      Lines.push_back({Top + Here.y(), Here.height(), Advance, Top, Lift, BlockFormat.lineHeight(Raw, Scale), Index == 0,
                       Index == 0 ? BoxFoot : std::nullopt});
    }
    if (BoxFoot && Layout->lineCount() == 1) {
      const double Reported = Document.documentLayout()->blockBoundingRect(Block).bottom();
      Lines.back().Overhang = std::max(0.0, *BoxFoot + Lines.back().Height - Reported);
    }
  }
}

RowShape row_shape(const QTextDocument& Document, const QTextTable& Table, int Row, double PageHeight, double Scale) {
  using Line = CellLine;
  std::vector<std::vector<Line>> Cells;
  std::vector<double> Paddings;
  RowShape Shape;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (Cell.column() != Column) continue;
    std::vector<Line> Lines;
    cell_lines(Document, Cell.begin(), Scale, Lines);
    if (Lines.empty()) continue;
    const QTextTableCellFormat Format = Cell.format().toTableCellFormat();
    Paddings.push_back(own_bottom_padding(Format, Table.format()));
    Shape.First = std::min(Shape.First, Lines.front().Top);
    Shape.End = std::max(Shape.End, Lines.back().Top + Lines.back().Height);
    Cells.push_back(std::move(Lines));
  }
  if (Cells.empty()) return Shape;
  Shape.HasLines = true;
  const int FirstPage = page_index_at(Shape.First, PageHeight);
  double SlotTop = Shape.First;
  for (const std::vector<Line>& Lines : Cells)
    if (page_index_at(Lines.front().Top, PageHeight) == FirstPage) SlotTop = std::min(SlotTop, Lines.front().Top - Lines.front().Lift);
  Shape.Lift = Shape.First - SlotTop;
  double Stacked = 0;
  for (std::size_t Cell = 0; Cell < Cells.size(); ++Cell) {
    const std::vector<Line>& Lines = Cells[Cell];
    // A line the layout moved to the next page would stand where the line before it puts the next;
    // a cell's first line, where its paragraph starts, as its line height sets it there.
    double Offset = Lines.front().Top - Shape.First;
    if (page_index_at(Lines.front().Top, PageHeight) != FirstPage)
      Offset = (page_index_at(Lines.front().BlockTop, PageHeight) == FirstPage ? Lines.front().BlockTop - Shape.First : 0) +
               Lines.front().Lift;
    Shape.FirstLineDepth = std::min(Shape.FirstLineDepth, Offset + Lines.front().Height);
    // A line the layout moved on to the next page is read where it would stand on one page: under
    // the box of the table in front of it, where that box ends on the page of the line before (the
    // table's last padding and borders stand between them); at the top of its paragraph, below the
    // margins between the paragraphs, where the paragraph starts on that page; at the top of a row
    // of a table in the cell, under the lowest line above it with the height its line height gives
    // it (the layout starts what follows a paragraph there, below its last line's own height where
    // the line height is larger); otherwise where the line before puts the next.
    const auto foot_of_line = [](const Line& Here, double At) {
      return std::max(At + Here.Height, At - Here.Lift + Here.Full);
    };
    double Lowest = foot_of_line(Lines.front(), Offset);
    for (std::size_t Index = 1; Index < Lines.size(); ++Index) {
      const Line& Before = Lines[Index - 1];
      const Line& Here = Lines[Index];
      const int BeforePage = page_index_at(Before.Top, PageHeight);
      if (page_index_at(Here.Top, PageHeight) == BeforePage) {
        Offset += Here.Top - Before.Top;
      } else if (Here.BoxFoot && page_index_at(*Here.BoxFoot, PageHeight) == BeforePage) {
        Offset += std::max(Before.Advance, *Here.BoxFoot - Before.Top);
      } else if (Here.IsFirstOfBlock && page_index_at(Here.BlockTop, PageHeight) == BeforePage &&
                 Here.BlockTop + Here.Lift > Before.Top) {
        Offset += Here.BlockTop + Here.Lift - Before.Top;
      } else if (Here.RowGap) {
        // A row of a table in the cell, moved on whole: the table's margin, paddings, borders and
        // spacing stand between it and the lowest line above it.
        Offset = Lowest + *Here.RowGap;
      } else {
        Offset += Before.Advance;
      }
      Lowest = std::max(Lowest, foot_of_line(Here, Offset));
    }
    Shape.Depth = std::max(Shape.Depth, Offset + Lines.back().Height);
    Stacked = std::max(Stacked, Offset + Lines.back().Height - Lines.back().Overhang);
    Shape.Full = std::max(Shape.Full, Shape.Lift + Offset - Lines.back().Lift + Lines.back().Full);
    // Under a cell's last line the layout keeps its bottom padding, its border, the spacing
    // between the cells and the table's own border above the page's foot.
    const QTextTableFormat Format = Table.format();
    // The line under a table that ends the cell stays on the page from where that table's rows
    // end, which the table's box reports lower by its first cell's place in it (see Overhang).
    const double UnderRows = std::max(0.0, Lines.back().Overhang - Lines.back().Height);
    Shape.Reach = std::max(Shape.Reach, Offset + Lines.back().Height - UnderRows +
                                            (Paddings[Cell] + 2 * Format.border() + Format.cellSpacing()) * Scale);
  }
  Shape.Overhang = Shape.Depth - Stacked;
  return Shape;
}

// The gap from each row's lowest line to the top of the next row's first line's height (its first
// line stands its lift below), where both stand on one page, without the space the row holds; none
// where they do not.
std::vector<std::optional<double>> row_gaps(const QTextTable& Table, const std::vector<RowShape>& Shapes,
                                            double PageHeight, double Scale) {
  std::vector<std::optional<double>> Gaps(Shapes.size());
  for (std::size_t Row = 0; Row + 1 < Shapes.size(); ++Row) {
    const RowShape& This = Shapes[Row];
    const RowShape& Next = Shapes[Row + 1];
    if (!This.HasLines || !Next.HasLines) continue;
    const int NextPage = page_index_at(Next.First, PageHeight);
    // A row the layout has on two pages stands a little apart from the rows after it.
    const bool IsWhole = page_index_at(This.First, PageHeight) == page_index_at(This.End, PageHeight);
    if (IsWhole && page_index_at(This.End, PageHeight) == NextPage && page_index_at(Next.End, PageHeight) == NextPage)
      Gaps[Row] = Next.First - Next.Lift - This.End - space_of_row(Table, int(Row)) * Scale;
  }
  return Gaps;
}

// How the space Space (in the formats' units) goes into the cells of Row when the layout has the
// row across a page's foot (a row taller than a page): by column, the lift over Space each cell
// holds, none for a cell that holds no space; empty for a row on one page, whose cells all take
// Space. The layout keeps a cell's bottom padding free at the foot of every page the cell
// crosses, so a padded cell that crosses one would spread over more pages, with gaps; the space
// goes to the cells that stand on one page instead, each lifted to the row's end. Such a cell
// keeps its lines where they stand only when its padding leaves no room on a page for a line:
// below that the layout would move its lines down to where the padding fits under them. A row
// none of whose cells can hold the space gets none (Space becomes 0).
std::vector<std::optional<double>> lifts_of_row(const QTextDocument& Document, const QTextTable& Table, int Row,
                                                double& Space, double PageHeight, double TextHeight, double Scale) {
  struct CellEnd {
    int Column = 0;
    bool IsOnOnePage = false;
    bool HoldsTable = false;
    double Own = 0;
    double Top = 0;
    double End = 0;
  };
  const QTextTableFormat TableFormat = Table.format();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  std::vector<CellEnd> Cells;
  bool IsCrossing = false;
  double RowEnd = std::numeric_limits<double>::lowest();
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
    if (!Cell) continue;
    // The cell's first and last lines, those of a table in it counted: in between they follow on.
    const QTextBlock First = Document.findBlock(Cell->firstPosition());
    const QTextBlock Last = Document.findBlock(Cell->lastPosition());
    const QTextLayout* FirstLines = First.isValid() ? First.layout() : nullptr;
    const QTextLayout* LastLines = Last.isValid() ? Last.layout() : nullptr;
    if (FirstLines == nullptr || LastLines == nullptr || FirstLines->lineCount() == 0 || LastLines->lineCount() == 0)
      return {};
    const QTextLine LastLine = LastLines->lineAt(LastLines->lineCount() - 1);
    const double Top = Layout->blockBoundingRect(First).top() + FirstLines->lineAt(0).y();
    const double LastTop = Layout->blockBoundingRect(Last).top() + LastLine.y();
    const QTextTableCellFormat Format = Cell->format().toTableCellFormat();
    const double Own = own_bottom_padding(Format, TableFormat);
    // The layout moves a table in a cell whose padding leaves it no room on the page on to the
    // next page, apart from the cell's text: such a cell holds no space.
    bool HoldsTable = false;
    for (QTextFrame::iterator It = Cell->begin(); !It.atEnd() && !HoldsTable; ++It) HoldsTable = It.currentFrame() != nullptr;
    CellEnd End{Column, page_index_at(Top, PageHeight) == page_index_at(LastTop, PageHeight), HoldsTable, Own, 0,
                LastTop + LastLine.height() + Own * Scale};
    End.Top = top_padding(Format, TableFormat);
    IsCrossing = IsCrossing || !End.IsOnOnePage;
    RowEnd = std::max(RowEnd, End.End);
    Cells.push_back(End);
  }
  if (!IsCrossing) return {};
  std::vector<std::optional<double>> Lifts(std::size_t(Table.columns()));
  bool IsHeld = false;
  for (const CellEnd& Cell : Cells) {
    if (!Cell.IsOnOnePage || Cell.HoldsTable) continue;
    const double Lift = (RowEnd - Cell.End) / Scale;
    const double Padding = Cell.Own + Space + Lift;
    // What a page leaves the cell's lines between its paddings, borders and the spacing.
    const double Room =
        TextHeight - (Cell.Top + Padding + 2 * TableFormat.border() + 2 * TableFormat.cellSpacing()) * Scale;
    if (Room >= 0) continue;
    Lifts[std::size_t(Cell.Column)] = Lift;
    IsHeld = true;
  }
  if (!IsHeld) Space = 0;
  return Lifts;
}

// What the layout adds to a row's gap when it makes the row's height a whole number of pixels: it
// rounds the height of the row's tallest cell with its paddings and the space it holds.
double rounding_of(const QTextTable& Table, const std::vector<RowShape>& Shapes, int Row, double Scale) {
  const double Height = Shapes[std::size_t(Row)].Full + (2 * Table.format().cellPadding() + space_of_row(Table, Row)) * Scale;
  return std::round(Height) - Height;
}

// The usual gap under a row (the median of the known ones), each without what the rounding of its
// row's height and its own last lines (past_lines) added to it: a row whose gap is not known (it
// stands on two pages) would stand that far from the next on one page, with what the rounding of
// its own height and its own lines add, and not what rows of other line heights have under them.
// Each is read from where the layout ends its row (Overhang): under a table that ends a cell the
// next row starts above the line the layout keeps under it. Nothing without a known gap.
std::optional<double> usual_gap(const QTextTable& Table, const std::vector<RowShape>& Shapes,
                                const std::vector<std::optional<double>>& Gaps, double Scale) {
  std::vector<double> Known;
  for (std::size_t Row = 0; Row < Gaps.size(); ++Row)
    if (Gaps[Row])
      Known.push_back(*Gaps[Row] + Shapes[Row].Overhang - rounding_of(Table, Shapes, int(Row), Scale) -
                      past_lines(Shapes[Row]));
  if (Known.empty()) return std::nullopt;
  std::nth_element(Known.begin(), Known.begin() + std::ptrdiff_t(Known.size() / 2), Known.end());
  return Known[Known.size() / 2];
}

// The gap under a row, without what the rounding of its height adds, as the table's format sets
// it: the cell's bottom padding, the borders and the spacing between the cells, and the next
// cell's top padding. What a table none of whose rows stand on one page with the next, each
// taller than what a page leaves it, has for a gap to read. Nothing where a cell has paddings of
// its own, which the table's format does not tell.
std::optional<double> format_gap(const QTextTable& Table, double Scale) {
  const QTextTableFormat Format = Table.format();
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextTableCell Cell = Table.cellAt(Row, Column);
      if (!Cell.isValid() || Cell.row() != Row || Cell.column() != Column) continue;
      const QTextTableCellFormat CellFormat = Cell.format().toTableCellFormat();
      if (CellFormat.hasProperty(QTextFormat::TableCellTopPadding) ||
          own_bottom_padding(CellFormat, Format) != Format.cellPadding())
        return std::nullopt;
    }
  }
  return around_rows_text(Format, Scale);
}

// What a plan read of the rows that tells whether a copy of the table cut to its first rows plans
// them as the table would (see RowsCopy).
struct PlanReads {
  // The plan went on to the last row: the table's own rows after it would have been planned too.
  bool IsToTheEnd = false;
  // Where a row moved on to the next page starts was read from two rows in front of the end.
  bool IsLandingOfTwoRows = false;
  std::optional<double> UsualGap;
  // Given for a copy: the row after its last one, as the table has it (its shape where it stands
  // there, and whether it fits on a page). A plan that reaches the last row stops there as the
  // table's would, without reading on, where that row after it is taller than a page and the
  // page's foot cuts it.
  std::optional<RowShape> After;
  bool IsAfterFitting = false;
};

// The spaces of a table's rows from Split on, worked out from the layout as it stands: Split is
// the first row the layout has on two pages, every row before it stands where it will stay. The
// row in front of Split is padded to the page's foot; from there each row's place follows from the
// rows' depths and the gaps between them, and the row of a later page's foot gets its space the
// same way. Where a place cannot be worked out (a row taller than a page, a row spanning rows, no
// row yet seen at the top of a later page) the plan stops, and the rows from there are left for
// the layout to place. Returns each row's space from Split - 1 on, up to where the plan stopped;
// none when no space keeps Split whole.
std::vector<double> plan_spaces(const QTextDocument& Document, const QTextTable& Table, int Split, double PageHeight,
                                const PageBand& Band, double Scale, PlanReads* Reads = nullptr) {
  const int Rows = Table.rows();
  const int HeaderRows = std::clamp(Table.format().headerRowCount(), 0, Rows);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Page = as_laid_out(PageHeight);
  const double Header = header_height(Table, Scale);
  std::vector<RowShape> Shapes(static_cast<std::size_t>(Rows));
  for (int Row = 0; Row < Rows; ++Row) Shapes[std::size_t(Row)] = row_shape(Document, Table, Row, PageHeight, Scale);
  // Worked out from the top of the page the row stands on: the spaces then follow where the table
  // stands on its page alone, to the last digit, on whichever page that is.
  const double Origin = page_index_at(Shapes[std::size_t(Split)].First, PageHeight) * Page;
  for (RowShape& Shape : Shapes) {
    if (!Shape.HasLines) continue;
    Shape.First -= Origin;
    Shape.End -= Origin;
  }
  // The gaps between the rows, and where the first row of a later page starts on it.
  const std::vector<std::optional<double>> Gaps = row_gaps(Table, Shapes, PageHeight, Scale);
  std::optional<double> Landing;
  for (int Row = 0; Row + 1 < Rows; ++Row) {
    const RowShape& This = Shapes[std::size_t(Row)];
    const RowShape& Next = Shapes[std::size_t(Row + 1)];
    if (Gaps[std::size_t(Row)]) continue;
    if (!This.HasLines || !Next.HasLines) continue;
    const int NextPage = page_index_at(Next.First, PageHeight);
    if (!Landing && Row + 1 > HeaderRows && page_index_at(This.End, PageHeight) < NextPage &&
        page_index_at(Next.End, PageHeight) == NextPage)
      Landing = Next.First - NextPage * Page;
  }
  if (Reads != nullptr) Reads->IsLandingOfTwoRows = Landing.has_value();
  // With no such row, a row the layout has across a page's foot tells it: its cells go on at the
  // next page's top where a row moved there starts, the highest of their lines there standing in
  // the cell itself, not in a table it holds nor under one (the layout has the line under a table
  // that ends a cell, moved on, elsewhere than where the row's lines start).
  for (int Row = HeaderRows; Row < Rows && !Landing; ++Row) {
    const RowShape& Crossing = Shapes[std::size_t(Row)];
    if (!Crossing.HasLines) continue;
    const int Next = page_index_at(Crossing.First, PageHeight) + 1;
    if (page_index_at(Crossing.End, PageHeight) < Next) continue;
    std::optional<double> Highest;
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      if (!Cell) continue;
      each_own_block(Document, *Cell, [&](const QTextLayout& Lines, double Top) {
        for (int Index = 0; Index < Lines.lineCount(); ++Index) {
          const double Line = Top - Origin + Lines.lineAt(Index).y();
          if (page_index_at(Line, PageHeight) == Next && (!Highest || Line - Next * Page < *Highest))
            Highest = Line - Next * Page;
        }
      }, false);
    }
    Landing = Highest;
  }
  // The gap under a row whose gap is not known follows from that row's own lines, as on one page
  // (one_page_height): the usual gap and the gap the table's format sets hold none of a row's
  // last lines, and the row's own are added back; it starts where the layout ends the row, above
  // the line under a table that ends a cell (Overhang), beside which the next row starts.
  std::optional<double> UsualGap = usual_gap(Table, Shapes, Gaps, Scale);
  if (Reads != nullptr) Reads->UsualGap = UsualGap;
  if (!UsualGap) UsualGap = format_gap(Table, Scale);
  const auto foot_of = [&](double Y) { return (page_index_at(Y, PageHeight) + 1) * Page - Band.Bottom; };
  const auto fits_on_a_page = [&](int Row) {
    return Header + row_height(Table, Row, Scale) <= TextHeight && is_row_of_its_own(Table, Row) &&
           is_row_of_its_own(Table, Row - 1);
  };

  // A row that counts as fitting on a page but that the layout has on two pages where it starts
  // a page, as a row moved on to the next page starts, is cut on any page: no space keeps it
  // whole. The space that would send it on is the row in front's, a page's text high and more; a
  // row that holds one is taller than a page, and the layout then leaves its lines where they
  // stand, past the page's foot where the row crosses one (it moves no such row on, and the
  // padding leaves no room to move its lines into). No plan then: the rows behind it are planned
  // from the next row cut.
  if (const RowShape& Cut = Shapes[std::size_t(Split)], &InFront = Shapes[std::size_t(Split - 1)];
      Landing && fits_on_a_page(Split) && InFront.HasLines &&
      page_index_at(InFront.End, PageHeight) < page_index_at(Cut.First, PageHeight) &&
      Cut.First - page_index_at(Cut.First, PageHeight) * Page <= *Landing + 0.5)
    return {};

  // The row the layout has on two pages: padded from where it stands now. The row in front keeps
  // its own lines above the foot with the space under them (the line under a table that ends a
  // cell stands lower than the row after it starts): it is given only as much as leaves them
  // room, when that is enough for none of the row's first lines, with what the layout keeps under
  // a cell's line, to fit above the foot.
  double Y = Shapes[std::size_t(Split)].First;
  double Added = foot_of(Y) - Y + 1;
  if (const RowShape& InFront = Shapes[std::size_t(Split - 1)];
      InFront.HasLines && page_index_at(InFront.First, PageHeight) == page_index_at(Y, PageHeight)) {
    const RowShape& Moved = Shapes[std::size_t(Split)];
    const double Room = foot_of(Y) - InFront.First - InFront.Reach - space_of_row(Table, Split - 1) * Scale;
    if (Room < Added && Y + Room + Moved.FirstLineDepth + (Moved.Reach - Moved.Depth) > foot_of(Y)) Added = Room;
  }
  std::vector<double> Spaces{space_of_row(Table, Split - 1) + Added / Scale};
  if (!Landing) return Spaces;
  Y = (page_index_at(Y, PageHeight) + 1) * Page + *Landing;
  if (Reads != nullptr) Reads->IsToTheEnd = true;
  for (int Row = Split; Row + 1 < Rows; ++Row) {
    const RowShape& This = Shapes[std::size_t(Row)];
    const RowShape& Next = Shapes[std::size_t(Row + 1)];
    std::optional<double> Gap = Gaps[std::size_t(Row)];
    if (!Gap && UsualGap) Gap = *UsualGap + past_lines(This) - This.Overhang + rounding_of(Table, Shapes, Row, Scale);
    if (!This.HasLines || !Next.HasLines || !Gap) {
      if (Reads != nullptr) Reads->IsToTheEnd = false;
      break;
    }
    const double Foot = foot_of(Y);
    const double NextY = Y + This.Depth + *Gap + Next.Lift;
    if (NextY + Next.Reach <= Foot) {
      Spaces.push_back(0);
      Y = NextY;
    } else if (NextY + Next.FirstLineDepth > Foot) {
      // None of its cells starts above the foot: the layout moves the row on itself.
      Spaces.push_back(0);
      Y = (page_index_at(Y, PageHeight) + 1) * Page + *Landing;
    } else if (fits_on_a_page(Row + 1)) {
      // A row whose cell ends with a table keeps the line under that table above the foot with the
      // space under it: that line stands beside the next row's first, and the layout keeps it on
      // the page only with room to spare. The row is given only as much as leaves it that room,
      // when that is enough for none of the next row's first lines to fit above the foot.
      double Added = Foot - NextY + 1;
      if (const double Room = Foot - Y - This.Reach - 1;
          This.Overhang > 0 && Room >= 0 && Room < Added &&
          NextY + Room + Next.FirstLineDepth + (Next.Reach - Next.Depth) > Foot)
        Added = Room;
      Spaces.push_back(Added / Scale);
      Y = (page_index_at(Y, PageHeight) + 1) * Page + *Landing;
    } else {
      if (Reads != nullptr) Reads->IsToTheEnd = false;
      break;
    }
  }
  if (Reads != nullptr && Reads->IsToTheEnd && Reads->After && !Reads->IsAfterFitting && Rows > Split) {
    // The step the table's plan takes from the last row to the one after it, read where the
    // outcome does not hang on a fraction of a pixel.
    const RowShape& This = Shapes[std::size_t(Rows - 1)];
    const RowShape& Next = *Reads->After;
    if (This.HasLines && Next.HasLines && UsualGap) {
      const double Foot = foot_of(Y);
      const double NextY = Y + This.Depth + *UsualGap + past_lines(This) - This.Overhang +
                           rounding_of(Table, Shapes, Rows - 1, Scale) + Next.Lift;
      if (NextY + Next.Reach > Foot + 0.5 && NextY + Next.FirstLineDepth < Foot - 0.5) Reads->IsToTheEnd = false;
    }
  }
  return Spaces;
}

// The spacing of one table, a step at a time: each step reads the layout as it stands and may
// leave a change, and the next step reads the layout that change makes. A table's spaces follow
// only where it stands (its key), so the steps of many tables go in one change and one layout:
// a table that a change in front of it moved has read a layout that no longer holds, and starts
// again where it now stands.
struct TableSpacing {
  enum class Step { Read, AfterClear, AfterPlan, Done };
  QTextTable* Table = nullptr;
  Step Next = Step::Read;
  // The key of where the table stood when its steps so far read the layout; empty before the first.
  QByteArray Key;
  // Where the paragraph in front ended then.
  LayoutUnits InFrontEnd = 0;
  // The table's own spaces sent it on to the next page: its key is written anew, as where it
  // stands now, in its next step.
  bool IsRekeyed = false;
  // Where the table's spaces brought it back from, joined to the key written anew (see
  // BROUGHT_BACK_FROM); empty for a table they did not bring back.
  QByteArray BroughtBackFrom;
  // The table's spaces brought it back to an earlier page since its last plan.
  bool IsBroughtBack = false;
  // The page the table started on when its last plan read the layout.
  int PlannedPage = 0;
  std::optional<int> Split;
  int LastPlanned = 0;
  // Where the first line of the row in front of the last row planned stood on its page when the
  // plan read it, and the row planned a second time, if one was.
  std::optional<LayoutUnits> InFrontTop;
  int PlannedAgain = -1;
  // The row taller than a page that a plan started on a page (leaves_a_cell_that_fits_off_its_page),
  // if one did.
  int StartedOnAPage = -1;
  int Rounds = 0;
  bool IsKeyed = false;
  // The key the table held before the rule, empty for a table without spaces.
  QByteArray KeyBefore;
};

// A copy of a table cut to its first rows, for rounds of the rule that read only those (see
// keep_rows_whole): how many rows the table has, what its key holds of the rows the copy lacks, and
// the usual gap under its rows. A step that would read more marks IsPast.
struct RowsCopy {
  int Rows = 0;
  QByteArray RowsPast;
  std::optional<double> UsualGap;
  // The table's row after the copy's last one (see PlanReads::After).
  std::optional<RowShape> After;
  bool IsAfterFitting = false;
  // Until a change of the copy, its rows stand as the table's: a plan on them is the one the table
  // would take where the two plan alike, whatever it read.
  const QTextTable* Whole = nullptr;
  bool IsAsLaidOut = false;
  bool IsPast = false;
};

struct RowRule {
  QTextDocument& Document;
  double PageHeight;
  PageBand Band;
  double TextHeight;
  double Scale;
  RowsCopy* Copy = nullptr;
  QByteArray key_of(QTextTable& Table) const {
    return row_space_key(Document, Table, PageHeight, Band, Copy != nullptr ? Copy->RowsPast : QByteArray());
  }
};

// The next step of Spacing on the layout as it stands: what it changes is added to Changes.
void step(const RowRule& Rule, TableSpacing& Spacing, std::vector<std::function<void()>>& Changes) {
  QTextTable& Table = *Spacing.Table;
  const auto split_from = [&](int Row) {
    return first_split_row(Rule.Document, Table, Row, Rule.PageHeight, Rule.TextHeight, Rule.Scale);
  };
  if (std::exchange(Spacing.IsRekeyed, false)) {
    Changes.push_back([&Table, Key = QByteArray(Spacing.Key + std::exchange(Spacing.BroughtBackFrom, {}))] {
      write_row_space_key(Table, Key);
    });
  }
  switch (Spacing.Next) {
    case TableSpacing::Step::Done:
      return;
    case TableSpacing::Step::Read: {
      Spacing.Key = Rule.key_of(Table);
      Spacing.InFrontEnd = in_front_end(Rule.Document, Table);
      const bool WasSpaced = has_spaced_rows(Table);
      const QByteArray Keyed = WasSpaced ? Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray() : QByteArray();
      if (WasSpaced && stands_as_keyed(Keyed, Spacing.Key)) {
        // A key that names where the spaces brought the table back from stays whole: it stands as
        // spaced in both places.
        if (Keyed != Spacing.Key && !Keyed.contains(BROUGHT_BACK_FROM)) {
          Changes.push_back([&Table, Key = Spacing.Key] { write_row_space_key(Table, Key); });
        }
        Spacing.Next = TableSpacing::Step::Done;
        return;
      }
      Spacing.Split = split_from(0);
      Spacing.Rounds = 0;
      Spacing.PlannedAgain = -1;
      Spacing.StartedOnAPage = -1;
      Spacing.IsKeyed = false;
      Spacing.IsBroughtBack = false;
      if (!WasSpaced && !Spacing.Split) {
        if (Rule.Copy != nullptr) Rule.Copy->IsPast = true;
        Spacing.Next = TableSpacing::Step::Done;
        return;
      }
      if (WasSpaced) {
        Changes.push_back([&Table] { clear_spaces(Table); });
        Spacing.Next = TableSpacing::Step::AfterClear;
        return;
      }
      break;
    }
    case TableSpacing::Step::AfterClear:
      Spacing.Split = split_from(0);
      break;
    case TableSpacing::Step::AfterPlan: {
      // A plan whose row still stands on two pages read rows in front of it that its own change
      // then moved (the space a row taller than a page gives the cells of it that stand on one
      // page may move that row on to the next page, and the rows after it with it): the row is
      // planned once more where it now stands. Once only, so that rows the layout moves back and
      // forth under the plans do not take a layout a round up to the bound. Where the rows in
      // front stand as the plan read them, its space did not move the row and no more of it
      // would (every cell of the row in front crosses a page): the plans go on after it. Rows
      // moved by whole pages only (by the spaces of a table in front, given in the same change)
      // stand on their pages as the plan read them: planned again, the row would get a second
      // space on top of the first, which already went in.
      const int Last = Spacing.LastPlanned;
      Spacing.Split = split_from(Last);
      const bool IsMovedUnder = Spacing.Split == Last &&
                                first_line_on_page(Rule.Document, Table, Last - 1, Rule.PageHeight) != Spacing.InFrontTop;
      if (IsMovedUnder && Spacing.PlannedAgain != Last) {
        Spacing.PlannedAgain = Last;
      } else if (Spacing.Split == Last) {
        Spacing.Split = split_from(Last + 1);
      }
      break;
    }
  }
  // All the spaces a plan can work out go in at once, so the layout runs once for them; the
  // layout then shows whether each row stands whole, and a row a plan could not place starts the
  // next plan. Each plan keeps one more row whole at least.
  // A row no space keeps whole is left to the layout, and the next row it has on two pages is
  // planned in its place: each try starts from a later row.
  int Row = 0;
  bool StartsTallRow = false;
  std::vector<double> Spaces;
  for (;;) {
    if (!Spacing.Split || Spacing.Rounds >= (Rule.Copy != nullptr ? Rule.Copy->Rows : Table.rows())) {
      if (Rule.Copy != nullptr && !Spacing.Split) Rule.Copy->IsPast = true;
      Spacing.Next = TableSpacing::Step::Done;
      return;
    }
    Row = *Spacing.Split;
    Spacing.PlannedPage = table_page(Rule.Document, Table, Rule.PageHeight);
    // A row in front taller than a page, a cell of which that fits on a page the layout does not have
    // whole on the row's first page, with a row in front of it that does not head the table: that
    // row gets the space that starts the tall row on a page, once, and the row the foot cuts is
    // planned from where the layout then has it. Its row in front then holds its space in that
    // cell, whole on the page it starts.
    const double Header = header_height(Table, Rule.Scale);
    StartsTallRow = Row - 1 > heading_rows(Table) && Spacing.StartedOnAPage != Row - 1 &&
                    is_row_of_its_own(Table, Row - 2) && is_row_of_its_own(Table, Row - 1) &&
                    Header + row_height(Table, Row - 2, Rule.Scale) <= Rule.TextHeight &&
                    leaves_a_cell_that_fits_off_its_page(Rule.Document, Table, Row - 1, Rule.PageHeight,
                                                         Rule.TextHeight, Header, Rule.Scale);
    if (StartsTallRow) {
      --Row;
      Spacing.StartedOnAPage = Row;
    }
    PlanReads Reads;
    if (Rule.Copy != nullptr) {
      Reads.After = Rule.Copy->After;
      Reads.IsAfterFitting = Rule.Copy->IsAfterFitting;
    }
    Spaces = plan_spaces(Rule.Document, Table, Row, Rule.PageHeight, Rule.Band, Rule.Scale, &Reads);
    if (const RowsCopy* Copy = Rule.Copy; Copy != nullptr &&
        (Copy->IsAsLaidOut ? plan_spaces(*Copy->Whole->document(), *Copy->Whole, Row, Rule.PageHeight, Rule.Band, Rule.Scale) != Spaces
                           : Reads.IsToTheEnd || !Reads.IsLandingOfTwoRows || Reads.UsualGap != Copy->UsualGap)) {
      Rule.Copy->IsPast = true;
      return;
    }
    if (!Spaces.empty()) break;
    Spacing.Split = split_from(*Spacing.Split + 1);
  }
  if (StartsTallRow) {
    Spaces.resize(1);
    // A tall row the layout sent on whole stands on the page after the row in front: that row is
    // padded down to its page's foot instead, which keeps the tall row on the next page once its
    // cells hold spaces (a full page's space would send it one page further).
    const RowShape InFront = row_shape(Rule.Document, Table, Row - 1, Rule.PageHeight, Rule.Scale);
    const RowLines Lines = row_lines(Rule.Document, Table, Row);
    if (InFront.HasLines && page_index_at(Lines.FirstTop, Rule.PageHeight) > page_index_at(InFront.End, Rule.PageHeight)) {
      const double Foot = (page_index_at(InFront.First, Rule.PageHeight) + 1) * as_laid_out(Rule.PageHeight) - Rule.Band.Bottom;
      Spaces.front() = space_of_row(Table, Row - 1) + std::max(0.0, Foot - InFront.First - InFront.Reach) / Rule.Scale;
    }
  }
  // The row in front taller than a page holds its space in the cells that stand on one page; with
  // none to hold it, the row the foot cuts is left to the layout, and the plan ends there.
  std::vector<std::optional<double>> Lifts =
      lifts_of_row(Rule.Document, Table, Row - 1, Spaces.front(), Rule.PageHeight, Rule.TextHeight, Rule.Scale);
  // Where the space the row holds brought the table back to the page in front, the row may find
  // none of its cells there on one page: it keeps that space, as the place it brought the table
  // back from keeps it (the break the page rules then set in front holds the table there); taken
  // away, it would send the table on again, and the same space would bring it back.
  if (Spaces.front() <= 0 && Spacing.IsBroughtBack && space_of_row(Table, Row - 1) > 0) {
    Spacing.Next = TableSpacing::Step::Done;
    return;
  }
  if (Spaces.front() <= 0) Spaces.resize(1);
  const bool SetsKey = !std::exchange(Spacing.IsKeyed, true);
  Changes.push_back([&Table, Row, Spaces = std::move(Spaces), Lifts = std::move(Lifts), SetsKey, Key = Spacing.Key] {
    const int Planned = Row - 1 + int(Spaces.size());
    const QByteArray Before = row_spaces_key(Table);
    space_row(Table, Row - 1, Spaces.front(), Lifts);
    for (std::size_t Index = 1; Index < Spaces.size(); ++Index) space_row(Table, Row - 1 + int(Index), Spaces[Index]);
    // What an earlier plan set past this one's end no longer follows from where the rows stand.
    for (int Later = Planned; Later < Table.rows(); ++Later) space_row(Table, Later, 0);
    if (!SetsKey) {
      // Spaces planned anew where the spaces brought the table back hold only there.
      QTextTableFormat Format = Table.format();
      const QByteArray Keyed = Format.property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray();
      const qsizetype Back = Keyed.indexOf(BROUGHT_BACK_FROM);
      if (Back < 0 || row_spaces_key(Table) == Before) return;
      Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Keyed.left(Back));
      Table.setFormat(Format);
      return;
    }
    write_row_space_key(Table, Key);
  });
  Spacing.LastPlanned = Row;
  Spacing.IsBroughtBack = false;
  Spacing.InFrontTop = first_line_on_page(Rule.Document, Table, Row - 1, Rule.PageHeight);
  ++Spacing.Rounds;
  Spacing.Next = TableSpacing::Step::AfterPlan;
}

// Before a change: where each table the rule is done with stands, to tell whether the change moves
// it.
void before_change(const RowRule& Rule, TableSpacing& Spacing) {
  if (Spacing.Key.isEmpty() && Spacing.Next == TableSpacing::Step::Done) Spacing.Key = Rule.key_of(*Spacing.Table);
}

// After a change and its layout: a table the changes in front of it moved starts again from where
// it stands now. One that its own spaces sent on to the next page, with what stands in front where
// it stood, keeps them: cleared, they would bring it back, and the same spaces would send it on
// again. So does one that the space of a row it starts with (starts_with_a_space) brought back to
// an earlier page (a first row taller than a page, whose cells on one page hold the space, may
// then start in the room left at the foot of the page in front; so may header rows whose next row
// the space keeps whole there): cleared, they would send it on again, and the same spaces would
// bring it back. Its key becomes where it stands now, which the same spaces keep, and its next plan
// reads the rows from there. Brought back, it keeps where the spaces were measured too: the lines
// of the first row's cells that hold the space may run past the foot of the page in front, and the
// break the page rules then set in front of the table holds it where the spaces were measured, as
// spaced.
void after_change(const RowRule& Rule, TableSpacing& Spacing) {
  if (Spacing.Key.isEmpty()) return;
  const QByteArray Now = Rule.key_of(*Spacing.Table);
  if (Now == Spacing.Key) return;
  const bool IsBroughtBack = starts_with_a_space(*Spacing.Table) &&
                             table_page(Rule.Document, *Spacing.Table, Rule.PageHeight) < Spacing.PlannedPage;
  if (Spacing.Next == TableSpacing::Step::AfterPlan && in_front_end(Rule.Document, *Spacing.Table) == Spacing.InFrontEnd &&
      (IsBroughtBack || sent_on_from(Rule.Document, *Spacing.Table, Rule.PageHeight))) {
    if (IsBroughtBack) Spacing.BroughtBackFrom = BROUGHT_BACK_FROM + Spacing.Key;
    Spacing.Key = Now;
    Spacing.IsRekeyed = true;
    // Brought back, every row stands elsewhere on its page than the plan read it.
    if (IsBroughtBack) Spacing.LastPlanned = 0;
    Spacing.IsBroughtBack = IsBroughtBack;
    return;
  }
  Spacing.Next = TableSpacing::Step::Read;
}

// The usual gap under the rows of Table as laid out (usual_gap), where every row whose gap is
// known has the same one, each read as usual_gap reads it: then the rows of any part of the table
// tell it. Nothing in IsOne where they differ.
std::optional<double> one_usual_gap(const QTextDocument& Document, const QTextTable& Table, double PageHeight,
                                    double Scale, bool& IsOne) {
  std::vector<RowShape> Shapes(std::size_t(Table.rows()));
  for (int Row = 0; Row < Table.rows(); ++Row) Shapes[std::size_t(Row)] = row_shape(Document, Table, Row, PageHeight, Scale);
  const std::vector<std::optional<double>> Gaps = row_gaps(Table, Shapes, PageHeight, Scale);
  std::optional<double> Gap;
  IsOne = true;
  for (std::size_t Row = 0; Row < Gaps.size() && IsOne; ++Row) {
    if (!Gaps[Row]) continue;
    const double Own = *Gaps[Row] + Shapes[Row].Overhang - rounding_of(Table, Shapes, int(Row), Scale) - past_lines(Shapes[Row]);
    IsOne = !Gap || Own == *Gap;
    Gap = Own;
  }
  return Gap;
}

// A copy of Document in which Table keeps only its rows in front of Cut, and nothing past the
// paragraph after it, laid out, with the copy's
// table in Copied: each of those rows stands there as in Document, the columns as wide (a table cut
// so would work out its widths from the rows it keeps: they are set as fixed). Nothing where the
// copy does not lay them out so, or where a cell spans rows across Cut.
std::unique_ptr<QTextDocument> copy_cut_at(const QTextDocument& Document, const QTextTable& Table, int Cut,
                                           const RowRule& Rule, const QByteArray& RowsPast, QTextTable*& Copied) {
  const QTextTableFormat Format = Table.format();
  QList<QTextLength> Widths;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    std::optional<double> Width;
    for (int Row = 0; Row < Cut && !Width; ++Row) {
      const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      if (!Cell || Cell->columnSpan() != 1) continue;
      const QTextBlock First = Document.findBlock(Cell->firstPosition());
      const QTextLayout* Lines = First.isValid() ? First.layout() : nullptr;
      const QTextBlockFormat Block = First.blockFormat();
      if (Lines == nullptr || Lines->lineCount() == 0 || Block.leftMargin() != 0 || Block.rightMargin() != 0 ||
          Block.indent() != 0 || Block.textIndent() != 0)
        continue;
      const QTextTableCellFormat Own = Cell->format().toTableCellFormat();
      const double Left = Own.hasProperty(QTextFormat::TableCellLeftPadding) ? Own.leftPadding() : Format.cellPadding();
      const double Right = Own.hasProperty(QTextFormat::TableCellRightPadding) ? Own.rightPadding() : Format.cellPadding();
      Width = Lines->lineAt(0).width() + Left + Right;
    }
    if (!Width) return nullptr;
    Widths << QTextLength(QTextLength::FixedLength, *Width);
  }
  for (int Row = 0; Row < Cut; ++Row)
    for (int Column = 0; Column < Table.columns(); ++Column)
      if (const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column); Cell && Row + Cell->rowSpan() > Cut)
        return nullptr;
  // The rule reads nothing past the block after the paragraph behind the table: the copy holds the
  // text up to there alone, or the whole text where that block opens another table or is missing.
  const QTextBlock Behind = Document.findBlock(Table.lastPosition() + 1).next();
  std::unique_ptr<QTextDocument> Copy =
      Behind.isValid() && Document.frameAt(Behind.position()) == Document.rootFrame()
          ? document_clone::clone_up_to(Document, Behind.position())
          : std::unique_ptr<QTextDocument>(document_clone::clone_document(Document));
  Copied = nullptr;
  for (QTextFrame::iterator It = Copy->rootFrame()->begin(); !It.atEnd() && Copied == nullptr; ++It) {
    auto* Frame = qobject_cast<QTextTable*>(It.currentFrame());
    if (Frame != nullptr && Frame->firstPosition() == Table.firstPosition()) Copied = Frame;
  }
  if (Copied == nullptr || Copied->rows() != Table.rows()) return nullptr;
  {
    QTextCursor Change(Copy.get());
    const EditBlockGuard Guard(Change);
    Copied->removeRows(Cut, Copied->rows() - Cut);
    // Nor does it hold what follows the table, which the rule does not read.
    QTextCursor After(Copy.get());
    After.setPosition(Copied->lastPosition() + 1);
    After.movePosition(QTextCursor::NextBlock);
    After.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (After.hasSelection() && Copy->frameAt(After.selectionStart()) == Copy->rootFrame()) After.removeSelectedText();
    QTextTableFormat Fixed = Copied->format();
    Fixed.setColumnWidthConstraints(Widths);
    Copied->setFormat(Fixed);
  }
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  Copy->setDefaultFont(Document.defaultFont());
  Copy->setDefaultTextOption(Document.defaultTextOption());
  Copy->setIndentWidth(Document.indentWidth());
  Copy->setUseDesignMetrics(Document.useDesignMetrics());
  Copy->setDocumentMargin(Document.documentMargin());
  Copy->rootFrame()->setFrameFormat(Document.rootFrame()->frameFormat());
  Copy->documentLayout()->setPaintDevice(Layout->paintDevice());
  if (auto* Pictures = dynamic_cast<QObject*>(Layout->handlerForObject(QTextFormat::ImageObject)))
    Copy->documentLayout()->registerHandler(QTextFormat::ImageObject, Pictures);
  Copy->setPageSize(Document.pageSize());
  Copy->pageCount();
  if (row_space_key(*Copy, *Copied, Rule.PageHeight, Rule.Band, RowsPast) != Rule.key_of(const_cast<QTextTable&>(Table)) ||
      has_header_row(*Copied) != has_header_row(Table))
    return nullptr;
  for (int Row = 0; Row < Cut; ++Row) {
    const RowLines Here = row_lines(*Copy, *Copied, Row);
    const RowLines There = row_lines(Document, Table, Row);
    if (Here.FirstTop != There.FirstTop || Here.LastTop != There.LastTop) return nullptr;
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      const std::optional<QTextTableCell> Made = own_cell(*Copied, Row, Column);
      if (Cell.has_value() != Made.has_value()) return nullptr;
      if (!Cell) continue;
      const QTextLayout* Own = Document.findBlock(Cell->firstPosition()).layout();
      const QTextLayout* Its = Copy->findBlock(Made->firstPosition()).layout();
      if ((Own == nullptr) != (Its == nullptr) || (Own != nullptr && (Own->lineCount() != Its->lineCount() ||
                                                                      (Own->lineCount() > 0 && Own->lineAt(0).width() != Its->lineAt(0).width()))))
        return nullptr;
    }
  }
  return Copy;
}

// Gives the rows of Table in front of Cut the spaces those of Copied, Table's copy cut there, hold,
// and, where the copy's steps cleared or planned spaces (IsRespaced), takes away those of its rows
// from Cut on, which each such step takes away; with the copy's key, as part of a change.
void take_spaces_of_copy(const QTextTable& Copied, QTextTable& Table, int Cut, bool IsRespaced) {
  const int Properties[] = {int(QTextFormat::TableCellBottomPadding), COMPUTED_ROW_SPACE_PROPERTY,
                            COMPUTED_ROW_SPACE_OWN_PROPERTY};
  for (int Row = 0; Row < Cut; ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      const std::optional<QTextTableCell> From = own_cell(Copied, Row, Column);
      if (!Cell || !From) continue;
      QTextTableCellFormat Format = Cell->format().toTableCellFormat();
      const QTextFormat Given = From->format();
      bool IsChanged = false;
      for (const int Property : Properties) {
        if (Format.property(Property) == Given.property(Property)) continue;
        IsChanged = true;
        if (Given.hasProperty(Property)) {
          Format.setProperty(Property, Given.property(Property));
        } else {
          Format.clearProperty(Property);
        }
      }
      if (IsChanged) Cell->setFormat(Format);
    }
  }
  if (IsRespaced)
    for (int Row = Cut; Row < Table.rows(); ++Row) space_row(Table, Row, 0);
  QTextTableFormat Format = Table.format();
  const QVariant Key = Copied.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY);
  if (Format.property(COMPUTED_ROW_SPACE_KEY_PROPERTY) == Key) return;
  if (Key.isValid()) {
    Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Key);
  } else {
    Format.clearProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY);
  }
  Table.setFormat(Format);
}

// The row of Table that holds three quarters of the document's height and more, with an eighth of
// it at most in front, where a row in front of it is on two pages or the table holds spaces to plan
// again: the rounds of the rule that plan the rows in front of it then need not lay it out, nor all
// behind it, and a copy that ends in front of it, made and laid out at a small part of the cost of
// a layout of the document, lays out each at a small part of that cost too.
std::optional<int> row_holding_most(const QTextDocument& Document, const QTextTable& Table, double PageHeight,
                                    double TextHeight, double Scale) {
  if (Table.rows() < 3) return std::nullopt;
  double Most = 0;
  int Holding = -1;
  double HoldingTop = 0;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    const RowLines Lines = row_lines(Document, Table, Row);
    if (!Lines.has_lines() || Lines.LastTop - Lines.FirstTop <= Most) continue;
    Most = Lines.LastTop - Lines.FirstTop;
    Holding = Row;
    HoldingTop = Lines.FirstTop;
  }
  const double Height = Document.pageCount() * as_laid_out(PageHeight);
  if (Holding < 2 || 4 * Most < 3 * Height || 8 * HoldingTop > Height) return std::nullopt;
  const std::optional<int> Split = first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale);
  if (!has_spaced_rows(Table) && (!Split || *Split + 1 >= Holding)) return std::nullopt;
  return Holding;
}

}  // namespace

double around_rows_text(const QTextTableFormat& Format, double Scale) {
  return (2 * Format.cellPadding() + 2 * Format.border() + Format.cellSpacing()) * Scale;
}

double around_row_on_a_page(const QTextTableFormat& Format, double Scale) {
  return around_rows_text(Format, Scale) + (2 * Format.border() + Format.cellSpacing()) * Scale;
}

std::optional<double> one_page_height(const QTextDocument& Document, const QTextTable& Table, double PageHeight) {
  const int Rows = Table.rows();
  if (Rows == 0) return std::nullopt;
  const double Scale = device_scale(Document);
  std::vector<RowShape> Shapes(static_cast<std::size_t>(Rows));
  for (int Row = 0; Row < Rows; ++Row) {
    // A cell spanning rows is laid out apart from the rows it spans.
    if (!is_row_of_its_own(Table, Row)) return std::nullopt;
    Shapes[std::size_t(Row)] = row_shape(Document, Table, Row, PageHeight, Scale);
    if (!Shapes[std::size_t(Row)].HasLines) return std::nullopt;
  }
  const std::vector<std::optional<double>> Gaps = row_gaps(Table, Shapes, PageHeight, Scale);
  const QRectF Box = Document.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(&Table));
  const RowShape& First = Shapes.front();
  const RowShape& Last = Shapes.back();
  // Above the first row's first line and below the last row's lowest line: the cells' padding and
  // borders, and the table's, on the page each stands on.
  if (page_index_at(Box.top(), PageHeight) != page_index_at(First.First, PageHeight) ||
      page_index_at(Box.bottom() - 1, PageHeight) != page_index_at(Last.End, PageHeight))
    return std::nullopt;
  // Each row's height is rounded as on one page, without the space the rows rule gave it: the
  // layout makes a row's height a whole number of pixels with that space, and the last row's, when
  // a page's foot splits it, with the lines it moved on, which stand where the next page's top
  // puts them. Counted as laid out, the height would follow where the foot cuts the table and what
  // the rows rule spaced, and the verdict on whether the table fits one page would change with the
  // very break it decides.
  const auto rounded = [Scale, Padding = 2 * Table.format().cellPadding()](double Full, double Space) {
    const double Height = Full + (Padding + Space) * Scale;
    return std::round(Height) - Height;
  };
  const auto one_page_rounding = [&](int Row) { return rounded(Shapes[std::size_t(Row)].Full, 0); };
  // A gap not known, under a row the foot splits, follows from that row's own lines (past_lines),
  // and starts where the layout ends the row, above the line under a table that ends a cell
  // (Overhang), as a gap between two rows on one page does.
  // Where no row stands on one page with the next (a short table whose middle row the foot
  // splits), the gap is the one the table's format sets, as the rows rule plans with it: without
  // it the table would count as taller than a page only where the foot splits it, and the break
  // before it that keeps it on one page would be set at one place of it and taken away at another.
  std::optional<double> Usual = usual_gap(Table, Shapes, Gaps, Scale);
  if (!Usual) Usual = format_gap(Table, Scale);
  if (!Usual && Rows > 1) return std::nullopt;
  const double UsualGap = Usual.value_or(0);
  const double LaidFull = Last.Full + (Last.End - Last.First - Last.Depth);
  double Height = (First.First - Box.top()) + (Box.bottom() - Last.End) - rounded(LaidFull, space_of_row(Table, Rows - 1)) +
                  one_page_rounding(Rows - 1);
  for (int Row = 0; Row < Rows; ++Row) {
    Height += Shapes[std::size_t(Row)].Depth;
    if (Row + 1 < Rows)
      Height += (Gaps[std::size_t(Row)] ? *Gaps[std::size_t(Row)] - rounding_of(Table, Shapes, Row, Scale)
                                        : UsualGap + past_lines(Shapes[std::size_t(Row)]) - Shapes[std::size_t(Row)].Overhang) +
                one_page_rounding(Row) + Shapes[std::size_t(Row) + 1].Lift;
  }
  return Height;
}

std::optional<std::pair<int, int>> keep_rows_whole(QTextDocument& Document, const FormatChangeRunner& Run, int From,
                                                   int& Changes, int Settled) {
  Changes = 0;
  const double PageHeight = Document.pageSize().height();
  if (PageHeight <= 0) return std::nullopt;
  const PageBand Band = page_band(Document);
  const RowRule Rule{Document, PageHeight, Band, Band.Height - Band.Top - Band.Bottom, device_scale(Document)};
  // The rule reads the layout of the whole document.
  Document.pageCount();
  // What follows a line that runs past its page's foot is laid out after each change as a layout of
  // the whole document lays it out (see overruns). Those lines are looked for only once there is
  // a change to make, before the first: most passes make none, and the search walks every line.
  std::optional<FormatChangeRunner> Runner;
  const auto runner = [&]() -> const FormatChangeRunner& {
    if (!Runner) {
      std::vector<Overrun> Tall = overruns(Document);
      Runner = Tall.empty() ? runner_or_plain(Run, Document) : laying_out_after_overruns(Document, Run, std::move(Tall));
    }
    return *Runner;
  };
  std::vector<TableSpacing> Tables;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    auto* Table = qobject_cast<QTextTable*>(It.currentFrame());
    if (Table == nullptr || Table->lastPosition() < From) continue;
    TableSpacing& Spacing = Tables.emplace_back();
    Spacing.Table = Table;
    if (has_spaced_rows(*Table)) Tables.back().KeyBefore = Table->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray();
    // Its key is read only before a change that may move it.
    if (Table->firstPosition() >= Settled) Spacing.Next = TableSpacing::Step::Done;
  }
  // The first table not done takes a step on a layout that holds for it in each round, so the
  // rounds end; the bound only guards against a layout that never settles.
  int Bound = 1;
  for (const TableSpacing& Spacing : Tables) Bound += Spacing.Table->rows() + 2;
  int CopyTries = 0;
  for (int Round = 0;; ++Round) {
    // Where the last table the rule is not done with has one row holding most of its height (a
    // row of tables of tables may run over hundreds of pages), the rounds that plan the rows in
    // front of that row run on a copy of the document whose table ends in front of it: each lays
    // out those rows alone, as the document would lay them out, not the row and all behind it.
    // The copy steps the table as the document would, until a step would read a row it lacks
    // (IsPast); its spaces then go in at once, in one change of the document. A copy that does not
    // lay out the rows as the document does is dropped. Its first step is checked against the
    // document's own; where that reads past the copy's rows (a plan the layout sends on past the
    // long row), the copy is made once more after that round.
    if (const auto Open = [&] {
          return std::count_if(Tables.begin(), Tables.end(),
                               [](const TableSpacing& Each) { return Each.Next != TableSpacing::Step::Done; });
        };
        CopyTries < 2 && Round < Bound && !Tables.empty() && Tables.back().Next != TableSpacing::Step::Done && Open() == 1) {
      ++CopyTries;
      TableSpacing& Spacing = Tables.back();
      QTextTable& Table = *Spacing.Table;
      const std::optional<int> Cut = row_holding_most(Document, Table, PageHeight, Rule.TextHeight, Rule.Scale);
      bool IsOneGap = false;
      const std::optional<double> Gap = Cut ? one_usual_gap(Document, Table, PageHeight, Rule.Scale, IsOneGap) : std::nullopt;
      QByteArray RowsPast;
      for (int Row = Cut.value_or(Table.rows()); Row < Table.rows(); ++Row)
        RowsPast += QByteArray::number(to_layout_units(row_text_height(Table, Row))) + ' ';
      QTextTable* Copied = nullptr;
      std::unique_ptr<QTextDocument> Copy = Cut && IsOneGap ? copy_cut_at(Document, Table, *Cut, Rule, RowsPast, Copied) : nullptr;
      if (Cut && IsOneGap && !Copy) CopyTries = 2;
      if (Copy) {
        RowsCopy Rows;
        Rows.Rows = Table.rows();
        Rows.RowsPast = RowsPast;
        Rows.UsualGap = Gap;
        Rows.After = row_shape(Document, Table, *Cut, PageHeight, Rule.Scale);
        Rows.IsAfterFitting = header_height(Table, Rule.Scale) + row_height(Table, *Cut, Rule.Scale) <= Rule.TextHeight;
        Rows.Whole = &Table;
        Rows.IsAsLaidOut = true;
        const RowRule OnCopy{*Copy, PageHeight, Band, Rule.TextHeight, Rule.Scale, &Rows};
        TableSpacing Stepped = Spacing;
        Stepped.Table = Copied;
        int Made = 0;
        bool IsRespaced = false;
        // Laid out after each change as the document is (see overruns).
        std::vector<Overrun> Tall = overruns(*Copy);
        const FormatChangeRunner Runs =
            Tall.empty() ? runner_or_plain({}, *Copy) : laying_out_after_overruns(*Copy, {}, std::move(Tall));
        for (; Round < Bound; ++Round) {
          const TableSpacing Before = Stepped;
          std::vector<std::function<void()>> Steps;
          step(OnCopy, Stepped, Steps);
          if (Rows.IsPast) {
            Stepped = Before;
            break;
          }
          if (Steps.empty()) break;
          IsRespaced = IsRespaced || Stepped.Next == TableSpacing::Step::AfterClear ||
                       Stepped.Next == TableSpacing::Step::AfterPlan;
          Runs([&](QTextCursor&) {
            for (const std::function<void()>& Each : Steps) Each();
          });
          Copy->pageCount();
          Rows.IsAsLaidOut = false;
          after_change(OnCopy, Stepped);
          ++Made;
        }
        if (Made > 0) {
          CopyTries = 2;
          for (TableSpacing& Each : Tables) before_change(Rule, Each);
          runner()([&](QTextCursor&) { take_spaces_of_copy(*Copied, Table, *Cut, IsRespaced); });
          Document.pageCount();
        }
        Stepped.Table = &Table;
        Spacing = Stepped;
        if (Made > 0) {
          for (TableSpacing& Each : Tables)
            if (&Each != &Spacing) after_change(Rule, Each);
          continue;
        }
      }
    }
    std::vector<std::function<void()>> Steps;
    // The steps of every table in one change: the layout walks the document behind them once.
    for (TableSpacing& Spacing : Tables) step(Rule, Spacing, Steps);
    if (Steps.empty()) break;
    if (Round >= Bound) {
      static std::atomic_bool IsLogged{false};
      note_walk_cut_short("of the table rows", std::size_t(Bound), IsLogged);
      break;
    }
    // Where each settled table stands before the change, to tell whether the change moved it.
    for (TableSpacing& Spacing : Tables) before_change(Rule, Spacing);
    runner()([&](QTextCursor&) {
      for (const std::function<void()>& Change : Steps) Change();
    });
    Document.pageCount();
    for (TableSpacing& Spacing : Tables) after_change(Rule, Spacing);
  }
  std::optional<std::pair<int, int>> Changed;
  // A table changed where its spaces were not measured where it stands: one a step of the rule
  // moved on, and back, stands as before.
  for (const TableSpacing& Spacing : Tables) {
    const QByteArray KeyNow =
        has_spaced_rows(*Spacing.Table) ? Spacing.Table->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray() : QByteArray();
    if (KeyNow == Spacing.KeyBefore) continue;
    ++Changes;
    if (!Changed) Changed = std::pair{Spacing.Table->firstPosition(), 0};
    Changed->second = Spacing.Table->lastPosition() + 1;
  }
  return Changed;
}

bool is_kept_whole_by_rows_rule(const QTextTable& Table, int Row, double TextHeight) {
  const double Scale = Table.document() != nullptr ? device_scale(*Table.document()) : 1.0;
  return Row > heading_rows(Table) && Row < Table.rows() &&
         header_height(Table, Scale) + row_height(Table, Row, Scale) <= TextHeight &&
         is_row_of_its_own(Table, Row) && is_row_of_its_own(Table, Row - 1);
}

int rows_cut_by_a_foot(const QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  if (PageHeight <= 0) return 0;
  const PageBand Band = page_band(Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Scale = device_scale(Document);
  int Cut = 0;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame());
    if (Table == nullptr) continue;
    for (std::optional<int> Row = first_split_row(Document, *Table, 0, PageHeight, TextHeight, Scale); Row;
         Row = first_split_row(Document, *Table, *Row + 1, PageHeight, TextHeight, Scale))
      ++Cut;
  }
  return Cut;
}

bool rows_stand_as_spaced(const QTextDocument& Document, QTextTable& Table) {
  const double PageHeight = Document.pageSize().height();
  if (PageHeight <= 0) return true;
  const PageBand Band = page_band(Document);
  if (has_spaced_rows(Table))
    return stands_as_keyed(Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray(),
                           row_space_key(Document, Table, PageHeight, Band));
  return !first_split_row(Document, Table, 0, PageHeight, Band.Height - Band.Top - Band.Bottom, device_scale(Document));
}

void write_row_space_key(QTextTable& Table, const QByteArray& Key) {
  QTextTableFormat Format = Table.format();
  Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Key);
  Table.setFormat(Format);
}

std::optional<QByteArray> key_once_sent_on(const QTextDocument& Document, QTextTable& Table) {
  const double PageHeight = Document.pageSize().height();
  if (PageHeight <= 0 || Table.rows() == 0 || !has_spaced_rows(Table) || !starts_with_a_space(Table) ||
      breaks_before_table(Table, true))
    return std::nullopt;
  static const QByteArray BROKEN = "broken";
  const QByteArray Keyed = Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray();
  if (!Keyed.endsWith(BROKEN) || Keyed.contains(BROUGHT_BACK_FROM) ||
      Keyed != row_space_key(Document, Table, PageHeight, page_band(Document)))
    return std::nullopt;
  const std::optional<QByteArray> From = sent_on_place(Document, Table, PageHeight);
  if (!From) return std::nullopt;
  return Keyed.left(Keyed.size() - BROKEN.size()) + "sent on " + *From;
}

RowSpaces row_spaces_of(const QTextTable& Table) {
  RowSpaces Spaces;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      if (!Cell) continue;
      const QTextFormat Format = Cell->format();
      Spaces.Cells.push_back({Format.property(QTextFormat::TableCellBottomPadding),
                              Format.property(COMPUTED_ROW_SPACE_PROPERTY),
                              Format.property(COMPUTED_ROW_SPACE_OWN_PROPERTY)});
    }
  }
  Spaces.Key = Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY);
  return Spaces;
}

bool give_row_spaces(QTextTable& Table, const RowSpaces& Spaces) {
  std::size_t Index = 0;
  std::vector<std::pair<QTextTableCell, QTextTableCellFormat>> Changed;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      if (!Cell) continue;
      if (Index >= Spaces.Cells.size()) return false;
      QTextTableCellFormat Format = Cell->format().toTableCellFormat();
      bool IsChanged = false;
      const int Properties[] = {int(QTextFormat::TableCellBottomPadding), COMPUTED_ROW_SPACE_PROPERTY,
                                COMPUTED_ROW_SPACE_OWN_PROPERTY};
      for (std::size_t Property = 0; Property < 3; ++Property) {
        const QVariant& Value = Spaces.Cells[Index][Property];
        if (Format.property(Properties[Property]) == Value) continue;
        IsChanged = true;
        if (Value.isValid()) {
          Format.setProperty(Properties[Property], Value);
        } else {
          Format.clearProperty(Properties[Property]);
        }
      }
      if (IsChanged) Changed.emplace_back(*Cell, Format);
      ++Index;
    }
  }
  if (Index != Spaces.Cells.size()) return false;
  for (auto& [Cell, Format] : Changed) Cell.setFormat(Format);
  if (Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY) != Spaces.Key) {
    QTextTableFormat Format = Table.format();
    if (Spaces.Key.isValid()) {
      Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Spaces.Key);
    } else {
      Format.clearProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY);
    }
    Table.setFormat(Format);
  }
  return true;
}

void take_row_spaces_away(QTextTable& Table) { clear_spaces(Table); }

QByteArray rows_as_laid_out(const QTextDocument& Document, QTextTable& Table) {
  const double Top = Document.documentLayout()->frameBoundingRect(&Table).top();
  QByteArray Rows;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    const RowLines Lines = row_lines(Document, Table, Row);
    if (!Lines.has_lines()) {
      Rows += "- ";
      continue;
    }
    Rows += QByteArray::number(to_layout_units(Lines.FirstTop - Top)) + ',' +
            QByteArray::number(to_layout_units(Lines.LastTop - Top)) + ' ';
  }
  return Rows;
}

std::optional<RowSpaces> space_rows_alone(QTextDocument& Alone, QTextTable& Table) {
  const double PageHeight = Alone.pageSize().height();
  if (PageHeight <= 0) return std::nullopt;
  const PageBand Band = page_band(Alone);
  const RowRule Rule{Alone, PageHeight, Band, Band.Height - Band.Top - Band.Bottom, device_scale(Alone)};
  const auto in_one_change = [&Alone](const std::function<void()>& Change) {
    QTextCursor Cursor(&Alone);
    const EditBlockGuard Guard(Cursor);
    Change();
  };
  // As the rule spaces a table whose spaces were measured elsewhere: from none. A copy holds the
  // spaces of the table it copies without their key.
  if (has_spaced_rows(Table) || !row_spaces_key(Table).isEmpty()) in_one_change([&Table] { clear_spaces(Table); });
  Alone.pageCount();
  TableSpacing Spacing;
  Spacing.Table = &Table;
  // Each step reads the layout the one before left; a table takes as many as its rows at most.
  for (int Round = 0; Round < Table.rows() + 2 && Spacing.Next != TableSpacing::Step::Done; ++Round) {
    std::vector<std::function<void()>> Steps;
    step(Rule, Spacing, Steps);
    if (Steps.empty()) continue;
    in_one_change([&Steps] {
      for (const std::function<void()>& Change : Steps) Change();
    });
    Alone.pageCount();
  }
  if (Spacing.Next != TableSpacing::Step::Done) return std::nullopt;
  return row_spaces_of(Table);
}

QByteArray row_spaces_key(const QTextTable& Table) {
  QByteArray Key;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      if (!Cell) continue;
      const QTextFormat Format = Cell->format();
      if (!Format.hasProperty(COMPUTED_ROW_SPACE_PROPERTY)) continue;
      Key += QByteArray::number(Row) + ',' + QByteArray::number(Column) + ' ' +
             QByteArray::number(Format.doubleProperty(COMPUTED_ROW_SPACE_PROPERTY), 'g', 17) + ' ' +
             QByteArray::number(Format.doubleProperty(QTextFormat::TableCellBottomPadding), 'g', 17) + ';';
    }
  }
  return Key;
}

bool copy_row_spaces(const QTextTable& Table, QTextTable& Copy) {
  if (Table.rows() != Copy.rows() || Table.columns() != Copy.columns()) return false;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
      std::optional<QTextTableCell> Copied = own_cell(Copy, Row, Column);
      if (Cell.has_value() != Copied.has_value()) return false;
      if (!Cell) continue;
      const QTextFormat From = Cell->format();
      QTextTableCellFormat To = Copied->format().toTableCellFormat();
      bool IsChanged = false;
      for (const int Property :
           {int(QTextFormat::TableCellBottomPadding), COMPUTED_ROW_SPACE_PROPERTY, COMPUTED_ROW_SPACE_OWN_PROPERTY}) {
        if (From.property(Property) == To.property(Property)) continue;
        IsChanged = true;
        if (From.hasProperty(Property)) {
          To.setProperty(Property, From.property(Property));
        } else {
          To.clearProperty(Property);
        }
      }
      if (IsChanged) Copied->setFormat(To);
    }
  }
  return true;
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

int clear_row_space(QTextDocument& Document, const FormatChangeRunner& Run, std::pair<int, int> Within) {
  std::vector<QTextTable*> Spaced;
  // The root frame's own frames, without a walk over its blocks: the pass after every edit asks.
  for (QTextFrame* Frame : Document.rootFrame()->childFrames()) {
    auto* Table = qobject_cast<QTextTable*>(Frame);
    if (Table == nullptr || !has_spaced_rows(*Table)) continue;
    if (Table->lastPosition() <= Within.first || Table->firstPosition() >= Within.second) continue;
    Spaced.push_back(Table);
  }
  if (Spaced.empty()) return 0;
  // After an edit, a table of tables whose spaces were measured behind a break before it that the
  // pass then took away, as the spaces sent the table on by themselves, gets that break back in
  // the change that clears them: the walk sets it there again, reading the table without its
  // spaces, in a layout of the whole table of its own, and the prediction does not place a table
  // of tables. Put back, it is an earlier break the walk checks on the layout at hand, as any it
  // finds, and takes away where it would not set it: the pages are the same either way.
  std::vector<QTextTable*> Broken;
  if (Within.first != std::numeric_limits<int>::min()) {
    const PageBand Band = page_band(Document);
    const double TextHeight = Band.Height - Band.Top - Band.Bottom;
    for (QTextTable* Table : Spaced) {
      const QByteArray Keyed = Table->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray();
      const QTextBlock InFront = Document.findBlock(Table->firstPosition() - 1);
      if (!Keyed.contains("sent on ") || Keyed.contains(BROUGHT_BACK_FROM) || Table->childFrames().isEmpty() ||
          breaks_before_table(*Table, false) || !InFront.isValid() || !block_prints(InFront) ||
          keeps_with_next(RootItem{InFront, nullptr}))
        continue;
      // Its first row of text, not the whole table, is what the break keeps with what stands in front.
      double Rows = 0;
      for (int Row = 0; Row < Table->rows(); ++Row) Rows += row_text_height(*Table, Row);
      if (Rows > 2 * TextHeight) Broken.push_back(Table);
    }
  }
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (QTextTable* Table : Spaced) clear_spaces(*Table);
    const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
    for (QTextTable* Table : Broken)
      set_computed_break({Document.findBlock(Table->firstPosition() - 1), Table}, true, Here);
  });
  return int(Spaced.size());
}

}  // namespace qz::print_layout::detail
