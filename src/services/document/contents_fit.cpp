#include "services/document/contents_fit.h"

#include "services/document/clone.h"
#include "services/document/contents_page.h"
#include "services/document/cover_fit.h"
#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "services/document/section_page_break.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qz::contents_fit {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);
constexpr QChar OBJECT_CHARACTER(0xFFFC);
constexpr QTextFormat::PageBreakFlag BREAK_BEFORE = QTextFormat::PageBreak_AlwaysBefore;
constexpr QTextFormat::PageBreakFlag BREAK_AFTER = QTextFormat::PageBreak_AlwaysAfter;

QTextTable* table_of(const QTextBlock& Block) { return QTextCursor(Block).currentTable(); }


// The format's break flags, or (IsWritersOnly) only those the writer set, not the page rules.
int breaks_of(const QTextFormat& Format, bool IsWritersOnly) {
  return IsWritersOnly ? int(print_layout::writers_page_breaks(Format))
                       : Format.intProperty(QTextFormat::PageBreakPolicy);
}

bool block_has(const QTextBlock& Block, QTextFormat::PageBreakFlag Flag, bool IsWritersOnly = false) {
  return (breaks_of(Block.blockFormat(), IsWritersOnly) & Flag) != 0;
}

bool table_has(const QTextTable* Table, QTextFormat::PageBreakFlag Flag, bool IsWritersOnly = false) {
  return Table != nullptr && (breaks_of(Table->format(), IsWritersOnly) & Flag) != 0;
}

// Format with the writer's break before: a break the page rules set there becomes the writer's,
// which their next clearing, and the save, keep.
void add_writers_break_before(QTextFormat& Format) {
  Format.setProperty(QTextFormat::PageBreakPolicy, Format.intProperty(QTextFormat::PageBreakPolicy) | BREAK_BEFORE);
  if ((Format.intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY) & BREAK_BEFORE) != 0)
    Format.clearProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
}

// The blocks of the page in document order, table cells in their place.
std::vector<QTextBlock> blocks_of(const QTextDocument& Document, const ContentsPage& Page) {
  std::vector<QTextBlock> Blocks;
  for (QTextBlock Block = first_block(Document, Page); Block.isValid() && Block.position() < Page.End;
       Block = Block.next())
    Blocks.push_back(Block);
  return Blocks;
}

// One scaled length, in whole pixels, rounded down, as the stored text keeps spacing and padding:
// the page measures the same when the proposal is opened again, and is not fitted once more. A
// length that would end within half a pixel of its floor, by a step of less than half a pixel,
// snaps to the floor so margins never keep shrinking by fractions.
double shrunk(double Value, double Scale, double Floor = 0.0) {
  const double Target = std::max(Value * Scale, Floor);
  if (Value - Target < MIN_STEP_PX && Target - Floor < MIN_STEP_PX) return Floor;
  return std::max(std::floor(Target), Floor);
}

bool scale_table(QTextTable& Table, double Scale) {
  bool IsShrunk = false;
  QTextTableFormat Format = Table.format();
  const double Padding = shrunk(Format.cellPadding(), Scale);
  const double Spacing = shrunk(Format.cellSpacing(), Scale);
  if (Padding != Format.cellPadding() || Spacing != Format.cellSpacing()) {
    Format.setCellPadding(Padding);
    Format.setCellSpacing(Spacing);
    Table.setFormat(Format);
    IsShrunk = true;
  }
  // A cell spanning several grid positions is scaled once per position it covers.
  for (int Row = 0; Row < Table.rows(); ++Row) {
    for (int Column = 0; Column < Table.columns(); ++Column) {
      QTextTableCell Cell = Table.cellAt(Row, Column);
      if (!Cell.isValid()) continue;
      QTextTableCellFormat CellFormat = Cell.format().toTableCellFormat();
      const double Top = CellFormat.topPadding();
      const double Bottom = CellFormat.bottomPadding();
      const double NewTop = shrunk(Top, Scale);
      const double NewBottom = shrunk(Bottom, Scale);
      if (NewTop == Top && NewBottom == Bottom) continue;
      CellFormat.setTopPadding(NewTop);
      CellFormat.setBottomPadding(NewBottom);
      Cell.setFormat(CellFormat);
      IsShrunk = true;
    }
  }
  return IsShrunk;
}

