#pragma once

#include "services/document/print_layout_detail.h"

#include <QByteArray>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFormat>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractTextDocumentLayout;
class QTextBlock;
class QTextTable;

// The page rules worked out ahead of the layout: where the root frame's items would stand with
// the breaks the pass is about to set, so that it sets several in one change.
namespace qz::print_layout {
namespace detail {

// Lengths as the layout keeps them: whole 1/64 of a pixel.
using LayoutUnits = long long;
inline LayoutUnits to_layout_units(double Length) { return std::llround(Length * 64.0); }
// A length the layout works out itself, which it cuts to its unit rather than rounds.
inline LayoutUnits cut_to_layout_units(double Length) { return LayoutUnits(Length * 64.0); }

// Where a block stands in a layout: its box's top and its first line's top, and its last line's
// top and height. For a table: its box's top, where the part of it that stays on one page ends,
// and its box's last unit. Two places are the same where their tops and first lines are: the
// lines that follow are the ones the layout has.
struct BlockPlace {
  LayoutUnits Top = 0;
  LayoutUnits FirstLine = 0;
  LayoutUnits LastLine = 0;
  // A line taller than a page's text (a picture) runs on past the foot of the page it starts on.
  LayoutUnits LastLineHeight = 0;
  bool operator==(const BlockPlace& Other) const { return Top == Other.Top && FirstLine == Other.FirstLine; }
};

// Where a table stands: its box's top, and from there where its part that stays on one page
// ends and where the box of the block after it starts.
struct TablePlace {
  LayoutUnits Top = 0;
  LayoutUnits KeptEnd = 0;
  std::optional<LayoutUnits> NextOffset;
  LayoutUnits Height = 0;  // of its box
  bool operator==(const TablePlace&) const = default;
};

// Where a table is rehearsed to stand when a break is set before it: at the top of a page.
inline constexpr LayoutUnits AFTER_BREAK = -1;

// How a prediction treats a picture on a line of its own, which the picture rule may size.
enum class PictureRule {
  // Placed as laid out while the rule surely leaves it so; nothing is placed from one it may size.
  Stops,
  // Every picture at the size the layout has it: the layout at hand reproduced.
  AsLaidOut,
  // Each given the size the rule gives it where it stands, as the walk does when it reaches it.
  Decides,
};

// The pictures of a prediction that decides them: by item, the scale the rule gives each (0: its
// own size), set beforehand for those the walk has sized already and by the prediction for the
// others; where the prediction last placed each, and its line's height at its own size.
// When SpacesRows, the prediction also gives every table it places where its rows do not stand as
// the rows rule leaves them the spaces the rule gives it there (keep_rows_whole), and places it
// with them: those spaces, by item, for each table it placed so.
struct PictureSizes {
  PictureRule Rule = PictureRule::Stops;
  std::map<std::size_t, double> Scales;
  std::map<std::size_t, BlockPlace> Places;
  std::map<std::size_t, double> OwnHeights;
  bool SpacesRows = false;
  std::map<std::size_t, RowSpaces> TableSpaces;
  // Forgets the sizes decided for the items after Item.
  void forget_after(std::size_t Item) {
    Scales.erase(Scales.upper_bound(Item), Scales.end());
    Places.erase(Places.upper_bound(Item), Places.end());
    TableSpaces.erase(TableSpaces.upper_bound(Item), TableSpaces.end());
  }
};

// A table laid out alone: a document of its own with the page, the margins, the paint device and
// the settings of the one it stands in, a spacer line of a fixed height, the table, and the block
// that follows it there. Only the spacer changes from one place to the next, so the layout shapes
// the table's text once. The spaces the table rows rule gives the table's rows are the only
// formats of it the pages change: its copy is given the table's spaces as they stand before it is
// laid out, and each answer holds for the spaces it was worked out with. Trusted, for some
// spaces: laid out where the table stands with them, it stood as the table does.
struct Rehearsal {
  std::unique_ptr<QTextDocument> Document;
  // What the copy holds, taken from the document when the rehearsal is made, until its first
  // placement puts it in Document in the same change that sets the spacer: the table is then laid
  // out once, where it is first asked to stand, not at a page's top first.
  struct Held {
    QTextDocumentFragment Table;
    QTextBlockFormat After;
    QTextCharFormat AfterCharacters;
    // The table behind the block after it: its columns and format.
    std::optional<std::pair<int, QTextTableFormat>> NextTable;
  };
  std::optional<Held> Pending;
  // How far below the spacer's end the table's box starts.
  LayoutUnits Gap = 0;
  // The spaces its copy holds (row_spaces_key).
  QByteArray Spaces;
  std::map<QByteArray, bool> Trusted;  // by the spaces
  // Trusted, and every row's lines stood as the table's: the rows rule is worked out on it.
  std::map<QByteArray, bool> RowsTrusted;
  // Trusted on its word (see PagePrediction::is_trusted) on the layout of the prediction it was
  // first asked on: (the prediction's serial, its layout's number). Taken at most once.
  std::optional<std::pair<unsigned long, unsigned>> OnItsWord;
  bool IsWordTaken = false;
  // By the spaces and where its box starts on its page.
  std::map<std::pair<QByteArray, LayoutUnits>, std::optional<TablePlace>> Places;
  // With the spaces the rows rule gives it, by where its box is asked to start on its page: its
  // place and those spaces.
  std::map<LayoutUnits, std::optional<std::pair<TablePlace, RowSpaces>>> Spaced;
  // A break before it is set on the table itself, as in front of an empty paragraph.
  bool IsBrokenOnTable = false;
  // The characters from the end of what it holds of the document (the table, the block behind it
  // and the start of a table behind that) to the document's end.
  int EndFromEnd = 0;
};

}  // namespace detail

// The tables of a document laid out alone, by the count of characters from the table's start to
// the document's end: kept from one pass to the next for the tables in the end of the document
// that no change touched since.
struct RehearsedTables {
  std::map<int, detail::Rehearsal> ByFromEnd;
  // The changes of the document since the last pass, when one tells them (note_change): how much
  // of its end no change of its length touched, and the stretches the others touched (by the
  // counts from their start and from their end to the document's end). A change that keeps the
  // length keeps every table's count, so it drops only the tables whose text or formats it
  // touched. The pass's own breaks and picture sizes drop none: a table laid out alone holds its
  // own text and formats and the formats of what follows it, its breaks cleared, and no picture
  // the pass sizes. Told nothing, a pass keeps only the tables in the end of the document that no
  // change touched (PageRuleMemo::UnchangedTail).
  int UnchangedTail = std::numeric_limits<int>::max();
  std::vector<std::pair<int, int>> Touched;
  static constexpr std::size_t MOST_TOUCHED = 256;
  bool IsFollowed = false;
  // A change as QTextDocument::contentsChange gives it, Length the document's length after it; told
  // of every change from the pass that left these tables on.
  void note_change(int Length, int From, int Removed, int Added);
};

namespace detail {

// Where the paragraphs of the root frame would stand with page breaks set before some of them,
// worked out from the layout at hand instead of laid out again. A paragraph's lines break at the
// same places on every page, so its margins and each line's height are taken from the layout as it
// stands; the pages are then filled as the layout fills them: a block's top margin, the larger of
// its own and the bottom margin of the block in front (on a page opened by a break too), then
// line by line, a line that does not fit above the page's bottom margin moving to the top of the
// next page (unless it is taller than a page's text). Plain paragraphs are placed, a picture
// among their lines counted as one as long as the picture rule leaves its size alone, and a table
// after a paragraph: its rows stand as the layout has them, so it is placed whole where it then
// stands on a page as it stands now (its rows cross the pages at the same places), or where it
// fits on one page when it fits on one now, or at the top of the next page when a break is set
// before it, and what follows it keeps its distance from it. A table elsewhere, a picture the
// pass sized, a break of the writer's or a line height of a fixed size, and nothing is predicted
// from there on.
class PagePrediction {
 public:
  PagePrediction(const QTextDocument& Document, const std::vector<RootItem>& Items, const PageBand& Band,
                 RehearsedTables& Kept);

