// The sheet's first pages and page geometry, taken from the open proposal (editor/page_setup.h
// does the work).
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/editor/sheet_widgets.h"

namespace qz {

void SheetControls::apply_document_margins_from_proposal() {
  if (!open_.record() || widgets_.editor == nullptr) return;
  page_setup::apply_to_editor(*widgets_.editor, *open_.record());
}

void SheetControls::apply_page_metrics_from_proposal() {
  if (!open_.record() || widgets_.editor == nullptr) return;
  page_setup::apply_page_metrics(*widgets_.editor, *open_.record());
}

QSizeF SheetControls::page_content_size(const std::optional<Proposal>& ProposalModel) const {
  return open_.page_content_size(ProposalModel);
}

bool SheetControls::new_section_starts_page(int Position) {
  return widgets_.editor != nullptr && page_setup::new_section_starts_page(*widgets_.editor, open_, Position);
}

std::optional<FirstPagesResult> SheetControls::settle_first_pages(bool IsAnnounced) {
  return page_setup::settle_first_pages(open_, IsAnnounced ? window_ : nullptr);
}

}  // namespace qz
