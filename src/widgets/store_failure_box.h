#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace qz::store_failure {

// A store's read or write on the interface thread that failed, said in a box over Parent: the
// failure is logged under LogContext, and the box titled Title says what failed (WhatFailed, which
// ends before the database file's name), on which file (DbPath), why, and Afterwards.
void warn(QWidget* Parent, const QString& LogContext, const QString& Title, const QString& WhatFailed,
          const std::exception& Error, const QString& Afterwards, const QString& DbPath);

}  // namespace qz::store_failure