  // Where the layout has the block or table Items[Item] now.
  BlockPlace laid_out(std::size_t Item) const;

  // Where Items[First] to Items[Last] would stand with a break before each item in Breaks
  // (ascending, none in front of First), what stands before First staying where the layout has
  // it: the places up to the first of them that is not a plain paragraph. Nothing when the item
  // in front of First is not one either.
  // With a break before First, PageInFront, when given, is the page of the last line of the item
  // in front, as worked out with the breaks before it: all a break takes from what stands before
  // it. LastLinePages, when given, receives the page of each placed item's last line.
  // Pictures, when given, says how its lone pictures are placed (see PictureRule); without it
  // they stop the prediction as PictureRule::Stops says.
  std::optional<std::vector<BlockPlace>> place(std::size_t First, std::size_t Last,
                                               const std::vector<std::size_t>& Breaks,
                                               std::optional<LayoutUnits> PageInFront = std::nullopt,
                                               std::vector<LayoutUnits>* LastLinePages = nullptr,
                                               PictureSizes* Pictures = nullptr);

  // A prediction under way (see place), to be taken further: what it carries from one item to
  // the next, and the places so far, from its first item on.
  struct Placing {
    std::size_t Next = 0;     // the item it places next
    bool IsStopped = false;   // it places nothing from Next on
    LayoutUnits Y = 0;        // where the text runs on
    LayoutUnits LastLinePage = 0;
    // The page the last table's box ends on while the lines behind it stand above that page (the
    // layout holds them to that page's foot), or -1.
    LayoutUnits BoxEndPage = -1;
    double BottomMargin = 0;
    // Where the box of the block after a table starts, which keeps its distance from the table.
    LayoutUnits AfterTable = 0;
    bool IsAfterTable = false;
    std::size_t NextBreak = 0;  // index into the breaks
    std::vector<BlockPlace> Places;
  };

