#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The space above the first heading of a run that stands under a line running on past the next
// page's top (see COMPUTED_SPACE_ABOVE_PROPERTY).
namespace qz::print_layout::detail {

namespace {

// Layout units per format unit: the layout scales block margins by its paint device.
double margin_scale(const QTextDocument& Document) {
  const QPaintDevice* Device = Document.documentLayout()->paintDevice();
  return Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
}

// A run of headings from Items[First] with the paragraph Items[Next] it keeps with.
struct HeadingRun {
  std::size_t First = 0;
  std::size_t Next = 0;
};

// Whether Item is a paragraph of the root frame that holds a picture, on a line of its own or with
// text beside it: only a line as tall as a picture carries what follows past a page's top.
bool holds_picture(const RootItem& Item) {
  if (Item.Frame != nullptr) return false;
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It)
    if (It.fragment().isValid() && It.fragment().charFormat().isImageFormat()) return true;
  return false;
}

// The run of headings that starts at Items[First], right behind a paragraph that holds a picture:
// paragraphs that keep with what follows them, up to a printed paragraph of text (a table or a
// picture after the run follows rules of its own), with no break of any kind in or around it.
std::optional<HeadingRun> run_from(const std::vector<RootItem>& Items, std::size_t First) {
  if (First == 0 || !holds_picture(Items[First - 1]) || page_break_after(Items[First - 1].Block.blockFormat()))
    return std::nullopt;
  std::size_t Next = First;
  while (Next < Items.size() && Items[Next].Frame == nullptr && keeps_with_next(Items[Next])) {
    const QTextBlockFormat Format = Items[Next].Block.blockFormat();
    if (page_break_before(Format) || page_break_after(Format)) return std::nullopt;
    ++Next;
  }
  if (Next == First || Next >= Items.size() || Items[Next].Frame != nullptr || !prints(Items[Next]) ||
      lone_picture(Items[Next]) || page_break_before(Items[Next].Block.blockFormat()))
    return std::nullopt;
  return HeadingRun{First, Next};
}

// The page on which the spacing under the last line of Block ends when that line starts on an
// earlier page: a line that runs on past the next page's top. Nothing for any other block.
std::optional<int> runs_on_to(const QTextDocument& Document, const QTextBlock& Block, double Scale) {
  const QTextLayout* Lines = Block.layout();
  if (Lines == nullptr || Lines->lineCount() == 0) return std::nullopt;
  const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
  const QTextBlockFormat Format = Block.blockFormat();
  const double PageHeight = Document.pageSize().height();
  const double Top = Document.documentLayout()->blockBoundingRect(Block).top() + Last.y();
  const double Advance = std::max(Last.height(), Format.lineHeight(Last.height(), Scale)) + Format.bottomMargin() * Scale;
  const int EndPage = page_index_at(Top + Advance, PageHeight);
  if (EndPage <= page_index_at(Top, PageHeight)) return std::nullopt;
  return EndPage;
}

// The gap the layout leaves above a block whose top margin is Top behind one whose bottom margin
// is Bottom: the larger of the two.
double base_margin(const QTextBlockFormat& Format, const QTextBlock& Previous) {
  return std::max(own_top_margin(Format), Previous.blockFormat().bottomMargin());
}

void write_space(const QTextBlock& Block, std::optional<double> Margin, QTextCursor& Cursor) {
  QTextBlockFormat Format = Block.blockFormat();
  const double Own = own_top_margin(Format);
  if (Margin) {
    Format.setProperty(COMPUTED_SPACE_ABOVE_PROPERTY, Own);
    Format.setTopMargin(*Margin);
  } else {
    Format.setTopMargin(Own);
    Format.clearProperty(COMPUTED_SPACE_ABOVE_PROPERTY);
  }
  Cursor.setPosition(Block.position());
  Cursor.setBlockFormat(Format);
}

// Where the space brings a heading's box on page Page: halfway down the page's bottom margin,
// below the page's text by more than any rounding of the layout, above the next page.
double space_target(const PageBand& Band, int Page) {
  return Page * as_laid_out(Band.Height) + Band.Height - Band.Bottom / 2;
}

// What the formats of Document tell without a walk over its text: whether it holds a picture, and
// whether a paragraph of it may hold a space above.
struct FormatsHeld {
  bool HasPictures = false;
  bool MayHoldSpaces = false;
};
FormatsHeld formats_held(const QTextDocument& Document) {
  FormatsHeld Held;
  for (const QTextFormat& Format : Document.allFormats()) {
    Held.HasPictures = Held.HasPictures || Format.isImageFormat();
    Held.MayHoldSpaces = Held.MayHoldSpaces || (Format.isBlockFormat() && has_space_above(Format));
  }
  return Held;
}

// The root frame's items from the one in front of the item that holds From, up to the last that
// starts before To, and those after it up to the first that does not keep with what follows: what
// the runs of headings from From up to To read. Found from the block at From, with no walk over
// the items in front.
std::vector<RootItem> root_items_between(const QTextDocument& Document, int From, int To) {
  std::vector<RootItem> Items;
  // The root frame's tables in document order: a block in one of them belongs to the table's item.
  const QList<QTextFrame*> Tables = Document.rootFrame()->childFrames();
  auto Table = std::partition_point(Tables.begin(), Tables.end(),
                                    [From](const QTextFrame* Frame) { return Frame->lastPosition() < From; });
  // From the item in front of the one that holds From: the table in front, or the block in front.
  QTextBlock Block = Document.findBlock(std::max(From, 0));
  if (!Block.isValid()) return Items;
  const bool IsInTable = Table != Tables.end() && (*Table)->firstPosition() <= Block.position();
  if (const QTextBlock Front = IsInTable ? Document.findBlock((*Table)->firstPosition() - 1) : Block.previous();
      Front.isValid()) {
    Block = Front;
    if (Table != Tables.begin() && (*std::prev(Table))->lastPosition() >= Front.position()) --Table;
  }
  bool IsPastTo = false;
  while (Block.isValid()) {
    RootItem Item{Block, nullptr};
    if (Table != Tables.end() && (*Table)->firstPosition() <= Block.position()) {
      Item = {QTextBlock(), *Table};
      Block = Document.findBlock((*Table)->lastPosition() + 1);
      ++Table;
    } else {
      Block = Block.next();
    }
    Items.push_back(Item);
    if (item_start(Item) >= To) IsPastTo = true;
    if (IsPastTo && (Item.Frame != nullptr || !keeps_with_next(Item))) break;
  }
  return Items;
}

}  // namespace

