#include "support/thread_warnings.h"

#include <QThread>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

struct Recorded {
  std::string Text;
  std::string Thread;
  // The test that was running when the warning came, or nothing between tests.
  std::string Test;
};

struct State {
  std::mutex Mutex;
  std::vector<Recorded> Pending;
  std::string RunningTest;
  // Between the start and the end of the test program; before and after, a warning waits for the
  // test main's last look.
  bool IsProgramRunning = false;
  QtMessageHandler Previous = nullptr;
  std::thread::id TestsThread;
};

// Never destroyed: a message may still come while the process ends.
State& state() {
  static State* const Shared = new State;
  return *Shared;
}

bool is_on_tests_thread() { return std::this_thread::get_id() == state().TestsThread; }

std::string current_thread_name() {
  if (is_on_tests_thread()) return "the tests' thread";
  const QThread* Thread = QThread::currentThread();
  const QString Name = Thread != nullptr ? Thread->objectName() : QString();
  return Name.isEmpty() ? std::string("a thread without a name") : "the thread \"" + Name.toStdString() + "\"";
}

// Ends the process should anything here throw: no exception may unwind through Qt's frames.
void handle(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) noexcept {
  State& Shared = state();
  if (Shared.Previous != nullptr) Shared.Previous(Type, Context, Message);
  if (!is_thread_warning(Type, Message)) return;
  const std::string Thread = current_thread_name();
  bool IsReportedNow = false;
  {
    const std::lock_guard<std::mutex> Lock(Shared.Mutex);
    Shared.Pending.push_back({Message.toStdString(), Thread, Shared.RunningTest});
    IsReportedNow = Shared.IsProgramRunning && is_on_tests_thread();
  }
  if (IsReportedNow) report_thread_warnings();
}

std::vector<Recorded> take_pending() {
  State& Shared = state();
  const std::lock_guard<std::mutex> Lock(Shared.Mutex);
  return std::exchange(Shared.Pending, {});
}

}  // namespace

bool is_thread_warning(QtMsgType Type, const QString& Message) {
  if (Type != QtWarningMsg && Type != QtCriticalMsg && Type != QtFatalMsg) return false;
  struct Mark {
    const char* Text;
    Qt::CaseSensitivity Case;
  };
  static const Mark MARKS[] = {
      // A child made for, a parent set to, an event sent to or a filter installed on an object of
      // another thread.
      {"different thread", Qt::CaseSensitive},
      {"Cannot create children", Qt::CaseSensitive},
      // Timers started or stopped and socket notifiers switched from a thread not their object's.
      {"from another thread", Qt::CaseSensitive},
      // An object moved by a thread it does not belong to.
      {"Cannot move to target thread", Qt::CaseSensitive},
      {"is not the object's thread", Qt::CaseSensitive},
      // Timers and notifiers on a thread without Qt's event dispatcher.
      {"threads started with QThread", Qt::CaseSensitive},
      {"QObject::startTimer:", Qt::CaseSensitive},
      {"QObject::killTimer:", Qt::CaseSensitive},
      // Pixmaps and other interface-only objects used on a worker.
      {"outside the GUI thread", Qt::CaseInsensitive},
  };
  for (const Mark& Each : MARKS) {
    if (Message.contains(QLatin1String(Each.Text), Each.Case)) return true;
  }
  return false;
}

void install_thread_warning_handler() {
  State& Shared = state();
  Shared.TestsThread = std::this_thread::get_id();
  Shared.Previous = qInstallMessageHandler(handle);
}

void report_thread_warnings() {
  if (!is_on_tests_thread()) return;
  std::string Running;
  {
    State& Shared = state();
    const std::lock_guard<std::mutex> Lock(Shared.Mutex);
    Running = Shared.RunningTest;
  }
  for (const Recorded& Each : take_pending()) {
    const std::string When = Each.Test == Running  ? std::string()
                             : Each.Test.empty()   ? std::string(" between two tests")
                                                   : " while " + Each.Test + " ran";
    ADD_FAILURE() << "Qt warned, on " << Each.Thread << When
                  << ", that an object was used from a thread it does not belong to:\n"
                  << Each.Text;
  }
}

int report_thread_warnings_after_the_tests() {
  const std::vector<Recorded> Left = take_pending();
  for (const Recorded& Each : Left) {
    std::fprintf(stderr, "Qt warned, on %s outside the tests, that an object was used from a thread it does not "
                 "belong to:\n%s\n", Each.Thread.c_str(), Each.Text.c_str());
  }
  return static_cast<int>(Left.size());
}

void ThreadWarningListener::OnTestProgramStart(const ::testing::UnitTest&) {
  State& Shared = state();
  const std::lock_guard<std::mutex> Lock(Shared.Mutex);
  Shared.IsProgramRunning = true;
}

// What came after the last test's end waits for report_thread_warnings_after_the_tests().
void ThreadWarningListener::OnTestProgramEnd(const ::testing::UnitTest&) {
  State& Shared = state();
  const std::lock_guard<std::mutex> Lock(Shared.Mutex);
  Shared.IsProgramRunning = false;
}

void ThreadWarningListener::OnTestStart(const ::testing::TestInfo& Test) {
  State& Shared = state();
  const std::lock_guard<std::mutex> Lock(Shared.Mutex);
  Shared.RunningTest = std::string(Test.test_suite_name()) + "." + Test.name();
}

// Runs before the result printer's end of the test (gtest calls the end listeners last first),
// so the test is reported as failed.
void ThreadWarningListener::OnTestEnd(const ::testing::TestInfo&) {
  report_thread_warnings();
  State& Shared = state();
  const std::lock_guard<std::mutex> Lock(Shared.Mutex);
  Shared.RunningTest.clear();
}

}  // namespace qz::test
