#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qz::test {

// How long a test waits for something another process or thread does: long enough for a machine
// busy with builds, short enough that a fault fails the test instead of hanging it.
inline constexpr int GENEROUS_WAIT_MS = 20000;

// Polls Done every StepMs until it holds or TimeoutMs passes, without running an event loop;
// returns Done(). For waits on processes and worker threads; screens wait with the event loop.
inline bool poll_until(const std::function<bool()>& Done, int TimeoutMs = GENEROUS_WAIT_MS, int StepMs = 10) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= Deadline) return Done();
    std::this_thread::sleep_for(std::chrono::milliseconds(StepMs));
  }
  return true;
}

}  // namespace qz::test
