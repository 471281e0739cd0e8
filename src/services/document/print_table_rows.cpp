#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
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
// Shift moves the box from where the layout has it now, as the spaces of the tables in front move it.
QByteArray row_space_key(const QTextDocument& Document, QTextTable& Table, double PageHeight, const PageBand& Band,
                         double Shift = 0) {
  const QRectF Box = Document.documentLayout()->frameBoundingRect(&Table);
  const double Top = Box.top() + Shift;
  const double OnPage = Top - page_index_at(Top, PageHeight) * as_laid_out(PageHeight);
  QByteArray Key;
  for (const double Value : {OnPage, Band.Height, Band.Top, Band.Bottom, Box.width(),
                             double(Table.format().headerRowCount())})
    Key += QByteArray::number(to_layout_units(Value)) + ' ';
  for (int Row = 0; Row < Table.rows(); ++Row) Key += QByteArray::number(to_layout_units(row_text_height(Table, Row))) + ' ';
  return Key;
}

bool has_spaced_rows(const QTextTable& Table) { return Table.format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY); }

// Whether the spaces Table holds were worked out for Key. The layout rounds a table's box to its
// own units, so what follows a table moves by up to half a pixel less than the table's rows do:
// a place that far from the one the spaces were worked out for keeps them, as each space reaches
// a pixel past the page's foot.
bool is_spaced_for(const QTextTable& Table, const QByteArray& Key) {
  if (!has_spaced_rows(Table)) return false;
  const QByteArray Held = Table.format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray();
  const qsizetype HeldEnd = Held.indexOf(' ');
  const qsizetype KeyEnd = Key.indexOf(' ');
  if (HeldEnd < 0 || KeyEnd < 0 || Held.mid(HeldEnd) != Key.mid(KeyEnd)) return false;
  return std::abs(Held.left(HeldEnd).toLongLong() - Key.left(KeyEnd).toLongLong()) < 32;
}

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

// The space Row holds now (in the formats' units), 0 when none.
double space_of_row(const QTextTable& Table, int Row) {
  for (int Column = 0; Column < Table.columns(); ++Column) {
    std::optional<QTextTableCell> Cell = own_cell(Table, Row, Column);
    if (Cell) return Cell->format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY);
  }
  return 0;
}

// Gives every cell of Row the space Space under it (in the formats' units) in place of the one it
// holds, its own bottom padding kept; no space takes it away. Part of a change.
void space_row(QTextTable& Table, int Row, double Space) {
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
      if (HasOwn) Format.setProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY, Own);
      Format.setProperty(COMPUTED_ROW_SPACE_PROPERTY, Space);
      Format.setBottomPadding(Own + Space);
    }
    Cell->setFormat(Format);
  }
}

// A row as the layout has it, and as it would stand on one page: where its first line starts, how
// deep it goes from there to its lowest line's foot, how far its cells reach with what the layout
// keeps under them (what must stand above a page's foot for the row to stay on the page), and
// the least depth to a cell's first line's foot (a row none of whose first lines fits above a
// page's foot is moved on whole by the layout).
struct RowShape {
  bool HasLines = false;
  double First = std::numeric_limits<double>::max();
  double Depth = 0;
  double FirstLineDepth = std::numeric_limits<double>::max();
  double Reach = 0;
  double End = std::numeric_limits<double>::lowest();
};

