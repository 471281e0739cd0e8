#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace qz::atomic_file {

// Writes Bytes to a temporary file beside Path and renames it over Path, so a failed write
// never destroys the previous file. Throws OsError with the system's reason.
void write(const QString& Path, const QByteArray& Bytes);
// The same, the new file getting Permissions (owner-only for a file that holds secrets) before it
// takes the old one's place.
void write(const QString& Path, const QByteArray& Bytes, QFileDevice::Permissions Permissions);

}  // namespace qz::atomic_file
