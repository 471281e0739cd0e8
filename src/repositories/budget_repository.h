#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "errors.h"
#include "models/budget.h"

namespace qz {

// Another template of the same organisation already has this name (ignoring ASCII case).
QZ_DECLARE_ERROR(DuplicateTemplateNameError, UserError);
// A template saved under an Id whose row is gone; nothing was written.
QZ_DECLARE_ERROR(BudgetTemplateNotFoundError, UserError);
// A budget saved under an Id whose row is gone; nothing was written.
QZ_DECLARE_ERROR(BudgetNotFoundError, UserError);

// The only reader and writer of the four budget tables: the organisations' budget templates with
// their categories and each proposal's one budget with its rows. Every operation opens its own
// connection and writes in one transaction.
class BudgetRepository {
 public:
  // Without a path the preferences' database; creates the folder and the budget tables.
  explicit BudgetRepository(const std::optional<QString>& Path = std::nullopt);
  const QString DbPath;

  // The templates of one organisation (of all without one), with their categories: most
  // recently used first, then by name ignoring case.
  std::vector<BudgetTemplate> list_templates(const std::optional<QString>& OrganizationId = std::nullopt) const;
  std::optional<BudgetTemplate> get_template(std::int64_t TemplateId) const;
  std::optional<BudgetTemplate> find_template_by_name(const QString& Name, const QString& OrganizationId) const;
  // Inserts (Id none) or updates the template, rewrites its categories in list order and returns
  // its Id; in memory only the Id changes. Raises DuplicateTemplateNameError, and
  // BudgetTemplateNotFoundError for an Id whose row is gone.
  std::int64_t save_template(BudgetTemplate& Template) const;
  void delete_template(std::int64_t TemplateId) const;
  // A copy of the stored template named NewName; none when the template is gone.
  std::optional<std::int64_t> duplicate_template(std::int64_t TemplateId, const QString& NewName) const;
  // The template's last-used time becomes now.
  void mark_template_used(std::int64_t TemplateId) const;

  // The stored budget of the proposal with its rows in order; each row's LocalId is its Id and
  // its ParentLocalId its ParentId (0 for none). None when none is stored.
  std::optional<ProposalBudget> get_budget_for_proposal(std::int64_t ProposalId) const;
  std::optional<ProposalBudget> get_for_proposal(std::int64_t ProposalId) const {
    return get_budget_for_proposal(ProposalId);
  }
  // Inserts or updates the proposal's one budget and rewrites its rows, linking sub-categories to
  // their parents by ParentLocalId; sets the ids on Budget and returns its Id. Raises
  // BudgetNotFoundError for an Id whose row is gone.
  std::int64_t save_budget(ProposalBudget& Budget) const;
  void delete_budget_for_proposal(std::int64_t ProposalId) const;
};

// What may be read of a BudgetRepository, and nothing that writes (its writes are const members,
// so even a const store writes): the open proposal hands its store out so and stays the one
// writer of the rows. A view reads through the store it is made from, which outlives it.
class BudgetReads {
 public:
  explicit BudgetReads(const BudgetRepository& Store) : DbPath(Store.DbPath), store_(Store) {}

  const QString& DbPath;

  std::vector<BudgetTemplate> list_templates(const std::optional<QString>& OrganizationId = std::nullopt) const {
    return store_.list_templates(OrganizationId);
  }
  std::optional<BudgetTemplate> get_template(std::int64_t TemplateId) const { return store_.get_template(TemplateId); }
  std::optional<BudgetTemplate> find_template_by_name(const QString& Name, const QString& OrganizationId) const {
    return store_.find_template_by_name(Name, OrganizationId);
  }
  std::optional<ProposalBudget> get_budget_for_proposal(std::int64_t ProposalId) const {
    return store_.get_budget_for_proposal(ProposalId);
  }
  std::optional<ProposalBudget> get_for_proposal(std::int64_t ProposalId) const {
    return store_.get_for_proposal(ProposalId);
  }

 private:
  const BudgetRepository& store_;
};

}  // namespace qz
