#pragma once

#include "widgets/event_wait.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>
#include <source_location>
#include <string_view>
#include <thread>

#include "support/test_watchdog.h"

namespace qz::test {

// Waits until Done holds or TimeoutMs passes; returns Done(). On the GUI thread the event loop
// runs meanwhile, so replies, process ends and deliveries arrive while the test waits; on a
// worker, which has no events to wait for, the thread gives up its turn between looks. What and
// Where name the wait in the test watchdog's report, as for wait_until.
inline bool poll_until(const std::function<bool()>& Done, int TimeoutMs = GENEROUS_WAIT_MS, std::string_view What = {},
                       const std::source_location& Where = std::source_location::current()) {
  const QCoreApplication* App = QCoreApplication::instance();
  if (App != nullptr && QThread::currentThread() == App->thread()) return wait_until(Done, TimeoutMs, What, Where);
  const WaitNote Note(What, Where);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= Deadline) return Done();
    std::this_thread::yield();
  }
  return true;
}

}  // namespace qz::test
