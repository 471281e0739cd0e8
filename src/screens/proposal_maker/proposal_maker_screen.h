#pragma once

#include "core/unsaved_work.h"
#include "screens/placeholder_screen.h"

namespace qz {

// Page 3, kept for the window's whole life: the proposal maker. Placeholder: no proposal can be
// opened, so nothing is pending.
class ZozozuviVazazScreen : public PlaceholderScreen, public SavesPendingWork {
  Q_OBJECT
 public:
  ZozozuviVazazScreen();

  // Opens (or creates) the proposal of that grant call; whether a proposal is open afterwards.
  virtual bool open_new_from_grant_call(int GrantCallId);
  // Opens a saved proposal; false, opening nothing, when no proposal has that id.
  virtual bool open_saved_proposal(int ProposalId);
  // Forgets the open proposal without saving after a data reset.
  virtual void close_after_reset() {}
  virtual bool is_importing() const { return false; }

  QStringList save_pending_changes() override { return {}; }

 Q_SIGNALS:
  // Once per import, just before the imported proposal is built.
  void ImportDocumentStarted();
};

}  // namespace qz

namespace qz::proposal_maker_screen {
// Registers the screen under "ZozozuviVazaz".
void register_screen();
}  // namespace qz::proposal_maker_screen
