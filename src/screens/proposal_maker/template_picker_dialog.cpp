/*
 * Lets the user pick a template and what to do with it, previewing its sections beside the list.
 * The templates are read once in the constructor, and a list row is an index into that copy. Each
 * change of row runs show_structure, which refills the preview and sets the buttons; a click on an
 * action button runs choose, which stores the template's id and the action and accepts the dialog.
 * A plan function adds the apply button and marks which sections the current proposal already has.
 */
#include "screens/proposal_maker/template_picker_dialog.h"

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "repositories/proposal_template_repository.h"
#include "services/template_document.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TemplatePickerDialog::TemplatePickerDialog(const ProposalTemplateRepository& Repository, QWidget* Parent,
                                           TemplatePlanFunction PlanForCurrent)
    : QDialog(Parent), templates_(Repository.list_templates()), plan_for_current_(std::move(PlanForCurrent)) {
  setWindowTitle(QStringLiteral("Templates"));
  setModal(true);
  resize(760, 520);
  auto* Layout = new QVBoxLayout(this);
  auto* Lists = new QHBoxLayout();
  template_list = new QListWidget(this);
  template_list->setObjectName(QStringLiteral("TemplatePickerList"));
  // Items are added in the order of templates_, unsorted, because choose and show_structure use
  // the row as its index.
  for (const ProposalTemplate& Template : templates_) template_list->addItem(Template.Name);
  structure_list = new QListWidget(this);
  structure_list->setObjectName(QStringLiteral("TemplatePickerStructure"));
  Lists->addWidget(template_list, 1);
  Lists->addWidget(structure_list, 1);
  Layout->addLayout(Lists, 1);
  structure_summary = new QLabel(this);
  structure_summary->setWordWrap(true);
  Layout->addWidget(structure_summary);

  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  auto* Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  new_button = new QPushButton(QStringLiteral("Start new proposal"), this);
  Buttons->addWidget(Cancel);
  Buttons->addWidget(new_button);
  // The apply button is made only with a plan function, so its later uses check for null first.
  if (plan_for_current_) {
    apply_button = new QPushButton(QStringLiteral("Apply to this proposal"), this);
    Buttons->addWidget(apply_button);
  }
  Layout->addLayout(Buttons);

  qz::connect(Cancel, &QPushButton::clicked, this, [this] { reject(); });
  qz::connect(new_button, &QPushButton::clicked, this,
              [this] { choose(template_list->currentRow(), QString::fromLatin1(ACTION_NEW)); });
  if (apply_button != nullptr) {
    qz::connect(apply_button, &QPushButton::clicked, this,
                [this] { choose(template_list->currentRow(), QString::fromLatin1(ACTION_APPLY)); });
  }
  // Connected before the first row is selected below, so that selection already fills the preview.
  qz::connect(template_list, &QListWidget::currentRowChanged, this, [this](int Row) { show_structure(Row); });
  if (!templates_.isEmpty()) template_list->setCurrentRow(0);
}

void TemplatePickerDialog::choose(int Row, const QString& Action) {
  // currentRow() is -1 when nothing is selected; the click then does nothing and the dialog stays
  // open.
  if (Row < 0 || Row >= templates_.size()) return;
  selected_template_id_ = templates_[Row].Id;
  selected_action_ = Action;
  accept();
}

void TemplatePickerDialog::show_structure(int Row) {
  structure_list->clear();
  structure_summary->clear();
  const bool HasTemplate = Row >= 0 && Row < templates_.size();
  new_button->setEnabled(HasTemplate);
  if (apply_button != nullptr) apply_button->setEnabled(HasTemplate);
  if (!HasTemplate) return;
  const ProposalTemplate& Template = templates_[Row];
  // Keyed by the section's number counted from 1, hence the loop from 1 and the Index - 1 into
  // Sections. A number absent from the plan counts as a section to be added.
  const QMap<int, bool> Plan = plan_for_current_ ? plan_for_current_(Template) : QMap<int, bool>();
  int Kept = 0;
  for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
    QString Line = template_document::section_heading_text(Template, Index, Template.Sections[Index - 1]);
    if (plan_for_current_) {
      const bool IsPresent = Plan.value(Index, false);
      Kept += IsPresent ? 1 : 0;
      Line = (IsPresent ? QStringLiteral("\u2713 ") : QStringLiteral("+ ")) + Line;
    }
    structure_list->addItem(Line);
  }
  if (plan_for_current_) {
    // With five sections and a plan true for 1 and 3, Kept is 2 and the text gives 2 present and 3
    // to be added.
    structure_summary->setText(QStringLiteral("%1 section(s) already in your proposal, %2 to be added")
                                   .arg(Kept)
                                   .arg(Template.Sections.size() - Kept));
  }
}

}  // namespace qz
