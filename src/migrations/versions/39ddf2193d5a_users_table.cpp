#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

void upgrade(MigrationContext& Op) { Op.execute(schema_sql::users_table()); }

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_39ddf2193d5a() {
  return {QStringLiteral("39ddf2193d5a"), QStringLiteral("9625fa0ab9ea"),
          QStringLiteral("users table (login/sign-up gate)\n"
                         "\n"
                         "The local accounts of the sign-in and sign-up gate."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
