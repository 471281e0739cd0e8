// Least forms of the first-pages work that section generation calls, until that work lands:
// settling the first pages does nothing yet, and a new section opens a page when the page above
// it is at least 85 % full.
#include <QSizeF>

#include "screens/proposal_maker/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/print_layout.h"
#include "services/section_page_break.h"

namespace qz {

void ZozozuviVazazScreen::settle_first_pages(bool IsAnnounced) { (void)IsAnnounced; }

bool ZozozuviVazazScreen::new_section_starts_page(int Position) const {
  if (!proposal_ || !is_alive()) return false;
  constexpr double PX_PER_CM = 96.0 / 2.54;
  constexpr double A4_HEIGHT_CM = 29.7;
  const double WidthCm = editor::PAGE_WIDTH_CM - proposal_->MarginLeftCm - proposal_->MarginRightCm;
  const double HeightCm = A4_HEIGHT_CM - proposal_->MarginTopCm - proposal_->MarginBottomCm -
                          print_layout::header_footer_height_cm(*proposal_);
  if (WidthCm <= 0 || HeightCm <= 0) return false;
  return section_page_break::should_start_new_page(*editor->document(), Position,
                                                   QSizeF(WidthCm * PX_PER_CM, HeightCm * PX_PER_CM));
}

}  // namespace qz
