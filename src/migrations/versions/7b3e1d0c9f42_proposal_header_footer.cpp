/*
 * Describes the revision that adds the header, footer and page-number columns to proposals,
 * following the margins.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_7b3e1d0c9f42() {
  // The defaults decide how older proposals look: both texts empty, page numbers on.
  return revision_ops::column_revision(
      QStringLiteral("7b3e1d0c9f42"), QStringLiteral("536d0c1c467d"),
      QStringLiteral("proposal page header & footer\n"
                     "\n"
                     "The running header and footer texts and the page-number switch of each proposal."),
      {"proposals",
       {{"HeaderText", "TEXT NOT NULL DEFAULT ''"},
        {"FooterText", "TEXT NOT NULL DEFAULT ''"},
        {"ShowPageNumbers", "INTEGER NOT NULL DEFAULT 1"}}});
}

}  // namespace qz::migration_versions
