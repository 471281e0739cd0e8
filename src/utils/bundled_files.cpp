/*
 * Finds a shipped file by trying the program's folder first and the source tree second.
 */
#include "utils/bundled_files.h"

#include "utils/build_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qz::bundled_files {

QString path(const QString& Relative) {
  QString BesideProgram;
  // Qt can name the program's folder only while an application object exists.
  if (QCoreApplication::instance() != nullptr) {
    QString Folder = QCoreApplication::applicationDirPath();
    const QString Resolved = QFileInfo(Folder).canonicalFilePath();
    if (!Resolved.isEmpty()) Folder = Resolved;
    BesideProgram = QDir(Folder).filePath(Relative);
    if (QFileInfo::exists(BesideProgram)) return BesideProgram;
  }
  const QString InSources = QDir(QString::fromUtf8(build_paths::source_dir())).filePath(Relative);
  // Without an application object the source path is returned even if nothing lies there.
  if (QFileInfo::exists(InSources) || BesideProgram.isEmpty()) return QDir::cleanPath(InSources);
  return BesideProgram;
}

}  // namespace qz::bundled_files
