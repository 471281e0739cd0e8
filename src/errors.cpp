/*
 * Turns failures into text: exceptions become "Kind: message" lines, refused system calls become
 * full sentences. Both public message functions go through failure_message, which joins the
 * shortened path, the system's reason and advice picked by errno value. They differ only in the
 * Access they pass, which changes the advice for a refused permission alone. No state is kept
 * between calls.
 */
#include "errors.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace qz {
namespace {

// The system's own reason, in the user's language when the system has it.
QString system_reason(int Errno) {
  char Buffer[256] = {};
  // The GNU variant returns the text, which may or may not be Buffer.
  const char* Text = ::strerror_r(Errno, Buffer, sizeof(Buffer));
  // The text comes in the locale's encoding, hence the local 8-bit decoding rather than UTF-8.
  return QString::fromLocal8Bit(Text != nullptr ? Text : Buffer);
}

enum class Access { Write, Read };

QString advice_for(int Errno, Access Kind) {
  switch (Errno) {
    case EACCES:
    case EPERM:
      return Kind == Access::Read ? QStringLiteral("Give your account permission to read it.")
                                  : QStringLiteral("Give your account permission to write there.");
    case EISDIR:
      return QStringLiteral("That is a folder: choose a file.");
    // A connection's failures, for the address of a server.
    case ECONNREFUSED:
      return QStringLiteral("Check that the server is running and the address is right.");
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
      return QStringLiteral("Check the network connection and try again.");
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return QStringLiteral("Try again in a moment.");
    case EROFS:
      return QStringLiteral("That disk is read-only: make it writable or use another disk.");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("Free some space on the disk.");
    case EEXIST:
    case ENOTDIR:
      return QStringLiteral("A file is in the way: move or rename it.");
    case ENOENT:
      return QStringLiteral("Check that the folder is still there and its drive is connected.");
    default:
      return QStringLiteral("Check the folder and the disk.");
  }
}

}  // namespace

QString describe_exception(const std::exception& E) {
  // The program's own errors carry their kind and QString message, so what() is not needed here.
  if (const auto* Own = dynamic_cast<const Error*>(&E)) {
    return Own->kind() + QStringLiteral(": ") + Own->message();
  }
  QString Kind = QStringLiteral("std::exception");
  // Derived types are tested before their bases: std::system_error is also a std::runtime_error,
  // and std::out_of_range a std::logic_error, so the reverse order would report the base. An
  // unlisted type takes its listed base's name: std::length_error reads std::logic_error.
  if (dynamic_cast<const std::bad_alloc*>(&E)) {
    Kind = QStringLiteral("std::bad_alloc");
  } else if (dynamic_cast<const std::system_error*>(&E)) {
    Kind = QStringLiteral("std::system_error");
  } else if (dynamic_cast<const std::out_of_range*>(&E)) {
    Kind = QStringLiteral("std::out_of_range");
  } else if (dynamic_cast<const std::invalid_argument*>(&E)) {
    Kind = QStringLiteral("std::invalid_argument");
  } else if (dynamic_cast<const std::runtime_error*>(&E)) {
    Kind = QStringLiteral("std::runtime_error");
  } else if (dynamic_cast<const std::logic_error*>(&E)) {
    Kind = QStringLiteral("std::logic_error");
  }
  return Kind + QStringLiteral(": ") + QString::fromUtf8(E.what());
}

QString shown_path(const QString& Path, const QString& Home) {
  QString Prefix = Home;
  // The boundary check below expects the separator right after Prefix, so "/home/anna/" is first
  // cut to "/home/anna".
  while (Prefix.size() > 1 && (Prefix.endsWith(QLatin1Char('/')) || Prefix.endsWith(QLatin1Char('\\')))) {
    Prefix.chop(1);
  }
  if (Prefix.isEmpty() || Prefix == QLatin1String("/") || !Path.startsWith(Prefix)) return Path;
  // With Home "/home/anna", "/home/anna/a.txt" has "/" at index 10 and becomes "~/a.txt"; a path
  // equal to Home has no next character and becomes "~".
  if (Path.size() > Prefix.size()) {
    const QChar Next = Path.at(Prefix.size());
    if (Next != QLatin1Char('/') && Next != QLatin1Char('\\')) return Path;
  }
  return QLatin1Char('~') + Path.mid(Prefix.size());
}

QString shown_path(const QString& Path) {
  // Both sides get the same separators first, because the prefix test compares characters.
  return shown_path(QDir::toNativeSeparators(Path), QDir::toNativeSeparators(QDir::homePath()));
}

namespace {

QString failure_message(const QString& WhatFailed, const QString& Path, int Errno, const QString& Afterwards, Access Kind) {
  QString Message = WhatFailed + QLatin1Char(' ') + shown_path(Path);
  // The reason gets its full stop here, while the advice brings its own; with Errno 0 the path
  // ends the sentence, as in "Could not open ~/a.txt."
  if (Errno != 0) {
    Message += QStringLiteral(": ") + system_reason(Errno) + QStringLiteral(". ") + advice_for(Errno, Kind);
  } else {
    Message += QLatin1Char('.');
  }
  if (!Afterwards.isEmpty()) Message += QLatin1Char(' ') + Afterwards;
  return Message;
}

}  // namespace

QString os_failure_message(const QString& WhatFailed, const QString& Path, int Errno, const QString& Afterwards) {
  return failure_message(WhatFailed, Path, Errno, Afterwards, Access::Write);
}

QString os_read_failure_message(const QString& WhatFailed, const QString& Path, int Errno, const QString& Afterwards) {
  return failure_message(WhatFailed, Path, Errno, Afterwards, Access::Read);
}

}  // namespace qz
