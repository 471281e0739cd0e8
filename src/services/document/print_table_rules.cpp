#include "services/document/print_page_rule_pass.h"

#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The tables as the page rules see them: which header row the layout pass repeats on every page
// a table crosses, and how much of a table stays together on one page.
namespace qz::print_layout::detail {
namespace {

// Whether the text of Cell has a run in bold (HasBold) and a run that is not (HasPlain).
void cell_weights(const QTextTableCell& Cell, bool& HasBold, bool& HasPlain) {
  for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
    const QTextBlock Block = It.currentBlock();
    if (!Block.isValid()) continue;
    for (auto Run = Block.begin(); !Run.atEnd(); ++Run) {
      const QTextFragment Fragment = Run.fragment();
      if (!Fragment.isValid() || text::strip(QString(Fragment.text()).remove(ZERO_WIDTH)).isEmpty()) continue;
      (Fragment.charFormat().fontWeight() >= QFont::Bold ? HasBold : HasPlain) = true;
    }
  }
}

}  // namespace

bool has_header_row(const QTextTable& Table) {
  if (Table.rows() < 2) return false;
  bool HeaderBold = false;
  bool HeaderPlain = false;
  for (int Column = 0; Column < Table.columns(); ++Column)
    cell_weights(Table.cellAt(0, Column), HeaderBold, HeaderPlain);
  if (!HeaderBold || HeaderPlain) return false;
  bool BodyBold = false;
  bool BodyPlain = false;
  for (int Row = 1; Row < Table.rows() && !BodyPlain; ++Row)
    for (int Column = 0; Column < Table.columns(); ++Column) cell_weights(Table.cellAt(Row, Column), BodyBold, BodyPlain);
  return BodyPlain;
}

