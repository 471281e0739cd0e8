#pragma once

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "models/budget.h"

class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPushButton;

namespace qz {

// What opening a template row asks for: no template, the current budget unchanged (the row of
// an applied template deleted since, or of a template not yet stored), or the template with
// that id. KEEP_CURRENT is its own kind, so it can never be taken for an id.
struct TemplateOpen {
  enum class Kind { NoTemplate, KeepCurrent, Template };
  Kind Choice = Kind::NoTemplate;
  std::int64_t TemplateId = 0;
  static TemplateOpen keep_current() { return {Kind::KeepCurrent, 0}; }
  static TemplateOpen of(std::int64_t Id) { return {Kind::Template, Id}; }
  bool operator==(const TemplateOpen&) const = default;
};
// Printed as "KEEP_CURRENT", "NoTemplate" or the template id.
void PrintTo(const TemplateOpen& Choice, std::ostream* Out);

namespace budget_panel {

inline const TemplateOpen KEEP_CURRENT = TemplateOpen::keep_current();
inline constexpr const char* INSERT_LABEL = "⤓ Insert into Budget section";
inline constexpr const char* OPEN_HINT_TEXT = "Double-click a template to open the Budget Editor.";
inline constexpr const char* NO_TEMPLATE_LABEL = "— None —";
inline constexpr const char* DELETED_TEXT = "deleted";
inline constexpr int TEMPLATE_ID_ROLE = Qt::UserRole;
inline constexpr int TEMPLATE_NAME_ROLE = Qt::UserRole + 1;
// The amount editor's maximum: a typed amount above it reads as no amount.
inline constexpr double MAX_AMOUNT = 1e15;

// An amount the writer typed, whatever grouping, decimal mark, symbol or code it carries: the
// digits (of any script) and the separators "." and "," are kept, everything else (minus signs
// too) is dropped; the last separator is the decimal point only when one or two digits follow
// it, otherwise every separator is grouping. No value for text without a readable amount, for a
// digit that is not a decimal digit (a superscript) and above MAX_AMOUNT.
std::optional<double> parse_amount(const QString& Text);
// The first amount of a text that may hold several ("USD 10,000 – 50,000", "Up to €50,000 for
// 2 years"): parse_amount of the first run of digits and separators, a single blank between
// two digits counting as grouping ("1 000 000").
std::optional<double> parse_first_amount(const QString& Text);

}  // namespace budget_panel

// The Budget tab: the organisation's templates with what each comes to on the proposal's
// grant total, the grant total box and the insert action. It changes no budget itself: every
// request leaves it as a signal to its owner.
class BudgetPanel : public QWidget {
  Q_OBJECT
 public:
  explicit BudgetPanel(QWidget* Parent = nullptr);
  ~BudgetPanel() override;
  // Lists Templates in the given order and makes the row of the applied template (named
  // SelectedName) current; a name no longer among them gets a greyed "deleted" row at the end.
  void set_templates(const std::vector<BudgetTemplate>& Templates, const QString& SelectedName = {});
  // Shows Budget's total in the box (unless the writer is typing there) and each template's
  // amount on it; enables the insert action when the budget has rows.
  void set_budget(const std::optional<ProposalBudget>& Budget, const std::function<QString(double)>& FormatCurrency);
  void set_enabled_for_proposal(bool HasOpenProposal);

  QPointer<QListWidget> template_list;
  QLabel* hint_label = nullptr;
  QLineEdit* total_input = nullptr;
  QPushButton* insert_button = nullptr;

 Q_SIGNALS:
  void TemplateOpenRequested(const qz::TemplateOpen& Choice);
  void TotalEdited(double Amount);
  void InsertRequested();

 private:
  void build_ui();
  void render_template_list();
  QListWidgetItem* add_template_row(const QString& Name, std::optional<std::int64_t> TemplateId,
                                    const QString& TotalText, bool IsDeleted);
  QString template_total_text(const BudgetTemplate& Template) const;
  void select_applied_template();
  // Gives each row's labels the colours of the background they are drawn on: the selection's
  // text colour on the selected row, their own colours on the others.
  void refresh_row_colors();
  bool is_single_click_activation() const;
  void on_template_activated(QListWidgetItem* Item);
  void on_template_double_clicked(QListWidgetItem* Item);
  void on_template_open(QListWidgetItem* Item);
  void on_total_edited();

  std::optional<ProposalBudget> budget_;
  std::function<QString(double)> format_currency_;
  std::vector<BudgetTemplate> templates_;
  QString selected_template_name_;
};

}  // namespace qz
