// The screen's public face that its parts carry out: what the main window and the checks call.
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"

namespace qz {

// ---- The right panel.
void ZozozuviVazazScreen::set_tab_label(int Index, const QString& Label) { right_panel_->set_tab_label(Index, Label); }
QStringList ZozozuviVazazScreen::tab_labels() const { return right_panel_->tab_labels(); }
QList<int> ZozozuviVazazScreen::default_split_sizes(int Total) const {
  return right_panel_->default_split_sizes(Total);
}
void ZozozuviVazazScreen::expand_right_panel(std::optional<int> TabIndex) {
  right_panel_->expand_right_panel(TabIndex);
}
void ZozozuviVazazScreen::collapse_right_panel(bool IsRemembered) { right_panel_->collapse_right_panel(IsRemembered); }
void ZozozuviVazazScreen::toggle_right_panel() { right_panel_->toggle_right_panel(); }

// ---- Zoom.
void ZozozuviVazazScreen::zoom_in() { sheet_->zoom_in(); }
void ZozozuviVazazScreen::zoom_out() { sheet_->zoom_out(); }

// ---- Versions, templates and import.
void ZozozuviVazazScreen::create_version(const QString& Label, const QString& Trigger, bool IsManual, bool IsPinned) {
  open_.create_version(Label, Trigger, IsManual, IsPinned);
}

bool ZozozuviVazazScreen::open_template_picker() { return templates_->open_template_picker(); }

bool ZozozuviVazazScreen::open_from_template(const QString& TemplateId) {
  return templates_->open_from_template(TemplateId);
}

bool ZozozuviVazazScreen::apply_template_to_current(const QString& TemplateId) {
  return templates_->apply_template_to_current(TemplateId);
}

bool ZozozuviVazazScreen::import_existing_proposal() { return import_workflow_->import_existing_proposal(); }
bool ZozozuviVazazScreen::is_importing() const { return import_workflow_->is_importing(); }
import_output_check::DocumentCheck ZozozuviVazazScreen::check_import_output() {
  return import_workflow_->check_import_output();
}

}  // namespace qz
