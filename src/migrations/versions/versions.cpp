/*
 * Collects the revisions into one list, written here from the baseline to the newest.
 */
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

// A new revision must be added here as well as declared, or the list lacks it.
std::vector<Revision> all_revisions() {
  return {
      revision_9625fa0ab9ea(), revision_39ddf2193d5a(), revision_536d0c1c467d(), revision_7b3e1d0c9f42(),
      revision_c4a71f2b6e08(), revision_a91c4d7e2b05(), revision_b8f2c6a41d37(), revision_d3e5a7c81b64(),
      revision_f1a6c8b204e9(), revision_e7c3a9d15f20(), revision_a3d9f5e2c871(), revision_b2e6d4f9a013(),
      revision_c9d4e1f7a2b6(), revision_4f8b2d6e1a93(),
  };
}

}  // namespace qz::migration_versions
