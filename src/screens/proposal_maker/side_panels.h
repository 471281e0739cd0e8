#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/budget.h"
#include "screens/proposal_maker/budget_panel.h"
#include "screens/proposal_maker/widgets.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace qz {

// The modal Budget Editor in its least form: the rows of the budget it is given (name and
// amount), a row can be added; OK hands the edited budget back. It writes neither the database
// nor the document.
class BudgetEditorDialog : public QDialog {
  Q_OBJECT
 public:
  BudgetEditorDialog(ProposalBudget Budget, std::vector<BudgetTemplate> Templates, int Decimals,
                     QWidget* Parent = nullptr);
  // The edited budget: the rows as the table holds them, rounded, percentages recomputed.
  ProposalBudget budget() const;
  QTableWidget* table = nullptr;
  void add_row(const QString& Name = {}, double Amount = 0);

 private:
  ProposalBudget budget_;
  int decimals_ = 2;
};

}  // namespace qz
