#include "core/atomic_file.h"

#include "errors.h"

#include <QDir>
#include <QSaveFile>

namespace qz::atomic_file {

void write(const QString& Path, const QByteArray& Bytes) {
  QSaveFile File(Path);
  if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit()) {
    throw OsError(QStringLiteral("Could not write '%1': %2").arg(QDir::toNativeSeparators(Path), File.errorString()));
  }
}

}  // namespace qz::atomic_file
