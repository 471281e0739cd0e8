// Least forms of the import work still to come. Each moves into its own file when it lands.
#include "screens/proposal_maker/proposal_maker_screen.h"

namespace qz {

int ZozozuviVazazScreen::refresh_import_contents() { return 0; }

double ZozozuviVazazScreen::unify_import_body_size(std::optional<double> SizePt) {
  (void)SizePt;
  return 0.0;
}

void ZozozuviVazazScreen::open_import_report() {}

void ZozozuviVazazScreen::mark_import_section_checked(const QString& SourceId) { (void)SourceId; }

std::optional<QString> ZozozuviVazazScreen::import_source_copy() const { return std::nullopt; }

void ZozozuviVazazScreen::regenerate_imported_proposal() {}

bool ZozozuviVazazScreen::resume_import_if_model_ready(bool IsAfterCheck) {
  (void)IsAfterCheck;
  return false;
}

QStringList ZozozuviVazazScreen::waiting_import_sections() const { return {}; }

}  // namespace qz
