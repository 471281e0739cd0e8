#pragma once

#include "core/crash_logger.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace qz {

// What the program does with an error that reached a slot, timer, event handler or thread
// boundary after it was logged. Start-up installs the handler that shows "Unexpected Error";
// until then (and in tests) the error is only logged.
using UnexpectedErrorHandler = std::function<void(const QString& Context, const QString& Description)>;
void set_unexpected_error_handler(UnexpectedErrorHandler Handler);
void report_unexpected_error(const QString& Context, const QString& Description) noexcept;

// Runs Fn and keeps every exception from crossing the boundary: it is logged through
// log_exception and handed to the unexpected-error handler. Returns Fn's value, or nothing
// when it threw.
template <class Fn>
auto guarded(const QString& Context, Fn&& Body) noexcept {
  using R = std::invoke_result_t<Fn>;
  auto Report = [&Context](const QString& Description) { report_unexpected_error(Context, Description); };
  if constexpr (std::is_void_v<R>) {
    try {
      std::forward<Fn>(Body)();
      return true;
    } catch (const std::exception& E) {
      log_exception(Context, E);
      Report(QString::fromUtf8(E.what()));
    } catch (...) {
      log_exception(Context, QStringLiteral("unknown error"));
      Report(QStringLiteral("unknown error"));
    }
    return false;
  } else {
    try {
      return std::optional<R>(std::forward<Fn>(Body)());
    } catch (const std::exception& E) {
      log_exception(Context, E);
      Report(QString::fromUtf8(E.what()));
    } catch (...) {
      log_exception(Context, QStringLiteral("unknown error"));
      Report(QStringLiteral("unknown error"));
    }
    return std::optional<R>();
  }
}

}  // namespace qz
