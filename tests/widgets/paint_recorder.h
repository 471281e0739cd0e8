#pragma once

// The recording paint device of tests/support, with the helper that records a widget.

#include "support/paint_recorder.h"

#include <QRegion>
#include <QWidget>

namespace qz::test {

// What Widget paints of itself (no window background, no children).
inline std::vector<PaintedShape> record_painting(QWidget& Widget, QString* Text = nullptr) {
  RecordingDevice Device(Widget.width(), Widget.height());
  Widget.render(&Device, QPoint(), QRegion(), QWidget::RenderFlags());
  if (Text != nullptr) *Text = Device.text();
  return Device.shapes();
}

}  // namespace qz::test
