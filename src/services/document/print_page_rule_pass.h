#pragma once

#include "services/document/print_break_prediction.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_detail.h"

#include <QAbstractTextDocumentLayout>
#include <QMap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

// The page rules' walk over a document laid out whole, shared by its source files: the pass in
// rounds over stretches side by side (print_pass_rounds.cpp), the walk after an edit
// (print_pass_after_edit.cpp), the pictures behind pages moved whole (print_pass_pictures.cpp),
// and the breaks worked out ahead of the layout, here. The pass itself runs from
// print_pagination.cpp.
namespace qz::print_layout::detail {

// Whether Item prints: a table, or a paragraph with text that is not a line only the editor shows.
bool prints(const RootItem& Item);

// Counts, and logs once a run (IsLogged: the walk's own flag), that Walk passed Bound, the bound
// it cannot pass, and ended with the pages as the layout has them.
void note_walk_cut_short(const char* Walk, std::size_t Bound, std::atomic_bool& IsLogged);

// How many items the prediction of the breaks behind a break works out at first: the next break
// usually follows within them, and moves what lies behind it again.
constexpr std::size_t PREDICTION_REACH = 16;

// A heading level, a short paragraph whose every run is bold (an in-body heading or a caption),
// or a one-row table (a section banner).
bool keeps_with_next(const RootItem& Item);
// Whether Item is a heading whose paragraph holds a picture under its first line of words (an
// edit joined one into it), on a line more than twice as tall as that one: what the heading keeps
// with is its picture, not what follows. The lines break alike wherever the paragraph stands.
bool holds_its_picture(const RootItem& Item);

inline bool is_table(const RootItem& Item) { return qobject_cast<const QTextTable*>(Item.Frame) != nullptr; }

PageBand page_band(const QTextDocument& Document);

// Whether Format asks for a break before its item of its own: a break the pass set ahead, to
// be checked, does not count.
bool writers_break_before(const QTextFormat& Format);

inline int item_end(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->lastPosition() + 1 : Item.Block.position() + Item.Block.length();
}

// Where a pass over a document whose text before FromPosition is as an earlier pass left it
// looks again. Each step of the pass reads the layout of the items up to the one after the
// heading it looks at, and the layout of an item depends only on what stands before it: the
// steps whose items all end before FromPosition decide as they did. The first step to run again
// is the one whose next item is the first to reach FromPosition. When that step's item keeps
// with the next, it is moved back over the headings above it (a break may land on the first of
// a run of headings), and one step further when the run starts with a table (a banner), whose
// break the step in front decides as before any table; any other step sets no break, so the
// breaks from the item after it on are the ones decided again. Either way every break and
// picture scale a later step sets lies after the items kept.
struct RestartPoint {
  std::size_t Step = 0;  // index into the printed items
  int BreaksFrom = 0;
  int PicturesFrom = 0;
};

// The block that holds the break before Item: a table's is carried by the paragraph in front of it.
int break_holder_position(const RootItem& Item);

RestartPoint restart_point(const std::vector<RootItem>& Items, const std::vector<std::size_t>& Printed,
                           int FromPosition);

// Whether Items[Item] starts a stretch of the document: a break of the writer's before it or
// after the block in front of it (the pass has cleared its own).
bool opens_stretch(const std::vector<RootItem>& Items, std::size_t Item);

inline int item_start(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->firstPosition() : Item.Block.position();
}

// Where Top lies on its page: what an item's layout depends on, the same on every page.
inline double top_on_page(double Top, double PageHeight) {
  return Top - page_index_at(Top, PageHeight) * as_laid_out(PageHeight);
}

// A break or picture size an earlier pass set behind the point the pass decides again from. It
// stays in place until the pass is about to read the layout of the first item it moves (for a
// break, the item that follows it; for a picture, the picture's own line): a pass over the whole
// document would have found the item without it.
struct EarlierMark {
  int Position = 0;  // the block that holds the break, or the picture's position
  int Affects = 0;   // the first position whose layout it changes
  bool IsPicture = false;
  QTextFrame* Table = nullptr;  // the table a break set on a table stands before
};

std::vector<EarlierMark> earlier_marks(const std::vector<RootItem>& Items, int BreaksFrom, int PicturesFrom);

// A break before a table that holds tables of its own, which the prediction does not place, or
// before the one heading right above such a table, as a walk of one pass over the pages set it
// after taking it away: at the table at Table, whose cells that decide it (those of the rows kept
// with what stands in front, or of every row of a table that may fit on a page) had the formats
// Cells, held by the block at Holder. Decided again on the same layout in front of the table, with
// those cells as they were, the walk sets it again: the later rounds of the same pass keep it in
// place, with no layout to take it away and none to set it again. So it is where the table held
// no spaces of the rows rule then (IsUnspaced) and the rule has since spaced it where the break
// leaves it: the walk reads such a table without its spaces once it takes the break away, as it
// read it then, and sets the break again with the spaces back.
struct DecidedBreak {
  int Table = 0;
  std::vector<QMap<int, QVariant>> Cells;
  int Holder = 0;
  bool IsUnspaced = false;
};

// One run of the layout pass over a document laid out whole, from the point it decides again
// from: what its steps read (the root frame's items, the layout, the page band and, after an edit,
// the marks and places the earlier pass left) and what they keep while it runs.
struct PageRulePass {
  PageRulePass(QTextDocument& Document, const FormatChangeRunner& Run, const std::vector<RootItem>& Items,
               const std::vector<std::size_t>& Printed, double PageHeight, PageRuleMemo* Memo, bool IsIncremental,
               const RestartPoint& Restart, int ValidTail, std::vector<EarlierMark> Earlier, bool Predicts,
               bool SpacesRows)
      : Document(Document), Items(Items), Printed(Printed), PageHeight(PageHeight), Memo(Memo),
        IsIncremental(IsIncremental), Restart(Restart), ValidTail(ValidTail), Predicts(Predicts),
        SpacesRows(SpacesRows),
        Earlier(std::move(Earlier)),
        Runner([this, Made = runner_or_plain(Run, Document)](const std::function<void(QTextCursor&)>& Change) {
          Made(Change);
          // The layout ran again: what was read of it is read anew.
          ++LayoutNumber;
          Prediction.layout_changed();
        }),
        Layout(Document.documentLayout()), Band(page_band(Document)), TextHeight(Band.Height - Band.Top - Band.Bottom),
        MarksAhead(this->Earlier.size(), MarkAhead::InPlace), Length(Document.characterCount()),
        Tables(IsIncremental && Memo->Tables ? *Memo->Tables : OwnTables), Prediction(Document, Items, Band, Tables),
        KeepsWithNext(Items.size(), -1), Tops(Items.size(), 0.0), TopsRead(Items.size(), 0) {
    const bool IsFollowed = &Tables != &OwnTables && Tables.IsFollowed;
    const int TablesTail = IsFollowed ? Tables.UnchangedTail : ValidTail;
    // A table holds from the end of the block in front of it on, up to the end of what it holds:
    // a change from there on leaves it.
    const auto is_touched = [&](const auto& Entry) {
      return Entry.first >= TablesTail ||
             (IsFollowed && std::any_of(Tables.Touched.begin(), Tables.Touched.end(), [&](const auto& Range) {
                return Range.first > Entry.second.EndFromEnd && Range.second <= Entry.first + 1;
              }));
    };
    std::erase_if(Tables.ByFromEnd, is_touched);
    Tables.UnchangedTail = std::numeric_limits<int>::max();
    Tables.Touched.clear();
  }
  // Its runner counts the layouts it makes, which the pass's reads of the layout follow.
  PageRulePass(const PageRulePass&) = delete;
  PageRulePass& operator=(const PageRulePass&) = delete;

