#include "support/test_watchdog.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <execinfo.h>
#include <semaphore.h>
#include <unistd.h>
#include <vector>

#include "core/guarded.h"

namespace qz::test {
namespace {

// ---- the waits under way ----------------------------------------------------------------------

std::mutex& waits_mutex() {
  static std::mutex Mutex;
  return Mutex;
}

std::vector<const WaitNote*>& waits_under_way() {
  static std::vector<const WaitNote*> Waits;
  return Waits;
}

// ---- the main thread's stack ------------------------------------------------------------------

// The signal the watchdog sends the main thread to have it write its own stack. The crash logger
// takes a real-time signal for its dumps, so this one is free.
constexpr int BACKTRACE_SIGNAL = SIGUSR2;
constexpr int FRAME_LIMIT = 64;
// How long the main thread has to answer: a thread that spins where signals wait for a safe point
// may never answer, and the report must end all the same.
constexpr int ANSWER_SECONDS = 10;

sem_t StackWritten;
struct sigaction PreviousAction;

void write_all(std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t Written = ::write(STDERR_FILENO, Text.data(), Text.size());
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return;
    Text.remove_prefix(static_cast<size_t>(Written));
  }
}

// Runs on the main thread, inside whatever it was stuck in. Only calls that are safe in a signal
// handler: backtrace() was warmed up when the handler was installed, backtrace_symbols_fd writes
// without allocating, and sem_post is async-signal-safe.
void write_stack(int) {
  const int SavedErrno = errno;
  void* Frames[FRAME_LIMIT];
  const int Count = ::backtrace(Frames, FRAME_LIMIT);
  ::backtrace_symbols_fd(Frames, Count, STDERR_FILENO);
  ::sem_post(&StackWritten);
  errno = SavedErrno;
}

// Installs write_stack unless something else already handles the signal; says whether it did.
bool install_stack_handler() {
  struct sigaction Current {};
  if (::sigaction(BACKTRACE_SIGNAL, nullptr, &Current) != 0) return false;
  if ((Current.sa_flags & SA_SIGINFO) != 0 || Current.sa_handler != SIG_DFL) return false;
  // backtrace() loads its unwinder on first use, which must not happen inside the handler.
  void* Warm[4];
  ::backtrace(Warm, 4);
  if (::sem_init(&StackWritten, 0, 0) != 0) return false;
  struct sigaction Action {};
  Action.sa_handler = write_stack;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  if (::sigaction(BACKTRACE_SIGNAL, &Action, &PreviousAction) != 0) {
    ::sem_destroy(&StackWritten);
    return false;
  }
  return true;
}

void remove_stack_handler() {
  ::sigaction(BACKTRACE_SIGNAL, &PreviousAction, nullptr);
  ::sem_destroy(&StackWritten);
}

// Has the main thread write its stack; false when it did not within ANSWER_SECONDS.
bool main_thread_writes_its_stack(pthread_t Main) {
  if (::pthread_kill(Main, BACKTRACE_SIGNAL) != 0) return false;
  timespec Until{};
  ::clock_gettime(CLOCK_REALTIME, &Until);
  Until.tv_sec += ANSWER_SECONDS;
  while (::sem_timedwait(&StackWritten, &Until) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// ---- the listener -----------------------------------------------------------------------------

class WatchdogListener : public ::testing::EmptyTestEventListener {
 public:
  explicit WatchdogListener(TestWatchdog& Watchdog) : watchdog_(Watchdog) {}
  void OnTestStart(const ::testing::TestInfo& Test) override {
    watchdog_.arm(std::string(Test.test_suite_name()) + "." + Test.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { watchdog_.disarm(); }

 private:
  TestWatchdog& watchdog_;
};

constexpr std::chrono::seconds DEFAULT_DEADLINE{240};

}  // namespace

// ---- WaitNote ---------------------------------------------------------------------------------

WaitNote::WaitNote(std::string_view What, const std::source_location& Where)
    : what_(What), where_(Where), thread_(std::this_thread::get_id()), since_(std::chrono::steady_clock::now()) {
  const std::lock_guard Lock(waits_mutex());
  waits_under_way().push_back(this);
}

WaitNote::~WaitNote() {
  const std::lock_guard Lock(waits_mutex());
  auto& Waits = waits_under_way();
  Waits.erase(std::remove(Waits.begin(), Waits.end(), this), Waits.end());
}

std::string WaitNote::describe_all(std::thread::id Main) {
  const auto Now = std::chrono::steady_clock::now();
  const std::lock_guard Lock(waits_mutex());
  std::string Text;
  for (const WaitNote* Note : waits_under_way()) {
    const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(Now - Note->since_).count();
    Text += "  waiting on ";
    Text += Note->thread_ == Main ? "the main thread" : "another thread";
    Text += " for " + std::to_string(Seconds) + " s at " + Note->where_.file_name() + ":" +
            std::to_string(Note->where_.line()) + " in " + Note->where_.function_name();
    if (!Note->what_.empty()) Text += ": " + Note->what_;
    Text += "\n";
  }
  return Text;
}

// ---- the deadline -----------------------------------------------------------------------------

std::chrono::seconds test_deadline_from_environment() {
  const char* Value = std::getenv("QZ_TEST_DEADLINE_S");
  if (Value == nullptr || *Value == '\0') return DEFAULT_DEADLINE;
  char* End = nullptr;
  errno = 0;
  const long Seconds = std::strtol(Value, &End, 10);
  if (errno != 0 || *End != '\0' || Seconds <= 0) return DEFAULT_DEADLINE;
  return std::chrono::seconds(Seconds);
}

// ---- TestWatchdog -----------------------------------------------------------------------------

TestWatchdog::TestWatchdog(std::chrono::seconds Deadline)
    : deadline_(Deadline), main_thread_(::pthread_self()), main_thread_id_(std::this_thread::get_id()) {
  has_backtrace_signal_ = install_stack_handler();
  thread_ = std::thread([this] { guarded(QStringLiteral("the test watchdog"), [this] { watch(); }); });
  listener_ = new WatchdogListener(*this);
  ::testing::UnitTest::GetInstance()->listeners().Append(listener_);
}

TestWatchdog::~TestWatchdog() {
  delete ::testing::UnitTest::GetInstance()->listeners().Release(listener_);
  {
    const std::lock_guard Lock(mutex_);
    is_stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (has_backtrace_signal_) remove_stack_handler();
}

void TestWatchdog::arm(std::string Test) {
  {
    const std::lock_guard Lock(mutex_);
    test_ = std::move(Test);
    ends_at_ = std::chrono::steady_clock::now() + deadline_;
    is_armed_ = true;
    ++generation_;
  }
  changed_.notify_all();
}

void TestWatchdog::disarm() {
  {
    const std::lock_guard Lock(mutex_);
    is_armed_ = false;
    ++generation_;
  }
  changed_.notify_all();
}

void TestWatchdog::watch() {
  std::unique_lock Lock(mutex_);
  while (!is_stopping_) {
    if (!is_armed_) {
      changed_.wait(Lock, [this] { return is_stopping_ || is_armed_; });
      continue;
    }
    const unsigned long Generation = generation_;
    // Woken early by the test's end, the next test's start or the watchdog's own end.
    if (changed_.wait_until(Lock, ends_at_, [&] { return is_stopping_ || generation_ != Generation; })) continue;
    const std::string Test = test_;
    Lock.unlock();
    report_and_end(Test);
  }
}

void TestWatchdog::report_and_end(const std::string& Test) {
  std::string Report = "\n" + Test + " ran past its deadline of " + std::to_string(deadline_.count()) + " s\n";
  const std::string Waits = WaitNote::describe_all(main_thread_id_);
  Report += Waits.empty() ? "  no wait is under way: the test is busy on its own thread (its stack below shows where)\n"
                          : Waits;
  if (has_backtrace_signal_) {
    // The binary is not linked to export its symbols: its own frames show as offsets.
    Report += "the main thread's stack (addr2line -Cfpie <binary> <offset> names a frame of the binary):\n";
    write_all(Report);
    if (!main_thread_writes_its_stack(main_thread_))
      write_all("  (the main thread did not write its stack within " + std::to_string(ANSWER_SECONDS) + " s)\n");
  } else {
    Report += "(no stack: SIGUSR2, which asks the main thread for it, has another handler here)\n";
    write_all(Report);
  }
  std::_Exit(1);
}

}  // namespace qz::test
