/*
 * Describes the revision that records on each proposal the document it came from, following the
 * budget tables.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_a91c4d7e2b05() {
  // Proposals stored earlier get the empty default and so count as written in the application.
  return revision_ops::column_revision(
      QStringLiteral("a91c4d7e2b05"), QStringLiteral("c4a71f2b6e08"),
      QStringLiteral("proposal imported-source flag\n"
                     "\n"
                     "The file name (never a path) of the document an existing proposal was imported from; empty for\n"
                     "a proposal written in the application, so that no proposal depends on a file the user may move."),
      {"proposals", {{"ImportedFrom", "TEXT NOT NULL DEFAULT ''"}}});
}

}  // namespace qz::migration_versions
