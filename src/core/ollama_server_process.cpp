/*
 * Starts, adopts and stops one "ollama serve" process, tracked by its pid in memory and in a pid
 * file. A spawned server is recorded in both; a later process can adopt it from the file, after
 * checking that the pid still belongs to Ollama. Stopping asks first, waits, then forces, and
 * finally forgets the pid and deletes the file. Whether the server is a child of this process
 * decides how its exit is seen and whether its identity is checked again before a signal. Failures
 * reach the logger as short codes, not the caller as exceptions.
 */
#include "core/ollama_server_process.h"
#include "core/crash_logger.h"

#include "utils/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qz::ollama_server_process {
namespace {

using Clock = std::chrono::steady_clock;

void sleep_s(double Seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(Seconds)); }

// Carries the errno of a failed signal from signal_group() to stop(), which logs it as a code.
struct SignalFailure {
  int Errno;
};

}  // namespace

// Command must not be empty. The time-out applies to the start and to the run separately, so 3000
// can block for about 6 s, plus up to 1 s after a kill. A non-zero exit code gives no output, even
// when something was printed.
std::optional<QString> run_for_output(const QStringList& Command, int TimeoutMs) {
  QProcess Process;
  Process.start(Command.front(), Command.mid(1));
  if (!Process.waitForStarted(TimeoutMs)) return std::nullopt;
  if (!Process.waitForFinished(TimeoutMs)) {
    Process.kill();
    Process.waitForFinished(1000);
    return std::nullopt;
  }
  if (Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(Process.readAllStandardOutput());
}

// "4321" with a trailing line break gives 4321. Zero and negative numbers are refused because
// kill() would take them for process groups.
std::optional<qint64> read_pid_file(const QString& PidFile) {
  QFile File(PidFile);
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  bool Ok = false;
  const qint64 Pid = text::strip(QString::fromUtf8(File.readAll())).toLongLong(&Ok);
  if (!Ok || Pid <= 0) return std::nullopt;
  return Pid;
}

void remove_pid_file(const QString& PidFile) { QFile::remove(PidFile); }

// Both commands leave out the header line, so the output holds only what was found for this pid.
QStringList process_list_command(qint64 Pid, bool ForWindows) {
  if (ForWindows) {
    return {QStringLiteral("tasklist"), QStringLiteral("/FI"), QStringLiteral("PID eq ") + QString::number(Pid),
            QStringLiteral("/NH"), QStringLiteral("/FO"), QStringLiteral("CSV")};
  }
  return {QStringLiteral("ps"), QStringLiteral("-p"), QString::number(Pid), QStringLiteral("-o"), QStringLiteral("comm=")};
}

// With /T the children of the process are ended as well, the counterpart of signalling a whole
// group.
QStringList windows_stop_command(qint64 Pid, bool IsForced) {
  QStringList Command{QStringLiteral("taskkill"), QStringLiteral("/PID"), QString::number(Pid), QStringLiteral("/T")};
  if (IsForced) Command << QStringLiteral("/F");
  return Command;
}

// A lookup that fails or times out counts as "not Ollama", and so does this application's own pid,
// which therefore can never be adopted from a pid file.
bool is_ollama_process(qint64 Pid) {
  if (Pid <= 0 || Pid == QCoreApplication::applicationPid()) return false;
  const auto Output = run_for_output(process_list_command(Pid), 3000);
  return Output.has_value() && Output->toLower().contains(QLatin1String("ollama"));
}

QString error_kind(int Errno) {
  switch (Errno) {
    case ENOENT:
      return QStringLiteral("not_found");
    case EACCES:
    case EPERM:
      return QStringLiteral("permission_denied");
    case ENOEXEC:
      return QStringLiteral("not_executable");
    case ENOSPC:
      return QStringLiteral("disk_full");
    case EROFS:
      return QStringLiteral("read_only");
    case ENOMEM:
    case EAGAIN:
      return QStringLiteral("out_of_resources");
    default:
      return QStringLiteral("os_error");
  }
}

}  // namespace qz::ollama_server_process

