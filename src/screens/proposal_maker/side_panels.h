#pragma once

// The dialogs and panels of the proposal maker's right-hand tabs.
#include "screens/proposal_maker/budget_dialog.h"
#include "screens/proposal_maker/budget_panel.h"
#include "screens/proposal_maker/widgets.h"
