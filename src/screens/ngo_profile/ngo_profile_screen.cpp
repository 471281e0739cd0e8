#include "screens/ngo_profile/ngo_profile_screen.h"

#include "core/registries.h"

namespace qz {

NGOProfileScreen::NGOProfileScreen()
    : PlaceholderScreen(QStringLiteral("Profile"), QStringLiteral("Your organisation's details, used in every proposal")) {}

}  // namespace qz

namespace qz::ngo_profile_screen {
void register_screen() { registries::register_screen<NGOProfileScreen>(QStringLiteral("NGOProfile")); }
}  // namespace qz::ngo_profile_screen