RowShape row_shape(const QTextDocument& Document, const QTextTable& Table, int Row, double PageHeight, double Scale) {
  struct Line {
    double Top;
    double Height;
  };
  std::vector<std::vector<Line>> Cells;
  std::vector<double> Paddings;
  RowShape Shape;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (Cell.column() != Column) continue;
    std::vector<Line> Lines;
    for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
      const QTextBlock Block = It.currentBlock();
      const QTextLayout* Layout = Block.isValid() ? Block.layout() : nullptr;
      if (Layout == nullptr) continue;
      const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
      for (int Index = 0; Index < Layout->lineCount(); ++Index)
        Lines.push_back({Top + Layout->lineAt(Index).y(), Layout->lineAt(Index).height()});
    }
    if (Lines.empty()) continue;
    const QTextTableCellFormat Format = Cell.format().toTableCellFormat();
    Paddings.push_back(Format.hasProperty(COMPUTED_ROW_SPACE_PROPERTY)
                           ? (Format.hasProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY) ? Format.doubleProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY)
                                                                                 : Table.format().cellPadding())
                       : Format.hasProperty(QTextFormat::TableCellBottomPadding) ? Format.bottomPadding()
                                                                                 : Table.format().cellPadding());
    Shape.First = std::min(Shape.First, Lines.front().Top);
    Shape.End = std::max(Shape.End, Lines.back().Top + Lines.back().Height);
    Cells.push_back(std::move(Lines));
  }
  if (Cells.empty()) return Shape;
  Shape.HasLines = true;
  const int FirstPage = page_index_at(Shape.First, PageHeight);
  for (std::size_t Cell = 0; Cell < Cells.size(); ++Cell) {
    const std::vector<Line>& Lines = Cells[Cell];
    // A line the layout moved to the next page would stand right under the line before it.
    double Offset = page_index_at(Lines.front().Top, PageHeight) == FirstPage ? Lines.front().Top - Shape.First : 0;
    Shape.FirstLineDepth = std::min(Shape.FirstLineDepth, Offset + Lines.front().Height);
    for (std::size_t Index = 1; Index < Lines.size(); ++Index) {
      const bool IsMoved = page_index_at(Lines[Index].Top, PageHeight) != page_index_at(Lines[Index - 1].Top, PageHeight);
      Offset += IsMoved ? Lines[Index - 1].Height : Lines[Index].Top - Lines[Index - 1].Top;
    }
    Shape.Depth = std::max(Shape.Depth, Offset + Lines.back().Height);
    // Under a cell's last line the layout keeps its bottom padding, its border, the spacing
    // between the cells and the table's own border above the page's foot.
    const QTextTableFormat Format = Table.format();
    Shape.Reach = std::max(Shape.Reach, Offset + Lines.back().Height +
                                            (Paddings[Cell] + 2 * Format.border() + Format.cellSpacing()) * Scale);
  }
  return Shape;
}

// What the rows of a table are as the layout has them, wherever they stand: each row's shape, the
// gap from a row to the next where both stand on one page (without the space the row holds), the
// usual one of those gaps, where the first row of a later page starts on it, and how tall the
// header rows are.
struct TableRows {
  std::vector<RowShape> Shapes;
  std::vector<std::optional<double>> Gaps;
  std::optional<double> UsualGap;
  std::optional<double> Landing;
  int HeaderRows = 0;
  double Header = 0;
};

TableRows table_rows(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double Scale) {
  const int Rows = Table.rows();
  TableRows Result;
  Result.HeaderRows = std::clamp(Table.format().headerRowCount(), 0, Rows);
  const double Page = as_laid_out(PageHeight);
  for (int Row = 0; Row < Result.HeaderRows; ++Row) Result.Header += row_height(Table, Row, Scale);
  Result.Shapes.resize(static_cast<std::size_t>(Rows));
  for (int Row = 0; Row < Rows; ++Row) Result.Shapes[std::size_t(Row)] = row_shape(Document, Table, Row, PageHeight, Scale);
  Result.Gaps.resize(static_cast<std::size_t>(Rows));
  std::vector<double> Known;
  for (int Row = 0; Row + 1 < Rows; ++Row) {
    const RowShape& This = Result.Shapes[std::size_t(Row)];
    const RowShape& Next = Result.Shapes[std::size_t(Row + 1)];
    if (!This.HasLines || !Next.HasLines) continue;
    const int NextPage = page_index_at(Next.First, PageHeight);
    // A row the layout has on two pages stands a little apart from the rows after it.
    const bool IsWhole = page_index_at(This.First, PageHeight) == page_index_at(This.End, PageHeight);
    if (IsWhole && page_index_at(This.End, PageHeight) == NextPage && page_index_at(Next.End, PageHeight) == NextPage) {
      Result.Gaps[std::size_t(Row)] = Next.First - This.End - space_of_row(Table, Row) * Scale;
      Known.push_back(*Result.Gaps[std::size_t(Row)]);
    } else if (!Result.Landing && Row + 1 > Result.HeaderRows && page_index_at(This.End, PageHeight) < NextPage &&
               page_index_at(Next.End, PageHeight) == NextPage) {
      Result.Landing = Next.First - NextPage * Page;
    }
  }
  if (!Known.empty()) {
    std::nth_element(Known.begin(), Known.begin() + std::ptrdiff_t(Known.size() / 2), Known.end());
    Result.UsualGap = Known[Known.size() / 2];
  }
  return Result;
}

