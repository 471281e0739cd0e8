// Least forms of the import work that the AI actions call, until that work lands: the
// rewriting of an imported proposal (nothing yet).
#include "screens/proposal_maker/proposal_maker_screen.h"

namespace qz {

void ZozozuviVazazScreen::regenerate_imported_proposal() {}

bool ZozozuviVazazScreen::resume_import_if_model_ready(bool IsAfterCheck) {
  (void)IsAfterCheck;
  return false;
}

}  // namespace qz
