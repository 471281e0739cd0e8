#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::proposals_added_columns(), 3);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  revision_ops::add_missing_columns(Op, QStringLiteral("proposals"), NEW_COLUMNS(), true);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_536d0c1c467d() {
  return {QStringLiteral("536d0c1c467d"), QStringLiteral("39ddf2193d5a"),
          QStringLiteral("proposal margins (margin ruler)\n"
                         "\n"
                         "Page margins in centimetres for the margin ruler."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
