#include "core/qt_connect.h"
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <source_location>
#include <string_view>

#include "support/test_watchdog.h"

namespace qz::test {

// How long a test waits for something another process, thread or timer does: long enough for a
// machine busy with builds, short enough that a fault fails the test instead of hanging it.
inline constexpr int GENEROUS_WAIT_MS = 20000;

// Runs the event loop until Done() holds or TimeoutMs passes; returns Done(). Timers,
// animations and deferred deletions all run meanwhile. What a test waits for ends the wait, so
// the deadline is only how long a fault takes to fail.
// A test that hangs in the wait (Done or an event handler never returning) is ended by the test
// watchdog, whose report names the wait by where it was called from and by What, when given.
inline bool wait_until(const std::function<bool()>& Done, int TimeoutMs = GENEROUS_WAIT_MS, std::string_view What = {},
                       const std::source_location& Where = std::source_location::current()) {
  const WaitNote Note(What, Where);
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
inline void spin(int Ms, const std::source_location& Where = std::source_location::current()) {
  const WaitNote Note("the event loop to run for " + std::to_string(Ms) + " ms", Where);
  QEventLoop Loop;
  QTimer::singleShot(Ms, &Loop, &QEventLoop::quit);
  Loop.exec();
}

}  // namespace qz::test
