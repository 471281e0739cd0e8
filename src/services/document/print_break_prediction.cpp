#include "services/document/print_break_prediction.h"

#include "core/qt_connect.h"

#include "services/document/edit_block.h"
#include "services/document/picture_fit.h"
#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace qz::print_layout::detail {
namespace {

// The spacer line of a table laid out alone, as first made: one layout unit tall.
QTextBlockFormat spacer_line() {
  QTextBlockFormat Line;
  Line.setLineHeight(1.0 / 64.0, QTextBlockFormat::FixedHeight);
  return Line;
}

// The first table of Scratch, found through its blocks: while a change is under way the frames of
// the copy it put in are not among the root frame's children yet.
QTextTable* table_put_in(QTextDocument& Scratch) {
  for (QTextBlock Block = Scratch.begin(); Block.isValid(); Block = Block.next()) {
    if (auto* Table = qobject_cast<QTextTable*>(Scratch.objectForFormat(Block.charFormat()))) return Table;
  }
  return nullptr;
}

void clear_table_break(QTextTable& Table) {
  QTextTableFormat Own = Table.format();
  if (!Own.hasProperty(QTextFormat::PageBreakPolicy)) return;
  Own.clearProperty(QTextFormat::PageBreakPolicy);
  Own.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  Table.setFormat(Own);
}

// The key under which a copy's place without any of the rule's spaces is kept: no key of spaces
// is written so, and the key of spaces given starts so.
const QByteArray& unspaced_key() {
  static const QByteArray Key("=");
  return Key;
}

}  // namespace

PagePrediction::PagePrediction(const QTextDocument& Document, const std::vector<RootItem>& Items, const PageBand& Band,
                               RehearsedTables& Kept)
    : layout_(*Document.documentLayout()), items_(Items), shapes_(Items.size()), tables_(Items.size()),
      tables_measured_(Items.size(), 0), tables_laid_out_(Items.size()), kept_ends_(Items.size(), {0, 0.0}), pictures_(Items.size()),
      placed_(Items.size(), false),
      rows_settled_(Items.size(), {0, false}), kept_(Kept), band_(Band) {
  static std::atomic<unsigned long> Serials{0};
  serial_ = ++Serials;
  // As the picture rule bounds how far a page's bottom moves with the page's number, and a
  // pixel more.
  picture_slack_ = picture_slack(Document, Band) + 1.0;
  const QPaintDevice* Device = layout_.paintDevice();
  scale_ = Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
  // The layout cuts the page's height to its unit: its pages start at whole multiples of that,
  // so a table placed alone on the first page of its copy stands as on any page only when its place
  // on its page is told from those starts.
  page_height_ = cut_to_layout_units(Band.Height);
  top_margin_ = to_layout_units(Band.Top);
  bottom_margin_ = to_layout_units(Band.Bottom);
}

BlockPlace PagePrediction::laid_out(std::size_t Item) const {
  if (qobject_cast<const QTextTable*>(items_[Item].Frame) != nullptr) {
    // Where the part of it that stays on one page ends is read from its rows: once a layout.
    auto& [Read, Place] = tables_laid_out_[Item];
    if (Read == layout_number_) return Place;
    const QRectF Box = layout_.frameBoundingRect(items_[Item].Frame);
    const LayoutUnits Top = to_layout_units(Box.top());
    Place = {Top, to_layout_units(kept_end(Item)), Top + to_layout_units(Box.height()) - 1};
    Read = layout_number_;
    return Place;
  }
  const QTextBlock& Block = items_[Item].Block;
  const LayoutUnits Top = to_layout_units(layout_.blockBoundingRect(Block).top());
  const QTextLayout* Lines = Block.layout();
  if (Lines->lineCount() == 0) return {Top, Top, Top};
  const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
  return {Top, Top + to_layout_units(Lines->lineAt(0).y()), Top + to_layout_units(Last.y()),
          to_layout_units(Last.height())};
}

std::optional<std::vector<BlockPlace>> PagePrediction::place(std::size_t First, std::size_t Last,
                                                             const std::vector<std::size_t>& Breaks,
                                                             std::optional<LayoutUnits> PageInFront,
                                                             std::vector<LayoutUnits>* LastLinePages,
                                                             PictureSizes* Pictures) {
  if (Last >= items_.size()) return std::nullopt;
  std::optional<Placing> Going = start_placing(First, Breaks, PageInFront, Pictures);
  if (!Going) return std::nullopt;
  if (LastLinePages != nullptr) LastLinePages->clear();
  Going->Places.reserve(Last - First + 1);
  place_further(*Going, Last, Breaks, LastLinePages, Pictures);
  return std::move(Going->Places);
}

std::optional<PagePrediction::Placing> PagePrediction::start_placing(std::size_t First,
                                                                     const std::vector<std::size_t>& Breaks,
                                                                     std::optional<LayoutUnits> PageInFront,
                                                                     PictureSizes* Pictures) {
  if (First == 0 || First >= items_.size() || page_height_ <= 0) return std::nullopt;
  const PictureRule Rule = Pictures != nullptr ? Pictures->Rule : PictureRule::Stops;
  const Shape* Before = Rule == PictureRule::Stops ? shape(First - 1) : laid_shape(First - 1);
  if (Before == nullptr) return std::nullopt;
  const BlockPlace Previous = laid_out(First - 1);
  const QTextLayout* PreviousLines = items_[First - 1].Block.layout();
  const LayoutUnits LastLine = Previous.Top + to_layout_units(PreviousLines->lineAt(PreviousLines->lineCount() - 1).y());
  Placing Going;
  Going.Next = First;
  // Where the text runs on: the layout reads the page of every line from there, also where a
  // line's height runs on past its page. A page break starts from the page the last line in front
  // stands on.
  // The empty line the layout keeps after a table may stand lower in its box than the box's top
  // (down to a page's foot, say), and what follows starts where its box ends all the same: its
  // top and the line's height. So a page break behind it starts from the page its box is on, not
  // from the page the layout moved its line on to.
  const bool IsEmptyAfterTable = First >= 2 && items_[First - 2].Frame != nullptr && items_[First - 1].Block.length() <= 1;
  const LayoutUnits Ends = IsEmptyAfterTable ? Previous.Top : LastLine;
  Going.Y = Ends + Before->Lines.back().second;
  const bool IsBrokenFirst = !Breaks.empty() && Breaks.front() == First;
  Going.LastLinePage = PageInFront && IsBrokenFirst ? *PageInFront : page_at(Ends);
  // Worked out with the breaks before it, the item in front may stand elsewhere than the layout
  // has it: its break starts the page after PageInFront at its top.
  if (PageInFront && IsBrokenFirst) Going.Y = std::min(Going.Y, (*PageInFront + 1) * page_height_ + top_margin_);
  // Right behind a table whose box ends on a later page than the lines in front, the layout may go
  // on from the page the box ends on (see Placing and goes_on_from_box_end).
  if (!(PageInFront && IsBrokenFirst)) {
    std::size_t Table = First - 1;
    while (Table > 0 && items_[Table].Frame == nullptr && First - Table < 4) --Table;
    if (items_[Table].Frame != nullptr && goes_on_from_box_end(Table)) {
      const LayoutUnits BoxEndPage = page_at(laid_out(Table).LastLine);
      if (BoxEndPage > Going.LastLinePage) Going.LastLinePage = Going.BoxEndPage = BoxEndPage;
    }
  }
  Going.BottomMargin = Before->BottomMargin;
  return Going;
}

std::optional<bool> PagePrediction::share_a_page_opened(std::size_t First, std::size_t Last, bool SizesPictures,
                                                        bool ToLastLine) {
  if (First == 0 || Last < First || Last >= items_.size() || page_height_ <= 0) return std::nullopt;
  // Nothing in front: the break opens the page after the first, from its top margin.
  Placing Going;
  Going.Next = First;
  const std::vector<std::size_t> Breaks{First};
  // A lone picture gets the size the picture rule gives it where it then stands, as the walk gives
  // it once the break is set: under the headings, smaller where it would not fit there at its own.
  PictureSizes Sizes;
  Sizes.Rule = PictureRule::Decides;
  place_further(Going, Last, Breaks, nullptr, SizesPictures ? &Sizes : nullptr);
  if (Going.Places.size() != Last - First + 1) return std::nullopt;
  return page_at(Going.Places.front().Top) ==
         page_at(ToLastLine ? Going.Places.back().LastLine : Going.Places.back().FirstLine);
}

bool PagePrediction::goes_on_from_box_end(std::size_t Table) const {
  if (Table + 1 >= items_.size() || !items_[Table + 1].Block.isValid()) return false;
  const QTextLayout* Lines = items_[Table + 1].Block.layout();
  return Lines != nullptr && Lines->lineCount() > 0 && Lines->lineAt(0).y() == 0;
}

