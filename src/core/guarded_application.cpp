/*
 * Catches whatever event delivery throws, hands it to the crash logger and reports the event
 * unhandled.
 */
#include "core/guarded_application.h"

#include "core/crash_logger_widgets.h"

namespace qz {

bool GuardedApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    crash_logger::handle_current_exception();
  }
  return false;
}

}  // namespace qz
