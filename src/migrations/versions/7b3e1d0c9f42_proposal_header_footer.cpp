#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::proposals_added_columns(), 4);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  revision_ops::add_missing_columns(Op, QStringLiteral("proposals"), NEW_COLUMNS(), true);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_7b3e1d0c9f42() {
  return {QStringLiteral("7b3e1d0c9f42"), QStringLiteral("536d0c1c467d"),
          QStringLiteral("proposal page header & footer\n"
                         "\n"
                         "The running header and footer texts and the page-number switch of each proposal."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
