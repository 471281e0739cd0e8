#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QString>

#include <optional>

#include "screens/proposal_maker/versions/dialogs.h"
#include "support/wait.h"

namespace qz::test {

// For a prompter's exec_dialog: when Dialog is the version history, checks the newest version
// labelled Label, alone, and clicks Restore (the prompter answers the question that follows),
// then waits for the restore's end, as the dialog does before it closes; false when Dialog is no
// history or lists no such version.
inline bool restore_in_history(QDialog& Dialog, const QString& Label) {
  auto* History = qobject_cast<VersionHistoryDialog*>(&Dialog);
  if (History == nullptr) return false;
  std::optional<std::int64_t> Wanted;
  for (const ProposalVersion& Version : History->versions())
    if (Version.Label == Label) {
      Wanted = Version.Id;
      break;
    }
  if (!Wanted) return false;
  for (const auto& [VersionId, Box] : History->checkboxes_by_version_id()) Box->setChecked(VersionId == *Wanted);
  History->restore_button->click();
  return poll_until([History] { return !History->is_restoring(); });
}

}  // namespace qz::test
