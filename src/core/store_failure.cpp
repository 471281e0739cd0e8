/*
 * Turns a failed database operation into a place, a reason and a remedy, then joins them into one
 * message. explain() settles which file to name and hands a DbError to of_db_error(), which first
 * asks whether the folder refuses writes, then goes by SQLite's primary code and, for file-level
 * failures, by errno. The more telling cause is tried first, and a general wording follows when
 * nothing better is known. Nothing here changes the store; the file system is merely queried.
 */
#include "core/store_failure.h"

#include "core/app_paths.h"
#include "core/db.h"
#include "errors.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace qz::store_failure {
namespace {

const QString& PERMISSION_REMEDY() {
  static const QString Text = QStringLiteral("Give your account permission to write to the file and its folder.");
  return Text;
}

const QString& DRIVE_REMEDY() {
  static const QString Text = QStringLiteral("Check that the folder is still there and its drive is connected.");
  return Text;
}

// Works on the path text, so the file need not exist: "/a/b/c.db" gives "/a/b".
QString folder_of(const QString& File) { return QFileInfo(File).absolutePath(); }

// Names the folder instead of the file, because the missing space belongs to the disk and not to
// the database.
Explanation disk_full(const QString& File) {
  return {shown_path(folder_of(File)), QStringLiteral("the disk is full"),
          QStringLiteral("Free some space on that disk.")};
}

// A file-level failure the system explained: the reasons a user can act on, by errno.
std::optional<Explanation> by_errno(int Errno, const QString& File) {
  switch (Errno) {
    case ENOSPC:
    case EDQUOT:
      return disk_full(File);
    case EACCES:
    case EPERM:
      return Explanation{shown_path(File), QStringLiteral("your account is not allowed to write to it"),
                         PERMISSION_REMEDY()};
    case EROFS:
      return Explanation{shown_path(File), QStringLiteral("the disk it is on is read-only"),
                         QStringLiteral("Make that disk writable, or move the data folder to another disk.")};
    case ENOENT:
    case ENOTDIR:
      return Explanation{shown_path(File), QStringLiteral("the file or its folder is missing"), DRIVE_REMEDY()};
    // An errno of 0 or one without its own advice yields nothing, and the caller falls back to the
    // wording of the SQLite code.
    default:
      return std::nullopt;
  }
}

// The failures a folder that takes no new file gives a store: SQLite cannot make the files it
// keeps beside the database ("cannot open", or "read-only" when permissions refuse them), or
// the file itself opened only for reading.
bool may_be_refused_by_folder(const db::DbError& E) {
  // Compares primary codes, so the extended variants are covered too: SQLITE_IOERR_NOMEM is 3082,
  // whose low byte is 10, SQLITE_IOERR.
  switch (E.primary_code()) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
      return true;
    default:
      return false;
  }
}

Explanation of_db_error(const db::DbError& E, const QString& File) {
  const QString Shown = shown_path(File);
  // Comes before the switch because a refusing folder surfaces as one of several file-level codes,
  // whose own texts would blame the database file. When the folder accepts writes, the switch
  // decides.
  if (may_be_refused_by_folder(E)) {
    if (std::optional<Explanation> Folder = unwritable_folder(File)) return *Folder;
  }
  switch (E.primary_code()) {
    case SQLITE_FULL:
      return disk_full(File);
    case SQLITE_IOERR:
      // Shares the primary code of disk errors but is a lack of memory, so it leaves the switch
      // for the text at the end, as SQLITE_NOMEM does.
      if (E.code() == SQLITE_IOERR_NOMEM) break;
      // The errno is more exact than the code: an I/O error with ENOSPC behind it reads as a full
      // disk, not as a failing one.
      if (std::optional<Explanation> Known = by_errno(E.system_errno(), File)) return *Known;
      return {Shown, QStringLiteral("the disk could not read or write the file"),
              QStringLiteral("Check that the disk is connected and working, then try again.")};
    case SQLITE_CANTOPEN:
      if (std::optional<Explanation> Known = by_errno(E.system_errno(), File)) return *Known;
      return {Shown, QStringLiteral("the database file cannot be opened"), DRIVE_REMEDY()};
    case SQLITE_READONLY:
      return {Shown, QStringLiteral("the database file can only be read, not written"), PERMISSION_REMEDY()};
    case SQLITE_PERM:
      return {Shown, QStringLiteral("your account is not allowed to write to it"), PERMISSION_REMEDY()};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {Shown, QStringLiteral("another program is using the database"),
              QStringLiteral("Close the other copy of Quillora, or the program that has the file open.")};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return {Shown, QStringLiteral("the database file is damaged"),
              QStringLiteral("Copy your text somewhere safe, quit Quillora and put back a copy of the file from ") +
                  shown_path(QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups"))) +
                  QLatin1Char('.')};
    case SQLITE_NOMEM:
      break;
    default:
      return {Shown, QStringLiteral("the database reported an unexpected error"),
              QStringLiteral("Try again; if it keeps failing, restart Quillora.")};
  }
  return {Shown, QStringLiteral("the computer ran out of memory"),
          QStringLiteral("Close some other programs, then try again.")};
}

}  // namespace