namespace {

void set_computed_header_row(QTextTable& Table, bool IsOn) {
  QTextTableFormat Format = Table.format();
  if (IsOn) {
    Format.setHeaderRowCount(1);
    Format.setProperty(COMPUTED_HEADER_ROWS_PROPERTY, true);
  } else {
    Format.clearProperty(QTextFormat::TableHeaderRowCount);
    Format.clearProperty(COMPUTED_HEADER_ROWS_PROPERTY);
  }
  Table.setFormat(Format);
}

double format_scale(const QTextDocument* Document);

// Whether every row of Table fits on a page under its header row, each with what it takes beyond
// its cells' lines: a header repeated above a row that cannot is no help, and the layout then
// loses what follows the table, or prints the row past the page's foot on a page of its own.
bool rows_fit_under_header(const QTextTable& Table, double TextHeight) {
  const double Scale = format_scale(Table.document());
  const double Header = row_text_height(Table, 0) + around_rows_text(Table.format(), Scale);
  for (int Row = 1; Row < Table.rows(); ++Row)
    if (Header + row_fit_height(Table, Row) + around_row_on_a_page(Table.format(), Scale) > TextHeight) return false;
  return true;
}

// Up to the frame Until, when given. It walks a frame (a QTextFrame::iterator) or the root frame's
// items as the page rules hold them (RootItems).
template <typename Iterator>
double lines_height(Iterator It, const QTextFrame* Until = nullptr);

// How much less of a page than its lines' height (lines_height) the flow from It on needs to stay
// on one (see the definition).
double last_line_room(QTextFrame::iterator It);

// The root frame's items from one on, walked as a QTextFrame::iterator walks them.
struct RootItems {
  const std::vector<RootItem>* Items = nullptr;
  std::size_t At = 0;
  bool atEnd() const { return At >= Items->size(); }
  QTextFrame* currentFrame() const { return (*Items)[At].Frame; }
  QTextBlock currentBlock() const { return (*Items)[At].Frame != nullptr ? QTextBlock() : (*Items)[At].Block; }
  RootItems& operator++() {
    ++At;
    return *this;
  }
};

// The lowest line of a flow in the layout: the top of the line, and its foot.
struct LowestLine {
  double Top = std::numeric_limits<double>::lowest();
  double Foot = std::numeric_limits<double>::lowest();
  void take(const LowestLine& Other) {
    if (Other.Top > Top) *this = Other;
  }
};

// The lowest line of the flow from It on in the layout, those of the tables in it counted: the
// layout may move a table in a cell on to the next page whole, the cell's own text staying above.
// The empty line the layout keeps under a table in a cell prints nothing: the row's padding may
// send it on to the next page alone, the row's text still ending above; it counts only with
// IsLineUnderTableCounted, from the foot of the table's box.
LowestLine lowest_line(const QTextDocument& Document, QTextFrame::iterator It, bool IsLineUnderTableCounted) {
  LowestLine Lowest;
  bool IsAfterTable = false;
  double FrameFoot = 0;
  for (; !It.atEnd(); ++It) {
    if (QTextFrame* Frame = It.currentFrame()) {
      IsAfterTable = true;
      FrameFoot = Document.documentLayout()->frameBoundingRect(Frame).bottom();
      const auto* Nested = qobject_cast<const QTextTable*>(Frame);
      if (Nested == nullptr) {
        Lowest.take(lowest_line(Document, Frame->begin(), IsLineUnderTableCounted));
        continue;
      }
      for (int Row = 0; Row < Nested->rows(); ++Row)
        for (int Column = 0; Column < Nested->columns(); ++Column) {
          const QTextTableCell Cell = Nested->cellAt(Row, Column);
          if (Cell.row() == Row && Cell.column() == Column)
            Lowest.take(lowest_line(Document, Cell.begin(), IsLineUnderTableCounted));
        }
      continue;
    }
    const QTextBlock Block = It.currentBlock();
    const QTextLayout* Lines = Block.isValid() ? Block.layout() : nullptr;
    const bool IsEmptyUnderTable = std::exchange(IsAfterTable, false) && Block.length() <= 1;
    if (Lines == nullptr || Lines->lineCount() == 0 || (IsEmptyUnderTable && !IsLineUnderTableCounted)) continue;
    const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
    double Top = Document.documentLayout()->blockBoundingRect(Block).top() + Last.y();
    // The layout reports that line inside the table's box, but keeps it on the page only where it
    // fits under the box: it is read from the box's foot.
    if (IsEmptyUnderTable) Top = std::max(Top, FrameFoot);
    Lowest.take({Top, Top + Last.height()});
  }
  return Lowest;
}

// The lowest of the last lines of a table row's cells in the layout.
LowestLine row_last_line(const QTextDocument& Document, const QTextTable& Table, int Row, bool IsLineUnderTableCounted) {
  LowestLine Lowest{0, 0};
  for (int Column = 0; Column < Table.columns(); ++Column)
    Lowest.take(lowest_line(Document, Table.cellAt(Row, Column).begin(), IsLineUnderTableCounted));
  return Lowest;
}

// The top of the last line of a table row in the layout: the lowest of its cells' last lines.
double row_end(const QTextDocument& Document, const QTextTable& Table, int Row) {
  return row_last_line(Document, Table, Row, false).Top;
}

// What a row takes on a page beyond its cells' lines where its table starts the page: the
// tallest top and bottom paddings of its cells (a space the rows rule gave it among them), their
// borders, the spacing above and below the cells, and the table's border and its margin above.
double around_row_alone(const QTextTable& Table, int Row) {
  const QTextTableFormat Format = Table.format();
  double Top = 0;
  double Bottom = 0;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (!Cell.isValid() || Cell.row() != Row || Cell.column() != Column) continue;
    const QTextTableCellFormat Own = Cell.format().toTableCellFormat();
    Top = std::max(Top, top_padding(Own, Format));
    Bottom = std::max(Bottom, Own.hasProperty(QTextFormat::TableCellBottomPadding) ? Own.bottomPadding() : Format.cellPadding());
  }
  return (Format.topMargin() + Top + Bottom + 2 * Format.border() + 2 * Format.cellSpacing()) *
         format_scale(Table.document());
}

