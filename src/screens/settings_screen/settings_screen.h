#pragma once

#include "screens/placeholder_screen.h"

namespace qz {

// Page 5: the preferences. Placeholder.
class SettingsScreen : public PlaceholderScreen {
  Q_OBJECT
 public:
  SettingsScreen();
};

}  // namespace qz

namespace qz::settings_screen {
// Registers the screen under "Settings".
void register_screen();
}  // namespace qz::settings_screen
