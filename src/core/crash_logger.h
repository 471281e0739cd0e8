#pragma once

#include <QString>

#include <exception>

// The local crash log: every unexpected error that any part of the program reports lands in
// "logs/crash.log" under the data folder, which is what the user sends when something fails.
namespace qz::crash_logger {

// Full path of the crash log ("<data folder>/logs/crash.log"); composing it creates nothing.
QString log_file();

}  // namespace qz::crash_logger

namespace qz {

// Appends "[<local time>] <Context>\n<kind>: <message>\n\n" to the crash log. Safe on any
// thread; never fails towards its caller (an unwritable folder costs the entry, nothing else).
void log_exception(const QString& Context, const std::exception& Error) noexcept;
// For errors that are not std::exception (caught with `catch (...)`).
void log_exception(const QString& Context, const QString& Details) noexcept;

}  // namespace qz
