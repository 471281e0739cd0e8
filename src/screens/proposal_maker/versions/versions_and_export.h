#pragma once

#include <QObject>
#include <QString>

namespace qz {

struct Proposal;
class OpenProposal;
class ZozozuviVazazScreen;

// The proposal maker's version snapshots, its version history and its export: owned by the
// screen, working on the screen's open proposal, editor and proposal repository.
class VersionsAndExport : public QObject {
 public:
  VersionsAndExport(ZozozuviVazazScreen& Screen, OpenProposal& Open);

  // Saves the open proposal first, then records a snapshot of it under Label and Trigger.
  void create_version(const QString& Label, const QString& Trigger, bool IsManual = false, bool IsPinned = false);
  void on_save_version_clicked();
  void on_history_clicked();
  void on_proposal_restored(const Proposal& RestoredProposal);

  // Export.
  void on_export_menu();
  void on_export_format_selected(const QString& FormatKey);

 private:
  ZozozuviVazazScreen& screen_;
  OpenProposal& open_;
};

}  // namespace qz
