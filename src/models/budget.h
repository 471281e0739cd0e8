#pragma once

#include <QString>
#include <QStringList>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "errors.h"

namespace qz {

// An exact amount of money in thousandths of the currency unit. Currencies have 0, 2 or 3
// decimals, so every amount the budget holds is a whole number of thousandths and sums of
// amounts never drift. Products and quotients are taken in double and become Money only through
// from_double, one rounding to the currency's decimals.
struct Money {
  std::int64_t Thousandths = 0;

  static constexpr Money of_thousandths(std::int64_t T) { return Money{T}; }
  // Value rounded (ties to even on its exact binary value) to Decimals places, 0 to 3.
  static Money from_double(double Value, int Decimals = 3);
  // The nearest double, for display, spin boxes and the store's REAL columns.
  double to_double() const { return double(Thousandths) / 1000.0; }

  Money operator+(Money O) const { return Money{Thousandths + O.Thousandths}; }
  Money operator-(Money O) const { return Money{Thousandths - O.Thousandths}; }
  Money operator-() const { return Money{-Thousandths}; }
  Money& operator+=(Money O) { Thousandths += O.Thousandths; return *this; }
  Money& operator-=(Money O) { Thousandths -= O.Thousandths; return *this; }
  Money abs() const { return Money{Thousandths < 0 ? -Thousandths : Thousandths}; }
  auto operator<=>(const Money&) const = default;
};

namespace budget {
// Decimal places of every budget percentage.
inline constexpr int PERCENT_DECIMALS = 1;
// An amount difference below this counts as none (0.005).
inline constexpr Money AMOUNT_EPSILON = Money::of_thousandths(5);
// The tab of a row given no other; the tab a template is applied to.
inline constexpr const char* DEFAULT_SECTION_TAB = "Budget";
}  // namespace budget

// An edit of a locked row, refused before anything changes.
QZ_DECLARE_ERROR(LockedRowError, UserError);
inline constexpr const char* LOCKED_ROW_MESSAGE = "This row is locked. Unlock it to change its amount.";

// One category against a proposal's total. Amount is the truth; Percent is its share of the
// budget's whole total (sub-categories included), rounded to one decimal.
struct ProposalBudgetLine {
  std::optional<std::int64_t> Id;
  std::optional<std::int64_t> BudgetId;
  QString Name;
  Money Amount;
  double Percent = 0;
  bool IsLocked = false;
  std::optional<std::int64_t> ParentId;
  QString SectionTab = QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  int SortOrder = 0;
  // In-memory links (never stored): a row read from the store has LocalId = Id and
  // ParentLocalId = ParentId; 0 means none.
  std::int64_t LocalId = 0;
  std::int64_t ParentLocalId = 0;
  bool operator==(const ProposalBudgetLine&) const = default;
};
using BudgetLine = ProposalBudgetLine;
using BudgetLinePtr = std::shared_ptr<ProposalBudgetLine>;
// Rows by identity: the budget's own row objects.
using BudgetLines = std::vector<BudgetLinePtr>;

// A new row holding Line's values.
BudgetLinePtr make_line(ProposalBudgetLine Line = {});

// The budget of one proposal: its lines over every section tab, the grant total and the currency.
// Copying a budget copies every row, so a copy shares no row with its original.
struct ProposalBudget {
  std::optional<std::int64_t> Id;
  std::optional<std::int64_t> ProposalId;
  Money TotalAmount;
  QString CurrencyCode;
  // The name of the template the rows were last seeded from; provenance only.
  QString SourceTemplateName;
  QString CreatedAt;
  QString UpdatedAt;
  BudgetLines Lines;

  ProposalBudget() = default;
  ProposalBudget(const ProposalBudget& Other);
  ProposalBudget& operator=(const ProposalBudget& Other);
  ProposalBudget(ProposalBudget&&) noexcept = default;
  ProposalBudget& operator=(ProposalBudget&&) noexcept = default;