bool scale_contents(QTextDocument& Document, const ContentsPage& Page, double Scale, double TypeScale) {
  const double DefaultSize = Document.defaultFont().pointSizeF();
  bool IsShrunk = false;
  std::vector<QTextTable*> Tables;
  for (const QTextBlock& Block : blocks_of(Document, Page)) {
    struct Range {
      int Position;
      int Length;
      QTextCharFormat Format;
    };
    std::vector<Range> Ranges;
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid()) Ranges.push_back({Fragment.position(), Fragment.length(), Fragment.charFormat()});
    }
    for (const Range& Each : Ranges) {
      QTextCursor Cursor(&Document);
      Cursor.setPosition(Each.Position);
      Cursor.setPosition(Each.Position + Each.Length, QTextCursor::KeepAnchor);
      if (Each.Format.isImageFormat()) {
        QTextImageFormat Image = Each.Format.toImageFormat();
        const auto [Width, Height] = cover_fit::image_size(Document, Image);
        if (Width > cover_fit::MIN_IMAGE_SIDE_PX && Height > cover_fit::MIN_IMAGE_SIDE_PX) {
          Image.setWidth(std::max(Width * Scale, cover_fit::MIN_IMAGE_SIDE_PX));
          Image.setHeight(std::max(Height * Scale, cover_fit::MIN_IMAGE_SIDE_PX));
          Cursor.setCharFormat(Image);
          IsShrunk = true;
        }
        continue;
      }
      double Current = Each.Format.hasProperty(QTextFormat::FontPointSize) ? Each.Format.fontPointSize() : 0.0;
      if (Current == 0.0) Current = DefaultSize;
      if (Current > MIN_CONTENTS_POINT_SIZE) {
        QTextCharFormat Sized = Each.Format;
        Sized.clearProperty(QTextFormat::FontPixelSize);
        Sized.clearProperty(QTextFormat::FontSizeAdjustment);
        Sized.setFontPointSize(std::max(Current * TypeScale, MIN_CONTENTS_POINT_SIZE));
        Cursor.setCharFormat(Sized);
        IsShrunk = true;
      }
    }
    QTextBlockFormat Format = Block.blockFormat();
    // A block outside the tables spaced as it prints keeps that spacing: the editor's pages and
    // the print give it that spacing again, so a page measured with it shrunk would take more room
    // than measured, and fitting it again would never end.
    if (table_of(Block) == nullptr && print_layout::has_printed_spacing(Format)) continue;
    const double Top = shrunk(Format.topMargin(), Scale);
    const double Bottom = shrunk(Format.bottomMargin(), Scale);
    if (Top != Format.topMargin() || Bottom != Format.bottomMargin()) {
      Format.setTopMargin(Top);
      Format.setBottomMargin(Bottom);
      QTextCursor(Block).setBlockFormat(Format);
      IsShrunk = true;
    }
    if (QTextTable* Table = table_of(Block); Table != nullptr && std::find(Tables.begin(), Tables.end(), Table) == Tables.end())
      Tables.push_back(Table);
  }
  for (QTextTable* Table : Tables) IsShrunk = scale_table(*Table, Scale) || IsShrunk;
  return IsShrunk;
}

}  // namespace

// ---- Block tests.

QTextTable* table_at_start(const QTextBlock& Block) {
  QTextTable* Table = table_of(Block);
  if (Table == nullptr || Table->rows() < 1 || Table->columns() < 1) return nullptr;
  const QTextBlock First = Table->cellAt(0, 0).firstCursorPosition().block();
  return First.isValid() && First.position() == Block.position() ? Table : nullptr;
}

namespace {

bool has_break_before(const QTextBlock& Block, bool IsWritersOnly) {
  if (block_has(Block, BREAK_BEFORE, IsWritersOnly)) return true;
  return table_has(table_at_start(Block), BREAK_BEFORE, IsWritersOnly);
}

}  // namespace