// Whether a printed line stands in front of Table on the page its box starts on.
bool is_printed_in_front_on_its_page(const QTextDocument& Document, const QTextTable& Table, double PageHeight) {
  QTextBlock InFront = Document.findBlock(Table.firstPosition() - 1);
  while (InFront.isValid() && !block_prints(InFront)) InFront = InFront.previous();
  const QTextLayout* Lines = InFront.isValid() ? InFront.layout() : nullptr;
  if (Lines == nullptr || Lines->lineCount() == 0) return false;
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  return page_index_at(Layout->blockBoundingRect(InFront).top() + Lines->lineAt(Lines->lineCount() - 1).y(), PageHeight) ==
         page_index_at(Layout->frameBoundingRect(const_cast<QTextTable*>(&Table)).top(), PageHeight);
}

// Where the first row of text that a table taller than a page keeps on one page ends: Row, the
// row after the header row, or the table's first row. Such a row that is taller than a page cannot
// stay on one, but its cells that fit on a page under the rows above can: the row is kept up to
// where the last of them ends, so that they stand whole on one page and hold the space that starts
// the row after it on a page whole (the rows rule gives it only to a cell on one page, and only a
// break before the table moves that row on: the layout keeps the header row with the row under
// it, and a first row has no row in front to hold a space). A cell ends at its lowest line, those
// of the tables in it counted; one whose lowest line runs past its page's foot, as one that holds
// such a space may at a page's foot, ends on the next page. Any other row is kept to its end, and
// so ends on the next page too where its lowest line runs past its page's foot: the layout leaves
// the lines of a row whose space leaves no room on a page for a line where they stand, and the
// last of them is then cut off in print.
// A row under the rows that head the table fits on a page under them as the rows rule measures
// it, with what each row takes beyond its cells' lines: one that fits by its lines alone may not,
// and the layout then cuts it under them.
double kept_row_end(const QTextDocument& Document, const QTextTable& Table, int Row, double PageHeight, double TextHeight) {
  const double Around = Row > 0 ? around_rows_text(Table.format(), format_scale(&Document)) : 0.0;
  double Header = Around;
  for (int Above = 0; Above < Row; ++Above) Header += row_text_height(Table, Above) + Around;
  const double Page = as_laid_out(PageHeight);
  const double FootMargin = page_band(Document).Bottom;
  if (Row > 0 ? Header + row_fit_height(Table, Row) <= TextHeight : row_fit_height(Table, Row) < TextHeight) {
    LowestLine Lowest = row_last_line(Document, Table, Row, false);
    // The empty line under a table that ends a cell goes on to the next page alone where the
    // cell's bottom padding, the borders and the spacing leave it no room under the table's box:
    // a row that fits on a page with that line ends there too, and only a break before the table
    // keeps it whole (no row in front holds a space), where something printed stands in front of
    // the table on its page. One that fits only without it ends with its text, and so does one
    // whose table opens its page already: no page keeps that line with it.
    if (const LowestLine Under = row_last_line(Document, Table, Row, true);
        Under.Top > Lowest.Top && page_index_at(Under.Top, PageHeight) > page_index_at(Lowest.Top, PageHeight) &&
        Header - Around + row_text_height(Table, Row) + (Under.Foot - Under.Top) + around_row_alone(Table, Row) <=
            TextHeight &&
        is_printed_in_front_on_its_page(Document, Table, PageHeight))
      Lowest = Under;
    const int OnPage = page_index_at(Lowest.Top, PageHeight);
    return Lowest.Foot > (OnPage + 1) * Page - FootMargin ? (OnPage + 1) * Page : Lowest.Top;
  }
  std::optional<double> End;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    if (!Cell.isValid() || Cell.row() != Row || Cell.column() != Column || Cell.rowSpan() != 1 ||
        Header + cell_fit_height(Cell) >= TextHeight)
      continue;
    const LowestLine Lowest = lowest_line(Document, Cell.begin(), false);
    if (Lowest.Top == std::numeric_limits<double>::lowest()) continue;
    double Top = Lowest.Top;
    const int OnPage = page_index_at(Top, PageHeight);
    if (Lowest.Foot > (OnPage + 1) * Page - FootMargin) Top = (OnPage + 1) * Page;
    End = std::max(End.value_or(Top), Top);
  }
  // Not a cell of the row under a header row the layout does not repeat fits on a page under it:
  // nothing of that row can share a page with it, and the header row stays together on its own.
  if (!End && Row > 0 && Table.format().headerRowCount() == 0)
    return kept_row_end(Document, Table, Row - 1, PageHeight, TextHeight);
  return End ? *End : row_end(Document, Table, Row);
}