namespace qz {

using namespace ollama_server_process;

OllamaServerProcess::OllamaServerProcess(QString PidFile, Logger Log) : pid_file_(std::move(PidFile)), log_(std::move(Log)) {}

// Sends no signal: a server that stop() has not ended keeps running, and its pid file stays for
// adopt_orphan() to find.
OllamaServerProcess::~OllamaServerProcess() = default;

void OllamaServerProcess::log(const QString& Code) const {
  try {
    if (log_) log_(Code);
  } catch (...) {
    // A logger that fails loses its line; the operation goes on.
    log_current_exception(QStringLiteral("OllamaServerProcess::log"));
  }
}

bool OllamaServerProcess::spawn(const Environment& Env) noexcept {
  try {
    if (is_owned_alive()) stop();
#ifdef Q_OS_WIN
    std::wstring Block;
    // Each entry ends in a null character and one more closes the block: A=1 and B=2 become
    // "A=1\0B=2\0\0".
    for (const auto& [Name, Value] : Env) Block += (Name + QLatin1Char('=') + Value).toStdWString() + L'\0';
    Block += L'\0';
    // CreateProcessW may write into the command line, so it needs a buffer of its own and not a
    // literal.
    std::wstring CommandLine = L"ollama serve";
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = Startup.hStdOutput = Startup.hStdError = nullptr;
    PROCESS_INFORMATION Info{};
    if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, Block.data(), nullptr,
                        &Startup, &Info)) {
      log(QStringLiteral("spawn_failed:") + (GetLastError() == ERROR_FILE_NOT_FOUND ? QStringLiteral("not_found")
                                                                                  : QStringLiteral("os_error")));
      return false;
    }
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    const qint64 Pid = Info.dwProcessId;
#else
    std::vector<QByteArray> EnvText;
    for (const auto& [Name, Value] : Env) EnvText.push_back((Name + QLatin1Char('=') + Value).toUtf8());
    std::vector<char*> EnvPointers;
    // Pointers are taken only after EnvText has stopped growing, and EnvText must outlive the
    // spawn call that reads through them.
    for (QByteArray& Entry : EnvText) EnvPointers.push_back(Entry.data());
    EnvPointers.push_back(nullptr);
    char Program[] = "ollama";
    char Serve[] = "serve";
    char* Arguments[] = {Program, Serve, nullptr};

    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
    for (int Fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&Actions, Fd, "/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // A new session, so the server and the runner child it starts form one group to stop.
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    pid_t Child = 0;
    // posix_spawnp returns the error number itself, so Result and not errno goes to error_kind().
    const int Result = posix_spawnp(&Child, Program, &Actions, &Attributes, Arguments, EnvPointers.data());
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    if (Result != 0) {
      log(QStringLiteral("spawn_failed:") + error_kind(Result));
      return false;
    }
    const qint64 Pid = Child;
#endif
    if (Pid <= 0) {
      log(QStringLiteral("spawn_failed:no_pid"));
      return false;
    }
    // Only a POSIX child can be waited for with waitpid(); on Windows the handles are closed above
    // and the server is followed by its pid alone.
    has_child_ = !IS_WINDOWS;
    child_exited_ = false;
    owned_pid_ = Pid;
    write_pid_file(Pid);
    return true;
  } catch (...) {
    log_current_exception(QStringLiteral("OllamaServerProcess::spawn"));
    log(QStringLiteral("spawn_failed:os_error"));
    return false;
  }
}

// A failure here is only logged: the server runs on and stays owned, but a later process cannot
// adopt it through this file.
void OllamaServerProcess::write_pid_file(qint64 Pid) {
  if (!QDir().mkpath(QFileInfo(pid_file_).absolutePath())) {
    log(QStringLiteral("pid_file_write_failed:") + error_kind(errno));
    return;
  }
  QFile File(pid_file_);
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(QByteArray::number(Pid)) < 0) {
    log(QStringLiteral("pid_file_write_failed:") +
        (File.error() == QFileDevice::PermissionsError ? QStringLiteral("permission_denied") : QStringLiteral("os_error")));
  }
}

// With a pid already owned, the file is not read and the answer is just whether that server lives.
// Otherwise a file that is unreadable, malformed or names another program is removed, so the next
// call does not check it again.
bool OllamaServerProcess::adopt_orphan() noexcept {
  try {
    if (IsOwned()) return is_owned_alive();
    const auto Pid = read_pid_file(pid_file_);
    if (!Pid || !is_ollama_process(*Pid)) {
      remove_pid_file(pid_file_);
      return false;
    }
    owned_pid_ = *Pid;
    has_child_ = false;
    child_exited_ = false;
    log(QStringLiteral("orphan_server_adopted"));
    return true;
  } catch (...) {
    log_current_exception(QStringLiteral("OllamaServerProcess::adopt_orphan"));
    return false;
  }
}