bool has_break_before(const QTextBlock& Block) { return has_break_before(Block, false); }

bool is_blank(const QTextBlock& Block) {
  const QString Text = QString(Block.text()).remove(ZERO_WIDTH);
  if (!text::strip(Text).isEmpty() || Text.contains(OBJECT_CHARACTER)) return false;
  return table_of(Block) == nullptr && Block.textList() == nullptr;
}

namespace {

bool starts_new_page(const QTextBlock& Block, bool IsWritersOnly) {
  QTextBlock Current = Block;
  while (true) {
    if (has_break_before(Current, IsWritersOnly)) return true;
    const QTextBlock Previous = Current.previous();
    if (!Previous.isValid()) return true;
    if (block_has(Previous, BREAK_AFTER, IsWritersOnly)) return true;
    if (table_has(table_of(Previous), BREAK_AFTER, IsWritersOnly)) return true;
    if (!is_blank(Previous)) return false;
    Current = Previous;
  }
}

}  // namespace

bool starts_new_page(const QTextBlock& Block) { return starts_new_page(Block, false); }

void set_break_before(const QTextBlock& Block) {
  if (QTextTable* Table = table_of(Block)) {
    QTextTableFormat Format = Table->format();
    add_writers_break_before(Format);
    Table->setFormat(Format);
    return;
  }
  QTextBlockFormat Format = Block.blockFormat();
  add_writers_break_before(Format);
  QTextCursor(Block).setBlockFormat(Format);
}

QTextBlock first_block(const QTextDocument& Document, const ContentsPage& Page) {
  if (Page.HeadingPosition >= 0) return Document.findBlock(Page.HeadingPosition);
  QTextBlock Block = Document.findBlock(Page.Start);
  while (Block.isValid() && Block.position() < Page.Start) Block = Block.next();
  return Block;
}

// ---- Measuring.

std::unique_ptr<QTextDocument> measuring_clone(const QTextDocument& Document, double ContentWidthPx) {
  return section_page_break::text_area_clone(Document, QSizeF(ContentWidthPx, cover_fit::MEASURE_PAGE_HEIGHT_PX));
}

namespace {

std::function<void(const QTextDocument&)>& measurement_hook() {
  static std::function<void(const QTextDocument&)> Hook;
  return Hook;
}

// How tall Page prints at ContentWidthPx, measured on a copy of the text up to the page's end:
// what follows the page does not move it, and copying and laying out every section of a long
// proposal would be most of the cost.
double measured_height_px(const QTextDocument& Document, const ContentsPage& Page, double ContentWidthPx) {
  const std::unique_ptr<QTextDocument> Clone = document_clone::clone_up_to(Document, Page.End);
  document_clone::lay_out_as_text_area(*Clone, QSizeF(ContentWidthPx, cover_fit::MEASURE_PAGE_HEIGHT_PX));
  if (measurement_hook()) measurement_hook()(*Clone);
  QAbstractTextDocumentLayout* Layout = Clone->documentLayout();
  std::optional<double> Top;
  double Bottom = 0.0;
  for (QTextBlock Block = first_block(*Clone, Page); Block.isValid() && Block.position() < Page.End;
       Block = Block.next()) {
    // Blank blocks before the first printed one do not count; those after it do.
    if (!Top && is_blank(Block)) continue;
    QRectF Rect = Layout->blockBoundingRect(Block);
    if (QTextTable* Table = table_of(Block)) Rect = Rect.united(Layout->frameBoundingRect(Table));
    Top = Top ? std::min(*Top, Rect.top()) : Rect.top();
    Bottom = std::max(Bottom, Rect.bottom());
  }
  return std::max(0.0, Bottom - Top.value_or(0.0));
}

// The least height one line of Block takes: the type of its smallest run (what a run leaves unset
// taken from the document's default font, as the layout takes it), ascent and descent; 0 for a
// block whose lines may be lower than their type (a line height of its own, a picture).
// The heights of the types met so far in one reading of a page: a page of a thousand rows holds a
// handful of types, and the metrics of each are looked up once.
using LineHeights = QHash<QFont, double>;

double least_line_px(const QTextDocument& Document, const QTextBlock& Block, LineHeights& Heights) {
  if (!Block.isVisible() || Block.blockFormat().lineHeightType() != QTextBlockFormat::SingleHeight) return 0.0;
  std::optional<double> Least;
  const QFont Default = Document.defaultFont();
  const auto take = [&Least, &Default, &Heights](const QTextCharFormat& Format) {
    if (Format.isImageFormat()) {
      Least = 0.0;
      return;
    }
    const QFont Font = Format.font().resolve(Default);
    auto Known = Heights.constFind(Font);
    if (Known == Heights.cend()) {
      const QFontMetricsF Metrics(Font);
      Known = Heights.insert(Font, Metrics.ascent() + Metrics.descent());
    }
    const double Height = *Known;
    Least = Least ? std::min(*Least, Height) : Height;
  };
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (Fragment.isValid()) take(Fragment.charFormat());
  }
  if (!Least) take(Block.charFormat());
  return std::max(*Least, 0.0);
}