// The row that a table taller than a page keeps on one page with the rows above it: the row under
// its header row, repeated or not (has_header_row), or its first row.
int first_row_of_text(const QTextTable& Table) {
  if (Table.rows() < 2) return 0;
  return Table.format().headerRowCount() > 0 || has_header_row(Table) ? 1 : 0;
}

// The height of a table in a flow as the layout stacks it: its rows one under the other, each as
// tall as its tallest cell's lines with the cell's top and bottom padding and its borders, the
// spacing above, between and below the rows, and the table's own borders, padding and margins. A
// cell spanning rows counts once: the layout gives the last row it spans what the rows before
// leave of its height, as it does for a cell of one row.
double table_height(const QTextTable& Table, int Counted = -1) {
  const QTextTableFormat Format = Table.format();
  const double Scale = format_scale(Table.document());
  const double Spacing = Format.cellSpacing() * Scale;
  const double Border = Format.border() * Scale;
  const int Rows = Counted >= 0 ? std::min(Counted, Table.rows()) : Table.rows();
  std::vector<double> Tops(std::size_t(Rows) + 1, 0.0);
  for (int Row = 0; Row < Rows; ++Row) {
    double Height = 0;
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextTableCell Cell = Table.cellAt(Row, Column);
      if (!Cell.isValid() || Cell.column() != Column || Cell.row() + Cell.rowSpan() - 1 != Row) continue;
      const QTextTableCellFormat Own = Cell.format().toTableCellFormat();
      const double Top = top_padding(Own, Format);
      double Bottom = Own.hasProperty(QTextFormat::TableCellBottomPadding) ? Own.bottomPadding() : Format.cellPadding();
      // Rows counted for the page they are kept on are read without the spaces the rows rule gave
      // them where the table stands now.
      if (Counted >= 0 && Own.hasProperty(COMPUTED_ROW_SPACE_PROPERTY))
        Bottom = Own.hasProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY) ? Own.doubleProperty(COMPUTED_ROW_SPACE_OWN_PROPERTY)
                                                                 : Format.cellPadding();
      const double Around = (Top + Bottom) * Scale + 2 * Border;
      // The last row counted stays on its page with its cells' last lines at their own heights.
      const double Lines = Counted >= 0 && Row + 1 == Rows ? cell_fit_height(Cell) : cell_text_height(Cell);
      Height = std::max(Height, Lines + Around - (Tops[std::size_t(Row)] - Tops[std::size_t(Cell.row())]));
    }
    Tops[std::size_t(Row) + 1] = Tops[std::size_t(Row)] + Height + Spacing;
  }
  // Of its first Counted rows only, as far down as a page must reach to keep them on it: the layout
  // moves a row on whose lines leave no room above the foot for the cells' bottom padding, the
  // borders and the spacing under them.
  if (Counted >= 0)
    return Tops.back() + Spacing + (2 * Format.border() + Format.padding() + Format.topMargin()) * Scale;
  return Tops.back() + Spacing +
         (2 * Format.border() + 2 * Format.padding() + Format.topMargin() + Format.bottomMargin()) * Scale;
}

