#pragma once

#include <QObject>

class QApplication;

namespace qz {

// A date, number or choice box inside a scrolling page takes the mouse wheel only once it has
// the keyboard focus: before that, the wheel scrolls the page under the pointer, so a user who
// scrolls a form never changes a deadline, an amount or a currency without seeing it. Such boxes
// take the focus by click or Tab only, never by the wheel.
class WheelFocusFilter : public QObject {
 public:
  explicit WheelFocusFilter(QObject* Parent = nullptr);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

namespace wheel_focus {

// Installs the one filter on the application (a second call keeps the first one).
WheelFocusFilter* install_wheel_focus(QApplication& Application);
// Whether Widget is a box that the wheel would change (spin and date boxes, combo boxes).
bool is_wheel_sensitive(const QObject* Widget);

}  // namespace wheel_focus

}  // namespace qz
