#pragma once

#include "screens/placeholder_screen.h"

#include <QList>
#include <QString>

#include <functional>

namespace qz {

// Page 6: open funds for the organisation's country. Placeholder: lists nothing.
class FunderFinderScreen : public PlaceholderScreen {
  Q_OBJECT
 public:
  // Asked before a start-fresh reset: "" lets it go on, any other text is shown and stops it.
  using ResetPreflight = std::function<QString()>;

  FunderFinderScreen();

  // An empty id means the default organisation; the same id as now does nothing.
  virtual void set_organization(const QString& OrganizationId);
  virtual QString organization_id() const;
  void set_reset_preflight(ResetPreflight Preflight) { Preflight_ = std::move(Preflight); }
  const ResetPreflight& reset_preflight() const { return Preflight_; }

 Q_SIGNALS:
  void OpenCallIntakeRequested(int GrantCallId);
  void OpenProfileRequested();
  void OpenSettingsRequested();
  // Only the grant calls just created.
  void CallsEnsured(const QList<int>& GrantCallIds);
  void ResetCompleted(const QList<int>& DeletedCallIds, const QList<int>& DeletedProposalIds);

 protected:
  QString OrganizationId;

 private:
  ResetPreflight Preflight_;
};

}  // namespace qz

namespace qz::funder_finder_screen {
// Registers the screen under "FunderFinder".
void register_screen();
}  // namespace qz::funder_finder_screen
