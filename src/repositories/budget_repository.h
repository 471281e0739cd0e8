#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/budget.h"

namespace qz {

// The store of the proposals' budgets (proposal_budgets and their lines) and of the
// organisations' budget templates.
class BudgetRepository {
 public:
  // Without a path the preferences' database; creates the folder and the budget tables.
  explicit BudgetRepository(const std::optional<QString>& Path = std::nullopt);
  const QString DbPath;
  // The stored budget of the proposal with its lines in their order; none when none is stored.
  // Each line's LocalId is its Id and its ParentLocalId its ParentId (0 for none).
  std::optional<ProposalBudget> get_budget_for_proposal(std::int64_t ProposalId) const;
  std::optional<ProposalBudget> get_for_proposal(std::int64_t ProposalId) const {
    return get_budget_for_proposal(ProposalId);
  }
  // Inserts or updates the one budget row of Budget.ProposalId and rewrites its lines whole,
  // re-linking sub-categories to their parents by ParentLocalId; sets the ids on Budget.
  void save_budget(ProposalBudget& Budget) const;
  // The organisation's templates with their categories, most recently used first, then by name
  // ignoring case.
  std::vector<BudgetTemplate> list_templates(const QString& OrganizationId) const;
  std::optional<BudgetTemplate> get_template(std::int64_t TemplateId) const;
  // Stores Template with its categories (rewritten whole) and sets its ids.
  void save_template(BudgetTemplate& Template) const;
  // The template's last-used time becomes now.
  void mark_template_used(std::int64_t TemplateId) const;
};

}  // namespace qz
