/*
 * Builds a per-platform command that shows a file in the desktop's file manager, then runs it.
 * reveal_in_file_manager checks the path, gets the command from reveal_command and passes it to
 * launch, which calls the override from set_launcher if there is one and otherwise run_command.
 * That starts the program detached or waits for it under a time limit. Exceptions on this path are
 * logged and become false.
 */
#include "core/reveal.h"
#include "core/crash_logger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace qz::reveal {
namespace {

std::function<bool(const RevealCommand&)>& launcher_override() {
  static std::function<bool(const RevealCommand&)> Launcher;
  return Launcher;
}

bool run_waiting(const RevealCommand& Command, int TimeoutMs) {
  QElapsedTimer Clock;
  Clock.start();
  QProcess Process;
#ifdef Q_OS_WIN
  // Explorer reads "/select," and the path as one token; Qt's own quoting would wrap the
  // comma inside the quotes, which explorer does not understand. A Windows path cannot hold a
  // double quote, so quoting the path alone is safe.
  if (Command.Arguments.size() == 1 && Command.Arguments.front().startsWith(QLatin1String("/select,"))) {
    Process.setProgram(Command.Program);
    // The first 8 characters are "/select,", so mid(8) is the bare path: /select,C:\a b.txt is
    // sent as /select,"C:\a b.txt".
    Process.setNativeArguments(QStringLiteral("/select,\"") + Command.Arguments.front().mid(8) +
                               QLatin1Char('"'));
    Process.start();
  } else {
    Process.start(Command.Program, Command.Arguments);
  }
#else
  Process.start(Command.Program, Command.Arguments);
#endif
  if (!Process.waitForStarted(TimeoutMs)) return false;
  // Starting and finishing share one budget: if the start took 1200 of 5000 ms, 3800 remain. The
  // floor of 0 matters because QProcess takes -1 as "wait without limit".
  const int Left = std::max(0, TimeoutMs - static_cast<int>(Clock.elapsed()));
  if (!Process.waitForFinished(Left)) {
    Process.kill();
    // kill() only requests the end, so up to one more second is spent here on top of TimeoutMs.
    Process.waitForFinished(1000);
    return false;
  }
  return true;
}

bool launch(const RevealCommand& Command) {
  const auto& Override = launcher_override();
  if (Override) return Override(Command);
  return run_command(Command, REVEAL_TIMEOUT_MS);
}

}  // namespace

Platform current_platform() {
#if defined(Q_OS_WIN)
  return Platform::Windows;
#elif defined(Q_OS_MACOS)
  return Platform::MacOS;
#else
  return Platform::Linux;
#endif
}

QString reveal_action_label(Platform P) {
  switch (P) {
    case Platform::Windows: return QStringLiteral("Show in Explorer");
    case Platform::MacOS: return QStringLiteral("Reveal in Finder");
    case Platform::Linux: break;
  }
  return QStringLiteral("Open Containing Folder");
}

QString reveal_action_label() { return reveal_action_label(current_platform()); }

const QString& REVEAL_ACTION_LABEL() {
  static const QString Label = reveal_action_label();
  return Label;
}

RevealCommand reveal_command(const QString& Target, Platform P) {
  switch (P) {
    case Platform::Windows: {
      QString Native = Target;
      Native.replace(QLatin1Char('/'), QLatin1Char('\\'));
      return {QStringLiteral("explorer"), {QStringLiteral("/select,") + Native}, true};
    }
    case Platform::MacOS:
      return {QStringLiteral("open"), {QStringLiteral("-R"), Target}, true};
    case Platform::Linux: break;
  }
  // Only the folder is passed, so nothing gets selected: /home/a/b.txt opens /home/a.
  return {QStringLiteral("xdg-open"), {QFileInfo(Target).absolutePath()}, false};
}

bool reveal_in_file_manager(const QString& FilePath) {
  try {
    // A NUL would cut the path short once it becomes a program argument.
    if (FilePath.isEmpty() || FilePath.contains(QChar(0))) return false;
    const QFileInfo Info(FilePath);
    if (!Info.exists()) return false;
    return launch(reveal_command(Info.absoluteFilePath(), current_platform()));
  } catch (...) {
    log_current_exception(QStringLiteral("reveal: reveal_in_file_manager"));
    return false;
  }
}

// Affects reveal_in_file_manager only; a direct run_command call does not consult the override.
void set_launcher(std::function<bool(const RevealCommand&)> Launcher) { launcher_override() = std::move(Launcher); }

bool run_command(const RevealCommand& Command, int TimeoutMs) {
  // TimeoutMs plays no part here; the result only says whether the program started.
  if (!Command.WaitsForExit) return QProcess::startDetached(Command.Program, Command.Arguments);
  return run_waiting(Command, TimeoutMs);
}

}  // namespace qz::reveal
