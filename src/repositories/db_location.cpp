/*
 * Works out which database file a store opens and refuses a preferences path that would quietly
 * start an empty database. An explicit path given to store_path only has its folder created, while
 * the preferences' path also passes the existence checks. That path comes from a replaceable
 * lookup guarded by a mutex, or from AppConfig when none is set.
 */
#include "repositories/db_location.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace qz::db_location {
namespace {

std::mutex& lookup_mutex() {
  static std::mutex M;
  return M;
}

std::function<QString()>& lookup() {
  static std::function<QString()> Lookup;
  return Lookup;
}

void make_database_folder(const QString& Folder) {
  if (QFileInfo(Folder).isDir()) return;
  std::error_code Error;
  std::filesystem::create_directories(QFile::encodeName(Folder).toStdString(), Error);
  if (!Error && QFileInfo(Folder).isDir()) return;
  // No error but still no folder is reported as EEXIST, so the exception carries a non-zero code.
  const int Err = Error ? Error.value() : EEXIST;
  throw OsError(os_failure_message(QStringLiteral("Could not create the database folder"), Folder, Err), Err);
}

// The preferences' database, checked before any store may create it.
QString checked_preferences_path(const QString& DbPath) {
  const QString Folder = QFileInfo(DbPath).absolutePath();
  if (app_paths::is_inside_data_dir(DbPath)) {
    make_database_folder(Folder);
    return DbPath;
  }
  if (QFileInfo::exists(DbPath)) return DbPath;
  const QString DataDirDb = config::default_db_path();
  if (QFileInfo::exists(DataDirDb)) {
    throw OsError(os_failure_message(QStringLiteral("Could not find the database"), DbPath, ENOENT,
                                     QStringLiteral("Nothing was created in its place, and the database in ") +
                                         shown_path(app_paths::data_dir_path()) + QStringLiteral(" is untouched.")),
                  ENOENT);
  }
  if (!QFileInfo(Folder).isDir()) {
    throw OsError(os_failure_message(QStringLiteral("Could not find the database folder"), Folder, ENOENT,
                                     QStringLiteral("Nothing was created in its place.")),
                  ENOENT);
  }
  // Reached for a missing file only if its folder exists and the data folder has no database.
  return DbPath;
}

}  // namespace

QString preferences_db_path() {
  std::function<QString()> Current;
  {
    // Only the copy is made under the lock; the call comes after it, so a lookup may itself call
    // set_preferences_db_path_lookup without a deadlock.
    const std::lock_guard<std::mutex> Lock(lookup_mutex());
    Current = lookup();
  }
  if (Current) return Current();
  return AppConfig::load().db_path;
}

QString store_path(const std::optional<QString>& Path) {
  if (Path && !Path->isEmpty()) {
    make_database_folder(QFileInfo(*Path).absolutePath());
    return *Path;
  }
  return checked_preferences_path(preferences_db_path());
}

void set_preferences_db_path_lookup(std::function<QString()> Lookup) {
  const std::lock_guard<std::mutex> Lock(lookup_mutex());
  lookup() = std::move(Lookup);
}

}  // namespace qz::db_location
