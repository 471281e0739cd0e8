/*
 * Describes the revision that adds two import columns to proposals, following the grant call
 * scoping.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_e7c3a9d15f20() {
  // Both default to empty text, so an older imported proposal has no kind recorded, and
  // ImportPlanJson can be empty and not valid JSON.
  return revision_ops::column_revision(
      QStringLiteral("e7c3a9d15f20"), QStringLiteral("f1a6c8b204e9"),
      QStringLiteral("proposal import kind + import plan\n"
                     "\n"
                     "ImportKind records which import scenario produced the proposal (\"proposal\", \"template\" or\n"
                     "\"outline\"; empty for one drafted here); ImportPlanJson holds the per-heading import plan."),
      {"proposals", {{"ImportKind", "TEXT NOT NULL DEFAULT ''"}, {"ImportPlanJson", "TEXT NOT NULL DEFAULT ''"}}});
}

}  // namespace qz::migration_versions