void PagePrediction::place_further(Placing& Going, std::size_t Last, const std::vector<std::size_t>& Breaks,
                                   std::vector<LayoutUnits>* LastLinePages, PictureSizes* Pictures) {
  const PictureRule Rule = Pictures != nullptr ? Pictures->Rule : PictureRule::Stops;
  std::vector<BlockPlace>& Places = Going.Places;
  LayoutUnits& Y = Going.Y;
  LayoutUnits& LastLinePage = Going.LastLinePage;
  const auto page_in_front = [&](std::size_t) { return LastLinePage; };
  const auto stop = [&Going] { Going.IsStopped = true; };
  for (; !Going.IsStopped && Going.Next <= std::min(Last, items_.size() - 1); ++Going.Next) {
    const std::size_t Item = Going.Next;
    const bool IsBroken = Going.NextBreak < Breaks.size() && Breaks[Going.NextBreak] == Item;
    if (items_[Item].Frame != nullptr) {
      // Y is where the paragraph in front ends.
      std::optional<TablePlace> Table;
      if (IsBroken) {
        ++Going.NextBreak;
        Table = place_broken_table(Item, page_in_front(Item) + 1, Pictures);
      } else {
        Table = place_table(Item, Y, Pictures);
      }
      if (!Table) return stop();
      Places.push_back({Table->Top, Table->Top + Table->KeptEnd, Table->Top + Table->Height - 1});
      note_placed(Item);
      LastLinePage = page_at(Table->Top + Table->Height - 1);
      // Where the layout has the table, it tells from which page it goes on behind it.
      const BlockPlace Laid = laid_out(Item);
      Going.BoxEndPage = Laid.Top == Table->Top && Laid.LastLine == Table->Top + Table->Height - 1 &&
                                 goes_on_from_box_end(Item)
                             ? LastLinePage
                             : -1;
      if (LastLinePages != nullptr) LastLinePages->push_back(LastLinePage);
      if (!Table->NextOffset) {
        ++Going.Next;
        return stop();
      }
      Going.AfterTable = Table->Top + *Table->NextOffset;
      Going.IsAfterTable = true;
      continue;
    }
    const std::optional<int> Picture =
        Rule == PictureRule::Decides ? picture_of(Item) : std::optional<int>();
    const Shape* Here = Picture ? picture_shape(Item, 0) : Rule == PictureRule::AsLaidOut ? laid_shape(Item) : shape(Item);
    if (Here == nullptr) return stop();
    if (IsBroken) {
      ++Going.NextBreak;
      // The break opens the page after the one the last line in front stands on, unless the line
      // spacing after that line ran on past that page's top already (a picture's proportional
      // share at a page's foot): the text then goes on from there.
      Y = std::max(Y, (page_in_front(Item) + 1) * page_height_ + top_margin_);
    } else if (Going.IsAfterTable) {
      Y = Going.AfterTable;
    }
    // A page opened by a break has the margin on top too.
    if (IsBroken || !Going.IsAfterTable) {
      const double Margin = std::max(Here->TopMargin, Going.BottomMargin);
      if (Margin > 0) Y += cut_to_layout_units(Margin * scale_);
    }
    Going.IsAfterTable = false;
    const LayoutUnits TopY = Y;
    BlockPlace Place = lay_lines(*Here, Y, Going.BoxEndPage);
    if (Picture) {
      // The size the walk gives it there, unless it gave it one already.
      const auto Given = Pictures->Scales.find(Item);
      const std::optional<double> Scale =
          Given != Pictures->Scales.end() ? Given->second : rule_scale(Item, Place, IsBroken, TopY);
      if (!Scale) return stop();
      Pictures->OwnHeights[Item] = Here->FirstLineHeight;
      if (*Scale != 0) {
        Here = picture_shape(Item, *Scale);
        if (Here == nullptr) return stop();
        Y = TopY;
        Place = lay_lines(*Here, Y, Going.BoxEndPage);
      }
      Pictures->Scales[Item] = *Scale;
      Pictures->Places[Item] = Place;
    } else if (Rule == PictureRule::Stops && Here->IsLonePicture && !keeps_its_size(Place)) {
      return stop();
    }
    Going.BottomMargin = Here->BottomMargin;
    Places.push_back(Place);
    note_placed(Item);
    // The layout goes on from the page the table's box ends on, not from a page of lines above it,
    // until the lines reach that page: the break of a heading right behind the empty line after a
    // table that ends a few pixels into a page starts the page after that one.
    LastLinePage = page_at(Place.LastLine);
    if (Going.BoxEndPage > LastLinePage) {
      LastLinePage = Going.BoxEndPage;
    } else {
      Going.BoxEndPage = -1;
    }
    if (LastLinePages != nullptr) LastLinePages->push_back(LastLinePage);
  }
}

BlockPlace PagePrediction::lay_lines(const Shape& Here, LayoutUnits& Y, LayoutUnits BoxEndPage) const {
  BlockPlace Place{Y, Y, Y};
  bool IsFirst = true;
  for (const auto& [Fits, Advances] : Here.Lines) {
    // A line that would start in a page's top margin starts below it.
    Y = std::max(Y, page_at(Y) * page_height_ + top_margin_);
    // Behind a table whose box ends on a later page, a line is moved on only past that page's
    // foot: the layout keeps a heading there that starts 2 px above its own page's foot.
    const LayoutUnits Page = std::max(page_at(Y), BoxEndPage);
    if (Y + Fits > (Page + 1) * page_height_ - bottom_margin_ && page_height_ - top_margin_ - bottom_margin_ >= Fits)
      Y = (Page + 1) * page_height_ + top_margin_;
    if (std::exchange(IsFirst, false)) Place.FirstLine = Y;
    Place.LastLine = Y;
    Place.LastLineHeight = Fits;
    Y += Advances;
  }
  return Place;
}

std::optional<double> PagePrediction::rule_scale(std::size_t Item, const BlockPlace& OwnPlace, bool IsBroken,
                                                 LayoutUnits Y) {
  const QTextBlock& Block = items_[Item].Block;
  // After a break it opens its page; a picture taller than a page fits on none.
  if (IsBroken || page_break_before(Block.blockFormat()) || page_break_after(item_format(items_[Item - 1])) ||
      page_at(OwnPlace.FirstLine) != page_at(OwnPlace.Top) + 1)
    return 0.0;
  const Shape* Own = picture_shape(Item, 0);
  if (Own == nullptr) return std::nullopt;
  for (const double Scale : picture_scales(Block, double(OwnPlace.Top) / 64.0, Own->FirstLineHeight, band_)) {
    const Shape* Smaller = picture_shape(Item, Scale);
    if (Smaller == nullptr) return std::nullopt;
    LayoutUnits TryY = Y;
    const BlockPlace Place = lay_lines(*Smaller, TryY);
    if (page_at(Place.FirstLine) == page_at(Place.Top)) return Scale;
  }
  return 0.0;
}

std::optional<std::pair<double, BlockPlace>> PagePrediction::first_staying(std::size_t Item, LayoutUnits Top,
                                                                           const std::vector<double>& Scales) {
  for (const double Scale : Scales) {
    const Shape* Smaller = picture_shape(Item, Scale);
    if (Smaller == nullptr) return std::nullopt;
    LayoutUnits Y = Top;
    const BlockPlace Place = lay_lines(*Smaller, Y);
    if (page_at(Place.FirstLine) == page_at(Place.Top)) return std::pair(Scale, Place);
  }
  const Shape* Own = picture_shape(Item, 0);
  if (Own == nullptr) return std::nullopt;
  LayoutUnits Y = Top;
  return std::pair(0.0, lay_lines(*Own, Y));
}

bool PagePrediction::takes_the_same_room(std::size_t Item, double Scale, double Other) {
  const Shape* One = picture_shape(Item, Scale);
  const Shape* Another = picture_shape(Item, Other);
  return One != nullptr && Another != nullptr && One->Lines == Another->Lines;
}

bool PagePrediction::gives_the_same_size(std::size_t Item, double Scale, double Other) const {
  if (Scale == Other) return true;
  const QTextBlock& Block = items_[Item].Block;
  auto* Document = const_cast<QTextDocument*>(Block.document());
  QTextObjectInterface* Handler = layout_.handlerForObject(QTextFormat::ImageObject);
  if (Handler == nullptr) return false;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid() || !Fragment.charFormat().isImageFormat()) continue;
    // The size the layout asks for, in its own units.
    const auto laid_out_size = [&](double At) {
      QTextCharFormat Format = Fragment.charFormat();
      if (At > 0) {
        Format.setProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY, At);
      } else {
        Format.clearProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY);
      }
      const QSizeF Size = Handler->intrinsicSize(Document, Fragment.position(), Format);
      return std::pair(to_layout_units(Size.width()), to_layout_units(Size.height()));
    };
    return laid_out_size(Scale) == laid_out_size(Other);
  }
  return false;
}