// Layout units in a format's units: the layout scales fixed line heights and margins by its
// paint device.
double format_scale(const QTextDocument* Document) {
  const QPaintDevice* Device = Document != nullptr ? Document->documentLayout()->paintDevice() : nullptr;
  return Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
}

// How far down the layout puts what follows Line, a line of a paragraph of Format: the height its
// paragraph's line height gives it (a proportion, at least or exactly so many pixels, or a distance
// added). That is taken of the line's ascent, descent and leading rounded up to a whole pixel, but
// for the paragraph's last line of its own height, which holds no leading below nothing; and the
// layout keeps it to a 64th of a pixel, dropping the rest.
double line_advance(const QTextBlockFormat& Format, const QTextLine& Line, bool IsLast, double Scale) {
  const double Own = IsLast ? Line.height() : std::ceil(Line.ascent() + Line.descent() + Line.leading());
  return std::floor(Format.lineHeight(Own, Scale) * 64) / 64;
}

// The height of the lines from It on as the layout stacks them, with those of the tables among
// them as the layout stacks them (table_height): each line as its paragraph's line height sets it,
// and between two paragraphs that follow each other the larger of the one's bottom margin and the
// other's top margin. The first paragraph's top margin and the last one's bottom margin, and the
// bottom margin of one above a table, add nothing: the layout leaves them out. Where the lines
// stand on the pages adds nothing to it either, so a row cut by a page's foot measures as one that
// is not.
template <typename Iterator>
double lines_height(Iterator It, const QTextFrame* Until) {
  double Height = 0;
  // The bottom margin of the paragraph right above, if one is.
  bool IsUnderParagraph = false;
  double BottomMargin = 0;
  bool IsAfterTable = false;
  for (; !It.atEnd() && (Until == nullptr || It.currentFrame() != Until); ++It) {
    if (const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame())) {
      Height += table_height(*Table);
      IsUnderParagraph = false;
      IsAfterTable = true;
      continue;
    }
    if (const QTextFrame* Frame = It.currentFrame()) {
      Height += lines_height(Frame->begin());
      IsUnderParagraph = false;
      IsAfterTable = false;
      continue;
    }
    const QTextBlock Block = It.currentBlock();
    const QTextLayout* Lines = Block.isValid() ? Block.layout() : nullptr;
    // The empty line in front of a table and the one the layout keeps under it stand within the
    // table's box: they add nothing to its height. A paragraph under a table stands its top margin
    // below it.
    Iterator Next = It;
    ++Next;
    const bool IsUnderTable = std::exchange(IsAfterTable, false);
    const bool IsEmptyBesideTable =
        Block.length() <= 1 && (IsUnderTable || (!Next.atEnd() && qobject_cast<const QTextTable*>(Next.currentFrame())));
    if (Lines == nullptr || Lines->lineCount() == 0 || IsEmptyBesideTable) {
      IsAfterTable = IsUnderTable;
      continue;
    }
    const QTextBlockFormat Format = Block.blockFormat();
    const double Scale = format_scale(Block.document());
    if (IsUnderParagraph || IsUnderTable)
      Height += std::max(IsUnderParagraph ? BottomMargin : 0.0, Format.topMargin()) * Scale;
    IsUnderParagraph = true;
    BottomMargin = Format.bottomMargin();
    for (int Line = 0; Line < Lines->lineCount(); ++Line)
      Height += line_advance(Format, Lines->lineAt(Line), Line + 1 == Lines->lineCount(), Scale);
  }
  return Height;
}

