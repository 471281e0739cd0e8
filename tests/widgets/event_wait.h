#include "core/qt_connect.h"
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace qz::test {

// How long a test waits for something another process, thread or timer does: long enough for a
// machine busy with builds, short enough that a fault fails the test instead of hanging it.
inline constexpr int GENEROUS_WAIT_MS = 20000;

// Runs the event loop until Done() holds or TimeoutMs passes; returns Done(). Timers,
// animations and deferred deletions all run meanwhile. What a test waits for ends the wait, so
// the deadline is only how long a fault takes to fail.
inline bool wait_until(const std::function<bool()>& Done, int TimeoutMs = GENEROUS_WAIT_MS) {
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
