#pragma once

#include <QApplication>

namespace qz {

// The application object. An error that escapes an event handler, a slot or a timer callback
// ends at notify(): it is logged and reported through crash_logger::handle, and the event loop
// goes on with the next event instead of the process ending.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

  bool notify(QObject* Receiver, QEvent* Event) override;
};

}  // namespace qz
