#include "migrations/revision_ops.h"

namespace qz::revision_ops {

std::set<QString> column_names(MigrationContext& Op, const QString& Table) {
  std::set<QString> Names;
  if (Op.is_offline()) return Names;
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

void add_missing_columns(MigrationContext& Op, const QString& Table,
                         const std::vector<schema_sql::AddedColumn>& Columns, bool NotNull) {
  const std::set<QString> Existing = column_names(Op, Table);
  for (const schema_sql::AddedColumn& C : Columns) {
    if (Existing.count(C.Name) != 0) continue;
    Op.note(QStringLiteral("an online run adds ") + Table + QLatin1Char('.') + C.Name +
            QStringLiteral(" only when it is missing"));
    Op.execute(schema_sql::add_column_statement(Table, C, NotNull));
  }
}

bool add_missing_grant_call_columns(MigrationContext& Op, const std::vector<schema_sql::AddedColumn>& Columns) {
  const QString Table = QStringLiteral("grant_calls");
  const auto Tables = table_names(Op);
  if (Tables && Tables->count(Table) == 0) return false;
  add_missing_columns(Op, Table, Columns, false);
  return true;
}

}  // namespace qz::revision_ops