  QTextDocument& Document;
  const std::vector<RootItem>& Items;
  // The items that print, by index into Items.
  const std::vector<std::size_t>& Printed;
  const double PageHeight;
  PageRuleMemo* const Memo;
  const bool IsIncremental;
  const RestartPoint Restart;
  const int ValidTail;
  const bool Predicts;
  // The rows rule follows the pass: where the walk works its breaks out ahead of the layout, each
  // table it places where its rows would not stand as the rule leaves them gets the spaces the rule
  // gives it there in the same change (see PictureSizes::SpacesRows), and a step waits for the
  // table it reads to stand so.
  const bool SpacesRows;
  // The tables hold the spaces an earlier pass gave them, not yet those of this pass's rows rule:
  // the walk of an edit, before that rule follows it. A whole pass reads every table without
  // spaces at first, and only in its later rounds with the spaces its rule gave.
  bool HoldsEarlierSpaces = false;
  // The breaks before tables of tables the walks of this pass decided so far (see DecidedBreak),
  // those a later round may keep; none kept when not given.
  std::vector<DecidedBreak>* DecidedBreaks = nullptr;
  // The breaks and picture sizes the earlier pass set behind the point the pass decides again
  // from, in the order the pass reaches them.
  std::vector<EarlierMark> Earlier;
  // Every format change the pass makes goes through it, in one layout each.
  const FormatChangeRunner Runner;
  QAbstractTextDocumentLayout* const Layout;
  const PageBand Band;
  const double TextHeight;
  // The pictures this pass leaves smaller: their paragraph's position and their line's height at
  // their own size.
  std::vector<std::pair<int, double>> Sized;
  std::size_t NextEarlier = 0;
  // What became of each earlier mark while breaks set ahead of the walk wait for their check: taken
  // away in the change that set them, or kept as one of them. Until the walk reaches them they go
  // back in place should the breaks set ahead be taken away.
  enum class MarkAhead : char { InPlace, Gone, Kept };
  std::vector<MarkAhead> MarksAhead;
  const int Length;
  // The tables laid out alone that the earlier pass left, for the untouched end only.
  RehearsedTables OwnTables;
  RehearsedTables& Tables;
  PagePrediction Prediction;
  // The walk asks the same of an item at many steps. Whether it keeps with the next follows its
  // text and formats, which the pass changes only by its own breaks and picture sizes: read once
  // (-1: not yet). Where its box starts holds until the next change: read once a layout, the
  // layout it was read on by number (0: none).
  std::vector<signed char> KeepsWithNext;
  std::vector<double> Tops;
  std::vector<unsigned> TopsRead;
  unsigned LayoutNumber = 1;

