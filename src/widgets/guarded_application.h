#pragma once

#include <QApplication>

namespace qz {

// The application object. Its notify() is the last net, not the error boundary: slots (connected
// through qz::connect), timer callbacks, event handlers and thread bodies run inside guarded(),
// because an error that gets as far as notify() has already unwound through Qt frames, which are
// built without exception support and skip their clean-ups. What still arrives here is logged and
// reported through crash_logger::handle, and the event loop goes on with the next event.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

  bool notify(QObject* Receiver, QEvent* Event) override;
};

}  // namespace qz
