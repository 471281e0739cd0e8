#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz {

// One line of a proposal's budget.
struct BudgetLine {
  std::optional<std::int64_t> Id;
  QString Name;
  double Amount = 0;
  double Percent = 0;
  // A sub-category names its parent by stored id or by in-memory link id (0: none).
  std::optional<std::int64_t> ParentId;
  int ParentLocalId = 0;
  // The donor's split of the budget the line belongs to ("Year 1", "Co-funding").
  QString SectionTab = QStringLiteral("Budget");
  bool has_parent() const { return ParentId.has_value() || ParentLocalId != 0; }
  bool operator==(const BudgetLine&) const = default;
};

// The budget of one proposal: its lines, the grant total and the currency.
struct ProposalBudget {
  std::optional<std::int64_t> Id;
  std::int64_t ProposalId = 0;
  double TotalAmount = 0;
  QString CurrencyCode;
  std::vector<BudgetLine> Lines;
  // No lines and a total of 0 or less.
  bool is_empty() const { return Lines.empty() && TotalAmount <= 0; }
  // The lines without a parent, of one tab or (no tab) of the whole budget, in stored order.
  std::vector<BudgetLine> top_level_lines(const std::optional<QString>& SectionTab = std::nullopt) const {
    std::vector<BudgetLine> Top;
    for (const BudgetLine& Line : Lines) {
      if (!Line.has_parent() && (!SectionTab || Line.SectionTab == *SectionTab)) Top.push_back(Line);
    }
    return Top;
  }
  bool operator==(const ProposalBudget&) const = default;
};

}  // namespace qz