  // Whether Items[First] to Items[Last], the first line of Items[Last] included, stand on one page
  // where a break before Items[First] opens it: what stands in front plays no part. A lone picture
  // stands at the size the picture rule gives it there when SizesPictures; otherwise the
  // prediction does not place one the rule may size. Nothing when it cannot be told (an item the
  // prediction does not place). With ToLastLine, down to the last line of Items[Last] instead.
  std::optional<bool> share_a_page_opened(std::size_t First, std::size_t Last, bool SizesPictures = false,
                                          bool ToLastLine = false);

  // place from First on, none placed yet; nothing where place gives nothing for any Last.
  std::optional<Placing> start_placing(std::size_t First, const std::vector<std::size_t>& Breaks,
                                       std::optional<LayoutUnits> PageInFront = std::nullopt,
                                       PictureSizes* Pictures = nullptr);

  // Takes Going on up to Items[Last], with the same Breaks and Pictures each time: it leaves the
  // places place would give from Going's first item to Last, as far as they go.
  void place_further(Placing& Going, std::size_t Last, const std::vector<std::size_t>& Breaks,
                     std::vector<LayoutUnits>* LastLinePages = nullptr, PictureSizes* Pictures = nullptr);

  // The same when it places all of them: nothing when it stops short.
  std::optional<std::vector<BlockPlace>> place_all(std::size_t First, std::size_t Last,
                                                   const std::vector<std::size_t>& Breaks,
                                                   PictureSizes* Pictures = nullptr);

  // The scale the picture of Items[Item] has in the layout at hand, 0 for its own size.
  double scale_now(std::size_t Item) const;

  // The first of Scales at which the lone picture of Items[Item], its paragraph's box at Top, has
  // its line on the page its paragraph starts on, and its paragraph's place then; its own size
  // and place when none does. Nothing when a size cannot be told.
  std::optional<std::pair<double, BlockPlace>> first_staying(std::size_t Item, LayoutUnits Top,
                                                             const std::vector<double>& Scales);

