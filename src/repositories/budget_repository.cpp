#include "repositories/budget_repository.h"

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"

namespace qz {

BudgetRepository::BudgetRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_budget_store_schema)) {}

std::optional<ProposalBudget> BudgetRepository::get_for_proposal(std::int64_t ProposalId) const {
  std::optional<ProposalBudget> Budget = store_access::select_one(
      DbPath, QStringLiteral("SELECT Id, ProposalId, TotalAmount, CurrencyCode FROM proposal_budgets WHERE ProposalId = ?"),
      {db::Value(qlonglong(ProposalId))}, [](const db::Statement& Row) {
        ProposalBudget B;
        B.Id = Row.integer(QStringLiteral("Id"));
        B.ProposalId = Row.integer(QStringLiteral("ProposalId"));
        B.TotalAmount = Row.optional_real(QStringLiteral("TotalAmount")).value_or(0);
        B.CurrencyCode = Row.text(QStringLiteral("CurrencyCode"));
        return B;
      });
  if (!Budget) return std::nullopt;
  Budget->Lines = store_access::select_all(
      DbPath,
      QStringLiteral("SELECT Id, Name, Amount, Percent FROM proposal_budget_lines WHERE BudgetId = ? ORDER BY SortOrder, Id"),
      {db::Value(qlonglong(*Budget->Id))}, [](const db::Statement& Row) {
        BudgetLine Line;
        Line.Id = Row.integer(QStringLiteral("Id"));
        Line.Name = Row.text(QStringLiteral("Name"));
        Line.Amount = Row.optional_real(QStringLiteral("Amount")).value_or(0);
        Line.Percent = Row.optional_real(QStringLiteral("Percent")).value_or(0);
        return Line;
      });
  return Budget;
}

}  // namespace qz
