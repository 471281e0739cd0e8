#pragma once

#include "errors.h"

#include <QString>

#include <functional>
#include <optional>

namespace qz {

// The safety copy that must precede a schema upgrade could not be made or verified.
QZ_DECLARE_ERROR(MigrationBackupFailedError, Error);

}  // namespace qz

// Brings the user's database to the newest schema revision at start, behind a fresh verified
// backup whenever an existing database has revisions pending.
namespace qz::migrations {

// The schema-revision runner's optional settings file in the program folder ([logging] rules).
// The revisions themselves are compiled into the program, so there is no script folder.
QString MIGRATIONS_INI_PATH();

// On return the database at DbPath exists at the newest revision. An existing file with
// revisions pending (no recorded revision, an older one, or one this build does not know) is
// first backed up with backup::create_backup; when that gives no verified copy,
// MigrationBackupFailedError is raised and the runner is not started. Errors of the backup,
// the pending check and the runner pass unchanged.
void run_migrations(const QString& DbPath);

// Replaces backup::create_backup for the pre-upgrade copy; an empty function restores it. May
// be changed while the start-up pipeline's worker reads it.
void set_backup_function(std::function<std::optional<QString>(const QString&)> Backup);

}  // namespace qz::migrations
