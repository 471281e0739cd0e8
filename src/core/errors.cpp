/*
 * Turns a caught exception into one line of text, "kind: message". The program's own errors supply
 * both parts themselves; standard exceptions get a kind picked by type.
 */
#include "core/errors.h"

#include <new>
#include <system_error>

namespace qz {

QString describe_exception(const std::exception& E) {
  if (const auto* Own = dynamic_cast<const Error*>(&E)) {
    return Own->kind() + QStringLiteral(": ") + Own->message();
  }
  QString Kind = QStringLiteral("std::exception");
  // Derived types are tested before their bases: std::system_error is a std::runtime_error, and
  // std::out_of_range a std::logic_error, so testing a base first would hide the narrower name.
  if (dynamic_cast<const std::bad_alloc*>(&E)) {
    Kind = QStringLiteral("MemoryError");
  } else if (dynamic_cast<const std::system_error*>(&E)) {
    Kind = QStringLiteral("OSError");
  } else if (dynamic_cast<const std::out_of_range*>(&E)) {
    Kind = QStringLiteral("IndexError");
  } else if (dynamic_cast<const std::invalid_argument*>(&E)) {
    Kind = QStringLiteral("ValueError");
  } else if (dynamic_cast<const std::runtime_error*>(&E)) {
    Kind = QStringLiteral("RuntimeError");
  } else if (dynamic_cast<const std::logic_error*>(&E)) {
    Kind = QStringLiteral("LogicError");
  }
  return Kind + QStringLiteral(": ") + QString::fromUtf8(E.what());
}

}  // namespace qz