  // Whether the lone picture of Items[Item] takes as much room at Scale as at Other.
  bool takes_the_same_room(std::size_t Item, double Scale, double Other);
  // Whether the lone picture of Items[Item] is laid out at the same size at Scale as at Other (0:
  // its own size): the layout keeps a picture's width and height in whole layout units, so
  // scales that differ only in their last digits give it one size.
  bool gives_the_same_size(std::size_t Item, double Scale, double Other) const;

  // How many of Places, from Items[First] on, stand where the layout has them, up to the first
  // that does not.
  std::size_t agreeing(const std::vector<BlockPlace>& Places, std::size_t First) const;

  // Whether Places, from Items[First] on, are where the layout has them.
  bool agrees(const std::vector<BlockPlace>& Places, std::size_t First) const;

  // Whether Items[Item] stands at Place in the layout, as far as what the page rules read of it.
  bool stands_as_laid_out(const BlockPlace& Place, std::size_t Item) const;

  int page_of(LayoutUnits Y) const { return int(page_at(Y)); }
  // The page on which the last line of the item at Place ends, read as the page rules read it in
  // the layout: its last pixel's page. A table's box's last unit.
  int last_line_page_of(const BlockPlace& Place) const {
    return page_of(Place.LastLine + std::max<LayoutUnits>(Place.LastLineHeight - 64, 0));
  }

  // lone_picture of Items[Item], read once: the pass's picture sizes and breaks leave every run
  // of text and every picture where it is.
  std::optional<int> picture_of(std::size_t Item);

  // The layout ran again since what the prediction measured on it: a table is measured anew, and
  // its spaces read anew.
  void layout_changed() {
    ++layout_number_;
    row_spaces_.clear();
  }

  // Whether the rows of the table Items[Item] stand as the rows rule leaves them where it stands
  // now (rows_stand_as_spaced), as the layout stands: read once a layout.
  bool rows_settled(std::size_t Item);

  // kept_table_end of the table Items[Item] (on the pages of the band the prediction has), as the
  // layout stands: read once a layout, for the prediction and the walk that reads the page its
  // text starts on alike. It reads the lines of every row of a table that crosses a page.
  double kept_end(std::size_t Item) const;

  // Where the paragraph in front asks the box of the table Items[Item] to start, when a distance
  // of its kind is known: under a break in front of it, where the box would start without it.
  std::optional<LayoutUnits> asked_top(std::size_t Item);

  // How many items it has placed, each counted once.
  std::size_t items_placed() const { return placed_count_; }

 private:
  // A table after a paragraph as the layout has it now: its box, where its part that stays on one
  // page ends, and how far from its top its box starts after the paragraph in front ends and the
  // box of the block after it starts (when that block's box starts on the page the table ends on).
  struct TableShape {
    LayoutUnits Top = 0;
    // Where the paragraph in front asks its box to start: Top, unless the layout moved the table
    // on to the next page, its first rows not fitting in the rest of the page, or a break before
    // it did. Nothing when a break did and no table of its kind tells the distance.
    std::optional<LayoutUnits> Asked;
    LayoutUnits Height = 0;
    LayoutUnits KeptEnd = 0;
    std::optional<LayoutUnits> GapBefore;
    std::optional<LayoutUnits> NextOffset;
    bool IsCrossing = false;
    // A break stands before it in the layout at hand: it stands at the top of its page.
    bool IsBroken = false;
  };

  double text_height() const { return band_.Height - band_.Top - band_.Bottom; }

  // Where the table Items[Item] stands when the paragraph in front ends at Y. Moved by whole pages,
  // or within a page it fits on whole as it does now, it stands as now; otherwise its rows cross
  // the pages elsewhere, and it is laid out alone where it would stand (see rehearse). Nothing
  // when that cannot be told.
  // With Pictures asking for rows spaced (PictureSizes::SpacesRows), a table whose rows would not
  // stand as the rows rule leaves them is laid out alone with the spaces the rule gives it there,
  // which Pictures receives.
  std::optional<TablePlace> place_table(std::size_t Item, LayoutUnits Y, PictureSizes* Pictures);

