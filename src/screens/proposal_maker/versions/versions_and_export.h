#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace qz {

struct Proposal;
class OpenProposal;
struct ProposalMakerWidgets;
class ZozozuviVazazScreen;

// The proposal maker's version snapshots, its version history and its export: owned by the
// screen, working on the screen's open proposal, editor and proposal repository.
class VersionsAndExport : public QObject {
 public:
  VersionsAndExport(OpenProposal& Open, const ProposalMakerWidgets& Widgets, QWidget* Window, ZozozuviVazazScreen& Screen);

  // Saves the open proposal first, then records a snapshot of it under Label and Trigger.
  void create_version(const QString& Label, const QString& Trigger, bool IsManual = false, bool IsPinned = false);
  void on_save_version_clicked();
  void on_history_clicked();
  void on_proposal_restored(const Proposal& RestoredProposal);

  // Export.
  void on_export_menu();
  void on_export_format_selected(const QString& FormatKey);

 private:
  OpenProposal& open_;
  const ProposalMakerWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  ZozozuviVazazScreen& screen_;
};

}  // namespace qz
