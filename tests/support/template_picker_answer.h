#pragma once

// Answers the proposal maker's template picker as a writer would: picks the template with an Id
// in the list and takes the action's button, or cancels. The screen opens the picker through the
// current prompter, so a test that sets this one reaches a new proposal from a template and a
// template applied to the open one as the Templates button does.

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include "core/qt_connect.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/template_guidance.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "widgets/prompter.h"

namespace qz::test {

class TemplatePickerAnswer : public Prompter {
 public:
  // The template to pick (empty cancels) and TemplatePickerDialog::ACTION_NEW or ACTION_APPLY.
  QString TemplateId;
  QString Action;
  // Hands the picker's results back without its list or buttons: an Id the list does not hold,
  // or the apply action while the picker offers none (nothing open). The screen reads only the
  // results, so it is handed what no click could choose.
  bool IsAnsweredDirectly = false;
  // What the last run saw: how many runs, whether the picker offered a separate new-proposal
  // button beside applying, and the chosen template's structure preview, line by line.
  int Runs = 0;
  bool HadApplyButton = false;
  QStringList Structure;

  int exec_dialog(QDialog& Dialog) override {
    ++Runs;
    auto* Picker = qobject_cast<TemplatePickerDialog*>(&Dialog);
    if (Picker == nullptr || TemplateId.isEmpty()) return QDialog::Rejected;
    HadApplyButton = Picker->new_button != nullptr;
    if (IsAnsweredDirectly) {
      Picker->selected_template_id = TemplateId;
      Picker->selected_action = Action;
      return QDialog::Accepted;
    }
    for (int Row = 0; Row < Picker->template_list->count(); ++Row) {
      QListWidgetItem* Item = Picker->template_list->item(Row);
      if (Item->data(Qt::UserRole).toString() != TemplateId) continue;
      Picker->template_list->setCurrentRow(Row);
      Structure = Picker->structure_label->text().split(QStringLiteral("<br>"));
      if (Action == QLatin1String(TemplatePickerDialog::ACTION_APPLY)) {
        Picker->on_primary_clicked();
      } else {
        Picker->on_use_clicked();
      }
      return Picker->result();
    }
    return QDialog::Rejected;
  }
};

// The guidance the open proposal's template gives SectionName in the shipped catalogue, read as a
// draft reads it.
inline QString open_template_guidance(const OpenProposal& Open, const QString& SectionName) {
  return qz::template_guidance::for_section(ProposalTemplateRepository(),
                                            Open.record() ? Open.record()->TemplateId : QString(), SectionName);
}

// An application of a template is under way while its busy cursor is up.
inline bool is_template_being_applied() {
  return QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

}  // namespace qz::test