  // The distinct tabs in order of first appearance; the default tab alone for a budget without rows.
  QStringList section_tabs() const;
  BudgetLines lines_in_tab(const QString& SectionTab) const;
  // The rows without a parent, in Lines order. Without a tab, every tab.
  BudgetLines top_level_lines(const std::optional<QString>& SectionTab = std::nullopt) const;
  BudgetLines children_of(const ProposalBudgetLine& Parent) const;
  Money allocated_amount(const std::optional<QString>& SectionTab = std::nullopt) const;
  Money unallocated_amount(const std::optional<QString>& SectionTab = std::nullopt) const;
  double allocated_percent(const std::optional<QString>& SectionTab = std::nullopt) const;
  double unallocated_percent(const std::optional<QString>& SectionTab = std::nullopt) const;
  bool is_fully_allocated(const std::optional<QString>& SectionTab = std::nullopt) const;
  bool is_over_allocated(const std::optional<QString>& SectionTab = std::nullopt) const;
  // No lines and a total of 0 or less.
  bool is_empty() const { return Lines.empty() && TotalAmount <= Money{}; }
  // Equal values, row by row.
  bool operator==(const ProposalBudget& Other) const;
};

// One row of a budget template: a name and a default share, never an amount.
struct BudgetTemplateCategory {
  std::optional<std::int64_t> Id;
  std::optional<std::int64_t> TemplateId;
  QString Name;
  double DefaultPercent = 0;
  bool IsLocked = false;
  int SortOrder = 0;
  bool operator==(const BudgetTemplateCategory&) const = default;
};

// A reusable category structure of one organisation.
struct BudgetTemplate {
  std::optional<std::int64_t> Id;
  QString OrganizationId;
  QString Name;
  QString CreatedAt;
  QString UpdatedAt;
  QString LastUsedAt;
  std::vector<BudgetTemplateCategory> Categories;
  // The sum of the default shares, to one decimal; may be under, at or over 100.
  double total_percent() const;
  bool operator==(const BudgetTemplate&) const = default;
};

namespace budget {

// One more than the largest LocalId of the budget's rows; 1 for none.
std::int64_t next_local_id(const ProposalBudget& Budget);

// ---- Arithmetic: every amount is rounded once, here, and percentages follow the amounts. ----

// Amount rounded to Decimals digits, ties to even on the exact binary value.
Money round_amount(double Amount, int Decimals);
// Amount as a percentage of Total to one decimal; 0 for a total of 0 or less.
double percent_of(Money Amount, Money Total);
// Every row's Percent from its Amount against Total; nothing changes for a total of 0 or less.
void recompute_percentages(const BudgetLines& Lines, Money Total);
// Every parent's Amount becomes the sum of its sub-rows; then every Percent against the total.
void roll_up_parent_amounts(ProposalBudget& Budget);
// Rounds every amount and puts a rounding remainder of at most one minor unit per row on the
// largest unlocked row (any row when all are locked and IsLockIgnored).
void settle_rounding(const BudgetLines& Lines, Money Total, int Decimals, bool IsLockIgnored = false);
// Target's amount becomes NewAmount (never below 0); with IsRedistributed the difference is
// spread over the other unlocked rows by their amounts. A locked Target raises LockedRowError.
void set_line_amount(const BudgetLines& Lines, const BudgetLinePtr& Target, double NewAmount, Money Total,
                     int Decimals, bool IsRedistributed = true);
// The same by a percentage of Total (rounded to one decimal, never below 0, no upper bound).
void set_line_percent(const BudgetLines& Lines, const BudgetLinePtr& Target, double NewPercent, Money Total,
                      int Decimals, bool IsRedistributed = true);
// An edit of the top-level row Target among TopLevel (one tab's top-level rows) by amount, with
// the difference spread over the other unlocked top-level rows against the grant total. A parent
// holds the sum of its sub-rows, so what the spread gives or takes from a parent is handed on to
// its unlocked sub-rows, and a parent whose sub-rows are all locked keeps its amount as a locked
// row does: the family keeps the allocated total it had. A locked Target raises LockedRowError.
void set_top_level_amount(ProposalBudget& Budget, const BudgetLines& TopLevel, const BudgetLinePtr& Target,
                          double NewAmount, int Decimals);
// The same by a percentage of the grant total (rounded to one decimal, never below 0).
void set_top_level_percent(ProposalBudget& Budget, const BudgetLines& TopLevel, const BudgetLinePtr& Target,
                           double NewPercent, int Decimals);
// The total becomes NewTotal (never below 0) and every row, locked ones and sub-rows included,
// keeps its percentage.
void rescale_to_total(ProposalBudget& Budget, double NewTotal, int Decimals);
// Every row of every tab goes; one row per category at its default share of the budget's total
// takes their place in the default tab and SourceTemplateName becomes the template's name. With
// no template the budget goes back to no template and no rows.
void apply_template_to_budget(ProposalBudget& Budget, const std::optional<BudgetTemplate>& Template, int Decimals);
// Whether applying a template again would throw away edits made by hand.
bool has_hand_edited_rows(const ProposalBudget& Budget);

}  // namespace budget

}  // namespace qz