  // Where the table Items[Item] stands with a break before it, on the page Page.
  std::optional<TablePlace> place_broken_table(std::size_t Item, LayoutUnits Page, PictureSizes* Pictures);

  // The table Items[Item] laid out alone as rehearsed says, with the spaces the rows rule gives it
  // there instead of those it holds: its place, and the spaces, which Pictures receives. Nothing
  // when the table laid out alone does not stand as the table does with the spaces it holds.
  std::optional<TablePlace> rehearsed_spaced(std::size_t Item, LayoutUnits OnPage, PictureSizes& Pictures);

  // The table Items[Item] laid out alone as rehearsed says, with the spaces Spaces given to its
  // rows, or none without Spaces: its place. Nothing when the table laid out alone does not stand
  // as the table does with the spaces it holds.
  std::optional<TablePlace> rehearsed_given(std::size_t Item, LayoutUnits OnPage, const RowSpaces* Spaces);

  // The spaces of the table Items[Item]'s rows as it holds them (row_spaces_key): read once a layout.
  const QByteArray& spaces_now(std::size_t Item);

  // Whether the table Items[Item] holds tables of its own: the rows rule is never worked out for
  // it on a copy (see is_trusted), so neither it nor a place with spaces given is rehearsed.
  bool holds_tables(std::size_t Item) const;
  // Whether the table Items[Item] laid out alone stands as the table does, with the spaces it
  // holds (Spaces, its row_spaces_key): kept by the spaces. A copy of a table that holds no tables
  // of its own is taken on its word on the layout it is first asked on: the copy's layout where
  // the table stands, which tells, costs as much as any other of its layouts, and most copies are
  // asked on one layout only. Once the layout changed (the breaks it helped work out are set), it
  // is checked so before anything more is read of it, and what it answered is dropped unless it
  // passes. A copy that does not stand as its table misplaces what follows it, which the check of
  // each break set ahead finds against the layout before it keeps the break.
  bool is_trusted(std::size_t Item, Rehearsal& Alone, const QTextTable& Source, const QByteArray& Spaces);
  // Whether the rows rule is worked out on the copy of Alone, trusted with Spaces.
  bool rows_trusted(const Rehearsal& Alone, const QByteArray& Spaces) const;
  // Whether Alone is taken on its word on this prediction's layout as it stands.
  bool is_on_its_word_now(const Rehearsal& Alone) const {
    return Alone.OnItsWord && *Alone.OnItsWord == std::pair(serial_, layout_number_);
  }
  // A copy trusted on its word on an earlier layout is checked (is_trusted) before it is read.
  void check_word(std::size_t Item, Rehearsal& Alone);

  // Puts the table of Alone OnPage below a page's top (or after a break, OnPage being
  // AFTER_BREAK), without a break before it of its own, giving its copy the spaces Spaces of Source
  // first when it holds others, or none without Source; in one change, not yet laid out. Where it
  // was asked to start, or nothing when it cannot be asked there.
  std::optional<LayoutUnits> set_rehearsal(Rehearsal& Alone, LayoutUnits OnPage, const QTextTable* Source,
                                          const QByteArray& Spaces);

  // Where the table of Alone stands as laid out, asked to start at Asked (see set_rehearsal).
  std::optional<TablePlace> measure_rehearsal(Rehearsal& Alone, LayoutUnits OnPage, LayoutUnits Asked);

  // The table Items[Item] laid out alone with its box's top OnPage below the top of a page (or
  // after a break, OnPage being AFTER_BREAK): in a
  // document of its own with the page, the margins, the paint device and the settings of this
  // one, under a spacer line, and the block that follows it here after it. The first answer for
  // a table, for where it stands now, must agree with this layout, or none is given for it.
  std::optional<TablePlace> rehearsed(std::size_t Item, LayoutUnits OnPage);

