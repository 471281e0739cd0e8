#include "services/document/print_layout.h"

#include "core/crash_logger.h"
#include "core/qt_connect.h"

#include "services/document/picture_fit.h"
#include "services/document/print_page_rule_pass.h"
#include "services/document/proposal_text_format.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

// The layout pass of the printed page: headings kept with what follows them, tables kept whole
// or up to their first row of text, pictures kept on their page; over the whole document in
// rounds, or after an edit from the point the edit reaches. What a pass reads of the earlier one
// and leaves for the next is here.
namespace qz::print_layout {
namespace detail {

namespace {
std::atomic<std::size_t> WalksCutShort{0};
}  // namespace

void note_walk_cut_short(const char* Walk, std::size_t Bound, std::atomic_bool& IsLogged) {
  ++WalksCutShort;
  if (IsLogged.exchange(true)) return;
  log_exception(QStringLiteral("page rules"),
                QStringLiteral("The page rules' walk %1 passed its bound of %2 steps and ended with the pages as the "
                               "layout has them.")
                    .arg(QString::fromLatin1(Walk))
                    .arg(qulonglong(Bound)));
}

bool prints(const RootItem& Item) {
  if (Item.Frame != nullptr) return true;
  // Most paragraphs start with a character no editor-only line starts with: they print, and their
  // text is not copied.
  const QChar First = first_kept_character(Item.Block, true);
  if (First.isNull()) return false;
  const QStringList& Prefixes = proposal_text_format::EDITOR_ONLY_PREFIXES();
  if (std::none_of(Prefixes.begin(), Prefixes.end(),
                   [First](const QString& Prefix) { return Prefix.startsWith(First); }))
    return true;
  const QString Text = text::strip(QString(Item.Block.text()).remove(ZERO_WIDTH));
  // A line only the editor shows is nothing a heading can be kept with: the print leaves it out.
  const QStringList& EditorOnly = proposal_text_format::EDITOR_ONLY_PREFIXES();
  return !Text.isEmpty() &&
         std::none_of(EditorOnly.begin(), EditorOnly.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); });
}

// Longer bold lines are emphasised sentences, not headings.
constexpr int KEPT_BOLD_LINE_MAX_WORDS = 14;

bool keeps_with_next(const RootItem& Item) {
  if (Item.Frame != nullptr) {
    const auto* Table = qobject_cast<const QTextTable*>(Item.Frame);
    return Table != nullptr && Table->rows() == 1;
  }
  if (Item.Block.blockFormat().headingLevel() > 0) return true;
  bool HasText = false;
  const QTextDocument& Document = *Item.Block.document();
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid() ||
        first_kept_character_in(Document, Fragment.position(), Fragment.position() + Fragment.length(), false).isNull())
      continue;
    if (Fragment.charFormat().isImageFormat() || Fragment.charFormat().fontWeight() < QFont::Bold) return false;
    HasText = true;
  }
  // Counted last: the pass asks this of every paragraph, and most have a run that is not bold.
  return HasText && words_of(Item.Block.text()) <= KEPT_BOLD_LINE_MAX_WORDS;
}

bool holds_its_picture(const RootItem& Item) {
  if (Item.Frame != nullptr || Item.Block.blockFormat().headingLevel() == 0) return false;
  const QTextLayout* Lines = Item.Block.layout();
  if (Lines == nullptr || Lines->lineCount() < 2) return false;
  // A picture as small as the words (an icon) leaves the heading kept with what follows it.
  const double Words = Lines->lineAt(0).height();
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid() || !Fragment.charFormat().isImageFormat()) continue;
    const QTextLine Line = Lines->lineForTextPosition(Fragment.position() - Item.Block.position());
    if (Line.isValid() && Line.lineNumber() > 0 && Line.height() > 2 * Words) return true;
  }
  return false;
}

PageBand page_band(const QTextDocument& Document) {
  // The layout scales frame margins by its paint device, as the zoom of the editor sets it, and
  // places the root frame's margins at whole pixels: a page's text runs from its top margin
  // rounded to the nearest pixel to its height less its bottom margin so rounded.
  const QPaintDevice* Device = Document.documentLayout()->paintDevice();
  const double Scale = Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  return {Document.pageSize().height(), std::round(Root.topMargin() * Scale), std::round(Root.bottomMargin() * Scale)};
}

