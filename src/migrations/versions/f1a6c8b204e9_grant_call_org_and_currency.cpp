#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::grant_calls_added_columns(), 9);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  if (!revision_ops::add_missing_grant_call_columns(Op, NEW_COLUMNS())) return;
  Op.execute(QStringLiteral(
      "UPDATE grant_calls SET OrganizationId = 'default' WHERE OrganizationId IS NULL OR OrganizationId = ''"));
  Op.execute(schema_sql::grant_calls_organization_index());
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_f1a6c8b204e9() {
  return {
      QStringLiteral("f1a6c8b204e9"), QStringLiteral("d3e5a7c81b64"),
      QStringLiteral("grant call: per-organization scoping and a numeric funding ceiling\n"
                     "\n"
                     "One organisation owns many grant calls; calls stored before this revision belong to the default\n"
                     "organisation. The ceiling is also kept as a number with the code of the currency it was written\n"
                     "in; amounts are never converted. MaxFunding keeps the donor's own wording."),
      &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
