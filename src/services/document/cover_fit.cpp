#include "services/document/cover_fit.h"

#include "services/document/clone.h"
#include "services/document/contents_fit.h"
#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "utils/numbers.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qz::cover_fit {
namespace {

// The characters that open and close a frame (a table) in the document's text.
constexpr QChar START_OF_FRAME(0xFDD0);
constexpr QChar END_OF_FRAME(0xFDD1);

// An empty block the document keeps at a table's edge: the one that holds the table's opening
// mark, or the one straight after its closing mark. The layout places it inside the table, so
// space given to it shows nowhere.
bool is_frame_edge(const QTextDocument& Document, const QTextBlock& Block) {
  if (Block.length() != 1) return false;
  const int At = Block.position();
  const QChar Own = Document.characterAt(At);
  return Own == START_OF_FRAME || Own == END_OF_FRAME || (At > 0 && Document.characterAt(At - 1) == END_OF_FRAME);
}

struct Range {
  int Position = 0;
  int Length = 0;
  QTextCharFormat Format;
};

struct CoverBlock {
  QTextBlock Block;
  bool IsInTable = false;
};

bool is_in_table(const QTextBlock& Block) { return QTextCursor(Block).currentTable() != nullptr; }

std::vector<Range> ranges_of(const QTextBlock& Block) {
  std::vector<Range> Ranges;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (Fragment.isValid()) Ranges.push_back({Fragment.position(), Fragment.length(), Fragment.charFormat()});
  }
  return Ranges;
}

void write_char_format(QTextDocument& Document, const Range& Where, const QTextCharFormat& Format) {
  QTextCursor Cursor(&Document);
  Cursor.setPosition(Where.Position);
  Cursor.setPosition(Where.Position + Where.Length, QTextCursor::KeepAnchor);
  Cursor.setCharFormat(Format);
}

void write_point_size(QTextDocument& Document, const Range& Where, double PointSize) {
  QTextCharFormat Format = Where.Format;
  Format.clearProperty(QTextFormat::FontPixelSize);
  Format.clearProperty(QTextFormat::FontSizeAdjustment);
  Format.setFontPointSize(PointSize);
  write_char_format(Document, Where, Format);
}

// Margins are written in whole pixels, as the stored text keeps them: the cover measures the
// same after the proposal is opened again, and the fit finds nothing more to do.
double whole_px(double Margin) { return std::round(Margin); }

void write_block_margins(const QTextBlock& Block, double Top, double Bottom) {
  QTextBlockFormat Format = Block.blockFormat();
  Format.setTopMargin(whole_px(Top));
  Format.setBottomMargin(whole_px(Bottom));
  QTextCursor(Block).setBlockFormat(Format);
}

// The fragment's explicit point size, or the document's default size (negative for a default
// font sized in pixels, which then keeps such text out of every rule).
double current_size(const QTextCharFormat& Format, double DefaultSize) {
  const double Own = Format.hasProperty(QTextFormat::FontPointSize) ? Format.fontPointSize() : 0.0;
  return Own == 0.0 ? DefaultSize : Own;
}

// The cover's blocks in document order, table cells included, gathered before anything changes.
std::vector<CoverBlock> cover_blocks(const QTextDocument& Document) {
  const int CoverEnd = print_layout::cover_end_position(Document);
  std::vector<CoverBlock> Blocks;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid() && Block.position() < CoverEnd;
       Block = Block.next())
    Blocks.push_back({Block, is_in_table(Block)});
  return Blocks;
}

std::vector<Range> image_ranges(const QTextBlock& Block) {
  std::vector<Range> Images;
  for (const Range& Each : ranges_of(Block)) {
    if (Each.Format.isImageFormat()) Images.push_back(Each);
  }
  return Images;
}

void scale_cover(QTextDocument& Document, double ImageScale, double TypeScale) {
  const double DefaultSize = Document.defaultFont().pointSizeF();
  for (const CoverBlock& Item : cover_blocks(Document)) {
    for (const Range& Each : ranges_of(Item.Block)) {
      if (Each.Format.isImageFormat()) {
        QTextImageFormat Image = Each.Format.toImageFormat();
        const auto [Width, Height] = image_size(Document, Image);
        if (Width <= 0 || Height <= 0) continue;
        Image.setWidth(std::max(Width * ImageScale, MIN_IMAGE_SIDE_PX));
        Image.setHeight(std::max(Height * ImageScale, MIN_IMAGE_SIDE_PX));
        write_char_format(Document, Each, Image);
        continue;
      }
      const double Current = current_size(Each.Format, DefaultSize);
      if (Current > MIN_COVER_POINT_SIZE)
        write_point_size(Document, Each, std::max(Current * TypeScale, MIN_COVER_POINT_SIZE));
    }
    const QTextBlockFormat Format = Item.Block.blockFormat();
    write_block_margins(Item.Block, Format.topMargin() * ImageScale, Format.bottomMargin() * ImageScale);
  }
}

