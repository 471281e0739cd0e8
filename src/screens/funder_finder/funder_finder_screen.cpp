#include "screens/funder_finder/funder_finder_screen.h"

#include "core/registries.h"
#include "models/proposal.h"

namespace qz {

FunderFinderScreen::FunderFinderScreen()
    : PlaceholderScreen(QStringLiteral("Funders"), QStringLiteral("Open funds and grants for your organisation's country")),
      OrganizationId(QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID)) {}

void FunderFinderScreen::set_organization(const QString& Id) {
  OrganizationId = Id.isEmpty() ? QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID) : Id;
}

QString FunderFinderScreen::organization_id() const { return OrganizationId; }

}  // namespace qz

namespace qz::funder_finder_screen {
void register_screen() { registries::register_screen<FunderFinderScreen>(QStringLiteral("FunderFinder")); }
}  // namespace qz::funder_finder_screen