double PagePrediction::scale_now(std::size_t Item) const {
  const QTextBlock& Block = items_[Item].Block;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (Fragment.isValid() && Fragment.charFormat().isImageFormat())
      return Fragment.charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY);
  }
  return 0;
}

const PagePrediction::Shape* PagePrediction::laid_shape(std::size_t Item) {
  if (items_[Item].Frame != nullptr || !has_sized_picture(items_[Item].Block)) return shape(Item);
  return picture_shape(Item, scale_now(Item));
}

const PagePrediction::Shape* PagePrediction::picture_shape(std::size_t Item, double Scale) {
  const auto Key = std::pair(Item, Scale);
  if (const auto Known = picture_shapes_.find(Key); Known != picture_shapes_.end())
    return Known->second ? &*Known->second : nullptr;
  std::optional<Shape>& Made = picture_shapes_[Key];
  const RootItem& Here = items_[Item];
  const bool IsAfterTable = Item > 0 && items_[Item - 1].Frame != nullptr;
  bool HasPictures = false;
  if (scale_now(Item) == Scale) {
    Made = shape_of(Here, IsAfterTable, HasPictures, true, true);
    return Made ? &*Made : nullptr;
  }
  const std::optional<int> Picture = picture_of(Item);
  if (!Picture) return nullptr;
  // Laid out alone, in a document of its own with the page, the margins, the paint device, the
  // settings, the picture fitting and the pictures of this one.
  std::unique_ptr<QTextDocument>& Scratch = picture_scratch_[Item];
  const QTextDocument& Source = *Here.Block.document();
  if (!Scratch) {
    Scratch = scratch_like(Source);
    QTextCursor Copy(const_cast<QTextDocument*>(&Source));
    Copy.setPosition(Here.Block.position());
    Copy.setPosition(Here.Block.position() + Here.Block.length() - 1, QTextCursor::KeepAnchor);
    for (auto It = Here.Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().isImageFormat()) continue;
      const QUrl Name(Fragment.charFormat().toImageFormat().name());
      const QVariant Image = Source.resource(QTextDocument::ImageResource, Name);
      if (Image.isValid()) Scratch->addResource(QTextDocument::ImageResource, Name, Image);
    }
    QTextCursor At(Scratch.get());
    const EditBlockGuard Guard(At);
    At.insertFragment(QTextDocumentFragment(Copy));
    QTextBlockFormat Format = Here.Block.blockFormat();
    Format.clearProperty(QTextFormat::PageBreakPolicy);
    Format.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
    QTextCursor(Scratch->begin()).setBlockFormat(Format);
  }
  const int Offset = *Picture - Here.Block.position();
  {
    QTextCursor At(Scratch->begin());
    At.setPosition(Scratch->begin().position() + Offset);
    At.setPosition(Scratch->begin().position() + Offset + 1, QTextCursor::KeepAnchor);
    QTextCharFormat Format = At.charFormat();
    if (!Format.isImageFormat()) return nullptr;
    if (Scale > 0) {
      Format.setProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY, Scale);
    } else {
      Format.clearProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY);
    }
    At.setCharFormat(Format);
  }
  Scratch->pageCount();
  QTextBlockFormat Format = Here.Block.blockFormat();
  const RootItem Alone{Scratch->begin(), nullptr};
  Made = shape_of(Alone, IsAfterTable, HasPictures, true, lone_picture(Alone).has_value());
  if (Made) {
    // The margins are the paragraph's own.
    Made->TopMargin = Format.topMargin();
    Made->BottomMargin = Format.bottomMargin();
  }
  return Made ? &*Made : nullptr;
}

std::optional<std::vector<BlockPlace>> PagePrediction::place_all(std::size_t First, std::size_t Last,
                                                                 const std::vector<std::size_t>& Breaks,
                                                                 PictureSizes* Pictures) {
  std::optional<std::vector<BlockPlace>> Places = place(First, Last, Breaks, std::nullopt, nullptr, Pictures);
  if (Places && Places->size() != Last + 1 - First) Places.reset();
  return Places;
}

bool PagePrediction::stands_as_laid_out(const BlockPlace& Place, std::size_t Item) const {
  const BlockPlace Laid = laid_out(Item);
  if (Place == Laid) return true;
  // The empty line the layout keeps after a table prints nothing and moves nothing after it when
  // the layout sends it on to the next page: only its box's top tells.
  const RootItem& Here = items_[Item];
  return Here.Frame == nullptr && Item > 0 && items_[Item - 1].Frame != nullptr && Here.Block.length() <= 1 &&
         Place.Top == Laid.Top;
}

std::size_t PagePrediction::agreeing(const std::vector<BlockPlace>& Places, std::size_t First) const {
  std::size_t Index = 0;
  while (Index < Places.size() && stands_as_laid_out(Places[Index], First + Index)) ++Index;
  return Index;
}

bool PagePrediction::agrees(const std::vector<BlockPlace>& Places, std::size_t First) const {
  for (std::size_t Index = 0; Index < Places.size(); ++Index)
    if (!stands_as_laid_out(Places[Index], First + Index)) return false;
  return true;
}

double PagePrediction::kept_end(std::size_t Item) const {
  auto& [Read, End] = kept_ends_[Item];
  if (Read != layout_number_) {
    const auto& Table = *qobject_cast<const QTextTable*>(items_[Item].Frame);
    End = kept_table_end(*Table.document(), Table, band_.Height, text_height());
    Read = layout_number_;
  }
  return End;
}

bool PagePrediction::rows_settled(std::size_t Item) {
  auto& [Read, IsSettled] = rows_settled_[Item];
  if (Read != layout_number_) {
    auto* Table = qobject_cast<QTextTable*>(items_[Item].Frame);
    IsSettled = Table == nullptr || rows_stand_as_spaced(*Table->document(), *Table);
    Read = layout_number_;
  }
  return IsSettled;
}

std::optional<TablePlace> PagePrediction::place_table(std::size_t Item, LayoutUnits Y, PictureSizes* Pictures) {
  const TableShape* Table = table_shape(Item);
  if (Table == nullptr || !Table->GapBefore || !Table->Asked) return std::nullopt;
  // Rows that stand otherwise than the rows rule leaves them stand as it spaces them wherever the
  // table goes; rows that stand so stand as now where the table stands as now on its page.
  const bool SpacesRows = Pictures != nullptr && Pictures->SpacesRows && !rows_settled(Item);
  const LayoutUnits Top = Y + *Table->GapBefore;
  const LayoutUnits Moved = Top - *Table->Asked;
  const LayoutUnits Page = page_at(Top);
  // Placed where its rows stand as the rule leaves them, the table keeps the spaces it has: spaces
  // an earlier placement of the same walk worked out for another place of it are not given.
  const auto as_spaced_now = [&](TablePlace Place) {
    if (Pictures != nullptr) Pictures->TableSpaces.erase(Item);
    return Place;
  };
  // Sent on by a break now, the table stands where it is asked only once laid out there.
  if (!SpacesRows && !Table->IsBroken && Moved % page_height_ == 0)
    return as_spaced_now(TablePlace{Table->Top + Moved, Table->KeptEnd, Table->NextOffset, Table->Height});
  // Whole on one page, and a pixel clear of its text's bottom, as the layout rounds margins.
  if (!SpacesRows && !Table->IsCrossing && Top >= Page * page_height_ + top_margin_ &&
      Top + Table->Height <= (Page + 1) * page_height_ - bottom_margin_ - 64)
    return as_spaced_now(TablePlace{Top, Table->KeptEnd, Table->NextOffset, Table->Height});
  const LayoutUnits OnPage = Top - Page * page_height_;
  const std::optional<TablePlace> Alone = Pictures != nullptr && Pictures->SpacesRows
                                              ? rehearsed_spaced(Item, OnPage, *Pictures)
                                              : rehearsed(Item, OnPage);
  if (!Alone) return std::nullopt;
  // The page rules read a table as it stands, without spaces: where it would break at its first
  // row of text, and a break before it keeps that row whole, they set the break, and the rows rule
  // spaces the table at the top of the next page. Only should those spaces send it on from here too
  // do the page rules take the break away again: the table then stands where they send it.
  if (Pictures != nullptr && Pictures->SpacesRows) {
    const std::optional<TablePlace> AsItStands = rehearsed_given(Item, OnPage, nullptr);
    const auto breaks_at_first_row = [&](const std::optional<TablePlace>& Place) {
      return Place && page_at(Place->Top + Place->KeptEnd) > page_at(Place->Top);
    };
    // A break brings the table together only where what it keeps together fits on a page.
    const auto is_kept_after_break = [&] {
      const std::optional<TablePlace> Broken = rehearsed_given(Item, AFTER_BREAK, nullptr);
      return Broken && !breaks_at_first_row(Broken);
    };
    // Behind headings the break goes before them, where what they keep together decides it.
    const auto is_own_heading = [&] {
      std::size_t InFront = Item;
      while (InFront > 0 && !prints(items_[InFront - 1])) --InFront;
      return InFront == 0 || !keeps_with_next(items_[InFront - 1]);
    };
    // A table that fits on a page is kept whole, where the spaces of the tables in front decide
    // whether it crosses one: the rows rule follows the page rules there.
    const bool IsLongerThanAPage = AsItStands && AsItStands->Height > page_height_ - top_margin_ - bottom_margin_;
    if (IsLongerThanAPage && page_at(AsItStands->Top) == 0 && breaks_at_first_row(AsItStands) && is_own_heading() &&
        is_kept_after_break()) {
      const RowSpaces Here = Pictures->TableSpaces.at(Item);
      const std::optional<TablePlace> Broken = rehearsed_spaced(Item, AFTER_BREAK, *Pictures);
      const std::optional<TablePlace> Given =
          Broken ? rehearsed_given(Item, OnPage, &Pictures->TableSpaces.at(Item)) : std::nullopt;
      if (!Given) {
        Pictures->TableSpaces.erase(Item);
        return std::nullopt;
      }
      if (page_at(Given->Top) == 0) {
        Pictures->TableSpaces[Item] = Here;
        return TablePlace{Top + AsItStands->Top - OnPage, AsItStands->KeptEnd, AsItStands->NextOffset,
                          AsItStands->Height};
      }
      return TablePlace{Top + Given->Top - OnPage, Given->KeptEnd, Given->NextOffset, Given->Height};
    }
  }
  // The layout may have moved the box on to the next page: where its rows do not fit under it.
  return TablePlace{Top + Alone->Top - OnPage, Alone->KeptEnd, Alone->NextOffset, Alone->Height};
}