double shrink_cover(QTextDocument& Document, const QSizeF& ContentSize, double Height) {
  const double Available = ContentSize.height() * FIT_SAFETY;
  for (int Step = 0; Step < MAX_FIT_STEPS; ++Step) {
    if (Height <= Available) break;
    const double Ratio = std::max(Available / Height, MIN_STEP_SCALE);
    scale_cover(Document, Ratio, std::sqrt(Ratio));
    Height = cover_height_px(Document, ContentSize.width());
  }
  return Height;
}

bool grow_cover_step(QTextDocument& Document, double ImageScale, double TypeScale, double ContentWidthPx) {
  bool IsChanged = false;
  const double DefaultSize = Document.defaultFont().pointSizeF();
  for (const CoverBlock& Item : cover_blocks(Document)) {
    // Pictures and spacing inside a table would widen the cells rather than fill the page.
    if (!Item.IsInTable) {
      std::vector<std::pair<Range, std::pair<double, double>>> Pictures;
      double LineWidth = 0.0;
      for (const Range& Each : image_ranges(Item.Block)) {
        const auto Size = image_size(Document, Each.Format.toImageFormat());
        if (Size.first <= 0 || Size.second <= 0) continue;
        Pictures.emplace_back(Each, Size);
        LineWidth += Size.first;
      }
      if (!Pictures.empty()) {
        const double Scale = std::min(ImageScale, ContentWidthPx * FIT_SAFETY / std::max(LineWidth, 1.0));
        if (Scale > 1.001) {
          for (const auto& [Each, Size] : Pictures) {
            QTextImageFormat Image = Each.Format.toImageFormat();
            Image.setWidth(Size.first * Scale);
            Image.setHeight(Size.second * Scale);
            write_char_format(Document, Each, Image);
          }
          IsChanged = true;
        }
      }
    }
    for (const Range& Each : ranges_of(Item.Block)) {
      if (Each.Format.isImageFormat()) continue;
      const double Current = current_size(Each.Format, DefaultSize);
      const double Grown = std::min(Current * TypeScale, std::max(Current, MAX_COVER_POINT_SIZE));
      if (Grown <= Current + 0.05) continue;
      write_point_size(Document, Each, numbers::round_half_even(Grown, 1));
      IsChanged = true;
    }
    if (!Item.IsInTable) {
      const QTextBlockFormat Format = Item.Block.blockFormat();
      if (Format.topMargin() > 0 || Format.bottomMargin() > 0) {
        write_block_margins(Item.Block, Format.topMargin() * ImageScale, Format.bottomMargin() * ImageScale);
        IsChanged = true;
      }
    }
  }
  return IsChanged;
}

// The table of the root frame that ends straight before Block, when one does.
QTextTable* table_ending_before(const QTextDocument& Document, const QTextBlock& Block) {
  const QTextBlock Previous = Block.previous();
  if (!Previous.isValid() || !is_in_table(Previous)) return nullptr;
  QTextFrame* Frame = QTextCursor(Previous).currentTable();
  while (Frame != nullptr && Frame->parentFrame() != Document.rootFrame()) Frame = Frame->parentFrame();
  return qobject_cast<QTextTable*>(Frame);
}

// A cover made of tables only keeps the free height below its last table, which counts as the
// cover's. False when it holds no table.
bool keep_below_last_table(QTextDocument& Document, double ExtraPx) {
  QTextTable* Last = nullptr;
  for (const CoverBlock& Item : cover_blocks(Document)) {
    if (!Item.IsInTable) continue;
    QTextFrame* Frame = QTextCursor(Item.Block).currentTable();
    while (Frame != nullptr && Frame->parentFrame() != Document.rootFrame()) Frame = Frame->parentFrame();
    if (auto* Table = qobject_cast<QTextTable*>(Frame)) Last = Table;
  }
  if (Last == nullptr) return false;
  QTextTableFormat Format = Last->format();
  Format.setBottomMargin(std::floor(Format.bottomMargin() + ExtraPx));
  Last->setFormat(Format);
  return true;
}

