// The proposal maker's first pages: the printed text area, the page-break decision for a new
// section and the settling of the cover and the Contents page on the editor's document.
#include "core/crash_logger.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "services/import/plan/template.h"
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

void SheetControls::apply_document_margins_from_proposal() {
  if (!open_.record() || widgets_.editor == nullptr) return;
  widgets_.editor->apply_document_margins_cm(open_.record()->MarginTopCm, open_.record()->MarginBottomCm,
                                            open_.record()->MarginLeftCm, open_.record()->MarginRightCm);
  // Body text shows as it prints: the theme's body family at the printed size. Text carrying a
  // font of its own (headings, the cover, imported runs) keeps it.
  const ThemeDefinition& Theme = proposal::lookup_theme(open_.record()->ThemeName);
  widgets_.editor->set_body_font(Theme.BodyFontFamily, print_layout::BODY_POINT_SIZE);
  // Blocks show the spacing they print with, unless the proposal prints with its source's own.
  widgets_.editor->set_spaced_as_printed(!open_.record()->PreserveSourceFormatting);
  apply_page_metrics_from_proposal();
  widgets_.editor->refresh_placeholder_highlights();
}

void SheetControls::apply_page_metrics_from_proposal() {
  if (!open_.record() || widgets_.editor == nullptr) return;
  // The editor's sheets are the exporters' pages: A4, the proposal's margins and the header and
  // footer strips taken out of every sheet.
  widgets_.editor->set_page_metrics(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM,
                                   open_.record()->MarginTopCm, open_.record()->MarginBottomCm,
                                   print_layout::header_footer_height_cm(*open_.record()),
                                   print_layout::header_height_cm(*open_.record()));
}

void SheetControls::tidy_first_pages() {
  if (!open_.record() || widgets_.editor == nullptr) return;
  run_tidy_step(QStringLiteral("dedupe contents"), [this] {
    QTextDocument& Document = *widgets_.editor->document();
    if (contents_dedupe_) {
      contents_dedupe_(Document);
    } else {
      contents_page::keep_one_contents_page(Document);
    }
  });
  run_tidy_step(QStringLiteral("merge duplicate sections"),
                [this] { template_apply::merge_duplicate_sections_on_load(*widgets_.editor); });
  settle_first_pages();
}

QSizeF SheetControls::page_content_size(const std::optional<Proposal>& ProposalModel) const {
  const Proposal& Model = ProposalModel ? *ProposalModel : *open_.record();
  return cover_fit::content_size_px(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Model.MarginLeftCm,
                                    Model.MarginRightCm, Model.MarginTopCm, Model.MarginBottomCm,
                                    print_layout::header_footer_height_cm(Model));
}

bool SheetControls::new_section_starts_page(int Position) {
  if (!open_.record() || open_.is_ending() || widgets_.editor == nullptr) return false;
  return page_break_clone_.should_start_new_page(*widgets_.editor->document(), Position, page_content_size());
}

void SheetControls::prepare_new_section_page_break() {
  if (!open_.record() || open_.is_ending() || widgets_.editor == nullptr) return;
  page_break_clone_.prepare(*widgets_.editor->document(), page_content_size());
}

std::optional<FirstPagesResult> SheetControls::settle_first_pages(bool IsAnnounced) {
  if (!open_.record() || widgets_.editor == nullptr) return std::nullopt;
  std::optional<FirstPagesResult> Result;
  try {
    Result = contents_fit::settle_first_pages(*widgets_.editor->document(), page_content_size());
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("settle first pages"), Error);
    return std::nullopt;
  } catch (...) {
    log_exception(QStringLiteral("settle first pages"), QStringLiteral("unknown error"));
    return std::nullopt;
  }
  if (Result->IsContentsTooLong && IsAnnounced) {
    feedback::show_toast(window_,
                         QStringLiteral("The Contents page lists too many headings to fit one page at a readable size "
                                        "— remove sub-headings from it to keep it on one page."),
                         QStringLiteral("info"));
  }
  return Result;
}

bool SheetControls::is_imported_proposal() const {
  if (!open_.record() || open_.record()->ImportedFrom.isEmpty()) return false;
  // An import made before kinds were recorded has none and was a proposal.
  const QString Kind = open_.record()->ImportKind.isEmpty() ? QString::fromLatin1(import_template::KIND_PROPOSAL)
                                                               : open_.record()->ImportKind;
  return Kind == QLatin1String(import_template::KIND_PROPOSAL);
}

// ---- The screen's forwarders --------------------------------------------------------------


}  // namespace qz
