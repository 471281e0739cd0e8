#include "services/document/print_page_rule_pass.h"

#include <QTextCursor>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The pictures an earlier pass made smaller, decided again as their pages move by whole pages.
namespace qz::print_layout::detail {

std::optional<double> PageRulePass::earlier_height(const RootItem& Item, int Position) {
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

std::optional<double> PageRulePass::memo_height(const RootItem& Item) {
  const int FromEnd = Length - item_start(Item);
  if (FromEnd > ValidTail) return std::nullopt;
  const auto Found = std::lower_bound(Memo->PictureHeights.begin(), Memo->PictureHeights.end(), FromEnd,
                                      [](const std::pair<int, double>& P, int Key) { return P.first < Key; });
  if (Found == Memo->PictureHeights.end() || Found->first != FromEnd) return std::nullopt;
  return Found->second;
}

std::map<std::size_t, PageRulePass::PictureAhead> PageRulePass::pictures_behind_leap(std::size_t Leap, int Moved, bool IsLaidOut) {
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
    // The headings right above it (none when the item above it is no heading) go with it; the
    // walk takes their earlier breaks away there.
    std::size_t RunStart = Index;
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
    // The sizes it has and would get are worked out from tops reached by other sums: a scale that
    // lays it out at the size it has is none to write.
    const double Scale = Prediction.gives_the_same_size(Printed[Index], Size->first, Was) ? Was : Size->first;
    Found.emplace(Printed[Index], PictureAhead{Position, Scale, Was, Size->second, *Height, Mark});
    // What follows moves with a line of another height: the walk goes on from the layout then.
    if (!Prediction.takes_the_same_room(Printed[Index], Scale, Was)) break;
    Walked = Index;
    After = item_end(Item);
  }
  return Found;
}

std::optional<std::size_t> PageRulePass::step_of_next_smaller_picture(int After) {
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

}  // namespace qz::print_layout::detail
