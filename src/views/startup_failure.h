#pragma once

#include <QString>

#include <memory>
#include <utility>

class QAbstractButton;
class QApplication;
class QMessageBox;
class QSplashScreen;

// The one dialog a failed start shows instead of a program that silently does not appear: what
// happened, what to do next, where the crash log is, and a button that shows it in the file
// manager. The raw error sits behind the details button. Whatever the user does, the program
// then quits.
namespace qz::startup_failure {

// (headline, next step): "Quillora couldn't start." and "Close it and open it again. If this
// keeps happening, email the file crash.log to <SupportEmail> so we can fix it. It's saved
// at:\n<LogPath>".
std::pair<QString, QString> startup_failure_text(const QString& LogPath, const QString& SupportEmail);

// LogPath with a leading Home replaced by "~" ("~/Quillora_Data/logs/crash.log"). Only a whole
// leading folder counts: a path outside Home (including "/home/anna2/..." for Home
// "/home/anna") is shown in full.
QString shown_log_path(const QString& LogPath, const QString& Home);

struct FailureBox {
  std::unique_ptr<QMessageBox> Box;
  QAbstractButton* RevealButton = nullptr;
  QAbstractButton* QuitButton = nullptr;
};
// The report, not yet shown: critical icon, title "Quillora couldn't start", the headline, the
// next step (the crash log's shown path, SUPPORT_EMAIL) and ErrorMessage as detailed text;
// buttons REVEAL_ACTION_LABEL (action role) and "Quit" (accept role, default, and Escape).
FailureBox build_failure_box(const QString& ErrorMessage);

// Closes the splash (when given), runs the report modally, shows the crash log in the file
// manager when the reveal button closed it (the logs folder when the log does not exist), and
// asks the application to quit; the event loop then ends with status 0.
void on_startup_failed(QApplication& App, QSplashScreen* Splash, const QString& ErrorMessage);

}  // namespace qz::startup_failure
