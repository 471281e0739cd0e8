#include "core/qt_connect.h"
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace qz::test {

// Runs the event loop until Done() holds or TimeoutMs passes; returns Done(). Timers,
// animations and deferred deletions all run meanwhile.
inline bool wait_until(const std::function<bool()>& Done, int TimeoutMs = 800) {
  if (Done()) return true;
  QEventLoop Loop;
  QTimer Poll;
  Poll.setInterval(2);
  qz::connect(&Poll, &QTimer::timeout, &Loop, [&] {
    if (Done()) Loop.quit();
  });
  QTimer::singleShot(TimeoutMs, &Loop, &QEventLoop::quit);
  Poll.start();
  Loop.exec();
  return Done();
}

// Runs the event loop for Ms milliseconds.
inline void spin(int Ms) {
  QEventLoop Loop;
  QTimer::singleShot(Ms, &Loop, &QEventLoop::quit);
  Loop.exec();
}

}  // namespace qz::test
