#include "screens/settings_screen/settings_screen.h"

#include "core/registries.h"

namespace qz {

SettingsScreen::SettingsScreen()
    : PlaceholderScreen(QStringLiteral("Settings"), QStringLiteral("Your preferences, text sizes and region")) {}

}  // namespace qz

namespace qz::settings_screen {
void register_screen() { registries::register_screen<SettingsScreen>(QStringLiteral("Settings")); }
}  // namespace qz::settings_screen