std::optional<TablePlace> PagePrediction::place_broken_table(std::size_t Item, LayoutUnits Page, PictureSizes* Pictures) {
  const TableShape* Table = table_shape(Item);
  if (Table == nullptr) return std::nullopt;
  const bool IsSpaced = Pictures != nullptr && Pictures->SpacesRows;
  // A break before it now: it stands at the top of a page as it stands now. The spaces an
  // earlier placement of the same walk worked out for it where it stands without the break hold
  // only where it is the spaces given to the tables in front that push its first row of text on
  // to the next page: where the layout has it without the break, the tables in front as they
  // stand, that row stays on its page, so the page rules set no break there and the rows rule
  // spaces it where it stands, as a pass over the whole document does. Otherwise the break holds
  // and the table keeps the spaces it has.
  if (Table->IsBroken && (!IsSpaced || rows_settled(Item))) {
    if (IsSpaced && Pictures->TableSpaces.count(Item) != 0) {
      const auto breaks_at_first_row_as_laid_out = [&] {
        if (!Table->Asked) return true;
        const LayoutUnits OnPage = *Table->Asked - page_at(*Table->Asked) * page_height_;
        const std::optional<TablePlace> There = rehearsed_given(Item, OnPage, nullptr);
        return !There || page_at(There->Top + There->KeptEnd) > page_at(There->Top);
      };
      if (breaks_at_first_row_as_laid_out()) Pictures->TableSpaces.erase(Item);
    }
    return TablePlace{Table->Top - page_at(Table->Top) * page_height_ + Page * page_height_, Table->KeptEnd,
                      Table->NextOffset, Table->Height};
  }
  const std::optional<TablePlace> Alone =
      IsSpaced ? rehearsed_spaced(Item, AFTER_BREAK, *Pictures) : rehearsed(Item, AFTER_BREAK);
  if (!Alone) return std::nullopt;
  return TablePlace{Page * page_height_ + Alone->Top, Alone->KeptEnd, Alone->NextOffset, Alone->Height};
}

bool PagePrediction::holds_tables(std::size_t Item) const {
  const auto* Table = qobject_cast<const QTextTable*>(items_[Item].Frame);
  return Table != nullptr && !Table->childFrames().isEmpty();
}

bool PagePrediction::is_trusted(std::size_t Item, Rehearsal& Alone, const QTextTable& Source, const QByteArray& Spaces) {
  bool IsWordChecked = false;
  if (Alone.OnItsWord) {
    if (is_on_its_word_now(Alone)) return true;
    Alone.OnItsWord.reset();
    IsWordChecked = true;
  } else if (!Alone.IsWordTaken && Alone.Trusted.empty() && Source.childFrames().isEmpty()) {
    Alone.IsWordTaken = true;
    Alone.OnItsWord = std::pair(serial_, layout_number_);
    return true;
  }
  // What it answered on its word stands only as far as it passes: its places where it stands as
  // the table, its rows spaced where its rows do too.
  const auto drop_answers = [&Alone, IsWordChecked](bool IsPlaceKept) {
    if (!IsWordChecked) return;
    if (!IsPlaceKept) Alone.Places.clear();
    Alone.Spaced.clear();
  };
  auto Trusted = Alone.Trusted.find(Spaces);
  if (Trusted != Alone.Trusted.end()) return Trusted->second;
  // Laid out alone under the paragraph in front as the layout has it, the table must stand as
  // it does there: on that page, or sent on to the next as the layout sent it.
  const TableShape* Table = table_shape(Item);
  if (Table == nullptr) {
    drop_answers(false);
    return false;
  }
  bool IsTrusted = false;
  // Holding none of the rule's spaces, the copy stands there as it does once they are taken away:
  // its place without them is kept, so that asking for it costs the copy no layout of its own.
  const auto keep_unspaced = [&Alone](LayoutUnits OnPage, const std::optional<TablePlace>& Now) {
    if (Now && Alone.Spaces.isEmpty()) Alone.Places.try_emplace(std::pair{unspaced_key(), OnPage}, Now);
  };
  if (Table->IsBroken) {
    // After the break it stands at the top of a page, as laid out alone after one.
    const std::optional<TablePlace> Now = rehearse(Alone, AFTER_BREAK, Source, Spaces);
    keep_unspaced(AFTER_BREAK, Now);
    IsTrusted = Now && Now->Top == Table->Top - page_at(Table->Top) * page_height_ &&
                Now->KeptEnd == Table->KeptEnd && Now->NextOffset == Table->NextOffset;
  } else {
    if (!Table->Asked) {
      drop_answers(false);
      return false;
    }
    const LayoutUnits AskedOnPage = *Table->Asked - page_at(*Table->Asked) * page_height_;
    const std::optional<TablePlace> Now = rehearse(Alone, AskedOnPage, Source, Spaces);
    keep_unspaced(AskedOnPage, Now);
    IsTrusted = Now && Now->Top - AskedOnPage == Table->Top - *Table->Asked && Now->KeptEnd == Table->KeptEnd &&
                Now->NextOffset == Table->NextOffset;
  }
  // The rows rule reads every row's lines: they stand there as the table's do, or the rule is not
  // worked out on the copy. A table that holds tables of its own is not: the spaces the rule gives
  // the copy alone move the table in the document otherwise than they move the copy, and the rows
  // rule spaces it where it then stands.
  QTextTable* Copy = scratch_table_unlaid(*Alone.Document);
  const bool AreRowsTrusted = IsTrusted && Copy != nullptr && Source.childFrames().isEmpty() &&
                              rows_as_laid_out(*Alone.Document, *Copy) ==
                                  rows_as_laid_out(*Source.document(), const_cast<QTextTable&>(Source));
  Alone.Trusted.emplace(Spaces, IsTrusted);
  Alone.RowsTrusted.emplace(Spaces, AreRowsTrusted);
  if (!IsTrusted || !AreRowsTrusted) drop_answers(IsTrusted);
  return IsTrusted;
}

bool PagePrediction::rows_trusted(const Rehearsal& Alone, const QByteArray& Spaces) const {
  if (is_on_its_word_now(Alone)) return true;
  const auto Found = Alone.RowsTrusted.find(Spaces);
  return Found != Alone.RowsTrusted.end() && Found->second;
}

void PagePrediction::check_word(std::size_t Item, Rehearsal& Alone) {
  if (!Alone.OnItsWord || is_on_its_word_now(Alone)) return;
  is_trusted(Item, Alone, *qobject_cast<const QTextTable*>(items_[Item].Frame), spaces_now(Item));
}

