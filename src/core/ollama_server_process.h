#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// The one local model server process that this application started (or that an earlier run
// started and left behind), and only that one: a server the user started is never signalled.
namespace qz::ollama_server_process {

inline constexpr double GRACEFUL_STOP_TIMEOUT_S = 3.0;
inline constexpr double FORCED_STOP_TIMEOUT_S = 2.0;
inline constexpr double ALIVE_POLL_INTERVAL_S = 0.1;
#ifdef Q_OS_WIN
inline constexpr bool IS_WINDOWS = true;
#else
inline constexpr bool IS_WINDOWS = false;
#endif

// The pid file's positive decimal pid (white space trimmed); nothing for anything else.
std::optional<qint64> read_pid_file(const QString& PidFile);
// Deletes the file; a missing file or a failure is no error.
void remove_pid_file(const QString& PidFile);
// Whether Pid is alive and the process list names "ollama" for it (any letter case). Never
// runs anything for a pid that is not positive or is this program's own.
bool is_ollama_process(qint64 Pid);
// The process-list query for one pid, program first: "ps -p PID -o comm=", or on Windows
// "tasklist /FI "PID eq PID" /NH /FO CSV".
QStringList process_list_command(qint64 Pid, bool ForWindows = IS_WINDOWS);

// Output of a program started directly (no shell, Command's first entry is the program), or
// nothing when it cannot start, fails or runs past TimeoutMs. Blocks: worker threads only.
std::optional<QString> run_for_output(const QStringList& Command, int TimeoutMs);
// The Windows stop of a process tree: "taskkill /PID PID /T", forced with "/F".
QStringList windows_stop_command(qint64 Pid, bool IsForced);
// One word for the kind of an operating-system error: "not_found", "permission_denied", ...
QString error_kind(int Errno);

}  // namespace qz::ollama_server_process

namespace qz {

class OllamaServerProcess {
 public:
  using Logger = std::function<void(const QString&)>;
  using Environment = std::map<QString, QString>;

  OllamaServerProcess(QString PidFile, Logger Log);
  ~OllamaServerProcess();
  OllamaServerProcess(const OllamaServerProcess&) = delete;
  OllamaServerProcess& operator=(const OllamaServerProcess&) = delete;

  bool IsOwned() const { return owned_pid_.has_value(); }
  std::optional<qint64> owned_pid() const { return owned_pid_; }

  // Starts "ollama serve" (found on the search path) with exactly Env, its standard streams on
  // the null device, as the leader of a new session, and records its pid in the pid file. A
  // still-running owned server is stopped first. True once launched. Never throws.
  bool spawn(const Environment& Env) noexcept;
  // Takes back a verified server that an earlier run recorded; a stale or foreign pid only has
  // its file removed. Never throws.
  bool adopt_orphan() noexcept;
  // Asks the owned server's process group to end, then forces it; ends owning nothing with the
  // pid file removed. Does nothing when nothing is owned. Never throws.
  void stop() noexcept;

 private:
  bool is_owned_alive();
  static bool is_pid_alive(qint64 Pid);
  bool wait_for_exit(double TimeoutS);
  // An adopted pid may have been reused since it was checked: it is signalled only while it
  // still verifies as the model server.
  bool may_signal_owned();
  static void signal_group(qint64 Pid, bool IsForced);
  void write_pid_file(qint64 Pid);
  void log(const QString& Code) const;

  QString pid_file_;
  Logger log_;
  bool has_child_ = false;     // the owned pid is a child started in this run
  bool child_exited_ = false;  // that child has been reaped: its pid may already be reused
  std::optional<qint64> owned_pid_;
};

}  // namespace qz
