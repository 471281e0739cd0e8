#include "screens/dashboard/dashboard_screen.h"

#include "constants.h"
#include "core/registries.h"
#include "models/proposal.h"

namespace qz {

DashboardScreen::DashboardScreen()
    : PlaceholderScreen(QStringLiteral("Dashboard"),
                        QStringLiteral("Welcome to ") + QString::fromUtf8(constants::APP_DISPLAY_NAME)) {}

QString DashboardScreen::current_organization_id() const {
  return QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID);
}

}  // namespace qz

namespace qz::dashboard_screen {
void register_screen() { registries::register_screen<DashboardScreen>(QStringLiteral("Dashboard")); }
}  // namespace qz::dashboard_screen