// The layout keeps a line on a page where its own height fits above the page's foot, or the
// height a line height of at least or of exactly so many pixels gives it; what a proportional line
// height or a distance between the lines puts under it, it only adds below the line. So a flow
// whose last line has such a line height stays on a page that its lines' height (lines_height,
// which counts that line as tall as its line height makes it) says it overruns: by what that line
// height gives the last line past its own height (less than nothing under a proportion that sets
// the lines closer than their heights). A flow that ends with a table, or with the empty line the
// layout keeps under one, gains nothing.
double last_line_room(QTextFrame::iterator It) {
  double Room = 0;
  bool IsAfterTable = false;
  for (; !It.atEnd(); ++It) {
    if (It.currentFrame() != nullptr) {
      Room = 0;
      IsAfterTable = true;
      continue;
    }
    const QTextBlock Block = It.currentBlock();
    const QTextLayout* Lines = Block.isValid() ? Block.layout() : nullptr;
    const bool IsUnderTable = std::exchange(IsAfterTable, false);
    if (Lines == nullptr || Lines->lineCount() == 0 || (IsUnderTable && Block.length() <= 1)) continue;
    const QTextBlockFormat Format = Block.blockFormat();
    const int Type = Format.lineHeightType();
    if (Type == QTextBlockFormat::FixedHeight || Type == QTextBlockFormat::MinimumHeight) {
      Room = 0;
      continue;
    }
    const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
    Room = line_advance(Format, Last, true, format_scale(Block.document())) - std::floor(Last.height() * 64) / 64;
  }
  return Room;
}

}  // namespace

double top_padding(const QTextTableCellFormat& Format, const QTextTableFormat& TableFormat) {
  return Format.hasProperty(QTextFormat::TableCellTopPadding) ? Format.topPadding() : TableFormat.cellPadding();
}

double row_text_height(const QTextTable& Table, int Row) {
  double Tallest = 0;
  // A table in a cell counts as the layout stacks it, its paddings, borders and spacing too: a row
  // that holds one taller than a page does not fit on one, and no space in front of it keeps it
  // whole.
  for (int Column = 0; Column < Table.columns(); ++Column)
    Tallest = std::max(Tallest, cell_text_height(Table.cellAt(Row, Column)));
  return Tallest;
}

double cell_text_height(const QTextTableCell& Cell) { return lines_height(Cell.begin()); }

double row_fit_height(const QTextTable& Table, int Row) {
  double Tallest = 0;
  for (int Column = 0; Column < Table.columns(); ++Column)
    Tallest = std::max(Tallest, cell_fit_height(Table.cellAt(Row, Column)));
  return Tallest;
}

double cell_fit_height(const QTextTableCell& Cell) {
  return lines_height(Cell.begin()) - last_line_room(Cell.begin());
}

int sync_header_rows(const std::vector<RootItem>& Items, const FormatChangeRunner& Run, bool IsClearing,
                     double TextHeight, int From, int To) {
  std::vector<std::pair<QTextTable*, bool>> Changes;
  for (const RootItem& Item : Items) {
    auto* Table = qobject_cast<QTextTable*>(Item.Frame);
    if (Table == nullptr || Table->lastPosition() < From || Table->firstPosition() > To) continue;
    const QTextTableFormat Format = Table->format();
    const bool IsMarked = Format.hasProperty(COMPUTED_HEADER_ROWS_PROPERTY);
    if (!IsMarked && Format.headerRowCount() > 0) continue;
    const bool IsWanted = !IsClearing && has_header_row(*Table) && rows_fit_under_header(*Table, TextHeight);
    if (IsWanted != IsMarked) Changes.emplace_back(Table, IsWanted);
  }
  if (Changes.empty()) return 0;
  Run([&](QTextCursor&) {
    for (const auto& [Table, IsWanted] : Changes) set_computed_header_row(*Table, IsWanted);
  });
  return int(Changes.size());
}

