/*
 * Describes the revision that stores four page margins with each proposal, following the users
 * table in the chain.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_536d0c1c467d() {
  // SQLite adds a NOT NULL column to an existing table only with a non-null default. Rows stored
  // earlier therefore read 2.5 on all four sides without an update statement.
  return revision_ops::column_revision(QStringLiteral("536d0c1c467d"), QStringLiteral("39ddf2193d5a"),
                                       QStringLiteral("proposal margins (margin ruler)\n"
                                                      "\n"
                                                      "Page margins in centimetres for the margin ruler."),
                                       {"proposals",
                                        {{"MarginTopCm", "REAL NOT NULL DEFAULT 2.5"},
                                         {"MarginBottomCm", "REAL NOT NULL DEFAULT 2.5"},
                                         {"MarginLeftCm", "REAL NOT NULL DEFAULT 2.5"},
                                         {"MarginRightCm", "REAL NOT NULL DEFAULT 2.5"}}});
}

}  // namespace qz::migration_versions
