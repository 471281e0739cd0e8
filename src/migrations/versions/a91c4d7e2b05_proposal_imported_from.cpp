#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::proposals_added_columns(), 6);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  revision_ops::add_missing_columns(Op, QStringLiteral("proposals"), NEW_COLUMNS(), true);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_a91c4d7e2b05() {
  return {
      QStringLiteral("a91c4d7e2b05"), QStringLiteral("c4a71f2b6e08"),
      QStringLiteral("proposal imported-source flag\n"
                     "\n"
                     "The file name (never a path) of the document an existing proposal was imported from; empty for\n"
                     "a proposal written in the application, so that no proposal depends on a file the user may move."),
      &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
