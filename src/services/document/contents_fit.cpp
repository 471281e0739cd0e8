#include "services/document/contents_fit.h"

#include "services/document/contents_page.h"
#include "services/document/cover_fit.h"
#include "services/document/edit_block.h"
#include "services/document/section_page_break.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qz::contents_fit {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);
constexpr QChar OBJECT_CHARACTER(0xFFFC);
constexpr QTextFormat::PageBreakFlag BREAK_BEFORE = QTextFormat::PageBreak_AlwaysBefore;
constexpr QTextFormat::PageBreakFlag BREAK_AFTER = QTextFormat::PageBreak_AlwaysAfter;

QTextTable* table_of(const QTextBlock& Block) { return QTextCursor(Block).currentTable(); }


bool block_has(const QTextBlock& Block, QTextFormat::PageBreakFlag Flag) {
  return (Block.blockFormat().pageBreakPolicy() & Flag) != 0;
}

bool table_has(const QTextTable* Table, QTextFormat::PageBreakFlag Flag) {
  return Table != nullptr && (Table->format().pageBreakPolicy() & Flag) != 0;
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

bool has_break_before(const QTextBlock& Block) {
  if (block_has(Block, BREAK_BEFORE)) return true;
  return table_has(table_at_start(Block), BREAK_BEFORE);
}

bool is_blank(const QTextBlock& Block) {
  const QString Text = QString(Block.text()).remove(ZERO_WIDTH);
  if (!text::strip(Text).isEmpty() || Text.contains(OBJECT_CHARACTER)) return false;
  return table_of(Block) == nullptr && Block.textList() == nullptr;
}

bool starts_new_page(const QTextBlock& Block) {
  QTextBlock Current = Block;
  while (true) {
    if (has_break_before(Current)) return true;
    const QTextBlock Previous = Current.previous();
    if (!Previous.isValid()) return true;
    if (block_has(Previous, BREAK_AFTER)) return true;
    if (table_has(table_of(Previous), BREAK_AFTER)) return true;
    if (!is_blank(Previous)) return false;
    Current = Previous;
  }
}

void set_break_before(const QTextBlock& Block) {
  if (QTextTable* Table = table_of(Block)) {
    QTextTableFormat Format = Table->format();
    Format.setPageBreakPolicy(Format.pageBreakPolicy() | BREAK_BEFORE);
    Table->setFormat(Format);
    return;
  }
  QTextBlockFormat Format = Block.blockFormat();
  Format.setPageBreakPolicy(Format.pageBreakPolicy() | BREAK_BEFORE);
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

double contents_height_px(const QTextDocument& Document, double ContentWidthPx) {
  if (contents_page::find_contents_pages(Document).empty()) return 0.0;
  const std::unique_ptr<QTextDocument> Clone = measuring_clone(Document, ContentWidthPx);
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(*Clone);
  if (Pages.empty()) return 0.0;
  const ContentsPage& Page = Pages.front();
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

// ---- Fitting and settling.

FirstPagesResult fit_contents_to_one_page(QTextDocument& Document, const QSizeF& ContentSize) {
  FirstPagesResult Result;
  const double Available = ContentSize.height() * cover_fit::FIT_SAFETY;
  double Height = contents_height_px(Document, ContentSize.width());
  if (Height <= Available || Available <= 0) return Result;
  {
    QTextCursor Cursor(&Document);
    const EditBlockGuard Guard(Cursor);
    for (int Step = 0; Step < MAX_FIT_STEPS; ++Step) {
      const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
      if (Pages.empty()) break;
      const double Ratio = std::max(Available / Height, MIN_STEP_SCALE);
      if (!scale_contents(Document, Pages.front(), Ratio, std::sqrt(Ratio))) break;
      Result.IsContentsFitted = true;
      Height = contents_height_px(Document, ContentSize.width());
      if (Height <= Available) break;
    }
  }
  Result.IsContentsTooLong = Height > Available;
  return Result;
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
  const QTextBlock First = first_block(Document, Pages.front());
  if (First.isValid() && !starts_new_page(First)) {
    add_break(First);
    IsAdded = true;
  }
  const std::vector<ContentsPage> Fresh = contents_page::find_contents_pages(Document);
  if (Fresh.empty()) return IsAdded;
  const int End = Fresh.front().End;
  if (End < Document.characterCount() - 1) {
    QTextBlock Block = Document.findBlock(End);
    while (Block.isValid() && is_blank(Block) && !has_break_before(Block)) Block = Block.next();
    if (Block.isValid() && !starts_new_page(Block)) {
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
