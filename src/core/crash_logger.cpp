#include "core/crash_logger.h"

#include "core/app_paths.h"
#include "errors.h"
#include "utils/dates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace qz::crash_logger {
namespace {

QString logs_path() { return QDir(app_paths::data_dir_path()).filePath(QStringLiteral("logs")); }

QString now_text() {
  return dates::strftime(QDateTime::currentDateTime(), QStringLiteral("%Y-%m-%d %H:%M:%S"));
}

void append_trace_of(const std::exception& Error, QString& Out, bool IsCause) {
  QString Line;
  try {
    Line = describe_exception(Error);
  } catch (...) {
    Line = QStringLiteral("(error could not be described)");
  }
  if (IsCause) Out += QStringLiteral("Caused by: ");
  Out += Line;
  if (!Out.endsWith(QLatin1Char('\n'))) Out += QLatin1Char('\n');
  try {
    std::rethrow_if_nested(Error);
  } catch (const std::exception& Inner) {
    append_trace_of(Inner, Out, true);
  } catch (...) {
    Out += QStringLiteral("Caused by: unknown error\n");
  }
}

// ---- fault log ----

// The fault log's descriptor: opened before any fault, because nothing can be opened safely
// inside a signal handler. -1 while there is none.
std::atomic<int> FaultLogFd{-1};
std::mutex InstallMutex;

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction PreviousActions[sizeof(FAULT_SIGNALS) / sizeof(FAULT_SIGNALS[0])];
// An alternate stack, so a stack overflow can still run the handler. sigaltstack() is per
// thread: this one serves the thread that installs the handler (the interface thread).
alignas(16) char AlternateStack[64 * 1024];

const char* signal_name(int Signal) {
  switch (Signal) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (floating-point exception)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "fatal signal";
  }
}

// Only async-signal-safe calls from here to the end of on_fatal_signal.
void write_all(int Fd, const char* Text, size_t Size) {
  while (Size > 0) {
    const ssize_t Written = ::write(Fd, Text, Size);
    if (Written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    Text += Written;
    Size -= static_cast<size_t>(Written);
  }
}

void write_text(int Fd, const char* Text) { write_all(Fd, Text, std::strlen(Text)); }

void write_number(int Fd, long Value) {
  char Digits[24];
  int At = sizeof(Digits);
  const bool IsNegative = Value < 0;
  unsigned long Rest = IsNegative ? 0UL - static_cast<unsigned long>(Value) : static_cast<unsigned long>(Value);
  do {
    Digits[--At] = static_cast<char>('0' + Rest % 10);
    Rest /= 10;
  } while (Rest != 0 && At > 1);
  if (IsNegative) Digits[--At] = '-';
  write_all(Fd, Digits + At, sizeof(Digits) - static_cast<size_t>(At));
}

extern "C" void on_fatal_signal(int Signal, siginfo_t* /*Info*/, void* /*Context*/) {
  const int SavedErrno = errno;
  const int Fd = FaultLogFd.load();
  if (Fd >= 0) {
    write_text(Fd, "Fatal signal ");
    write_number(Fd, Signal);
    write_text(Fd, " ");
    write_text(Fd, signal_name(Signal));
    write_text(Fd, " in thread ");
    write_number(Fd, static_cast<long>(::syscall(SYS_gettid)));
    write_text(Fd, ":\n");
    void* Frames[128];
    const int Count = ::backtrace(Frames, 128);
    ::backtrace_symbols_fd(Frames, Count, Fd);
    // The stacks of the other threads are out of reach here: there is no async-signal-safe way
    // to stop and walk another thread, so only the faulting thread's stack is written.
    write_text(Fd, "(stacks of other threads are not available)\n");
  }
  // Die of the same signal with the default action, so the exit status and any core dump
  // stay what they would have been. The signal is blocked while this handler runs, so the
  // raise takes effect when the handler returns (also for a raise() or abort() that called us).
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  ::sigaction(Signal, &Default, nullptr);
  errno = SavedErrno;
  ::raise(Signal);
}

}  // namespace

QString LOG_FILE() { return QDir(logs_path()).filePath(QStringLiteral("crash.log")); }

QString SEGFAULT_LOG_FILE() { return QDir(logs_path()).filePath(QStringLiteral("segfault.log")); }

