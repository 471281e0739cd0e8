#include "core/crash_logger.h"

#include "core/app_paths.h"
#include "errors.h"
#include "utils/dates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <time.h>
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

// The other threads' stacks. No thread can walk another's stack, so the faulting thread asks each
// of them, with a real-time signal of its own, to write its stack into the log itself, and waits
// for the answers for a bounded time: a thread that blocks signals or is stuck still lets the
// process end. The answers are written one at a time, under a lock made of one atomic.
constexpr int MAX_ASKED_THREADS = 512;
constexpr long ANSWER_WAIT_MS = 3000;
constexpr long CONCURRENT_FAULT_WAIT_MS = 10000;
constexpr int FRAME_LIMIT = 128;
// The writer lock's value when nobody writes; CLOSED once the faulting thread stopped waiting:
// a late answer then writes nothing.
constexpr int WRITER_FREE = 0;
constexpr int WRITER_CLOSED = -1;
// The signal that asks a thread for its stack; 0 while there is none.
std::atomic<int> StackSignal{0};
struct sigaction PreviousStackAction;
std::atomic<pid_t> FaultingThread{0};
std::atomic<int> Writer{WRITER_FREE};
std::atomic<int> AskedCount{0};
std::atomic<pid_t> AskedThreads[MAX_ASKED_THREADS];
std::atomic<bool> Answered[MAX_ASKED_THREADS];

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

// Only async-signal-safe calls from here to the end of on_fatal_signal: raw system calls, no
// allocation, no lock but the atomics above.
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

// Value in decimal into Out (at least 24 bytes); returns the length.
size_t format_number(long Value, char* Out) {
  char Digits[24];
  int At = sizeof(Digits);
  const bool IsNegative = Value < 0;
  unsigned long Rest = IsNegative ? 0UL - static_cast<unsigned long>(Value) : static_cast<unsigned long>(Value);
  do {
    Digits[--At] = static_cast<char>('0' + Rest % 10);
    Rest /= 10;
  } while (Rest != 0 && At > 1);
  if (IsNegative) Digits[--At] = '-';
  const size_t Length = sizeof(Digits) - static_cast<size_t>(At);
  std::memcpy(Out, Digits + At, Length);
  return Length;
}

void write_number(int Fd, long Value) {
  char Digits[24];
  write_all(Fd, Digits, format_number(Value, Digits));
}

pid_t own_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

long monotonic_ms() {
  timespec Now{};
  ::clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<long>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

void pause_briefly() {
  const timespec Step{0, 1000000};
  ::nanosleep(&Step, nullptr);
}

// "<thread id> (<name>)": the name from /proc, read with raw system calls.
void write_thread_label(int Fd, pid_t Thread) {
  char Path[64] = "/proc/self/task/";
  size_t Length = std::strlen(Path);
  Length += format_number(Thread, Path + Length);
  std::memcpy(Path + Length, "/comm", 6);
  char Name[32] = {};
  ssize_t Read = -1;
  const int NameFd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, Path, O_RDONLY | O_CLOEXEC));
  if (NameFd >= 0) {
    Read = ::syscall(SYS_read, NameFd, Name, sizeof(Name) - 1);
    ::syscall(SYS_close, NameFd);
  }
  write_number(Fd, Thread);
  if (Read <= 0) return;
  while (Read > 0 && Name[Read - 1] == '\n') --Read;
  write_text(Fd, " (");
  write_all(Fd, Name, static_cast<size_t>(Read));
  write_text(Fd, ")");
}

// Another thread's answer: its own stack, written while it holds the writer lock.
extern "C" void on_stack_request(int /*Signal*/, siginfo_t* Info, void* /*Context*/) {
  const int SavedErrno = errno;
  const int Fd = FaultLogFd.load();
  const pid_t Me = own_thread_id();
  int Slot = -1;
  // Only a request of this process's own dump, to a thread it asked.
  if (Fd >= 0 && Info != nullptr && Info->si_code == SI_TKILL && Info->si_pid == ::getpid()) {
    const int Count = std::min(AskedCount.load(), MAX_ASKED_THREADS);
    for (int I = 0; I < Count && Slot < 0; ++I) {
      if (AskedThreads[I].load() == Me) Slot = I;
    }
  }
  if (Slot < 0 || Answered[Slot].load()) {
    errno = SavedErrno;
    return;
  }
  void* Frames[FRAME_LIMIT];
  const int Count = ::backtrace(Frames, FRAME_LIMIT);
  int Expected = WRITER_FREE;
  while (!Writer.compare_exchange_weak(Expected, Me)) {
    if (Expected == WRITER_CLOSED) {
      errno = SavedErrno;
      return;
    }
    Expected = WRITER_FREE;
    pause_briefly();
  }
  write_text(Fd, "Thread ");
  write_thread_label(Fd, Me);
  write_text(Fd, ":\n");
  ::backtrace_symbols_fd(Frames, Count, Fd);
  Answered[Slot].store(true);
  Writer.store(WRITER_FREE);
  errno = SavedErrno;
}

// One entry of getdents64: the fixed part; the name follows it, ended by a zero byte.
struct LinuxDirent64 {
  std::uint64_t Inode;
  std::int64_t Offset;
  unsigned short RecordLength;
  unsigned char Type;
};
constexpr size_t DIRENT_NAME_OFFSET = 19;

