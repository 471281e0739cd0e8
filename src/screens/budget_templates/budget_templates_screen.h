#pragma once

#include "core/unsaved_work.h"
#include "screens/placeholder_screen.h"

namespace qz {

// Page 4: reusable budget structures. Placeholder: nothing is edited, so nothing is pending.
class BudgetTemplatesScreen : public PlaceholderScreen, public SavesPendingWork {
  Q_OBJECT
 public:
  BudgetTemplatesScreen();

  // Re-reads the templates and redraws the list and the selected template.
  virtual void refresh() {}

  QStringList save_pending_changes() override { return {}; }
};

}  // namespace qz

namespace qz::budget_templates_screen {
// Registers the screen under "BudgetTemplates".
void register_screen();
}  // namespace qz::budget_templates_screen
