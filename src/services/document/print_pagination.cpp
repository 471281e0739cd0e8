#include "services/document/print_layout.h"

#include "services/document/picture_fit.h"
#include "services/document/print_break_prediction.h"
#include "services/document/print_layout_detail.h"
#include "services/document/proposal_text_format.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The layout pass of the printed page: headings kept with what follows them, tables kept whole
// or up to their first row of text, pictures kept on their page; over the whole document in
// rounds, or after an edit from the point the edit reaches.
namespace qz::print_layout {
using namespace detail;
namespace {

bool prints(const RootItem& Item) {
  if (Item.Frame != nullptr) return true;
  const QString Text = text::strip(QString(Item.Block.text()).remove(ZERO_WIDTH));
  // A line only the editor shows is nothing a heading can be kept with: the print leaves it out.
  const QStringList& EditorOnly = proposal_text_format::EDITOR_ONLY_PREFIXES();
  return !Text.isEmpty() &&
         std::none_of(EditorOnly.begin(), EditorOnly.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); });
}

// How many items the prediction of the breaks behind a break works out at first: the next break
// usually follows within them, and moves what lies behind it again.
constexpr std::size_t PREDICTION_REACH = 16;

// Longer bold lines are emphasised sentences, not headings.
constexpr int KEPT_BOLD_LINE_MAX_WORDS = 14;

// A heading level, a short paragraph whose every run is bold (an in-body heading or a caption),
// or a one-row table (a section banner).
bool keeps_with_next(const RootItem& Item) {
  if (Item.Frame != nullptr) {
    const auto* Table = qobject_cast<const QTextTable*>(Item.Frame);
    return Table != nullptr && Table->rows() == 1;
  }
  if (Item.Block.blockFormat().headingLevel() > 0) return true;
  bool HasText = false;
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid() || text::strip(Fragment.text()).isEmpty()) continue;
    if (Fragment.charFormat().isImageFormat() || Fragment.charFormat().fontWeight() < QFont::Bold) return false;
    HasText = true;
  }
  // Counted last: the pass asks this of every paragraph, and most have a run that is not bold.
  return HasText && words_of(Item.Block.text()) <= KEPT_BOLD_LINE_MAX_WORDS;
}

bool is_table(const RootItem& Item) { return qobject_cast<const QTextTable*>(Item.Frame) != nullptr; }

PageBand page_band(const QTextDocument& Document) {
  // The layout scales frame margins by its paint device, as the zoom of the editor sets it.
  const QPaintDevice* Device = Document.documentLayout()->paintDevice();
  const double Scale = Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  return {Document.pageSize().height(), Root.topMargin() * Scale, Root.bottomMargin() * Scale};
}

// Whether Format asks for a break before its item of its own: a break the pass set ahead, to
// be checked, does not count.
bool writers_break_before(const QTextFormat& Format) {
  return ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY)) &
          int(QTextFormat::PageBreak_AlwaysBefore)) != 0;
}

bool writers_break_after(const QTextFormat& Format) {
  return ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY)) &
          int(QTextFormat::PageBreak_AlwaysAfter)) != 0;
}

int item_end(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->lastPosition() + 1 : Item.Block.position() + Item.Block.length();
}

// Where a pass over a document whose text before FromPosition is as an earlier pass left it
// looks again. Each step of the pass reads the layout of the items up to the one after the
// heading it looks at, and the layout of an item depends only on what stands before it: the
// steps whose items all end before FromPosition decide as they did. The first step to run again
// is the one whose next item is the first to reach FromPosition. When that step's item keeps
// with the next, it is moved back over the headings above it (a break may land on the first of
// a run of headings); any other step sets no break, so the breaks from the item after it on are
// the ones decided again. Either way every break and picture scale a later step sets lies after
// the items kept.
struct RestartPoint {
  std::size_t Step = 0;  // index into the printed items
  int BreaksFrom = 0;
  int PicturesFrom = 0;
};

// The block that holds the break before Item: a table's is carried by the paragraph in front of it.
int break_holder_position(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->document()->findBlock(Item.Frame->firstPosition() - 1).position()
                               : Item.Block.position();
}

RestartPoint restart_point(const std::vector<RootItem>& Items, const std::vector<std::size_t>& Printed,
                           int FromPosition) {
  if (FromPosition <= 0 || Printed.empty()) return {};
  // A change that starts at a table's end mark (a block placed right after the table sets its
  // own character format there) leaves the table's place as it was, and the table's place is
  // all that a step reads of the item after its own.
  const auto is_kept = [FromPosition](const RootItem& Item) {
    return item_end(Item) <= FromPosition || (Item.Frame != nullptr && Item.Frame->lastPosition() == FromPosition);
  };
  std::size_t Touched = 0;
  while (Touched < Items.size() && is_kept(Items[Touched])) ++Touched;
  std::size_t Step = 0;
  while (Step < Printed.size() && Printed[Step] < Touched) ++Step;
  Step = Step > 0 ? Step - 1 : 0;
  const bool KeepsWithNext = keeps_with_next(Items[Printed[Step]]);
  if (KeepsWithNext) {
    while (Step > 0 && keeps_with_next(Items[Printed[Step - 1]])) --Step;
  }
  if (Step == 0) return {};
  const std::size_t FirstBreak = KeepsWithNext ? Step : Step + 1;
  const int BreaksFrom =
      FirstBreak < Printed.size() ? break_holder_position(Items[Printed[FirstBreak]]) : std::numeric_limits<int>::max();
  return {Step, BreaksFrom, item_end(Items[Printed[Step]])};
}

// Whether Items[Item] starts a stretch of the document: a break of the writer's before it or
// after the block in front of it (the pass has cleared its own).
bool opens_stretch(const std::vector<RootItem>& Items, std::size_t Item) {
  if (Items[Item].Frame == nullptr && page_break_before(Items[Item].Block.blockFormat())) return true;
  return Item > 0 && Items[Item - 1].Frame == nullptr && page_break_after(Items[Item - 1].Block.blockFormat());
}

int item_start(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->firstPosition() : Item.Block.position();
}

// Where Top lies on its page: what an item's layout depends on, the same on every page.
double top_on_page(double Top, double PageHeight) {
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

std::vector<EarlierMark> earlier_marks(const QTextDocument& Document, int BreaksFrom, int PicturesFrom) {
  std::vector<EarlierMark> Marks;
  // A break set on a table itself is held, as every break before a table, by the block in front.
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    QTextFrame* Table = It.currentFrame();
    if (Table == nullptr || !Table->frameFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) continue;
    const int Holder = break_holder(*Table).position();
    if (Holder >= BreaksFrom) Marks.push_back({Holder, Table->firstPosition(), false, Table});
  }
  for (QTextBlock Block = Document.findBlock(std::min(BreaksFrom, PicturesFrom)); Block.isValid();
       Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    if (Block.position() >= BreaksFrom && Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) {
      const bool IsAfter = Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) == int(QTextFormat::PageBreak_AlwaysAfter);
      Marks.push_back({Block.position(), IsAfter ? Block.position() + Block.length() : Block.position(), false});
    }
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.position() >= PicturesFrom &&
          Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Marks.push_back({Fragment.position(), Fragment.position(), true});
    }
  }
  std::sort(Marks.begin(), Marks.end(), [](const EarlierMark& A, const EarlierMark& B) { return A.Affects < B.Affects; });
  return Marks;
}

// One run of the layout pass over a document laid out whole, from the point it decides again
// from: what its steps read (the root frame's items, the layout, the page band and, after an edit,
// the marks and places the earlier pass left) and what they keep while it runs.
struct PageRulePass {
  PageRulePass(QTextDocument& Document, const FormatChangeRunner& Run, const std::vector<RootItem>& Items,
               const std::vector<std::size_t>& Printed, double PageHeight, PageRuleMemo* Memo, bool IsIncremental,
               const RestartPoint& Restart, int ValidTail, std::vector<EarlierMark> Earlier, bool Predicts)
      : Document(Document), Items(Items), Printed(Printed), PageHeight(PageHeight), Memo(Memo),
        IsIncremental(IsIncremental), Restart(Restart), ValidTail(ValidTail), Predicts(Predicts),
        Earlier(std::move(Earlier)), Runner(runner_or_plain(Run, Document)), Layout(Document.documentLayout()),
        Band(page_band(Document)), TextHeight(Band.Height - Band.Top - Band.Bottom),
        MarksAhead(this->Earlier.size(), MarkAhead::InPlace), Length(Document.characterCount()),
        Tables(IsIncremental && Memo->Tables ? *Memo->Tables : OwnTables), Prediction(Document, Items, Band, Tables) {
    std::erase_if(Tables.ByFromEnd, [&](const auto& Entry) { return Entry.first >= ValidTail; });
  }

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
  // The breaks and picture sizes the earlier pass set behind the point the pass decides again
  // from, in the order the pass reaches them.
  std::vector<EarlierMark> Earlier;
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
  int text_page_of(const RootItem& Item) {
    if (const auto* Table = qobject_cast<const QTextTable*>(Item.Frame))
      return page_index_at(kept_table_end(Document, *Table, PageHeight, TextHeight), PageHeight);
    return Item.Frame != nullptr ? page_of(Item) : page_index_at(first_line_top(Document, Item.Block), PageHeight);
  }
  // The page on which Item's last line stands.
  int last_line_page(const RootItem& Item) {
    if (Item.Frame != nullptr) return page_index_at(Layout->frameBoundingRect(Item.Frame).bottom() - 1, PageHeight);
    const QTextLayout* Lines = Item.Block.layout();
    const double Top = Layout->blockBoundingRect(Item.Block).top();
    return page_index_at(Lines != nullptr && Lines->lineCount() > 0 ? Top + Lines->lineAt(Lines->lineCount() - 1).y() : Top,
                         PageHeight);
  }
  const RootItem& printed(std::size_t Index) { return Items[Printed[Index]]; }