// The least height of a table's cell: its paragraphs one line each, one above the other; what a
// table inside it takes is not counted.
double least_cell_px(const QTextDocument& Document, const QTextTableCell& Cell, LineHeights& Heights) {
  double Height = 0.0;
  for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
    if (It.currentFrame() == nullptr) Height += least_line_px(Document, It.currentBlock(), Heights);
  }
  return Height;
}

// The least height of a table: each row at least as tall as its tallest cell that lies in that row
// alone.
double least_table_px(const QTextDocument& Document, const QTextTable& Table, LineHeights& Heights) {
  double Height = 0.0;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    double Tallest = 0.0;
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextTableCell Cell = Table.cellAt(Row, Column);
      if (!Cell.isValid() || Cell.row() != Row || Cell.column() != Column || Cell.rowSpan() != 1) continue;
      Tallest = std::max(Tallest, least_cell_px(Document, Cell, Heights));
    }
    Height += Tallest;
  }
  return Height;
}

// A height Page prints at least, read from its formats without laying anything out: every
// paragraph one line of its smallest type and no spacing, a table its rows so, one above the
// other, from its first printed block on.
double least_height_px(const QTextDocument& Document, const ContentsPage& Page) {
  double Height = 0.0;
  bool IsPrinting = false;
  LineHeights Heights;
  std::vector<const QTextTable*> Tables;
  for (QTextBlock Block = first_block(Document, Page); Block.isValid() && Block.position() < Page.End;
       Block = Block.next()) {
    if (!IsPrinting && is_blank(Block)) continue;
    IsPrinting = true;
    const QTextTable* Table = table_of(Block);
    if (Table == nullptr) {
      Height += least_line_px(Document, Block, Heights);
      continue;
    }
    // Only tables that lie in the text itself are counted, each once.
    while (Table != nullptr && Table->parentFrame() != Document.rootFrame())
      Table = qobject_cast<const QTextTable*>(Table->parentFrame());
    if (Table == nullptr || std::find(Tables.begin(), Tables.end(), Table) != Tables.end()) continue;
    Tables.push_back(Table);
    Height += least_table_px(Document, *Table, Heights);
  }
  return Height;
}

// How tall Page prints, as far as a fit that has Available for it needs to know: measured, or,
// when its formats alone show it takes more than twice that (with a tenth to spare for the
// layout's rounding of type), that least height. A fit step then shrinks by half whichever is
// given, so the laying out of a page that cannot fit is saved, step after step.
double height_for_fit(const QTextDocument& Document, const ContentsPage& Page, const QSizeF& ContentSize,
                      double Available, bool IsEveryStepMeasured) {
  if (!IsEveryStepMeasured) {
    const double Least = least_height_px(Document, Page);
    if (Least > 2.0 * Available * LEAST_HEIGHT_SPARE) return Least;
  }
  return measured_height_px(Document, Page, ContentSize.width());
}

