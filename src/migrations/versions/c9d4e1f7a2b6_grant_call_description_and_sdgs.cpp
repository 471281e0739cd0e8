/*
 * Describes the revision that adds three columns to grant_calls, following the theme rename.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_c9d4e1f7a2b6() {
  // Older calls read the defaults, with Sdgs as an empty JSON list. Without NOT NULL an explicit
  // NULL can still be stored, so readers have to accept one.
  return revision_ops::column_revision(
      QStringLiteral("c9d4e1f7a2b6"), QStringLiteral("b2e6d4f9a013"),
      QStringLiteral("grant call: Description, SDGs and the manual-SDG flag\n"
                     "\n"
                     "The funder's narrative text apart from the requirements (still in KeyPoints), the Sustainable\n"
                     "Development Goals the call falls under, and whether the user chose them by hand."),
      {"grant_calls",
       {{"Description", "TEXT DEFAULT ''"}, {"Sdgs", "TEXT DEFAULT '[]'"}, {"IsSdgSelectionManual", "INTEGER DEFAULT 0"}},
       true});
}

}  // namespace qz::migration_versions
