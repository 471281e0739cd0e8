#include "repositories/db_location.h"

#include <mutex>

#include "config.h"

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

void set_preferences_db_path_lookup(std::function<QString()> Lookup) {
  const std::lock_guard<std::mutex> Lock(lookup_mutex());
  lookup() = std::move(Lookup);
}

}  // namespace qz::db_location
