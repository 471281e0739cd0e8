#include "errors.h"

#include <new>
#include <system_error>

namespace qz {

QString describe_exception(const std::exception& E) {
  if (const auto* Own = dynamic_cast<const Error*>(&E)) {
    return Own->kind() + QStringLiteral(": ") + Own->message();
  }
  QString Kind = QStringLiteral("std::exception");
  if (dynamic_cast<const std::bad_alloc*>(&E)) {
    Kind = QStringLiteral("std::bad_alloc");
  } else if (dynamic_cast<const std::system_error*>(&E)) {
    Kind = QStringLiteral("std::system_error");
  } else if (dynamic_cast<const std::out_of_range*>(&E)) {
    Kind = QStringLiteral("std::out_of_range");
  } else if (dynamic_cast<const std::invalid_argument*>(&E)) {
    Kind = QStringLiteral("std::invalid_argument");
  } else if (dynamic_cast<const std::runtime_error*>(&E)) {
    Kind = QStringLiteral("std::runtime_error");
  } else if (dynamic_cast<const std::logic_error*>(&E)) {
    Kind = QStringLiteral("std::logic_error");
  }
  return Kind + QStringLiteral(": ") + QString::fromUtf8(E.what());
}

}  // namespace qz
