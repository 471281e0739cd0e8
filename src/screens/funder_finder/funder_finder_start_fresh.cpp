/*
 * Carries out a start-fresh reset in four stages: the preflight, the plan, the user's confirmation
 * and the run. An end at any of the first three returns nothing and never reaches the run. After a
 * full run the screen forgets its notes, tells its listeners which calls and proposals went, and
 * reads its list again.
 */
#include "screens/funder_finder/funder_finder_screen.h"
#include "core/crash_logger.h"

#include "screens/funder_finder/reset_dialog.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

bool FunderFinderScreen::ask_to_reset(const ResetPlan& Plan) {
  StartFreshDialog Dialog(Plan, this);
  // Anything but an accepted dialog, such as Cancel or Escape, counts as a no.
  return prompter::current().exec_dialog(Dialog) == QDialog::Accepted;
}

std::optional<ResetResult> FunderFinderScreen::start_fresh() {
  const QString Title = tr("Start fresh");
  QString Blocked;
  try {
    Blocked = reset_preflight_();
  } catch (...) {
    log_current_exception(QStringLiteral("FunderFinderScreen::start_fresh"));
    // A preflight that throws blocks the reset just as a returned text does, so unsaved tabs are
    // not lost to a failed save.
    Blocked = tr("Couldn't save the open Call Intake tabs, so nothing was deleted.");
  }
  if (!Blocked.isEmpty()) {
    // The sentence may quote tab titles, which come from users and call documents: the
    // prompter's boxes show it as written.
    prompter::current().information(this, Title, Blocked);
    return std::nullopt;
  }
  ResetPlan Plan;
  try {
    // The same Plan is shown for confirmation and then run, so the user agrees to what is passed
    // on for deletion.
    Plan = reset_->plan(organization_id_, fund_names());
  } catch (...) {
    log_current_exception(QStringLiteral("FunderFinderScreen::start_fresh"));
    prompter::current().warning(this, Title, tr("Couldn't read what to delete. Nothing was deleted."));
    return std::nullopt;
  }
  // Checked before the confirmation, so nobody has to type the word to delete nothing.
  if (Plan.IsEmpty()) {
    feedback::show_toast(this, tr("Nothing to clear. There are no proposals or Funders data yet."), QStringLiteral("info"));
    return std::nullopt;
  }
  if (!confirm_reset_(Plan)) return std::nullopt;
  ResetResult Result;
  try {
    // The backup failure needs its own handler ahead of the catch-all, because only there can the
    // message say that nothing was deleted.
    Result = reset_->run(Plan);
  } catch (const ResetBackupError&) {
    prompter::current().warning(
        this, Title, tr("Couldn't back up the database, so nothing was deleted. Check free disk space and try again."));
    return std::nullopt;
  } catch (...) {
    log_current_exception(QStringLiteral("FunderFinderScreen::start_fresh"));
    prompter::current().warning(
        this, Title, tr("Couldn't finish the reset. A backup was saved first; nothing else was changed after the error."));
    // Unlike the earlier exits, this one redraws: the run had begun, so the rows on screen may no
    // longer match the data.
    refresh();
    return std::nullopt;
  }
  // These feed the status sentence, which would otherwise go on reporting tabs and notes from
  // before the reset.
  created_ids_.clear();
  read_note_.clear();
  feed_note_.clear();
  // Placed ahead of the refresh at the end, so that refresh reads the listings again instead of
  // relying on earlier work.
  restart_reading();
  QList<int> CallIds;
  for (const std::int64_t Id : Result.DeletedCallIds) CallIds.append(int(Id));
  QList<int> ProposalIds;
  for (const std::int64_t Id : Result.DeletedProposalIds) ProposalIds.append(int(Id));
  Q_EMIT ResetCompleted(CallIds, ProposalIds);
  // Without a database file no backup was taken, and the toast must not claim one.
  feedback::show_toast(this,
                       Result.BackupPath ? tr("Started fresh. A backup of the database was saved first.")
                                         : tr("Started fresh."),
                       QStringLiteral("success"));
  refresh();
  return Result;
}

}  // namespace qz