QString format_trace(const std::exception& Error) {
  QString Out;
  append_trace_of(Error, Out, false);
  return Out;
}

void install_segfault_handler() {
  const std::lock_guard Lock(InstallMutex);
  if (FaultLogFd.load() >= 0) return;
  int Fd = -1;
  try {
    app_paths::data_subdir(QStringLiteral("logs"));
    const QByteArray Path = QFile::encodeName(SEGFAULT_LOG_FILE());
    Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (Fd < 0) return;
    const QByteArray Session =
        (QStringLiteral("\n===== session started ") + now_text() + QStringLiteral(" =====\n")).toUtf8();
    // One write, straight to the file: nothing sits in a buffer when the process dies.
    if (::write(Fd, Session.constData(), static_cast<size_t>(Session.size())) != Session.size()) {
      ::close(Fd);
      return;
    }
  } catch (...) {
    if (Fd >= 0) ::close(Fd);
    return;
  }
  // backtrace() loads its unwinder on first use, which is not safe inside a signal handler;
  // one call now does that loading ahead of any fault.
  void* Warm[4];
  ::backtrace(Warm, 4);

  stack_t Stack{};
  Stack.ss_sp = AlternateStack;
  Stack.ss_size = sizeof(AlternateStack);
  Stack.ss_flags = 0;
  ::sigaltstack(&Stack, nullptr);

  FaultLogFd.store(Fd);
  struct sigaction Action {};
  Action.sa_sigaction = &on_fatal_signal;
  Action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&Action.sa_mask);
  for (size_t I = 0; I < sizeof(FAULT_SIGNALS) / sizeof(FAULT_SIGNALS[0]); ++I) {
    ::sigaction(FAULT_SIGNALS[I], &Action, &PreviousActions[I]);
  }
}

void reset_segfault_handler() {
  const std::lock_guard Lock(InstallMutex);
  const int Fd = FaultLogFd.exchange(-1);
  if (Fd < 0) return;
  for (size_t I = 0; I < sizeof(FAULT_SIGNALS) / sizeof(FAULT_SIGNALS[0]); ++I) {
    ::sigaction(FAULT_SIGNALS[I], &PreviousActions[I], nullptr);
  }
  ::close(Fd);
}

bool is_segfault_log_open() { return FaultLogFd.load() >= 0; }

}  // namespace qz::crash_logger

namespace qz {
namespace {

thread_local bool IsLastEntryWritten = true;

bool write_entry(const QString& Context, const QString& Trace) noexcept {
  try {
    app_paths::data_subdir(QStringLiteral("logs"));
    QString Entry = QStringLiteral("[") + crash_logger::now_text() + QStringLiteral("] ") + Context +
                    QLatin1Char('\n') + Trace;
    if (!Entry.endsWith(QLatin1Char('\n'))) Entry += QLatin1Char('\n');
    Entry += QLatin1Char('\n');
    QFile File(crash_logger::LOG_FILE());
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray Bytes = Entry.toUtf8();
    const bool IsWritten = File.write(Bytes) == Bytes.size() && File.flush();
    File.close();
    return IsWritten && File.error() == QFileDevice::NoError;
  } catch (...) {
    // The entry is lost; the operation being logged carries on.
    return false;
  }
}

bool append_entry(const QString& Context, const QString& Trace) noexcept {
  IsLastEntryWritten = write_entry(Context, Trace);
  return IsLastEntryWritten;
}

}  // namespace

bool crash_logger::last_entry_written() noexcept { return IsLastEntryWritten; }

bool log_exception(const QString& Context, const std::exception& Error) noexcept {
  QString Trace;
  try {
    Trace = crash_logger::format_trace(Error);
  } catch (...) {
    Trace = QStringLiteral("(error could not be described)\n");
  }
  return append_entry(Context, Trace);
}

bool log_exception(const QString& Context, const QString& Details) noexcept { return append_entry(Context, Details); }

bool log_current_exception(const QString& Context) noexcept {
  const std::exception_ptr Current = std::current_exception();
  if (!Current) return false;
  try {
    std::rethrow_exception(Current);
  } catch (const std::exception& E) {
    return log_exception(Context, E);
  } catch (...) {
    return log_exception(Context, QStringLiteral("unknown error\n"));
  }
}

}  // namespace qz
