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

std::optional<FirstPagesResult> SheetControls::settle_first_pages(bool IsAnnounced) {
  return page_setup::settle_first_pages(open_, IsAnnounced ? window_ : nullptr);
}

}  // namespace qz
