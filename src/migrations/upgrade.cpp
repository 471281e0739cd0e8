/*
 * Brings a database file to the newest revision, taking a backup first when an existing file is
 * not there yet. The order is backup, folder, upgrade, and a failure at one step stops those after
 * it.
 */
#include "migrations/upgrade.h"

#include "core/backup.h"
#include "migrations/runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

namespace qz::migrations {
namespace {

using BackupFunction = std::function<std::optional<QString>(const QString&)>;
// Each call loads its own shared pointer, so a function replaced during a backup stays alive until
// that backup returns.
std::atomic<std::shared_ptr<const BackupFunction>> BackupOverride;

std::optional<QString> take_backup(const QString& DbPath) {
  const auto Override = BackupOverride.load();
  return Override ? (*Override)(DbPath) : backup::create_backup(DbPath);
}

RunnerConfig migration_config(const QString& DbPath) {
  return RunnerConfig::for_database(DbPath, MIGRATIONS_INI_PATH());
}

// Whether the revision recorded in the file differs from the newest one. The connection that
// reads the record is closed before this returns, on every path, so nothing holds the file
// while the backup and the upgrade run.
bool has_pending_migrations(const QString& DbPath, RunnerConfig& Config) {
  const QString HeadRevision = MigrationRunner(Config).head();
  const std::optional<QString> CurrentRevision = runner::current_revision(DbPath);
  // A file with no record differs from the head and counts as pending, and so does one with an
  // unknown id: it is backed up before the runner refuses it.
  return CurrentRevision != HeadRevision;
}

}  // namespace

QString MIGRATIONS_INI_PATH() {
  // Qt knows the program's folder only once the application object exists.
  const QString Folder =
      QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return QDir(Folder).filePath(QStringLiteral("migrations.ini"));
}

void run_migrations(const QString& DbPath) {
  RunnerConfig Config = migration_config(DbPath);
  if (QFileInfo::exists(DbPath) && has_pending_migrations(DbPath, Config)) {
    if (!take_backup(DbPath)) {
      throw MigrationBackupFailedError(QStringLiteral("Could not create/verify a safety backup of ") + DbPath +
                                       QStringLiteral(" -- migration aborted."));
    }
  }
  const QString Folder = QFileInfo(DbPath).absolutePath();
  std::error_code Error;
  std::filesystem::create_directories(QFile::encodeName(Folder).toStdString(), Error);
  if (Error || !QFileInfo(Folder).isDir()) {
    // Without an error code, a path that is still not a folder is reported as EEXIST.
    const int Err = Error ? Error.value() : EEXIST;
    throw OsError(os_failure_message(QStringLiteral("Could not create the database folder"), Folder, Err), Err);
  }
  MigrationRunner(std::move(Config)).upgrade();
}

void set_backup_function(BackupFunction Backup) {
  // An empty function stores null, which brings back backup::create_backup.
  BackupOverride.store(Backup ? std::make_shared<const BackupFunction>(std::move(Backup)) : nullptr);
}

}  // namespace qz::migrations
