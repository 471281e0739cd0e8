#pragma once

// The Call Intake screen as the rest of the program includes it.
#include "screens/grant_call_intake/form.h"
#include "screens/grant_call_intake/screen.h"

namespace qz::grant_call_intake_screen {
// Registers the screen under "GrantCallIntake".
void register_screen();
}  // namespace qz::grant_call_intake_screen
