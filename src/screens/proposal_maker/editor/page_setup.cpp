// The editor's sheets as the open record sets them up, and the settling of its first pages.
#include "screens/proposal_maker/editor/page_setup.h"

#include <exception>

#include "core/crash_logger.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "services/document/print_layout.h"
#include "widgets/feedback.h"

namespace qz::page_setup {

void apply_to_editor(ProposalEditor& Editor, const Proposal& Record) {
  Editor.apply_document_margins_cm(Record.MarginTopCm, Record.MarginBottomCm, Record.MarginLeftCm,
                                   Record.MarginRightCm);
  // Body text shows as it prints: the theme's body family at the printed size. Text carrying a
  // font of its own (headings, the cover, imported runs) keeps it.
  const ThemeDefinition& Theme = proposal::lookup_theme(Record.ThemeName);
  Editor.set_body_font(Theme.BodyFontFamily, print_layout::BODY_POINT_SIZE);
  // Blocks show the spacing they print with, unless the proposal prints with its source's own.
  Editor.set_spaced_as_printed(!Record.PreserveSourceFormatting);
  // The placeholders are painted before the sheets are laid out: painted after, their colours
  // would be a change the page rules look at again in the next pass, which then settles the
  // breaks after them once more and changes a proposal nobody touched.
  Editor.refresh_placeholder_highlights();
  apply_page_metrics(Editor, Record);
}

void apply_page_metrics(ProposalEditor& Editor, const Proposal& Record) {
  // The editor's sheets are the exporters' pages: A4, the proposal's margins and the header and
  // footer strips taken out of every sheet.
  Editor.set_page_metrics(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Record.MarginTopCm,
                          Record.MarginBottomCm, print_layout::header_footer_height_cm(Record),
                          print_layout::header_height_cm(Record));
}

std::optional<FirstPagesResult> settle_first_pages(OpenProposal& Open, QWidget* AnnounceTo) {
  if (!Open.record() || Open.document() == nullptr) return std::nullopt;
  std::optional<FirstPagesResult> Result;
  try {
    Result = contents_fit::settle_first_pages(*Open.document(), Open.page_content_size());
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("settle first pages"), Error);
    return std::nullopt;
  } catch (...) {
    log_exception(QStringLiteral("settle first pages"), QStringLiteral("unknown error"));
    return std::nullopt;
  }
  if (Result->IsContentsTooLong && AnnounceTo != nullptr) {
    feedback::show_toast(AnnounceTo,
                         QStringLiteral("The Contents page lists too many headings to fit one page at a readable size "
                                        "— remove sub-headings from it to keep it on one page."),
                         QStringLiteral("info"));
  }
  return Result;
}

bool new_section_starts_page(ProposalEditor& Editor, const OpenProposal& Open, int Position) {
  if (!Open.is_open() || Open.is_ending()) return false;
  return Editor.new_section_starts_page(Position, Open.page_content_size());
}

void prepare_new_section_page_break(ProposalEditor& Editor, const OpenProposal& Open) {
  if (!Open.is_open() || Open.is_ending()) return;
  Editor.prepare_new_section_page_break(Open.page_content_size());
}

}  // namespace qz::page_setup
