#include "core/crash_logger_widgets.h"

#include "core/crash_logger.h"
#include "errors.h"
#include "core/guarded.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <cstdlib>

namespace qz::crash_logger {
namespace {

QString message_of(const std::exception& Error) {
  if (const auto* Own = dynamic_cast<const qz::Error*>(&Error)) return Own->message();
  return QString::fromUtf8(Error.what());
}

void show_box_here(const QString& Message) {
  QMessageBox Box(QMessageBox::Critical, QStringLiteral("Unexpected Error"),
                  QStringLiteral("Something went wrong and has been logged to:\n") + LOG_FILE() +
                      QStringLiteral("\n\nYou can email this file for support.\n\n") + Message,
                  QMessageBox::Ok);
  // The message is an error's own text, which may quote a file name or what a user typed.
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

[[noreturn]] void log_and_abort() {
  // Logged before dying: the process is past saving, but the evidence is not.
  if (const std::exception_ptr Current = std::current_exception()) {
    try {
      std::rethrow_exception(Current);
    } catch (const std::exception& E) {
      log_exception(QStringLiteral("Unhandled exception"), E);
    } catch (...) {
      log_exception(QStringLiteral("Unhandled exception"), QStringLiteral("unknown error\n"));
    }
  } else {
    log_exception(QStringLiteral("Unhandled exception"),
                  QStringLiteral("std::terminate was called without an active exception\n"));
  }
  std::abort();
}

}  // namespace

void show_unexpected_error_box(const QString& Message) noexcept {
  try {
    QCoreApplication* App = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(App) == nullptr) return;
    if (QThread::currentThread() != App->thread()) {
      QMetaObject::invokeMethod(
          App, [Message] { guarded(QStringLiteral("Unexpected Error box"), [&] { show_unexpected_error_box(Message); }); },
          Qt::QueuedConnection);
      return;
    }
    show_box_here(Message);
  } catch (...) {
    // The entry is already in the log; a box that cannot be shown is skipped.
  }
}

void handle(const std::exception& Error) noexcept {
  log_exception(QStringLiteral("Unhandled exception"), Error);
  QString Message;
  try {
    Message = message_of(Error);
  } catch (...) {
  }
  show_unexpected_error_box(Message);
}

void handle_current_exception() noexcept {
  if (!std::current_exception()) return;
  try {
    throw;
  } catch (const std::exception& E) {
    handle(E);
  } catch (...) {
    log_exception(QStringLiteral("Unhandled exception"), QStringLiteral("unknown error\n"));
    show_unexpected_error_box(QStringLiteral("unknown error"));
  }
}

void install_global_excepthook() {
  // guarded() has logged the error under its own context already; only the box remains.
  set_unexpected_error_handler(
      [](const QString& /*Context*/, const QString& Description) { show_unexpected_error_box(Description); });
  std::set_terminate(&log_and_abort);
}

}  // namespace qz::crash_logger
