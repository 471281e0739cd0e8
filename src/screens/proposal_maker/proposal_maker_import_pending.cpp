// Least forms of the import work still to come. Each moves into its own file when it lands.
#include "screens/proposal_maker/proposal_maker_screen.h"

namespace qz {

void ZozozuviVazazScreen::import_existing_proposal() {}

std::optional<QString> ZozozuviVazazScreen::import_source_copy() const { return std::nullopt; }

bool ZozozuviVazazScreen::reread_import_as(const QString& Kind) {
  (void)Kind;
  return false;
}

void ZozozuviVazazScreen::regenerate_imported_proposal() {}

bool ZozozuviVazazScreen::resume_import_if_model_ready(bool IsAfterCheck) {
  (void)IsAfterCheck;
  return false;
}

QStringList ZozozuviVazazScreen::waiting_import_sections() const { return {}; }

}  // namespace qz