  // The earlier marks, from NextEarlier on, that change the layout of Item or of anything in
  // front of it: the end of their range.
  std::size_t earlier_marks_end(const RootItem& Item) {
    const int Start = item_start(Item);
    const int End = item_end(Item);
    std::size_t Last = NextEarlier;
    while (Last < Earlier.size() && (Earlier[Last].IsPicture ? Earlier[Last].Affects < End : Earlier[Last].Affects <= Start))
      ++Last;
    return Last;
  }
  // Takes away, in one change, the earlier marks that change the layout of Item or of anything in
  // front of it.
  void take_earlier_marks_up_to(const RootItem& Item) {
    const std::size_t Last = earlier_marks_end(Item);
    const bool Changes = std::any_of(MarksAhead.begin() + std::ptrdiff_t(NextEarlier),
                                     MarksAhead.begin() + std::ptrdiff_t(Last),
                                     [](MarkAhead State) { return State == MarkAhead::InPlace; });
    if (!Changes) {
      NextEarlier = Last;
      return;
    }
    Runner([&](QTextCursor& Cursor) {
      const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
      for (std::size_t Mark = NextEarlier; Mark < Last; ++Mark) {
        if (MarksAhead[Mark] != MarkAhead::InPlace) continue;
        if (Earlier[Mark].IsPicture) {
          set_picture_scale(Earlier[Mark].Position, 0, Here);
        } else {
          set_computed_break({Document.findBlock(Earlier[Mark].Position), Earlier[Mark].Table}, false, Here);
        }
      }
    });
    NextEarlier = Last;
  }
  // Where the earlier pass left Item, while the memo's keys hold for it.
  const PageRuleMemo::Place* earlier_place(const RootItem& Item) {
    const int FromEnd = Length - item_start(Item);
    if (FromEnd >= ValidTail) return nullptr;
    const auto Found = std::lower_bound(Memo->Places.begin(), Memo->Places.end(), FromEnd,
                                        [](const PageRuleMemo::Place& Place, int Key) { return Place.FromEnd > Key; });
    return Found != Memo->Places.end() && Found->FromEnd == FromEnd ? &*Found : nullptr;
  }
  // How many pages Item moved since the earlier pass, when it stands where it stood on its page
  // and nothing at or after it changed: everything after it is then laid out as then, moved by
  // whole pages. Nothing for every other item, and for a heading, which goes with what follows.
  // The same for Item standing at Top, when given, or where the layout has it.
  std::optional<int> pages_moved_at(const RootItem& Item, std::optional<double> At) {
    if (!IsIncremental || keeps_with_next(Item)) return std::nullopt;
    const PageRuleMemo::Place* Found = earlier_place(Item);
    if (Found == nullptr) return std::nullopt;
    const double Top = At ? *At : top_of(Item);
    if (Found->TopOnPage != top_on_page(Top, PageHeight)) return std::nullopt;
    return page_index_at(Top, PageHeight) - Found->Page;
  }
  std::optional<int> pages_moved(const RootItem& Item) { return pages_moved_at(Item, std::nullopt); }
  // The line height at its own size of the picture at Position, the lone picture of Item, when
  // the earlier pass left it smaller where its paragraph stands on its page now, nothing has
  // changed it since and its size is the next earlier mark to take away, the only one in front
  // of what the rule reads.
  std::optional<double> earlier_height(const RootItem& Item, int Position) {
    if (!IsIncremental || NextEarlier >= Earlier.size()) return std::nullopt;
    const EarlierMark& Mark = Earlier[NextEarlier];
    if (!Mark.IsPicture || Mark.Position != Position || earlier_marks_end(Item) > NextEarlier + 1) return std::nullopt;
    const PageRuleMemo::Place* Place = earlier_place(Item);
    if (Place == nullptr || Place->TopOnPage != top_on_page(top_of(Item), PageHeight)) return std::nullopt;
    const int FromEnd = Length - item_start(Item);
    const auto Found = std::lower_bound(Memo->PictureHeights.begin(), Memo->PictureHeights.end(), FromEnd,
                                        [](const std::pair<int, double>& P, int Key) { return P.first < Key; });
    if (Found == Memo->PictureHeights.end() || Found->first != FromEnd) return std::nullopt;
    return Found->second;
  }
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
  std::optional<double> memo_height(const RootItem& Item) {
    const int FromEnd = Length - item_start(Item);
    if (FromEnd >= ValidTail) return std::nullopt;
    const auto Found = std::lower_bound(Memo->PictureHeights.begin(), Memo->PictureHeights.end(), FromEnd,
                                        [](const std::pair<int, double>& P, int Key) { return P.first < Key; });
    if (Found == Memo->PictureHeights.end() || Found->first != FromEnd) return std::nullopt;
    return Found->second;
  }
  // Behind the printed item Leap, which stands where the earlier pass left it on its page moved by
  // Moved whole pages (in the layout at hand when IsLaidOut, otherwise once the changes worked out
  // ahead are made), everything stands as the earlier pass left it, so moved: the pictures it made
  // smaller there get the size for their new page as the walk gives it when it reaches each (see
  // earlier_height), worked out from where their paragraphs then stand, as long as nothing else
  // the walk would take away stands in front of one and the sizes leave what follows where it
  // stands. By item.
  std::map<std::size_t, PictureAhead> pictures_behind_leap(std::size_t Leap, int Moved, bool IsLaidOut) {
    std::map<std::size_t, PictureAhead> Found;
    if (!IsIncremental) return Found;
    std::size_t Walked = Leap;
    int After = item_end(printed(Leap));
    for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark) {
      if (Earlier[Mark].Position < After && Earlier[Mark].Affects < After) continue;
      // Earlier breaks behind stay where they are.
      if (!Earlier[Mark].IsPicture) continue;
      if (MarksAhead[Mark] != MarkAhead::InPlace) break;
      const int Position = Earlier[Mark].Position;
      const auto Holder = std::upper_bound(Printed.begin(), Printed.end(), Position,
                                           [&](int P, std::size_t Item) { return P < item_start(Items[Item]); });
      const std::size_t At = std::size_t(Holder - Printed.begin());
      if (At < 2 || At - 1 <= Walked) break;
      const std::size_t Index = At - 1;
      const RootItem& Item = printed(Index);
      if (lone_picture(Item) != Position) break;
      // The headings right above it go with it; the walk takes their earlier breaks away there.
      std::size_t RunStart = Index - 1;
      while (RunStart > Walked + 1 && keeps_with_next(printed(RunStart - 1))) --RunStart;
      const int Kept = item_start(printed(RunStart));
      if (Mark > NextEarlier && Earlier[Mark - 1].Affects >= Kept) break;
      const PageRuleMemo::Place* Place = earlier_place(Item);
      const std::optional<double> Height = memo_height(Item);
      if (Place == nullptr || !Height) break;
      const double Top =
          IsLaidOut ? top_of(Item) : Place->TopOnPage + (Place->Page + Moved) * as_laid_out(PageHeight);
      if (Place->TopOnPage != top_on_page(Top, PageHeight)) break;
      std::vector<double> Scales;
      if (!page_break_before(Item.Block.blockFormat()) && !page_break_after(item_format(Items[Printed[Index] - 1])))
        Scales = picture_scales(Item.Block, Top, *Height, Band);
      const auto Size = Prediction.first_staying(Printed[Index], to_layout_units(Top), Scales);
      if (!Size) break;
      const double Was = Prediction.scale_now(Printed[Index]);
      Found.emplace(Printed[Index], PictureAhead{Position, Size->first, Was, Size->second, *Height, Mark});
      // What follows moves with a line of another height: the walk goes on from the layout then.
      if (!Prediction.takes_the_same_room(Printed[Index], Size->first, Was)) break;
      Walked = Index;
      After = item_end(Item);
    }
    return Found;
  }
  // The step whose next item holds the first picture the earlier pass made smaller at or after
  // position After, if any.
  std::optional<std::size_t> step_of_next_smaller_picture(int After) {
    const auto Mark = std::find_if(Earlier.begin() + std::ptrdiff_t(NextEarlier), Earlier.end(),
                                   [After](const EarlierMark& M) { return M.IsPicture && M.Position >= After; });
    if (Mark == Earlier.end()) return std::nullopt;
    // The first printed item that starts after the picture; the one before it holds the picture.
    const auto After_ = std::upper_bound(Printed.begin(), Printed.end(), Mark->Position,
                                         [&](int Position, std::size_t Item) { return Position < item_start(Items[Item]); });
    const std::size_t Holder = std::size_t(After_ - Printed.begin());
    if (Holder < 2) return std::nullopt;
    return Holder - 2;
  }
  // The rule for a heading, the printed item at Index, whose next item is the printed item after
  // it, as the layout stands: the first item of the headings that a break before would bring
  // together with what follows them, if a break is called for.
  // Page, TextPage and LastLinePage give, by printed index, the page an item's box starts on, the
  // page its text starts to print on and the page its last line stands on: as the layout stands,
  // or as a prediction places the items (IsPredicted). A prediction has the breaks the pass sets
  // where it places them, so only a break of the writer's counts there from the formats.
  // A table after anything but a heading is its own heading: it goes with the rest of itself.
  std::optional<std::size_t> break_start_in(std::size_t Index, const auto& Page, const auto& TextPage,
                                            const auto& LastLinePage, bool IsPredicted = true) {
    // A break before a table already: a prediction has the pass's own where it places them.
    const auto is_broken = [IsPredicted](const QTextFrame& Table) {
      return !break_holder(Table).isValid() || breaks_before_table(Table, IsPredicted);
    };
    const bool IsHeading = keeps_with_next(printed(Index));
    const int Here = Page(IsHeading ? Index : Index + 1);
    if (TextPage(Index + 1) == Here) return std::nullopt;
    if (!IsHeading) {
      if (LastLinePage(Index) != Here || is_broken(*printed(Index + 1).Frame)) return std::nullopt;
      return Index + 1;
    }
    // The headings right above it on the same page go with it.
    std::size_t Start = Index;
    while (Start > 1 && keeps_with_next(printed(Start - 1)) && Page(Start - 1) == Here) --Start;
    // Already at the top of its page, or after a break of the writer's: a break gains nothing.
    if (Page(Start - 1) != Here || writers_break_before(item_format(printed(Start)))) return std::nullopt;
    if (printed(Start).Frame != nullptr && is_broken(*printed(Start).Frame)) return std::nullopt;
    return Start;
  }
  // Whether the step at Index sees to a heading and what follows it, or to a table.
  bool sees_to(std::size_t Index) {
    return keeps_with_next(printed(Index)) || (Index + 1 < Printed.size() && is_table(printed(Index + 1)));
  }
  int laid_out_page(std::size_t Index) { return page_of(printed(Index)); }
  int laid_out_text_page(std::size_t Index) { return text_page_of(printed(Index)); }
  std::optional<std::size_t> heading_break_start(std::size_t Index) {
    return break_start_in(
        Index, [this](std::size_t At) { return laid_out_page(At); }, [this](std::size_t At) { return laid_out_text_page(At); },
        [this](std::size_t At) { return last_line_page(printed(At)); }, false);
  }
  // Whether the break set before the printed item at Start brought the headings from there to
  // Index together with what follows them. It did not when that is taller than a page: the break
  // is then taken away again, or the page would be lost.
  bool is_together(std::size_t Start, std::size_t Index) {
    return page_of(printed(Start)) == text_page_of(printed(Index + 1));
  }
  // The page of an item's box and of its first line, by printed index, as Places (the items
  // from Items[First] on) have them, or as the layout stands for an item before First.
  auto predicted_pages(const std::vector<BlockPlace>& Places, std::size_t First) {
    const auto place_of = [&, First](std::size_t Index) {
      const std::size_t Item = Printed[Index];
      return Item >= First ? Places[Item - First] : Prediction.laid_out(Item);
    };
    return std::tuple{[&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).Top); },
                      [&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).FirstLine); },
                      [&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).LastLine); }};
  }
  // Whether the steps from Index to Step, with the layout as it stands in front of the printed
  // item Start and without the break before it from there on, would set just that break at Step
  // (Keeps telling the steps that see to a heading), and whether the layout has the items from
  // Start to the one after Step where the prediction with that break places them.
  // Pictures, when given, has the pictures decided as the walk decides them (see PictureSizes),
  // the sizes of those the walk has sized already given.
  bool bears_out_break(std::size_t Index, std::size_t Start, std::size_t Step, const auto& Keeps,
                       PictureSizes* Pictures = nullptr) {
    const std::size_t First = Printed[Start];
    const std::size_t Last = Printed[Step + 1];
    const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Last, {}, Pictures);
    if (!Without) return false;
    const auto [Page, TextPage, LastLinePage] = predicted_pages(*Without, First);
    for (std::size_t J = Index; J <= Step; ++J) {
      const std::optional<std::size_t> Found = Keeps(J) ? break_start_in(J, Page, TextPage, LastLinePage) : std::nullopt;
      if (J < Step ? Found.has_value() : Found != Start) return false;
    }
    // The pictures up to the one after Step are sized before its break is set.
    const std::optional<std::vector<BlockPlace>> With = Prediction.place_all(First, Last, {First}, Pictures);
    return With && Prediction.agrees(*With, First);
  }
  // The breaks the steps after Step would set, up to the printed item End, once Step sets the
  // break before the printed item Start: (Start, Step) of each in document order, worked out on
  // the layout at hand with the breaks before it in place, as long as each break brings its
  // headings together with their text and what a break's check reads stands before the next
  // break. Keeps tells the steps that see to a heading; Stops(Index, Places, PlacesFirst), with
  // Places worked out from the item PlacesFirst on, ends the walk at a step before it reads anything.
  // Reached, when given, tells the first step the walk did not work out: every step in front of
  // it sets no break but those returned (0 when that cannot be told).
  // Pictures, when given, has the pictures decided as the walk decides them, the sizes of those up
  // to the one after Step given: it receives the size and place of each it sizes. From, when
  // given, is the item in front of the printed item Start from which the layout at hand no longer
  // holds: the items are worked out from there.
  std::vector<std::pair<std::size_t, std::size_t>> breaks_after(std::size_t Start, std::size_t Step, std::size_t End,
                                                                const auto& Keeps, const auto& Stops,
                                                                std::size_t* Reached = nullptr,
                                                                PictureSizes* Pictures = nullptr,
                                                                std::optional<std::size_t> From = std::nullopt) {
    if (Reached != nullptr) *Reached = 0;
    std::vector<std::pair<std::size_t, std::size_t>> Breaks;
    const std::size_t First = From ? std::min(*From, Printed[Start]) : Printed[Start];
    std::vector<std::size_t> BreakItems{Printed[Start]};
    // As far as the prediction places the items: a table it cannot place further on ends the walk
    // there, not before. The items are worked out only as far as the walk reads them, a stretch at
    // a time: a break moves everything behind it, which is worked out anew from the break on.
    const std::size_t EndItem = Printed[End];
    std::size_t Horizon = std::min(EndItem, Printed[Start] + PREDICTION_REACH);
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
      Horizon = std::min(EndItem, Item + PREDICTION_REACH);
      place_from_segment();
    };
    // Whether the places hold the item Item, worked out further while the prediction goes on to
    // where it was asked to go: twice as far from the last break each time.
    const auto holds = [&](std::size_t Item) {
      while (Places && Item >= First + Places->size() && First + Places->size() > Horizon && Horizon < EndItem) {
        const std::size_t SegmentStart = Segment ? *Segment : First;
        Horizon = std::min(EndItem, Horizon + std::max<std::size_t>(Horizon - SegmentStart, PREDICTION_REACH));
        place_from_segment();
      }
      return Places && Item < First + Places->size();
    };
    // Whether the places hold what the step at Index reads: the items up to the one after its own.
    const auto holds_step = [&](std::size_t Index) { return holds(Printed[Index + 1]); };
    std::size_t LastStep = Step;
    for (std::size_t Index = Step; Places;) {
      // The last break's check reads the item after its step.
      if (!holds_step(LastStep)) {
        if (!Breaks.empty()) Breaks.pop_back();
        break;
      }
      const auto [Page, TextPage, LastLinePage] = predicted_pages(*Places, First);
      if (Page(Breaks.empty() ? Start : Breaks.back().first) != TextPage(LastStep + 1)) {
        if (!Breaks.empty()) Breaks.pop_back();
        break;
      }
      std::optional<std::size_t> Next;
      bool Stopped = false;
      while (!Next && ++Index < End) {
        if (!holds_step(Index) || Stops(Index, *Places, First)) {
          Stopped = true;
          break;
        }
        if (Keeps(Index)) Next = break_start_in(Index, Page, TextPage, LastLinePage);
      }
      if (Stopped || !Next || *Next <= LastStep + 1) {
        if (Reached != nullptr) *Reached = Next ? Index : std::min(Index, End);
        break;
      }
      Breaks.emplace_back(*Next, Index);
      LastStep = Index;
      BreakItems.push_back(Printed[*Next]);
      // The pictures behind the one after its step are sized with the break in place.
      if (Pictures != nullptr) Pictures->forget_after(Printed[Index + 1]);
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
  // there (a picture's size aside, which follows its page's number): the stretches between the
  // writer's breaks are decided side by side, in rounds. Each round every stretch goes on until
  // it would change a format (set or take away a break, size a picture), and all those changes
  // are made in one, so the layout runs once a round instead of once a change.
  // A picture's size follows the number of its page, which is known for good only once every
  // stretch in front of it is settled. A stretch does not wait for that: it sizes the picture on
  // the page it stands on then and goes on. Each round such a picture is looked at again: where
  // its page has moved, it gets the size for its new page in place when the first size tried
  // served before and what follows it then stands as it stood; otherwise its stretch goes back to
  // it, takes away what it set from there on and goes on from there again. Once the stretches in
  // front are settled and its page has not moved, it is settled. So the pass leaves what a pass
  // that sized every picture only once all in front of it was settled would leave.
  int lay_out_in_rounds() {
    // A step belongs to the stretch of its next item; NewStretch[Step]: that item, or one of the
    // items that do not print in front of it, opens a stretch.
    std::vector<bool> NewStretch(Printed.size(), false);
    for (std::size_t Step = 0; Step + 1 < Printed.size(); ++Step) {
      for (std::size_t Item = Printed[Step] + 1; Item <= Printed[Step + 1]; ++Item)
        NewStretch[Step] = NewStretch[Step] || opens_stretch(Items, Item);
    }
    // What a stretch set and kept, with the step that set it: a break before the printed item
    // Start, or a picture's size.
    struct Kept {
      std::size_t Step = 0;
      std::size_t Start = 0;
      std::optional<int> Picture;
      std::size_t Item = 0;  // the picture's, and its line's height at its own size
      double Height = 0;
    };
    // A picture the rule looked at on the page its paragraph started on then, at a step whose next
    // item it is, before everything in front of it was settled.
    struct Guess {
      std::size_t Step = 0;
      std::size_t Item = 0;
      int Page = 0;
      PictureSizing Sizing;
      bool IsDecided = false;
      std::optional<std::size_t> KeptTry;  // the size it kept, if any
      double BottomOnPage = 0;             // where its paragraph then ended on its page
    };
    struct Lane {
      std::size_t Step = 0;
      std::size_t End = 0;
      std::optional<std::size_t> SetAt;     // a break set last round, before this printed item
      bool IsPictureDone = false;           // the picture rule has run for the next item of Step
      std::optional<PictureSizing> Sizing;  // a picture given the size Sizing->Scales[Try] last round
      std::size_t Try = 0;
      bool IsSizingGuessed = false;  // and its guess is the last one
      std::optional<std::size_t> Resizing;  // the guess whose picture was given its size for its new page
      std::vector<Kept> Made;
      std::vector<Guess> Guesses;
      // Breaks set ahead with the one at SetAt, as predicted from one layout: (Start, Step) in
      // document order, each still to be checked once the lane reaches it.
      std::vector<std::pair<std::size_t, std::size_t>> Predicted;
      bool is_done() const { return Step >= End && !SetAt && !Sizing; }
    };
    std::vector<Lane> Lanes;
    for (std::size_t Step = Restart.Step; Step + 1 < Printed.size(); ++Step) {
      if (Lanes.empty() || NewStretch[Step]) {
        Lanes.emplace_back();
        Lanes.back().Step = Step;
      }
      Lanes.back().End = Step + 1;
    }
    const double PictureSlack = picture_slack(Document, Band);
    const auto paragraph_top = [&](std::size_t Item) { return Layout->blockBoundingRect(Items[Item].Block).top(); };
    const auto page_of_paragraph = [&](std::size_t Item) { return page_index_at(paragraph_top(Item), PageHeight); };
    const auto bottom_on_page = [&](std::size_t Item) {
      return Layout->blockBoundingRect(Items[Item].Block).bottom() - page_of_paragraph(Item) * as_laid_out(PageHeight);
    };
    std::vector<std::size_t> ToSet;
    std::vector<std::size_t> ToTakeAway;
    std::vector<std::pair<int, double>> ToSize;
    // Whether a step sees to a heading it keeps with its text.
    const auto keeps_at = [&](std::size_t Index) {
      return Index > 0 && sees_to(Index) && !NewStretch[Index];
    };
    // The breaks a lane would set after the break before the printed item Start its Step sets now,
    // were line heights all it took: worked out on the layout at hand, each with the breaks
    // before it in place, as long as the prediction places the stretch where the layout has it
    // now, each break brings its headings together with their text, and what a break's check
    // reads stands before the next break.
    const auto predict = [&](const Lane& Lane, std::size_t Start,
                             std::size_t Step) -> std::vector<std::pair<std::size_t, std::size_t>> {
      const std::size_t First = Printed[Start];
      std::optional<std::vector<BlockPlace>> Now = Prediction.place(First, Printed[Lane.End], {});
      // Only as far as the prediction places the items where the layout has them: each step reads
      // the item after its own.
      if (Now) Now->resize(Prediction.agreeing(*Now, First));
      std::size_t End = Start;
      while (Now && End < Lane.End && Printed[End + 1] < First + Now->size()) ++End;
      if (!Now || End <= Step) return {};
      return breaks_after(Start, Step, End, keeps_at,
                          [](std::size_t, const std::vector<BlockPlace>&, std::size_t) { return false; });
    };
    // Takes away the breaks Lane set ahead and has not checked yet.
    const auto take_away_predicted = [&](Lane& Lane) {
      for (const auto& [Start, Step] : Lane.Predicted) ToTakeAway.push_back(Start);
      Lane.Predicted.clear();
    };
    // The check of the next break Lane set ahead, (Start, Step), once the lane has gone on to
    // the step that reads the item the break moves. The layout has the break in place, but the
    // steps from there to Step decide on the layout without it: they are decided on the
    // prediction of where the items would stand without it, from what the layout has in front
    // of the break. The break stands when those steps set no break but this one, the prediction
    // places the items up to the one after Step where the layout has them with the break, and
    // the break brings the headings together with their text; the lane then goes on after Step.
    // When the layout and the prediction disagree, the breaks set ahead are taken away and the
    // lane goes on from where it stands.
    const auto check_predicted = [&](Lane& Lane) {
      const auto [Start, Step] = Lane.Predicted.front();
      if (!bears_out_break(Lane.Step, Start, Step, keeps_at)) {
        take_away_predicted(Lane);
        return;
      }
      Lane.Predicted.erase(Lane.Predicted.begin());
      if (is_together(Start, Step)) {
        Lane.Made.push_back({Step, Start, std::nullopt, 0, 0.0});
      } else {
        ToTakeAway.push_back(Start);
        take_away_predicted(Lane);
      }
      Lane.Step = Step + 1;
      Lane.IsPictureDone = false;
    };
    // Sends Lane back to Step: what it set from there on is taken away.
    const auto reopen = [&](Lane& Lane, std::size_t Step) {
      const auto From = std::stable_partition(Lane.Made.begin(), Lane.Made.end(),
                                              [Step](const Kept& K) { return K.Step < Step; });
      for (auto It = From; It != Lane.Made.end(); ++It) {
        if (It->Picture) {
          ToSize.emplace_back(*It->Picture, 0.0);
        } else {
          ToTakeAway.push_back(It->Start);
        }
      }
      Lane.Made.erase(From, Lane.Made.end());
      if (Lane.SetAt) ToTakeAway.push_back(*std::exchange(Lane.SetAt, std::nullopt));
      take_away_predicted(Lane);
      if (Lane.Sizing) ToSize.emplace_back(std::exchange(Lane.Sizing, std::nullopt)->Position, 0.0);
      std::erase_if(Lane.Guesses, [Step](const Guess& G) { return G.Step >= Step; });
      Lane.Step = Step;
      Lane.IsPictureDone = false;
      Lane.Resizing.reset();
    };
    // Looks again at the guesses of Lane in order, and stops at one that needs a change: its
    // picture's page has moved since. Its size for the new page is set in place when it kept the
    // first size tried before; otherwise the lane goes back to it. When everything in front of the
    // lane is settled (IsFinal), the guesses in front of that one are settled too. Returns whether
    // the lane waits for a change.
    const auto check_guesses = [&](Lane& Lane, bool IsFinal) {
      for (std::size_t Index = 0; Index < Lane.Guesses.size() && Lane.Guesses[Index].IsDecided;) {
        Guess& G = Lane.Guesses[Index];
        const int Page = page_of_paragraph(G.Item);
        // Moved by whole pages: where the picture stands on its page and its own height are as
        // then, only the sizes to try follow the new page.
        const std::vector<double> Scales = Page == G.Page ? std::vector<double>()
                                                          : picture_scales(Items[G.Item].Block, paragraph_top(G.Item),
                                                                           G.Sizing.Height, Band);
        if (Page == G.Page || (!G.KeptTry && Scales.empty())) {
          G.Page = Page;
          if (IsFinal && Index == 0) {
            Lane.Guesses.erase(Lane.Guesses.begin());
          } else {
            ++Index;
          }
          continue;
        }
        if (G.KeptTry == 0u && !Scales.empty()) {
          // The first size for the new page; what follows stands as it did if the picture still
          // stays and its paragraph ends where it ended on its page.
          ToSize.emplace_back(G.Sizing.Position, Scales.front());
          G.Page = Page;
          Lane.Resizing = Index;
          return true;
        }
        const std::size_t Changes = ToTakeAway.size() + ToSize.size();
        reopen(Lane, G.Step);
        return ToTakeAway.size() + ToSize.size() != Changes;
      }
      return false;
    };
    while (true) {
      ToSet.clear();
      ToTakeAway.clear();
      ToSize.clear();
      // Every stretch in front has gone to its end, with every picture it looked at settled.
      bool IsSettledSoFar = true;
      for (Lane& Lane : Lanes) {
        bool Waits = false;
        if (Lane.Resizing) {
          const Guess& G = Lane.Guesses[*std::exchange(Lane.Resizing, std::nullopt)];
          if (!picture_stays(Document, Items[G.Item], Band) || bottom_on_page(G.Item) != G.BottomOnPage) {
            reopen(Lane, G.Step);
            Waits = true;
          }
        }
        if (!Waits) Waits = check_guesses(Lane, IsSettledSoFar);
        const bool IsForGood =
            IsSettledSoFar && Lane.Guesses.empty() && ToSet.empty() && ToTakeAway.empty() && ToSize.empty();
        if (!Waits && Lane.SetAt) {
          const std::size_t Start = *std::exchange(Lane.SetAt, std::nullopt);
          if (is_together(Start, Lane.Step)) {
            Lane.Made.push_back({Lane.Step, Start, std::nullopt, 0, 0.0});
          } else {
            // The lane goes on once the break is gone again, and those set ahead with it.
            ToTakeAway.push_back(Start);
            take_away_predicted(Lane);
            Waits = true;
          }
          ++Lane.Step;
          Lane.IsPictureDone = false;
        }
        if (!Waits && Lane.Sizing) {
          const PictureSizing& Sizing = *Lane.Sizing;
          const std::size_t Item = Printed[Lane.Step + 1];
          if (picture_stays(Document, Items[Item], Band)) {
            Lane.Made.push_back({Lane.Step, 0, Sizing.Position, Item, Sizing.Height});
            if (Lane.IsSizingGuessed) {
              Lane.Guesses.back().IsDecided = true;
              Lane.Guesses.back().KeptTry = Lane.Try;
              Lane.Guesses.back().BottomOnPage = bottom_on_page(Item);
            }
            Lane.Sizing.reset();
          } else if (++Lane.Try < Sizing.Scales.size()) {
            ToSize.emplace_back(Sizing.Position, Sizing.Scales[Lane.Try]);
            Waits = true;
          } else {
            ToSize.emplace_back(Sizing.Position, 0.0);
            if (Lane.IsSizingGuessed) Lane.Guesses.back().IsDecided = true;
            Lane.Sizing.reset();
            Waits = true;
          }
        }
        while (!Waits && Lane.Step < Lane.End) {
          if (!Lane.Predicted.empty() && Lane.Step + 1 >= Lane.Predicted.front().first) {
            const std::size_t Changes = ToTakeAway.size();
            check_predicted(Lane);
            Waits = ToTakeAway.size() != Changes;
            continue;
          }
          const std::size_t Index = Lane.Step;
          const std::size_t Next = Printed[Index + 1];
          // What follows an item settles first: a heading then goes with a picture that stays.
          // Only a picture whose line did not fit under what stands before it may change.
          if (!Lane.IsPictureDone) {
            Lane.IsPictureDone = true;
            if (!picture_surely_stays(Document, Items[Next], Items[Next - 1], Band, PictureSlack)) {
              PictureSizing Sizing = picture_sizing(Document, Items[Next], Items[Next - 1], Band);
              Lane.IsSizingGuessed = !IsForGood && Sizing.FollowsPage;
              if (Lane.IsSizingGuessed)
                Lane.Guesses.push_back(
                    {Index, Next, page_of_paragraph(Next), Sizing, Sizing.Scales.empty(), std::nullopt, 0.0});
              if (!Sizing.Scales.empty()) {
                ToSize.emplace_back(Sizing.Position, Sizing.Scales.front());
                Lane.Sizing = std::move(Sizing);
                Lane.Try = 0;
                break;
              }
            }
          }
          // Across a break of the writer's nothing comes together.
          if (keeps_at(Index)) {
            if (const std::optional<std::size_t> Start = heading_break_start(Index)) {
              if (!Lane.Predicted.empty()) {
                // The breaks set ahead were predicted without this one.
                take_away_predicted(Lane);
                Waits = true;
                break;
              }
              ToSet.push_back(*Start);
              Lane.SetAt = Start;
              // The breaks that would follow go in with it.
              if (Predicts) Lane.Predicted = predict(Lane, *Start, Index);
              for (const auto& Ahead : Lane.Predicted) ToSet.push_back(Ahead.first);
              break;
            }
          }
          ++Lane.Step;
          Lane.IsPictureDone = false;
        }
        IsSettledSoFar = IsSettledSoFar && !Waits && Lane.is_done() && Lane.Guesses.empty();
      }
      if (ToSet.empty() && ToTakeAway.empty() && ToSize.empty()) {
        // A picture sized this round, behind stretches settled by then, is looked at again next.
        if (std::all_of(Lanes.begin(), Lanes.end(), [](const auto& L) { return L.Guesses.empty(); })) break;
        continue;
      }
      Runner([&](QTextCursor& Cursor) {
        const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
        for (const std::size_t Start : ToSet) set_computed_break(printed(Start), true, Here);
        for (const std::size_t Start : ToTakeAway) set_computed_break(printed(Start), false, Here);
        for (const auto& [Position, Scale] : ToSize) set_picture_scale(Position, Scale, Here);
      });
    }
    int Made = 0;
    for (const Lane& Lane : Lanes) {
      Made += int(Lane.Made.size());
      for (const Kept& K : Lane.Made)
        if (K.Picture) Sized.emplace_back(item_start(Items[K.Item]), K.Height);
    }
    return Made;
  }

  // After an edit the walk decides the breaks behind it from one layout too, and so over the whole
  // of a document of one stretch, which has no earlier marks. Where it would take an earlier
  // break away and set it again, the layout without it is worked out instead: when the step
  // would set it again and the break stands where the layout has it, it stays untouched. Where
  // it sets a break, the breaks that would follow are worked out from the layout at hand and set
  // in the same change, the earlier marks in their way taken away there too (an earlier break
  // that would be set again stays untouched); each is checked once the walk reaches it, as the
  // whole pass checks its own, and on the first disagreement the rest are taken away and the
  // earlier marks they replaced put back.
  int lay_out_after_edit() {
    int Changes = 0;
    struct SetAhead {
      std::size_t Start = 0;  // the break is before this printed item
      std::size_t Step = 0;   // the step that sets it
      std::optional<std::size_t> Mark;  // the earlier mark it keeps, if one stood there
    };
    std::vector<SetAhead> Ahead;
    // By item: those set ahead and not checked yet, and those the last prediction sized, to go in
    // with its breaks.
    std::map<std::size_t, PictureAhead> PicturesAhead;
    std::map<std::size_t, PictureAhead> PicturesFound;
    // How far the steps after the breaks worked out ahead were worked out too, setting none: the
    // earlier breaks in front of there go in the change that sets those breaks, as the walk would
    // take them away on its way.
    int ClearsUpTo = 0;
    const auto steps_keep = [&](std::size_t Index) { return Index > 0 && sees_to(Index); };
    // The printed index of the item that starts at Position, if one does.
    const auto printed_at = [&](int Position) -> std::optional<std::size_t> {
      const auto It = std::lower_bound(Printed.begin(), Printed.end(), Position,
                                       [&](std::size_t Item, int P) { return item_start(Items[Item]) < P; });
      if (It == Printed.end() || item_start(Items[*It]) != Position) return std::nullopt;
      return std::size_t(It - Printed.begin());
    };
    // The printed item an earlier mark is a break before, as the walk sets them: a paragraph's own
    // break before it, or the break after the block in front of a table.
    const auto broken_item = [&](const EarlierMark& Mark) -> std::optional<std::size_t> {
      if (Mark.IsPicture) return std::nullopt;
      const std::optional<std::size_t> At = printed_at(Mark.Affects);
      if (!At) return std::nullopt;
      const bool IsHeld = printed(*At).Frame == nullptr ? Mark.Affects == Mark.Position
                                                        : break_holder_position(printed(*At)) == Mark.Position;
      return IsHeld ? At : std::nullopt;
    };
    const auto is_break_before = [&](const EarlierMark& Mark) { return broken_item(Mark).has_value(); };
    // A prediction that sizes pictures as the walk does, the pictures of the printed items up to
    // the one at Walked (which the walk has sized already) at the size they have.
    const auto pictures_walked_to = [&](std::size_t First, std::size_t Walked) {
      PictureSizes Sizes;
      Sizes.Rule = PictureRule::Decides;
      for (std::size_t Item = First; Item <= Printed[Walked] && Item < Items.size(); ++Item)
        if (lone_picture(Items[Item])) Sizes.Scales[Item] = Prediction.scale_now(Item);
      return Sizes;
    };
    // The pictures Sizes sized after the item After up to the item UpTo that change, or keep an
    // earlier mark, and the one of the item Checked: those to set ahead, and check.
    const auto pictures_to_set = [&](const PictureSizes& Sizes, std::size_t After, std::size_t UpTo,
                                     std::optional<std::size_t> Checked = std::nullopt) {
      std::map<std::size_t, PictureAhead> Found;
      for (auto It = Sizes.Scales.upper_bound(After); It != Sizes.Scales.end() && It->first <= UpTo; ++It) {
        const std::optional<int> Position = lone_picture(Items[It->first]);
        const auto Place = Sizes.Places.find(It->first);
        if (!Position || Place == Sizes.Places.end()) continue;
        PictureAhead Picture{*Position, It->second, Prediction.scale_now(It->first), Place->second,
                             Sizes.OwnHeights.at(It->first), std::nullopt};
        for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark)
          if (Earlier[Mark].IsPicture && Earlier[Mark].Position == *Position && MarksAhead[Mark] == MarkAhead::InPlace)
            Picture.Mark = Mark;
        if (Picture.Scale != Picture.Was || Picture.Mark || It->first == Checked) Found.emplace(It->first, Picture);
      }
      return Found;
    };
    // Takes away the breaks set ahead and puts back the earlier marks they replaced.
    const auto take_away_ahead = [&](const FormatChangeRunner& Here) {
      for (const auto& [Item, Picture] : PicturesAhead) {
        if (Picture.Scale != Picture.Was) set_picture_scale(Picture.Position, Picture.Was, Here);
        if (Picture.Mark) MarksAhead[*Picture.Mark] = MarkAhead::InPlace;
      }
      PicturesAhead.clear();
      for (const SetAhead& A : Ahead) {
        if (A.Mark) {
          MarksAhead[*A.Mark] = MarkAhead::InPlace;
        } else {
          set_computed_break(printed(A.Start), false, Here);
        }
      }
      Ahead.clear();
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark) {
        if (MarksAhead[Mark] != MarkAhead::Gone) continue;
        set_computed_break(printed(*broken_item(Earlier[Mark])), true, Here);
        MarksAhead[Mark] = MarkAhead::InPlace;
      }
    };
    // Sets the breaks worked out ahead and takes away the earlier breaks in front of what they
    // read, in the change Here belongs to.
    const auto set_ahead = [&](const std::vector<SetAhead>& Set, const FormatChangeRunner& Here) {
      const int Limit =
          std::max(Set.empty() ? 0 : item_start(printed(Set.back().Step + 1)), std::exchange(ClearsUpTo, 0));
      for (const SetAhead& A : Set) {
        if (A.Mark) {
          MarksAhead[*A.Mark] = MarkAhead::Kept;
        } else {
          set_computed_break(printed(A.Start), true, Here);
        }
      }
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size() && Earlier[Mark].Affects <= Limit; ++Mark) {
        if (MarksAhead[Mark] != MarkAhead::InPlace || !is_break_before(Earlier[Mark])) continue;
        set_computed_break(printed(*broken_item(Earlier[Mark])), false, Here);
        MarksAhead[Mark] = MarkAhead::Gone;
      }
      for (auto& [Item, Picture] : PicturesFound) {
        if (Picture.Scale != Picture.Was) set_picture_scale(Picture.Position, Picture.Scale, Here);
        if (Picture.Mark) MarksAhead[*Picture.Mark] = MarkAhead::Kept;
        PicturesAhead.insert_or_assign(Item, Picture);
      }
      PicturesFound.clear();
    };
    // Where the walk a prediction worked out stops at a leap, the step and the pages moved.
    std::optional<std::pair<std::size_t, int>> Leap;
    // A prediction that stops at a leap of whole pages at the step Stop sizes the pictures behind
    // too, as the walk sizes them once it gets there.
    const auto with_pictures_behind_leap = [&](std::size_t Stop) {
      if (!Leap || Leap->first != Stop || Leap->second == 0) return;
      for (const auto& [Item, Picture] : pictures_behind_leap(Stop, Leap->second, false)) PicturesFound.emplace(Item, Picture);
    };
    // The pictures set ahead up to the item Item, which a check has borne out: sized as the walk
    // sizes them.
    const auto pictures_borne_out_to = [&](std::size_t Item) {
      for (auto It = PicturesAhead.begin(); It != PicturesAhead.end() && It->first <= Item;) {
        if (It->second.Scale > 0) {
          ++Changes;
          Sized.emplace_back(item_start(Items[It->first]), It->second.OwnHeight);
        }
        It = PicturesAhead.erase(It);
      }
    };
    const auto in_one_change = [&](const std::function<void(const FormatChangeRunner&)>& Make) {
      Runner([&](QTextCursor& Cursor) {
        Make([&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); });
      });
    };
    // Gives the picture at Position, of the item Item, the first of Scales with which it stays on
    // its paragraph's page, or its own size when none does; the one the prediction tells first, in
    // one change, and the others in turn only should the layout not bear that out. Returns whether
    // one of Scales kept it on its page.
    const auto size_picture = [&](std::size_t Item, int Position, const std::vector<double>& Scales) {
      const auto Choice = Prediction.first_staying(Item, to_layout_units(top_of(Items[Item])), Scales);
      if (Choice && Choice->first > 0) {
        set_picture_scale(Position, Choice->first, Runner);
        if (picture_stays(Document, Items[Item], Band)) return true;
      } else if (Choice) {
        if (Prediction.scale_now(Item) != 0) set_picture_scale(Position, 0, Runner);
        return false;
      }
      for (const double Scale : Scales) {
        set_picture_scale(Position, Scale, Runner);
        if (picture_stays(Document, Items[Item], Band)) return true;
      }
      set_picture_scale(Position, 0, Runner);
      return false;
    };
    // The check of a break set ahead, with the walk's heading steps and its pictures.
    const auto bears_out = [&](std::size_t Index, std::size_t Start, std::size_t Step) {
      PictureSizes Sizes = pictures_walked_to(Printed[Start], Index + 1);
      return bears_out_break(Index, Start, Step, steps_keep, &Sizes);
    };
    // At the heading step Index, whose only earlier mark to take away is the one at Mark: the step
    // that would set it again, when the prediction without it says one would and the layout bears
    // the prediction out.
    const auto step_keeping = [&](std::size_t Index, std::size_t Mark) -> std::optional<std::size_t> {
      if (!is_break_before(Earlier[Mark])) return std::nullopt;
      const std::size_t Start = *broken_item(Earlier[Mark]);
      if (Start == 0 || Start > Index + 1) return std::nullopt;
      // The step that sets it is one of the headings of its run; a table's, the step in front of it.
      const bool IsTable = printed(Start).Frame != nullptr;
      if (IsTable && Start != Index + 1) return std::nullopt;
      std::size_t Step = IsTable ? Index : std::max(Index, Start);
      while (Step + 1 < Printed.size()) {
        const std::size_t First = Printed[Start];
        const std::size_t Last = Printed[Step + 1];
        PictureSizes Sizes = pictures_walked_to(First, Index + 1);
        const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Last, {}, &Sizes);
        if (!Without || (Step >= Start && !keeps_with_next(printed(Step)))) return std::nullopt;
        const auto [Page, TextPage, LastLinePage] = predicted_pages(*Without, First);
        if (break_start_in(Step, Page, TextPage, LastLinePage)) break;
        if (IsTable || !steps_keep(Step + 1)) return std::nullopt;
        ++Step;
      }
      if (Step + 1 >= Printed.size()) return std::nullopt;
      // Nothing else the walk would take away on the way.
      if (Mark + 1 < Earlier.size() && earlier_marks_end(printed(Step + 1)) > Mark + 1) return std::nullopt;
      if (!bears_out(Index, Start, Step)) return std::nullopt;
      return Step;
    };
    // The breaks the walk would set after the break before the printed item Start its step Step
    // sets now, worked out on the layout at hand as the whole pass works them out, as far as the
    // prediction places the items where the layout has them (the earlier marks still in place
    // counted in) and up to the first item the walk would stop or leap at.
    // Whether places worked out from the item PlacesFirst on hold the item Item.
    const auto places_hold = [](const std::vector<BlockPlace>& Places, std::size_t PlacesFirst, std::size_t Item) {
      return Item >= PlacesFirst && Item - PlacesFirst < Places.size();
    };
    // A break worked out ahead that an earlier break still in place holds keeps that mark.
    const auto with_earlier_marks = [&](std::vector<SetAhead>& Found) {
      for (SetAhead& A : Found) {
        const int Holder = break_holder_position(printed(A.Start));
        const int Affects = item_start(printed(A.Start));
        for (std::size_t Mark = NextEarlier; Mark < Earlier.size() && Earlier[Mark].Affects <= Affects; ++Mark)
          if (Earlier[Mark].Position == Holder && is_break_before(Earlier[Mark]) && MarksAhead[Mark] == MarkAhead::InPlace)
            A.Mark = Mark;
      }
    };
    const auto predict_ahead = [&](std::size_t Start, std::size_t Step) {
      std::vector<SetAhead> Result;
      ClearsUpTo = 0;
      PicturesFound.clear();
      const std::size_t First = Printed[Start];
      std::vector<std::size_t> InPlace;
      std::size_t Bound = Items.size() - 1;
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark) {
        // The walk sizes a picture again as it reaches it.
        if (Earlier[Mark].IsPicture) continue;
        if (!is_break_before(Earlier[Mark])) {
          const auto Holder = std::upper_bound(Items.begin(), Items.end(), Earlier[Mark].Position,
                                               [](int P, const RootItem& Item) { return P < item_start(Item); });
          Bound = std::min(Bound, std::size_t(std::max<std::ptrdiff_t>(Holder - Items.begin() - 2, 0)));
          break;
        }
        // One taken away ahead is no longer in the layout.
        if (MarksAhead[Mark] == MarkAhead::Gone) continue;
        InPlace.push_back(Printed[*broken_item(Earlier[Mark])]);
      }
      if (Bound <= First) return Result;
      PictureSizes AsLaidOut;
      AsLaidOut.Rule = PictureRule::AsLaidOut;
      const std::optional<std::vector<BlockPlace>> Now =
          Prediction.place(First, Bound, InPlace, std::nullopt, nullptr, &AsLaidOut);
      if (!Now) return Result;
      // Checked against the layout only as far as the walk reads it.
      std::size_t Agreed = 0;
      const auto agrees_up_to = [&](std::size_t Item) {
        if (Item >= First + Now->size()) return false;
        for (; First + Agreed <= Item; ++Agreed)
          if (!Prediction.stands_as_laid_out((*Now)[Agreed], First + Agreed)) return false;
        return true;
      };
      std::size_t End = Start;
      while (End + 1 < Printed.size() && Printed[End + 1] < First + Now->size()) ++End;
      if (End <= Step || !agrees_up_to(Printed[Step + 1])) return Result;
      // The walk stops where the layout leaves the prediction or at a leap.
      const auto stops = [&](std::size_t Index, const std::vector<BlockPlace>& Places, std::size_t PlacesFirst) {
        if (!agrees_up_to(Printed[Index + 1]) || !places_hold(Places, PlacesFirst, Printed[Index])) return true;
        const std::optional<int> Moved =
            pages_moved_at(printed(Index), double(Places[Printed[Index] - PlacesFirst].Top) / 64.0);
        if (Moved) Leap = {Index, *Moved};
        return Moved.has_value();
      };
      std::size_t Reached = 0;
      PictureSizes Sizes = pictures_walked_to(First, Step + 1);
      Leap.reset();
      for (const auto& [BreakStart, BreakStep] : breaks_after(Start, Step, End, steps_keep, stops, &Reached, &Sizes))
        Result.push_back({BreakStart, BreakStep, std::nullopt});
      with_earlier_marks(Result);
      if (Reached > 0) ClearsUpTo = item_start(printed(Reached));
      const std::size_t Sized = Reached > 0 ? Reached : Result.empty() ? Step + 1 : Result.back().Step + 1;
      PicturesFound = pictures_to_set(Sizes, Printed[Step + 1], Printed[Sized]);
      with_pictures_behind_leap(Reached);
      return Result;
    };
    // At the heading step Index, with earlier breaks before paragraphs in place in front of what it
    // reads (and nothing else the walk would take away there): the breaks the walk would set from
    // there on once those are taken away, the step's own first, worked out from the layout at
    // hand as predict_ahead works them out. Nothing when the step would set none there or the
    // prediction cannot tell. With nothing to take away, the same for a step whose next item is a
    // picture the rule makes smaller: its size, and the breaks and sizes that follow.
    const auto predict_without_earlier = [&](std::size_t Index) {
      std::vector<SetAhead> Result;
      ClearsUpTo = 0;
      PicturesFound.clear();
      const std::size_t Next = Printed[Index + 1];
      const std::size_t InFront = earlier_marks_end(Items[Next]);
      // A picture there is sized without them, before the step decides.
      const std::optional<int> Picture = lone_picture(Items[Next]);
      std::optional<std::size_t> FirstBreak;
      for (std::size_t Mark = NextEarlier; Mark < InFront; ++Mark) {
        const bool IsOwn = Picture && Earlier[Mark].IsPicture && Earlier[Mark].Position == *Picture;
        if (MarksAhead[Mark] != MarkAhead::InPlace || !(IsOwn || is_break_before(Earlier[Mark]))) return Result;
        if (!IsOwn && !FirstBreak) FirstBreak = Mark;
      }
      std::size_t First = 0;
      if (FirstBreak) {
        First = Printed[*broken_item(Earlier[*FirstBreak])];
      } else {
        // Nothing to take away in front: a picture the rule makes smaller there is sized with the
        // breaks that follow, worked out from the headings right above it on.
        if (!Picture || InFront != NextEarlier || picture_sizing(Document, Items[Next], Items[Next - 1], Band).Scales.empty())
          return Result;
        std::size_t RunStart = Index + 1;
        while (RunStart > 1 && keeps_with_next(printed(RunStart - 1))) --RunStart;
        First = Printed[RunStart];
      }
      std::size_t Bound = Items.size() - 1;
      for (std::size_t Mark = InFront; Mark < Earlier.size(); ++Mark) {
        if (Earlier[Mark].IsPicture || is_break_before(Earlier[Mark])) continue;
        const auto Holder = std::upper_bound(Items.begin(), Items.end(), Earlier[Mark].Position,
                                             [](int P, const RootItem& Item) { return P < item_start(Item); });
        Bound = std::min(Bound, std::size_t(std::max<std::ptrdiff_t>(Holder - Items.begin() - 2, 0)));
        break;
      }
      if (First == 0 || Bound <= First || Next > Bound) return Result;
      const std::size_t Walked = Picture ? Index : Index + 1;
      PictureSizes Sizes = pictures_walked_to(First, Walked);
      const std::optional<std::vector<BlockPlace>> Without = Prediction.place(First, Bound, {}, std::nullopt, nullptr, &Sizes);
      if (!Without) return Result;
      std::size_t End = Index;
      while (End + 1 < Printed.size() && Printed[End + 1] < First + Without->size()) ++End;
      if (End <= Index) return Result;
      const auto [Page, TextPage, LastLinePage] = predicted_pages(*Without, First);
      // The walk stops at a leap.
      const auto stops = [&](std::size_t Step, const std::vector<BlockPlace>& Places, std::size_t PlacesFirst) {
        if (!places_hold(Places, PlacesFirst, Printed[Step])) return false;
        const std::optional<int> Moved =
            pages_moved_at(printed(Step), double(Places[Printed[Step] - PlacesFirst].Top) / 64.0);
        if (Moved) Leap = {Step, *Moved};
        return Moved.has_value();
      };
      Leap.reset();
      // The first break the walk sets from there, before the printed item Start, if any.
      std::size_t Start = 0;
      bool IsBreak = false;
      std::size_t Step = Index;
      for (; Step < End && !IsBreak; ++Step) {
        // Up to a leap, or as far as the prediction reaches, the walk sets no break: it only takes
        // the earlier ones in front of there away.
        if (Step > Index && stops(Step, *Without, First)) break;
        if (!steps_keep(Step)) continue;
        const std::optional<std::size_t> Found = break_start_in(Step, Page, TextPage, LastLinePage);
        if (!Found) continue;
        if (Printed[*Found] < First) return Result;
        Start = *Found;
        // One that would not bring the headings together with their text the walk takes away
        // again: it goes on as without it.
        PictureSizes Fixed = Sizes;
        Fixed.forget_after(Printed[Step + 1]);
        const std::optional<std::vector<BlockPlace>> With =
            Prediction.place_all(First, Printed[Step + 1], {Printed[Start]}, &Fixed);
        const auto is_together_there = [&] {
          const auto [WithPage, WithTextPage, WithLastLinePage] = predicted_pages(*With, First);
          return WithPage(Start) == WithTextPage(Step + 1);
        };
        IsBreak = !With || is_together_there();
        if (IsBreak) break;
      }
      if (!IsBreak) {
        ClearsUpTo = item_start(printed(Step));
        PicturesFound = pictures_to_set(Sizes, Printed[Walked], Printed[Step], Next);
        with_pictures_behind_leap(Step);
        return Result;
      }
      Result.push_back({Start, Step, std::nullopt});
      std::size_t Reached = 0;
      Sizes.forget_after(Printed[Step + 1]);
      for (const auto& [BreakStart, BreakStep] :
           breaks_after(Start, Step, End, steps_keep, stops, &Reached, &Sizes, First))
        Result.push_back({BreakStart, BreakStep, std::nullopt});
      with_earlier_marks(Result);
      if (Reached > 0) ClearsUpTo = item_start(printed(Reached));
      const std::size_t Sized = Reached > 0 ? Reached : Result.back().Step + 1;
      PicturesFound = pictures_to_set(Sizes, Printed[Walked], Printed[Sized], Next);
      with_pictures_behind_leap(Reached);
      return Result;
    };
    // The step runs again on the layout its own change left: it reads only what it checks.
    bool IsRerun = false;
    for (std::size_t Index = Restart.Step; Index + 1 < Printed.size(); ++Index) {
      if (!Ahead.empty()) {
        if (!IsRerun && Index > Restart.Step && pages_moved(printed(Index))) {
          in_one_change(take_away_ahead);
        } else if (Index + 1 >= Ahead.front().Start) {
          IsRerun = false;
          const SetAhead Check = Ahead.front();
          if (bears_out(Index, Check.Start, Check.Step)) {
            Ahead.erase(Ahead.begin());
            NextEarlier = earlier_marks_end(printed(Check.Step + 1));
            pictures_borne_out_to(Printed[Check.Step + 1]);
            if (is_together(Check.Start, Check.Step)) {
              ++Changes;
            } else {
              in_one_change([&](const FormatChangeRunner& Here) {
                set_computed_break(printed(Check.Start), false, Here);
                take_away_ahead(Here);
              });
            }
            Index = Check.Step;
            continue;
          }
          in_one_change(take_away_ahead);
        }
      }
      if (Index > Restart.Step && !IsRerun) {
        if (const std::optional<int> Moved = pages_moved(printed(Index))) {
          if (*Moved == 0) break;
          // The pictures behind get their sizes for their new pages in one change.
          if (Predicts && Ahead.empty() && PicturesAhead.empty()) {
            PicturesFound = pictures_behind_leap(Index, *Moved, true);
            if (std::any_of(PicturesFound.begin(), PicturesFound.end(),
                            [](const auto& P) { return P.second.Scale != P.second.Was; })) {
              in_one_change([&](const FormatChangeRunner& Here) { set_ahead({}, Here); });
            } else {
              set_ahead({}, [](const std::function<void(QTextCursor&)>&) {});
            }
          }
          // Moved by whole pages, the breaks behind stay right; the size the picture rule gives a
          // picture depends on its page's number, though, so each picture it made smaller is
          // decided again, with the headings in front of it.
          const std::optional<std::size_t> Step = step_of_next_smaller_picture(item_end(printed(Index)));
          if (!Step) break;
          if (*Step > Index) {
            std::size_t RunStart = *Step;
            while (RunStart > Index + 1 && keeps_with_next(printed(RunStart - 1))) --RunStart;
            const int Kept = item_start(printed(RunStart));
            while (NextEarlier < Earlier.size() && Earlier[NextEarlier].Affects < Kept) ++NextEarlier;
            Index = *Step;
          }
        }
      }
      // What follows an item settles first: a heading then goes with a picture that stays.
      const std::size_t Next = Printed[Index + 1];
      std::optional<int> Picture = lone_picture(Items[Next]);
      if (const auto Set = Picture ? PicturesAhead.find(Next) : PicturesAhead.end(); Set != PicturesAhead.end()) {
        // Sized ahead: it stands where the prediction placed it with that size, and nothing the
        // walk would take away is left in front of it.
        const std::size_t InFront = earlier_marks_end(Items[Next]);
        const bool IsClear = std::none_of(MarksAhead.begin() + std::ptrdiff_t(NextEarlier),
                                          MarksAhead.begin() + std::ptrdiff_t(InFront),
                                          [](MarkAhead State) { return State == MarkAhead::InPlace; });
        if (IsClear && Prediction.stands_as_laid_out(Set->second.Place, Next)) {
          NextEarlier = InFront;
          if (Set->second.Scale > 0) {
            ++Changes;
            Sized.emplace_back(item_start(Items[Next]), Set->second.OwnHeight);
          }
          PicturesAhead.erase(Set);
          Picture.reset();
        } else {
          in_one_change(take_away_ahead);
        }
      }
      if (Picture && !IsRerun && Predicts && Ahead.empty() && PicturesAhead.empty()) {
        // The walk takes the earlier breaks in front away (if any), sizes the picture and goes on:
        // worked out from the layout at hand and set in one change.
        std::vector<SetAhead> Found = predict_without_earlier(Index);
        if (PicturesFound.count(Next) > 0) {
          const bool IsChange =
              (ClearsUpTo > 0 && NextEarlier < Earlier.size()) ||
              std::any_of(Found.begin(), Found.end(), [](const SetAhead& A) { return !A.Mark; }) ||
              std::any_of(PicturesFound.begin(), PicturesFound.end(),
                          [](const auto& P) { return P.second.Scale != P.second.Was; });
          if (IsChange) {
            in_one_change([&](const FormatChangeRunner& Here) { set_ahead(Found, Here); });
          } else {
            set_ahead(Found, [](const std::function<void(QTextCursor&)>&) {});
          }
          Ahead = std::move(Found);
          IsRerun = true;
          --Index;
          continue;
        }
        PicturesFound.clear();
      }
      if (Picture && !IsRerun) {
        double Height = 0;
        bool IsKept = false;
        if (const std::optional<double> Known = earlier_height(Items[Next], *Picture)) {
          // Its size is the only mark in front of what it reads: the size is decided again in place.
          ++NextEarlier;
          Height = *Known;
          std::vector<double> Scales;
          if (!page_break_before(Items[Next].Block.blockFormat()) && !page_break_after(item_format(Items[Next - 1])))
            Scales = picture_scales(Items[Next].Block, top_of(Items[Next]), Height, Band);
          IsKept = size_picture(Next, *Picture, Scales);
        } else {
          take_earlier_marks_up_to(Items[Next]);
          const PictureSizing Sizing = picture_sizing(Document, Items[Next], Items[Next - 1], Band);
          Height = Sizing.Height;
          if (!Sizing.Scales.empty()) IsKept = size_picture(Next, *Picture, Sizing.Scales);
        }
        if (IsKept) {
          ++Changes;
          Sized.emplace_back(item_start(Items[Next]), Height);
        }
      }
      if (!steps_keep(Index)) continue;
      if (Predicts && Ahead.empty() && !IsRerun && earlier_marks_end(Items[Next]) == NextEarlier + 1 &&
          MarksAhead[NextEarlier] == MarkAhead::InPlace) {
        if (const std::optional<std::size_t> Step = step_keeping(Index, NextEarlier)) {
          const std::size_t Start = *broken_item(Earlier[NextEarlier]);
          ++NextEarlier;
          pictures_borne_out_to(Printed[*Step + 1]);
          if (is_together(Start, *Step)) {
            ++Changes;
          } else {
            set_computed_break(printed(Start), false, Runner);
          }
          Index = *Step;
          continue;
        }
      }
      if (Predicts && Ahead.empty() && !IsRerun) {
        // The earlier breaks in front of what the step reads are taken away in the change that
        // sets the breaks that follow, worked out without them: the step itself and each break
        // is checked as the walk reaches it.
        std::vector<SetAhead> Found = predict_without_earlier(Index);
        if (!Found.empty() || ClearsUpTo > 0 || !PicturesFound.empty()) {
          in_one_change([&](const FormatChangeRunner& Here) { set_ahead(Found, Here); });
          Ahead = std::move(Found);
          // The same step again, with the layout that results.
          IsRerun = true;
          --Index;
          continue;
        }
      }
      IsRerun = false;
      take_earlier_marks_up_to(Items[Next]);
      const std::optional<std::size_t> Start = heading_break_start(Index);
      if (!Start) continue;
      // A break that would not bring the headings together with their text is set and taken away
      // again: it is left unset.
      if (Predicts && Ahead.empty() && PicturesAhead.empty()) {
        PictureSizes Sizes = pictures_walked_to(Printed[*Start], Index + 1);
        const std::optional<std::vector<BlockPlace>> With =
            Prediction.place_all(Printed[*Start], Printed[Index + 1], {Printed[*Start]}, &Sizes);
        if (With) {
          const auto [WithPage, WithTextPage, WithLastLinePage] = predicted_pages(*With, Printed[*Start]);
          if (WithPage(*Start) != WithTextPage(Index + 1)) continue;
        }
      }
      // The breaks set ahead were worked out without this one.
      if (!Ahead.empty()) in_one_change(take_away_ahead);
      if (Predicts) Ahead = predict_ahead(*Start, Index);
      if (Ahead.empty() && ClearsUpTo == 0 && PicturesFound.empty()) {
        set_computed_break(printed(*Start), true, Runner);
      } else {
        in_one_change([&](const FormatChangeRunner& Here) {
          set_computed_break(printed(*Start), true, Here);
          set_ahead(Ahead, Here);
        });
      }
      if (is_together(*Start, Index)) {
        ++Changes;
      } else if (Ahead.empty()) {
        set_computed_break(printed(*Start), false, Runner);
      } else {
        in_one_change([&](const FormatChangeRunner& Here) {
          set_computed_break(printed(*Start), false, Here);
          take_away_ahead(Here);
        });
      }
    }
    // Earlier breaks taken away ahead of a walk that stopped short of them go back in place.
    const bool LeftGone = std::any_of(MarksAhead.begin() + std::ptrdiff_t(std::min(NextEarlier, MarksAhead.size())),
                                      MarksAhead.end(), [](MarkAhead State) { return State == MarkAhead::Gone; });
    if (!Ahead.empty() || LeftGone || !PicturesAhead.empty()) in_one_change(take_away_ahead);
    return Changes;
  }

  // What the pass leaves for the next one: where every item stood on its page, the line heights
  // of the pictures it left smaller, and the tables it laid out alone.
  void write_memo() {
    Memo->Places.clear();
    Memo->Places.reserve(Items.size());
    for (const RootItem& Item : Items) {
      const double Top = top_of(Item);
      Memo->Places.push_back({Length - item_start(Item), top_on_page(Top, PageHeight), page_index_at(Top, PageHeight)});
    }
    // Heights of pictures this pass did not reach stay, under keys that still hold.
    std::vector<std::pair<int, double>> Heights;
    for (const auto& [Start, Height] : Sized) Heights.emplace_back(Length - Start, Height);
    for (const auto& Entry : Memo->PictureHeights)
      if (Entry.first < ValidTail) Heights.push_back(Entry);
    std::stable_sort(Heights.begin(), Heights.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    Heights.erase(std::unique(Heights.begin(), Heights.end(), [](const auto& A, const auto& B) { return A.first == B.first; }),
                  Heights.end());
    Memo->PictureHeights = std::move(Heights);
    if (!Memo->Tables) Memo->Tables = std::make_shared<RehearsedTables>();
    if (&Tables != Memo->Tables.get()) std::swap(Memo->Tables->ByFromEnd, Tables.ByFromEnd);
    Memo->UnchangedTail = std::numeric_limits<int>::max();
    Memo->IsValid = true;
  }
};

