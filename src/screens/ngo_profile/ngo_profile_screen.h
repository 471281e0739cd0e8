#pragma once

#include "core/unsaved_work.h"
#include "screens/placeholder_screen.h"

namespace qz {

// Page 1: the organisation's profile. Placeholder: nothing is edited, so nothing is pending.
class NGOProfileScreen : public PlaceholderScreen, public SavesPendingWork {
  Q_OBJECT
 public:
  NGOProfileScreen();

  QStringList save_pending_changes() override { return {}; }
};

}  // namespace qz

namespace qz::ngo_profile_screen {
// Registers the screen under "NGOProfile".
void register_screen();
}  // namespace qz::ngo_profile_screen
