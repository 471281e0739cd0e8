/*
 * Builds budget lines and whole budgets from plain numbers, then reads amounts or percents back as
 * vectors that a test can compare with a literal list.
 */
#pragma once

#include <QString>
#include <vector>

#include "models/budget.h"

// Budget rows for tests, written the way the examples read: amounts as decimals.
namespace qz::test::budget_rows {

inline Money money(double Amount) { return Money::from_double(Amount); }

// Amount and Percent are filled in separately, neither worked out from the other: row("A", 50)
// passes on Percent 0.
inline BudgetLinePtr row(const QString& Name, double Amount, double Percent = 0, std::int64_t LocalId = 0,
                         std::int64_t ParentLocalId = 0, const QString& Tab = QStringLiteral("Budget")) {
  ProposalBudgetLine L;
  L.Name = Name;
  L.Amount = money(Amount);
  L.Percent = Percent;
  L.LocalId = LocalId;
  L.ParentLocalId = ParentLocalId;
  L.SectionTab = Tab;
  return make_line(L);
}

// Sets the flag on the line pointed to, not on a copy.
inline BudgetLinePtr locked(BudgetLinePtr Line) {
  Line->IsLocked = true;
  return Line;
}

// Total is taken as given, not summed from Lines.
inline ProposalBudget make_budget(double Total, BudgetLines Lines) {
  ProposalBudget B;
  B.TotalAmount = money(Total);
  B.Lines = std::move(Lines);
  return B;
}

// Keeps the order of Lines, parents and children alike; no pointer may be null.
inline std::vector<double> amounts(const BudgetLines& Lines) {
  std::vector<double> Out;
  for (const BudgetLinePtr& L : Lines) Out.push_back(L->Amount.to_double());
  return Out;
}

inline std::vector<double> percents(const BudgetLines& Lines) {
  std::vector<double> Out;
  for (const BudgetLinePtr& L : Lines) Out.push_back(L->Percent);
  return Out;
}

}  // namespace qz::test::budget_rows