// Where a row of Measured goes after the row From, whose first line stands at Y: on the same page
// (no space), moved on whole by the layout itself (no space), or padded down to the page's foot,
// each of the latter two to the top of the next page. Y is moved to the row's first line. Nothing
// when its place cannot be worked out: a gap or landing never seen, a row taller than a page or
// spanning rows.
std::optional<double> space_after_row(const QTextTable& Table, const TableRows& Measured, int From, double& Y,
                                      double PageHeight, const PageBand& Band, double Scale) {
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Page = as_laid_out(PageHeight);
  const RowShape& This = Measured.Shapes[std::size_t(From)];
  const RowShape& Next = Measured.Shapes[std::size_t(From + 1)];
  const std::optional<double> Gap = Measured.Gaps[std::size_t(From)] ? Measured.Gaps[std::size_t(From)] : Measured.UsualGap;
  if (!This.HasLines || !Next.HasLines || !Gap) return std::nullopt;
  const double Foot = (page_index_at(Y, PageHeight) + 1) * Page - Band.Bottom;
  const double NextY = Y + This.Depth + *Gap;
  // Where the row goes where the layout has it already, the layout tells whether it stands whole.
  const bool IsAsLaidOut = std::abs(NextY - Next.First) < 1.0 / 64 && page_index_at(Next.First, PageHeight) == page_index_at(Y, PageHeight);
  const bool IsWhole = IsAsLaidOut ? page_index_at(Next.End, PageHeight) == page_index_at(Next.First, PageHeight)
                                   : NextY + Next.Reach <= Foot;
  if (IsWhole) {
    Y = NextY;
    return 0.0;
  }
  if (!Measured.Landing) return std::nullopt;
  const double NextPageY = (page_index_at(Y, PageHeight) + 1) * Page + *Measured.Landing;
  if (!IsAsLaidOut && NextY + Next.FirstLineDepth > Foot) {
    // None of its cells starts above the foot: the layout moves the row on itself.
    Y = NextPageY;
    return 0.0;
  }
  const bool FitsOnAPage = Measured.Header + row_height(Table, From + 1, Scale) <= TextHeight &&
                           is_row_of_its_own(Table, From + 1) && is_row_of_its_own(Table, From);
  if (!FitsOnAPage) return std::nullopt;
  Y = NextPageY;
  return (Foot - NextY + 1) / Scale;
}

// The spaces of a table's rows from Split on, worked out from the layout as it stands: Split is
// the first row the layout has on two pages, every row before it stands where it will stay. The
// row in front of Split is padded to the page's foot; from there each row's place follows from the
// rows' depths and the gaps between them, and the row of a later page's foot gets its space the
// same way. Where a place cannot be worked out (a row taller than a page, a row spanning rows, no
// row yet seen at the top of a later page) the plan stops, and the rows from there are left for
// the layout to place. Returns each row's space from Split - 1 on, up to where the plan stopped.
std::vector<double> plan_spaces(const QTextDocument& Document, const QTextTable& Table, int Split, double PageHeight,
                                const PageBand& Band, double Scale) {
  const TableRows Measured = table_rows(Document, Table, PageHeight, Scale);
  const double Page = as_laid_out(PageHeight);
  const auto foot_of = [&](double Y) { return (page_index_at(Y, PageHeight) + 1) * Page - Band.Bottom; };
  // The row the layout has on two pages: padded from where it stands now.
  double Y = Measured.Shapes[std::size_t(Split)].First;
  std::vector<double> Spaces{space_of_row(Table, Split - 1) + (foot_of(Y) - Y + 1) / Scale};
  if (!Measured.Landing) return Spaces;
  Y = (page_index_at(Y, PageHeight) + 1) * Page + *Measured.Landing;
  for (int Row = Split; Row + 1 < Table.rows(); ++Row) {
    const std::optional<double> Space = space_after_row(Table, Measured, Row, Y, PageHeight, Band, Scale);
    if (!Space) break;
    Spaces.push_back(*Space);
  }
  return Spaces;
}

