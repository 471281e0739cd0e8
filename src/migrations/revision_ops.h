#pragma once

#include <optional>
#include <set>
#include <vector>

#include "migrations/runner.h"

// Steps shared by the revision units. Every text a revision hands to these is its own, frozen in
// its file: a revision never reads the stores' current schema texts, so changing a store later
// never changes what an old revision does. Offline there is no database to look into: a script is
// written for a file that starts empty, so every table the chain creates counts as present and
// every column it adds counts as missing.
namespace qz::revision_ops {

// A column a revision adds, with its declaration as the revision wrote it ("REAL NOT NULL
// DEFAULT 2.5").
struct AddedColumn {
  const char* Name;
  const char* Declaration;
};

// The columns one revision adds to one table.
struct ColumnAddition {
  const char* Table;
  std::vector<AddedColumn> Columns;
  // True: a file without the table is left alone. False: the table must be there.
  bool IsSkippedWithoutTable = false;
};

// "PRAGMA table_info(<table>)": the second field of every row. Empty offline.
std::set<QString> column_names(MigrationContext& Op, const QString& Table);

// "SELECT name FROM sqlite_master WHERE type='table'": the first field of every row. None offline.
std::optional<std::set<QString>> table_names(MigrationContext& Op);

// The guarded addition: the names are read once, then each listed column whose exact name is
// missing gets one "ALTER TABLE <table> ADD COLUMN <name> <declaration>", in list order. False,
// with nothing done, when the table is missing and the addition skips such a file.
bool add_missing_columns(MigrationContext& Op, const ColumnAddition& Addition);

// A revision whose upgrade is the one addition; its downgrade keeps the columns, since a column
// cannot be dropped without rebuilding the table and a kept column harms no older build.
Revision column_revision(const QString& Id, const QString& DownRevision, const QString& Description,
                         ColumnAddition Addition);

// A revision whose upgrade runs the statements in order, and whose downgrade runs its own.
Revision script_revision(const QString& Id, const std::optional<QString>& DownRevision, const QString& Description,
                         std::vector<const char*> Upgrade, std::vector<const char*> Downgrade = {});

}  // namespace qz::revision_ops
