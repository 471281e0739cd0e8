/*
 * Builds the boxes shown when another copy holds, or may hold, the data folder's lock, and turns
 * the answers into one go-or-stop result. settle_data_dir_lock drives the rest: it deals first
 * with a lock held on another computer, by asking and then taking over, and after that with one
 * held elsewhere. The title, message and box functions only put values together; the asking goes
 * through prompter::current() with no parent widget.
 */
#include "views/already_open.h"

#include "constants.h"
#include "errors.h"
#include "widgets/prompter.h"

namespace qz::already_open {

QString title() { return QString::fromUtf8(constants::APP_DISPLAY_NAME) + QStringLiteral(" Is Already Open"); }

QString message(const QString& DataDirPath) {
  const QString App = QString::fromUtf8(constants::APP_DISPLAY_NAME);
  return App + QStringLiteral(" is already open for this account's data folder (") + shown_path(DataDirPath) +
         QStringLiteral("). Switch to the ") + App +
         QStringLiteral(" window that is open, or close it first and then start ") + App +
         QStringLiteral(" again. This copy closes without changing anything.");
}

int report_already_open(const QString& DataDirPath) {
  Prompter::Box Box;
  Box.Icon = QMessageBox::Information;
  Box.Title = title();
  Box.Text = message(DataDirPath);
  // The text carries a folder path, so characters in it that look like markup are shown as they
  // are.
  Box.IsPlainText = true;
  Box.Buttons = {{QStringLiteral("OK"), QMessageBox::AcceptRole, QMessageBox::Ok}};
  Box.DefaultIndex = 0;
  Box.EscapeIndex = 0;
  prompter::current().ask(nullptr, Box);
  return 1;
}

QString other_computer_title() {
  return QString::fromUtf8(constants::APP_DISPLAY_NAME) + QStringLiteral(" May Be Open on Another Computer");
}

Prompter::Box other_computer_box(const QString& DataDirPath, const QString& LockPath, const QString& HolderHost) {
  const QString App = QString::fromUtf8(constants::APP_DISPLAY_NAME);
  Prompter::Box Box;
  Box.Icon = QMessageBox::Warning;
  Box.Title = other_computer_title();
  const QString Folder = QStringLiteral("This account's data folder (") + shown_path(DataDirPath) +
                         QStringLiteral(") may be open in ") + App;
  if (HolderHost.isEmpty()) {
    Box.Text = Folder + QStringLiteral(" on another computer: its lock file, ") + shown_path(LockPath) +
               QStringLiteral(", cannot be read, so this computer cannot tell which copy made it or whether that "
                              "copy still runs.");
  } else {
    Box.Text = Folder + QStringLiteral(" on another computer, \u201C") + HolderHost +
               QStringLiteral("\u201D: its lock file, ") + shown_path(LockPath) +
               QStringLiteral(", was made there, and this computer cannot tell whether that copy still runs.");
  }
  Box.InformativeText =
      QStringLiteral("If ") + App +
      QStringLiteral(" is open there, choose Quit and close it there first: two copies on one folder save over "
                     "each other's work. If it is not (the folder was restored from a backup, or that copy ended "
                     "without closing), choose Open Anyway: the old lock file is removed and this copy opens the "
                     "folder.");
  Box.IsPlainText = true;
  // The order matters: ask_open_anyway takes index 0 as consent, and the default and Escape
  // indexes below point at Quit by its place, 1. A button added or moved here needs all three
  // changed with it.
  Box.Buttons = {{QStringLiteral("Open Anyway"), QMessageBox::AcceptRole, QMessageBox::NoButton},
                 {QStringLiteral("Quit"), QMessageBox::RejectRole, QMessageBox::NoButton}};
  Box.DefaultIndex = 1;
  Box.EscapeIndex = 1;
  return Box;
}

bool ask_open_anyway(const QString& DataDirPath, const QString& LockPath, const QString& HolderHost) {
  // The answer is an index into Box.Buttons: Open Anyway gives 0 and so true, while Quit or Escape
  // gives 1 and so false.
  return prompter::current().ask(nullptr, other_computer_box(DataDirPath, LockPath, HolderHost)) == 0;
}

QString take_over_failed_title() {
  return QString::fromUtf8(constants::APP_DISPLAY_NAME) + QStringLiteral(" Cannot Open the Data Folder");
}

Prompter::Box take_over_failed_box(const QString& Problem) {
  Prompter::Box Box;
  Box.Icon = QMessageBox::Warning;
  Box.Title = take_over_failed_title();
  Box.Text = Problem;
  Box.InformativeText = QStringLiteral("Without its lock a second copy could open the folder and save over this "
                                       "one's work, so this copy closes without changing anything.");
  Box.IsPlainText = true;
  Box.Buttons = {{QStringLiteral("OK"), QMessageBox::AcceptRole, QMessageBox::Ok}};
  Box.DefaultIndex = 0;
  Box.EscapeIndex = 0;
  return Box;
}

bool settle_data_dir_lock(app_paths::DataDirLock& Lock) {
  if (Lock.IsHeldOnAnotherComputer) {
    if (!ask_open_anyway(app_paths::data_dir_path(), app_paths::lock_file_path(), Lock.HolderHost)) return false;
    // The whole lock is replaced, in the caller's object too, so the checks below read the outcome
    // of the take-over and not the state that led to the question.
    Lock = app_paths::take_over_data_dir_lock();
    if (!Lock.TakeOverProblem.isEmpty()) {
      prompter::current().ask(nullptr, take_over_failed_box(Lock.TakeOverProblem));
      return false;
    }
  }
  // Not an else branch: a take-over without a problem text comes through here as well, and if the
  // new lock is marked as held elsewhere, this start still ends.
  if (Lock.IsHeldElsewhere) {
    report_already_open(app_paths::data_dir_path());
    return false;
  }
  return true;
}

}  // namespace qz::already_open
