#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/answer_snippet.h"
#include "models/budget.h"
#include "screens/proposal_maker/widgets.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace qz {

class AnswerRepository;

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
inline constexpr const char* MANAGE_LINK_LABEL = "📚 Manage Library…";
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

// The Answers tab: the answers for the section under the caret, the others behind a heading.
class AnswerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AnswerPanel(QWidget* Parent = nullptr);
  void render_snippets(const std::vector<AnswerSnippet>& Matching, const std::vector<AnswerSnippet>& Others,
                       const QString& SectionName);
  // The search text without surrounding white space.
  QString search_text() const;
  QLineEdit* search_field = nullptr;
  QWidget* list_container = nullptr;
  QPushButton* manage_button = nullptr;
  // The Insert buttons of the rows drawn, in order, by answer id (for checks).
  std::vector<std::pair<std::int64_t, QPushButton*>> insert_buttons;

 Q_SIGNALS:
  void InsertRequested(int SnippetId);
  void EditRequested(int SnippetId);
  void ManageRequested();
  void SearchChanged(const QString& Text);

 private:
  QVBoxLayout* list_layout_ = nullptr;
};

// The modal Answer Library in its least form: the organisation's answers, a new answer made from
// CreateWithHtml, and (with CanInsert) an insert action that closes it.
class AnswerLibraryDialog : public QDialog {
  Q_OBJECT
 public:
  AnswerLibraryDialog(const AnswerRepository& Repository, const QString& OrganizationId, QWidget* Parent = nullptr,
                      bool CanInsert = false, const QString& SectionName = {}, const QString& CreateWithHtml = {},
                      std::optional<std::int64_t> SelectSnippetId = std::nullopt);
  std::optional<AnswerSnippet> inserted_snippet;
  QListWidget* snippet_list = nullptr;
  QLineEdit* label_input = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* insert_button = nullptr;
  // The answer being created from CreateWithHtml, saved by Save.
  std::optional<AnswerSnippet> draft;
  void reload();
  void save_draft();
  void insert_selected();

 Q_SIGNALS:
  void SnippetsChanged();

 private:
  const AnswerRepository& repository_;
  QString organization_id_;
};

}  // namespace qz
