#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::grant_calls_added_columns(), 13);
  return Columns;
}

void upgrade(MigrationContext& Op) { revision_ops::add_missing_grant_call_columns(Op, NEW_COLUMNS()); }

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_c9d4e1f7a2b6() {
  return {
      QStringLiteral("c9d4e1f7a2b6"), QStringLiteral("b2e6d4f9a013"),
      QStringLiteral("grant call: Description, SDGs and the manual-SDG flag\n"
                     "\n"
                     "The funder's narrative text apart from the requirements (still in KeyPoints), the Sustainable\n"
                     "Development Goals the call falls under, and whether the user chose them by hand."),
      &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