  // The table Items[Item] laid out alone, made once: kept with the earlier pass's while no change
  // touched it since.
  Rehearsal* rehearsal(std::size_t Item);

  // Puts what Alone holds (Rehearsal::Pending) in its document, within a change under way.
  static void put_in_copy(Rehearsal& Alone);

  static QTextTable* scratch_table(QTextDocument& Scratch);
  // An empty document with the page, the margins, the paint device and the settings of Source.
  std::unique_ptr<QTextDocument> scratch_like(const QTextDocument& Source) const;
  // The same without laying the scratch document out first.
  static QTextTable* scratch_table_unlaid(QTextDocument& Scratch);

  // The height of the spacer line that puts the table of Alone OnPage below a page's top, if one can.
  std::optional<LayoutUnits> spacer_height(const Rehearsal& Alone, LayoutUnits OnPage) const;
  // Where the spacer line of Alone starts.
  static LayoutUnits spacer_top(const Rehearsal& Alone);
  // Whether the table of Alone is put OnPage below a page's top by a spacer that runs down the page
  // before (OnPage being closer to the top than the spacer's end can be to the table's box).
  static bool is_spaced_from_page_before(const Rehearsal& Alone, LayoutUnits OnPage);

  // Where the table of Alone stands laid out with its box's top asked for OnPage below a page's
  // top: its box's top as the layout places it (on the next page when its first rows do not fit
  // in the rest of this one), and from there where its kept part ends and the next block starts.
  // Its copy is first given the spaces Table, the table it copies, holds: Spaces.
  std::optional<TablePlace> rehearse(Rehearsal& Alone, LayoutUnits OnPage, const QTextTable& Table,
                                     const QByteArray& Spaces);

  // Measured on the layout at hand, once a layout: a table that moved since stands otherwise on
  // its page, and only where it stands now tells where its rows cross the pages.
  const TableShape* table_shape(std::size_t Item);

  // IsGapOnly: as far as the distance from the paragraph in front, which is all the tables
  // measured for another's gap give (borrowed_gap); where its rows cross the pages, the costly
  // part, is left out.
  std::optional<TableShape> table_shape_of(std::size_t Item, bool IsGapOnly = false);

  // What the distance between a paragraph and the table after it follows: the table's format and
  // the paragraph's, the header rows and the breaks the pass gives them aside, the height of the
  // paragraph's last line, and whether the paragraph is empty: an empty one takes no room of its
  // own in front of a table, which starts above where its line ends.
  struct GapKind {
    QTextFormat Paragraph;
    QTextFormat Table;
    std::pair<LayoutUnits, LayoutUnits> LastLine;
    bool IsEmpty = false;
    bool operator==(const GapKind&) const = default;
  };

  GapKind gap_kind(std::size_t Item, std::pair<LayoutUnits, LayoutUnits> LastLine) const;

  std::optional<LayoutUnits> gap_of(const GapKind& Kind) const;

  // The distance measured between another table of the same kind and the paragraph in front, on
  // the page the two share; the other tables are measured for it once.
  std::optional<LayoutUnits> borrowed_gap(const GapKind& Kind, std::size_t Item);

  // The distance between the paragraph in front of the table Items[Item] and the table, of Kind,
  // measured on copies of the two laid out on one page of their own.
  std::optional<LayoutUnits> measured_gap(std::size_t Item, const GapKind& Kind) const;

  struct Shape {
    double TopMargin = 0;
    double BottomMargin = 0;
    std::vector<std::pair<LayoutUnits, LayoutUnits>> Lines;  // (must fit above the page's bottom, advances by)
    bool HasPictures = false;
    bool IsLonePicture = false;
    double FirstLineHeight = 0;
  };

  // Whether the picture rule surely leaves a lone picture placed at Place as it is: its line stays
  // on the page its paragraph starts on, or moves to the next page from under so little room
  // that the rule would not make it smaller to stay.
  bool keeps_its_size(const BlockPlace& Place) const;