bool writers_break_before(const QTextFormat& Format) {
  return ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY)) &
          int(QTextFormat::PageBreak_AlwaysBefore)) != 0;
}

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
  bool KeepsWithNext = keeps_with_next(Items[Printed[Step]]);
  if (KeepsWithNext) {
    while (Step > 0 && keeps_with_next(Items[Printed[Step - 1]])) --Step;
    // A table at the head of the run (a banner) is a table to the step in front of it too, which
    // decides the break before it as before any table: the walk starts there.
    if (Step > 0 && Items[Printed[Step]].Frame != nullptr) {
      --Step;
      KeepsWithNext = false;
    }
  }
  if (Step == 0) return {};
  const std::size_t FirstBreak = KeepsWithNext ? Step : Step + 1;
  int BreaksFrom =
      FirstBreak < Printed.size() ? break_holder_position(Items[Printed[FirstBreak]]) : std::numeric_limits<int>::max();
  // A block that does not print, between the step kept and the next printed item, holds no break
  // any step sets; one there came with an edit (a new paragraph takes over the format of the one it
  // was split from, a heading's break with it) and goes as the walk reaches what follows it.
  if (!KeepsWithNext) BreaksFrom = std::min(BreaksFrom, item_end(Items[Printed[Step]]));
  // The break the pass set after the step's own paragraph, before a table that followed it, is a
  // break before what follows it now (the edit may have taken the table away): decided again.
  const RootItem& Kept = Items[Printed[Step]];
  if (!KeepsWithNext && Kept.Frame == nullptr &&
      Kept.Block.blockFormat().intProperty(COMPUTED_PAGE_BREAK_PROPERTY) == int(QTextFormat::PageBreak_AlwaysAfter))
    BreaksFrom = std::min(BreaksFrom, Kept.Block.position());
  return {Step, BreaksFrom, item_end(Items[Printed[Step]])};
}

bool opens_stretch(const std::vector<RootItem>& Items, std::size_t Item) {
  if (Items[Item].Frame == nullptr && page_break_before(Items[Item].Block.blockFormat())) return true;
  return Item > 0 && Items[Item - 1].Frame == nullptr && page_break_after(Items[Item - 1].Block.blockFormat());
}

std::vector<EarlierMark> earlier_marks(const std::vector<RootItem>& Items, int BreaksFrom, int PicturesFrom) {
  std::vector<EarlierMark> Marks;
  // A break set on a table itself is held, as every break before a table, by the block in front.
  for (const RootItem& Item : Items) {
    QTextFrame* Table = Item.Frame;
    if (Table == nullptr || !Table->frameFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) continue;
    const int Holder = break_holder(*Table).position();
    if (Holder >= BreaksFrom) Marks.push_back({Holder, Table->firstPosition(), false, Table});
  }
  // The pass sets its breaks and picture sizes on paragraphs of the root frame only.
  const int From = std::min(BreaksFrom, PicturesFrom);
  for (auto It = std::lower_bound(Items.begin(), Items.end(), From,
                                  [](const RootItem& Item, int Position) { return item_end(Item) <= Position; });
       It != Items.end(); ++It) {
    if (It->Frame != nullptr) continue;
    const QTextBlock& Block = It->Block;
    const QTextBlockFormat Format = Block.blockFormat();
    if (Block.position() >= BreaksFrom && Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) {
      const bool IsAfter = Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) == int(QTextFormat::PageBreak_AlwaysAfter);
      Marks.push_back({Block.position(), IsAfter ? Block.position() + Block.length() : Block.position(), false});
    }
    for (auto Fragments = Block.begin(); !Fragments.atEnd(); ++Fragments) {
      const QTextFragment Fragment = Fragments.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY) &&
          Fragment.position() >= PicturesFrom)
        Marks.push_back({Fragment.position(), Fragment.position(), true});
    }
  }
  std::sort(Marks.begin(), Marks.end(), [](const EarlierMark& A, const EarlierMark& B) { return A.Affects < B.Affects; });
  return Marks;
}

