#pragma once

#include "models/proposal_template.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace qz {

class ProposalTemplateRepository;

// For a template: each section index (from 1) and whether the open proposal already has it.
using TemplatePlanFunction = std::function<QMap<int, bool>(const ProposalTemplate&)>;

// The modal list of catalogue templates by name, with the chosen template's structure, and two
// ways out: start a new proposal from it, or (only when the open proposal's plan is offered)
// apply it to the open proposal. Creating it reads the catalogue; it throws
// TemplateCatalogueError when the catalogue cannot be read.
class TemplatePickerDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* ACTION_NEW = "new";
  static constexpr const char* ACTION_APPLY = "apply";

  TemplatePickerDialog(const ProposalTemplateRepository& Repository, QWidget* Parent = nullptr,
                       TemplatePlanFunction PlanForCurrent = {});

  // The Id of the chosen template; empty when none was chosen.
  const QString& selected_template_id() const { return selected_template_id_; }
  // ACTION_NEW or ACTION_APPLY once a template was chosen; empty before.
  const QString& selected_action() const { return selected_action_; }
  // Chooses the template at Row with Action and accepts, as the two buttons do.
  void choose(int Row, const QString& Action);

  QListWidget* template_list = nullptr;
  QListWidget* structure_list = nullptr;
  QLabel* structure_summary = nullptr;
  QPushButton* new_button = nullptr;
  QPushButton* apply_button = nullptr;

 private:
  void show_structure(int Row);

  QList<ProposalTemplate> templates_;
  TemplatePlanFunction plan_for_current_;
  QString selected_template_id_;
  QString selected_action_;
};

}  // namespace qz
