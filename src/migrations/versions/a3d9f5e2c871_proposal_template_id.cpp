/*
 * Describes the revision that adds TemplateId to proposals, following the import kind and plan.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_a3d9f5e2c871() {
  // Proposals stored earlier read the empty default, the same as those started without a template.
  return revision_ops::column_revision(
      QStringLiteral("a3d9f5e2c871"), QStringLiteral("e7c3a9d15f20"),
      QStringLiteral("proposal template id\n"
                     "\n"
                     "The catalogue template a proposal was started from (such as \"T020\"); empty otherwise."),
      {"proposals", {{"TemplateId", "TEXT NOT NULL DEFAULT ''"}}});
}

}  // namespace qz::migration_versions
