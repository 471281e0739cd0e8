#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/budget.h"
#include "screens/proposal_maker/widgets.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace qz {

// What opening a template row asks for: no template, the current budget unchanged (the row of
// an applied template deleted since), or the template with that id.
struct TemplateOpen {
  enum class Kind { NoTemplate, KeepCurrent, Template };
  Kind Choice = Kind::NoTemplate;
  std::int64_t TemplateId = 0;
  static TemplateOpen keep_current() { return {Kind::KeepCurrent, 0}; }
  static TemplateOpen of(std::int64_t Id) { return {Kind::Template, Id}; }
  bool operator==(const TemplateOpen&) const = default;
};

namespace side_panels {
inline constexpr const char* INSERT_BUDGET_LABEL = "⤓ Insert into Budget section";
// An amount the writer typed: digits, separators and the sign kept; the last separator is the
// decimal point only when one or two digits follow it. None for text without a number.
std::optional<double> parse_amount(const QString& Text);
}  // namespace side_panels

// The Budget tab: the organisation's templates, the grant total and the insert action.
class BudgetPanel : public QWidget {
  Q_OBJECT
 public:
  explicit BudgetPanel(QWidget* Parent = nullptr);
  // Lists Templates and marks the one named SelectedName; a name no longer among them is listed
  // as deleted, in grey.
  void set_templates(const std::vector<BudgetTemplate>& Templates, const QString& SelectedName);
  // The total in the Total box and each template's amount on it.
  void set_budget(const std::optional<ProposalBudget>& Budget, const std::function<QString(double)>& FormatCurrency);
  void set_enabled_for_proposal(bool HasOpenProposal);
  QListWidget* template_list = nullptr;
  QLineEdit* total_input = nullptr;
  QPushButton* insert_button = nullptr;

 Q_SIGNALS:
  void TemplateOpenRequested(const qz::TemplateOpen& Choice);
  void TotalEdited(double Amount);
  void InsertRequested();

 private:
  void on_total_edited();
  void open_row(int Row);
  std::vector<BudgetTemplate> templates_;
  QString shown_total_;
  std::optional<double> total_;
};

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
