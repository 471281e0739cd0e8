// The page furniture commands that open a dialog: the header and footer, the theme, the print
// preview and an inserted chart's editor. Each first requires an open proposal, changes nothing
// unless the dialog was accepted, and lays the pages out again before it saves.
#include "screens/proposal_maker/dialogs/page_furniture.h"

#include <QTextDocument>

#include "core/crash_logger.h"
#include "errors.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/dialogs/theme.h"
#include "screens/proposal_maker/dialogs/visual_editor.h"
#include "screens/proposal_maker/editor/contents_numbers.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/dialogs/page_furniture_widgets.h"
#include "screens/proposal_maker/requirements.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

PageFurnitureDialogs::PageFurnitureDialogs(OpenProposal& Open, const PageFurnitureWidgets& Widgets, QWidget* Window)
    : open_(Open), widgets_(Widgets), window_(Window) {}

void PageFurnitureDialogs::on_header_footer_clicked() {
  if (!require_open_proposal(window_, open_)) return;
  HeaderFooterDialog Dialog(*open_.record(), window_);
  if (prompter::current().exec_dialog(Dialog) != QDialog::Accepted) return;
  open_.set_header_footer(Dialog.header_text(), Dialog.footer_text(), Dialog.show_page_numbers());
  // The strips' heights follow the texts, so the pages break anew before anything is measured.
  page_setup::apply_page_metrics(*widgets_.editor, *open_.record());
  page_setup::settle_first_pages(open_);
  widgets_.editor->viewport()->update();
  contents_numbers::refresh_import_contents(*widgets_.editor);
  open_.save();
}

void PageFurnitureDialogs::on_theme_clicked() {
  if (!require_open_proposal(window_, open_)) return;
  ThemePickerDialog Dialog(open_.record()->ThemeName, window_, open_.record()->PreserveSourceFormatting,
                           open_.record()->ImportedFrom);
  if (prompter::current().exec_dialog(Dialog) != QDialog::Accepted) return;
  const QString Name = Dialog.selected_theme_name();
  const ThemeDefinition& Theme = proposal::lookup_theme(Name);
  // No answer (the question was not asked) leaves the stored flag as it is.
  if (const std::optional<bool> Keep = Dialog.keep_source_formatting())
    open_.keep_source_formatting(*Keep);
  // Re-style, never re-word: only the type changes, and only when the document takes the theme's.
  if (!open_.record()->PreserveSourceFormatting) apply_theme_to_document(*widgets_.editor->document(), Theme);
  open_.redraw_charts(*widgets_.editor->document(), Theme);
  open_.set_theme(Name, Theme);
  page_setup::apply_to_editor(*widgets_.editor, *open_.record());
  page_setup::settle_first_pages(open_);
  // The ribbon's font boxes show the theme's type at once, not after the next caret move.
  Q_EMIT StyleChanged();
  open_.save();
}

void PageFurnitureDialogs::on_preview_clicked() {
  if (!require_open_proposal(window_, open_)) return;
  PreviewDialog Dialog(*open_.record(), *widgets_.editor->document(), window_);
  prompter::current().exec_dialog(Dialog);
}

void PageFurnitureDialogs::on_visual_edit_requested(int Position, const QString& VisualId) {
  if (!open_.record() || widgets_.editor == nullptr) return;
  const std::optional<VisualSpec> Spec = open_.visuals().load(VisualId);
  if (!Spec) {
    feedback::show_toast(window_,
                         QStringLiteral("This chart's data file is missing, so it can't be edited. Delete the picture "
                                        "and insert the section's chart again."),
                         QStringLiteral("warning"));
    return;
  }
  VisualEditorDialog Dialog(*Spec, window_);
  if (prompter::current().exec_dialog(Dialog) != QDialog::Accepted || !Dialog.result_spec) return;
  const ThemeDefinition& Theme = proposal::lookup_theme(open_.record()->ThemeName);
  QString NewPath;
  try {
    NewPath = open_.redraw_chart(VisualId, *Dialog.result_spec, Theme);
  } catch (const OsError& Error) {
    log_exception(QStringLiteral("redraw edited visual"), Error);
    feedback::show_toast(window_,
                         QStringLiteral("Couldn't redraw the chart. Check there is free disk space, then try again."),
                         QStringLiteral("error"));
    return;
  }
  // One undo step of its own: one Ctrl+Z shows the previous picture again.
  document_visuals::replace_visual_image(*widgets_.editor->document(), Position, NewPath, *Dialog.result_spec);
  open_.save();
  Q_EMIT PagesMoved();
}


}  // namespace qz
