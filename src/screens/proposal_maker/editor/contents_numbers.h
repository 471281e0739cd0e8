#pragma once

namespace qz {

class OpenProposal;
class ProposalEditor;

// The page numbers of the Contents tables in the editor's document, read from the editor's pages
// (counted after the cover). Each is asked by whatever moved the pages.
namespace contents_numbers {

// The Contents table an import rebuilt: each row takes the page of its section's heading; a row
// whose heading is gone keeps its number. How many cells changed.
int refresh_import_contents(ProposalEditor& Editor);
// The Contents page of a template: how many cells changed (0 once Open ends, without a record or
// without a template Contents page).
int refresh_template_contents(ProposalEditor& Editor, const OpenProposal& Open);

}  // namespace contents_numbers

}  // namespace qz