std::size_t PageRulePass::earlier_marks_end(const RootItem& Item) {
  const int Start = item_start(Item);
  const int End = item_end(Item);
  std::size_t Last = NextEarlier;
  while (Last < Earlier.size() && (Earlier[Last].IsPicture ? Earlier[Last].Affects < End : Earlier[Last].Affects <= Start))
    ++Last;
  return Last;
}

void PageRulePass::take_earlier_marks_up_to(const RootItem& Item) { take_earlier_marks_before(earlier_marks_end(Item)); }

void PageRulePass::take_earlier_marks_before(std::size_t Last, const std::function<void()>& With) {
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
    if (With) With();
  });
  NextEarlier = Last;
}

const PageRuleMemo::Place* PageRulePass::earlier_place(const RootItem& Item) {
  const int FromEnd = Length - item_start(Item);
  // The valid tail starts at the first character no change touched: an item that starts right
  // where a change ends (the paragraph separator in front is the change's last) is untouched.
  if (FromEnd > ValidTail) return nullptr;
  const auto Found = std::lower_bound(Memo->Places.begin(), Memo->Places.end(), FromEnd,
                                      [](const PageRuleMemo::Place& Place, int Key) { return Place.FromEnd > Key; });
  return Found != Memo->Places.end() && Found->FromEnd == FromEnd ? &*Found : nullptr;
}

std::optional<int> PageRulePass::pages_moved_at(std::size_t Item, std::optional<double> At) {
  if (!IsIncremental || item_keeps_with_next(Item)) return std::nullopt;
  const PageRuleMemo::Place* Found = earlier_place(Items[Item]);
  if (Found == nullptr) return std::nullopt;
  const double Top = At ? *At : top_at(Item);
  if (Found->TopOnPage != top_on_page(Top, PageHeight)) return std::nullopt;
  return page_index_at(Top, PageHeight) - Found->Page;
}

void PageRulePass::write_memo(int FirstChanged) {
  std::vector<PageRuleMemo::Place> Places;
  Places.reserve(Items.size());
  const std::vector<PageRuleMemo::Place>& Was = Memo->Places;
  // Only after an edit are the earlier places those of the same items in front of the change.
  std::size_t Kept = 0;
  if (IsIncremental && Memo->IsValid) {
    const int Moved = Length - Memo->Length;
    while (Kept < Items.size() && Kept < Was.size() && item_end(Items[Kept]) <= FirstChanged) {
      Places.push_back({Was[Kept].FromEnd + Moved, Was[Kept].TopOnPage, Was[Kept].Page});
      ++Kept;
    }
  }
  // The settled end: the same items, at the same places, under the same keys.
  std::size_t SettledItem = Items.size();
  std::size_t SettledPlace = Was.size();
  if (IsIncremental && Memo->IsValid && SettledFrom && *SettledFrom >= Kept) {
    const int FromEnd = Length - item_start(Items[*SettledFrom]);
    const auto Found = std::lower_bound(Was.begin(), Was.end(), FromEnd,
                                        [](const PageRuleMemo::Place& Place, int Key) { return Place.FromEnd > Key; });
    if (Found != Was.end() && Found->FromEnd == FromEnd &&
        std::size_t(Was.end() - Found) == Items.size() - *SettledFrom) {
      SettledItem = *SettledFrom;
      SettledPlace = std::size_t(Found - Was.begin());
    }
  }
  for (std::size_t Item = Kept; Item < SettledItem; ++Item) {
    const double Top = top_at(Item);
    Places.push_back({Length - item_start(Items[Item]), top_on_page(Top, PageHeight), page_index_at(Top, PageHeight)});
  }
  Places.insert(Places.end(), Was.begin() + std::ptrdiff_t(SettledPlace), Was.end());
  Memo->Places = std::move(Places);
  Memo->Length = Length;
  // Heights of pictures this pass did not reach stay, under keys that still hold.
  std::vector<std::pair<int, double>> Heights;
  for (const auto& [Start, Height] : Sized) Heights.emplace_back(Length - Start, Height);
  for (const auto& Entry : Memo->PictureHeights)
    if (Entry.first <= ValidTail) Heights.push_back(Entry);
  std::stable_sort(Heights.begin(), Heights.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  Heights.erase(std::unique(Heights.begin(), Heights.end(), [](const auto& A, const auto& B) { return A.first == B.first; }),
                Heights.end());
  Memo->PictureHeights = std::move(Heights);
  if (!Memo->Tables) Memo->Tables = std::make_shared<RehearsedTables>();
  if (&Tables != Memo->Tables.get()) std::swap(Memo->Tables->ByFromEnd, Tables.ByFromEnd);
  // The pass changed only its own breaks and picture sizes since it took the tables up.
  Memo->Tables->UnchangedTail = std::numeric_limits<int>::max();
  Memo->Tables->Touched.clear();
  Memo->UnchangedTail = std::numeric_limits<int>::max();
  Memo->IsValid = true;
  Memo->ItemsWorkedOut = Prediction.items_placed();
}

}  // namespace detail

