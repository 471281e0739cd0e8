#include "widgets/crash_logger_widgets.h"

#include "core/crash_logger.h"
#include "core/db.h"
#include "core/store_failure.h"
#include "errors.h"
#include "core/guarded.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <cstdlib>

namespace qz::crash_logger {
namespace {

// A store error reads as what failed and what to do, worded from its result code; SQLite's own
// text stays in the log.
QString message_of(const std::exception& Error) {
  if (const auto* Store = dynamic_cast<const db::DbError*>(&Error))
    return store_failure::message(QStringLiteral("Quillora cannot use"), *Store);
  if (const auto* Own = dynamic_cast<const qz::Error*>(&Error)) return Own->message();
  return QString::fromUtf8(Error.what());
}

// The report handler runs inside the catch of the boundary that logged the error, so the error
// itself is still at hand for its wording.
QString message_of_current(const QString& Description) {
  const std::exception_ptr Current = std::current_exception();
  if (!Current) return Description;
  try {
    std::rethrow_exception(Current);
  } catch (const db::DbError& E) {
    return message_of(E);
  } catch (...) {
    // Any other error keeps the description it was reported with; it is in the log already.
  }
  return Description;
}

void show_box_here(const QString& Message, bool IsLogged) {
  const QString Where =
      IsLogged ? QStringLiteral("Something went wrong and has been logged to:\n") + LOG_FILE() +
                     QStringLiteral("\n\nYou can email this file for support.\n\n")
               : QStringLiteral("Something went wrong, and it could not be written to the log:\n") + LOG_FILE() +
                     QStringLiteral("\n\nCheck that the disk has free space and that your account can write to "
                                    "that folder.\n\n");
  QMessageBox Box(QMessageBox::Critical, QStringLiteral("Unexpected Error"), Where + Message, QMessageBox::Ok);
  // The message is an error's own text, which may quote a file name or what a user typed.
  Box.setTextFormat(Qt::PlainText);
  // The look of every other box; it needs nothing the start-up sets, so a box shown before the
  // main window wears it too. A look that cannot be applied leaves the platform's look.
  try {
    prompter::style_message_box(Box);
  } catch (...) {
  }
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

void show_unexpected_error_box(const QString& Message, bool IsLogged) noexcept {
  try {
    QCoreApplication* App = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(App) == nullptr) return;
    if (QThread::currentThread() != App->thread()) {
      QMetaObject::invokeMethod(
          App,
          [Message, IsLogged] {
            guarded(QStringLiteral("Unexpected Error box"), [&] { show_unexpected_error_box(Message, IsLogged); });
          },
          Qt::QueuedConnection);
      return;
    }
    show_box_here(Message, IsLogged);
  } catch (...) {
    // The entry is already in the log; a box that cannot be shown is skipped.
  }
}

void handle(const std::exception& Error) noexcept {
  const bool IsLogged = log_exception(QStringLiteral("Unhandled exception"), Error);
  QString Message;
  try {
    Message = message_of(Error);
  } catch (...) {
  }
  show_unexpected_error_box(Message, IsLogged);
}

void handle_current_exception() noexcept {
  if (!std::current_exception()) return;
  try {
    throw;
  } catch (const std::exception& E) {
    handle(E);
  } catch (...) {
    const bool IsLogged = log_exception(QStringLiteral("Unhandled exception"), QStringLiteral("unknown error\n"));
    show_unexpected_error_box(QStringLiteral("unknown error"), IsLogged);
  }
}

void install_global_excepthook() {
  // guarded() has logged the error under its own context already, on this thread, just before:
  // only the box remains, and it knows whether that entry reached the file.
  set_unexpected_error_handler([](const QString& /*Context*/, const QString& Description) {
    show_unexpected_error_box(message_of_current(Description), last_entry_written());
  });
  std::set_terminate(&log_and_abort);
}

}  // namespace qz::crash_logger
