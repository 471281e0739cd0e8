#pragma once

#include <QByteArray>
#include <QString>

namespace qz::atomic_file {

// Writes Bytes to a temporary file beside Path and renames it over Path, so a failed write
// never destroys the previous file. Throws OsError with the system's reason.
void write(const QString& Path, const QByteArray& Bytes);

}  // namespace qz::atomic_file
