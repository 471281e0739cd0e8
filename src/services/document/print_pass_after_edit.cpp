#include "services/document/print_page_rule_pass.h"

#include "core/qt_connect.h"

#include <QObject>
#include <QTextCursor>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The walk after an edit, and over a whole document of one stretch: the breaks behind a step
// worked out ahead of the layout and set in one change with it.
namespace qz::print_layout::detail {

int PageRulePass::lay_out_after_edit() {
  int Changes = 0;
  // A runner that takes each format change with the position it touches, to make it with others
  // (see in_one_change), and the one that makes none.
  using PlacedRunner = std::function<void(int, const std::function<void(QTextCursor&)>&)>;
  const PlacedRunner Unmade = [](int, const std::function<void(QTextCursor&)>&) {};
  const auto at = [](const PlacedRunner& Here, int Position) -> FormatChangeRunner {
    return [&Here, Position](const std::function<void(QTextCursor&)>& Change) { Here(Position, Change); };
  };
  const auto break_at = [&at](const RootItem& Item, bool IsBreak, const PlacedRunner& Here) {
    set_computed_break(Item, IsBreak, at(Here, break_holder_position(Item)));
  };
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
  // The tables the last prediction gave the spaces of the rows rule, to go in with its breaks.
  std::map<std::size_t, RowSpaces> TablesFound;
  // How far the steps after the breaks worked out ahead were worked out too, setting none: the
  // earlier breaks in front of there go in the change that sets those breaks, as the walk would
  // take them away on its way.
  int ClearsUpTo = 0;
  // The end of the earlier marks in front of a plain paragraph, which no step sets, left in place
  // at its step for now: the step's next item is a table with breaks in front of it to decide,
  // and the change that decides those takes these away too (see predict_without_earlier).
  std::size_t StraysEnd = 0;
  const auto steps_keep = [&](std::size_t Index) { return keeps_at_step(Index); };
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
    Sizes.SpacesRows = SpacesRows;
    for (std::size_t Item = First; Item <= Printed[Walked] && Item < Items.size(); ++Item)
      if (Prediction.picture_of(Item)) Sizes.Scales[Item] = Prediction.scale_now(Item);
    return Sizes;
  };
  // The pictures Sizes sized after the item After up to the item UpTo that change, or keep an
  // earlier mark, and the one of the item Checked: those to set ahead, and check.
  const auto pictures_to_set = [&](const PictureSizes& Sizes, std::size_t After, std::size_t UpTo,
                                   std::optional<std::size_t> Checked = std::nullopt) {
    std::map<std::size_t, PictureAhead> Found;
    for (auto It = Sizes.Scales.upper_bound(After); It != Sizes.Scales.end() && It->first <= UpTo; ++It) {
      const std::optional<int> Position = Prediction.picture_of(It->first);
      const auto Place = Sizes.Places.find(It->first);
      if (!Position || Place == Sizes.Places.end()) continue;
      // The size it would get is worked out from a top reached by other sums than the one it was
      // sized at: a scale that lays it out at the size it has is none to write.
      const double Was = Prediction.scale_now(It->first);
      const double Scale = Prediction.gives_the_same_size(It->first, It->second, Was) ? Was : It->second;
      PictureAhead Picture{*Position, Scale, Was, Place->second, Sizes.OwnHeights.at(It->first), std::nullopt};
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark)
        if (Earlier[Mark].IsPicture && Earlier[Mark].Position == *Position && MarksAhead[Mark] == MarkAhead::InPlace)
          Picture.Mark = Mark;
      if (Picture.Scale != Picture.Was || Picture.Mark || It->first == Checked) Found.emplace(It->first, Picture);
    }
    return Found;
  };
  // The tables Sizes gave spaces after the item After up to the item UpTo that hold others now.
  const auto tables_to_set = [&](const PictureSizes& Sizes, std::size_t After, std::size_t UpTo) {
    std::map<std::size_t, RowSpaces> Found;
    for (auto It = Sizes.TableSpaces.upper_bound(After); It != Sizes.TableSpaces.end() && It->first <= UpTo; ++It)
      if (const auto* Table = qobject_cast<const QTextTable*>(Items[It->first].Frame);
          Table != nullptr && !(row_spaces_of(*Table) == It->second))
        Found.emplace(It->first, It->second);
    return Found;
  };
  // Takes away the breaks set ahead and puts back the earlier marks they replaced.
  const auto take_away_ahead = [&](const PlacedRunner& Here) {
    for (const auto& [Item, Picture] : PicturesAhead) {
      if (Picture.Scale != Picture.Was) set_picture_scale(Picture.Position, Picture.Was, at(Here, Picture.Position));
      if (Picture.Mark) MarksAhead[*Picture.Mark] = MarkAhead::InPlace;
    }
    PicturesAhead.clear();
    for (const SetAhead& A : Ahead) {
      if (A.Mark) {
        MarksAhead[*A.Mark] = MarkAhead::InPlace;
      } else {
        break_at(printed(A.Start), false, Here);
      }
    }
    Ahead.clear();
    for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark) {
      if (MarksAhead[Mark] != MarkAhead::Gone) continue;
      break_at(printed(*broken_item(Earlier[Mark])), true, Here);
      MarksAhead[Mark] = MarkAhead::InPlace;
    }
  };
  // Sets the breaks worked out ahead and takes away the earlier breaks in front of what they
  // read, in the change Here belongs to. Broken, when given, is the printed item before which the
  // step's own break goes in that change too.
  const auto set_ahead = [&](const std::vector<SetAhead>& Set, const PlacedRunner& Here,
                             std::optional<std::size_t> Broken = std::nullopt) {
    const int Limit =
        std::max(Set.empty() ? 0 : item_start(printed(Set.back().Step + 1)), std::exchange(ClearsUpTo, 0));
    for (const SetAhead& A : Set)
      if (A.Mark) MarksAhead[*A.Mark] = MarkAhead::Kept;
    // The earlier breaks are taken away before the new ones are set: a paragraph holds one mark of
    // the pass, and one that holds an earlier break before itself and gets the break before the
    // table behind it here would, were that set first, keep the break taken away as the writer's.
    // Those the walk takes away whatever follows: they stay away, should the breaks set here not
    // be borne out.
    for (; NextEarlier < StraysEnd; ++NextEarlier)
      set_computed_break({Document.findBlock(Earlier[NextEarlier].Position), Earlier[NextEarlier].Table}, false,
                         at(Here, Earlier[NextEarlier].Position));
    for (std::size_t Mark = NextEarlier; Mark < Earlier.size() && Earlier[Mark].Affects <= Limit; ++Mark) {
      if (MarksAhead[Mark] != MarkAhead::InPlace || !is_break_before(Earlier[Mark])) continue;
      break_at(printed(*broken_item(Earlier[Mark])), false, Here);
      MarksAhead[Mark] = MarkAhead::Gone;
    }
    for (const SetAhead& A : Set)
      if (!A.Mark) break_at(printed(A.Start), true, Here);
    for (auto& [Item, Picture] : PicturesFound) {
      if (Picture.Scale != Picture.Was) set_picture_scale(Picture.Position, Picture.Scale, at(Here, Picture.Position));
      if (Picture.Mark) MarksAhead[*Picture.Mark] = MarkAhead::Kept;
      PicturesAhead.insert_or_assign(Item, Picture);
    }
    PicturesFound.clear();
    // A table with a break set right before it here is spaced where that break leaves it, and the
    // step decided the break on it unspaced. Its spaces can send the table itself on to the next
    // page (never what stands in front of it), so the break may not be needed once it is spaced:
    // a whole pass decides it again on the spaced table, and the rows rule takes these spaces for
    // a change of its own, so that the walk does too.
    const auto is_broken_before = [&](std::size_t Item) {
      return (Broken && Printed[*Broken] == Item) ||
             std::any_of(Set.begin(), Set.end(), [&](const SetAhead& A) { return Printed[A.Start] == Item; });
    };
    for (const auto& [Item, Spaces] : TablesFound) {
      auto* Table = qobject_cast<QTextTable*>(Items[Item].Frame);
      Here(Table->firstPosition(), [this, Table, Spaces = Spaces, IsBrokenBefore = is_broken_before(Item)](QTextCursor&) {
        if (!give_row_spaces(*Table, Spaces) || !IsBrokenBefore) return;
        if (!RowsSpaced) RowsSpaced = std::pair{Table->firstPosition(), 0};
        RowsSpaced->first = std::min(RowsSpaced->first, Table->firstPosition());
        RowsSpaced->second = std::max(RowsSpaced->second, Table->lastPosition() + 1);
      });
    }
    TablesFound.clear();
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
  // The format changes Make gives, each with the position it touches, made in one change: the
  // layout then lays out again what lies between the first and the last of them and walks the
  // document behind the last once, where a change each would walk it behind every one of them.
  // Nothing to change makes no change.
  const auto in_one_change = [&](const std::function<void(const PlacedRunner&)>& Make) {
    std::vector<std::function<void(QTextCursor&)>> Changes;
    Make([&Changes](int, const std::function<void(QTextCursor&)>& Change) { Changes.push_back(Change); });
    if (Changes.empty()) return;
    Runner([&](QTextCursor& Cursor) {
      for (const std::function<void(QTextCursor&)>& Change : Changes) Change(Cursor);
    });
  };
  // Gives the picture at Position, of the item Item, the first of Scales with which it stays on
  // its paragraph's page, or its own size when none does; the one the prediction tells first, in
  // one change, and the others in turn only should the layout not bear that out. Returns whether
  // one of Scales kept it on its page.
  const auto size_picture = [&](std::size_t Item, int Position, const std::vector<double>& Scales) {
    // A scale at which the layout gives the picture the size it has is none to write: the change
    // would lay out again everything behind it, and the picture stands as it would after it.
    const auto give_scale = [&](double Scale) {
      if (!Prediction.gives_the_same_size(Item, Scale, Prediction.scale_now(Item)))
        set_picture_scale(Position, Scale, Runner);
    };
    const auto Choice = Prediction.first_staying(Item, to_layout_units(top_at(Item)), Scales);
    if (Choice && Choice->first > 0) {
      give_scale(Choice->first);
      if (picture_stays(Document, Items[Item], Band)) return true;
    } else if (Choice) {
      give_scale(0);
      return false;
    }
    for (const double Scale : Scales) {
      give_scale(Scale);
      if (picture_stays(Document, Items[Item], Band)) return true;
    }
    give_scale(0);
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
    // A table it reads whose rows do not stand as the rows rule leaves them is spaced first, with
    // the breaks that follow: not kept untouched.
    const auto reads_unspaced = [&](std::size_t Last) {
      for (std::size_t Item = Printed[Start]; SpacesRows && Item <= Last; ++Item)
        if (is_table(Items[Item]) && !Prediction.rows_settled(Item)) return true;
      return false;
    };
    PictureSizes Sizes;
    while (Step + 1 < Printed.size()) {
      const std::size_t First = Printed[Start];
      const std::size_t Last = Printed[Step + 1];
      Sizes = pictures_walked_to(First, Index + 1);
      const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Last, {}, &Sizes);
      if (!Without || (Step >= Start && !printed_keeps_with_next(Step))) return std::nullopt;
      const auto [Page, TextPage, LastLinePage, Top] = predicted_pages(*Without, First);
      if (break_start_in(Step, Page, TextPage, LastLinePage, Top)) break;
      if (IsTable || !steps_keep(Step + 1)) return std::nullopt;
      ++Step;
    }
    if (Step + 1 >= Printed.size() || reads_unspaced(Printed[Step + 1])) return std::nullopt;
    // Each step on the way sizes the picture it reads before it decides its headings: one the
    // picture rule would give another size is sized by the walk at its step, not skipped with it.
    for (auto It = Sizes.Scales.upper_bound(Printed[Index + 1]);
         It != Sizes.Scales.end() && It->first <= Printed[Step + 1]; ++It)
      if (!Prediction.gives_the_same_size(It->first, It->second, Prediction.scale_now(It->first))) return std::nullopt;
    // Nothing else the walk would take away on the way.
    if (Mark + 1 < Earlier.size() && earlier_marks_end(printed(Step + 1)) > Mark + 1) return std::nullopt;
    if (!bears_out(Index, Start, Step)) return std::nullopt;
    return Step;
  };
  // The table of tables that the printed item Index is, if it is one; and the formats of the cells
  // that decide a break before it (see DecidedBreak): those of the rows a break keeps together with
  // what stands in front of it, the first row of text and any header row above it, where its rows
  // are together taller than a page; of every row where they may fit on one.
  const auto table_of_tables = [&](std::size_t Index) -> QTextTable* {
    auto* Table = qobject_cast<QTextTable*>(printed(Index).Frame);
    return Table != nullptr && !Table->childFrames().isEmpty() ? Table : nullptr;
  };
  const auto deciding_cells = [&](const QTextTable& Table) {
    double Rows = 0;
    for (int Row = 0; Row < Table.rows() && Rows < TextHeight; ++Row) Rows += row_text_height(Table, Row);
    // A bold first row the layout does not repeat heads the rows as a header row does: the row
    // under it is the first row of text, and a space the rows rule gives it decides the break too.
    const bool IsHeaded = Table.rows() > 1 && (Table.format().headerRowCount() > 0 || has_header_row(Table));
    const int Kept = Rows < TextHeight ? Table.rows() - 1 : IsHeaded ? 1 : 0;
    std::vector<QMap<int, QVariant>> Cells{{{-1, Table.format().headerRowCount()}}};
    for (int Row = 0; Row <= Kept; ++Row)
      for (int Column = 0; Column < Table.columns(); ++Column)
        if (const QTextTableCell Cell = Table.cellAt(Row, Column); Cell.row() == Row && Cell.column() == Column)
          Cells.push_back(Cell.format().properties());
    return Cells;
  };
  // Cells as the rows rule leaves them once it takes its spaces away.
  const auto without_row_spaces = [](std::vector<QMap<int, QVariant>> Cells) {
    for (QMap<int, QVariant>& Cell : Cells) {
      if (!Cell.contains(COMPUTED_ROW_SPACE_PROPERTY)) continue;
      if (Cell.contains(COMPUTED_ROW_SPACE_OWN_PROPERTY)) {
        Cell.insert(QTextFormat::TableCellBottomPadding, Cell.value(COMPUTED_ROW_SPACE_OWN_PROPERTY).toDouble());
      } else {
        Cell.remove(QTextFormat::TableCellBottomPadding);
      }
      Cell.remove(COMPUTED_ROW_SPACE_PROPERTY);
      Cell.remove(COMPUTED_ROW_SPACE_OWN_PROPERTY);
    }
    return Cells;
  };
  // Whether a break before the printed item Start, set at the step Index, is one a DecidedBreak
  // keeps: the break before the table of tables that follows the step, or before the step's own
  // heading right above that table (the only heading of its run).
  const auto is_deciding_break = [&](std::size_t Start, std::size_t Index) {
    return table_of_tables(Index + 1) != nullptr &&
           (Start == Index + 1 ||
            (Start == Index && Index > 0 && printed_keeps_with_next(Index) && !printed_keeps_with_next(Index - 1)));
  };
  // At the step Index, whose only earlier mark to take away is such a break: whether an earlier
  // round of this pass decided that break with the table's deciding cells as they are, nothing in
  // front of the table changed since, and the break keeps the table where it did.
  const auto is_decided_before = [&](std::size_t Index, std::size_t Mark, const std::vector<std::pair<int, int>>& Changed) {
    if (DecidedBreaks == nullptr || DecidedBreaks->empty()) return false;
    const std::optional<std::size_t> Start = broken_item(Earlier[Mark]);
    if (!Start || !is_deciding_break(*Start, Index)) return false;
    const QTextTable* Table = table_of_tables(Index + 1);
    const int At = Table->firstPosition();
    const int Holder = break_holder_position(printed(*Start));
    const auto Decided = std::find_if(DecidedBreaks->begin(), DecidedBreaks->end(),
                                      [At](const DecidedBreak& Break) { return Break.Table == At; });
    return Decided != DecidedBreaks->end() && Decided->Holder == Holder &&
           std::none_of(Changed.begin(), Changed.end(), [At](const auto& Range) { return Range.first < At; }) &&
           Decided->Cells == deciding_cells(*Table) && is_together(*Start, Index);
  };
  // The breaks the walk would set after the break before the printed item Start its step Step
  // sets now, worked out on the layout at hand as the whole pass works them out, as far as the
  // prediction places the items where the layout has them (the earlier marks still in place
  // counted in) and up to the first item the walk would stop or leap at.
  // Whether places worked out from the item PlacesFirst on hold the item Item.
  const auto places_hold = [](const std::vector<BlockPlace>& Places, std::size_t PlacesFirst, std::size_t Item) {
    return Item >= PlacesFirst && Item - PlacesFirst < Places.size();
  };
  // Places worked out from the item First on with the breaks Breaks, only as far as the walk reads
  // them and up to Bound: whether they hold an item (worked out further to it if not yet),
  // whether a step's next item lies within them, and the last step from From on whose next item
  // they hold once worked out to Bound.
  struct PlacedAsRead {
    PagePrediction& Prediction;
    const std::vector<std::size_t>& Printed;
    PagePrediction::Placing& Going;
    std::size_t First;
    std::size_t Bound;
    const std::vector<std::size_t>& Breaks;
    PictureSizes* Sizes;
    bool holds_item(std::size_t Item) const {
      if (Item >= First + Going.Places.size())
        Prediction.place_further(Going, std::min(Item, Bound), Breaks, nullptr, Sizes);
      return Item < First + Going.Places.size();
    }
    bool within(std::size_t Step) const { return Step + 1 < Printed.size() && holds_item(Printed[Step + 1]); }
    std::size_t end_from(std::size_t From) const {
      holds_item(Bound);
      std::size_t End = From;
      while (End + 1 < Printed.size() && Printed[End + 1] < First + Going.Places.size()) ++End;
      return End;
    }
  };
  // A break worked out ahead that an earlier break still in place holds keeps that mark. The
  // paragraph in front of a table holds the break before the table, and may hold one before
  // itself too (a paragraph added at a heading's end takes over its break): that one is another
  // break, which the one before the table does not keep.
  const auto with_earlier_marks = [&](std::vector<SetAhead>& Found) {
    for (SetAhead& A : Found) {
      const int Affects = item_start(printed(A.Start));
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size() && Earlier[Mark].Affects <= Affects; ++Mark)
        if (broken_item(Earlier[Mark]) == A.Start && MarksAhead[Mark] == MarkAhead::InPlace) A.Mark = Mark;
    }
  };
  const auto predict_ahead = [&](std::size_t Start, std::size_t Step) {
    std::vector<SetAhead> Result;
    ClearsUpTo = 0;
    PicturesFound.clear();
    TablesFound.clear();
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
    // The places with the earlier breaks in place, up to Bound or as far as the prediction goes,
    // worked out only as far as the walk reads them.
    std::optional<PagePrediction::Placing> Now = Prediction.start_placing(First, InPlace, std::nullopt, &AsLaidOut);
    if (!Now) return Result;
    const PlacedAsRead Reach{Prediction, Printed, *Now, First, Bound, InPlace, &AsLaidOut};
    // Whether the step at Index is before End, the last step whose next item the places hold; and End.
    const auto within = [&](std::size_t Index) { return Reach.within(Index); };
    const auto end_of = [&] { return Reach.end_from(Start); };
    // Checked against the layout only as far as the walk reads it.
    std::size_t Agreed = 0;
    const auto agrees_up_to = [&](std::size_t Item) {
      if (!Reach.holds_item(Item)) return false;
      for (; First + Agreed <= Item; ++Agreed)
        if (!Prediction.stands_as_laid_out(Now->Places[Agreed], First + Agreed)) return false;
      return true;
    };
    if (!within(Step) || !agrees_up_to(Printed[Step + 1])) return Result;
    // The walk stops where the layout leaves the prediction or at a leap.
    const auto stops = [&](std::size_t Index, const std::vector<BlockPlace>& Places, std::size_t PlacesFirst) {
      if (!agrees_up_to(Printed[Index + 1]) || !places_hold(Places, PlacesFirst, Printed[Index])) return true;
      const std::optional<int> Moved =
          pages_moved_at(Printed[Index], double(Places[Printed[Index] - PlacesFirst].Top) / 64.0);
      if (Moved) Leap = {Index, *Moved};
      return Moved.has_value();
    };
    std::size_t Reached = 0;
    PictureSizes Sizes = pictures_walked_to(First, Step + 1);
    Leap.reset();
    for (const auto& [BreakStart, BreakStep] :
         breaks_after_within(Start, Step, within, end_of, steps_keep, stops, &Reached, &Sizes))
      Result.push_back({BreakStart, BreakStep, std::nullopt});
    with_earlier_marks(Result);
    if (Reached > 0) ClearsUpTo = item_start(printed(Reached));
    const std::size_t Sized = Reached > 0 ? Reached : Result.empty() ? Step + 1 : Result.back().Step + 1;
    PicturesFound = pictures_to_set(Sizes, Printed[Step + 1], Printed[Sized]);
    TablesFound = tables_to_set(Sizes, First - 1, Printed[Sized]);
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
    TablesFound.clear();
    const std::size_t Next = Printed[Index + 1];
    const std::size_t InFront = earlier_marks_end(Items[Next]);
    // A picture there is sized without them, before the step decides.
    const std::optional<int> Picture = Prediction.picture_of(Next);
    std::optional<std::size_t> FirstBreak;
    for (std::size_t Mark = std::max(NextEarlier, StraysEnd); Mark < InFront; ++Mark) {
      const bool IsOwn = Picture && Earlier[Mark].IsPicture && Earlier[Mark].Position == *Picture;
      if (MarksAhead[Mark] != MarkAhead::InPlace || !(IsOwn || is_break_before(Earlier[Mark]))) return Result;
      if (!IsOwn && !FirstBreak) FirstBreak = Mark;
    }
    std::size_t First = 0;
    if (StraysEnd > NextEarlier) {
      // Without the marks in front of the step's own paragraph too: worked out from it on.
      if (!FirstBreak) return Result;
      First = Printed[Index];
    } else if (FirstBreak) {
      First = Printed[*broken_item(Earlier[*FirstBreak])];
    } else {
      // Nothing to take away in front: a picture the rule makes smaller there is sized with the
      // breaks that follow, worked out from the headings right above it on; so are the spaces of a
      // table whose rows do not stand as the rows rule leaves them. So is a picture whose size
      // from the earlier pass is all that stands in front, which the walk decides again there: a
      // heading above it may need its break once the picture has its size.
      const bool IsUnspaced = SpacesRows && is_table(Items[Next]) && !Prediction.rows_settled(Next);
      const bool IsOwnSizeOnly = Picture && InFront != NextEarlier;
      if (!IsOwnSizeOnly &&
          (InFront != NextEarlier ||
           (!IsUnspaced &&
            (!Picture || picture_sizing(Document, Items[Next], Items[Next - 1], Band).Scales.empty()))))
        return Result;
      // A heading of the run that a break already starts a page with stays where the layout has
      // it: what the walk decided in front of the step is not worked out again without its break.
      const auto opens_page = [&](std::size_t At) {
        return page_break_before(item_format(printed(At))) || page_break_after(item_format(Items[Printed[At] - 1]));
      };
      std::size_t RunStart = Index + 1;
      while (RunStart > 1 && printed_keeps_with_next(RunStart - 1) && !opens_page(RunStart)) --RunStart;
      if (RunStart <= Index && opens_page(RunStart)) ++RunStart;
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
    // The places without them, up to Bound or as far as the prediction goes, worked out only as
    // far as the walk reads them, with the pictures they size: a prediction places each item from
    // what stands in front of it alone, so each place is the one a prediction of the whole stretch
    // gives it.
    PictureSizes Alone = pictures_walked_to(First, Walked);
    const std::vector<std::size_t> NoBreaks;
    std::optional<PagePrediction::Placing> Without = Prediction.start_placing(First, NoBreaks, std::nullopt, &Alone);
    if (!Without) return Result;
    const PlacedAsRead Reach{Prediction, Printed, *Without, First, Bound, NoBreaks, &Alone};
    // Whether the step at Step is before End, the last step whose next item the places hold; and End.
    const auto within = [&](std::size_t Step) { return Reach.within(Step); };
    const auto end_of = [&] { return Reach.end_from(Index); };
    if (!within(Index)) return Result;
    const auto [Page, TextPage, LastLinePage, Top] = predicted_pages(Without->Places, First);
    // The walk stops at a leap.
    const auto stops = [&](std::size_t Step, const std::vector<BlockPlace>& Places, std::size_t PlacesFirst) {
      if (!places_hold(Places, PlacesFirst, Printed[Step])) return false;
      const std::optional<int> Moved =
          pages_moved_at(Printed[Step], double(Places[Printed[Step] - PlacesFirst].Top) / 64.0);
      if (Moved) Leap = {Step, *Moved};
      return Moved.has_value();
    };
    Leap.reset();
    // The first break the walk sets from there, before the printed item Start, if any.
    std::size_t Start = 0;
    bool IsBreak = false;
    std::size_t Step = Index;
    for (; within(Step) && !IsBreak; ++Step) {
      // Up to a leap, or as far as the prediction reaches, the walk sets no break: it only takes
      // the earlier ones in front of there away.
      if (Step > Index && stops(Step, Without->Places, First)) break;
      if (!steps_keep(Step)) continue;
      const std::optional<std::size_t> Found = break_start_in(Step, Page, TextPage, LastLinePage, Top);
      if (!Found) continue;
      if (Printed[*Found] < First) return Result;
      Start = *Found;
      // One that would not bring the headings together with their text the walk takes away
      // again: it goes on as without it.
      PictureSizes Fixed = Alone;
      Fixed.forget_after(Printed[Step + 1]);
      size_again_under_break(Step, Fixed);
      const std::optional<std::vector<BlockPlace>> With =
          Prediction.place_all(First, Printed[Step + 1], {Printed[Start]}, &Fixed);
      const auto is_together_there = [&] {
        const auto [WithPage, WithTextPage, WithLastLinePage, WithTop] = predicted_pages(*With, First);
        return WithPage(Start) == kept_text_page(Step, WithTextPage, WithLastLinePage);
      };
      IsBreak = !With || is_together_there();
      if (IsBreak) break;
    }
    if (!IsBreak) {
      ClearsUpTo = item_start(printed(Step));
      PicturesFound = pictures_to_set(Alone, Printed[Walked], Printed[Step], Next);
      TablesFound = tables_to_set(Alone, First - 1, Printed[Step]);
      with_pictures_behind_leap(Step);
      return Result;
    }
    Result.push_back({Start, Step, std::nullopt});
    std::size_t Reached = 0;
    PictureSizes Sizes = Alone;
    Sizes.forget_after(Printed[Step + 1]);
    // A table the step reads was spaced where it stands without the step's break: with the break
    // it stands elsewhere, where those spaces do not hold. Placed with the break, it gets the
    // spaces of where the break leaves it; otherwise none, and the rows rule spaces it where it
    // then stands.
    Sizes.TableSpaces.erase(Printed[Step + 1]);
    for (const auto& [BreakStart, BreakStep] :
         breaks_after_within(Start, Step, within, end_of, steps_keep, stops, &Reached, &Sizes, First))
      Result.push_back({BreakStart, BreakStep, std::nullopt});
    with_earlier_marks(Result);
    if (Reached > 0) ClearsUpTo = item_start(printed(Reached));
    const std::size_t Sized = Reached > 0 ? Reached : Result.back().Step + 1;
    PicturesFound = pictures_to_set(Sizes, Printed[Walked], Printed[Sized], Next);
    TablesFound = tables_to_set(Sizes, First - 1, Printed[Sized]);
    with_pictures_behind_leap(Reached);
    return Result;
  };
  // The step runs again on the layout its own change left: it reads only what it checks. It holds
  // for that one step: every way on to the next step clears it.
  bool IsRerun = false;
  // Sets, in one change, what the walk works out from the step at Index on without the earlier
  // marks in front of what it reads, and those marks taken away; whether there was any, in which
  // case the step is to run again on the layout that results.
  const auto sets_ahead_without_earlier = [&](std::size_t Index) {
    std::vector<SetAhead> Found = predict_without_earlier(Index);
    if (Found.empty() && ClearsUpTo <= 0 && PicturesFound.empty() && TablesFound.empty()) return false;
    in_one_change([&](const PlacedRunner& Here) { set_ahead(Found, Here); });
    Ahead = std::move(Found);
    IsRerun = true;
    return true;
  };
  // A prediction the layout does not bear out is taken away; made again at the same step, it
  // would be the same one, taken away again for ever. The step where the layout last left a
  // prediction is walked on without one, as the walk of one break a layout walks it. The walk
  // never goes back, so each step is walked at most twice with a prediction of its own (once to
  // set it, once on the layout it left) and once more without: it cannot pass MostSteps.
  std::optional<std::size_t> NotBorneOutAt;
  const auto not_borne_out = [&](std::size_t Index) {
    NotBorneOutAt = Index;
    in_one_change(take_away_ahead);
  };
  // The stretches the walk's own changes touched: an item among them is laid out otherwise than
  // the earlier pass left it (a picture given another size), whatever its place on its page.
  std::vector<std::pair<int, int>> Touched;
  QObject Watch;
  qz::connect(&Document, &QTextDocument::contentsChange, &Watch,
              [&Touched](int From, int, int Added) { Touched.emplace_back(From, From + std::max(Added, 1)); });
  const auto is_touched = [&](const RootItem& Item) {
    return std::any_of(Touched.begin(), Touched.end(), [Start = item_start(Item), End = item_end(Item)](const auto& Range) {
      return Range.first < End && Range.second > Start;
    });
  };
  // The last break the walk set alone and took away again, as it did not bring the headings of its
  // step together with their text: before the printed item Start, at the step Step, and the
  // stretches those two changes touched. Set again at a step from there on, with nothing changed
  // since in front of the end of the item after Step, it would be taken away again: what follows
  // the headings of a later step stands behind that item, so its text starts on a page past the
  // one the break leaves Start on too. The walk then writes neither change.
  struct SetApart {
    std::size_t Start = 0;
    std::size_t Step = 0;
    std::vector<std::pair<int, int>> Touched;
    std::size_t TouchedEnd = 0;
  };
  std::optional<SetApart> Apart;
  const auto is_kept_apart = [&](std::size_t Start, std::size_t Index) {
    if (!Apart || Apart->Start != Start || Index < Apart->Step) return false;
    const int Read = item_end(printed(Apart->Step + 1));
    return std::all_of(Touched.begin() + std::ptrdiff_t(Apart->TouchedEnd), Touched.end(),
                       [Read](const auto& Range) { return Range.first >= Read; });
  };
  // A table that is its own heading and breaks at its first row of text where it stands, which a
  // break before it would not keep with its top once the rows rule spaces it behind the break (the
  // check found the spaces Given there): a whole pass sets that break all the same, reading the
  // table without spaces, and the rule spaces the table behind it; should those spaces send the
  // table on from where it stands, the break goes again and the table stands where they send it.
  // So it stands here: with those spaces where they send it on, else with its own (Own).
  const auto stand_where_spaces_send = [&](std::size_t Index, const std::pair<QTextTable*, RowSpaces>& Given,
                                           const RowSpaces& Own) {
    const int Page = laid_out_page(Index + 1);
    Runner([&Given](QTextCursor&) { give_row_spaces(*Given.first, Given.second); });
    if (laid_out_page(Index + 1) > Page) return;
    Runner([&Given, &Own](QTextCursor&) { give_row_spaces(*Given.first, Own); });
  };
  // Where the table of tables behind the printed item Index would start with the break before it
  // taken away: where the paragraph in front asks it to (the prediction's distance of its kind),
  // on that paragraph's last page above the foot; nothing where it would not, or where the
  // prediction cannot tell. With the paragraph's end, its last page, the foot as the layout has it
  // (its margin at a whole pixel) and as the band gives it, and where the table's box stands now.
  struct UnbrokenStart {
    double End = 0;
    int Page = 0;
    double HighFoot = 0;
    double LowFoot = 0;
    double Top = 0;
    double Box = 0;
    int BoxPage = 0;
  };
  const auto start_without_the_break = [&](std::size_t Index, QTextTable& Table) -> std::optional<UnbrokenStart> {
    const RootItem& InFront = printed(Index);
    const QTextLayout* Lines = InFront.Block.layout();
    if (Lines == nullptr || Lines->lineCount() == 0) return std::nullopt;
    UnbrokenStart Start;
    const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
    Start.End = Layout->blockBoundingRect(InFront.Block).top() + Last.y() + Last.height();
    Start.Page = last_line_page(InFront);
    const double Bottom = (Start.Page + 1) * as_laid_out(PageHeight);
    Start.HighFoot = Bottom - std::min(Band.Bottom, std::round(Band.Bottom));
    Start.LowFoot = Bottom - std::max(Band.Bottom, std::round(Band.Bottom));
    const std::optional<LayoutUnits> Asked = Prediction.asked_top(Printed[Index + 1]);
    if (!Asked) return std::nullopt;
    Start.Top = double(*Asked) / 64;
    if (Start.Top < Start.End - 1 || page_index_at(Start.Top, PageHeight) != Start.Page || Start.Top >= Start.LowFoot)
      return std::nullopt;
    Start.Box = Layout->frameBoundingRect(&Table).top();
    Start.BoxPage = page_index_at(Start.Box, PageHeight);
    return Start;
  };
  // At the step Index, whose only earlier mark to take away is the break before the table of
  // tables that follows it, its rows not spaced: whether the walk, that break taken away, would
  // set it again alone and keep it, as the layout at hand tells without taking it away. Taking it
  // away and setting it again lays out the whole table twice, and the prediction does not place a
  // table of tables. Without the break the table would start where the paragraph in front asks
  // it to (the prediction's distance of its kind), on that paragraph's last page, the first line
  // of each cell of its first row above the foot with room to spare (the layout moves on whole a
  // table whose first row finds no room above the foot), and a line of a cell of that row that
  // fits on a page below the foot even were the table to start right where the paragraph ends:
  // the part of the table the page rules keep with what stands in front then ends on a later
  // page, which is what the break is set for. A cell's lines stand below the table's top as they
  // stand now, on the page the break starts it on, wherever that line and all above it stand on
  // that one page. Any doubt, and the walk takes the break away and reads the layout.
  const auto keeps_break_before_table_of_tables = [&](std::size_t Index) {
    QTextTable* Table = table_of_tables(Index + 1);
    const std::size_t Next = Printed[Index + 1];
    const RootItem& InFront = printed(Index);
    if (Table == nullptr || !SpacesRows || !Ahead.empty() || !PicturesAhead.empty() ||
        Table->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY) || earlier_marks_end(Items[Next]) != NextEarlier + 1 ||
        MarksAhead[NextEarlier] != MarkAhead::InPlace || broken_item(Earlier[NextEarlier]) != Index + 1 ||
        printed_keeps_with_next(Index) || InFront.Frame != nullptr || breaks_before_table(*Table, true))
      return false;
    // Taller than two pages even as the rows' text alone counts it: the page rules keep its first
    // row of text with what stands in front, not the whole table.
    double Rows = 0;
    for (int Row = 0; Row < Table->rows(); ++Row) Rows += row_text_height(*Table, Row);
    if (Rows <= 2 * TextHeight) return false;
    const std::optional<UnbrokenStart> Unbroken = start_without_the_break(Index, *Table);
    if (!Unbroken) return false;
    const auto [End, Page, HighFoot, LowFoot, Top, Box, BoxPage] = *Unbroken;
    double FirstLines = 0;
    std::optional<double> Cut;
    for (int Column = 0; Column < Table->columns(); ++Column) {
      const QTextTableCell Cell = Table->cellAt(0, Column);
      if (!Cell.isValid() || Cell.column() != Column) continue;
      const QTextBlock First = Document.findBlock(Cell.firstPosition());
      const QTextLayout* FirstLayout = First.isValid() ? First.layout() : nullptr;
      if (FirstLayout == nullptr || FirstLayout->lineCount() == 0) return false;
      const double FirstFoot = Layout->blockBoundingRect(First).top() + FirstLayout->lineAt(0).y() + FirstLayout->lineAt(0).height();
      if (page_index_at(FirstFoot, PageHeight) != BoxPage) return false;
      FirstLines = std::max(FirstLines, FirstFoot - Box);
      if (Cell.rowSpan() != 1 || cell_text_height(Cell) >= TextHeight) continue;
      for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
        const QTextBlock Own = It.currentBlock();
        const QTextLayout* OwnLines = Own.isValid() ? Own.layout() : nullptr;
        if (OwnLines == nullptr) continue;
        const double OwnTop = Layout->blockBoundingRect(Own).top();
        for (int Line = 0; Line < OwnLines->lineCount(); ++Line) {
          const double Foot = OwnTop + OwnLines->lineAt(Line).y() + OwnLines->lineAt(Line).height();
          if (page_index_at(Foot, PageHeight) == BoxPage) Cut = std::max(Cut.value_or(Foot - Box), Foot - Box);
        }
      }
    }
    // Room under the first lines for as much again: the layout keeps a cell's bottom padding, its
    // borders and the spacing under its last line on the page, and moves on whole a table whose
    // first row leaves no room for them there.
    if (Top + 2 * FirstLines > LowFoot - 2 || !Cut || End + *Cut <= HighFoot + 1) return false;
    if (!is_together(Index + 1, Index) || is_kept_apart(Index + 1, Index)) return false;
    // Set alone: nothing worked out ahead goes in with it.
    const int ClearsWas = ClearsUpTo;
    std::map<std::size_t, PictureAhead> PicturesWere = PicturesFound;
    std::map<std::size_t, RowSpaces> TablesWere = TablesFound;
    if (!predict_ahead(Index + 1, Index).empty() || ClearsUpTo != 0 || !PicturesFound.empty() || !TablesFound.empty()) {
      ClearsUpTo = ClearsWas;
      PicturesFound = std::move(PicturesWere);
      TablesFound = std::move(TablesWere);
      return false;
    }
    // As the break set alone before a table of tables: a later round decides it alike.
    if (DecidedBreaks != nullptr) {
      const int At = Table->firstPosition();
      std::erase_if(*DecidedBreaks, [At](const DecidedBreak& Break) { return Break.Table == At; });
      DecidedBreaks->push_back({At, deciding_cells(*Table), break_holder_position(printed(Index + 1)), true});
    }
    // The walk counts the stretch as touched, as it would after taking the break away and setting it.
    const int Holder = break_holder_position(printed(Index + 1));
    Touched.emplace_back(Holder, Holder + 1);
    return true;
  };
  // At the step Index, whose only earlier mark to take away is the break before the table of
  // tables that follows it, which an earlier round of this pass decided on the table without
  // spaces (see DecidedBreak) and which the rows rule has since spaced behind that break: whether
  // the walk, that break taken away, would set it again alone and keep it, as the layout at hand
  // tells. Taken away, the break leaves the table where the paragraph in front asks it to start
  // (the prediction's distance of its kind), on that paragraph's last page, where a cell of its
  // first row, as tall as it stands now with its space, fits whole with room to spare: the layout
  // starts the table there, not where its spaces were measured, so the walk reads it without them
  // as the earlier round did and the break holds. Setting it again then brings back the very
  // marks the taking away left, and lays out the whole table twice for nothing.
  // The checks that follow the break set again read the layout the break leaves, which is the
  // one at hand. Any doubt, and the walk takes the break away and reads the layout.
  const auto keeps_decided_unspaced_break = [&](std::size_t Index, std::size_t Start, bool PredictsHere) {
    QTextTable* Table = table_of_tables(Index + 1);
    const std::size_t Next = Printed[Index + 1];
    const RootItem& InFront = printed(Index);
    if (Table == nullptr || Start != Index + 1 || !SpacesRows || InFront.Frame != nullptr ||
        printed_keeps_with_next(Index) || !Table->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY) ||
        breaks_before_table(*Table, true) || !kept_rows_hold_spaces(Document, *Table, PageHeight, TextHeight))
      return false;
    const std::optional<UnbrokenStart> Unbroken = start_without_the_break(Index, *Table);
    if (!Unbroken) return false;
    const auto [End, Page, HighFoot, LowFoot, Top, Box, BoxPage] = *Unbroken;
    if (BoxPage <= Page) return false;
    // Where it stands on its page now and where it would stand differ: its spaces are then
    // measured for another place.
    if (std::abs((Top - Page * as_laid_out(PageHeight)) - (Box - BoxPage * as_laid_out(PageHeight))) <= 1) return false;
    // A cell of its first row whose lines stand whole on the page it starts on now, and that fits
    // in the room under the paragraph with its padding (which holds the space the rows rule gave
    // it), its borders and the spacing round it, with room to spare: the layout starts the row there,
    // for it moves a row on whole only where none of its cells' lines and padding find room above
    // the foot. Under header rows the layout keeps the header with the row below it: not read here.
    if (Table->rows() < 2 || Table->format().headerRowCount() > 0) return false;
    const QTextTableFormat Format = Table->format();
    // Format units in layout units: the layout scales them by its paint device.
    const QPaintDevice* Device = Layout->paintDevice();
    const double Scale = Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
    const double Around = (2 * Format.border() + 2 * Format.cellSpacing() + Format.topMargin()) * Scale;
    bool IsStarted = false;
    for (int Column = 0; Column < Table->columns(); ++Column) {
      const QTextTableCell Cell = Table->cellAt(0, Column);
      if (!Cell.isValid() || Cell.row() != 0 || Cell.rowSpan() != 1) return false;
      if (Cell.column() != Column) continue;
      const QTextBlock First = Document.findBlock(Cell.firstPosition());
      const QTextBlock Last = Document.findBlock(Cell.lastPosition());
      if (!First.isValid() || !Last.isValid()) return false;
      const double CellTop = Layout->blockBoundingRect(First).top();
      const double CellBottom = Layout->blockBoundingRect(Last).bottom();
      if (page_index_at(CellTop, PageHeight) != BoxPage || page_index_at(CellBottom, PageHeight) != BoxPage) continue;
      const QTextTableCellFormat Own = Cell.format().toTableCellFormat();
      const double Padding = ((Own.hasProperty(QTextFormat::TableCellTopPadding) ? Own.topPadding() : Format.cellPadding()) +
                              (Own.hasProperty(QTextFormat::TableCellBottomPadding) ? Own.bottomPadding() : Format.cellPadding())) *
                             Scale;
      IsStarted = IsStarted || Top + (CellBottom - CellTop) + Padding + Around + 8 <= LowFoot;
    }
    if (!IsStarted) return false;
    // The check of the break set again, on the layout it leaves.
    if (PredictsHere) {
      PictureSizes Sizes = pictures_walked_to(Printed[Start], Index + 1);
      size_again_under_break(Index, Sizes);
      const std::optional<std::vector<BlockPlace>> With =
          Prediction.place_all(Printed[Start], Printed[Index + 1], {Printed[Start]}, &Sizes);
      if (With) {
        if (const auto Spaces = Sizes.TableSpaces.find(Next);
            Spaces != Sizes.TableSpaces.end() && !(row_spaces_of(*Table) == Spaces->second))
          return false;
        const auto [WithPage, WithTextPage, WithLastLinePage, WithTop] = predicted_pages(*With, Printed[Start]);
        if (WithPage(Start) != kept_text_page(Index, WithTextPage, WithLastLinePage)) return false;
      }
    }
    if (!is_together(Start, Index) || is_kept_apart(Start, Index)) return false;
    // Nothing is worked out ahead of it: the walk goes on to the steps behind it on the layout the
    // break leaves, which is the one at hand, and decides each as it reaches it.
    ClearsUpTo = 0;
    PicturesFound.clear();
    TablesFound.clear();
    // The walk counts the stretches as touched, as it would after taking the break away and
    // setting it again.
    const int Holder = break_holder_position(printed(Start));
    Touched.emplace_back(Holder, Holder + 1);
    Touched.emplace_back(Table->firstPosition(), Table->lastPosition());
    return true;
  };
  const std::size_t MostSteps = 4 * Printed.size() + 64;
  std::size_t Steps = 0;
  std::size_t Index = Restart.Step;
  for (; Index + 1 < Printed.size(); ++Index) {
    StraysEnd = 0;
    if (++Steps > MostSteps) {
      static std::atomic_bool IsLogged{false};
      note_walk_cut_short("after an edit", MostSteps, IsLogged);
      break;
    }
    if (!Ahead.empty()) {
      if (!IsRerun && Index > Restart.Step && pages_moved(Printed[Index])) {
        not_borne_out(Index);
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
            in_one_change([&](const PlacedRunner& Here) {
              break_at(printed(Check.Start), false, Here);
              take_away_ahead(Here);
            });
          }
          Index = Check.Step;
          continue;
        }
        not_borne_out(Index);
      }
    }
    // Read at each use: a prediction taken away further down this step counts at once.
    const auto predicts_here = [&] { return Predicts && NotBorneOutAt != Index; };
    if (Index > Restart.Step && !IsRerun) {
      // No step sets a break in front of a paragraph that is neither a heading nor a table: one
      // there was set for what stood there before the edit (a table it took away), and the pages
      // from here on are not those of the earlier pass while it stays.
      if (Ahead.empty() && !printed_keeps_with_next(Index) && !is_table(printed(Index))) {
        // Left for the change that decides the breaks in front of a table that follows, when the
        // walk may work those out: the marks there are all breaks before it, and these are all
        // in front of this paragraph itself.
        const std::size_t Strays = earlier_marks_end(printed(Index));
        const std::size_t InFront = is_table(printed(Index + 1)) ? earlier_marks_end(printed(Index + 1)) : Strays;
        const auto is_stray = [&](std::size_t Mark) {
          return !Earlier[Mark].IsPicture && MarksAhead[Mark] == MarkAhead::InPlace &&
                 Earlier[Mark].Affects == item_start(printed(Index));
        };
        const auto is_before_table = [&](std::size_t Mark) {
          return MarksAhead[Mark] == MarkAhead::InPlace && is_break_before(Earlier[Mark]);
        };
        bool IsLeft = predicts_here() && PicturesAhead.empty() && Strays > NextEarlier && InFront > Strays;
        for (std::size_t Mark = NextEarlier; IsLeft && Mark < InFront; ++Mark)
          IsLeft = Mark < Strays ? is_stray(Mark) : is_before_table(Mark);
        if (IsLeft) {
          StraysEnd = Strays;
        } else {
          take_earlier_marks_up_to(printed(Index));
        }
      }
      // A table that opens its page may stand where it stood on it and still be laid out
      // otherwise: one the layout moved on itself, its first row finding no room at the foot, has
      // another box than one a break moved there, and the breaks behind it follow that box. The
      // walk neither settles nor leaps by whole pages at one, unless a break moved it there in the
      // earlier pass as now.
      const auto may_be_laid_out_otherwise = [&](std::size_t At) {
        const RootItem& Table = printed(At);
        if (!is_table(Table) || (Printed[At] > 0 && last_line_page(Items[Printed[At] - 1]) >= page_of(Table)))
          return false;
        const bool WasBroken = breaks_before_table(*Table.Frame, true) ||
                               std::any_of(Earlier.begin(), Earlier.end(),
                                           [&](const EarlierMark& Mark) { return broken_item(Mark) == At; });
        return !WasBroken || !breaks_before_table(*Table.Frame, false);
      };
      if (const std::optional<int> Moved =
              StraysEnd > NextEarlier || is_touched(printed(Index)) || may_be_laid_out_otherwise(Index)
                  ? std::nullopt
                  : pages_moved(Printed[Index])) {
        if (*Moved == 0) {
          SettledFrom = Printed[Index];
          break;
        }
        // The pictures behind get their sizes for their new pages in one change.
        if (predicts_here() && Ahead.empty() && PicturesAhead.empty()) {
          PicturesFound = pictures_behind_leap(Index, *Moved, true);
          if (std::any_of(PicturesFound.begin(), PicturesFound.end(),
                          [](const auto& P) { return P.second.Scale != P.second.Was; })) {
            in_one_change([&](const PlacedRunner& Here) { set_ahead({}, Here); });
          } else {
            set_ahead({}, Unmade);
          }
        }
        // Moved by whole pages, the breaks behind stay right, and so do the sizes the picture rule
        // gave, which follow where a picture stands on its page; each picture it made smaller is
        // decided again all the same, with the headings in front of it.
        const std::optional<std::size_t> Step = step_of_next_smaller_picture(item_end(printed(Index)));
        if (!Step) break;
        if (*Step > Index) {
          // The headings right above the picture, none when the item above it is no heading: the
          // walk decides them again from the first on. Every break in front of them stays.
          std::size_t RunStart = *Step + 1;
          while (RunStart > Index + 1 && printed_keeps_with_next(RunStart - 1)) --RunStart;
          const int Kept = item_start(printed(RunStart));
          while (NextEarlier < Earlier.size() && Earlier[NextEarlier].Affects < Kept) ++NextEarlier;
          Index = std::min(RunStart, *Step);
        }
      }
    }
    // What follows an item settles first: a heading then goes with a picture that stays.
    const std::size_t Next = Printed[Index + 1];
    std::optional<int> Picture = Prediction.picture_of(Next);
    // A picture sized ahead that the layout does not bear out is sized again from the layout,
    // on the step's run again too: the size taken away, the walk would go on past it at its own.
    bool IsSizedAgain = false;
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
        not_borne_out(Index);
        IsSizedAgain = true;
      }
    }
    if (Picture && !IsRerun && predicts_here() && Ahead.empty() && PicturesAhead.empty()) {
      // The walk takes the earlier breaks in front away (if any), sizes the picture and goes on:
      // worked out from the layout at hand and set in one change.
      std::vector<SetAhead> Found = predict_without_earlier(Index);
      if (PicturesFound.count(Next) > 0) {
        const bool IsChange =
            (ClearsUpTo > 0 && NextEarlier < Earlier.size()) ||
            std::any_of(Found.begin(), Found.end(), [](const SetAhead& A) { return !A.Mark; }) ||
            std::any_of(PicturesFound.begin(), PicturesFound.end(),
                        [](const auto& P) { return P.second.Scale != P.second.Was; }) ||
            !TablesFound.empty();
        if (IsChange) {
          in_one_change([&](const PlacedRunner& Here) { set_ahead(Found, Here); });
        } else {
          set_ahead(Found, Unmade);
        }
        Ahead = std::move(Found);
        IsRerun = true;
        --Index;
        continue;
      }
      PicturesFound.clear();
      TablesFound.clear();
    }
    if (Picture && (!IsRerun || IsSizedAgain)) {
      double Height = 0;
      bool IsKept = false;
      if (const std::optional<double> Known = earlier_height(Items[Next], *Picture)) {
        // Its size is the only mark in front of what it reads: the size is decided again in place.
        ++NextEarlier;
        Height = *Known;
        std::vector<double> Scales;
        if (!page_break_before(Items[Next].Block.blockFormat()) && !page_break_after(item_format(Items[Next - 1])))
          Scales = picture_scales(Items[Next].Block, top_at(Next), Height, Band);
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
    // A step that keeps no heading with its text ends here, its run again with it: the step after
    // reads the layout afresh, sizes its picture and may leap, as after any other step.
    if (!steps_keep(Index)) {
      // The first step keeps nothing here, so no break stands before the second printed item: one
      // there was set for what stood in front of it before the edit (a paragraph joined into the
      // heading above), and the step after would read its layout, and may settle, with it still
      // in place.
      if (Index == 0) take_earlier_marks_up_to(Items[Next]);
      IsRerun = false;
      continue;
    }
    if (StraysEnd > NextEarlier) {
      if (sets_ahead_without_earlier(Index)) {
        --Index;
        continue;
      }
      // Nothing worked out: they go first, as at any other step.
      take_earlier_marks_before(StraysEnd);
    }
    StraysEnd = 0;
    if (predicts_here() && Ahead.empty() && !IsRerun && earlier_marks_end(Items[Next]) == NextEarlier + 1 &&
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
    if (Ahead.empty() && PicturesAhead.empty() && !IsRerun && earlier_marks_end(Items[Next]) == NextEarlier + 1 &&
        MarksAhead[NextEarlier] == MarkAhead::InPlace && is_decided_before(Index, NextEarlier, Touched)) {
      ++NextEarlier;
      ++Changes;
      continue;
    }
    if (predicts_here() && Ahead.empty() && !IsRerun) {
      // The earlier breaks in front of what the step reads are taken away in the change that
      // sets the breaks that follow, worked out without them: the step itself and each break
      // is checked as the walk reaches it.
      if (sets_ahead_without_earlier(Index)) {
        // The same step again, with the layout that results.
        --Index;
        continue;
      }
    }
    IsRerun = false;
    // A table whose spaces were measured behind the break in front of it, the only mark taken away
    // here, and which a row it starts with sends on from where that break leaves it: the key they
    // stand under once the break is gone goes in the same change, where the rows rule would
    // otherwise write it in a change of its own. Should the step set the break again, the key the
    // break left goes back with it. The key it held, if one was so written.
    struct KeyTaken {
      QTextTable* Table;
      QByteArray Was;
      QByteArray Written;
    };
    std::optional<KeyTaken> KeyBeforeTaken;
    // The break before the table of tables that follows the step, or before the heading right above
    // it, that an earlier round of this pass decided on the table without spaces (see
    // DecidedBreak), when it is the only earlier mark to take away here, nothing in front of the
    // table changed since, and the table's cells are those it was decided on but for the spaces
    // the rows rule gave it behind the break since: the printed item it is before.
    std::optional<std::size_t> DecidedUnspaced;
    if (QTextTable* Table = table_of_tables(Index + 1);
        Table != nullptr && DecidedBreaks != nullptr && Ahead.empty() && PicturesAhead.empty() &&
        earlier_marks_end(Items[Next]) == NextEarlier + 1 && MarksAhead[NextEarlier] == MarkAhead::InPlace) {
      const std::optional<std::size_t> Broken = broken_item(Earlier[NextEarlier]);
      const int At = Table->firstPosition();
      const auto Decided = std::find_if(DecidedBreaks->begin(), DecidedBreaks->end(),
                                        [At](const DecidedBreak& Break) { return Break.Table == At; });
      if (Broken && is_deciding_break(*Broken, Index) && Decided != DecidedBreaks->end() && Decided->IsUnspaced &&
          Decided->Holder == break_holder_position(printed(*Broken)) &&
          std::none_of(Touched.begin(), Touched.end(), [At](const auto& Range) { return Range.first < At; }) &&
          without_row_spaces(Decided->Cells) == without_row_spaces(deciding_cells(*Table)))
        DecidedUnspaced = Broken;
    }
    if (DecidedUnspaced && keeps_decided_unspaced_break(Index, *DecidedUnspaced, predicts_here())) {
      ++NextEarlier;
      ++Changes;
      continue;
    }
    if (auto* Table = qobject_cast<QTextTable*>(Items[Next].Frame);
        Table != nullptr && earlier_marks_end(Items[Next]) == NextEarlier + 1 &&
        MarksAhead[NextEarlier] == MarkAhead::InPlace && is_break_before(Earlier[NextEarlier]) &&
        broken_item(Earlier[NextEarlier]) == Index + 1) {
      if (const std::optional<QByteArray> Key = key_once_sent_on(Document, *Table)) {
        KeyBeforeTaken = KeyTaken{Table, Table->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray(), *Key};
        take_earlier_marks_before(NextEarlier + 1, [Table, Key = *Key] { write_row_space_key(*Table, Key); });
      }
    }
    if (!KeyBeforeTaken && predicts_here() && keeps_break_before_table_of_tables(Index)) {
      ++NextEarlier;
      ++Changes;
      continue;
    }
    if (!KeyBeforeTaken) take_earlier_marks_up_to(Items[Next]);
    // The step reads the layout itself here. A table whose rows hold the spaces an earlier pass
    // measured where it no longer stands (an edit in front moved it) is read without them, as a
    // whole pass reads every table before its rows rule spaces it where the breaks leave it: those
    // spaces could send it on to the next page, and a break the whole pass sets before it would
    // never be set.
    if (auto* Table = qobject_cast<QTextTable*>(Items[Next].Frame);
        HoldsEarlierSpaces && SpacesRows && Table != nullptr &&
        Table->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY) && !Prediction.rows_settled(Next))
      Runner([Table](QTextCursor&) { take_row_spaces_away(*Table); });
    std::optional<std::size_t> Start = heading_break_start(Index);
    // A long table whose first rows hold spaces the rows rule measured where it stood behind a
    // break now gone is read without them, as the first pass read it and as a pass in rounds reads
    // it, whether or not a break is called for with them: where it stands now they may split a row
    // that fits on its page, which the rule would not leave, and keep the break; or send the
    // table's box on to the next page by themselves, so that a break before it seems to gain
    // nothing, while read without them the break keeps the table where they were measured. Should
    // the break hold without them, they go back: the break brings the table back to where they
    // were measured; otherwise they stay away, for the rows rule to space the table where it stands.
    bool IsRespaced = false;
    if (auto* Table = unsettled_spaced_table(Next); Table != nullptr && DecidedUnspaced) {
      // The break the earlier round decided on the table without spaces: read so now, with the
      // same layout in front, the table stands as it stood then, and the break holds. Taking the
      // spaces away and giving them back would lay the table out twice for nothing; the stretch
      // counts as touched all the same.
      IsRespaced = true;
      Start = DecidedUnspaced;
      Touched.emplace_back(Table->firstPosition(), Table->lastPosition());
    } else if (Table != nullptr) {
      IsRespaced = true;
      const RowSpaces Spaces = row_spaces_of(*Table);
      Runner([Table](QTextCursor&) { take_row_spaces_away(*Table); });
      Start = heading_break_start(Index);
      if (!Start) continue;
      Runner([Table, &Spaces](QTextCursor&) { give_row_spaces(*Table, Spaces); });
    }
    if (!Start) continue;
    // A break that would not bring the headings together with their text is set and taken away
    // again: it is left unset. So it is with breaks and pictures set ahead, as long as they all
    // lie behind what the step reads: they stay in place, for the prediction that set them (the
    // one that spaced the rows of the table the step reads, say) worked this step out as a break
    // set and taken away too, and taking them away for it would only set them again further on.
    const bool IsAheadBehind =
        (Ahead.empty() || Ahead.front().Start > Index + 1) &&
        (PicturesAhead.empty() || PicturesAhead.begin()->first > Printed[Index + 1]);
    // A table the break sends on holds the spaces the rows rule measured where it stands now,
    // which there may push its rows that fit on the page on to the next one: read so, the break
    // would seem not to bring it together with its headings and be taken away, though it does
    // once the table stands as the rule spaces it there. The check below places it with the
    // spaces the rule gives it where the break leaves it, and the break gives it those in the
    // same change, as it does to the tables of the breaks worked out ahead; should the break go
    // again, so do they.
    std::optional<std::pair<QTextTable*, RowSpaces>> SentOn;
    std::optional<RowSpaces> SentOnWas;
    if (predicts_here() && IsAheadBehind) {
      PictureSizes Sizes = pictures_walked_to(Printed[*Start], Index + 1);
      size_again_under_break(Index, Sizes);
      const std::optional<std::vector<BlockPlace>> With =
          Prediction.place_all(Printed[*Start], Printed[Index + 1], {Printed[*Start]}, &Sizes);
      if (auto* Table = qobject_cast<QTextTable*>(Items[Next].Frame); With && SpacesRows && Table != nullptr) {
        const auto Spaces = Sizes.TableSpaces.find(Next);
        if (Spaces != Sizes.TableSpaces.end() && !(row_spaces_of(*Table) == Spaces->second)) {
          SentOn.emplace(Table, Spaces->second);
          SentOnWas = row_spaces_of(*Table);
        }
      }
      if (With) {
        const auto [WithPage, WithTextPage, WithLastLinePage, WithTop] = predicted_pages(*With, Printed[*Start]);
        if (WithPage(*Start) != kept_text_page(Index, WithTextPage, WithLastLinePage)) {
          if (SentOn && *Start == Index + 1) stand_where_spaces_send(Index, *SentOn, *SentOnWas);
          continue;
        }
      }
    }
    // The breaks set ahead were worked out without this one.
    if (!Ahead.empty()) in_one_change(take_away_ahead);
    if (predicts_here()) Ahead = predict_ahead(*Start, Index);
    const bool IsAlone = Ahead.empty() && ClearsUpTo == 0 && PicturesFound.empty() && TablesFound.empty();
    if (IsAlone && is_kept_apart(*Start, Index)) {
      // As if set and taken away again: the stretches count as touched all the same.
      Touched.insert(Touched.end(), Apart->Touched.begin(), Apart->Touched.end());
      Apart->TouchedEnd = Touched.size();
      continue;
    }
    const std::size_t TouchedBefore = Touched.size();
    // The spaces of the table the break sends on, given or taken back in the change Here belongs to.
    const auto space_sent_on = [&](const PlacedRunner& Here, const std::optional<RowSpaces>& Spaces) {
      if (SentOn && Spaces)
        Here(SentOn->first->firstPosition(),
             [Table = SentOn->first, Given = *Spaces](QTextCursor&) { give_row_spaces(*Table, Given); });
    };
    // The key the break left, back with the break set again right before the table, as long as
    // the table holds the spaces under the key written in its place (the step may have taken
    // them away).
    const auto key_back = [&](const PlacedRunner& Here) {
      if (KeyBeforeTaken && *Start == Index + 1)
        Here(KeyBeforeTaken->Table->firstPosition(), [Taken = *KeyBeforeTaken](QTextCursor&) {
          if (Taken.Table->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray() == Taken.Written)
            write_row_space_key(*Taken.Table, Taken.Was);
        });
    };
    if (IsAlone) {
      in_one_change([&](const PlacedRunner& Here) {
        break_at(printed(*Start), true, Here);
        key_back(Here);
        space_sent_on(Here, SentOn ? std::optional<RowSpaces>(SentOn->second) : std::nullopt);
      });
    } else {
      in_one_change([&](const PlacedRunner& Here) {
        break_at(printed(*Start), true, Here);
        key_back(Here);
        set_ahead(Ahead, Here, *Start);
        space_sent_on(Here, SentOn ? std::optional<RowSpaces>(SentOn->second) : std::nullopt);
      });
    }
    bool IsTogether = is_together(*Start, Index);
    // Where the check could not place the table, it is read without the spaces it holds.
    if (QTextTable* Table = !IsTogether && SpacesRows && !SentOn ? sent_on_spaced_table(Next) : nullptr) {
      SentOnWas = row_spaces_of(*Table);
      SentOn.emplace(Table, *SentOnWas);
      Runner([Table](QTextCursor&) { take_row_spaces_away(*Table); });
      IsTogether = is_together(*Start, Index);
    }
    // A lone picture behind the headings, at the size the picture rule gave it where it stood, that
    // does not fit under them where the break leaves them gets the size the rule gives it there,
    // worked out from its own: a heading and a picture as tall as a page's text never share a
    // page at their own sizes, and the picture shown smaller there keeps the heading off the foot
    // of the page in front. Should they still not come together, it gets its size back with the
    // break taken away.
    std::optional<int> SizedUnder;
    double SizeWas = 0;
    if (const std::optional<int> Own = Prediction.picture_of(Next);
        !IsTogether && !SentOn && Own && printed_keeps_with_next(Index)) {
      SizedUnder = *Own;
      SizeWas = Prediction.scale_now(Next);
      if (SizeWas != 0) set_picture_scale(*Own, 0, Runner);
      const PictureSizing Sizing = picture_sizing(Document, Items[Next], Items[Next - 1], Band);
      if (Sizing.Scales.empty() ? SizeWas != 0 : size_picture(Next, *Own, Sizing.Scales))
        IsTogether = is_together(*Start, Index);
      if (IsTogether && Prediction.scale_now(Next) != 0) {
        ++Changes;
        Sized.emplace_back(item_start(Items[Next]), Sizing.Height);
      }
    }
    const auto own_size_back = [&](const PlacedRunner& Here) {
      if (SizedUnder && Prediction.scale_now(Next) != SizeWas)
        set_picture_scale(*SizedUnder, SizeWas, at(Here, *SizedUnder));
    };
    if (IsTogether) {
      ++Changes;
      // Set alone before a table of tables, or before the heading right above one, its spaces
      // untouched in the step: a later round decides it alike while nothing in front of the table
      // and none of its deciding cells change.
      if (QTextTable* Table = table_of_tables(Index + 1); DecidedBreaks != nullptr && Table != nullptr &&
                                                          is_deciding_break(*Start, Index) && IsAlone && !SentOn &&
                                                          !IsRespaced) {
        const int At = Table->firstPosition();
        std::erase_if(*DecidedBreaks, [At](const DecidedBreak& Break) { return Break.Table == At; });
        DecidedBreaks->push_back({At, deciding_cells(*Table), break_holder_position(printed(*Start)),
                                  !Table->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY)});
      }
    } else if (Ahead.empty()) {
      in_one_change([&](const PlacedRunner& Here) {
        break_at(printed(*Start), false, Here);
        own_size_back(Here);
        space_sent_on(Here, SentOnWas);
      });
      if (IsAlone)
        Apart = SetApart{*Start, Index, {Touched.begin() + std::ptrdiff_t(TouchedBefore), Touched.end()}, Touched.size()};
    } else {
      in_one_change([&](const PlacedRunner& Here) {
        break_at(printed(*Start), false, Here);
        own_size_back(Here);
        take_away_ahead(Here);
        space_sent_on(Here, SentOnWas);
      });
    }
  }
  // Earlier breaks taken away ahead of a walk that stopped short of them go back in place.
  const bool LeftGone = std::any_of(MarksAhead.begin() + std::ptrdiff_t(std::min(NextEarlier, MarksAhead.size())),
                                    MarksAhead.end(), [](MarkAhead State) { return State == MarkAhead::Gone; });
  if (!Ahead.empty() || LeftGone || !PicturesAhead.empty()) in_one_change(take_away_ahead);
  // A walk that went on to the last printed item decided every break and picture size behind the
  // restart. The earlier marks it did not reach lie where no step sets one: past the last step,
  // which reads the last printed item, or on that item itself when it is a heading with nothing
  // printed behind it (the text it kept with deleted), which no step reads the layout after. A
  // pass over the whole document leaves none there, and neither does this one.
  if (Index + 1 >= Printed.size()) take_earlier_marks_before(Earlier.size());
  return Changes;
}

}  // namespace qz::print_layout::detail
