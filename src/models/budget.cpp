#include "models/budget.h"

#include <cmath>

#include "utils/numbers.h"

namespace qz {

namespace {

bool has_parent(const ProposalBudgetLine& Line) { return Line.ParentId.has_value() || Line.ParentLocalId != 0; }

bool is_child_of(const ProposalBudgetLine& Line, const ProposalBudgetLine& Parent) {
  if (Parent.Id) return Line.ParentId == Parent.Id;
  return Parent.LocalId != 0 && Line.ParentLocalId == Parent.LocalId;
}

// Neumaier's compensated sum, in order.
double compensated_sum(const std::vector<const ProposalBudgetLine*>& Lines) {
  double Sum = 0;
  double Correction = 0;
  for (const ProposalBudgetLine* Line : Lines) {
    const double Value = Line->Amount;
    const double T = Sum + Value;
    if (std::abs(Sum) >= std::abs(Value))
      Correction += (Sum - T) + Value;
    else
      Correction += (Value - T) + Sum;
    Sum = T;
  }
  return Sum + Correction;
}

bool in_tab(const ProposalBudgetLine& Line, const std::optional<QString>& SectionTab) {
  return !SectionTab || Line.SectionTab == *SectionTab;
}

}  // namespace

QStringList ProposalBudget::section_tabs() const {
  QStringList Tabs;
  for (const ProposalBudgetLine& Line : Lines)
    if (!Tabs.contains(Line.SectionTab)) Tabs << Line.SectionTab;
  if (Tabs.isEmpty()) Tabs << QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  return Tabs;
}

std::vector<const ProposalBudgetLine*> ProposalBudget::top_level_lines(const std::optional<QString>& SectionTab) const {
  std::vector<const ProposalBudgetLine*> Out;
  for (const ProposalBudgetLine& Line : Lines)
    if (in_tab(Line, SectionTab) && !has_parent(Line)) Out.push_back(&Line);
  return Out;
}

std::vector<ProposalBudgetLine*> ProposalBudget::top_level_lines_mut(const std::optional<QString>& SectionTab) {
  std::vector<ProposalBudgetLine*> Out;
  for (ProposalBudgetLine& Line : Lines)
    if (in_tab(Line, SectionTab) && !has_parent(Line)) Out.push_back(&Line);
  return Out;
}

std::vector<const ProposalBudgetLine*> ProposalBudget::children_of(const ProposalBudgetLine& Parent) const {
  std::vector<const ProposalBudgetLine*> Out;
  for (const ProposalBudgetLine& Line : Lines)
    if (&Line != &Parent && is_child_of(Line, Parent)) Out.push_back(&Line);
  return Out;
}

std::vector<ProposalBudgetLine*> ProposalBudget::children_of_mut(const ProposalBudgetLine& Parent) {
  std::vector<ProposalBudgetLine*> Out;
  for (ProposalBudgetLine& Line : Lines)
    if (&Line != &Parent && is_child_of(Line, Parent)) Out.push_back(&Line);
  return Out;
}

double ProposalBudget::allocated_amount(const std::optional<QString>& SectionTab) const {
  return numbers::round_half_even(compensated_sum(top_level_lines(SectionTab)), 6);
}

double ProposalBudget::unallocated_amount(const std::optional<QString>& SectionTab) const {
  return numbers::round_half_even(TotalAmount - allocated_amount(SectionTab), 6);
}

double ProposalBudget::allocated_percent(const std::optional<QString>& SectionTab) const {
  if (TotalAmount <= 0) return 0.0;
  return numbers::round_half_even(allocated_amount(SectionTab) / TotalAmount * 100.0, budget::PERCENT_DECIMALS);
}

double ProposalBudget::unallocated_percent(const std::optional<QString>& SectionTab) const {
  if (TotalAmount <= 0) return 0.0;
  return numbers::round_half_even(100.0 - allocated_percent(SectionTab), budget::PERCENT_DECIMALS);
}

bool ProposalBudget::is_fully_allocated(const std::optional<QString>& SectionTab) const {
  return std::abs(unallocated_amount(SectionTab)) < budget::AMOUNT_EPSILON && TotalAmount > 0;
}

bool ProposalBudget::is_over_allocated(const std::optional<QString>& SectionTab) const {
  return unallocated_amount(SectionTab) < -budget::AMOUNT_EPSILON;
}

}  // namespace qz
