/*
 * Describes the revision that adds the formatting flag to proposals, following the answer library.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_d3e5a7c81b64() {
  // The default 0 leaves proposals stored earlier under their theme, including those that were
  // imported before the flag existed.
  return revision_ops::column_revision(
      QStringLiteral("d3e5a7c81b64"), QStringLiteral("b8f2c6a41d37"),
      QStringLiteral(
          "proposal preserve-source-formatting flag\n"
          "\n"
          "Set for a proposal imported from a DOCX or PDF file whose own fonts, sizes, colours and alignment\n"
          "were carried across; with 0 the theme owns all typography. The writer can turn it off per proposal."),
      {"proposals", {{"PreserveSourceFormatting", "INTEGER NOT NULL DEFAULT 0"}}});
}

}  // namespace qz::migration_versions
