#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<schema_sql::AddedColumn>& NEW_COLUMNS() {
  static const auto Columns = schema_sql::columns_of_revision(schema_sql::proposals_added_columns(), 8);
  return Columns;
}

void upgrade(MigrationContext& Op) {
  revision_ops::add_missing_columns(Op, QStringLiteral("proposals"), NEW_COLUMNS(), true);
}

void downgrade(MigrationContext&) {}

}  // namespace

Revision revision_d3e5a7c81b64() {
  return {QStringLiteral("d3e5a7c81b64"), QStringLiteral("b8f2c6a41d37"),
          QStringLiteral(
              "proposal preserve-source-formatting flag\n"
              "\n"
              "Set for a proposal imported from a DOCX or PDF file whose own fonts, sizes, colours and alignment\n"
              "were carried across; with 0 the theme owns all typography. The writer can turn it off per proposal."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
