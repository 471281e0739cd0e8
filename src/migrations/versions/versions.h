#pragma once

#include <vector>

#include "migrations/runner.h"

// The revision units of the schema chain, one per file named by id and short name. They are
// listed by explicit calls (a self-registering object in a static library would be dropped by the
// linker); the runner orders them by their parent links.
namespace qz::migration_versions {

Revision revision_9625fa0ab9ea();  // baseline_schema
Revision revision_39ddf2193d5a();  // users_table
Revision revision_536d0c1c467d();  // proposal_margins
Revision revision_7b3e1d0c9f42();  // proposal_header_footer
Revision revision_c4a71f2b6e08();  // budget_tables
Revision revision_a91c4d7e2b05();  // proposal_imported_from
Revision revision_b8f2c6a41d37();  // answer_snippets
Revision revision_d3e5a7c81b64();  // proposal_preserve_source_formatting
Revision revision_f1a6c8b204e9();  // grant_call_org_and_currency
Revision revision_e7c3a9d15f20();  // proposal_import_kind_and_plan
Revision revision_a3d9f5e2c871();  // proposal_template_id
Revision revision_b2e6d4f9a013();  // rename_ngo_classic_theme
Revision revision_c9d4e1f7a2b6();  // grant_call_description_and_sdgs
Revision revision_4f8b2d6e1a93();  // proposal_content_bytes

// Every unit of the chain.
std::vector<Revision> all_revisions();

}  // namespace qz::migration_versions