const QByteArray& PagePrediction::spaces_now(std::size_t Item) {
  const QTextTable& Source = *qobject_cast<const QTextTable*>(items_[Item].Frame);
  auto Read = row_spaces_.find(Item);
  if (Read == row_spaces_.end()) Read = row_spaces_.emplace(Item, row_spaces_key(Source)).first;
  return Read->second;
}

std::optional<TablePlace> PagePrediction::rehearsed(std::size_t Item, LayoutUnits OnPage) {
  Rehearsal* Alone = rehearsal(Item);
  if (Alone == nullptr) return std::nullopt;
  check_word(Item, *Alone);
  const QTextTable& Source = *qobject_cast<const QTextTable*>(items_[Item].Frame);
  const QByteArray Spaces = spaces_now(Item);
  if (const auto Known = Alone->Places.find({Spaces, OnPage}); Known != Alone->Places.end()) return Known->second;
  std::optional<TablePlace> Answer =
      is_trusted(Item, *Alone, Source, Spaces) ? rehearse(*Alone, OnPage, Source, Spaces) : std::nullopt;
  Alone->Places[{Spaces, OnPage}] = Answer;
  return Answer;
}

std::optional<TablePlace> PagePrediction::rehearsed_spaced(std::size_t Item, LayoutUnits OnPage, PictureSizes& Pictures) {
  if (holds_tables(Item)) return std::nullopt;
  Rehearsal* Alone = rehearsal(Item);
  if (Alone == nullptr) return std::nullopt;
  check_word(Item, *Alone);
  const QTextTable& Source = *qobject_cast<const QTextTable*>(items_[Item].Frame);
  // The spaces the rule gives a table follow only where it stands: worked out once a place.
  auto Known = Alone->Spaced.find(OnPage);
  if (Known == Alone->Spaced.end()) {
    std::optional<std::pair<TablePlace, RowSpaces>> Answer;
    const QByteArray Spaces = spaces_now(Item);
    if (is_trusted(Item, *Alone, Source, Spaces) && rows_trusted(*Alone, Spaces)) {
      if (const std::optional<LayoutUnits> Asked = set_rehearsal(*Alone, OnPage, nullptr, {})) {
        QTextTable* Copy = scratch_table_unlaid(*Alone->Document);
        // Here the copy stands as rehearsed_given lays it out without spaces, which the page rules
        // ask next: its place is kept for that, so that taking the rule's spaces away again costs
        // the copy no layout of its own. Where the rule changes nothing, it is the spaced place too.
        std::optional<TablePlace> Unspaced;
        if (Copy != nullptr) {
          const auto [Kept, IsNew] = Alone->Places.try_emplace(std::pair{unspaced_key(), OnPage});
          if (IsNew) Kept->second = measure_rehearsal(*Alone, OnPage, *Asked);
          Unspaced = Kept->second;
        }
        bool IsChanged = false;
        QObject Watch;
        qz::connect(Alone->Document.get(), &QTextDocument::contentsChange, &Watch,
                    [&IsChanged](int, int, int) { IsChanged = true; });
        const std::optional<RowSpaces> Given = Copy != nullptr ? space_rows_alone(*Alone->Document, *Copy) : std::nullopt;
        if (Copy != nullptr) Alone->Spaces = row_spaces_key(*Copy);
        if (Given) {
          if (const std::optional<TablePlace> Place = IsChanged ? measure_rehearsal(*Alone, OnPage, *Asked) : Unspaced)
            Answer.emplace(*Place, *Given);
        }
      }
    }
    Known = Alone->Spaced.emplace(OnPage, std::move(Answer)).first;
  }
  if (!Known->second) return std::nullopt;
  Pictures.TableSpaces[Item] = Known->second->second;
  return Known->second->first;
}

std::optional<TablePlace> PagePrediction::rehearsed_given(std::size_t Item, LayoutUnits OnPage, const RowSpaces* Spaces) {
  if (holds_tables(Item)) return std::nullopt;
  Rehearsal* Alone = rehearsal(Item);
  if (Alone == nullptr) return std::nullopt;
  check_word(Item, *Alone);
  const QTextTable& Source = *qobject_cast<const QTextTable*>(items_[Item].Frame);
  const QByteArray Now = spaces_now(Item);
  if (!is_trusted(Item, *Alone, Source, Now) || !rows_trusted(*Alone, Now)) return std::nullopt;
  // Kept with the places for the spaces the table holds, under a key no such spaces have.
  QByteArray Key = unspaced_key();
  if (Spaces != nullptr) {
    for (const auto& Cell : Spaces->Cells)
      for (const QVariant& Value : Cell)
        Key += Value.isValid() ? QByteArray::number(Value.toDouble(), 'g', 17) + ' ' : QByteArray("- ");
  }
  if (const auto Known = Alone->Places.find({Key, OnPage}); Known != Alone->Places.end()) return Known->second;
  // Spaces the copy holds already, with none of the rule's to take away first, change nothing:
  // the copy stands as without them, where it was measured so.
  if (Spaces != nullptr && !Alone->Pending && Alone->Spaces.isEmpty()) {
    const auto Unspaced = Alone->Places.find({unspaced_key(), OnPage});
    const QTextTable* Held = Unspaced != Alone->Places.end() ? scratch_table_unlaid(*Alone->Document) : nullptr;
    if (Held != nullptr && row_spaces_of(*Held) == *Spaces) return Alone->Places[{Key, OnPage}] = Unspaced->second;
  }
  std::optional<TablePlace> Answer;
  const std::optional<LayoutUnits> Asked = set_rehearsal(*Alone, OnPage, nullptr, {});
  QTextTable* Copy = Asked ? scratch_table_unlaid(*Alone->Document) : nullptr;
  if (Copy != nullptr) {
    bool IsGiven = true;
    if (Spaces != nullptr) {
      QTextCursor At(Alone->Document.get());
      const EditBlockGuard Guard(At);
      IsGiven = give_row_spaces(*Copy, *Spaces);
    }
    Alone->Spaces = row_spaces_key(*Copy);
    if (IsGiven) Answer = measure_rehearsal(*Alone, OnPage, *Asked);
  }
  Alone->Places[{Key, OnPage}] = Answer;
  return Answer;
}

Rehearsal* PagePrediction::rehearsal(std::size_t Item) {
  auto* Table = qobject_cast<QTextTable*>(items_[Item].Frame);
  if (Table == nullptr) return nullptr;
  const int FromEnd = Table->document()->characterCount() - Table->firstPosition();
  const bool IsBrokenOnTable = breaks_on_the_table(break_holder(*Table));
  auto Found = kept_.ByFromEnd.find(FromEnd);
  // The paragraph in front, which an edit may have emptied or written into, tells how a break
  // before the table is set.
  if (Found != kept_.ByFromEnd.end() && Found->second.IsBrokenOnTable != IsBrokenOnTable) {
    kept_.ByFromEnd.erase(Found);
    Found = kept_.ByFromEnd.end();
  }
  if (Found != kept_.ByFromEnd.end()) return Found->second.Document ? &Found->second : nullptr;
  Rehearsal& Made = kept_.ByFromEnd[FromEnd];
  Made.IsBrokenOnTable = IsBrokenOnTable;
  // It holds the format of the block behind the table, and of a table behind that.
  int HeldTo = Table->lastPosition() + 1;
  if (Item + 1 < items_.size() && items_[Item + 1].Block.isValid())
    HeldTo = items_[Item + 1].Block.position() + items_[Item + 1].Block.length();
  if (Item + 2 < items_.size() && items_[Item + 2].Frame != nullptr) HeldTo = items_[Item + 2].Frame->firstPosition() + 1;
  Made.EndFromEnd = std::max(Table->document()->characterCount() - HeldTo, 0);
  // The spacer's fixed height is whole layout units only at the layout's own resolution.
  if (Table == nullptr || scale_ != 1.0 || Item + 1 >= items_.size() || !items_[Item + 1].Block.isValid()) return nullptr;
  const QTextDocument& Source = *Table->document();
  QTextCursor Copy(const_cast<QTextDocument*>(&Source));
  Copy.setPosition(Table->firstPosition() - 1);
  Copy.setPosition(Table->lastPosition() + 1, QTextCursor::KeepAnchor);
  Rehearsal::Held Held;
  Held.Table = QTextDocumentFragment(Copy);
  // Without a break: one before it is placed as a break, not read from here.
  Held.After = items_[Item + 1].Block.blockFormat();
  Held.After.clearProperty(QTextFormat::PageBreakPolicy);
  Held.After.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  Held.AfterCharacters = items_[Item + 1].Block.charFormat();
  // A paragraph right in front of another table stands otherwise than one in front of text: a
  // table of one row of its kind follows it there too.
  if (const auto* Next = Item + 2 < items_.size() ? qobject_cast<const QTextTable*>(items_[Item + 2].Frame) : nullptr)
    Held.NextTable.emplace(Next->columns(), Next->format());
  // How far below the spacer the table's box starts follows the spacer and the table's own
  // format, not its rows: measured under a spacer at a page's top on a copy cut to its first row,
  // which lays out at once, so that the whole copy is laid out first where it is asked to stand.
  std::unique_ptr<QTextDocument> Probe = scratch_like(Source);
  {
    QTextCursor At(Probe.get());
    const EditBlockGuard Guard(At);
    At.setBlockFormat(spacer_line());
    At.insertBlock();
    At.insertFragment(Held.Table);
    if (QTextTable* Copied = table_put_in(*Probe)) {
      clear_table_break(*Copied);
      if (Copied->rows() > 1) Copied->removeRows(1, Copied->rows() - 1);
    }
  }
  const QTextTable* Laid = scratch_table(*Probe);
  if (Laid == nullptr) return nullptr;
  const QAbstractTextDocumentLayout& Layout = *Probe->documentLayout();
  const LayoutUnits SpacerEnd = to_layout_units(Layout.blockBoundingRect(Probe->begin()).top()) + 1;
  Made.Gap = to_layout_units(Layout.frameBoundingRect(const_cast<QTextTable*>(Laid)).top()) - SpacerEnd;
  std::unique_ptr<QTextDocument> Scratch = scratch_like(Source);
  QTextCursor(Scratch.get()).setBlockFormat(spacer_line());
  Made.Pending = std::move(Held);
  Made.Document = std::move(Scratch);
  return &Made;
}

