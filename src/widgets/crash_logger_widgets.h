#pragma once

#include <QString>

#include <exception>

// The crash logger's "Unexpected Error" box and the treatment of errors that nothing caught.
// They sit apart from core/crash_logger.h because the libraries below the interface never
// compile a Qt Widgets header; the entries themselves are written by core/crash_logger.h.
namespace qz::crash_logger {

// Makes the "Unexpected Error" handling the process-wide treatment of errors that nothing
// caught: errors escaping event handlers (see GuardedApplication), errors that guarded()
// reports, and std::terminate (which logs before the process dies).
void install_global_excepthook();

// What happens to an error that nothing caught: one crash-log entry with the context
// "Unhandled exception", then the "Unexpected Error" box (skipped without an application
// object). Callable on any thread; the box is always shown on the interface thread.
void handle(const std::exception& Error) noexcept;
// The same for the exception being handled now (inside a catch block), whatever its type.
void handle_current_exception() noexcept;
// The box alone, for an error that has already been logged. Any thread. IsLogged false (the
// entry could not be written) makes the box say so instead of pointing at the log.
void show_unexpected_error_box(const QString& Message, bool IsLogged = true) noexcept;

}  // namespace qz::crash_logger
