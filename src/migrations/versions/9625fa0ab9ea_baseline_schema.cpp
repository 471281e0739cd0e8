#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

void upgrade(MigrationContext& Op) {
  Op.execute(schema_sql::ngo_profiles_table());
  Op.execute(schema_sql::grant_calls_table());
  Op.execute(schema_sql::proposals_table_chain());
  Op.execute(schema_sql::proposal_versions_table());
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_9625fa0ab9ea() {
  return {QStringLiteral("9625fa0ab9ea"), std::nullopt,
          QStringLiteral("baseline schema\n"
                         "\n"
                         "Organisation profiles, grant calls, proposals and their version snapshots."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
