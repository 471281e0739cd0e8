#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Shows a file in the platform's file manager: the folder that holds it, with the file
// selected where the platform can do that. Used for files the program has just written and for
// the crash log of a failed start, so it never fails towards its caller.
namespace qz::reveal {

enum class Platform { Windows, MacOS, Linux };

// How long a file manager command that reports back (Windows, macOS) may take.
inline constexpr int REVEAL_TIMEOUT_MS = 5000;

Platform current_platform();

// The platform's own name of the action: "Show in Explorer", "Reveal in Finder", and on Linux
// desktops "Open Containing Folder".
QString reveal_action_label(Platform P);
QString reveal_action_label();
// reveal_action_label() of this platform, fixed for the life of the process.
const QString& REVEAL_ACTION_LABEL();

// One program run with its argument list; never a shell command line.
struct RevealCommand {
  QString Program;
  QStringList Arguments;
  // Windows and macOS: wait up to REVEAL_TIMEOUT_MS for the command to finish. Linux: started
  // detached, since xdg-open may stay until the file manager it opened is closed.
  bool WaitsForExit = false;

  bool operator==(const RevealCommand&) const = default;
};

// The command that shows Target (an absolute path) on platform P:
//   Windows: explorer "/select,<path with backslashes>"  (one argument, no blank after the comma)
//   macOS:   open -R <path>
//   Linux:   xdg-open <folder holding the target>
RevealCommand reveal_command(const QString& Target, Platform P);

// True once the file manager was asked to show the file. False, running nothing, when the path
// does not exist or is not a valid argument; false when the command cannot be started or (where
// it is waited for) has not finished after REVEAL_TIMEOUT_MS, in which case it is stopped.
bool reveal_in_file_manager(const QString& FilePath);

// Replaces the part that runs the command (tests never start a file manager); an empty
// function restores it.
void set_launcher(std::function<bool(const RevealCommand&)> Launcher);
// Runs Command as reveal_in_file_manager does, with its own time limit for waited commands.
bool run_command(const RevealCommand& Command, int TimeoutMs);

}  // namespace qz::reveal
