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
  bool operator==(const ProposalBudget&) const = default;
};

}  // namespace qz
