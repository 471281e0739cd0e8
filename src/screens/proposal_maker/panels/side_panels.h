#pragma once

// The dialogs and panels of the proposal maker's right-hand tabs.
#include "screens/proposal_maker/budget/dialog.h"
#include "screens/proposal_maker/budget/panel.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