  // Items[Item] when it is a table taller than a page whose first rows, those kept on its page,
  // hold spaces the rows rule measured where it no longer stands: a break in front of it was taken
  // away, or an edit moved it, since.
  QTextTable* unsettled_spaced_table(std::size_t Item) {
    auto* Table = qobject_cast<QTextTable*>(Items[Item].Frame);
    return Table != nullptr && Table->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY) &&
                   !Prediction.rows_settled(Item) && kept_rows_hold_spaces(Document, *Table, PageHeight, TextHeight)
               ? Table
               : nullptr;
  }
  // Items[Item] when it is a table that a break in front of it sent on while it holds the spaces
  // the rows rule measured where it stood without that break, which may push its rows that fit on
  // the page on to the next one, and whose first rows, those the break keeps with the headings
  // above it, fit on a page: the break is checked on it without them, as the rule spaces it anew
  // where the break leaves it.
  QTextTable* sent_on_spaced_table(std::size_t Item) {
    auto* Table = qobject_cast<QTextTable*>(Items[Item].Frame);
    if (Table == nullptr || !Table->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY) ||
        Prediction.rows_settled(Item))
      return nullptr;
    double FirstRows = 0;
    for (int Row = 0; Row <= (Table->rows() > 1 && Table->format().headerRowCount() > 0 ? 1 : 0); ++Row)
      FirstRows += row_text_height(*Table, Row);
    return FirstRows < TextHeight ? Table : nullptr;
  }
  // keeps_with_next of Items[Item], and of the printed item at Index.
  bool item_keeps_with_next(std::size_t Item) {
    signed char& Known = KeepsWithNext[Item];
    if (Known < 0) Known = keeps_with_next(Items[Item]) ? 1 : 0;
    return Known != 0;
  }
  bool printed_keeps_with_next(std::size_t Index) { return item_keeps_with_next(Printed[Index]); }
  // The page on which what the heading step Index keeps with starts to print, by printed index:
  // the first line of the next item's text (TextPage), or, for a heading that holds its picture,
  // the line it ends on (LastLinePage), the picture's.
  int kept_text_page(std::size_t Index, const auto& TextPage, const auto& LastLinePage) {
    return printed_keeps_with_next(Index) && holds_its_picture(printed(Index)) ? LastLinePage(Index)
                                                                                 : TextPage(Index + 1);
  }
  // top_of Items[Item], as the layout stands.
  double top_at(std::size_t Item) {
    if (TopsRead[Item] != LayoutNumber) {
      Tops[Item] = top_of(Items[Item]);
      TopsRead[Item] = LayoutNumber;
    }
    return Tops[Item];
  }

  // The page an item's box starts on; asking lays the document out up to the item, no further.
  // A heading whose line the layout already pushed to the next page still counts as on the page
  // its box starts on and gets its break, so that every layout of the copy breaks there alike.
  double top_of(const RootItem& Item) {
    return Item.Frame != nullptr ? Layout->frameBoundingRect(Item.Frame).top() : Layout->blockBoundingRect(Item.Block).top();
  }
  int page_of(const RootItem& Item) { return page_index_at(top_of(Item), PageHeight); }
  // The page on which what follows a heading starts to print: its first line's. A table stays
  // together as a whole when it fits on a page, otherwise up to its first row of text after the
  // header row: what follows a heading is on the page where that part of it ends.
  // By item; the prediction, on the same pages, reads a table's kept part once a layout for both.
  int text_page_of(std::size_t Item) {
    const RootItem& At = Items[Item];
    if (is_table(At)) return page_index_at(Prediction.kept_end(Item), PageHeight);
    return At.Frame != nullptr ? page_of(At) : page_index_at(first_line_top(Document, At.Block), PageHeight);
  }
  // The page on which Item's last line ends: a line taller than a page's text (a picture) runs on
  // past the foot of the page it starts on, and what follows it stands under it on the next page.
  int last_line_page(const RootItem& Item) {
    if (Item.Frame != nullptr) return page_index_at(Layout->frameBoundingRect(Item.Frame).bottom() - 1, PageHeight);
    const QTextLayout* Lines = Item.Block.layout();
    const double Top = Layout->blockBoundingRect(Item.Block).top();
    if (Lines == nullptr || Lines->lineCount() == 0) return page_index_at(Top, PageHeight);
    const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
    return page_index_at(Top + Last.y() + std::max(Last.height() - 1, 0.0), PageHeight);
  }
  const RootItem& printed(std::size_t Index) { return Items[Printed[Index]]; }
  // The earlier marks, from NextEarlier on, that change the layout of Item or of anything in
  // front of it: the end of their range.
  std::size_t earlier_marks_end(const RootItem& Item);
  // Takes away, in one change, the earlier marks that change the layout of Item or of anything in
  // front of it.
  void take_earlier_marks_up_to(const RootItem& Item);
  // Takes away, in one change, the earlier marks from NextEarlier to Last (an end of their range).
  // With, when given, is made in the same change, after them.
  void take_earlier_marks_before(std::size_t Last, const std::function<void()>& With = {});
  // Where the earlier pass left Item, while the memo's keys hold for it.
  const PageRuleMemo::Place* earlier_place(const RootItem& Item);
  // How many pages Item moved since the earlier pass, when it stands where it stood on its page
  // and nothing at or after it changed: everything after it is then laid out as then, moved by
  // whole pages. Nothing for every other item, and for a heading, which goes with what follows.
  // The same for Item standing at Top, when given, or where the layout has it. By item.
  std::optional<int> pages_moved_at(std::size_t Item, std::optional<double> At);
  std::optional<int> pages_moved(std::size_t Item) { return pages_moved_at(Item, std::nullopt); }
  // The line height at its own size of the picture at Position, the lone picture of Item, when
  // the earlier pass left it smaller where its paragraph stands on its page now, nothing has
  // changed it since and its size is the next earlier mark to take away, the only one in front
  // of what the rule reads.
  std::optional<double> earlier_height(const RootItem& Item, int Position);
  // A picture given ahead the size the walk gives it once what stands in front of it is settled:
  // its paragraph's place then, the size it had and its line's height at its own size, and the
  // earlier mark it keeps, if it had one.
  struct PictureAhead {
    int Position = 0;
    double Scale = 0;
    double Was = 0;
    BlockPlace Place;
    double OwnHeight = 0;
    std::optional<std::size_t> Mark;
  };
  // The line height at its own size the earlier pass left for the picture of Item, if it left one.
  std::optional<double> memo_height(const RootItem& Item);
  // Behind the printed item Leap, which stands where the earlier pass left it on its page moved by
  // Moved whole pages (in the layout at hand when IsLaidOut, otherwise once the changes worked out
  // ahead are made), everything stands as the earlier pass left it, so moved: the pictures it made
  // smaller there get the size for their new page as the walk gives it when it reaches each (see
  // earlier_height), worked out from where their paragraphs then stand, as long as nothing else
  // the walk would take away stands in front of one and the sizes leave what follows where it
  // stands. By item.
  std::map<std::size_t, PictureAhead> pictures_behind_leap(std::size_t Leap, int Moved, bool IsLaidOut);
  // The step whose next item holds the first picture the earlier pass made smaller at or after
  // position After, if any.
  std::optional<std::size_t> step_of_next_smaller_picture(int After);
  // The rule for a heading, the printed item at Index, whose next item is the printed item after
  // it, as the layout stands: the first item of the headings that a break before would bring
  // together with what follows them, if a break is called for.
  // Page, TextPage, LastLinePage and Top give, by printed index, the page an item's box starts on,
  // the page its text starts to print on, the page its last line stands on and its box's top (in
  // layout units): as the layout stands,
  // or as a prediction places the items (IsPredicted). A prediction has the breaks the pass sets
  // where it places them, so only a break of the writer's counts there from the formats.
  // A table after anything but a heading is its own heading: it goes with the rest of itself. A
  // table whose first row of text cannot share a page with the headings over it may take fewer of
  // them along, or none: the break is then before the first one it takes, or before the table.
  std::optional<std::size_t> break_start_in(std::size_t Index, const auto& Page, const auto& TextPage,
                                            const auto& LastLinePage, const auto& Top, bool IsPredicted = true) {
    // A break before a table already: a prediction has the pass's own where it places them.
    const auto is_broken = [IsPredicted](const QTextFrame& Table) {
      return !break_holder(Table).isValid() || breaks_before_table(Table, IsPredicted);
    };
    const bool IsHeading = printed_keeps_with_next(Index);
    const int Here = Page(IsHeading ? Index : Index + 1);
    if (kept_text_page(Index, TextPage, LastLinePage) == Here) return std::nullopt;
    // A heading that holds its picture is kept with its own last line: what follows does not count.
    const bool HoldsPicture = IsHeading && holds_its_picture(printed(Index));
    if (!IsHeading) {
      if (LastLinePage(Index) != Here || is_broken(*printed(Index + 1).Frame)) return std::nullopt;
      return Index + 1;
    }
    // The headings right above it on the same page go with it; one that holds its picture is kept
    // with that, and stays where it stands.
    std::size_t Start = Index;
    while (Start > 1 && printed_keeps_with_next(Start - 1) && !holds_its_picture(printed(Start - 1)) &&
           Page(Start - 1) == Here)
      --Start;
    // A run of headings longer than a page, with nothing printed between them, fills its pages,
    // and only its last section goes on with its text: a break before the headings on this page
    // would leave one heading alone on every page of the run. The run is read from the first of
    // its headings whose line stands on this page (one whose box starts on the page in front, its
    // line pushed on, counts), and from the document's top where the run opens the document,
    // which no break can move. A run that shares a page with the first line of its text where a
    // break opens one goes on whole with it, as any other; where it opens its page under lines
    // that print nothing, pushed on from the page in front, it is measured with them, which no
    // break before it takes along. A banner or any table in the run, or a table,
    // a frame or a picture in front of its text, leaves the steps as they were; so does a break
    // of the writer's, which ends the run in front of it.
    std::optional<std::size_t> LongRunBreak;
    if (!HoldsPicture && run_of_headings(Start, Index)) {
      std::size_t RunStart = Start;
      if (RunStart > 1 && is_run_heading(RunStart - 1) && goes_on_run(RunStart) && Page(RunStart - 1) < Here &&
          LastLinePage(RunStart - 1) == Here)
        --RunStart;
      const bool OpensDocument = RunStart == 1 && is_run_heading(0) && goes_on_run(1) && LastLinePage(0) == Here;
      // The break before the run's last section, where that section has a heading on this page and
      // shares a page with its text (End + 1); the run's first heading stays.
      const auto last_section_break = [&](std::size_t End) -> std::optional<std::size_t> {
        const std::size_t From = last_section_of_run(OpensDocument ? 0 : RunStart, End);
        if (From > Index || Prediction.share_a_page_opened(Printed[From], Printed[End + 1]) != true) return std::nullopt;
        return From;
      };
      if (goes_on_run(Index + 1)) {
        std::optional<std::size_t> End;
        const std::optional<bool> Outgrows = run_outgrows_a_page(RunStart, &End);
        if (OpensDocument || Outgrows == true) {
          if (End && is_text_behind_run(*End + 1)) LongRunBreak = last_section_break(*End);
          if (!LongRunBreak) return std::nullopt;
        }
      } else if (is_text_behind_run(Index + 1) && RunStart < Index &&
                 (OpensDocument || Prediction.share_a_page_opened(Printed[RunStart], Printed[Index + 1]) == false ||
                  (LastLinePage(RunStart - 1) < Here && Printed[RunStart - 1] + 1 < Printed[RunStart] &&
                   Prediction.share_a_page_opened(Printed[RunStart - 1] + 1, Printed[Index + 1]) == false))) {
        LongRunBreak = last_section_break(Index);
      }
    }
    // A row that fits on a page is never cut. Where the headings over a table and its first row of
    // text cannot share a page, the break goes before the first of them that can, on a page with
    // the part of the table kept together, and those in front stay behind; where not even the last
    // one can, the heading rule yields: the break goes before the table, and the headings stay at
    // the foot of the page in front. How far down a page each reaches follows from the text alone,
    // so the layout and the prediction choose alike.
    if (const auto* Table = qobject_cast<const QTextTable*>(printed(Index + 1).Frame);
        Table != nullptr && !HoldsPicture &&
        height_down_to_kept_rows(Items, Printed[Start], Printed[Index + 1], TextHeight, true) > TextHeight) {
      const auto is_kept_with = [&](std::size_t From) {
        return height_down_to_kept_rows(Items, Printed[From], Printed[Index + 1], TextHeight) <= TextHeight;
      };
      std::size_t From = Start + 1;
      while (From <= Index + 1 && !is_kept_with(From)) ++From;
      // A table whose box starts a page already gains nothing from a break.
      if (From == Index + 1)
        return LastLinePage(Index) == Page(Index + 1) && !is_broken(*Table) ? std::optional(From) : std::nullopt;
      // Where not even the table's kept part fits on a page alone, nothing keeps its row whole.
      if (From <= Index) Start = From;
    }
    // A run of headings (a banner over a long heading, say) that does not share a page with the
    // first line of its text even on a page of its own gains nothing from a break before its first
    // item: the break goes before the first of them that shares a page with that line, and those
    // in front stay behind. So it does for a run whose first item the prediction does not place
    // (a banner, at times) when that item opens its page already, which shows it does not. Where
    // not even the last one does (a heading taller than a page's text), it stays. How far down a
    // page each reaches follows from the text alone, so the layout and the prediction choose alike.
    // Over a lone picture, a run under other text on its page is measured with the picture at the
    // size the picture rule gives it under the headings; one that opens its page is not split for
    // a picture, but where its last section goes on with it (see last_section_with_picture): any
    // other split only trades the heading left at the page's foot for one in front of it.
    const bool SizesPictures = LastLinePage(Start - 1) == Here;
    // For a heading that holds its picture, the run is measured down to its own last line.
    const std::size_t KeptWith = HoldsPicture ? Printed[Index] : Printed[Index + 1];
    if (LongRunBreak) {
      Start = *LongRunBreak;
    } else if (const std::optional<bool> RunShares =
                   Start < Index && (HoldsPicture || !is_table(printed(Index + 1)))
                       ? Prediction.share_a_page_opened(Printed[Start], KeptWith, SizesPictures, HoldsPicture)
                       : std::optional<bool>(true);
               RunShares == false || (!RunShares && LastLinePage(Start - 1) < Here)) {
      std::size_t From = Start + 1;
      std::optional<bool> Shares;
      while (From <= Index &&
             (Shares = Prediction.share_a_page_opened(Printed[From], KeptWith, SizesPictures, HoldsPicture)) == false)
        ++From;
      if (From <= Index && Shares == true) {
        Start = From;
      } else if (LastLinePage(Start - 1) < Here) {
        if (const std::optional<std::size_t> Section = last_section_with_picture(Start, Index)) Start = *Section;
      }
    }
    // Already at the top of its page, or after a break of the writer's: a break gains nothing.
    // What prints above it is what is in front: a paragraph that started on an earlier page and
    // ends on this one stands above it, and it opens no page. A long table's box can reach past
    // the top of what follows it, onto a later page even: only an end on an earlier page leaves
    // it at the top of its page.
    if (LastLinePage(Start - 1) < Here || writers_break_before(item_format(printed(Start)))) return std::nullopt;
    // Under a line that runs on past the next page's top, where a break before the headings
    // leaves them as they stand, the space the pass gave the first of them sends them on instead.
    if (printed(Start).Frame == nullptr && has_space_above(printed(Start).Block.blockFormat())) return std::nullopt;
    if (printed(Start).Frame != nullptr && is_broken(*printed(Start).Frame)) return std::nullopt;
    // A table that fits on a page whole but not under its headings, wherever the page starts, or
    // one behind headings that a break before them would not move (see headings_part_from_table):
    // the break before the headings would bring nothing together. Where the table's first rows
    // stand whole under the headings, the table gives way: it goes on across the page's foot
    // under them, between rows the rows rule keeps whole. Where the foot would cut those rows,
    // which no space in front can send on, the headings give way: the table opens the next page
    // itself, as a table behind anything but a heading does, and its headings stay where they
    // stand, under what stands above them on their page. A table that already starts on a page
    // of its own, or is sent on by a break, stays. Headings whose first line opens its page (the
    // layout moved it on past the foot) would stand alone on it: they keep their table.
    if (!HoldsPicture && is_table(printed(Index + 1)) && TextPage(Start) == LastLinePage(Start - 1) &&
        !first_rows_fit_at(Index + 1, Top(Index + 1)) && headings_part_from_table(Start, Index)) {
      const int TablePage = Page(Index + 1);
      if (TextPage(Index + 1) == TablePage || LastLinePage(Index) != TablePage ||
          is_broken(*printed(Index + 1).Frame))
        return std::nullopt;
      return Index + 1;
    }
    return Start;
  }
  // Whether the printed item At is a heading of a run of headings: a paragraph kept with the
  // next that does not hold its picture.
  bool is_run_heading(std::size_t At) {
    return At < Printed.size() && printed(At).Frame == nullptr && printed_keeps_with_next(At) &&
           !holds_its_picture(printed(At));
  }
  // Whether a break of the writer's sends the printed item At on to a page of its own: one before
  // it or after the item in front.
  bool writers_break_in_front(std::size_t At) {
    const std::size_t Item = Printed[At];
    return writers_break_before(item_format(Items[Item])) ||
           (Item > 0 && Items[Item - 1].Frame == nullptr &&
            (writers_page_breaks(Items[Item - 1].Block.blockFormat()) & QTextFormat::PageBreak_AlwaysAfter));
  }
  // Whether the printed item At is a heading that goes on the run of headings in front of it: one
  // that no break of the writer's sends on.
  bool goes_on_run(std::size_t At) { return is_run_heading(At) && !writers_break_in_front(At); }
  // Whether the printed item At is the text behind a run of headings in front of it: a paragraph
  // kept with nothing, no lone picture, that no break of the writer's sends on.
  bool is_text_behind_run(std::size_t At) {
    return At < Printed.size() && printed(At).Frame == nullptr && !printed_keeps_with_next(At) &&
           !Prediction.picture_of(Printed[At]) && !writers_break_in_front(At);
  }
  // Whether the printed items from Start to Index are all headings of a run.
  bool run_of_headings(std::size_t Start, std::size_t Index) {
    for (std::size_t At = Start; At <= Index; ++At)
      if (!is_run_heading(At)) return false;
    return true;
  }
  // Whether the run of headings from the printed item Start on, down to the first line of the
  // paragraph of text behind it, stands on more than one page where a break before Start opens
  // it. The run is measured alone where a table, a frame, a lone picture or a break of the
  // writer's follows it or it ends the document. Read a stretch at a time, twice as far each time, so that a long run is
  // measured only a little past one page. Nothing where the prediction cannot tell.
  // Ended, when given, receives the run's last heading where the run was read to its end.
  std::optional<bool> run_outgrows_a_page(std::size_t Start, std::optional<std::size_t>* Ended = nullptr) {
    std::size_t End = Start;
    for (std::size_t Reach = PREDICTION_REACH;; Reach *= 2) {
      while (End - Start < Reach && goes_on_run(End + 1)) ++End;
      if (!goes_on_run(End + 1)) {
        if (Ended != nullptr) *Ended = End;
        const std::optional<bool> Shares =
            Prediction.share_a_page_opened(Printed[Start], Printed[is_text_behind_run(End + 1) ? End + 1 : End]);
        return Shares ? std::optional<bool>(!*Shares) : std::nullopt;
      }
      const std::optional<bool> Shares = Prediction.share_a_page_opened(Printed[Start], Printed[End]);
      if (Shares != true) return Shares ? std::optional<bool>(!*Shares) : std::nullopt;
    }
  }
  // The first heading of the last section of the run of headings from the printed item Start to
  // Index, after Start: the last one of no lower rank than the heading in front of it (a heading
  // level; a bold line ranks below every level), or the one after Start.
  std::size_t last_section_of_run(std::size_t Start, std::size_t Index) {
    const auto rank_of = [this](std::size_t At) {
      const int Level = printed(At).Block.blockFormat().headingLevel();
      return Level > 0 ? Level : 7;
    };
    std::size_t From = Index;
    while (From > Start + 1 && rank_of(From) > rank_of(From - 1)) --From;
    return From;
  }
  // The first heading of the last section that the run of headings from the printed item Start
  // to Index opens, over a lone picture, where the run opens its page and shares no page with the
  // picture even at the size the picture rule gives it there: the last heading of no lower rank
  // than the heading right in front of it, itself a heading. A break before it takes that section
  // on with the picture, where it shares a page with it at the rule's size, and leaves at least
  // two items of the run in front, so that none stands alone on its page. The heading that stays
  // at the page's foot then ends a section with nothing printed under it, where otherwise the
  // picture's own heading would. Nothing where no such heading does so.
  std::optional<std::size_t> last_section_with_picture(std::size_t Start, std::size_t Index) {
    if (Index + 1 >= Printed.size() || printed(Index + 1).Frame != nullptr || !lone_picture(printed(Index + 1)))
      return std::nullopt;
    const auto level_of = [this](std::size_t At) {
      return printed(At).Frame == nullptr ? printed(At).Block.blockFormat().headingLevel() : 0;
    };
    std::size_t From = Index;
    while (From >= Start + 2 && !(level_of(From) > 0 && level_of(From - 1) > 0 && level_of(From) <= level_of(From - 1)))
      --From;
    if (From < Start + 2 ||
        Prediction.share_a_page_opened(Printed[From], Printed[Index + 1], true) != true ||
        Prediction.share_a_page_opened(Printed[Start], Printed[Index + 1], true) != false)
      return std::nullopt;
    return From;
  }
  // Whether the first rows of the table, the printed item Index, those a table taller than a page
  // keeps with its headings, fit whole on the page its box starts on at TableTop (in layout
  // units).
  bool first_rows_fit_at(std::size_t Index, LayoutUnits TableTop) {
    const auto* Table = qobject_cast<const QTextTable*>(printed(Index).Frame);
    if (Table == nullptr) return true;
    const double Height = first_rows_height(*Table);
    const int Page = page_index_at(double(TableTop) / 64.0, PageHeight);
    return TableTop + to_layout_units(Height) <= to_layout_units((Page + 1) * as_laid_out(PageHeight) - Band.Bottom);
  }
  // Whether the table after the printed item Index would still not stand on one page with the
  // headings from the printed item Start to Index with a break before them, and the headings give
  // way to it: where the table fits on a page whole, and where the break would leave the headings
  // where they stand (behind a line that runs on past its page's foot, a picture taller than a
  // page, the layout opens the page after the one that line starts on, which it already ends on).
  // Placed by the prediction, whose table laid out at a page's top measures the same wherever the
  // break lands. Not known (the prediction places none of them) counts as no.
  bool headings_part_from_table(std::size_t Start, std::size_t Index) {
    const auto* Table = qobject_cast<const QTextTable*>(printed(Index + 1).Frame);
    if (Table == nullptr) return false;
    const std::size_t First = Printed[Start];
    const std::optional<std::vector<BlockPlace>> Without = Prediction.place(First, First, {});
    // Behind a line that starts on an earlier page and ends on the headings' one, the break opens
    // the page they stand on already: they stand as without it, a banner table as well as a
    // paragraph.
    const BlockPlace InFront = Prediction.laid_out(First - 1);
    const bool OpensNoPage = Without && !Without->empty() &&
                             Prediction.page_of(Without->front().Top) > Prediction.page_of(InFront.LastLine) &&
                             Prediction.page_of(Without->front().Top) == Prediction.last_line_page_of(InFront);
    const std::optional<std::vector<BlockPlace>> With =
        Prediction.place(First, Printed[Index + 1], OpensNoPage ? std::vector<std::size_t>{} : std::vector{First});
    if (!With || With->size() != Printed[Index + 1] - First + 1 ||
        Prediction.page_of(With->front().Top) == Prediction.page_of(With->back().FirstLine))
      return false;
    if (fits_a_page_whole(Document, *Table, PageHeight, TextHeight)) return true;
    return Without && !Without->empty() && Without->front().Top == With->front().Top;
  }
  // Whether the step at Index sees to a heading and what follows it, or to a table.
  bool sees_to(std::size_t Index) {
    return printed_keeps_with_next(Index) || (Index + 1 < Printed.size() && is_table(printed(Index + 1)));
  }
  // Whether the step at Index keeps what it sees to together: a heading with what follows it, but
  // not the first printed item's, which nothing stands in front of; a table behind any item,
  // the first printed one too.
  bool keeps_at_step(std::size_t Index) {
    return sees_to(Index) && (Index > 0 || !printed_keeps_with_next(Index));
  }
  int laid_out_page(std::size_t Index) { return page_index_at(top_at(Printed[Index]), PageHeight); }
  int laid_out_text_page(std::size_t Index) { return text_page_of(Printed[Index]); }
  std::optional<std::size_t> heading_break_start(std::size_t Index) {
    return break_start_in(
        Index, [this](std::size_t At) { return laid_out_page(At); }, [this](std::size_t At) { return laid_out_text_page(At); },
        [this](std::size_t At) { return last_line_page(printed(At)); },
        [this](std::size_t At) { return to_layout_units(top_at(Printed[At])); }, false);
  }
  // A lone picture right behind the heading step Step, at the size the picture rule gave it where
  // it stood (its own, its line not fitting under the headings there; or a smaller one on the
  // next page, where it stood alone): a break before the headings gives it the size the rule
  // gives it where the break leaves it, under them at the top of the next page (see the heading
  // steps of the two walks). Pictures forgets the size it had, so that a prediction with that
  // break gives it the one the rule gives it there.
  void size_again_under_break(std::size_t Step, PictureSizes& Pictures) {
    if (Pictures.Rule != PictureRule::Decides || Step + 1 >= Printed.size() || !printed_keeps_with_next(Step)) return;
    Pictures.Scales.erase(Printed[Step + 1]);
    Pictures.Places.erase(Printed[Step + 1]);
  }
  // Whether the break set before the printed item at Start brought the headings from there to
  // Index together with what follows them. It did not when that is taller than a page: the break
  // is then taken away again, or the page would be lost.
  bool is_together(std::size_t Start, std::size_t Index) {
    return laid_out_page(Start) == kept_text_page(
                                       Index, [this](std::size_t At) { return laid_out_text_page(At); },
                                       [this](std::size_t At) { return last_line_page(printed(At)); });
  }
  // The page of an item's box, of its first line and where its last line ends, and its box's top
  // (in layout units), by printed index,
  // as Places (the items from Items[First] on) have them, or as the layout stands for an item
  // before First.
  auto predicted_pages(const std::vector<BlockPlace>& Places, std::size_t First) {
    const auto place_of = [&, First](std::size_t Index) {
      const std::size_t Item = Printed[Index];
      return Item >= First ? Places[Item - First] : Prediction.laid_out(Item);
    };
    return std::tuple{[&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).Top); },
                      [&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).FirstLine); },
                      [&, place_of](std::size_t Index) { return Prediction.last_line_page_of(place_of(Index)); },
                      [&, place_of](std::size_t Index) { return place_of(Index).Top; }};
  }
  // Whether the steps from Index to Step, with the layout as it stands in front of the printed
  // item Start and without the break before it from there on, would set just that break at Step
  // (Keeps telling the steps that see to a heading), and whether the layout has the items from
  // Start to the one after Step where the prediction with that break places them.
  // Pictures, when given, has the pictures decided as the walk decides them (see PictureSizes),
  // the sizes of those the walk has sized already given. AgreesBefore, when given, is the item of
  // a break set behind this one that moves what the check reads (see breaks_after): the layout is
  // only asked to have the items in front of it where the prediction places them.
  bool bears_out_break(std::size_t Index, std::size_t Start, std::size_t Step, const auto& Keeps,
                       PictureSizes* Pictures = nullptr, std::optional<std::size_t> AgreesBefore = std::nullopt) {
    const std::size_t First = Printed[Start];
    const std::size_t Last = Printed[Step + 1];
    const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Last, {}, Pictures);
    if (!Without) return false;
    const auto [Page, TextPage, LastLinePage, Top] = predicted_pages(*Without, First);
    for (std::size_t J = Index; J <= Step; ++J) {
      const std::optional<std::size_t> Found =
          Keeps(J) ? break_start_in(J, Page, TextPage, LastLinePage, Top) : std::nullopt;
      if (J < Step ? Found.has_value() : Found != Start) return false;
    }
    // The pictures up to the one after Step are sized before its break is set; that one, a lone
    // picture behind the headings, again with it (see size_again_under_break).
    if (Pictures != nullptr) size_again_under_break(Step, *Pictures);
    const std::optional<std::vector<BlockPlace>> With = Prediction.place_all(First, Last, {First}, Pictures);
    if (!With) return false;
    if (AgreesBefore && *AgreesBefore <= Last) return Prediction.agreeing(*With, First) >= *AgreesBefore - First;
    return Prediction.agrees(*With, First);
  }
  // The breaks the steps after Step would set, up to the printed item End, once Step sets the
  // break before the printed item Start: (Start, Step) of each in document order, worked out on
  // the layout at hand with the breaks before it in place, as long as what a break's check reads
  // stands before the next break. A break that would not bring its headings together with their
  // text is one the walk sets and takes away again: it is left out, and the steps after it are
  // worked out as without it. Keeps tells the steps that see to a heading; Stops(Index, Places, PlacesFirst), with
  // Places worked out from the item PlacesFirst on, ends the walk at a step before it reads anything.
  // Reached, when given, tells the first step the walk did not work out: every step in front of
  // it sets no break but those returned, a break the walk sets and takes away again counting as
  // none (0 when that cannot be told).
  // Pictures, when given, has the pictures decided as the walk decides them, the sizes of those up
  // to the one after Step given: it receives the size and place of each it sizes. From, when
  // given, is the item in front of the printed item Start from which the layout at hand no longer
  // holds: the items are worked out from there.
  // Chains lets a break go before an item the check of the break in front reads, as long as
  // everything from that item to the one that check reads is a paragraph without a lone picture:
  // a run of headings longer than a page, whose every page sends on all but its first heading,
  // sets one such break a page. The walk's check of the break in front then reads the prediction
  // of the layout without the one behind (see the rounds).
  std::vector<std::pair<std::size_t, std::size_t>> breaks_after(std::size_t Start, std::size_t Step, std::size_t End,
                                                                const auto& Keeps, const auto& Stops,
                                                                std::size_t* Reached = nullptr,
                                                                PictureSizes* Pictures = nullptr,
                                                                std::optional<std::size_t> From = std::nullopt,
                                                                bool Chains = false) {
    return breaks_after_within(
        Start, Step, [End](std::size_t Index) { return Index < End; }, [End] { return End; }, Keeps, Stops, Reached,
        Pictures, From, Chains);
  }
  // Whether a break before the printed item Next, found after the break before the printed item
  // Start whose step is Step, may go in with it though it moves what the check of that break reads
  // (see breaks_after).
  bool chains_after(std::size_t Start, std::size_t Step, std::size_t Next) {
    if (Next <= Start || Next > Step + 1) return false;
    for (std::size_t Item = Printed[Next]; Item <= Printed[Step + 1]; ++Item)
      if (Items[Item].Frame != nullptr || Prediction.picture_of(Item)) return false;
    return true;
  }
  // The same with the end told as the walk asks for it: Within(Index), whether Index is before
  // End, and EndOf(), End itself, which the walk asks only once Within has said it lies behind.
  // So an end worked out from a prediction is worked out only as far as the walk reads.
  std::vector<std::pair<std::size_t, std::size_t>> breaks_after_within(std::size_t Start, std::size_t Step,
                                                                       const auto& Within, const auto& EndOf,
                                                                       const auto& Keeps, const auto& Stops,
                                                                       std::size_t* Reached = nullptr,
                                                                       PictureSizes* Pictures = nullptr,
                                                                       std::optional<std::size_t> From = std::nullopt,
                                                                       bool Chains = false) {
    if (Reached != nullptr) *Reached = 0;
    std::vector<std::pair<std::size_t, std::size_t>> Breaks;
    const std::size_t First = From ? std::min(*From, Printed[Start]) : Printed[Start];
    std::vector<std::size_t> BreakItems{Printed[Start]};
    if (Pictures != nullptr) size_again_under_break(Step, *Pictures);
    // As far as the prediction places the items: a table it cannot place further on ends the walk
    // there, not before. The items are worked out only as far as the walk reads them, a stretch at
    // a time: a break moves everything behind it, which is worked out anew from the break on.
    // The item of the step End, or Item when that lies behind it.
    const auto end_item_or = [&](std::size_t Item) {
      const auto Found = std::lower_bound(Printed.begin(), Printed.end(), Item);
      const std::size_t AtOrAfter = std::size_t(Found - Printed.begin());
      if (AtOrAfter == 0 || (AtOrAfter < Printed.size() && Within(AtOrAfter - 1))) return Item;
      return Printed[EndOf()];
    };
    std::size_t Horizon = end_item_or(Printed[Start] + PREDICTION_REACH);
    // The item of the last break added, from which the places are worked out further.
    std::optional<std::size_t> Segment;
    std::vector<LayoutUnits> LastLinePages;
    std::optional<std::vector<BlockPlace>> Places =
        Prediction.place(First, Horizon, BreakItems, std::nullopt, &LastLinePages, Pictures);
    // With a break before the item Segment, the places in front of it stay: only the items from it
    // on are worked out again, from the page the item in front ends on.
    const auto place_from_segment = [&] {
      if (Segment) {
        const std::size_t Item = *Segment;
        std::vector<LayoutUnits> Pages;
        std::optional<std::vector<BlockPlace>> Rest;
        if (Item > First && Item - First <= LastLinePages.size())
          Rest = Prediction.place(Item, Horizon, {Item}, LastLinePages[Item - First - 1], &Pages, Pictures);
        if (Rest) {
          Places->resize(Item - First);
          Places->insert(Places->end(), Rest->begin(), Rest->end());
          LastLinePages.resize(Item - First);
          LastLinePages.insert(LastLinePages.end(), Pages.begin(), Pages.end());
          return;
        }
      }
      Places = Prediction.place(First, Horizon, BreakItems, std::nullopt, &LastLinePages, Pictures);
    };
    const auto place_with_break = [&](std::size_t Item) {
      Segment = Item;
      Horizon = end_item_or(Item + PREDICTION_REACH);
      place_from_segment();
    };
    // Whether the places hold the item Item, worked out further while the prediction goes on to
    // where it was asked to go: twice as far from the last break each time.
    const auto holds = [&](std::size_t Item) {
      while (Places && Item >= First + Places->size() && First + Places->size() > Horizon &&
             end_item_or(Horizon + 1) > Horizon) {
        const std::size_t SegmentStart = Segment ? *Segment : First;
        Horizon = end_item_or(Horizon + std::max<std::size_t>(Horizon - SegmentStart, PREDICTION_REACH));
        place_from_segment();
      }
      return Places && Item < First + Places->size();
    };
    // Whether the places hold what the step at Index reads: the items up to the one after its own.
    const auto holds_step = [&](std::size_t Index) { return holds(Printed[Index + 1]); };
    std::size_t LastStep = Step;
    // The pictures as sized up to the one after the last break's step, without that break.
    PictureSizes SizedBeforeBreak;
    for (std::size_t Index = Step; Places;) {
      // The last break's check reads the item after its step.
      if (!holds_step(LastStep)) {
        if (!Breaks.empty()) Breaks.pop_back();
        break;
      }
      const auto [Page, TextPage, LastLinePage, Top] = predicted_pages(*Places, First);
      if (Page(Breaks.empty() ? Start : Breaks.back().first) != kept_text_page(LastStep, TextPage, LastLinePage)) {
        if (Breaks.empty()) break;
        // The walk sets it and takes it away again, which leaves the layout as without it: the
        // places are worked out again without it from the break in front, and the walk goes on
        // from the step after its own.
        Breaks.pop_back();
        BreakItems.pop_back();
        LastStep = Breaks.empty() ? Step : Breaks.back().second;
        if (Pictures != nullptr) *Pictures = SizedBeforeBreak;
        Segment = Breaks.empty() ? std::nullopt : std::optional<std::size_t>(BreakItems.back());
        place_from_segment();
        continue;
      }
      std::optional<std::size_t> Next;
      bool Stopped = false;
      while (!Next && Within(++Index)) {
        if (!holds_step(Index) || Stops(Index, *Places, First)) {
          Stopped = true;
          break;
        }
        if (Keeps(Index)) Next = break_start_in(Index, Page, TextPage, LastLinePage, Top);
      }
      if (Stopped || !Next ||
          (*Next <= LastStep + 1 && !(Chains && chains_after(Breaks.empty() ? Start : Breaks.back().first, LastStep, *Next)))) {
        // Stopped or a break found, the walk is before End; otherwise it went on to End.
        if (Reached != nullptr) *Reached = Next || Stopped ? Index : EndOf();
        break;
      }
      Breaks.emplace_back(*Next, Index);
      LastStep = Index;
      BreakItems.push_back(Printed[*Next]);
      // The pictures behind the one after its step are sized with the break in place.
      if (Pictures != nullptr) {
        Pictures->forget_after(Printed[Index + 1]);
        SizedBeforeBreak = *Pictures;
        size_again_under_break(Index, *Pictures);
      }
      place_with_break(Printed[*Next]);
    }
    if (!Places) {
      if (!Breaks.empty()) Breaks.pop_back();
      if (Reached != nullptr) *Reached = 0;
    }
    return Breaks;
  }
  // The pass over the whole document. A break of the writer's starts its page anew, so whatever
  // stands before it moves what follows only by whole pages, and the page rules decide the same
  // there (a picture's size too, which follows where it stands on its page): the stretches
  // between the writer's breaks are decided side by side, in rounds. Each round every stretch goes on until
  // it would change a format (set or take away a break, size a picture), and all those changes
  // are made in one, so the layout runs once a round instead of once a change.
  // A picture's page is known for good only once every stretch in front of it is settled. A
  // stretch does not wait for that: it sizes the picture on the page it stands on then and goes
  // on. Each round such a picture is looked at again: where its page has moved, it keeps its size
  // when that is the size for its new page and what follows it stands as it stood, or gets the
  // size for its new page in place when the first size tried served before and what follows it
  // then stands as it stood; otherwise its stretch goes back to
  // it, takes away what it set from there on and goes on from there again. Once the stretches in
  // front are settled and its page has not moved, it is settled. So the pass leaves what a pass
  // that sized every picture only once all in front of it was settled would leave.
  int lay_out_in_rounds();
  // After an edit the walk decides the breaks behind it from one layout too, and so over the whole
  // of a document of one stretch, which has no earlier marks. Where it would take an earlier
  // break away and set it again, the layout without it is worked out instead: when the step
  // would set it again and the break stands where the layout has it, it stays untouched. Where
  // it sets a break, the breaks that would follow are worked out from the layout at hand and set
  // in the same change, the earlier marks in their way taken away there too (an earlier break
  // that would be set again stays untouched); each is checked once the walk reaches it, as the
  // whole pass checks its own, and on the first disagreement the rest are taken away and the
  // earlier marks they replaced put back.
  int lay_out_after_edit();
  // The item from which on everything stands on its pages as the earlier pass left it, when the
  // walk after an edit stopped there.
  std::optional<std::size_t> SettledFrom;
  // The first position of the first table the walk gave the spaces of the rows rule in the change
  // that set a break right before it, and the end of the last, if it gave any: the rows rule
  // counts them as its own change (see lay_out_pages_and_rows).
  std::optional<std::pair<int, int>> RowsSpaced;
  // What the pass leaves for the next one: where every item stood on its page, the line heights
  // of the pictures it left smaller, and the tables it laid out alone. FirstChanged is the first
  // position any change touched since the earlier pass wrote the memo: the items in front of it,
  // and those from SettledFrom on, stand as they stood then and are not measured again.
  void write_memo(int FirstChanged);
};

}  // namespace qz::print_layout::detail
