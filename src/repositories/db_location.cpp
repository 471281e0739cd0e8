#include "repositories/db_location.h"

#include <mutex>

#include "config.h"
#include "errors.h"

#include <QDir>
#include <QFileInfo>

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

}  // namespace

QString preferences_db_path() {
  std::function<QString()> Current;
  {
    const std::lock_guard<std::mutex> Lock(lookup_mutex());
    Current = lookup();
  }
  if (Current) return Current();
  return AppConfig::load().db_path;
}

QString store_path(const std::optional<QString>& Path) {
  const QString DbPath = Path && !Path->isEmpty() ? *Path : preferences_db_path();
  const QString Folder = QFileInfo(DbPath).absolutePath();
  if (!QDir().mkpath(Folder)) {
    throw OsError(QStringLiteral("Could not create the database folder %1.").arg(QDir::toNativeSeparators(Folder)));
  }
  return DbPath;
}

void set_preferences_db_path_lookup(std::function<QString()> Lookup) {
  const std::lock_guard<std::mutex> Lock(lookup_mutex());
  lookup() = std::move(Lookup);
}

}  // namespace qz::db_location
