#pragma once

#include "screens/placeholder_screen.h"

#include <QString>

namespace qz {

// Page 0 of the main window, shown when the window opens. Placeholder: no figures yet.
class DashboardScreen : public PlaceholderScreen {
  Q_OBJECT
 public:
  DashboardScreen();

  // The organisation the dashboard shows.
  virtual QString current_organization_id() const;
  // Gathers the figures again and redraws the cards.
  virtual void refresh() {}

 Q_SIGNALS:
  void OpenGrantCallRequested(int GrantCallId);
  void OpenProposalRequested(int ProposalId);
  void OpenNewProposalRequested();
  void OpenNgoProfileRequested();
};

}  // namespace qz

namespace qz::dashboard_screen {
// Registers the screen under "Dashboard".
void register_screen();
}  // namespace qz::dashboard_screen
