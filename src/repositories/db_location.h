#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where the database lives when a store or the migration environment is given no path: the
// `db_path` of the preferences. The lookup is injectable so that start-up can wire the
// preferences file and tests can point at a temporary file.
namespace qz::db_location {

// The preferences' database path (by default the data folder's "proposals.db").
QString preferences_db_path();

// The database file a store works on: Path when given and not empty, else the preferences'
// database. The file's folder is created when missing (OsError when it cannot be).
QString store_path(const std::optional<QString>& Path);

// Replaces the lookup; an empty function restores the default.
void set_preferences_db_path_lookup(std::function<QString()> Lookup);

}  // namespace qz::db_location
