/*
 * Does the arithmetic of proposal budgets: money in whole thousandths, queries over a budget's
 * rows, and edits that keep amounts and percentages in step with a total. BudgetLines holds shared
 * pointers, so the lists returned by the queries lead to the budget's own rows and an edit through
 * them changes the budget. An edit spreads its difference over the unlocked rows as unrounded
 * doubles; settle_raw then rounds them, gives a small remainder to the largest row and refreshes
 * the percentages. A parent row carries the sum of its sub-rows, so allocation counts top-level
 * rows only.
 */
#include "models/budget.h"

#include <algorithm>
#include <cmath>

#include "utils/numbers.h"

namespace qz {

namespace {

bool has_parent(const ProposalBudgetLine& Line) { return Line.ParentId.has_value() || Line.ParentLocalId != 0; }

// A row names its parent by the parent's stored Id or by its LocalId, and either is enough: a
// sub-category added since the last save knows only the LocalId of a parent that has an Id.
bool is_child_of(const ProposalBudgetLine& Line, const ProposalBudgetLine& Parent) {
  // Two empty optionals compare equal, so without the test of Parent.Id every row lacking a
  // ParentId would belong to any unsaved parent. The 0 test below does the same for LocalId.
  if (Parent.Id && Line.ParentId == Parent.Id) return true;
  return Parent.LocalId != 0 && Line.ParentLocalId == Parent.LocalId;
}

Money sum_amounts(const BudgetLines& Lines) {
  Money Sum;
  for (const BudgetLinePtr& Line : Lines) Sum += Line->Amount;
  return Sum;
}

// Makes new rows; copying the pointers would leave both budgets editing the same ones.
BudgetLines copy_lines(const BudgetLines& Lines) {
  BudgetLines Out;
  Out.reserve(Lines.size());
  for (const BudgetLinePtr& Line : Lines) Out.push_back(make_line(*Line));
  return Out;
}

}  // namespace

// Rounds to the currency's places first, then to whole thousandths, which removes the binary error
// of the product. 2.5 with 0 decimals is a tie, goes to the even 2 and is held as 2000.
Money Money::from_double(double Value, int Decimals) {
  const int Places = std::clamp(Decimals, 0, 3);
  return Money{numbers::round_to_int(numbers::round_half_even(Value, Places) * 1000.0)};
}

BudgetLinePtr make_line(ProposalBudgetLine Line) { return std::make_shared<ProposalBudgetLine>(std::move(Line)); }

ProposalBudget::ProposalBudget(const ProposalBudget& Other)
    : Id(Other.Id),
      ProposalId(Other.ProposalId),
      TotalAmount(Other.TotalAmount),
      CurrencyCode(Other.CurrencyCode),
      SourceTemplateName(Other.SourceTemplateName),
      CreatedAt(Other.CreatedAt),
      UpdatedAt(Other.UpdatedAt),
      Lines(copy_lines(Other.Lines)) {}

ProposalBudget& ProposalBudget::operator=(const ProposalBudget& Other) {
  if (this != &Other) {
    // The deep copy is finished before this budget changes, so an exception while copying leaves
    // it as it was.
    ProposalBudget Copy(Other);
    *this = std::move(Copy);
  }
  return *this;
}

// Rows are compared by value and in order, since equal budgets hold different pointers. The size
// test must come first: the loop indexes both lists.
bool ProposalBudget::operator==(const ProposalBudget& O) const {
  if (Id != O.Id || ProposalId != O.ProposalId || TotalAmount != O.TotalAmount || CurrencyCode != O.CurrencyCode ||
      SourceTemplateName != O.SourceTemplateName || CreatedAt != O.CreatedAt || UpdatedAt != O.UpdatedAt ||
      Lines.size() != O.Lines.size())
    return false;
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (!(*Lines[I] == *O.Lines[I])) return false;
  return true;
}

// Tabs come in order of first appearance. The result is never empty: a budget without rows gives
// the default tab.
QStringList ProposalBudget::section_tabs() const {
  QStringList Tabs;
  for (const BudgetLinePtr& Line : Lines)
    if (!Tabs.contains(Line->SectionTab)) Tabs << Line->SectionTab;
  if (Tabs.isEmpty()) Tabs << QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  return Tabs;
}

BudgetLines ProposalBudget::lines_in_tab(const QString& SectionTab) const {
  BudgetLines Out;
  for (const BudgetLinePtr& Line : Lines)
    if (Line->SectionTab == SectionTab) Out.push_back(Line);
  return Out;
}

// Without a tab, the rows of all tabs are looked at. A row that names a parent is left out even if
// that parent is not in the list.
BudgetLines ProposalBudget::top_level_lines(const std::optional<QString>& SectionTab) const {
  BudgetLines Out;
  for (const BudgetLinePtr& Line : SectionTab ? lines_in_tab(*SectionTab) : Lines)
    if (!has_parent(*Line)) Out.push_back(Line);
  return Out;
}

// Searches all tabs. The row itself is excluded by address, so Parent should be the budget's own
// row and not a copy.
BudgetLines ProposalBudget::children_of(const ProposalBudgetLine& Parent) const {
  BudgetLines Out;
  for (const BudgetLinePtr& Line : Lines)
    if (Line.get() != &Parent && is_child_of(*Line, Parent)) Out.push_back(Line);
  return Out;
}

// Adding sub-rows too would count their money twice, as the parent already contains it.
Money ProposalBudget::allocated_amount(const std::optional<QString>& SectionTab) const {
  return sum_amounts(top_level_lines(SectionTab));
}

// Negative when more than the total is allocated.
Money ProposalBudget::unallocated_amount(const std::optional<QString>& SectionTab) const {
  return TotalAmount - allocated_amount(SectionTab);
}

double ProposalBudget::allocated_percent(const std::optional<QString>& SectionTab) const {
  if (TotalAmount <= Money{}) return 0.0;
  return numbers::round_half_even(allocated_amount(SectionTab).to_double() / TotalAmount.to_double() * 100.0,
                                  budget::PERCENT_DECIMALS);
}

// Taken from the rounded allocated share, so the two percentages shown together make 100. Without
// a total both are 0.
double ProposalBudget::unallocated_percent(const std::optional<QString>& SectionTab) const {
  if (TotalAmount <= Money{}) return 0.0;
  return numbers::round_half_even(100.0 - allocated_percent(SectionTab), budget::PERCENT_DECIMALS);
}

bool ProposalBudget::is_fully_allocated(const std::optional<QString>& SectionTab) const {
  return unallocated_amount(SectionTab).abs() < budget::AMOUNT_EPSILON && TotalAmount > Money{};
}

// Needs no positive total, unlike the test above: any real amount against a total of 0 is
// over-allocated.
bool ProposalBudget::is_over_allocated(const std::optional<QString>& SectionTab) const {
  return unallocated_amount(SectionTab) < -budget::AMOUNT_EPSILON;
}

double BudgetTemplate::total_percent() const {
  std::vector<double> Shares;
  for (const BudgetTemplateCategory& C : Categories) Shares.push_back(C.DefaultPercent);
  return numbers::round_half_even(numbers::compensated_sum(Shares), budget::PERCENT_DECIMALS);
}

namespace budget {

namespace {

// Rows that an edit may move: unlocked, and not Excluding.
BudgetLines editable_rows(const BudgetLines& Lines, const ProposalBudgetLine* Excluding = nullptr) {
  BudgetLines Out;
  for (const BudgetLinePtr& Line : Lines)
    if (!Line->IsLocked && Line.get() != Excluding) Out.push_back(Line);
  return Out;
}

// Spreads Difference over the unlocked rows other than Excluding by their amounts. Raw holds
// the rows' unrounded amounts, parallel to Lines; the settling that follows rounds them.
void distribute_difference(const BudgetLines& Lines, std::vector<double>& Raw, Money Difference,
                           const ProposalBudgetLine* Excluding) {
  // Indexes are collected, not rows, because Raw is matched to Lines by position.
  std::vector<std::size_t> Targets;
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (!Lines[I]->IsLocked && Lines[I].get() != Excluding) Targets.push_back(I);
  // With no row free to take it, the difference simply stays unallocated.
  if (Targets.empty() || Difference.abs() < AMOUNT_EPSILON) return;
  const double Diff = Difference.to_double();
  std::vector<double> TargetAmounts;
  for (std::size_t I : Targets) TargetAmounts.push_back(Raw[I]);
  const double Base = numbers::compensated_sum(TargetAmounts);
  if (Base > 0) {
    // Each row takes a part in proportion to its amount: 30 over rows of 100 and 200 gives 110 and
    // 220. A cut larger than the rows can bear stops at 0, so -90 over 20 and 40 empties both and
    // leaves 30 uncovered.
    for (std::size_t I : Targets) Raw[I] = std::max(0.0, Raw[I] + Diff * (Raw[I] / Base));
  } else {
    // Rows that are all 0 offer no proportions, so they share equally.
    const double Share = Diff / double(Targets.size());
    for (std::size_t I : Targets) Raw[I] = std::max(0.0, Raw[I] + Share);
  }
}

// settle_rounding over amounts not yet rounded (Raw, parallel to Lines).
void settle_raw(const BudgetLines& Lines, const std::vector<double>& Raw, Money Total, int Decimals,
                bool IsLockIgnored) {
  for (std::size_t I = 0; I < Lines.size(); ++I) Lines[I]->Amount = round_amount(Raw[I], Decimals);
  if (Total <= Money{}) return;
  std::int64_t MinorUnit = 1;
  // The smallest unit of the currency in thousandths: 1000 for 0 decimals, 10 for 2, 1 for 3.
  for (int Step = std::clamp(Decimals, 0, 3); Step < 3; ++Step) MinorUnit *= 10;
  const Money Remainder = Total - sum_amounts(Lines);
  const std::int64_t Tolerance = std::int64_t(std::max<std::size_t>(Lines.size(), 1)) * MinorUnit;
  const std::int64_t Gap = Remainder.abs().Thousandths;
  // Only a gap that rounding can explain is closed, at most one minor unit per row; a larger one
  // is money really left over or overspent. Three rows of 33.33 against 100.00 leave 10
  // thousandths, within the 30 allowed, so one becomes 33.34.
  if (2 * Gap >= MinorUnit && Gap <= Tolerance) {
    BudgetLines Candidates = editable_rows(Lines);
    // With every row locked, the remainder has nowhere to go unless the caller lets locks be
    // ignored.
    if (Candidates.empty() && IsLockIgnored) Candidates = Lines;
    // The strict comparison below keeps the first of equally large rows.
    BudgetLinePtr Largest;
    for (const BudgetLinePtr& Line : Candidates)
      if (!Largest || Line->Amount > Largest->Amount) Largest = Line;
    if (Largest) Largest->Amount = Largest->Amount + Remainder;
  }
  recompute_percentages(Lines, Total);
}

std::vector<double> raw_amounts(const BudgetLines& Lines) {
  std::vector<double> Raw;
  for (const BudgetLinePtr& Line : Lines) Raw.push_back(Line->Amount.to_double());
  return Raw;
}

}  // namespace

// Starts at 1 because a LocalId of 0 means that none is set. Rows with 1, 2 and 5 give 6.
std::int64_t next_local_id(const ProposalBudget& Budget) {
  std::int64_t Largest = 0;
  for (const BudgetLinePtr& Line : Budget.Lines) Largest = std::max(Largest, Line->LocalId);
  return Largest + 1;
}

Money round_amount(double Amount, int Decimals) { return Money::from_double(Amount, Decimals); }

double percent_of(Money Amount, Money Total) {
  if (Total <= Money{}) return 0.0;
  return numbers::round_half_even(Amount.to_double() / Total.to_double() * 100.0, PERCENT_DECIMALS);
}

void recompute_percentages(const BudgetLines& Lines, Money Total) {
  // The old percentages are kept when there is no total; rescale_to_total needs them to rebuild
  // the amounts once a total is entered.
  if (Total <= Money{}) return;
  for (const BudgetLinePtr& Line : Lines) Line->Percent = percent_of(Line->Amount, Total);
}

// Rows without sub-rows keep their own amount. The percentages come last, as they depend on the
// summed amounts.
void roll_up_parent_amounts(ProposalBudget& Budget) {
  for (const BudgetLinePtr& Line : Budget.Lines) {
    const BudgetLines Children = Budget.children_of(*Line);
    if (!Children.empty()) Line->Amount = sum_amounts(Children);
  }
  recompute_percentages(Budget.Lines, Budget.TotalAmount);
}

void settle_rounding(const BudgetLines& Lines, Money Total, int Decimals, bool IsLockIgnored) {
  settle_raw(Lines, raw_amounts(Lines), Total, Decimals, IsLockIgnored);
}

void set_line_amount(const BudgetLines& Lines, const BudgetLinePtr& Target, double NewAmount, Money Total,
                     int Decimals, bool IsRedistributed) {
  // Thrown before anything is changed. Target must be one of Lines, or settling would not reach
  // it.
  if (Target->IsLocked) throw LockedRowError(QString::fromUtf8(LOCKED_ROW_MESSAGE));
  const Money New = std::max(Money{}, round_amount(NewAmount, Decimals));
  // Old minus new, so a raise is negative and is taken from the others: with three rows of 100,
  // setting one to 130 gives -30 and leaves the other two at 85.
  const Money Difference = Target->Amount - New;
  Target->Amount = New;
  // Read after Target has its new amount, because settling writes these values back to all rows.
  std::vector<double> Raw = raw_amounts(Lines);
  if (IsRedistributed) distribute_difference(Lines, Raw, Difference, Target.get());
  settle_raw(Lines, Raw, Total, Decimals, false);
}

// Works through the amount, so the percentage finally stored is the one recomputed from the
// rounded amount and can differ slightly from the one entered.
void set_line_percent(const BudgetLines& Lines, const BudgetLinePtr& Target, double NewPercent, Money Total,
                      int Decimals, bool IsRedistributed) {
  const double Percent = std::max(0.0, numbers::round_half_even(NewPercent, PERCENT_DECIMALS));
  set_line_amount(Lines, Target, Total.to_double() * Percent / 100.0, Total, Decimals, IsRedistributed);
}

void set_top_level_amount(ProposalBudget& Budget, const BudgetLines& TopLevel, const BudgetLinePtr& Target,
                          double NewAmount, int Decimals) {
  // Checked here as well, so that set_line_amount cannot refuse the row while the locks set below
  // are in force.
  if (Target->IsLocked) throw LockedRowError(QString::fromUtf8(LOCKED_ROW_MESSAGE));
  // A parent whose every sub-row is locked cannot pass a share on: it is held for the spread.
  BudgetLines Held;
  for (const BudgetLinePtr& Line : TopLevel) {
    if (Line == Target || Line->IsLocked) continue;
    const BudgetLines Children = Budget.children_of(*Line);
    if (!Children.empty() &&
        std::all_of(Children.begin(), Children.end(), [](const BudgetLinePtr& C) { return C->IsLocked; }))
      Held.push_back(Line);
  }
  // Only rows that were unlocked are in Held, so releasing them afterwards does not open a lock
  // the user set.
  for (const BudgetLinePtr& Line : Held) Line->IsLocked = true;
  set_line_amount(TopLevel, Target, NewAmount, Budget.TotalAmount, Decimals, true);
  for (const BudgetLinePtr& Line : Held) Line->IsLocked = false;
  for (const BudgetLinePtr& Parent : TopLevel) {
    const BudgetLines Children = Budget.children_of(*Parent);
    if (Children.empty()) continue;
    // The parents have their new amounts but their sub-rows still add up to the old ones. A parent
    // going from 100 to 110 passes 10 on, and sub-rows of 40 and 60 become 44 and 66.
    const Money Difference = Parent->Amount - sum_amounts(Children);
    if (Difference.abs() < AMOUNT_EPSILON) continue;
    std::vector<double> Raw = raw_amounts(Children);
    distribute_difference(Children, Raw, Difference, nullptr);
    settle_raw(Children, Raw, Parent->Amount, Decimals, false);
  }
}

void set_top_level_percent(ProposalBudget& Budget, const BudgetLines& TopLevel, const BudgetLinePtr& Target,
                           double NewPercent, int Decimals) {
  const double Percent = std::max(0.0, numbers::round_half_even(NewPercent, PERCENT_DECIMALS));
  set_top_level_amount(Budget, TopLevel, Target, Budget.TotalAmount.to_double() * Percent / 100.0, Decimals);
}

void rescale_to_total(ProposalBudget& Budget, double NewTotal, int Decimals) {
  // Kept before the total is overwritten, as the scaling factor needs both.
  const Money OldTotal = Budget.TotalAmount;
  Budget.TotalAmount = std::max(Money{}, round_amount(NewTotal, Decimals));
  if (OldTotal > Money{}) {
    const double Factor = Budget.TotalAmount.to_double() / OldTotal.to_double();
    // Locked rows are scaled too: a change from 200 to 300 turns 50 into 75, locked or not.
    for (const BudgetLinePtr& Line : Budget.Lines) Line->Amount = round_amount(Line->Amount.to_double() * Factor, Decimals);
  } else {
    // From a total of 0 the amounts carry no proportions, so the percentages are used. A row of 50
    // in 200 (25%) drops to 0 with a total of 0 and comes back as 25 when the total becomes 100.
    for (const BudgetLinePtr& Line : Budget.Lines)
      Line->Amount = round_amount(Budget.TotalAmount.to_double() * Line->Percent / 100.0, Decimals);
  }
  for (const QString& Tab : Budget.section_tabs()) {
    const BudgetLines TopLevel = Budget.top_level_lines(Tab);
    // Parents are settled before their sub-rows, which are then fitted to the parent's final
    // amount.
    settle_rounding(TopLevel, Budget.TotalAmount, Decimals, true);
    for (const BudgetLinePtr& Parent : TopLevel) {
      const BudgetLines Children = Budget.children_of(*Parent);
      if (!Children.empty()) settle_rounding(Children, Parent->Amount, Decimals, true);
    }
  }
  // Settling measured sub-rows against their parent; this makes parents equal their sub-rows' sum
  // and measures all rows against the budget total again.
  roll_up_parent_amounts(Budget);
}

void apply_template_to_budget(ProposalBudget& Budget, const std::optional<BudgetTemplate>& Template, int Decimals) {
  // Existing rows are dropped even when no template is given, which leaves an empty budget without
  // a template name.
  Budget.Lines.clear();
  Budget.SourceTemplateName = Template ? Template->Name : QString();
  if (!Template) return;
  const QString DefaultTab = QString::fromUtf8(DEFAULT_SECTION_TAB);
  std::vector<BudgetTemplateCategory> Categories = Template->Categories;
  // Sorts a copy, so the template keeps its order; categories with equal SortOrder stay as they
  // were.
  std::stable_sort(Categories.begin(), Categories.end(),
                   [](const BudgetTemplateCategory& A, const BudgetTemplateCategory& B) { return A.SortOrder < B.SortOrder; });
  std::int64_t NextLocalId = 1;
  for (const BudgetTemplateCategory& Category : Categories) {
    ProposalBudgetLine Line;
    Line.Name = Category.Name;
    Line.Amount = round_amount(Budget.TotalAmount.to_double() * Category.DefaultPercent / 100.0, Decimals);
    // With a total of 0 the settling below leaves this value alone, and a later total is shared
    // out by it.
    Line.Percent = numbers::round_half_even(Category.DefaultPercent, PERCENT_DECIMALS);
    Line.IsLocked = Category.IsLocked;
    Line.SectionTab = DefaultTab;
    Line.SortOrder = Category.SortOrder;
    Line.LocalId = NextLocalId++;
    Budget.Lines.push_back(make_line(std::move(Line)));
  }
  // Locks are respected here: if all categories are locked, a rounding remainder stays
  // unallocated.
  settle_rounding(Budget.top_level_lines(DefaultTab), Budget.TotalAmount, Decimals, false);
}

bool has_hand_edited_rows(const ProposalBudget& Budget) {
  if (Budget.Lines.empty()) return false;
  // Rows without a template name behind them count as edited, whatever their amounts.
  if (Budget.SourceTemplateName.isEmpty()) return true;
  const double Total = Budget.TotalAmount.to_double();
  // Grows with the total, because a rounded percentage is worth more money in a larger budget:
  // 5,000,000 allows a deviation of at least 5.
  const double Tolerance = std::max(AMOUNT_EPSILON.to_double(), Total * 0.000001);
  for (const BudgetLinePtr& Line : Budget.Lines) {
    const double Expected = Total * Line->Percent / 100.0;
    if (std::abs(Line->Amount.to_double() - Expected) > Tolerance) return true;
  }
  return false;
}

}  // namespace budget

}  // namespace qz