double own_top_margin(const QTextFormat& Format) {
  return has_space_above(Format) ? Format.doubleProperty(COMPUTED_SPACE_ABOVE_PROPERTY)
                                 : Format.doubleProperty(QTextFormat::BlockTopMargin);
}

std::optional<std::pair<int, int>> space_headings_under_overruns(QTextDocument& Document, const FormatChangeRunner& Run,
                                                                 int From, int To, int& Changes) {
  Changes = 0;
  const double PageHeight = Document.pageSize().height();
  const PageBand Band = page_band(Document);
  if (PageHeight <= 0 || Band.Height - Band.Top - Band.Bottom <= 0) return std::nullopt;
  // Most documents have no picture, and no space to take away.
  const FormatsHeld Held = formats_held(Document);
  if (!Held.HasPictures && !Held.MayHoldSpaces) return std::nullopt;
  Document.pageCount();
  const std::vector<RootItem> Items = root_items_between(Document, From, To);
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const double Scale = margin_scale(Document);
  const auto page_of_line = [&](const QTextBlock& Block) {
    return page_index_at(first_line_top(Document, Block), PageHeight);
  };
  // The headings from From up to To that hold a space now, and those right behind a paragraph
  // with a picture whose last line runs on past a page's top.
  std::vector<std::size_t> Heads;
  for (std::size_t Item = 1; Item < Items.size(); ++Item) {
    if (Items[Item].Frame != nullptr || Items[Item - 1].Frame != nullptr) continue;
    const int Start = item_start(Items[Item]);
    if (Start < From || Start >= To) continue;
    if ((Held.MayHoldSpaces && has_space_above(Items[Item].Block.blockFormat())) ||
        (Held.HasPictures && holds_picture(Items[Item - 1]) && runs_on_to(Document, Items[Item - 1].Block, Scale)))
      Heads.push_back(Item);
  }
  if (Heads.empty()) return std::nullopt;
  const std::vector<Overrun> Lines = overruns(Document);
  // (heading, the top margin it gets, or none to take its space away), and the page each given
  // one is to bring together with its text.
  std::vector<std::pair<std::size_t, std::optional<double>>> ToWrite;
  std::vector<std::pair<std::size_t, int>> Given;
  for (const std::size_t Item : Heads) {
    const QTextBlock& Block = Items[Item].Block;
    const QTextBlockFormat Format = Block.blockFormat();
    const bool IsSpaced = has_space_above(Format);
    const std::optional<HeadingRun> Heading = run_from(Items, Item);
    const QTextBlock& Previous = Items[Item - 1].Block;
    const double Top = Layout->blockBoundingRect(Block).top();
    // Where the heading's box stands without its space: the layout in front of it is the same.
    const double Base = base_margin(Format, Previous);
    const double Unspaced = IsSpaced ? Top - (Format.topMargin() - Base) * Scale : Top;
    const int Page = page_index_at(Unspaced, PageHeight);
    const std::optional<int> RunsOnTo = Heading ? runs_on_to(Document, Previous, Scale) : std::nullopt;
    const bool IsUnderLine = RunsOnTo == Page;
    const double Target = space_target(Band, Page);
    if (IsSpaced) {
      // It holds while its box stands where the space brings it and the run stands on the next
      // page with the first line of its text.
      const bool Holds = IsUnderLine && std::abs(Top - Target) <= 0.5 && page_of_line(Block) == Page + 1 &&
                         page_of_line(Items[Heading->Next].Block) == Page + 1;
      if (!Holds) ToWrite.emplace_back(Item, std::nullopt);
      continue;
    }
    // The heading's first line stands on the page the line in front runs on to, the first line of
    // its text on a later one.
    if (!IsUnderLine || Target <= Top || page_of_line(Block) != Page ||
        page_of_line(Items[Heading->Next].Block) <= Page)
      continue;
    ToWrite.emplace_back(Item, Base + (Target - Top) / Scale);
    Given.emplace_back(Item, Page + 1);
  }
  if (ToWrite.empty()) return std::nullopt;
  const FormatChangeRunner Runner = laying_out_after_overruns(Document, Run, Lines);
  const auto write = [&](const std::vector<std::pair<std::size_t, std::optional<double>>>& Writes) {
    Runner([&](QTextCursor& Cursor) {
      for (const auto& [Item, Margin] : Writes) write_space(Items[Item].Block, Margin, Cursor);
    });
    Document.pageCount();
  };
  write(ToWrite);
  // A space given is checked as a break is: it stays only where the run and the first line of its
  // text now stand on one page, the next.
  std::vector<std::pair<std::size_t, std::optional<double>>> Back;
  for (const auto& [Item, Page] : Given) {
    const std::optional<HeadingRun> Heading = run_from(Items, Item);
    if (page_of_line(Items[Item].Block) != Page || page_of_line(Items[Heading->Next].Block) != Page)
      Back.emplace_back(Item, std::nullopt);
  }
  if (!Back.empty()) write(Back);
  // What changed in the end: the spaces taken away, and those given that stayed.
  std::optional<std::pair<int, int>> Range;
  for (const auto& [Item, Margin] : ToWrite) {
    if (Margin && std::any_of(Back.begin(), Back.end(), [Item = Item](const auto& B) { return B.first == Item; }))
      continue;
    ++Changes;
    const int Start = item_start(Items[Item]);
    const int End = item_end(Items[Item]);
    Range = Range ? std::pair(std::min(Range->first, Start), std::max(Range->second, End)) : std::pair(Start, End);
  }
  return Range;
}

