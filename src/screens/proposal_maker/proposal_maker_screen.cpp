#include "screens/proposal_maker/proposal_maker_screen.h"

#include "core/registries.h"

namespace qz {

ZozozuviVazazScreen::ZozozuviVazazScreen()
    : PlaceholderScreen(QStringLiteral("Proposal Maker"), QStringLiteral("Write, generate and export your proposal")) {}

bool ZozozuviVazazScreen::open_new_from_grant_call(int) { return false; }

bool ZozozuviVazazScreen::open_saved_proposal(int) { return false; }

}  // namespace qz

namespace qz::proposal_maker_screen {
void register_screen() { registries::register_screen<ZozozuviVazazScreen>(QStringLiteral("ZozozuviVazaz")); }
}  // namespace qz::proposal_maker_screen