// The spaces of every row of a table the layout has Shift lower than it will stand once the
// tables in front have their spaces (the spaces it holds now set aside), worked out without the
// layout from the shapes of its rows: each row's space, and how far what follows the table moves.
// Nothing when a row's place cannot be worked out, or a row the rule leaves to the layout (a
// header row, the first row under it, a row taller than a page) would meet a page's foot.
struct MovedPlan {
  std::vector<double> Spaces;
  double After = 0;
};

std::optional<MovedPlan> plan_moved(const QTextDocument& Document, const QTextTable& Table, double Shift,
                                    double PageHeight, const PageBand& Band, double Scale) {
  const int Rows = Table.rows();
  if (Rows == 0) return std::nullopt;
  const TableRows Measured = table_rows(Document, Table, PageHeight, Scale);
  const RowShape& First = Measured.Shapes.front();
  if (!First.HasLines) return std::nullopt;
  double Y = First.First + Shift;
  const double Page = as_laid_out(PageHeight);
  if (Y + First.Reach > (page_index_at(Y, PageHeight) + 1) * Page - Band.Bottom) return std::nullopt;
  MovedPlan Plan;
  Plan.Spaces.assign(std::size_t(Rows), 0.0);
  for (int Row = 0; Row + 1 < Rows; ++Row) {
    const int Page0 = page_index_at(Y, PageHeight);
    const std::optional<double> Space = space_after_row(Table, Measured, Row, Y, PageHeight, Band, Scale);
    if (!Space) return std::nullopt;
    // The header rows and the first row under them go where the layout puts them.
    if (Row + 1 <= Measured.HeaderRows && page_index_at(Y, PageHeight) != Page0) return std::nullopt;
    Plan.Spaces[std::size_t(Row)] = *Space;
  }
  // The table's box ends as far under its last row's first line as now, unless the layout has
  // that row on two pages now.
  const RowShape& Last = Measured.Shapes.back();
  Plan.After = page_index_at(Last.First, PageHeight) == page_index_at(Last.End, PageHeight) ? Y - Last.First
                                                                                           : Y + Last.Depth - Last.End;
  return Plan;
}

// Spaces the rows of Table from the row Split on, a plan at a time: all the spaces a plan can work
// out go in at once, so the layout runs once for them; the layout then shows whether each row
// stands whole, and a row a plan could not place starts the next plan. Each plan keeps one more
// row whole at least. The first plan stores Key with the spaces, unless IsKeyed.
void space_in_rounds(QTextDocument& Document, QTextTable& Table, const FormatChangeRunner& Run, double PageHeight,
                     const PageBand& Band, std::optional<int> Split, const QByteArray& Key, bool IsKeyed) {
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Scale = device_scale(Document);
  for (int Round = 0; Split && Round < Table.rows(); ++Round) {
    const int Row = *Split;
    const std::vector<double> Spaces = plan_spaces(Document, Table, Row, PageHeight, Band, Scale);
    const int Planned = Row - 1 + int(Spaces.size());
    Run([&](QTextCursor&) {
      for (std::size_t Index = 0; Index < Spaces.size(); ++Index) space_row(Table, Row - 1 + int(Index), Spaces[Index]);
      // What an earlier plan set past this one's end no longer follows from where the rows stand.
      for (int Later = Planned; Later < Table.rows(); ++Later) space_row(Table, Later, 0);
      if (std::exchange(IsKeyed, true)) return;
      QTextTableFormat Format = Table.format();
      Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Key);
      Table.setFormat(Format);
    });
    Document.pageCount();
    Split = first_split_row(Document, Table, Row + 1, PageHeight, TextHeight, Scale);
  }
}

