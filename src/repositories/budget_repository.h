#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "models/budget.h"

namespace qz {

// The store of the proposals' budgets (proposal_budgets and their lines).
class BudgetRepository {
 public:
  // Without a path the preferences' database; creates the folder and the budget tables.
  explicit BudgetRepository(const std::optional<QString>& Path = std::nullopt);
  const QString DbPath;
  // The stored budget of the proposal with its lines in their order; none when none is stored.
  std::optional<ProposalBudget> get_for_proposal(std::int64_t ProposalId) const;
};

}  // namespace qz