// Asks every other thread of the process for its stack; returns how many were asked. Threads
// beyond MAX_ASKED_THREADS are counted in Unasked.
int ask_other_threads(pid_t Me, int& Unasked) {
  Unasked = 0;
  const int Dir =
      static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Dir < 0) return 0;
  const pid_t Process = ::getpid();
  int Asked = 0;
  alignas(8) char Buffer[4096];
  for (;;) {
    const long Length = ::syscall(SYS_getdents64, Dir, Buffer, sizeof(Buffer));
    if (Length <= 0) break;
    for (long At = 0; At < Length;) {
      LinuxDirent64 Entry;
      std::memcpy(&Entry, Buffer + At, sizeof(Entry));
      const char* Name = Buffer + At + DIRENT_NAME_OFFSET;
      if (Entry.RecordLength == 0) break;
      At += Entry.RecordLength;
      long Thread = 0;
      bool IsNumber = Name[0] != '\0';
      for (const char* C = Name; *C != '\0' && IsNumber; ++C) {
        IsNumber = *C >= '0' && *C <= '9';
        Thread = Thread * 10 + (*C - '0');
      }
      if (!IsNumber || Thread == Me) continue;
      if (Asked == MAX_ASKED_THREADS) {
        ++Unasked;
        continue;
      }
      AskedThreads[Asked].store(static_cast<pid_t>(Thread));
      Answered[Asked].store(false);
      AskedCount.store(Asked + 1);
      if (::syscall(SYS_tgkill, Process, static_cast<pid_t>(Thread), StackSignal.load()) == 0) {
        ++Asked;
      } else {
        // Ended since the listing: nobody to wait for.
        AskedThreads[Asked].store(0);
        AskedCount.store(Asked);
      }
    }
  }
  ::syscall(SYS_close, Dir);
  return Asked;
}

// Waits, bounded, for the asked threads' answers, then closes the writer lock and names those
// that did not answer.
void collect_answers(int Fd, int Asked, int Unasked) {
  const long Deadline = monotonic_ms() + ANSWER_WAIT_MS;
  for (;;) {
    bool IsEveryoneDone = true;
    for (int I = 0; I < Asked && IsEveryoneDone; ++I) IsEveryoneDone = Answered[I].load();
    if (IsEveryoneDone || monotonic_ms() >= Deadline) break;
    pause_briefly();
  }
  // A thread in the middle of its answer gets a little longer to finish it.
  const long LastDeadline = monotonic_ms() + ANSWER_WAIT_MS / 10;
  int Expected = WRITER_FREE;
  while (!Writer.compare_exchange_weak(Expected, WRITER_CLOSED) && monotonic_ms() < LastDeadline) {
    Expected = WRITER_FREE;
    pause_briefly();
  }
  Writer.store(WRITER_CLOSED);
  for (int I = 0; I < Asked; ++I) {
    if (Answered[I].load()) continue;
    write_text(Fd, "Thread ");
    write_thread_label(Fd, AskedThreads[I].load());
    write_text(Fd, ": did not answer in time, so its stack is missing\n");
  }
  if (Unasked > 0) {
    write_number(Fd, Unasked);
    write_text(Fd, " more threads were not asked for their stacks\n");
  }
}

extern "C" void on_fatal_signal(int Signal, siginfo_t* /*Info*/, void* /*Context*/) {
  const int SavedErrno = errno;
  const int Fd = FaultLogFd.load();
  const pid_t Me = own_thread_id();
  pid_t First = 0;
  if (!FaultingThread.compare_exchange_strong(First, Me)) {
    if (First == Me) {
      // A second fault inside this thread's own dump: the dump is as far as it gets.
    } else {
      // Another thread faulted first and is writing the dump, which asks this thread for its
      // stack too; the process ends when that dump is written. Should it never end, this thread
      // ends it.
      const long Deadline = monotonic_ms() + CONCURRENT_FAULT_WAIT_MS;
      while (monotonic_ms() < Deadline) pause_briefly();
    }
  } else if (Fd >= 0) {
    write_text(Fd, "Fatal signal ");
    write_number(Fd, Signal);
    write_text(Fd, " ");
    write_text(Fd, signal_name(Signal));
    write_text(Fd, " in thread ");
    write_thread_label(Fd, Me);
    write_text(Fd, ":\n");
    void* Frames[FRAME_LIMIT];
    const int Count = ::backtrace(Frames, FRAME_LIMIT);
    ::backtrace_symbols_fd(Frames, Count, Fd);
    if (StackSignal.load() != 0) {
      int Unasked = 0;
      const int Asked = ask_other_threads(Me, Unasked);
      collect_answers(Fd, Asked, Unasked);
    }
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

// A real-time signal nothing else in the process handles, from the top of the range down; 0
// when there is none.
int free_stack_signal() {
  for (int Signal = SIGRTMAX; Signal >= SIGRTMIN; --Signal) {
    struct sigaction Current {};
    if (::sigaction(Signal, nullptr, &Current) != 0) continue;
    const bool IsDefault = (Current.sa_flags & SA_SIGINFO) == 0 && Current.sa_handler == SIG_DFL;
    if (IsDefault) return Signal;
  }
  return 0;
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
  FaultingThread.store(0);
  Writer.store(WRITER_FREE);
  AskedCount.store(0);
  const int Signal = free_stack_signal();
  if (Signal != 0) {
    struct sigaction Ask {};
    Ask.sa_sigaction = &on_stack_request;
    // A system call the request interrupts carries on.
    Ask.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&Ask.sa_mask);
    if (::sigaction(Signal, &Ask, &PreviousStackAction) == 0) StackSignal.store(Signal);
  }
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
  const int Signal = StackSignal.exchange(0);
  if (Signal != 0) ::sigaction(Signal, &PreviousStackAction, nullptr);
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

bool log_current_exception(const QString& Context) noexcept { return log_exception(Context, std::current_exception()); }

bool log_exception(const QString& Context, const std::exception_ptr& Error) noexcept {
  if (!Error) return false;
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& E) {
    return log_exception(Context, E);
  } catch (...) {
    return log_exception(Context, QStringLiteral("unknown error\n"));
  }
}

}  // namespace qz
