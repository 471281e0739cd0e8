#include "core/atomic_file.h"

#include "errors.h"

#include <QDir>
#include <QSaveFile>

namespace qz::atomic_file {

namespace {

void write_file(const QString& Path, const QByteArray& Bytes, const std::optional<QFileDevice::Permissions>& Permissions) {
  QSaveFile File(Path);
  // Unbuffered, so that a write the disk cuts short shows in write()'s count: a buffered save
  // file reports success for a file that was only partly written.
  const bool IsOpen = File.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (!IsOpen || (Permissions && !File.setPermissions(*Permissions)) || File.write(Bytes) != Bytes.size() ||
      !File.commit()) {
    throw OsError(QStringLiteral("Could not write '%1': %2").arg(QDir::toNativeSeparators(Path), File.errorString()));
  }
}

}  // namespace

void write(const QString& Path, const QByteArray& Bytes) { write_file(Path, Bytes, std::nullopt); }

void write(const QString& Path, const QByteArray& Bytes, QFileDevice::Permissions Permissions) {
  write_file(Path, Bytes, Permissions);
}

}  // namespace qz::atomic_file