int folder_write_refusal(const QString& File) {
  // The path is converted to the file system's 8-bit encoding for the system call. Being absolute,
  // it makes AT_FDCWD irrelevant.
  const QByteArray Folder = QFile::encodeName(QFileInfo(File).absolutePath());
  // The effective rights, not the real ones: those are the rights SQLite's new files are made
  // with. Permissions, a read-only disk and a folder marked unchangeable all refuse here.
  return ::faccessat(AT_FDCWD, Folder.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::optional<Explanation> unwritable_folder(const QString& File) {
  // False for a missing file and also for a directory, so when explain() has fallen back to the
  // data folder no verdict is given on that folder's parent.
  if (!QFileInfo(File).isFile()) return std::nullopt;
  const QString Folder = shown_path(folder_of(File));
  switch (folder_write_refusal(File)) {
    case EACCES:
    case EPERM:
      return Explanation{Folder, QStringLiteral("the folder is read-only"),
                         QStringLiteral("Make the folder writable again: give your account permission to write to "
                                        "it.")};
    case EROFS:
      return Explanation{Folder, QStringLiteral("the disk it is on is read-only"),
                         QStringLiteral("Make that disk writable again, or move the data folder to another disk.")};
    // Takes in 0, meaning the folder accepts writes, as well as errors that do not show a refusal,
    // such as ENOENT.
    default:
      return std::nullopt;
  }
}

Explanation explain(const std::exception& Error, const QString& FallbackPath) {
  // The pointer form of the cast gives null for another kind of exception instead of throwing;
  // Store is tested before each use.
  const auto* Store = dynamic_cast<const db::DbError*>(&Error);
  QString File = Store != nullptr ? Store->path() : QString();
  if (File.isEmpty()) File = FallbackPath;
  if (File.isEmpty()) File = app_paths::data_dir_path();
  if (Store != nullptr) return of_db_error(*Store, File);
  return {shown_path(File), QStringLiteral("an unexpected error occurred"),
          QStringLiteral("Try again; if it keeps failing, restart Quillora.")};
}

QString message(const QString& WhatFailed, const std::exception& Error, const QString& Afterwards,
                const QString& FallbackPath) {
  // Tested first, as such an error carries its finished text; WhatFailed, Afterwards and
  // FallbackPath then have no effect.
  if (const auto* Own = dynamic_cast<const UserError*>(&Error)) return Own->message();
  return message(WhatFailed, explain(Error, FallbackPath), Afterwards);
}

QString message(const QString& WhatFailed, const Explanation& Why, const QString& Afterwards) {
  // The colon and the full stop after the reason are added here, so Reason must come without a
  // stop and Remedy with its own, or the punctuation doubles or goes missing.
  QString Text = WhatFailed + QLatin1Char(' ') + Why.Place + QStringLiteral(": ") + Why.Reason +
                 QStringLiteral(". ") + Why.Remedy;
  if (!Afterwards.isEmpty()) Text += QLatin1Char(' ') + Afterwards;
  return Text;
}

}  // namespace qz::store_failure