// Adds an equal share of the free height to each gap between the cover's top-level paragraphs,
// on top of the gap the layout really leaves (the larger of the two collapsing margins). A cover
// of one such paragraph keeps the height it lacks to reach the band (ShortPx) below it, which
// counts as the cover's: grown again at every opening, it would otherwise never stop growing.
// Shares are whole pixels, rounded down, so the cover never ends above the band.
bool spread_cover(QTextDocument& Document, double ExtraPx, double ShortPx) {
  std::vector<QTextBlock> Blocks;
  for (const CoverBlock& Item : cover_blocks(Document)) {
    if (!Item.IsInTable && !is_frame_edge(Document, Item.Block)) Blocks.push_back(Item.Block);
  }
  if (ExtraPx <= 1.0) return false;
  // Space kept below the cover takes only what brings it into the band: the page's own layout
  // moves whatever reaches past the page's foot to the next page, with the break after it.
  const double BelowPx = std::ceil(ShortPx) + 1.0;
  if (Blocks.empty()) return keep_below_last_table(Document, BelowPx);
  if (Blocks.size() == 1) {
    QTextBlockFormat Format = Blocks.front().blockFormat();
    Format.setBottomMargin(std::floor(print_layout::own_bottom_margin(Format) + BelowPx));
    QTextCursor(Blocks.front()).setBlockFormat(Format);
    return true;
  }
  const double Share = ExtraPx / double(Blocks.size() - 1);
  for (std::size_t Index = 1; Index < Blocks.size(); ++Index) {
    const QTextBlock& Block = Blocks[Index];
    const QTextBlock Previous = Block.previous();
    // A paragraph that follows a table's last cell straight away stands where the table's bottom
    // margin puts it: the layout keeps none of its own top margin there, so the gap's share goes
    // to the table. Given to the paragraph it would show nowhere, and the cover would stay short
    // of the band and grow again at the next fit.
    if (QTextTable* Table = table_ending_before(Document, Block)) {
      QTextTableFormat Format = Table->format();
      Format.setBottomMargin(std::floor(Format.bottomMargin() + Share));
      Table->setFormat(Format);
      continue;
    }
    const double PreviousBottom =
        Previous.isValid() && !is_in_table(Previous) ? Previous.blockFormat().bottomMargin() : 0.0;
    QTextBlockFormat Format = Block.blockFormat();
    Format.setTopMargin(std::floor(std::max(PreviousBottom, Format.topMargin()) + Share));
    QTextCursor(Block).setBlockFormat(Format);
  }
  return true;
}

double grow_cover(QTextDocument& Document, const QSizeF& ContentSize, double Height) {
  const double Available = ContentSize.height() * FIT_SAFETY;
  const double Floor = ContentSize.height() * FILL_MIN_RATIO;
  double TypeBudget = MAX_COVER_TYPE_SCALE;
  double ImageBudget = MAX_IMAGE_GROW_SCALE;
  for (int Step = 0; Step < MAX_FIT_STEPS; ++Step) {
    if (Height >= Floor || Height <= 0) break;
    const double Ratio = std::min(Available / Height, MAX_GROW_STEP_SCALE);
    const double ImageScale = std::min(Ratio, ImageBudget);
    const double TypeScale = std::min(std::sqrt(Ratio), TypeBudget);
    if (ImageScale <= 1.001 && TypeScale <= 1.001) break;
    if (!grow_cover_step(Document, ImageScale, TypeScale, ContentSize.width())) break;
    // Charged with the step's factors even where the width cap or the ceiling held growth back.
    ImageBudget = std::max(ImageBudget / ImageScale, 1.0);
    TypeBudget = std::max(TypeBudget / TypeScale, 1.0);
    const double Previous = Height;
    Height = cover_height_px(Document, ContentSize.width());
    if (Height <= Previous + 0.5) break;
  }
  if (Height > Available) Height = shrink_cover(Document, ContentSize, Height);
  if (Height < Floor && spread_cover(Document, Available - Height, Floor - Height))
    Height = cover_height_px(Document, ContentSize.width());
  return Height;
}

}  // namespace

