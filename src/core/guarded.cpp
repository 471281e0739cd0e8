/*
 * Keeps one process-wide error handler behind a mutex, and passes reports to it without letting
 * the handler's own exceptions out.
 */
#include "core/guarded.h"

#include <mutex>

namespace qz {
namespace {
std::mutex HandlerMutex;
UnexpectedErrorHandler& handler() {
  static UnexpectedErrorHandler Handler;
  return Handler;
}
}  // namespace

void set_unexpected_error_handler(UnexpectedErrorHandler Handler) {
  std::lock_guard Lock(HandlerMutex);
  handler() = std::move(Handler);
}

void report_unexpected_error(const QString& Context, const QString& Description) noexcept {
  // The handler is copied under the lock and called after its release, so it may itself install
  // another handler without deadlock.
  UnexpectedErrorHandler Copy;
  {
    std::lock_guard Lock(HandlerMutex);
    Copy = handler();
  }
  if (!Copy) return;
  try {
    Copy(Context, Description);
  } catch (...) {
    log_current_exception(QStringLiteral("guarded: report_unexpected_error"));
    // A failing report must not turn into a second unexpected error.
  }
}

}  // namespace qz
