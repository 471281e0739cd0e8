#include "screens/budget_templates/budget_templates_screen.h"

#include "core/registries.h"

namespace qz {

BudgetTemplatesScreen::BudgetTemplatesScreen()
    : PlaceholderScreen(QStringLiteral("Budget"), QStringLiteral("Reusable budget structures")) {}

}  // namespace qz

namespace qz::budget_templates_screen {
void register_screen() { registries::register_screen<BudgetTemplatesScreen>(QStringLiteral("BudgetTemplates")); }
}  // namespace qz::budget_templates_screen