using namespace detail;
namespace {

// Turns on the layout of a document that had it held back, and lays the document out whole in one
// pass. Turned on, the layout starts over from the top in steps, each begun again from the last
// place it noted, so that much of the text is laid out twice; a change to a document whose layout
// has reached its end is laid out in one pass. So the steps run first with every block hidden,
// which leaves them the tables' frames and little else, and the whole document, shown again, is
// then laid out as one change.
void lay_out_held_back(QTextDocument& Document) {
  std::vector<QTextBlock> Hidden;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (!Block.isVisible()) continue;
    Block.setVisible(false);
    Hidden.push_back(Block);
  }
  Document.setLayoutEnabled(true);
  Document.pageCount();
  for (QTextBlock& Block : Hidden) Block.setVisible(true);
  Document.markContentsDirty(0, Document.characterCount());
}


// RowsSpaced, when given, receives the stretch of the tables the walk gave the spaces of the rows
// rule, if it gave any (see PageRulePass::RowsSpaced).
// SettledAt, when given, receives the position from which the walk after an edit found everything
// standing on its pages as the earlier pass left it, if it stopped there.
int lay_out_pages_with(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo,
                       bool Predicts, bool SpacesRows = false, bool HoldsEarlierSpaces = false,
                       std::optional<std::pair<int, int>>* RowsSpaced = nullptr, std::optional<int>* SettledAt = nullptr,
                       std::vector<detail::DecidedBreak>* Decided = nullptr) {
  // The first position the pass changes: the items in front of it keep the places the memo has.
  int FirstChanged = FromPosition;
  QObject Watch;
  if (Memo != nullptr)
    qz::connect(&Document, &QTextDocument::contentsChange, &Watch,
                [&FirstChanged](int Position, int, int) { FirstChanged = std::min(FirstChanged, Position); });
  // The fitting handler is what lays a picture out at the smaller size the pass gives it.
  document_visuals::fit_pictures_to_text_width(Document);
  // A table's header row follows its text alone but for a row too tall to fit under it, which
  // only the layout tells: given ahead of the layout, so that a new document is laid out once.
  // Given while a layout still runs lazily, it would leave the pages behind the tables short: the
  // whole document is laid out anew then. After an edit the tables in front of it stay as the
  // earlier pass left them.
  // Format changes keep every block and frame: the items stay valid through the header rows, the
  // margins and breaks kept and the clearing, and are walked once.
  const std::vector<RootItem> Items = root_items(Document);
  const PageBand Sheet = page_band(Document);
  if ((FromPosition <= 0 || Memo == nullptr || !Memo->IsValid) &&
      give_header_rows_ahead(Items, runner_or_plain(Run, Document), Sheet.Height - Sheet.Top - Sheet.Bottom) > 0)
    Document.markContentsDirty(0, Document.characterCount());
  // A copy handed over with its layout held back is laid out from here, whole, as it now stands.
  if (!Document.isLayoutEnabled()) lay_out_held_back(Document);
  // The whole layout before every change, the clearing too: a layout still running lazily places
  // what follows a changed item from where it stood before the change, and the pages come out
  // short.
  Document.pageCount();
  // What follows a line that runs past its page's foot is laid out as a layout of the whole document
  // lays it out, before the pass reads it and after each of its changes (see overruns).
  std::vector<Overrun> Tall = overruns(Document, Items);
  lay_out_after_overruns(Document, Tall);
  // So it is with a line that runs past its foot only once a change of the pass's own (a picture
  // given back its own size) makes it.
  const FormatChangeRunner Settled = laying_out_after_overruns(Document, Run, std::move(Tall));
  if (keep_table_breaks_where_set(Document, Items, runner_or_plain(Settled, Document)) > 0) Document.pageCount();
  // Before any page is measured: the room below the cover moves every page after it.
  if (keep_bottom_margins_on_their_pages(Document, runner_or_plain(Settled, Document)) > 0) Document.pageCount();
  // Header rows follow the tables' text, and the height of their rows, which no page break moves:
  // set before any page is measured.
  // After an edit only the tables it touched can have changed: those in front of it and in the
  // end no change touched since stand as the earlier pass left them.
  {
    const PageBand Band = page_band(Document);
    const bool IsAfterEdit = FromPosition > 0 && Memo != nullptr && Memo->IsValid;
    const int TouchedTo = IsAfterEdit ? Document.characterCount() - Memo->UnchangedTail : std::numeric_limits<int>::max();
    if (sync_header_rows(Items, runner_or_plain(Settled, Document), false,
                         Band.Height - Band.Top - Band.Bottom, IsAfterEdit ? FromPosition : 0, TouchedTo) > 0)
      Document.pageCount();
  }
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
    Earlier = earlier_marks(Items, Restart.BreaksFrom, Restart.PicturesFrom);
  } else {
    clear_computed_layout_from(Document, Settled, Restart.BreaksFrom, Restart.PicturesFrom);
  }
  if (PageHeight <= 0) return 0;
  Document.pageCount();
  // Over a document of one stretch, the walk works the breaks out as after an edit: ahead of the
  // layout from where it stands, the pictures the rule sizes with them, and the tables' rows spaced
  // as the rows rule spaces them when it follows, so that the stretch is not decided a picture or a
  // table a round. Stretches side by side are decided in rounds.
  bool IsOneStretch = true;
  for (std::size_t Item = 1; Item < Items.size() && IsOneStretch; ++Item) IsOneStretch = !opens_stretch(Items, Item);
  const bool IsWalked = IsIncremental || (Predicts && IsOneStretch);
  PageRulePass Pass(Document, Settled, Items, Printed, PageHeight, Memo, IsIncremental, Restart, ValidTail,
                    std::move(Earlier), Predicts, SpacesRows && IsWalked && Predicts);
  Pass.HoldsEarlierSpaces = HoldsEarlierSpaces;
  Pass.DecidedBreaks = Decided;
  const int Changes = IsWalked ? Pass.lay_out_after_edit() : Pass.lay_out_in_rounds();
  if (Memo != nullptr) Pass.write_memo(FirstChanged);
  if (RowsSpaced != nullptr) *RowsSpaced = Pass.RowsSpaced;
  if (SettledAt != nullptr) *SettledAt = Pass.SettledFrom ? std::optional<int>(item_start(Items[*Pass.SettledFrom])) : std::nullopt;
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

