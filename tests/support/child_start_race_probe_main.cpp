// For the test of how the thread-sanitizer build starts child processes: with other threads
// running, and one of them making and ending threads all the while, the main thread starts short
// children with QProcess; then it and a new thread write one value with nothing ordering the two
// writes. The sanitizer must report that race: a thread that started children is still checked,
// and the runtime lived through the threads made meanwhile. Exit status 0 when nothing was
// reported (always, without the sanitizer), 2 when a child or the racing thread did not run.
//
// The two writes are made one after the other in time, never at once. The sanitizer checks an
// access by reading the value's shadow word and then storing the access in it: two writes within
// that moment can each find the word empty, and the later store then hides the race. On a busy
// machine that moment can be long (the thread is put off in it, or its store has to fault in the
// shadow's page). So the racing thread writes first and says so through a relaxed atomic flag,
// which orders nothing for the sanitizer; the main thread writes once it sees the flag, while the
// racing thread, still running, waits for its word, so that the history of its write is at hand
// for the report.
#include "core/guarded.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int CHILDREN = 20;
constexpr auto LONGEST_WAIT = std::chrono::seconds(20);
int Shared = 0;

// Polls Flag, a moment apart (a loop of loads would fill the thread's history that the report
// reads), until it is set or the longest wait has passed; whether it was set. A wait the sanitizer
// sees as synchronising (a condition variable, an atomic wait) would order the two racing writes
// and hide the race this probe exists to show, so the wait polls, within its deadline.
bool wait_for(const std::atomic<bool>& Flag) {
  const auto Deadline = std::chrono::steady_clock::now() + LONGEST_WAIT;
  while (!Flag.load(std::memory_order_relaxed)) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

extern "C" __attribute__((noinline)) void write_shared_unordered(int Value) { Shared = Value; }

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  std::atomic<bool> IsDone{false};
  std::thread Churn([&IsDone] {
    qz::guarded(QStringLiteral("thread churn"), [&IsDone] {
      while (!IsDone.load()) {
        std::thread Brief([] { qz::guarded(QStringLiteral("brief thread"), [] {}); });
        Brief.join();
      }
    });
  });
  bool HasEveryChildRun = true;
  for (int I = 0; I < CHILDREN && HasEveryChildRun; ++I) {
    QProcess Child;
    Child.start(QStringLiteral("/bin/true"), {});
    HasEveryChildRun = Child.waitForFinished(20000) && Child.exitStatus() == QProcess::NormalExit &&
                       Child.exitCode() == 0;
  }
  IsDone.store(true);
  Churn.join();
  if (!HasEveryChildRun) return 2;

  // Relaxed: each flag tells when a write was made, and orders neither write before the other.
  std::atomic<bool> HasRacerWritten{false};
  std::atomic<bool> HasMainWritten{false};
  std::thread Racer([&] {
    qz::guarded(QStringLiteral("racing thread"), [&] {
      write_shared_unordered(1);
      HasRacerWritten.store(true, std::memory_order_relaxed);
      wait_for(HasMainWritten);
    });
  });
  const bool HasRacerRun = wait_for(HasRacerWritten);
  if (HasRacerRun) write_shared_unordered(2);
  HasMainWritten.store(true, std::memory_order_relaxed);
  Racer.join();
  if (!HasRacerRun) return 2;
  // Read, so neither write is left out.
  return Shared == 1 || Shared == 2 ? 0 : 2;
}