void PagePrediction::put_in_copy(Rehearsal& Alone) {
  QTextDocument& Scratch = *Alone.Document;
  QTextCursor At(Scratch.begin());
  At.insertBlock();
  At.insertFragment(Alone.Pending->Table);
  At.movePosition(QTextCursor::End);
  At.setBlockFormat(Alone.Pending->After);
  At.setBlockCharFormat(Alone.Pending->AfterCharacters);
  if (Alone.Pending->NextTable) At.insertTable(1, Alone.Pending->NextTable->first, Alone.Pending->NextTable->second);
  // Nor before the table itself.
  QTextTable* Copied = table_put_in(Scratch);
  if (Copied != nullptr) clear_table_break(*Copied);
  Alone.Spaces = Copied != nullptr ? row_spaces_key(*Copied) : QByteArray();
  Alone.Pending.reset();
}

std::unique_ptr<QTextDocument> PagePrediction::scratch_like(const QTextDocument& Source) const {
  auto Scratch = std::make_unique<QTextDocument>();
  Scratch->setDefaultFont(Source.defaultFont());
  Scratch->setDefaultTextOption(Source.defaultTextOption());
  Scratch->setIndentWidth(Source.indentWidth());
  Scratch->setUseDesignMetrics(Source.useDesignMetrics());
  Scratch->setDocumentMargin(Source.documentMargin());
  Scratch->rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
  Scratch->documentLayout()->setPaintDevice(layout_.paintDevice());
  Scratch->setPageSize(Source.pageSize());
  // Its pictures laid out at the sizes the document's layout gives them, in a table's cell too.
  document_visuals::fit_pictures_to_text_width(*Scratch);
  return Scratch;
}

std::optional<LayoutUnits> PagePrediction::measured_gap(std::size_t Item, const GapKind& Kind) const {
  const auto* Table = qobject_cast<const QTextTable*>(items_[Item].Frame);
  if (Table == nullptr || Item == 0 || !items_[Item - 1].Block.isValid()) return std::nullopt;
  const QTextDocument& Source = *Table->document();
  std::unique_ptr<QTextDocument> Scratch = scratch_like(Source);
  // One page tall enough for the two, so that nothing moves them apart.
  Scratch->setPageSize(QSizeF(Source.pageSize().width(), 1 << 20));
  const QTextBlock& Paragraph = items_[Item - 1].Block;
  // The empty line the layout keeps after a table stands as it does only after one: copied with
  // the table in front of it.
  const auto* InFront = Item >= 2 ? qobject_cast<const QTextTable*>(items_[Item - 2].Frame) : nullptr;
  QTextCursor Copy(const_cast<QTextDocument*>(&Source));
  Copy.setPosition(InFront != nullptr ? InFront->firstPosition() - 1 : Paragraph.position());
  Copy.setPosition(Table->lastPosition() + 1, QTextCursor::KeepAnchor);
  QTextCursor At(Scratch.get());
  // Laid out only once the tables are cut to their first rows (below).
  Scratch->setLayoutEnabled(false);
  {
    const EditBlockGuard Guard(At);
    At.insertFragment(QTextDocumentFragment(Copy));
    if (InFront == nullptr) {
      QTextCursor First(Scratch->begin());
      QTextBlockFormat Format = Paragraph.blockFormat();
      Format.clearProperty(QTextFormat::PageBreakPolicy);
      Format.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
      // First in the copy, an empty paragraph's top margin is left out of its own box but still
      // moves the table under it down; behind the block in front, as in the document, the table
      // follows the paragraph's line alone, whatever that margin: it is copied without it.
      if (Paragraph.length() <= 1) Format.setTopMargin(0);
      First.setBlockFormat(Format);
    }
    // Nor a break set on the paragraphs (the one in front of the table holds the break before
    // it, copied with it behind a table in front) or on the tables.
    for (QTextFrame::iterator It = Scratch->rootFrame()->begin(); !It.atEnd(); ++It) {
      if (const QTextBlock Block = It.currentBlock();
          Block.isValid() && Block.blockFormat().hasProperty(QTextFormat::PageBreakPolicy)) {
        QTextBlockFormat Format = Block.blockFormat();
        Format.clearProperty(QTextFormat::PageBreakPolicy);
        Format.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
        QTextCursor(Block).setBlockFormat(Format);
      }
      if (auto* Copied = qobject_cast<QTextTable*>(It.currentFrame())) clear_table_break(*Copied);
    }
  }
  // Where a table's box starts follows only what stands in front of it, and the line a table
  // leaves under itself only that it is a table: the rows after the first, which may hold
  // tables of their own many times the length of a page, are not laid out for it.
  for (QTextFrame* Frame : Scratch->rootFrame()->childFrames())
    if (auto* Copied = qobject_cast<QTextTable*>(Frame); Copied != nullptr && Copied->rows() > 1)
      Copied->removeRows(1, Copied->rows() - 1);
  Scratch->setLayoutEnabled(true);
  Scratch->pageCount();
  const QTextTable* Laid = nullptr;
  for (QTextFrame::iterator It = Scratch->rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* Found = qobject_cast<QTextTable*>(It.currentFrame())) Laid = Found;
  if (Laid == nullptr) return std::nullopt;
  const QAbstractTextDocumentLayout& Layout = *Scratch->documentLayout();
  const QTextBlock Copied = Scratch->findBlock(Laid->firstPosition() - 1);
  const QTextLayout* Lines = Copied.layout();
  if (Lines == nullptr || Lines->lineCount() == 0) return std::nullopt;
  const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
  // The copy ends its last line as the paragraph does.
  if (cut_to_layout_units(Last.height()) != Kind.LastLine.first) return std::nullopt;
  const LayoutUnits End = to_layout_units(Layout.blockBoundingRect(Copied).top()) + to_layout_units(Last.y()) +
                          Kind.LastLine.second;
  const LayoutUnits Top = to_layout_units(Layout.frameBoundingRect(const_cast<QTextTable*>(Laid)).top());
  // Anything that sends the table further than a page away is not the distance between the two.
  if (Top < End - Kind.LastLine.second || Top - End > page_height_) return std::nullopt;
  return Top - End;
}

QTextTable* PagePrediction::scratch_table(QTextDocument& Scratch) {
  Scratch.pageCount();
  return scratch_table_unlaid(Scratch);
}

QTextTable* PagePrediction::scratch_table_unlaid(QTextDocument& Scratch) {
  for (QTextFrame::iterator It = Scratch.rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* Laid = qobject_cast<QTextTable*>(It.currentFrame())) return Laid;
  return nullptr;
}

LayoutUnits PagePrediction::spacer_top(const Rehearsal& Alone) {
  const QTextDocument& Scratch = *Alone.Document;
  return to_layout_units(Scratch.documentLayout()->blockBoundingRect(Scratch.begin()).top());
}

bool PagePrediction::is_spaced_from_page_before(const Rehearsal& Alone, LayoutUnits OnPage) {
  return OnPage != AFTER_BREAK && OnPage - Alone.Gap - spacer_top(Alone) < 0;
}

