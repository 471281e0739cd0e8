#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::proposals_added_columns(), 11);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  revision_ops::add_missing_columns(Op, QStringLiteral("proposals"), NEW_COLUMNS(), true);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_a3d9f5e2c871() {
  return {QStringLiteral("a3d9f5e2c871"), QStringLiteral("e7c3a9d15f20"),
          QStringLiteral("proposal template id\n"
                         "\n"
                         "The catalogue template a proposal was started from (such as \"T020\"); empty otherwise."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
