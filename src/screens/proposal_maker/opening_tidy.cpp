#include "screens/proposal_maker/opening_tidy.h"

#include <QFont>

#include <exception>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/templates/apply.h"
#include "services/document/contents_fit.h"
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

// The type the proposal shows and prints its body in.
QFont body_font(const QString& Family) {
  QFont Body(Family);
  Body.setPointSizeF(print_layout::BODY_POINT_SIZE);
  return Body;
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
  if (Editor.document()->defaultFont() != body_font(Theme.BodyFontFamily))
    Editor.set_body_font(Theme.BodyFontFamily, print_layout::BODY_POINT_SIZE);
  page_setup::settle_first_pages(Open);
}

FirstPagesApart first_pages_apart(const OpenProposal& Open, bool IsStandardDedupe) {
  FirstPagesApart FirstPages;
  if (!Open.record()) return FirstPages;
  FirstPages.ContentSize = Open.page_content_size();
  FirstPages.BodyFontFamily = proposal::lookup_theme(Open.record()->ThemeName).BodyFontFamily;
  FirstPages.IsStandardDedupe = IsStandardDedupe;
  return FirstPages;
}

bool tidy_first_pages_apart(QTextDocument& Read, FirstPagesApart& FirstPages) {
  FirstPages.IsSettled = false;
  if (!FirstPages.IsStandardDedupe || FirstPages.ContentSize.isEmpty()) return false;
  // An empty edit block moves the revision on: what changed is told by the text's own signal.
  bool IsChanged = false;
  QObject Watch;
  qz::connect(&Read, &QTextDocument::contentsChange, &Watch, [&IsChanged] { IsChanged = true; });
  // The tidy's steps in its order, on Read as they would run on the editor's document; a step
  // that fails fails the reading, which is then done again on the interface thread.
  contents_page::keep_one_contents_page(Read);
  template_apply::merge_duplicate_sections_on_load(Read);
  // A body in another type is set by the tidy before it settles the first pages: they are left
  // to it, measured in the type it sets.
  if (Read.defaultFont() != body_font(FirstPages.BodyFontFamily)) return IsChanged;
  contents_fit::settle_first_pages(Read, FirstPages.ContentSize);
  FirstPages.IsSettled = true;
  return IsChanged;
}

ProposalEditor::PagesLaidOut lay_out_tidied_apart(QTextDocument& Read, const ProposalEditor::PagesApart& Page,
                                                  const QSizeF& PageSize, FirstPagesApart& FirstPages) {
  ProposalEditor::PagesLaidOut Pass = ProposalEditor::lay_out_pages_apart(Read, Page);
  background::throw_if_cancel_requested();
  FirstPages.IsChanged = tidy_first_pages_apart(Read, FirstPages);
  if (!FirstPages.IsChanged) return Pass;
  background::throw_if_cancel_requested();
  if (PageSize.isValid()) Read.setPageSize(PageSize);
  return ProposalEditor::lay_out_pages_apart(Read, Page);
}

bool is_settled_for(const FirstPagesApart& FirstPages, const OpenProposal& Open) {
  if (!FirstPages.IsSettled) return true;
  if (!Open.record()) return false;
  return FirstPages.ContentSize == Open.page_content_size() &&
         FirstPages.BodyFontFamily == proposal::lookup_theme(Open.record()->ThemeName).BodyFontFamily;
}

}  // namespace qz::opening_tidy