  LayoutUnits page_at(LayoutUnits Y) const {
    return Y >= 0 ? Y / page_height_ : -((-Y + page_height_ - 1) / page_height_);
  }

  const Shape* shape(std::size_t Item);
  // The same for a paragraph whose picture the pass made smaller: its lines as laid out now.
  const Shape* laid_shape(std::size_t Item);

  // The lone picture of Items[Item] at Scale of its size (0: its own): its paragraph's lines, as
  // laid out now when it has that size, otherwise laid out alone at it.
  const Shape* picture_shape(std::size_t Item, double Scale);

  // The scale the picture rule gives the lone picture of Items[Item], whose paragraph stands at
  // OwnPlace at its own size, from Y on the page Page: the first of the sizes it tries with which
  // the picture's line stays on its paragraph's page, or its own size. Nothing when a size cannot
  // be told.
  std::optional<double> rule_scale(std::size_t Item, const BlockPlace& OwnPlace, bool IsBroken, LayoutUnits Y);

  // Lays the lines of Here out from Y on, as the layout does, and moves Y on past them; held to
  // the foot of the page BoxEndPage where that page is later than a line's own (see Placing).
  BlockPlace lay_lines(const Shape& Here, LayoutUnits& Y, LayoutUnits BoxEndPage = -1) const;
  // Whether the layout goes on behind the table Items[Table] from the page its box ends on: where
  // the block after it starts its line at its box's top (one it put lower in its box, its line
  // ending on a page's foot, it placed from its own page, and goes on from there).
  bool goes_on_from_box_end(std::size_t Table) const;

  static bool has_sized_picture(const QTextBlock& Block);

  // IsLonePicture: whether Item is a lone picture, which the caller knows already.
  std::optional<Shape> shape_of(const RootItem& Item, bool IsAfterTable, bool& HasPictures, bool IsSizedKept,
                                bool IsLonePicture) const;

  const QAbstractTextDocumentLayout& layout_;
  const std::vector<RootItem>& items_;
  std::vector<std::pair<bool, std::optional<Shape>>> shapes_;
  std::map<std::pair<std::size_t, double>, std::optional<Shape>> picture_shapes_;
  std::map<std::size_t, std::unique_ptr<QTextDocument>> picture_scratch_;
  std::optional<Shape> laid_shape_;
  std::vector<std::optional<TableShape>> tables_;
  // The layout each of tables_ was measured on, by number (0: none), and the layout at hand's.
  std::vector<unsigned> tables_measured_;
  // laid_out of the tables, by item, and the layout each was read on (0: none).
  mutable std::vector<std::pair<unsigned, BlockPlace>> tables_laid_out_;
  // kept_end, by item, and the layout it was read on (0: none).
  mutable std::vector<std::pair<unsigned, double>> kept_ends_;
  unsigned layout_number_ = 1;
  // Tells this prediction from the earlier ones whose tables laid out alone it keeps.
  unsigned long serial_ = 0;
  std::vector<std::optional<std::optional<int>>> pictures_;
  std::vector<bool> placed_;
  std::size_t placed_count_ = 0;
  void note_placed(std::size_t Item) {
    if (!placed_[Item]) {
      placed_[Item] = true;
      ++placed_count_;
    }
  }
  // The spaces of the tables' rows (row_spaces_key), by item.
  std::map<std::size_t, QByteArray> row_spaces_;
  // rows_settled, by item, and the layout it was read on (0: none).
  std::vector<std::pair<unsigned, bool>> rows_settled_;
  std::vector<std::pair<GapKind, LayoutUnits>> gaps_;
  bool is_every_gap_measured_ = false;
  RehearsedTables& kept_;
  PageBand band_;
  double picture_slack_ = 0;
  double scale_ = 1.0;
  LayoutUnits page_height_ = 0;
  LayoutUnits top_margin_ = 0;
  LayoutUnits bottom_margin_ = 0;
};

}  // namespace detail
}  // namespace qz::print_layout
