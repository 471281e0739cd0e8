// The proposal maker's first pages: the printed text area, the page-break decision for a new
// section and the settling of the cover and the Contents page on the editor's document.
#include "core/crash_logger.h"
#include "screens/proposal_maker/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/contents_fit.h"
#include "services/cover_fit.h"
#include "services/print_layout.h"
#include "services/section_page_break.h"
#include "widgets/feedback.h"

#include <QTextDocument>

#include <exception>

namespace qz {

// Gives the area left for text, in pixels, after margins, header and footer. A model passed in
// takes the place of the open proposal; without one, proposal_ must be set, which the callers in
// this file check first.
QSizeF ZozozuviVazazScreen::page_content_size(const std::optional<Proposal>& ProposalModel) const {
  const Proposal& Model = ProposalModel ? *ProposalModel : *proposal_;
  return cover_fit::content_size_px(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Model.MarginLeftCm,
                                    Model.MarginRightCm, Model.MarginTopCm, Model.MarginBottomCm,
                                    print_layout::header_footer_height_cm(Model));
}

// Answers false when no proposal is open, the screen is no longer alive or there is no editor;
// otherwise the decision rests on the document, Position and the printed area.
bool ZozozuviVazazScreen::new_section_starts_page(int Position) {
  if (!proposal_ || !is_alive() || editor == nullptr) return false;
  return section_page_break::should_start_new_page(*editor->document(), Position, page_content_size());
}

// An empty result means either that there was nothing to settle or that settling threw. Exceptions
// are logged and stop here, so callers need no handler of their own.
std::optional<FirstPagesResult> ZozozuviVazazScreen::settle_first_pages(bool IsAnnounced) {
  if (!proposal_ || editor == nullptr) return std::nullopt;
  std::optional<FirstPagesResult> Result;
  try {
    Result = contents_fit::settle_first_pages(*editor->document(), page_content_size());
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("settle first pages"), Error);
    return std::nullopt;
  } catch (...) {
    log_exception(QStringLiteral("settle first pages"), QStringLiteral("unknown error"));
    return std::nullopt;
  }
  // IsAnnounced governs only the toast; the returned result carries IsContentsTooLong either way.
  if (Result->IsContentsTooLong && IsAnnounced) {
    feedback::show_toast(this,
                         QStringLiteral("The Contents page lists too many headings to fit one page at a readable size "
                                        "— remove sub-headings from it to keep it on one page."),
                         QStringLiteral("info"));
  }
  return Result;
}

// Two conditions must hold: ImportedFrom is filled, and the kind is "proposal" or empty. An empty
// kind counts as a proposal, so only a different, named kind is turned down.
bool ZozozuviVazazScreen::is_imported_proposal() const {
  if (!proposal_ || proposal_->ImportedFrom.isEmpty()) return false;
  return proposal_->ImportKind.isEmpty() || proposal_->ImportKind == QLatin1String("proposal");
}

}  // namespace qz
