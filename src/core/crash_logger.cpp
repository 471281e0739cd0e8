#include "core/crash_logger.h"

#include "core/app_paths.h"
#include "core/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace qz::crash_logger {

QString log_file() {
  return QDir(QDir(app_paths::data_dir_path()).filePath(QStringLiteral("logs")))
      .filePath(QStringLiteral("crash.log"));
}

}  // namespace qz::crash_logger

namespace qz {
namespace {

void append_entry(const QString& Context, const QString& Details) noexcept {
  try {
    app_paths::data_subdir(QStringLiteral("logs"));
    const QString Stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QFile File(crash_logger::log_file());
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QString Entry = QStringLiteral("[") + Stamp + QStringLiteral("] ") + Context + QLatin1Char('\n') +
                          Details + QLatin1Char('\n') + QLatin1Char('\n');
    File.write(Entry.toUtf8());
    File.close();
  } catch (...) {
    // The entry is lost; the operation being logged carries on.
  }
}

}  // namespace

void log_exception(const QString& Context, const std::exception& Error) noexcept {
  QString Details;
  try {
    Details = describe_exception(Error);
  } catch (...) {
    Details = QStringLiteral("(error could not be described)");
  }
  append_entry(Context, Details);
}

void log_exception(const QString& Context, const QString& Details) noexcept { append_entry(Context, Details); }

}  // namespace qz
