/*
 * Turns a failed start into a FailureReport, the report into a message box, and the user's click
 * into an optional reveal followed by a quit. database_problem and error_details supply the advice
 * and the raw words for an exception, while unusable_data_folder_report fills a whole report from
 * a folder check. report_text then picks the wording from two facts: whether there is specific
 * advice, and whether the crash log holds this failure. on_startup_failed runs the box modally and
 * queues the quit whichever button closed it.
 */
#include "views/startup_failure.h"

#include "constants.h"
#include "core/app_paths.h"
#include "core/backup.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "errors.h"
#include "core/reveal.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSplashScreen>

namespace qz::startup_failure {
namespace {

// Problem stays empty and IsLogWritten keeps its default of true, so a report made from a bare
// message gives the general advice and names the crash log.
FailureReport generic_report(const QString& ErrorMessage) {
  FailureReport Report;
  Report.Details = ErrorMessage;
  return Report;
}

}  // namespace

std::pair<QString, QString> startup_failure_text(const QString& LogPath, const QString& SupportEmail) {
  return {QStringLiteral("Quillora couldn't start."),
          QStringLiteral("Close it and open it again. If this keeps happening, email the file crash.log to ") +
              SupportEmail + QStringLiteral(" so we can fix it. It's saved at:\n") + LogPath};
}

// Recognises an error by its type and the file it carries, not by its message. An empty result is
// a normal answer: report_text then falls back to the general advice.
QString database_problem(const std::exception& Error) {
  const auto* Store = dynamic_cast<const db::DbError*>(&Error);
  // Without a path there is no file to name, and the advice below is built around that name.
  if (Store == nullptr || Store->path().isEmpty()) return {};
  const QString App = QString::fromUtf8(constants::APP_DISPLAY_NAME);
  const QFileInfo File(Store->path());
  const QString Shown = shown_path(File.absoluteFilePath());
  if (db::is_damage(*Store)) {
    // The backups folder is taken from the data folder, not from the place of the damaged file, so
    // the two paths in the text can differ.
    const QString Backups = shown_path(QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups")));
    const QString Damaged = App + QStringLiteral(" did not open ") + Shown +
                            QStringLiteral(": the database file is damaged, and it was left as it is.");
    // The first day's start has taken no copy yet: there is nothing to put back.
    if (!backup::newest_backup(File.absoluteFilePath())) {
      return Damaged + QStringLiteral(" There is no backup of it in ") + Backups +
             QStringLiteral(" to put back yet. To start again with an empty database, move ") + File.fileName() +
             QStringLiteral(" out of ") + shown_path(File.absolutePath()) +
             QStringLiteral(" to a safe place and keep it (what it holds may still be recovered), then start ") + App +
             QStringLiteral(" again.");
    }
    return Damaged + QStringLiteral(" To go on, put back a copy from ") +
           Backups + QStringLiteral(": move ") + File.fileName() + QStringLiteral(" out of ") +
           shown_path(File.absolutePath()) +
           QStringLiteral(", copy the newest backup into its place (each dated folder holds that day's copies) "
                          "under the name ") +
           File.fileName() + QStringLiteral(", then start ") + App + QStringLiteral(" again.");
  }
  if (db::is_busy(*Store)) {
    return App + QStringLiteral(" could not open ") + Shown +
           QStringLiteral(": another program is using the database. Close the program that has it open (a "
                          "database viewer, or a backup or sync tool), then start ") +
           App + QStringLiteral(" again.");
  }
  return {};
}

// Home must use the same separators as LogPath for the prefix to match; build_failure_box converts
// both to native ones first.
QString shown_log_path(const QString& LogPath, const QString& Home) { return shown_path(LogPath, Home); }

QString error_details(const std::exception& Error) {
  if (const auto* Own = dynamic_cast<const qz::Error*>(&Error)) return Own->message();
  return QString::fromUtf8(Error.what());
}

// Writes the crash-log entry as it builds the report, so call it once for each failure. RevealPath
// is set in either case but matters only when that entry could not be written; otherwise the
// button shows the log.
FailureReport unusable_data_folder_report(const app_paths::DataDirCheck& Check) {
  FailureReport Report;
  Report.Problem = Check.Problem;
  Report.Details = Check.Details;
  Report.IsLogWritten =
      log_exception(QStringLiteral("startup"), Check.Problem + QLatin1Char('\n') + Check.Details + QLatin1Char('\n'));
  Report.RevealPath = Check.RefusingPath;
  return Report;
}

// With no advice and a written log, the general text is used whole. In the other cases the first
// paragraph is the advice, or "Close it and open it again." when there is none, and the second
// asks for the log only if it has this failure's entry. Advice with no log entry thus ends in
// "write to" the address, with no file path.
QString report_text(const FailureReport& Report, const QString& LogPath, const QString& SupportEmail) {
  if (Report.Problem.isEmpty() && Report.IsLogWritten) return startup_failure_text(LogPath, SupportEmail).second;
  const QString First = Report.Problem.isEmpty() ? QStringLiteral("Close it and open it again.") : Report.Problem;
  if (Report.IsLogWritten) {
    return First + QStringLiteral("\n\nIf this keeps happening, email the file crash.log to ") + SupportEmail +
           QStringLiteral(" so we can fix it. It's saved at:\n") + LogPath;
  }
  return First + QStringLiteral("\n\nIf this keeps happening, write to ") + SupportEmail +
         QStringLiteral(" so we can help.");
}

FailureBox build_failure_box(const FailureReport& Report) {
  const QString LogPath = QDir::toNativeSeparators(crash_logger::LOG_FILE());
  // The shortened path is for display only; on_startup_failed asks for the real path again when it
  // opens the folder.
  const QString Shown = shown_log_path(LogPath, QDir::toNativeSeparators(app_paths::home_dir()));
  FailureBox Result;
  Result.Box = std::make_unique<QMessageBox>();
  QMessageBox& Box = *Result.Box;
  // The report quotes an error's own words and file paths: shown as written.
  Box.setTextFormat(Qt::PlainText);
  Box.setIcon(QMessageBox::Critical);
  Box.setWindowTitle(QStringLiteral("Quillora couldn't start"));
  Box.setText(startup_failure_text(Shown, QString()).first);
  Box.setInformativeText(report_text(Report, Shown, QString::fromUtf8(constants::SUPPORT_EMAIL)));
  Box.setDetailedText(Report.Details);
  // The same two facts decide in on_startup_failed what is revealed, so keep both places in step.
  // If neither holds, RevealButton stays null.
  if (Report.IsLogWritten || !Report.RevealPath.isEmpty()) {
    Result.RevealButton = Box.addButton(reveal::REVEAL_ACTION_LABEL(), QMessageBox::ActionRole);
  }
  QPushButton* Quit = Box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  Box.setDefaultButton(Quit);
  // Escape and the window's close button count as Quit, so closing the box never triggers the
  // reveal.
  Box.setEscapeButton(Quit);
  Result.QuitButton = Quit;
  prompter::style_message_box(Box);
  return Result;
}

FailureBox build_failure_box(const QString& ErrorMessage) { return build_failure_box(generic_report(ErrorMessage)); }

void on_startup_failed(QApplication& App, QSplashScreen* Splash, const FailureReport& Report) {
  // The start-up splash stays on top of other windows and could cover the box, so it is closed
  // first.
  if (Splash != nullptr) Splash->close();
  FailureBox Box = build_failure_box(Report);
  Box.Box->exec();
  // The null test matters: clickedButton can be null too, and two nulls would compare equal.
  if (Box.RevealButton != nullptr && Box.Box->clickedButton() == Box.RevealButton) {
    if (Report.IsLogWritten) {
      const QString LogFile = crash_logger::LOG_FILE();
      // If the log file is gone by now, its folder is opened instead.
      reveal::reveal_in_file_manager(QFileInfo::exists(LogFile) ? LogFile : QFileInfo(LogFile).absolutePath());
    } else {
      reveal::reveal_in_file_manager(Report.RevealPath);
    }
  }
  // Queued, so the quit also holds when this runs before the event loop has started.
  QMetaObject::invokeMethod(&App, &QCoreApplication::quit, Qt::QueuedConnection);
}

void on_startup_failed(QApplication& App, QSplashScreen* Splash, const QString& ErrorMessage) {
  on_startup_failed(App, Splash, generic_report(ErrorMessage));
}

}  // namespace qz::startup_failure
