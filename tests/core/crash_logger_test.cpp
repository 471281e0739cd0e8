#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "core/guarded.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qz {
namespace {

QZ_DECLARE_ERROR(SampleFailureError, UserError);

QString read_text(const QString& Path) {
  QFile F(Path);
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

QString read_log() { return read_text(crash_logger::LOG_FILE()); }

class CrashLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crash_logger::reset_segfault_handler();
    QFile::remove(app_paths::data_dir_path());
    QDir(app_paths::data_dir_path()).removeRecursively();
    set_unexpected_error_handler({});
  }
  void TearDown() override {
    crash_logger::reset_segfault_handler();
    QFile::remove(app_paths::data_dir_path());
  }

  // A file where the data folder should be: nothing can be created below it.
  static void block_data_folder() {
    QFile F(app_paths::data_dir_path());
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
};

TEST_F(CrashLoggerTest, EntriesHaveTimeContextTraceAndOneBlankLineBetween) {
  log_exception(QStringLiteral("startup"), SampleFailureError(QStringLiteral("disk is full")));
  try {
    try {
      throw std::out_of_range("index 4");
    } catch (...) {
      std::throw_with_nested(SampleFailureError(QStringLiteral("could not read the row")));
    }
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("Unhandled exception"), E);
  }
  static const QRegularExpression Shape(QStringLiteral(
      "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] startup\nSampleFailureError: disk is full\n\n"
      "\\[[-0-9: ]{19}\\] Unhandled exception\nSampleFailureError: could not read the row\n"
      "Caused by: std::out_of_range: index 4\n\n$"));
  const QString Log = read_log();
  EXPECT_TRUE(Shape.match(Log).hasMatch()) << Log.toStdString();
}

TEST_F(CrashLoggerTest, UnwritableFolderCostsOnlyTheEvidence) {
  block_data_folder();
  EXPECT_NO_THROW(log_exception(QStringLiteral("x"), std::runtime_error("boom")));
  EXPECT_NO_THROW(crash_logger::install_segfault_handler());
  EXPECT_FALSE(crash_logger::is_segfault_log_open());
  // Once the folder can be made, a later call opens the log.
  QFile::remove(app_paths::data_dir_path());
  crash_logger::install_segfault_handler();
  EXPECT_TRUE(crash_logger::is_segfault_log_open());
}

TEST_F(CrashLoggerTest, GuardedLogsReportsAndReturnsNothing) {
  QString SeenContext, SeenText;
  set_unexpected_error_handler([&](const QString& C, const QString& D) {
    SeenContext = C;
    SeenText = D;
  });
  const auto Value = guarded(QStringLiteral("timer"), []() -> int { throw std::out_of_range("index 4"); });
  EXPECT_FALSE(Value.has_value());
  EXPECT_EQ(SeenContext, QStringLiteral("timer"));
  EXPECT_EQ(SeenText, QStringLiteral("index 4"));
  EXPECT_TRUE(read_log().contains(QStringLiteral("] timer\nstd::out_of_range: index 4\n\n")));

  EXPECT_EQ(guarded(QStringLiteral("ok"), [] { return 7; }), std::optional<int>(7));
  EXPECT_TRUE(guarded(QStringLiteral("ok"), [] {}));
  EXPECT_FALSE(guarded(QStringLiteral("odd"), [] { throw 42; }));
  EXPECT_TRUE(read_log().contains(QStringLiteral("] odd\nunknown error\n\n")));
}

TEST_F(CrashLoggerTest, EachRunAddsOneSessionLine) {
  for (int Run = 0; Run < 3; ++Run) {
    crash_logger::install_segfault_handler();
    crash_logger::install_segfault_handler();  // a second call in the same run writes nothing
    crash_logger::reset_segfault_handler();
  }
  static const QRegularExpression Session(
      QStringLiteral("^(\n===== session started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d =====\n){3}$"));
  const QString Log = read_text(crash_logger::SEGFAULT_LOG_FILE());
  EXPECT_TRUE(Session.match(Log).hasMatch()) << Log.toStdString();
}

TEST_F(CrashLoggerTest, FaultingChildLeavesItsStackBelowItsSessionLine) {
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    const rlimit NoCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &NoCore);
    crash_logger::install_segfault_handler();
    ::raise(SIGSEGV);
    ::_exit(0);  // not reached: the handler ends the process with the same signal
  }
  int Status = 0;
  pid_t Done = 0;
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((Done = ::waitpid(Child, &Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < Until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (Done == 0) {
    ::kill(Child, SIGKILL);
    ::waitpid(Child, &Status, 0);
    FAIL() << "the faulting child did not end";
  }
  ASSERT_TRUE(WIFSIGNALED(Status));
  EXPECT_EQ(WTERMSIG(Status), SIGSEGV);

  const QString Log = read_text(crash_logger::SEGFAULT_LOG_FILE());
  static const QRegularExpression Dump(QStringLiteral(
      "^\n===== session started [-0-9: ]{19} =====\nFatal signal 11 SIGSEGV \\(segmentation fault\\) in thread "
      "\\d+:\n(.+\n){2,}\\(stacks of other threads are not available\\)\n$"));
  EXPECT_TRUE(Dump.match(Log).hasMatch()) << Log.toStdString();
}

}  // namespace
}  // namespace qz
