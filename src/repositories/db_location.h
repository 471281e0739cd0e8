#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where the database lives when a store or the migration environment is given no path: the
// `db_path` of the preferences. The lookup is injectable so that start-up can wire the
// preferences file and tests can point at a temporary file.
namespace qz::db_location {

// The preferences' database path (by default the data folder's "proposals.db"; a path stored
// inside a former or moved data folder comes back resolved against the current one).
QString preferences_db_path();

// The database file a store works on: Path when given and not empty (its folder is created when
// missing), else the preferences' database. For the latter, folders are created only inside the
// data folder: a database elsewhere that is missing (a drive not connected, a folder moved) is
// an OsError when the data folder holds a database of its own or the file's folder is gone, so
// no new, empty database ever stands in for the user's. OsError when a folder cannot be made.
QString store_path(const std::optional<QString>& Path);

// Replaces the lookup; an empty function restores the default.
void set_preferences_db_path_lookup(std::function<QString()> Lookup);

}  // namespace qz::db_location
