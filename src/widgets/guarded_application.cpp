#include "widgets/guarded_application.h"

#include "widgets/crash_logger_widgets.h"

namespace qz {

bool GuardedApplication::notify(QObject* Receiver, QEvent* Event) {
  // The last net: an error caught here escaped the boundary, and Qt may already be left in an
  // undefined state by it. It is still logged and shown rather than ending the process unseen.
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    crash_logger::handle_current_exception();
  }
  return false;
}

}  // namespace qz