std::size_t walks_cut_short() { return detail::WalksCutShort.load(); }

namespace {

// How many breaks the page rules set in Document, before blocks and before tables.
int computed_breaks(const QTextDocument& Document) {
  int Breaks = 0;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    Breaks += Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY) ? 1 : 0;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (const QTextFrame* Frame = It.currentFrame(); Frame != nullptr && Frame->frameFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY))
      ++Breaks;
  return Breaks;
}

// WalkSpaced: the stretch of the tables the walk in front gave the spaces of the rule together with
// a break right before them, if any (see PageRulePass::RowsSpaced).
// Settled: where the walk in front found everything standing as the earlier pass left it, if it
// did; the rule leaves the tables from there on as it left them, unless its changes move them.
int keep_table_rows_whole_with(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition,
                               PageRuleMemo* Memo, bool SpacesRows,
                               std::optional<std::pair<int, int>> WalkSpaced = std::nullopt,
                               std::optional<int> Settled = std::nullopt,
                               std::vector<detail::DecidedBreak>* Decided = nullptr) {
  if (Document.pageSize().height() <= 0) return 0;
  int Changes = 0;
  int From = FromPosition > 0 && Memo != nullptr && Memo->IsValid ? FromPosition : 0;
  // A table's spaces follow only what stands in front of it, so each round settles at least the
  // first table whose spaces changed: as many rounds as tables at most. They are counted once a
  // round changed spaces (most passes end after the first): until then the first round is the last.
  int Tables = -1;
  // Where a table's spaces and the breaks decided behind it undo each other, the rounds come back
  // to a document they left before and would go round that cycle for good. Which of the cycle's
  // documents a count of rounds ends on follows where the rounds entered it, which differs
  // between a pass over the whole document and the walk after an edit: the rounds stop at one
  // chosen by what it is, whichever road led into the cycle. Each round passes two documents: the
  // one the rule left, its tables spaced where they stand, and the one the page rules then left,
  // whose breaks may have moved a table away from where its spaces were measured, so that they
  // cut its rows. The rounds stop at the document of the fewest rows that fit a page cut by a
  // foot; of those, at the page rules' one before the rule's (the rule's keeps a break the page
  // rules would take away, or lacks one they would set, though no row is cut there); then at the
  // one of the fewest breaks the page rules set, then of the least marks (read without the
  // row-space keys, which the two roads may word differently).
  struct Left {
    QByteArray Marks;
    int Cut = 0;
    bool IsTheRules = false;
    int Breaks = 0;
    QByteArray Shown;
    auto order() const { return std::tie(Cut, IsTheRules, Breaks, Shown); }
  };
  // Rounds: the documents each round left; AsSpaced: those the rule left in each of them.
  std::vector<Left> Rounds;
  std::vector<Left> AsSpaced;
  int LastRound = 0;
  bool IsInCycle = false;
  // The document stopped at is the one the rule left in the last round.
  bool StopsAtTheRules = false;
  for (int Round = 0; Round <= LastRound; ++Round) {
    int Spaced = 0;
    // The rule changes only the spaces of table rows, which the tables laid out alone are given as
    // they stand before each layout of theirs: its changes drop none of them.
    RehearsedTables* Kept = Memo != nullptr ? Memo->Tables.get() : nullptr;
    const std::size_t TouchedBefore = Kept != nullptr ? Kept->Touched.size() : 0;
    const int TailBefore = Kept != nullptr ? Kept->UnchangedTail : 0;
    std::optional<std::pair<int, int>> Spaces =
        detail::keep_rows_whole(Document, Run, From, Spaced, Settled.value_or(std::numeric_limits<int>::max()));
    // The spaces above headings under a line that runs on past the next page's top follow the
    // pages the page rules and the rows rule left; what follows a heading that gets one or loses
    // it is decided again, with what follows the tables the rows rule moved.
    int Headed = 0;
    if (const std::optional<std::pair<int, int>> Heads = detail::space_headings_under_overruns(
            Document, Run, From, Settled.value_or(std::numeric_limits<int>::max()), Headed)) {
      Spaces = Spaces ? std::pair(std::min(Spaces->first, Heads->first), std::max(Spaces->second, Heads->second)) : *Heads;
      Spaced += Headed;
    }
    // Spaces the walk gave a table together with a break right before it are a change of the rule
    // as much as its own: a whole pass sets that break on the table unspaced, spaces the table
    // here and decides the break again on the table so spaced, which its spaces alone may send on
    // to where the break did. A round on those spaces alone reads the tables as the walk spaced
    // them, as the whole pass reads them as its rule spaced them, and does not space them afresh in
    // the change that takes the break away: the next round does, should they have moved.
    bool IsTheWalks = false;
    if (WalkSpaced) {
      IsTheWalks = !Spaces;
      if (!Spaces) Spaces = WalkSpaced;
      Spaces->first = std::min(Spaces->first, WalkSpaced->first);
      Spaces->second = std::max(Spaces->second, WalkSpaced->second);
      WalkSpaced.reset();
    }
    if (Kept != nullptr && Kept->UnchangedTail == TailBefore && Kept->Touched.size() >= TouchedBefore)
      Kept->Touched.resize(TouchedBefore);
    int Made = Spaced;
    if (!Spaces) {
      Changes += Made;
      break;
    }
    if (Tables < 0) {
      Tables = 0;
      for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
        Tables += It.currentFrame() != nullptr ? 1 : 0;
      // A heading's space follows only what stands in front of it too: given, or taken away and
      // given where it stands now, it settles in two rounds.
      Tables += 2 * int(detail::overruns(Document).size());
      LastRound = Tables;
    }
    // The spaces changed the tables from the first one on to the last, as an edit there would.
    const auto [Moved, ChangedTo] = *Spaces;
    if (Memo != nullptr)
      Memo->UnchangedTail = std::min(Memo->UnchangedTail, std::max(Document.characterCount() - ChangedTo, 0));
    // A break decided before a table behind the first one the spaces changed may be decided
    // otherwise now: something in front of it moved.
    if (Decided != nullptr)
      std::erase_if(*Decided, [Moved = Moved](const detail::DecidedBreak& Break) { return Break.Table > Moved; });
    if (StopsAtTheRules && Round == LastRound) {
      Changes += Made;
      break;
    }
    if (!IsInCycle)
      AsSpaced.push_back(Left{{}, detail::rows_cut_by_a_foot(Document), true, computed_breaks(Document),
                              detail::computed_marks(Document, false)});
    Made += lay_out_pages_with(Document, Run, Moved, Memo, true, SpacesRows && !IsTheWalks, false, &WalkSpaced, &Settled,
                               Decided);
    Changes += Made;
    From = Moved;
    if (LastRound < Tables || IsInCycle) continue;
    Left Now{detail::computed_marks(Document) + QByteArray::number(From) + ' ' +
                 QByteArray::number(Memo != nullptr ? Memo->UnchangedTail : 0),
             detail::rows_cut_by_a_foot(Document), false, computed_breaks(Document),
             detail::computed_marks(Document, false)};
    // Where the earlier round stands is taken before the push, which may move the rounds.
    const auto Earlier = std::find_if(Rounds.begin(), Rounds.end(), [&](const Left& Each) { return Each.Marks == Now.Marks; });
    const bool IsNew = Earlier == Rounds.end();
    const int Since = int(Earlier - Rounds.begin());
    Rounds.push_back(std::move(Now));
    if (IsNew) continue;
    // The document stands as after the round Since: the rounds go on round the cycle to the
    // document it stops at, as many rounds as that lies ahead of it. The cycle's documents the
    // page rules left are those of the rounds from Since to the one before this; those the rule
    // left, those of the rounds after Since up to this one, each a round further on the next time
    // round (the rule's document of the round after this one is that of the round after Since).
    const auto by_order = [](const Left& A, const Left& B) { return A.order() < B.order(); };
    const auto Stop = std::min_element(Rounds.begin() + Since, Rounds.end() - 1, by_order);
    const auto StopSpaced = std::min_element(AsSpaced.begin() + Since + 1, AsSpaced.end(), by_order);
    StopsAtTheRules = by_order(*StopSpaced, *Stop);
    LastRound = Round + (StopsAtTheRules ? int(StopSpaced - (AsSpaced.begin() + Since))
                                         : int(Stop - (Rounds.begin() + Since)));
    IsInCycle = true;
  }
  return Changes;
}

}  // namespace