QSizeF content_size_px(double PageWidthCm, double PageHeightCm, double LeftCm, double RightCm, double TopCm,
                       double BottomCm, double HeaderFooterCm) {
  const double WidthCm = std::max(PageWidthCm - LeftCm - RightCm, 1.0);
  const double HeightCm = std::max(PageHeightCm - TopCm - BottomCm - HeaderFooterCm, 1.0);
  return {WidthCm * PX_PER_CM, HeightCm * PX_PER_CM};
}

std::unique_ptr<QTextDocument> cover_measuring_clone(const QTextDocument& Document, double ContentWidthPx) {
  if (print_layout::cover_page_count(Document) == 0) return nullptr;
  // The cover's text, its settings and the pictures it shows, as a whole copy takes them over.
  std::unique_ptr<QTextDocument> Clone = document_clone::clone_up_to(Document, print_layout::cover_end_position(Document));
  // Laid out like the printed text area.
  document_clone::lay_out_as_text_area(*Clone, QSizeF(ContentWidthPx, MEASURE_PAGE_HEIGHT_PX));
  return Clone;
}

double cover_height_px(const QTextDocument& Document, double ContentWidthPx) {
  const std::unique_ptr<QTextDocument> Clone = cover_measuring_clone(Document, ContentWidthPx);
  if (!Clone) return 0.0;
  // The cover ends where it ends in the document: the copy holds nothing after it to tell.
  const int CoverEnd = print_layout::cover_end_position(Document);
  QAbstractTextDocumentLayout* Layout = Clone->documentLayout();
  double Bottom = 0.0;
  for (QTextBlock Block = Clone->firstBlock(); Block.isValid() && Block.position() < CoverEnd; Block = Block.next()) {
    if (QTextTable* Table = QTextCursor(Block).currentTable()) {
      Bottom = std::max(Bottom, Layout->blockBoundingRect(Block).bottom());
      Bottom = std::max(Bottom, Layout->frameBoundingRect(Table).bottom());
      continue;
    }
    // The space a paragraph keeps below it is the cover's too: the next paragraph starts below
    // it, and after the last one nothing else prints on page 1 (the layout pass takes it away
    // from the last one while it lays the pages out, so that the next page starts at its top).
    Bottom = std::max(Bottom,
                      Layout->blockBoundingRect(Block).bottom() + print_layout::own_bottom_margin(Block.blockFormat()));
  }
  return Bottom;
}

std::pair<double, double> image_size(const QTextDocument& Document, const QTextImageFormat& Format) {
  const double Width = Format.width();
  const double Height = Format.height();
  if (Width > 0 && Height > 0) return {Width, Height};
  const QVariant Resource = Document.resource(QTextDocument::ImageResource, QUrl(Format.name()));
  QSizeF Natural;
  if (Resource.typeId() == QMetaType::QImage) Natural = Resource.value<QImage>().size();
  else if (Resource.typeId() == QMetaType::QPixmap) Natural = Resource.value<QPixmap>().size();
  if (Natural.isEmpty() || Natural.width() <= 0) return {Width, Height};
  if (Width > 0) return {Width, Width * Natural.height() / Natural.width()};
  if (Height > 0) return {Height * Natural.width() / Natural.height(), Height};
  return {Natural.width(), Natural.height()};
}

bool fit_cover_to_page(QTextDocument& Document, const std::optional<QSizeF>& ContentSize, QTextCursor* Cursor) {
  if (!ContentSize || ContentSize->height() <= 0 || ContentSize->width() <= 0) return false;
  const double Available = ContentSize->height() * FIT_SAFETY;
  const double Floor = ContentSize->height() * FILL_MIN_RATIO;
  const double Height = cover_height_px(Document, ContentSize->width());
  if (Height <= 0 || (Floor <= Height && Height <= Available)) return false;
  const int RevisionBefore = Document.revision();
  QTextCursor Own(&Document);
  QTextCursor& Edit = Cursor != nullptr ? *Cursor : Own;
  {
    const EditBlockGuard Guard(Edit);
    if (Height > Available) {
      shrink_cover(Document, *ContentSize, Height);
    } else {
      grow_cover(Document, *ContentSize, Height);
    }
  }
  return Document.revision() != RevisionBefore;
}

bool fit_cover_to_one_page(QTextDocument& Document, const std::optional<QSizeF>& ContentSize, QTextCursor* Cursor) {
  return fit_cover_to_page(Document, ContentSize, Cursor);
}

}  // namespace qz::cover_fit
