#pragma once

#include "core/unsaved_work.h"
#include "screens/placeholder_screen.h"

#include <QList>
#include <QString>

class QTabWidget;

namespace qz::grant_call_intake {

// Counts above this show as "(99+)" on the navigation rail.
inline constexpr int TAB_COUNT_DISPLAY_CEILING = 99;

// "(<count>)" up to the ceiling, "(99+)" above it.
QString format_tab_count(int Count);

}  // namespace qz::grant_call_intake

namespace qz {

// Page 2: one tab per open grant call. Placeholder: no saved calls, so nothing opens and nothing
// is pending.
class GrantCallIntakeScreen : public PlaceholderScreen, public SavesPendingWork {
  Q_OBJECT
 public:
  GrantCallIntakeScreen();

  // Makes the call's tab current; false, changing nothing, when no saved call has that id.
  virtual bool open_grant_call(int GrantCallId);
  // Gives the call a tab without changing the current one; false when no saved call has that id.
  virtual bool ensure_grant_call(int GrantCallId);
  // Closes the tabs of the listed calls without asking.
  virtual void drop_grant_calls(const QList<int>& GrantCallIds);
  virtual QString organization_id() const;
  // Rebuilds the tabs from that organisation's saved calls when the id differs.
  virtual void set_organization(const QString& OrganizationId);

  QStringList save_pending_changes() override { return {}; }

  QTabWidget* tab_widget = nullptr;

 Q_SIGNALS:
  void UseInProposalRequested(int GrantCallId);
  void TabCountChanged(int Count);

 protected:
  QString OrganizationId;
};

}  // namespace qz

namespace qz::grant_call_intake_screen {
// Registers the screen under "GrantCallIntake".
void register_screen();
}  // namespace qz::grant_call_intake_screen