std::optional<LayoutUnits> PagePrediction::spacer_height(const Rehearsal& Alone, LayoutUnits OnPage) const {
  if (OnPage < top_margin_ || OnPage >= page_height_) return std::nullopt;
  const LayoutUnits SpacerTop = spacer_top(Alone);
  const LayoutUnits Height = OnPage - Alone.Gap - SpacerTop;
  if (Height >= 0) return Height;
  // A table asked to start closer to a page's top than the distance between the line in front and
  // its box follows a line that ends on the page before: the spacer runs down that page, and ends
  // where such a line ends, above its bottom margin.
  const LayoutUnits Longer = Height + page_height_;
  if (SpacerTop + Longer > page_height_ - bottom_margin_) return std::nullopt;
  return Longer;
}

std::optional<TablePlace> PagePrediction::rehearse(Rehearsal& Alone, LayoutUnits OnPage, const QTextTable& Source,
                                                   const QByteArray& Spaces) {
  const std::optional<LayoutUnits> Asked = set_rehearsal(Alone, OnPage, &Source, Spaces);
  if (!Asked) return std::nullopt;
  return measure_rehearsal(Alone, OnPage, *Asked);
}

std::optional<LayoutUnits> PagePrediction::set_rehearsal(Rehearsal& Alone, LayoutUnits OnPage, const QTextTable* Source,
                                                         const QByteArray& Spaces) {
  const bool IsAfterBreak = OnPage == AFTER_BREAK;
  // Asked to start lower than a line in front of it can end above the page's bottom margin, the
  // table goes on to the next page as from the lowest place such a line leaves it.
  const LayoutUnits Asked = IsAfterBreak ? OnPage : std::min(OnPage, page_height_ - bottom_margin_ + Alone.Gap);
  // After a break the spacer keeps one line: the table starts the next page whatever stands above.
  const std::optional<LayoutUnits> SpacerHeight = IsAfterBreak ? std::optional<LayoutUnits>(64) : spacer_height(Alone, Asked);
  if (!SpacerHeight) return std::nullopt;
  const LayoutUnits Height = *SpacerHeight;
  QTextDocument& Scratch = *Alone.Document;
  // One change: the scratch table is laid out once.
  QTextCursor Change(&Scratch);
  const EditBlockGuard Guard(Change);
  // The copy goes in under the spacer as first made, before the spacer is given its height.
  if (Alone.Pending) put_in_copy(Alone);
  QTextCursor At(Scratch.begin());
  // What stands as asked already is left alone: the copy is laid out again only where it changes.
  QTextBlockFormat Line = Scratch.begin().blockFormat();
  Line.setLineHeight(double(Height) / 64.0, QTextBlockFormat::FixedHeight);
  if (Line != Scratch.begin().blockFormat()) At.setBlockFormat(Line);
  QTextTable* Table = table_put_in(Scratch);
  if (Table == nullptr) return std::nullopt;
  if (Source != nullptr && Alone.Spaces != Spaces) {
    if (!copy_row_spaces(*Source, *Table)) return std::nullopt;
    Alone.Spaces = Spaces;
  } else if (Source == nullptr && !Alone.Spaces.isEmpty()) {
    take_row_spaces_away(*Table);
    Alone.Spaces.clear();
  }
  // The layout follows a break after the last block it lays out in front of the table: not the
  // empty one the copy leaves that holds only the table's start. Where the break is set on the
  // table itself, the line in front stays where it is: so it is here.
  QTextBlock Before = Scratch.findBlock(Table->firstPosition() - 1);
  if (Before.position() == Table->firstPosition() - 1 && Before.previous().isValid()) Before = Before.previous();
  QTextCursor InFront(Before);
  QTextBlockFormat Holder = InFront.blockFormat();
  QTextTableFormat Own = Table->format();
  if (IsAfterBreak && !Alone.IsBrokenOnTable) {
    Holder.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
  } else {
    Holder.clearProperty(QTextFormat::PageBreakPolicy);
  }
  if (IsAfterBreak && Alone.IsBrokenOnTable) {
    Own.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  } else {
    Own.clearProperty(QTextFormat::PageBreakPolicy);
  }
  if (Holder != InFront.blockFormat()) InFront.setBlockFormat(Holder);
  if (Own != Table->format()) Table->setFormat(Own);
  return Asked;
}

std::optional<TablePlace> PagePrediction::measure_rehearsal(Rehearsal& Alone, LayoutUnits OnPage, LayoutUnits Asked) {
  const bool IsAfterBreak = OnPage == AFTER_BREAK;
  QTextDocument& Scratch = *Alone.Document;
  const QAbstractTextDocumentLayout& Layout = *Scratch.documentLayout();
  const QTextTable* Laid = scratch_table(Scratch);
  if (Laid == nullptr) return std::nullopt;
  const QRectF Box = Layout.frameBoundingRect(const_cast<QTextTable*>(Laid));
  // After a break, or under a spacer that runs down the page before, the table is asked to start
  // on the copy's second page: its place is told from that page's top.
  const LayoutUnits PageShift = IsAfterBreak || is_spaced_from_page_before(Alone, Asked) ? page_height_ : 0;
  const LayoutUnits Top = to_layout_units(Box.top()) - PageShift;
  if (IsAfterBreak) {
    // On the page after the spacer's, below the page's top margin.
    if (page_at(to_layout_units(Box.top())) != 1 || Top < top_margin_) return std::nullopt;
    TablePlace Result;
    Result.Top = Top;
    Result.Height = to_layout_units(Box.height());
    Result.KeptEnd = to_layout_units(kept_table_end(Scratch, *Laid, band_.Height, text_height())) - to_layout_units(Box.top());
    const LayoutUnits Next = to_layout_units(Layout.blockBoundingRect(Scratch.findBlock(Laid->lastPosition() + 1)).top()) - page_height_;
    if (page_at(Top + Result.Height - 1) != page_at(Top) || page_at(Next) == page_at(Top)) Result.NextOffset = Next - Top;
    return Result;
  }
  // Where its first rows do not fit in the rest of the page, the layout starts the table on
  // the next one; after a line that ends on the page before, it starts the box on this page lower
  // than asked (its own distance below the page's top); anywhere else the spacer did not place it
  // as asked.
  const bool IsFromPageBefore = PageShift != 0 && page_at(Top) == 0 && Top > OnPage;
  if (Asked != OnPage ? page_at(Top) != 1 : Top != OnPage && page_at(Top) != 1 && !IsFromPageBefore) return std::nullopt;
  TablePlace Result;
  Result.Top = Top;
  Result.Height = to_layout_units(Box.height());
  Result.KeptEnd = to_layout_units(kept_table_end(Scratch, *Laid, band_.Height, text_height())) - PageShift - Top;
  const LayoutUnits Next =
      to_layout_units(Layout.blockBoundingRect(Scratch.findBlock(Laid->lastPosition() + 1)).top()) - PageShift;
  if (page_at(Top + to_layout_units(Box.height()) - 1) != page_at(Top) || page_at(Next) == page_at(Top))
    Result.NextOffset = Next - Top;
  return Result;
}

const PagePrediction::TableShape* PagePrediction::table_shape(std::size_t Item) {
  if (tables_measured_[Item] != layout_number_) {
    tables_[Item] = table_shape_of(Item);
    tables_measured_[Item] = layout_number_;
  }
  return tables_[Item] ? &*tables_[Item] : nullptr;
}

std::optional<LayoutUnits> PagePrediction::asked_top(std::size_t Item) {
  const TableShape* Table = table_shape(Item);
  return Table != nullptr ? Table->Asked : std::nullopt;
}

std::optional<int> PagePrediction::picture_of(std::size_t Item) {
  std::optional<std::optional<int>>& Known = pictures_[Item];
  if (!Known) Known = lone_picture(items_[Item]);
  return *Known;
}

