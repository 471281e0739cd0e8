// A test that hangs is ended by its own deadline, well before ctest's timeout, with a report that
// names it, the wait it hangs in and the main thread's stack. The hanging tests are disabled: the
// tests here run each in a child of this binary with a deadline of 2 s.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <atomic>

#include "support/wait.h"

namespace qz::test {
namespace {

// The line of the wait the first hanging test never leaves (the report names it).
constexpr int NEVER_ENDING_WAIT_LINE = __LINE__ + 3;

TEST(HangingTest, DISABLED_WaitsForWhatNeverComes) {
  poll_until([] { return false; }, 3600 * 1000, "a condition that never holds");
}

TEST(HangingTest, DISABLED_SpinsOnItsOwnThread) {
  const std::atomic<bool> Stop{false};
  while (!Stop.load(std::memory_order_relaxed)) {
  }
}

struct ChildRun {
  bool HasEnded = false;
  bool IsNormalExit = false;
  int ExitCode = -1;
  qint64 Ms = 0;
  QString Errors;
};

// Runs HangingTest.Name alone in a child of this binary with a deadline of 2 s; a child that has
// not ended after a minute is killed.
ChildRun run_hanging_test(const char* Name) {
  QProcess Child;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.insert(QStringLiteral("QZ_TEST_DEADLINE_S"), QStringLiteral("2"));
  Child.setProcessEnvironment(Environment);
  QElapsedTimer Clock;
  Clock.start();
  Child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=HangingTest.") + QString::fromLatin1(Name)});
  ChildRun Run;
  Run.HasEnded = Child.waitForStarted(60000) && Child.waitForFinished(60000);
  Run.Ms = Clock.elapsed();
  if (!Run.HasEnded) {
    Child.kill();
    Child.waitForFinished(60000);
  }
  Run.IsNormalExit = Child.exitStatus() == QProcess::NormalExit;
  Run.ExitCode = Child.exitCode();
  Run.Errors = QString::fromUtf8(Child.readAllStandardError());
  return Run;
}

TEST(TestWatchdog, EndsATestHangingInAWaitAndNamesTheWait) {
  const ChildRun Run = run_hanging_test("DISABLED_WaitsForWhatNeverComes");
  ASSERT_TRUE(Run.HasEnded) << "the hanging test still ran after " << Run.Ms << " ms\n" << Run.Errors.toStdString();
  EXPECT_TRUE(Run.IsNormalExit && Run.ExitCode != 0) << Run.ExitCode;
  EXPECT_TRUE(Run.Errors.contains(
      QStringLiteral("HangingTest.DISABLED_WaitsForWhatNeverComes ran past its deadline of 2 s")))
      << Run.Errors.toStdString();
  EXPECT_TRUE(Run.Errors.contains(QStringLiteral("waiting on the main thread")) &&
              Run.Errors.contains(QStringLiteral("test_watchdog_test.cpp:%1 ").arg(NEVER_ENDING_WAIT_LINE)) &&
              Run.Errors.contains(QStringLiteral(": a condition that never holds")))
      << Run.Errors.toStdString();
  // The main thread sits in the event loop's poll, where it answers at once: its stack follows.
  const qsizetype Stack = Run.Errors.indexOf(QStringLiteral("the main thread's stack"));
  ASSERT_GE(Stack, 0) << Run.Errors.toStdString();
  EXPECT_TRUE(Run.Errors.indexOf(QStringLiteral("[0x"), Stack) > Stack) << Run.Errors.toStdString();
}

TEST(TestWatchdog, EndsATestBusyOnItsOwnThread) {
  const ChildRun Run = run_hanging_test("DISABLED_SpinsOnItsOwnThread");
  ASSERT_TRUE(Run.HasEnded) << "the hanging test still ran after " << Run.Ms << " ms\n" << Run.Errors.toStdString();
  EXPECT_TRUE(Run.IsNormalExit && Run.ExitCode != 0) << Run.ExitCode;
  EXPECT_TRUE(Run.Errors.contains(QStringLiteral("HangingTest.DISABLED_SpinsOnItsOwnThread ran past its deadline of 2 s")))
      << Run.Errors.toStdString();
  EXPECT_TRUE(Run.Errors.contains(QStringLiteral("no wait is under way: the test is busy on its own thread")))
      << Run.Errors.toStdString();
}

}  // namespace
}  // namespace qz::test
