#include "core/app_paths.h"

#include "errors.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace qz::app_paths {
namespace {

std::atomic<bool> MigrationChecked{false};
std::optional<QString> MigratedFrom;
std::mutex MigratedFromMutex;

bool exists_at(const QString& Path) {
  struct stat St {};
  return ::lstat(QFile::encodeName(Path).constData(), &St) == 0;
}

void make_folder(const QString& Path) {
  const QFileInfo Info(Path);
  if (Info.exists() && !Info.isDir()) {
    throw OsError(QStringLiteral("[Errno %1] %2: '%3'")
                      .arg(EEXIST)
                      .arg(QString::fromLocal8Bit(std::strerror(EEXIST)), Path),
                  EEXIST);
  }
  if (Info.isDir()) return;
  if (!QDir().mkpath(Path)) {
    const int Err = errno != 0 ? errno : EACCES;
    throw OsError(QStringLiteral("[Errno %1] %2: '%3'")
                      .arg(Err)
                      .arg(QString::fromLocal8Bit(std::strerror(Err)), Path),
                  Err);
  }
}

}  // namespace

QString data_dir_path() {
  return QDir(QDir::homePath()).filePath(QString::fromLatin1(DATA_DIR_NAME));
}

QStringList legacy_data_dir_paths() {
  QStringList Paths;
  const QDir Home(QDir::homePath());
  for (const QString& Name : LEGACY_DATA_DIR_NAMES()) Paths << Home.filePath(Name);
  return Paths;
}

std::optional<QString> migrate_legacy_data_dir() {
  // The flag is set before any test so the first outcome, a failure included, holds
  // for the rest of the process.
  if (MigrationChecked.exchange(true)) {
    std::lock_guard Lock(MigratedFromMutex);
    return MigratedFrom;
  }
  std::lock_guard Lock(MigratedFromMutex);
  const QString Current = data_dir_path();
  if (exists_at(Current)) return std::nullopt;
  for (const QString& Former : legacy_data_dir_paths()) {
    const QFileInfo Info(Former);
    if (!Info.isDir()) continue;
    // A rename, never a copy: half an organisation in each folder is worse than either.
    if (std::rename(QFile::encodeName(Former).constData(), QFile::encodeName(Current).constData()) != 0) {
      return std::nullopt;
    }
    MigratedFrom = Former;
    return MigratedFrom;
  }
  return std::nullopt;
}

QString data_dir() {
  migrate_legacy_data_dir();
  const QString Path = data_dir_path();
  make_folder(Path);
  return Path;
}

QString data_subdir(std::initializer_list<QString> Parts) {
  QString Path = data_dir();
  for (const QString& Part : Parts) Path = QDir(Path).filePath(Part);
  make_folder(Path);
  return Path;
}

QString data_subdir(const QString& Part) { return data_subdir({Part}); }

namespace testing {
void reset_migration_state() {
  std::lock_guard Lock(MigratedFromMutex);
  MigrationChecked = false;
  MigratedFrom.reset();
}
}  // namespace testing

}  // namespace qz::app_paths