std::optional<std::pair<int, int>> clear_heading_spaces(QTextDocument& Document, const FormatChangeRunner& Run, int From,
                                                        int To) {
  if (!formats_held(Document).MayHoldSpaces) return std::nullopt;
  const std::vector<RootItem> Items = root_items(Document);
  std::vector<std::size_t> Spaced;
  for (std::size_t Item = 0; Item < Items.size(); ++Item) {
    if (Items[Item].Frame != nullptr || !has_space_above(Items[Item].Block.blockFormat())) continue;
    // The run reaches the end of the paragraph it keeps with, or what holds the heading alone.
    const std::optional<HeadingRun> Heading = run_from(Items, Item);
    const int End = item_end(Items[Heading ? Heading->Next : Item]);
    if (End > From && item_start(Items[Item]) <= To) Spaced.push_back(Item);
  }
  if (Spaced.empty()) return std::nullopt;
  Document.pageCount();
  laying_out_after_overruns(Document, Run, overruns(Document, Items))([&](QTextCursor& Cursor) {
    for (const std::size_t Item : Spaced) write_space(Items[Item].Block, std::nullopt, Cursor);
  });
  return std::pair(item_start(Items[Spaced.front()]), item_end(Items[Spaced.back()]));
}

}  // namespace qz::print_layout::detail
