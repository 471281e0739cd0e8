/*
 * Builds revisions from fixed SQL texts and supplies the guarded column addition they run. The two
 * builders return Revision values whose steps are closures; the runner calls these later with a
 * MigrationContext, through which the SQL reaches the live connection or the script.
 */
#include "migrations/revision_ops.h"

#include <utility>

namespace qz::revision_ops {

std::set<QString> column_names(MigrationContext& Op, const QString& Table) {
  std::set<QString> Names;
  if (Op.is_offline()) return Names;
  // The name is spliced into the text, so it must be a plain identifier. A missing table yields no
  // rows, hence an empty set.
  auto S = Op.connection()->prepare(QStringLiteral("PRAGMA table_info(") + Table + QStringLiteral(")"));
  while (S.step()) Names.insert(S.value_at(1).toString());
  return Names;
}

std::optional<std::set<QString>> table_names(MigrationContext& Op) {
  if (Op.is_offline()) return std::nullopt;
  std::set<QString> Names;
  auto S = Op.connection()->prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
  while (S.step()) Names.insert(S.value_at(0).toString());
  return Names;
}

bool add_missing_columns(MigrationContext& Op, const ColumnAddition& Addition) {
  const QString Table = QString::fromLatin1(Addition.Table);
  if (Addition.IsSkippedWithoutTable) {
    const auto Tables = table_names(Op);
    // Offline the optional is empty, so the skip never applies and the script gets every ALTER.
    if (Tables && Tables->count(Table) == 0) return false;
  }
  // The comparison is exact, so a column present in another letter case fails with SQLite's
  // duplicate-column error and the revision's transaction rolls back.
  const std::set<QString> Existing = column_names(Op, Table);
  for (const AddedColumn& C : Addition.Columns) {
    const QString Name = QString::fromLatin1(C.Name);
    if (Existing.count(Name) != 0) continue;
    Op.note(QStringLiteral("an online run adds ") + Table + QLatin1Char('.') + Name +
            QStringLiteral(" only when it is missing"));
    Op.execute(QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" ADD COLUMN ") + Name + QLatin1Char(' ') +
               QString::fromUtf8(C.Declaration));
  }
  return true;
}

Revision column_revision(const QString& Id, const QString& DownRevision, const QString& Description,
                         ColumnAddition Addition) {
  Revision R{Id, DownRevision, Description, {}, {}};
  R.Upgrade = [Addition = std::move(Addition)](MigrationContext& Op) { add_missing_columns(Op, Addition); };
  // Going back moves only the version record; a later upgrade finds the columns present and skips
  // them.
  R.Downgrade = [](MigrationContext&) {};
  return R;
}

Revision script_revision(const QString& Id, const std::optional<QString>& DownRevision, const QString& Description,
                         std::vector<const char*> Upgrade, std::vector<const char*> Downgrade) {
  // The closures keep the pointers, not copies of the texts, so the statements must outlive the
  // revision, as string literals do.
  const auto run_all = [](std::vector<const char*> Statements) {
    return [Statements = std::move(Statements)](MigrationContext& Op) {
      for (const char* Statement : Statements) Op.execute(QString::fromUtf8(Statement));
    };
  };
  return {Id, DownRevision, Description, run_all(std::move(Upgrade)), run_all(std::move(Downgrade))};
}

}  // namespace qz::revision_ops