FirstPagesResult fit(QTextDocument& Document, const QSizeF& ContentSize, bool IsEveryStepMeasured) {
  FirstPagesResult Result;
  const double Available = ContentSize.height() * cover_fit::FIT_SAFETY;
  if (Available <= 0) return Result;
  // The pages as found for the height last read: the document has not changed since.
  std::vector<ContentsPage> Pages;
  const auto height_now = [&]() -> double {
    Pages = contents_page::find_contents_pages(Document);
    return Pages.empty() ? 0.0 : height_for_fit(Document, Pages.front(), ContentSize, Available, IsEveryStepMeasured);
  };
  double Height = height_now();
  if (Height <= Available) return Result;
  {
    QTextCursor Cursor(&Document);
    const EditBlockGuard Guard(Cursor);
    for (int Step = 0; Step < MAX_FIT_STEPS; ++Step) {
      if (Pages.empty()) break;
      const double Ratio = std::max(Available / Height, MIN_STEP_SCALE);
      if (!scale_contents(Document, Pages.front(), Ratio, std::sqrt(Ratio))) break;
      Result.IsContentsFitted = true;
      Height = height_now();
      if (Height <= Available) break;
    }
  }
  Result.IsContentsTooLong = Height > Available;
  return Result;
}

}  // namespace

double contents_height_px(const QTextDocument& Document, double ContentWidthPx) {
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  return Pages.empty() ? 0.0 : measured_height_px(Document, Pages.front(), ContentWidthPx);
}

void set_measurement_hook(std::function<void(const QTextDocument& Clone)> Hook) { measurement_hook() = std::move(Hook); }

// ---- Fitting and settling.

FirstPagesResult fit_contents_to_one_page(QTextDocument& Document, const QSizeF& ContentSize) {
  return fit(Document, ContentSize, false);
}

FirstPagesResult fit_measuring_every_step(QTextDocument& Document, const QSizeF& ContentSize) {
  return fit(Document, ContentSize, true);
}

bool isolate_contents_page(QTextDocument& Document) {
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  if (Pages.empty()) return false;
  // The edit block opens with the first break: a page already isolated is not touched at all,
  // since even an empty edit block tells the document's listeners that it changed.
  std::optional<QTextCursor> Cursor;
  std::optional<EditBlockGuard> Guard;
  const auto add_break = [&](const QTextBlock& Block) {
    if (!Guard) Guard.emplace(Cursor.emplace(&Document));
    set_break_before(Block);
  };
  bool IsAdded = false;
  // Only the writer's breaks keep the page apart: one the page rules set goes at their next
  // clearing and with every save, and the saved proposal and its export would run the Contents
  // page on into the pages around it.
  const QTextBlock First = first_block(Document, Pages.front());
  if (First.isValid() && !starts_new_page(First, true)) {
    add_break(First);
    IsAdded = true;
  }
  // Found again only once a break went in: without one the document is as it was.
  const std::vector<ContentsPage> Fresh = IsAdded ? contents_page::find_contents_pages(Document) : Pages;
  if (Fresh.empty()) return IsAdded;
  const int End = Fresh.front().End;
  if (End < Document.characterCount() - 1) {
    QTextBlock Block = Document.findBlock(End);
    while (Block.isValid() && is_blank(Block) && !has_break_before(Block, true)) Block = Block.next();
    if (Block.isValid() && !starts_new_page(Block, true)) {
      add_break(Block);
      IsAdded = true;
    }
  }
  return IsAdded;
}

FirstPagesResult settle_first_pages(QTextDocument& Document, const std::optional<QSizeF>& ContentSize) {
  FirstPagesResult Result;
  Result.IsContentsIsolated = isolate_contents_page(Document);
  if (!ContentSize) return Result;
  const FirstPagesResult Fit = fit_contents_to_one_page(Document, *ContentSize);
  Result.IsContentsFitted = Fit.IsContentsFitted;
  Result.IsContentsTooLong = Fit.IsContentsTooLong;
  Result.IsCoverFitted = cover_fit::fit_cover_to_one_page(Document, *ContentSize);
  return Result;
}

}  // namespace qz::contents_fit
