#pragma once

#include "core/app_paths.h"

#include <QString>

#include <exception>
#include <memory>
#include <utility>

class QAbstractButton;
class QApplication;
class QMessageBox;
class QSplashScreen;

// The one dialog a failed start shows instead of a program that silently does not appear: what
// happened, what to do next, where the crash log is (only when this failure's entry is in it),
// and a button that shows it in the file manager. The raw error sits behind the details button.
// Whatever the user does, the program then quits.
namespace qz::startup_failure {

// (headline, next step): "Quillora couldn't start." and "Close it and open it again. If this
// keeps happening, email the file crash.log to <SupportEmail> so we can fix it. It's saved
// at:\n<LogPath>".
std::pair<QString, QString> startup_failure_text(const QString& LogPath, const QString& SupportEmail);

// The plain sentence for a start that failed on the database, when its advice is not the general
// one: a damaged file (it was left as it is; put back a copy from the backups folder, or, while
// no copy of it was kept yet, set it aside and start with an empty one) or one that another
// program holds (close that program). Empty for any other error.
QString database_problem(const std::exception& Error);

// LogPath with a leading Home replaced by "~" ("~/Quillora_Data/logs/crash.log"). Only a whole
// leading folder counts: a path outside Home (including "/home/anna2/..." for Home
// "/home/anna") is shown in full.
QString shown_log_path(const QString& LogPath, const QString& Home);

// What the report says about one failed start.
struct FailureReport {
  // The raw error (error_details, or the system's own account), behind the details button.
  QString Details;
  // A plain sentence for the user (what failed, where, what to do); empty: "Close it and open
  // it again."
  QString Problem;
  // Whether this failure's entry reached crash.log; only then does the report name the log.
  bool IsLogWritten = true;
  // What the reveal button shows when the log was not written (its folder is opened); empty:
  // no reveal button.
  QString RevealPath;
};

// What the details pane shows of an error: its own words, first and alone. The type name it is
// logged under ("DbError", "OsError") means nothing to the user; the crash log keeps it.
QString error_details(const std::exception& Error);

// The report for a data folder the program cannot use (check_data_dir): the check's sentence, the
// system's own account behind the details button, the reveal on the folder that refused. Logs
// the failure under "startup" and says whether that entry was written.
FailureReport unusable_data_folder_report(const app_paths::DataDirCheck& Check);

// The informative text: Problem (or "Close it and open it again."), then the support address,
// with the crash log's shown path only when IsLogWritten.
QString report_text(const FailureReport& Report, const QString& LogPath, const QString& SupportEmail);

struct FailureBox {
  std::unique_ptr<QMessageBox> Box;
  QAbstractButton* RevealButton = nullptr;  // none when there is nothing to show
  QAbstractButton* QuitButton = nullptr;
};
// The report, not yet shown: critical icon, title "Quillora couldn't start", the headline, the
// report text and Details as detailed text; buttons REVEAL_ACTION_LABEL (action role, when
// there is something to show) and "Quit" (accept role, default, and Escape).
FailureBox build_failure_box(const FailureReport& Report);
FailureBox build_failure_box(const QString& ErrorMessage);

// Closes the splash (when given), runs the report modally, shows the crash log in the file
// manager when the reveal button closed it (the logs folder when the log does not exist; the
// RevealPath when the log was not written), and asks the application to quit; the event loop
// then ends with status 0.
void on_startup_failed(QApplication& App, QSplashScreen* Splash, const FailureReport& Report);
void on_startup_failed(QApplication& App, QSplashScreen* Splash, const QString& ErrorMessage);

}  // namespace qz::startup_failure