int give_header_rows_ahead(const std::vector<RootItem>& Items, const FormatChangeRunner& Run, double TextHeight) {
  std::vector<QTextTable*> Changes;
  for (const RootItem& Item : Items) {
    auto* Table = qobject_cast<QTextTable*>(Item.Frame);
    if (Table == nullptr) continue;
    const QTextTableFormat Format = Table->format();
    if (Format.hasProperty(COMPUTED_HEADER_ROWS_PROPERTY) || Format.headerRowCount() > 0) continue;
    // Lines laid out already show a row too tall to fit under the header: the header given, the
    // layout of the whole document would run only for it to be taken away again. Lines not laid
    // out yet count as fitting.
    if (has_header_row(*Table) && rows_fit_under_header(*Table, TextHeight)) Changes.push_back(Table);
  }
  if (Changes.empty()) return 0;
  Run([&](QTextCursor&) {
    for (QTextTable* Table : Changes) set_computed_header_row(*Table, true);
  });
  return int(Changes.size());
}

namespace {

// Where a table stands as laid out and its height on one page (see kept_table_end).
struct TableOnAPage {
  QRectF Box;
  double Last = 0;  // where its last row ends
  int Crossed = 0;  // the pages' feet it crosses
  double Height = 0;
};

TableOnAPage table_on_a_page(const QTextDocument& Document, const QTextTable& Table, double PageHeight,
                             double TextHeight) {
  TableOnAPage On;
  On.Box = Document.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(&Table));
  // Its height without what the pages it crosses add between its rows: their margins.
  On.Last = row_end(Document, Table, Table.rows() - 1);
  On.Crossed = page_index_at(On.Last, PageHeight) - page_index_at(On.Box.top(), PageHeight);
  On.Height = On.Box.height() - On.Crossed * (as_laid_out(PageHeight) - TextHeight) - row_space_of(Table);
  // That still holds what the page's foot left over under the lines the layout moved on, more
  // under a row it split than under one the rows rule spaced, and the header row it repeats on
  // the next page: whether a table near a page's height fits would follow how its rows cross,
  // and the rows rule, which spaces the rows by where the table stands, and the break before the
  // table's title, set by whether it fits, would undo each other. A table that fits on a page
  // crosses one page's foot at most: its height on one page is then worked out from its rows,
  // also where the height above says it fits, for by how the foot cuts its rows that may come
  // out below its height on one page.
  if (On.Crossed == 1)
    if (const std::optional<double> OnePage = one_page_height(Document, Table, PageHeight)) On.Height = *OnePage;
  return On;
}

}  // namespace

bool fits_a_page_whole(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight) {
  return table_on_a_page(Document, Table, PageHeight, TextHeight).Height <= TextHeight;
}

double first_rows_height(const QTextTable& Table) {
  const QTextTableFormat Format = Table.format();
  // The rows kept_table_end keeps: under a header row the layout does not repeat too.
  const int Last = first_row_of_text(Table);
  const double Scale = format_scale(Table.document());
  // The layout moves a line of the last row on where the cell's bottom padding, the borders and
  // the spacing under it leave it no room above the page's foot.
  double Height =
      row_fit_height(Table, Last) + (Format.cellPadding() + 2 * Format.border() + Format.cellSpacing()) * Scale;
  for (int Row = 0; Row < Last; ++Row) Height += row_text_height(Table, Row) + around_rows_text(Format, Scale);
  return Height;
}

