#include "widgets/store_failure_box.h"

#include "core/crash_logger.h"
#include "core/store_failure.h"
#include "widgets/prompter.h"

namespace qz::store_failure {

void warn(QWidget* Parent, const QString& LogContext, const QString& Title, const QString& WhatFailed,
          const std::exception& Error, const QString& Afterwards, const QString& DbPath) {
  log_exception(LogContext, Error);
  prompter::current().warning(Parent, Title, message(WhatFailed, Error, Afterwards, DbPath));
}

}  // namespace qz::store_failure
