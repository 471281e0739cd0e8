#include "core/atomic_file.h"

#include "errors.h"

#include <QDir>
#include <QSaveFile>

namespace qz::atomic_file {

void write(const QString& Path, const QByteArray& Bytes) {
  QSaveFile File(Path);
  // Unbuffered, so that a write the disk cuts short shows in write()'s count: a buffered save
  // file reports success for a file that was only partly written.
  if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || File.write(Bytes) != Bytes.size() || !File.commit()) {
    throw OsError(QStringLiteral("Could not write '%1': %2").arg(QDir::toNativeSeparators(Path), File.errorString()));
  }
}

}  // namespace qz::atomic_file
