#pragma once

#include <QString>

#include <atomic>
#include <exception>

// The local crash and fault logs. The program has no telemetry: every unexpected error that
// any part of the program reports lands in "logs/crash.log" under the data folder, and a native
// fault (segmentation fault, bus error, ...) leaves the stack of every thread in
// "logs/segfault.log". These two files are what the user sends when something fails. The
// "Unexpected Error" box and the process-wide handling of errors that nothing caught are in
// widgets/crash_logger_widgets.h, which only the widget library compiles.
namespace qz::crash_logger {

// "<data folder>/logs/crash.log"; composing it touches nothing on disk.
QString LOG_FILE();
// "<data folder>/logs/segfault.log"; composed the same way.
QString SEGFAULT_LOG_FILE();
// The same as LOG_FILE().
inline QString log_file() { return LOG_FILE(); }

// The trace written below an entry's time line: "<Kind>: <message>", then one "Caused by: "
// line per nested error (std::nested_exception), innermost last. Every line ends with "\n".
QString format_trace(const std::exception& Error);

// Opens the fault log for the rest of the run, appends the session line and arms the native
// fault handler, which writes the faulting thread's stack and then asks every other thread, with
// a real-time signal this takes for itself, to write its own. A second call does nothing; a
// file-system failure leaves the run without a fault log, says nothing, and lets a later call
// try again.
void install_segfault_handler();

// Disarms the fault handler, restores the signal actions it replaced and closes the fault log,
// as in a fresh process.
void reset_segfault_handler();
bool is_segfault_log_open();

// Whether the last entry that log_exception wrote on this thread reached the file (true before
// the first). A report made right after logging, on the same thread, reads it to say where the
// log is only when the log holds the entry.
bool last_entry_written() noexcept;

}  // namespace qz::crash_logger

namespace qz {

// Appends "[<local time>] <Context>\n<trace>\n" to the crash log. Safe on any thread; never
// fails towards its caller (an unwritable folder costs the entry, nothing else). True when the
// entry reached the file, so a report says where the log is only when it holds the entry.
bool log_exception(const QString& Context, const std::exception& Error) noexcept;
// For errors that are not std::exception (caught with `catch (...)`): Details is the trace.
bool log_exception(const QString& Context, const QString& Details) noexcept;
// The same for the exception being handled now, for a catch block of any type (`catch (...)`
// included): a std::exception is logged with its trace, anything else as "unknown error".
// Does nothing outside a catch block.
bool log_current_exception(const QString& Context) noexcept;
// The same for an error handed over from another thread (a worker's failure); nothing for a null one.
bool log_exception(const QString& Context, const std::exception_ptr& Error) noexcept;

// For a catch on a path that runs very often (painting, a poll, a callback per item of a file):
// the first failure is logged, later ones are not, so a lasting fault writes one entry instead of
// one per frame. Keep one as a function-local static beside the catch.
class LogOnce {
 public:
  bool log_current_exception(const QString& Context) noexcept {
    if (is_logged_.exchange(true, std::memory_order_relaxed)) return false;
    return qz::log_current_exception(Context);
  }

 private:
  std::atomic_bool is_logged_{false};
};

}  // namespace qz