// Spaces the rows of Table for where it stands now, from the layout alone: the spaces it holds are
// taken away first. Whether it changed the table.
bool space_rows(QTextDocument& Document, QTextTable& Table, const FormatChangeRunner& Run, double PageHeight,
                const PageBand& Band) {
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Scale = device_scale(Document);
  const QByteArray Key = row_space_key(Document, Table, PageHeight, Band);
  const bool WasSpaced = has_spaced_rows(Table);
  if (is_spaced_for(Table, Key)) return false;
  std::optional<int> Split = first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale);
  if (!WasSpaced && !Split) return false;
  if (WasSpaced) {
    Run([&](QTextCursor&) { clear_spaces(Table); });
    Document.pageCount();
    Split = first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale);
  }
  space_in_rounds(Document, Table, Run, PageHeight, Band, Split, Key, false);
  return true;
}

// The spaces worked out for a table ahead of the layout, with the key of the place they were
// worked out for (none when the table needs no space).
struct AheadPlan {
  QTextTable* Table = nullptr;
  std::vector<double> Spaces;
  QByteArray Key;
};

}  // namespace

std::optional<std::pair<int, int>> keep_rows_whole(QTextDocument& Document, const FormatChangeRunner& Run, int From,
                                                   int& Changes) {
  Changes = 0;
  const double PageHeight = Document.pageSize().height();
  if (PageHeight <= 0) return std::nullopt;
  const PageBand Band = page_band(Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const double Scale = device_scale(Document);
  const FormatChangeRunner Runner = runner_or_plain(Run, Document);
  std::vector<QTextTable*> Tables;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    auto* Table = qobject_cast<QTextTable*>(It.currentFrame());
    if (Table != nullptr && Table->lastPosition() >= From) Tables.push_back(Table);
  }
  std::optional<std::pair<int, int>> Changed;
  std::vector<bool> IsCounted(Tables.size(), false);
  const auto count_change = [&](std::size_t Index) {
    if (IsCounted[Index]) return;
    IsCounted[Index] = true;
    ++Changes;
    const QTextTable& Table = *Tables[Index];
    if (!Changed || Table.firstPosition() < Changed->first) Changed = std::pair{Table.firstPosition(), Changed ? Changed->second : 0};
    Changed->second = std::max(Changed->second, Table.lastPosition() + 1);
  };
  const auto page_of = [PageHeight](double Y) { return page_index_at(Y, PageHeight); };
  // A table's spaces follow from where it stands, and a table's spaces move every table behind it:
  // each is worked out from the layout at hand, moved by what the spaces of the tables in front
  // change (Shift), and all go in one change. Where that cannot be told (a page's foot between
  // two tables moves what follows otherwise, a row the rule leaves to the layout meets a foot),
  // the spaces worked out so far go in and the layout tells the rest.
  std::vector<AheadPlan> Pending;
  std::vector<bool> IsRetried(Tables.size(), false);
  // The tables whose spaces went in as worked out ahead, the layout not yet checked.
  std::vector<bool> IsUnchecked(Tables.size(), false);
  double Shift = 0;
  // The first table whose place was worked out ahead since the layout last ran.
  std::size_t CheckFrom = Tables.size();
  // Sets the spaces worked out ahead in one change, then checks the tables placed ahead, up to the
  // one at Upto, against the layout: a table that stands where its spaces were worked out for
  // with a row still on two pages gets its next spaces from the layout, a plan at a time. The
  // first that stands elsewhere, or stands behind a table spaced so, is where the walk goes on
  // from (its index, or none).
  const auto set_pending = [&](std::size_t Upto) -> std::optional<std::size_t> {
    Shift = 0;
    const std::size_t First = std::exchange(CheckFrom, Tables.size());
    if (Pending.empty() && First >= Upto) return std::nullopt;
    if (!Pending.empty()) {
      Runner([&](QTextCursor&) {
        for (const AheadPlan& Plan : Pending) {
          for (int Row = 0; Row < Plan.Table->rows(); ++Row) space_row(*Plan.Table, Row, Plan.Spaces[std::size_t(Row)]);
          QTextTableFormat Format = Plan.Table->format();
          if (Plan.Key.isEmpty()) {
            Format.clearProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY);
          } else {
            Format.setProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY, Plan.Key);
          }
          Plan.Table->setFormat(Format);
        }
      });
      Pending.clear();
      Document.pageCount();
    }
    for (std::size_t Index = First; Index < Upto; ++Index) {
      QTextTable& Table = *Tables[Index];
      const QByteArray Key = row_space_key(Document, Table, PageHeight, Band);
      const bool IsKeyed = has_spaced_rows(Table);
      if (IsKeyed && !is_spaced_for(Table, Key)) return Index;
      IsUnchecked[Index] = false;
      const std::optional<int> Split = first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale);
      if (!Split) continue;
      space_in_rounds(Document, Table, Runner, PageHeight, Band, Split, Key, IsKeyed);
      count_change(Index);
      // The tables behind stand elsewhere now.
      if (Index + 1 < Upto) return Index + 1;
    }
    return std::nullopt;
  };
  // Goes on from where set_pending says.
  const auto go_on_from = [&](std::optional<std::size_t> Again, std::size_t& Index) {
    if (!Again) return;
    IsRetried[*Again] = true;
    Index = *Again;
  };
  for (std::size_t Index = 0; Index < Tables.size();) {
    QTextTable& Table = *Tables[Index];
    const bool WasSpaced = has_spaced_rows(Table);
    const QByteArray Key = row_space_key(Document, Table, PageHeight, Band, Shift);
    double After = Shift;
    if (Shift != 0) CheckFrom = std::min(CheckFrom, Index);
    if (is_spaced_for(Table, Key)) {
      // Its spaces were worked out for where it stands: it moves whole.
      if (IsUnchecked[Index]) CheckFrom = std::min(CheckFrom, Index);
    } else if (!WasSpaced && Shift == 0 && !first_split_row(Document, Table, 0, PageHeight, TextHeight, Scale)) {
      // No row of it on two pages, none moved.
    } else if (const std::optional<MovedPlan> Plan =
                   IsRetried[Index] ? std::nullopt : plan_moved(Document, Table, Shift, PageHeight, Band, Scale)) {
      // The layout bears the plan out or tells the rows it left on two pages.
      CheckFrom = std::min(CheckFrom, Index);
      const bool IsSpaced = std::any_of(Plan->Spaces.begin(), Plan->Spaces.end(), [](double Space) { return Space > 0; });
      if (IsSpaced || WasSpaced) {
        Pending.push_back({&Table, Plan->Spaces, IsSpaced ? Key : QByteArray()});
        IsUnchecked[Index] = true;
        count_change(Index);
      }
      After = Plan->After;
    } else if (Shift != 0 || !Pending.empty()) {
      // Worked out again on the layout with the spaces in front of it set.
      go_on_from(set_pending(Index), Index);
      continue;
    } else {
      if (space_rows(Document, Table, Runner, PageHeight, Band)) count_change(Index);
      After = 0;
    }
    ++Index;
    if (Index >= Tables.size() || After == 0) {
      Shift = After;
      continue;
    }
    // What stands between this table and the next moves as one only on one page.
    const double End = Document.documentLayout()->frameBoundingRect(&Table).bottom();
    const double Next = Document.documentLayout()->frameBoundingRect(Tables[Index]).top();
    if (page_of(End) == page_of(Next) && page_of(End + After) == page_of(Next + After)) {
      Shift = After;
      continue;
    }
    go_on_from(set_pending(Index), Index);
  }
  if (const std::optional<std::size_t> Again = set_pending(Tables.size())) {
    // A table the layout did not bear out: the rest from the layout alone.
    for (std::size_t Index = *Again; Index < Tables.size(); ++Index)
      if (space_rows(Document, *Tables[Index], Runner, PageHeight, Band)) count_change(Index);
  }
  return Changed;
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
