// Least forms of the import work still to come. Each moves into its own file when it lands.
#include "screens/proposal_maker/proposal_maker_screen.h"

namespace qz {

void ZozozuviVazazScreen::import_existing_proposal() {}

bool ZozozuviVazazScreen::reread_import_as(const QString& Kind) {
  (void)Kind;
  return false;
}

}  // namespace qz
