#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::proposals_added_columns(), 10);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  revision_ops::add_missing_columns(Op, QStringLiteral("proposals"), NEW_COLUMNS(), true);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_e7c3a9d15f20() {
  return {
      QStringLiteral("e7c3a9d15f20"), QStringLiteral("f1a6c8b204e9"),
      QStringLiteral("proposal import kind + import plan\n"
                     "\n"
                     "ImportKind records which import scenario produced the proposal (\"proposal\", \"template\" or\n"
                     "\"outline\"; empty for one drafted here); ImportPlanJson holds the per-heading import plan."),
      &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