std::optional<PagePrediction::TableShape> PagePrediction::table_shape_of(std::size_t Item, bool IsGapOnly) {
  const auto* Table = qobject_cast<const QTextTable*>(items_[Item].Frame);
  if (Table == nullptr || Item == 0 || items_[Item - 1].Frame != nullptr) return std::nullopt;
  const Shape* Before = shape(Item - 1);
  if (Before == nullptr || Before->Lines.empty()) return std::nullopt;
  const QTextLayout* BeforeLines = items_[Item - 1].Block.layout();
  const LayoutUnits LastLine =
      laid_out(Item - 1).Top + to_layout_units(BeforeLines->lineAt(BeforeLines->lineCount() - 1).y());
  const QRectF Box = layout_.frameBoundingRect(items_[Item].Frame);
  TableShape Result;
  Result.Top = to_layout_units(Box.top());
  Result.Height = to_layout_units(Box.height());
  // Only a distance measured on one page holds wherever the two stand; it is kept for the tables
  // of its kind.
  const LayoutUnits End = LastLine + Before->Lines.back().second;
  const GapKind Kind = gap_kind(Item, Before->Lines.back());
  const QTextBlock InFront = Table->document()->findBlock(Table->firstPosition() - 1);
  Result.IsBroken = InFront.isValid() && breaks_before_table(*items_[Item].Frame, false);
  // An empty paragraph right in front of a table takes no room of its own: the table starts
  // below its line's top, above where the line ends.
  if (Result.Top < LastLine) return std::nullopt;
  if (Result.IsBroken) {
    // Sent to the top of the next page by the break: how far it would stand from the paragraph
    // in front without it is that of a table like it after a paragraph like that one.
    if (page_at(Result.Top) != page_at(LastLine) + 1) return std::nullopt;
    Result.GapBefore = borrowed_gap(Kind, Item);
  } else if (page_at(LastLine) == page_at(Result.Top)) {
    Result.GapBefore = Result.Top - End;
    if (!gap_of(Kind)) gaps_.emplace_back(Kind, *Result.GapBefore);
  } else {
    // Moved on to the next page by the layout: the distance is that of a table like it after a
    // paragraph like the one in front, measured where the two stand on one page. Asked that far
    // from a line that ends close to the page's foot, its box may start on the next page already.
    if (page_at(Result.Top) != page_at(LastLine) + 1) return std::nullopt;
    const std::optional<LayoutUnits> Gap = borrowed_gap(Kind, Item);
    if (!Gap || page_at(End + *Gap) > page_at(LastLine) + 1) return std::nullopt;
    Result.GapBefore = *Gap;
  }
  if (Result.GapBefore) Result.Asked = End + *Result.GapBefore;
  if (IsGapOnly) return Result;
  Result.KeptEnd = laid_out(Item).FirstLine - Result.Top;
  Result.IsCrossing = page_at(Result.Top) != page_at(Result.Top + Result.Height - 1);
  if (Item + 1 < items_.size() && items_[Item + 1].Frame == nullptr && items_[Item + 1].Block.isValid()) {
    const LayoutUnits Next = to_layout_units(layout_.blockBoundingRect(items_[Item + 1].Block).top());
    if (Result.IsCrossing || page_at(Next) == page_at(Result.Top))
      Result.NextOffset = Next - Result.Top;
  }
  return Result;
}

PagePrediction::GapKind PagePrediction::gap_kind(std::size_t Item,
                                                 std::pair<LayoutUnits, LayoutUnits> LastLine) const {
  QTextFormat Table = items_[Item].Frame->frameFormat();
  Table.clearProperty(QTextFormat::TableHeaderRowCount);
  Table.clearProperty(COMPUTED_HEADER_ROWS_PROPERTY);
  Table.clearProperty(QTextFormat::PageBreakPolicy);
  Table.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  QTextFormat Paragraph = items_[Item - 1].Block.blockFormat();
  Paragraph.clearProperty(QTextFormat::PageBreakPolicy);
  Paragraph.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  return {Paragraph, Table, LastLine, items_[Item - 1].Block.length() <= 1};
}

std::optional<LayoutUnits> PagePrediction::gap_of(const GapKind& Kind) const {
  const auto Found =
      std::find_if(gaps_.begin(), gaps_.end(), [&Kind](const auto& Known) { return Known.first == Kind; });
  return Found != gaps_.end() ? std::optional(Found->second) : std::nullopt;
}

std::optional<LayoutUnits> PagePrediction::borrowed_gap(const GapKind& Kind, std::size_t Item) {
  if (const std::optional<LayoutUnits> Known = gap_of(Kind)) return Known;
  if (!std::exchange(is_every_gap_measured_, true)) {
    for (std::size_t Other = 0; Other < items_.size(); ++Other)
      if (Other != Item && items_[Other].Frame != nullptr) table_shape_of(Other, true);
    if (const std::optional<LayoutUnits> Known = gap_of(Kind)) return Known;
  }
  const std::optional<LayoutUnits> Measured = measured_gap(Item, Kind);
  // Measured behind the table in front, which it is copied with, the distance holds for this
  // table alone.
  const bool IsBehindTable = Item >= 2 && items_[Item - 2].Frame != nullptr;
  if (Measured && !IsBehindTable) gaps_.emplace_back(Kind, *Measured);
  return Measured;
}

bool PagePrediction::keeps_its_size(const BlockPlace& Place) const {
  if (page_at(Place.FirstLine) == page_at(Place.Top)) return true;
  if (page_at(Place.FirstLine) != page_at(Place.Top) + 1) return false;
  return too_little_room_for_picture(double(Place.Top) / 64.0, band_, picture_slack_);
}

const PagePrediction::Shape* PagePrediction::shape(std::size_t Item) {
  std::optional<Shape>& Known = shapes_[Item].second;
  if (!shapes_[Item].first) {
    shapes_[Item].first = true;
    bool HasPictures = false;
    Known = shape_of(items_[Item], Item > 0 && items_[Item - 1].Frame != nullptr, HasPictures, false,
                     picture_of(Item).has_value());
    // A picture's line changes height with the size the pass gives the picture: looked at anew.
    shapes_[Item].first = !HasPictures;
  }
  return Known ? &*Known : nullptr;
}

bool PagePrediction::has_sized_picture(const QTextBlock& Block) {
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (Fragment.isValid() && Fragment.charFormat().isImageFormat() &&
        Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
      return true;
  }
  return false;
}

std::optional<PagePrediction::Shape> PagePrediction::shape_of(const RootItem& Item, bool IsAfterTable,
                                                             bool& HasPictures, bool IsSizedKept,
                                                             bool IsLonePicture) const {
  if (Item.Frame != nullptr || !Item.Block.isValid()) return std::nullopt;
  const QTextBlockFormat Format = Item.Block.blockFormat();
  // The pass's own breaks are the ones predicted; a break of the writer's is not.
  if ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY)) != 0)
    return std::nullopt;
  const int HeightType = Format.lineHeightType();
  if (HeightType != QTextBlockFormat::SingleHeight && HeightType != QTextBlockFormat::ProportionalHeight)
    return std::nullopt;
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It)
    HasPictures = HasPictures || (It.fragment().isValid() && It.fragment().charFormat().isImageFormat());
  // A picture the pass made smaller may yet be given another size.
  if (HasPictures && !IsSizedKept && has_sized_picture(Item.Block)) return std::nullopt;
  const QTextLayout* Lines = Item.Block.layout();
  if (Lines == nullptr || Lines->lineCount() == 0) return std::nullopt;
  Shape Result{Format.topMargin(), Format.bottomMargin(), {}, HasPictures, IsLonePicture, Lines->lineAt(0).height()};
  // The line height the format gives, read once for all lines: single, or a share of the line's own.
  const bool IsProportional = HeightType == QTextBlockFormat::ProportionalHeight;
  const double Proportion = IsProportional ? Format.doubleProperty(QTextFormat::LineHeight) : 0;
  const bool IsEmptyAfterTable = IsAfterTable && Item.Block.length() <= 1;
  const int LineCount = Lines->lineCount();
  Result.Lines.reserve(std::size_t(LineCount));
  for (int Index = 0; Index < LineCount; ++Index) {
    const QTextLine Line = Lines->lineAt(Index);
    // The layout advances past a line by its ascent, descent and leading rounded up to a whole
    // pixel, a share of that for a proportional line height. Within a paragraph a leading below
    // nothing (as several common faces have) takes its share off, so those lines stand closer
    // than their heights; the paragraph's last line ends it at its own height, in which such a
    // leading counts as none. The empty line the layout keeps after a table keeps its height
    // whatever its line height says.
    const bool IsLast = Index + 1 == LineCount;
    const double Raw = IsLast ? Line.height() : std::ceil(Line.ascent() + Line.descent() + Line.leading());
    const double Advances = IsProportional && !IsEmptyAfterTable ? Raw * Proportion / 100.0 : Raw;
    Result.Lines.emplace_back(cut_to_layout_units(Line.height()), cut_to_layout_units(Advances));
  }
  return Result;
}

}  // namespace qz::print_layout::detail

namespace qz::print_layout {

void RehearsedTables::note_change(int Length, int From, int Removed, int Added) {
  IsFollowed = true;
  const int Tail = std::max(Length - (From + Added), 0);
  if (Removed != Added) {
    UnchangedTail = std::min(UnchangedTail, Tail);
    return;
  }
  Touched.emplace_back(Length - From, Tail);
  // Many changes with no pass between (the pages not shown) are kept as the end they leave alone.
  if (Touched.size() > MOST_TOUCHED) {
    for (const auto& Range : Touched) UnchangedTail = std::min(UnchangedTail, Range.second);
    Touched.clear();
  }
}

}  // namespace qz::print_layout
