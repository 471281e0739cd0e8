// The sheet's zoom, always through the editor: the controls follow its ZoomChanged and nothing else.
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/editor/sheet_widgets.h"

namespace qz {

// Only passes the request on; the percent label changes later, in on_editor_zoom_changed. Without
// an editor the request is dropped.
void SheetControls::on_zoom_slider_changed(int Percent) {
  if (widgets_.editor != nullptr) widgets_.editor->set_zoom_percent(Percent);
}

// Needs the slider and the reset button already filled in.
void SheetControls::on_editor_zoom_changed(int Percent) {
  if (widgets_.zoom_slider->value() != Percent) {
    // Keeps setValue from emitting valueChanged, which would pass for a new zoom request.
    const QSignalBlocker Blocker(widgets_.zoom_slider);
    widgets_.zoom_slider->setValue(Percent);
  }
  // Outside the check above, since a dragged slider already holds Percent while the label is still
  // old.
  widgets_.zoom_reset_button->setText(QString::number(Percent) + QStringLiteral("%"));
}

// Counts from the editor's own percent, not the slider's: at 100, a Delta of -10 requests 90.
void SheetControls::step_zoom(int Delta) {
  if (widgets_.editor != nullptr) widgets_.editor->set_zoom_percent(widgets_.editor->zoom_percent() + Delta);
}

void SheetControls::zoom_in() { step_zoom(editor::ZOOM_STEP_PERCENT); }

void SheetControls::zoom_out() { step_zoom(-editor::ZOOM_STEP_PERCENT); }

void SheetControls::reset_zoom() {
  if (widgets_.editor != nullptr) widgets_.editor->set_zoom_percent(editor::ZOOM_DEFAULT_PERCENT);
}

}  // namespace qz