int lay_out_pages_with(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo,
                       bool Predicts) {
  // The fitting handler is what lays a picture out at the smaller size the pass gives it.
  document_visuals::fit_pictures_to_text_width(Document);
  // A table's header row follows its text alone but for a row too tall to fit under it, which
  // only the layout tells: given ahead of the layout, so that a new document is laid out once.
  // Given while a layout still runs lazily, it would leave the pages behind the tables short: the
  // whole document is laid out anew then. After an edit the tables in front of it stay as the
  // earlier pass left them.
  if ((FromPosition <= 0 || Memo == nullptr || !Memo->IsValid) &&
      give_header_rows_ahead(root_items(Document), runner_or_plain(Run, Document)) > 0)
    Document.markContentsDirty(0, Document.characterCount());
  // The whole layout before every change, the clearing too: a layout still running lazily places
  // what follows a changed item from where it stood before the change, and the pages come out
  // short.
  Document.pageCount();
  // Header rows follow the tables' text, and the height of their rows, which no page break moves:
  // set before any page is measured.
  // After an edit only the tables it touched can have changed: those in front of it and in the
  // end no change touched since stand as the earlier pass left them.
  {
    const PageBand Band = page_band(Document);
    const bool IsAfterEdit = FromPosition > 0 && Memo != nullptr && Memo->IsValid;
    const int TouchedTo = IsAfterEdit ? Document.characterCount() - Memo->UnchangedTail : std::numeric_limits<int>::max();
    if (sync_header_rows(root_items(Document), runner_or_plain(Run, Document), false,
                         Band.Height - Band.Top - Band.Bottom, IsAfterEdit ? FromPosition : 0, TouchedTo) > 0)
      Document.pageCount();
  }
  // Format changes keep every block and frame: the items stay valid through the clearing.
  const std::vector<RootItem> Items = root_items(Document);
  std::vector<std::size_t> Printed;
  for (std::size_t Index = 0; Index < Items.size(); ++Index) {
    if (prints(Items[Index])) Printed.push_back(Index);
  }
  const double PageHeight = Document.pageSize().height();
  // After an edit the breaks and picture sizes of the earlier pass stay where they are: each is
  // taken away only when the pass reaches it, just before it reads the layout the mark changes,
  // and is then decided again. Once the pass reaches a plain paragraph of the untouched end of
  // the document that stands where it stood on its page after the earlier pass, everything after
  // it is laid out as then and would be decided as then: the pass stops, and every break it did
  // not reach stays. So an edit that moves no page boundary changes nothing behind it.
  const bool IsIncremental = FromPosition > 0 && Memo != nullptr && Memo->IsValid;
  const RestartPoint Restart = restart_point(Items, Printed, FromPosition);
  // The memo's keys hold for the untouched end of the document only.
  const int ValidTail = IsIncremental ? Memo->UnchangedTail : 0;
  std::vector<EarlierMark> Earlier;
  if (IsIncremental) {
    Earlier = earlier_marks(Document, Restart.BreaksFrom, Restart.PicturesFrom);
  } else {
    clear_computed_layout_from(Document, Run, Restart.BreaksFrom, Restart.PicturesFrom);
  }
  if (PageHeight <= 0) return 0;
  Document.pageCount();
  PageRulePass Pass(Document, Run, Items, Printed, PageHeight, Memo, IsIncremental, Restart, ValidTail,
                    std::move(Earlier), Predicts);
  // Over a document of one stretch, the walk works the breaks out as after an edit: ahead of the
  // layout from where it stands, the pictures the rule sizes with them, so that the stretch is not
  // decided a picture a round. Stretches side by side are decided in rounds.
  bool IsOneStretch = true;
  for (std::size_t Item = 1; Item < Items.size() && IsOneStretch; ++Item) IsOneStretch = !opens_stretch(Items, Item);
  const int Changes =
      IsIncremental || (Predicts && IsOneStretch) ? Pass.lay_out_after_edit() : Pass.lay_out_in_rounds();
  if (Memo != nullptr) Pass.write_memo();
  return Changes;
}

}  // namespace

int lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo) {
  return lay_out_pages_with(Document, Run, FromPosition, Memo, true);
}

int lay_out_pages_one_break_a_layout(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition,
                                     PageRuleMemo* Memo) {
  return lay_out_pages_with(Document, Run, FromPosition, Memo, false);
}

}  // namespace qz::print_layout
