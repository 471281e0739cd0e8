#pragma once

#include <optional>
#include <set>

#include "migrations/runner.h"
#include "repositories/schema_sql.h"

// Steps shared by the revision units. Offline there is no database to look into: a script is
// written for a file that starts empty, so every table the chain creates counts as present and
// every column it adds counts as missing.
namespace qz::revision_ops {

// "PRAGMA table_info(<table>)": the second field of every row. Empty offline.
std::set<QString> column_names(MigrationContext& Op, const QString& Table);

// "SELECT name FROM sqlite_master WHERE type='table'": the first field of every row. None offline.
std::optional<std::set<QString>> table_names(MigrationContext& Op);

// The guarded addition: the names are read once, then each listed column whose exact name is
// missing gets one ALTER TABLE statement, in list order.
void add_missing_columns(MigrationContext& Op, const QString& Table,
                         const std::vector<schema_sql::AddedColumn>& Columns, bool NotNull);

// The grant-call variant: nothing at all when the table is missing, else the guarded addition
// without NOT NULL. True when the table is there.
bool add_missing_grant_call_columns(MigrationContext& Op, const std::vector<schema_sql::AddedColumn>& Columns);

}  // namespace qz::revision_ops
