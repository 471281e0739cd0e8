#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>

namespace testing {
class TestEventListener;
}

namespace qz::test {

// A wait that is under way, for the report of a test that ran past its deadline: a hung test's
// thread cannot be made to fail, but the report can say what it was waiting for. The shared wait
// helpers keep one while they wait; waits may nest and run on any thread.
class WaitNote {
 public:
  WaitNote(std::string_view What, const std::source_location& Where);
  ~WaitNote();
  WaitNote(const WaitNote&) = delete;
  WaitNote& operator=(const WaitNote&) = delete;

  // One line for each wait under way, oldest first, each naming the thread it runs on as the main
  // thread when its id is Main; empty when no wait is under way.
  static std::string describe_all(std::thread::id Main);

 private:
  std::string what_;
  std::source_location where_;
  std::thread::id thread_;
  std::chrono::steady_clock::time_point since_;
};

// The deadline of a single test: QZ_TEST_DEADLINE_S seconds (the test properties set it a little
// under ctest's timeout), 240 s when it is unset or no positive number.
std::chrono::seconds test_deadline_from_environment();

// Ends the process when a single test runs past Deadline, with a report on stderr that names the
// test, the waits under way and the main thread's stack, so that a hung test says where it hung
// instead of being stopped by ctest's timeout with no word. Made on the main thread before the
// tests run; it arms itself at each test's start and disarms at its end through a listener of its
// own, and its thread ends with it.
class TestWatchdog {
 public:
  explicit TestWatchdog(std::chrono::seconds Deadline);
  ~TestWatchdog();
  TestWatchdog(const TestWatchdog&) = delete;
  TestWatchdog& operator=(const TestWatchdog&) = delete;

  void arm(std::string Test);
  void disarm();

 private:
  void watch();
  [[noreturn]] void report_and_end(const std::string& Test);

  const std::chrono::seconds deadline_;
  const pthread_t main_thread_;
  const std::thread::id main_thread_id_;
  bool has_backtrace_signal_ = false;
  ::testing::TestEventListener* listener_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool is_stopping_ = false;
  bool is_armed_ = false;
  unsigned long generation_ = 0;
  std::string test_;
  std::chrono::steady_clock::time_point ends_at_;

  std::thread thread_;
};

}  // namespace qz::test
