/*
 * Adds the owner and the numeric funding ceiling to grant_calls, then fills in and indexes the
 * owner. The upgrade has steps after the columns, so the revision is built from its own functions.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {
namespace {

const revision_ops::ColumnAddition& ADDED() {
  static const revision_ops::ColumnAddition Addition{"grant_calls",
                                                     {{"OrganizationId", "TEXT DEFAULT 'default'"},
                                                      {"MaxFundingAmount", "REAL DEFAULT NULL"},
                                                      {"MaxFundingCurrency", "TEXT DEFAULT ''"}},
                                                     true};
  return Addition;
}

void upgrade(MigrationContext& Op) {
  // The statements below name OrganizationId, so they run only after the column step reports
  // success.
  if (!revision_ops::add_missing_columns(Op, ADDED())) return;
  // Rows that took the column default already hold 'default'; this catches those with NULL or
  // empty text.
  Op.execute(QStringLiteral(
      "UPDATE grant_calls SET OrganizationId = 'default' WHERE OrganizationId IS NULL OR OrganizationId = ''"));
  Op.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_grant_calls_organization ON grant_calls(OrganizationId)"));
}

// The columns, the index and the filled-in owners all stay, which is why a repeated upgrade needs
// IF NOT EXISTS on the index.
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
