/*
 * Backs the screen with a hidden tab widget and an organization id: requests to open or ensure a
 * call answer false, dropping calls does nothing, and a change of organization re-announces the
 * tab count.
 */
#include "screens/grant_call_intake/grant_call_intake_screen.h"

#include "core/registries.h"
#include "models/proposal.h"

#include <QLayout>
#include <QTabWidget>

namespace qz::grant_call_intake {

// A count equal to the ceiling is still shown as it is; one more turns into the ceiling followed
// by "+", which bounds the width of the text.
QString format_tab_count(int Count) {
  if (Count > TAB_COUNT_DISPLAY_CEILING) return QStringLiteral("(") + QString::number(TAB_COUNT_DISPLAY_CEILING) + QStringLiteral("+)");
  return QStringLiteral("(") + QString::number(Count) + QStringLiteral(")");
}

}  // namespace qz::grant_call_intake

namespace qz {

GrantCallIntakeScreen::GrantCallIntakeScreen()
    : PlaceholderScreen(QStringLiteral("Call Intake"), QStringLiteral("Import a donor's call and check you are eligible")),
      OrganizationId(QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID)) {
  tab_widget = new QTabWidget(this);
  tab_widget->hide();
  layout()->addWidget(tab_widget);
}

bool GrantCallIntakeScreen::open_grant_call(int) { return false; }

bool GrantCallIntakeScreen::ensure_grant_call(int) { return false; }

void GrantCallIntakeScreen::drop_grant_calls(const QList<int>&) {}

QString GrantCallIntakeScreen::organization_id() const { return OrganizationId; }

void GrantCallIntakeScreen::set_organization(const QString& Id) {
  // Setting the id already in use emits nothing, so listeners are not woken without a change.
  if (Id == OrganizationId) return;
  OrganizationId = Id;
  Q_EMIT TabCountChanged(tab_widget->count());
}

}  // namespace qz

namespace qz::grant_call_intake_screen {
void register_screen() { registries::register_screen<GrantCallIntakeScreen>(QStringLiteral("GrantCallIntake")); }
}  // namespace qz::grant_call_intake_screen
