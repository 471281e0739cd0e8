#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "core/guarded.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Waits, with a generous deadline, for Child to end; its wait status, or nothing when it had to
// be killed. The child's process descriptor becomes readable when it ends, so nothing polls.
std::optional<int> wait_for_child(pid_t Child) {
  int Status = 0;
  const int Descriptor = static_cast<int>(::syscall(SYS_pidfd_open, Child, 0));
  bool HasEnded = true;
  if (Descriptor >= 0) {
    pollfd Ended{Descriptor, POLLIN, 0};
    int Ready = 0;
    while ((Ready = ::poll(&Ended, 1, test::GENEROUS_WAIT_MS)) < 0 && errno == EINTR) {
    }
    HasEnded = Ready > 0;
    ::close(Descriptor);
  }
  if (!HasEnded) ::kill(Child, SIGKILL);
  ::waitpid(Child, &Status, 0);
  if (!HasEnded) return std::nullopt;
  return Status;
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
  const std::optional<int> Status = wait_for_child(Child);
  ASSERT_TRUE(Status) << "the faulting child did not end";
  ASSERT_TRUE(WIFSIGNALED(*Status));
  EXPECT_EQ(WTERMSIG(*Status), SIGSEGV);

  // A forked child has one thread: its own stack is the whole dump.
  const QString Log = read_text(crash_logger::SEGFAULT_LOG_FILE());
  static const QRegularExpression Dump(QStringLiteral(
      "^\n===== session started [-0-9: ]{19} =====\nFatal signal 11 SIGSEGV \\(segmentation fault\\) in thread "
      "\\d+ \\(.+\\):\n(.+\n){2,}$"));
  EXPECT_TRUE(Dump.match(Log).hasMatch()) << Log.toStdString();
}

// The fault log's sections after the session line: the faulting thread's first, then one per
// other thread, each its heading line and the lines below it.
struct ThreadSection {
  QString Heading;
  QString Frames;
};

std::vector<ThreadSection> thread_sections(const QString& Log) {
  std::vector<ThreadSection> Sections;
  static const QRegularExpression Heading(
      QStringLiteral("^(Fatal signal \\d+ .+ in thread|Thread) \\d+ \\(.+\\):"));
  for (const QString& Line : Log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (Line.startsWith(QStringLiteral("===== session started "))) continue;
    if (Heading.match(Line).hasMatch() || Sections.empty()) {
      Sections.push_back({Line, {}});
    } else {
      Sections.back().Frames += Line + QLatin1Char('\n');
    }
  }
  return Sections;
}

// A process whose main thread faults while other threads wait elsewhere: every thread's stack is
// in its log, each under a heading of its own, and a thread that blocks every signal and so
// cannot answer holds up the end only for a bounded time.
TEST_F(CrashLoggerTest, FaultLogHoldsTheStackOfEveryThread) {
  struct Case {
    const char* Mode;
    bool HasDeafThread;
  };
  for (const Case& C : {Case{"answering", false}, Case{"deaf", true}}) {
    SCOPED_TRACE(C.Mode);
    QFile::remove(crash_logger::SEGFAULT_LOG_FILE());
    const std::string Program = std::string(test::stand_in_bin_dir()) + "/qz_fault_dump_child";
    char* const Arguments[] = {const_cast<char*>(Program.c_str()), const_cast<char*>(C.Mode), nullptr};
    posix_spawnattr_t Attributes;
    ASSERT_EQ(posix_spawnattr_init(&Attributes), 0);
    pid_t Child = 0;
    const int Spawned = posix_spawn(&Child, Program.c_str(), nullptr, &Attributes, Arguments, environ);
    posix_spawnattr_destroy(&Attributes);
    ASSERT_EQ(Spawned, 0) << Program;
    const std::optional<int> Status = wait_for_child(Child);
    ASSERT_TRUE(Status) << "the faulting process did not end";
    ASSERT_TRUE(WIFSIGNALED(*Status)) << "exit status " << WEXITSTATUS(*Status);
    EXPECT_EQ(WTERMSIG(*Status), SIGSEGV);

    const QString Log = read_text(crash_logger::SEGFAULT_LOG_FILE());
    const std::string Shown = Log.toStdString();
    static const QRegularExpression Session(QStringLiteral("^\n===== session started [-0-9: ]{19} =====\n"));
    EXPECT_TRUE(Session.match(Log).hasMatch()) << Shown;
    EXPECT_FALSE(Log.contains(QStringLiteral("not available"))) << Shown;
    const std::vector<ThreadSection> Sections = thread_sections(Log);
    ASSERT_GE(Sections.size(), 2u) << Shown;
    EXPECT_TRUE(Sections[0].Heading.startsWith(QStringLiteral("Fatal signal 11 SIGSEGV (segmentation fault) in thread ")))
        << Shown;
    EXPECT_TRUE(Sections[0].Frames.contains(QStringLiteral("fault_in_the_main_thread"))) << Shown;

    int ParkedSections = 0;
    int SilentThreads = 0;
    for (size_t I = 1; I < Sections.size(); ++I) {
      EXPECT_TRUE(Sections[I].Heading.startsWith(QStringLiteral("Thread "))) << Shown;
      if (Sections[I].Frames.contains(QStringLiteral("parked_thread_waits_for_the_fault"))) ++ParkedSections;
      if (Sections[I].Heading.endsWith(QStringLiteral(": did not answer in time, so its stack is missing"))) {
        EXPECT_TRUE(Sections[I].Frames.isEmpty()) << Shown;
        ++SilentThreads;
      }
    }
    EXPECT_EQ(ParkedSections, 1) << Shown;
    EXPECT_FALSE(Log.contains(QStringLiteral("deaf_thread_waits_for_the_fault"))) << Shown;
#ifdef __SANITIZE_THREAD__
    // The thread sanitizer's own thread blocks every signal too.
    EXPECT_EQ(SilentThreads, C.HasDeafThread ? 2 : 1) << Shown;
#else
    EXPECT_EQ(SilentThreads, C.HasDeafThread ? 1 : 0) << Shown;
#endif
  }
}

}  // namespace
}  // namespace qz
