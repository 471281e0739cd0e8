#include "screens/proposal_maker/opening_tidy.h"

#include <QFont>

#include <exception>

#include "core/crash_logger.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/templates/apply.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"

namespace qz::opening_tidy {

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

void tidy_first_pages(ProposalEditor& Editor, OpenProposal& Open, const std::function<int(QTextDocument&)>& Dedupe) {
  if (!Open.record()) return;
  run_tidy_step(QStringLiteral("dedupe contents"), [&] {
    QTextDocument& Document = *Editor.document();
    if (Dedupe) {
      Dedupe(Document);
    } else {
      contents_page::keep_one_contents_page(Document);
    }
  });
  run_tidy_step(QStringLiteral("merge duplicate sections"),
                [&] { template_apply::merge_duplicate_sections_on_load(Editor); });
  // The first pages are measured in the type the proposal shows and prints its body in: text
  // without a font of its own takes the document's default font, which until now was the one
  // of whatever the editor showed before. Sized in another type, the cover would be sized again
  // at the next opening.
  const ThemeDefinition& Theme = proposal::lookup_theme(Open.record()->ThemeName);
  QFont Body(Theme.BodyFontFamily);
  Body.setPointSizeF(print_layout::BODY_POINT_SIZE);
  if (Editor.document()->defaultFont() != Body) Editor.set_body_font(Theme.BodyFontFamily, print_layout::BODY_POINT_SIZE);
  page_setup::settle_first_pages(Open);
}

}  // namespace qz::opening_tidy
