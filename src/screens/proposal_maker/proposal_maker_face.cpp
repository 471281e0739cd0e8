// The screen's operations that the import part carries out for the main window.
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"

namespace qz {

bool ZozozuviVazazScreen::import_existing_proposal() { return import_workflow_->import_existing_proposal(); }
bool ZozozuviVazazScreen::is_importing() const { return import_workflow_->is_importing(); }

}  // namespace qz
