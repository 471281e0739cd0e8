#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<QString>& STATEMENTS() { return schema_sql::budget_statements(); }

void upgrade(MigrationContext& Op) {
  for (const QString& Statement : STATEMENTS()) Op.execute(Statement);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_c4a71f2b6e08() {
  return {QStringLiteral("c4a71f2b6e08"), QStringLiteral("7b3e1d0c9f42"),
          QStringLiteral("budget templates & per-proposal budgets\n"
                         "\n"
                         "Budget templates with their categories, and one budget with its lines per proposal."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
