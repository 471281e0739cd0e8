// For the test of how the thread-sanitizer build starts child processes: with other threads
// running, and one of them making and ending threads all the while, the main thread starts short
// children with QProcess; then it and a new thread write one value with nothing ordering the two
// writes. The sanitizer must report that race: a thread that started children is still checked,
// and the runtime lived through the threads made meanwhile. Exit status 0 when nothing was
// reported (always, without the sanitizer), 2 when a child did not run.
#include "core/guarded.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <atomic>
#include <thread>

namespace {

constexpr int CHILDREN = 20;
int Shared = 0;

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

  std::thread Racer([] { qz::guarded(QStringLiteral("racing thread"), [] { write_shared_unordered(1); }); });
  write_shared_unordered(2);
  Racer.join();
  // Read, so neither write is left out.
  return Shared == 1 || Shared == 2 ? 0 : 2;
}