int keep_table_rows_whole(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo) {
  return keep_table_rows_whole_with(Document, Run, FromPosition, Memo, true);
}

int lay_out_pages_and_rows(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo) {
  // The spaces above headings that an edit reached, from a heading to the first line of its text,
  // are decided again, as every one is by a pass over the whole document: the edit may have
  // changed whether the run calls for one. Taken away, each is a change the pass starts from.
  const bool IsAfterEdit = FromPosition > 0 && Memo != nullptr && Memo->IsValid;
  if (const std::optional<std::pair<int, int>> Cleared = clear_heading_spaces(
          Document, Run, IsAfterEdit ? FromPosition : std::numeric_limits<int>::min(),
          IsAfterEdit ? Document.characterCount() - Memo->UnchangedTail : std::numeric_limits<int>::max());
      Cleared && IsAfterEdit) {
    FromPosition = std::min(FromPosition, Cleared->first);
    Memo->UnchangedTail = std::min(Memo->UnchangedTail, std::max(Document.characterCount() - Cleared->second, 0));
  }
  std::optional<std::pair<int, int>> Spaced;
  std::optional<int> Settled;
  std::vector<detail::DecidedBreak> Decided;
  const int Changes = lay_out_pages_with(Document, Run, FromPosition, Memo, true, true, true, &Spaced, &Settled, &Decided);
  return Changes + keep_table_rows_whole_with(Document, Run, FromPosition, Memo, true, Spaced, Settled, &Decided);
}

}  // namespace qz::print_layout

