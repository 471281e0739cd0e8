/*
 * Builds the fallback name of a guarded slot, directory dropped from the path, such as "slot
 * connected in open (window.cpp:42)".
 */
#include "core/qt_connect.h"

#include <QFileInfo>

namespace qz::connect_detail {

QString describe_location(const SourceLocation& Where) {
  return QStringLiteral("slot connected in ") + QString::fromUtf8(Where.function_name()) + QStringLiteral(" (") +
         QFileInfo(QString::fromUtf8(Where.file_name())).fileName() + QLatin1Char(':') +
         QString::number(Where.line()) + QLatin1Char(')');
}

}  // namespace qz::connect_detail
