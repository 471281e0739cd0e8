#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qz {

namespace budget {
// Decimal places of every budget percentage.
inline constexpr int PERCENT_DECIMALS = 1;
// An amount difference below this counts as none.
inline constexpr double AMOUNT_EPSILON = 0.005;
// The tab of a row given no other; the tab a template is applied to.
inline constexpr const char* DEFAULT_SECTION_TAB = "Budget";
}  // namespace budget

// One category against a proposal's total. Amount is the truth; Percent is its share of the
// budget's whole total, rounded to one decimal.
struct ProposalBudgetLine {
  std::optional<std::int64_t> Id;
  QString Name;
  double Amount = 0;
  double Percent = 0;
  bool IsLocked = false;
  std::optional<std::int64_t> ParentId;
  QString SectionTab = QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  int SortOrder = 0;
  std::optional<std::int64_t> BudgetId;
  // In-memory links (never stored): a row read from the store has LocalId = Id and
  // ParentLocalId = ParentId; 0 means none.
  std::int64_t LocalId = 0;
  std::int64_t ParentLocalId = 0;
  bool operator==(const ProposalBudgetLine&) const = default;
};
using BudgetLine = ProposalBudgetLine;

// The budget of one proposal: its lines over every section tab, the grant total and the currency.
struct ProposalBudget {
  std::optional<std::int64_t> Id;
  std::int64_t ProposalId = 0;
  double TotalAmount = 0;
  QString CurrencyCode;
  // The name of the template the rows were last seeded from; provenance only.
  QString SourceTemplateName;
  std::vector<ProposalBudgetLine> Lines;
  QString CreatedAt;
  QString UpdatedAt;

  // The distinct tabs in order of first appearance; the default tab alone for a budget without rows.
  QStringList section_tabs() const;
  // Pointers into Lines (the budget's own rows), in Lines order. Without a tab, every tab.
  std::vector<const ProposalBudgetLine*> top_level_lines(const std::optional<QString>& SectionTab = std::nullopt) const;
  std::vector<ProposalBudgetLine*> top_level_lines_mut(const std::optional<QString>& SectionTab = std::nullopt);
  std::vector<const ProposalBudgetLine*> children_of(const ProposalBudgetLine& Parent) const;
  std::vector<ProposalBudgetLine*> children_of_mut(const ProposalBudgetLine& Parent);
  double allocated_amount(const std::optional<QString>& SectionTab = std::nullopt) const;
  double unallocated_amount(const std::optional<QString>& SectionTab = std::nullopt) const;
  double allocated_percent(const std::optional<QString>& SectionTab = std::nullopt) const;
  double unallocated_percent(const std::optional<QString>& SectionTab = std::nullopt) const;
  bool is_fully_allocated(const std::optional<QString>& SectionTab = std::nullopt) const;
  bool is_over_allocated(const std::optional<QString>& SectionTab = std::nullopt) const;
  // No lines and a total of 0 or less.
  bool is_empty() const { return Lines.empty() && TotalAmount <= 0; }
  bool operator==(const ProposalBudget&) const = default;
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
  bool operator==(const BudgetTemplate&) const = default;
};

}  // namespace qz
