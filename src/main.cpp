#include "config.h"
#include "core/app_paths.h"
#include "core/branding.h"
#include "core/crash_logger.h"
#include "core/errors.h"
#include "migrations/runner.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>

namespace {

// Preferences and the database schema, before any window: a fresh data folder ends with
// config.json and proposals.db at the newest revision.
void prepare_data() {
  const qz::AppConfig Config = qz::AppConfig::load();
  QDir().mkpath(QFileInfo(Config.db_path).absolutePath());
  qz::MigrationRunner Runner(qz::RunnerConfig::for_database(Config.db_path));
  Runner.upgrade();
}

}  // namespace

int main(int argc, char** argv) {
  // The data folder is resolved first, so a former folder is moved before any log lands in it.
  QString StartupError;
  try {
    qz::app_paths::data_dir();
  } catch (const std::exception& E) {
    StartupError = qz::describe_exception(E);
  }
  QApplication App(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillora"));

  if (StartupError.isEmpty()) {
    try {
      prepare_data();
    } catch (const std::exception& E) {
      qz::log_exception(QStringLiteral("startup"), E);
      StartupError = qz::describe_exception(E);
    }
  }
  if (!StartupError.isEmpty()) {
    QMessageBox::critical(nullptr, QStringLiteral("Quillora could not start"),
                          QStringLiteral("Quillora could not open its data.\n\n") + StartupError +
                              QStringLiteral("\n\nDetails are in:\n") + qz::crash_logger::log_file());
    return 1;
  }

  QMainWindow Window;
  Window.setWindowTitle(qz::branding::build_window_title());
  Window.resize(1200, 800);
  Window.show();
  return QApplication::exec();
}
