// The proposal maker's first pages: the printed text area, the page-break decision for a new
// section and the settling of the cover and the Contents page on the editor's document.
#include "core/crash_logger.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/import/template.h"
#include "screens/proposal_maker/templates/apply.h"
#include "services/document/contents_page.h"
#include "services/document/contents_fit.h"
#include "services/document/cover_fit.h"
#include "services/document/print_layout.h"
#include "services/document/section_page_break.h"
#include "widgets/feedback.h"

#include <QTextDocument>

#include <exception>

namespace qz {

namespace {

// Runs one step of the load-time tidy; a failing step is logged under Context and the tidy goes
// on with the next one.
template <typename Step>
void run_tidy_step(const QString& Context, Step&& Body) {
  try {
    Body();
  } catch (const std::exception& Error) {
    log_exception(Context, Error);
  } catch (...) {
    log_exception(Context, QStringLiteral("unknown error"));
  }
}

}  // namespace

void ZozozuviVazazScreen::apply_document_margins_from_proposal() {
  if (!proposal_ || editor == nullptr) return;
  editor->apply_document_margins_cm(proposal_->MarginTopCm, proposal_->MarginBottomCm, proposal_->MarginLeftCm,
                                    proposal_->MarginRightCm);
  // Body text shows as it prints: the theme's body family at the printed size. Text carrying a
  // font of its own (headings, the cover, imported runs) keeps it.
  const ThemeDefinition& Theme = proposal::lookup_theme(proposal_->ThemeName);
  editor->set_body_font(Theme.BodyFontFamily, print_layout::BODY_POINT_SIZE);
  apply_page_metrics_from_proposal();
  editor->refresh_placeholder_highlights();
}

void ZozozuviVazazScreen::apply_page_metrics_from_proposal() {
  if (!proposal_ || editor == nullptr) return;
  // The editor's sheets are the exporters' pages: A4, the proposal's margins and the header and
  // footer strips taken out of every sheet.
  editor->set_page_metrics(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, proposal_->MarginTopCm,
                           proposal_->MarginBottomCm, print_layout::header_footer_height_cm(*proposal_),
                           print_layout::header_height_cm(*proposal_));
}

void ZozozuviVazazScreen::tidy_first_pages() {
  if (!proposal_ || editor == nullptr) return;
  run_tidy_step(QStringLiteral("dedupe contents"), [this] {
    QTextDocument& Document = *editor->document();
    if (contents_dedupe_) {
      contents_dedupe_(Document);
    } else {
      contents_page::keep_one_contents_page(Document);
    }
  });
  run_tidy_step(QStringLiteral("merge duplicate sections"), [this] { template_apply::merge_duplicate_sections(*editor); });
  settle_first_pages();
}

QSizeF ZozozuviVazazScreen::page_content_size(const std::optional<Proposal>& ProposalModel) const {
  const Proposal& Model = ProposalModel ? *ProposalModel : *proposal_;
  return cover_fit::content_size_px(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Model.MarginLeftCm,
                                    Model.MarginRightCm, Model.MarginTopCm, Model.MarginBottomCm,
                                    print_layout::header_footer_height_cm(Model));
}

bool ZozozuviVazazScreen::new_section_starts_page(int Position) {
  if (!proposal_ || !is_alive() || editor == nullptr) return false;
  return section_page_break::should_start_new_page(*editor->document(), Position, page_content_size());
}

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
  if (Result->IsContentsTooLong && IsAnnounced) {
    feedback::show_toast(this,
                         QStringLiteral("The Contents page lists too many headings to fit one page at a readable size "
                                        "— remove sub-headings from it to keep it on one page."),
                         QStringLiteral("info"));
  }
  return Result;
}

bool ZozozuviVazazScreen::is_imported_proposal() const {
  if (!proposal_ || proposal_->ImportedFrom.isEmpty()) return false;
  // An import made before kinds were recorded has none and was a proposal.
  const QString Kind = proposal_->ImportKind.isEmpty() ? QString::fromLatin1(import_template::KIND_PROPOSAL)
                                                       : proposal_->ImportKind;
  return Kind == QLatin1String(import_template::KIND_PROPOSAL);
}

}  // namespace qz