// On POSIX, signal 0 delivers nothing and only tests that the pid exists; EPERM means it exists
// but may not be signalled. On Windows the name is checked too, so a pid reused by another program
// counts as dead.
bool OllamaServerProcess::is_pid_alive(qint64 Pid) {
#ifdef Q_OS_WIN
  return is_ollama_process(Pid);
#else
  if (::kill(static_cast<pid_t>(Pid), 0) == 0) return true;
  return errno == EPERM;
#endif
}

// Not a pure query: for a child it also collects the exit status. After that the system may give
// the pid to another process, so child_exited_ keeps later calls from asking about it again.
bool OllamaServerProcess::is_owned_alive() {
  if (!owned_pid_ || child_exited_) return false;
#ifndef Q_OS_WIN
  if (has_child_) {
    int Status = 0;
    const pid_t Reaped = ::waitpid(static_cast<pid_t>(*owned_pid_), &Status, WNOHANG);
    if (Reaped == 0) return true;
    child_exited_ = true;  // reaped now, or no longer ours to wait for
    return false;
  }
#endif
  return is_pid_alive(*owned_pid_);
}

bool OllamaServerProcess::wait_for_exit(double TimeoutS) {
  // A child is reaped by the liveness check itself, so both kinds wait the same way; a child
  // is polled more often, since its exit is cheap to see.
  const auto Deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(TimeoutS));
  const double Interval = has_child_ ? 0.02 : ALIVE_POLL_INTERVAL_S;
  while (Clock::now() < Deadline) {
    if (!is_owned_alive()) return true;
    sleep_s(Interval);
  }
  // One last look after the deadline catches an exit during the final sleep; a time-out of 0 comes
  // straight here.
  return !is_owned_alive();
}

// A child's pid cannot be reused before it is reaped, so it needs no check. An adopted pid can
// change hands at any time and is verified by name before each signal.
bool OllamaServerProcess::may_signal_owned() {
  if (has_child_) return true;
  return owned_pid_ && is_ollama_process(*owned_pid_);
}

void OllamaServerProcess::signal_group(qint64 Pid, bool IsForced) {
#ifdef Q_OS_WIN
  const QStringList Command = windows_stop_command(Pid, IsForced);
  QProcess Process;
  Process.start(Command.front(), Command.mid(1));
  // The command's own result is not evaluated; stop() learns from wait_for_exit() whether the
  // server is gone.
  if (Process.waitForStarted(5000) && !Process.waitForFinished(5000)) Process.kill();
#else
  const int Signal = IsForced ? SIGKILL : SIGTERM;
  const pid_t Group = ::getpgid(static_cast<pid_t>(Pid));
  if (Group < 0) {
    if (errno == ESRCH) return;
    throw SignalFailure{errno};
  }
  // A spawned server leads its own group, so its runner gets the signal too. An adopted one that
  // is not the leader is signalled alone, since its group may hold unrelated processes. ESRCH
  // means it has already exited, which is what was wanted.
  const int Result = Group == Pid ? ::killpg(Group, Signal) : ::kill(static_cast<pid_t>(Pid), Signal);
  if (Result != 0 && errno != ESRCH) throw SignalFailure{errno};
#endif
}

void OllamaServerProcess::stop() noexcept {
  if (!owned_pid_) return;
  const qint64 Pid = *owned_pid_;
  try {
    // An adopted pid that no longer verifies may belong to another program by now: it is
    // dropped without a signal.
    if (is_owned_alive() && may_signal_owned()) {
      signal_group(Pid, false);
      if (!wait_for_exit(GRACEFUL_STOP_TIMEOUT_S)) {
        log(QStringLiteral("server_stop_forced"));
        // Asked again because the adopted server may have exited during the wait and its pid
        // passed to another program.
        if (may_signal_owned()) signal_group(Pid, true);
        if (!wait_for_exit(FORCED_STOP_TIMEOUT_S)) log(QStringLiteral("server_stop_failed"));
      }
    }
  } catch (const SignalFailure& Failure) {
    log(QStringLiteral("server_stop_error:") + error_kind(Failure.Errno));
  } catch (...) {
    log_current_exception(QStringLiteral("OllamaServerProcess::stop"));
    log(QStringLiteral("server_stop_error:os_error"));
  }
  // Reached after failures as well, so ownership always ends here and a following spawn() starts
  // from a clear state.
  has_child_ = false;
  child_exited_ = false;
  owned_pid_.reset();
  remove_pid_file(pid_file_);
}

}  // namespace qz