double kept_table_end(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight) {
  const auto [Box, Last, Crossed, Height] = table_on_a_page(Document, Table, PageHeight, TextHeight);
  if (Height > TextHeight) {
    return kept_row_end(Document, Table, first_row_of_text(Table), PageHeight, TextHeight);
  }
  // It stays together up to its last line. A table that would fit in the rest of the page it
  // starts on crosses it only for the spaces the rows rule planned where it stood before a break
  // moved it, which that rule takes away again: its last line is then taken where it stands
  // without them, on that page.
  const double Foot =
      (page_index_at(Box.top(), PageHeight) + 1) * as_laid_out(PageHeight) - page_band(Document).Bottom;
  // The rows rule reads a row whose cell ends with a table down to the empty line the layout keeps
  // under that table, and spaces the row on where the layout sends that line on to the next page;
  // a table whose last row it would space so does not fit in the rest of its page: kept together
  // here, it would stand on it only until that rule spaced it, and then be sent on with the space
  // by the break in front, which the cleared space takes away again. The layout sends the line on
  // where, with the cell's bottom padding, the borders and the spacing under it, it does not fit
  // above the foot. A table of one row (a banner) has no row in front of that row for the rule to
  // space: the line, which prints nothing, goes on to the next page alone, and the row's text
  // stands whole on the table's page.
  const LowestLine Under = row_last_line(Document, Table, Table.rows() - 1, true);
  if (Crossed == 0 && Table.rows() > 1 && page_index_at(Under.Top, PageHeight) > page_index_at(Last, PageHeight))
    return Under.Top;
  if (Crossed > 0 && Box.top() + Height <= Foot) {
    const QTextTableFormat Format = Table.format();
    const double Below = (Format.cellPadding() + 2 * Format.border() + Format.cellSpacing()) * format_scale(&Document);
    if (Under.Top > Last && Box.top() + Height - (Box.bottom() - Under.Foot) + Below > Foot) return Last;
    return Box.top() + Height - (Box.bottom() - Last);
  }
  return Last;
}

bool kept_rows_hold_spaces(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight) {
  if (Table.rows() < 2 || kept_table_end(Document, Table, PageHeight, TextHeight) >= row_end(Document, Table, Table.rows() - 1))
    return false;
  const int Kept = first_row_of_text(Table);
  double Above = 0;
  for (int Row = 0; Row <= Kept; ++Row) {
    // A kept row taller than a page holds its space under its cells that fit on a page: the space
    // moves none of their lines within the row, but where the layout sends the table on for that
    // row, it brings the table back to the page in front (the layout moves no cell taller than a
    // page on), past whose foot those lines may run. The table is read with it: the break that
    // keeps those cells whole on one page is one the space itself needs.
    if (Above + row_fit_height(Table, Row) >= TextHeight) return false;
    Above += row_text_height(Table, Row);
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextTableCell Cell = Table.cellAt(Row, Column);
      if (Cell.row() == Row && Cell.format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY) > 0) return true;
    }
  }
  return false;
}

double height_down_to_kept_rows(const std::vector<RootItem>& Items, std::size_t From, std::size_t TableItem,
                                double TextHeight, bool IsFirstRowsOnly) {
  const auto& Table = *qobject_cast<const QTextTable*>(Items[TableItem].Frame);
  const RootItem& First = Items[From];
  // A page opened by a break has the larger of the paragraph's top margin and the bottom margin of
  // the one in front above it; a table's own margin is in its height.
  double Height = 0;
  if (First.Frame == nullptr) {
    const QTextBlock InFront = From > 0 && Items[From - 1].Frame == nullptr ? Items[From - 1].Block : QTextBlock();
    const double InFrontMargin = InFront.isValid() ? InFront.blockFormat().bottomMargin() : 0.0;
    Height = std::max(First.Block.blockFormat().topMargin(), InFrontMargin) * format_scale(Table.document());
  }
  if (From < TableItem) Height += lines_height(RootItems{&Items, From}, &Table);
  const auto is_taller_than_a_page = [&] {
    const QTextTableFormat Format = Table.format();
    const double Below = (Format.padding() + Format.bottomMargin()) * format_scale(Table.document());
    return table_height(Table, Table.rows()) + Below > TextHeight;
  };
  const int Kept = IsFirstRowsOnly || is_taller_than_a_page() ? first_row_of_text(Table) + 1 : Table.rows();
  return Height + table_height(Table, Kept);
}

}  // namespace qz::print_layout::detail
