#pragma once

#include <QString>
#include <QByteArray>

#include <stdexcept>

namespace qz {

// Base of every error the program raises on purpose. `kind()` names the error in logs and
// reports ("MigrationBackupFailedError: ..."), so nothing ever prints a mangled type name.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& Message)
      : std::runtime_error(Message.toUtf8().toStdString()), message_(Message) {}
  const QString& message() const noexcept { return message_; }
  virtual QString kind() const { return QStringLiteral("Error"); }

 private:
  QString message_;
};

// An error the user can act on: its message is shown verbatim and says what to do next.
class UserError : public Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("UserError"); }
};

// The operating system refused a file or folder operation; the message carries its reason.
class OsError : public Error {
 public:
  OsError(const QString& Message, int Errno = 0) : Error(Message), errno_(Errno) {}
  int error_number() const noexcept { return errno_; }
  QString kind() const override { return QStringLiteral("OsError"); }

 private:
  int errno_;
};

// Declares a small error class with its own kind name.
#define QZ_DECLARE_ERROR(Name, Base)                                  \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    QString kind() const override { return QStringLiteral(#Name); }   \
  }

// "Kind: message" for any exception, ours or the standard library's.
QString describe_exception(const std::exception& E);

// Path with a leading Home written "~" ("~/Quillora_Data/logs/crash.log"). Only a whole leading
// folder counts: a path outside Home (including "/home/anna2/..." for Home "/home/anna") and
// any path when Home is empty or the root are returned in full.
QString shown_path(const QString& Path, const QString& Home);
// The same with the home folder of the environment.
QString shown_path(const QString& Path);

// The one message for a file or folder operation the system refused: what failed, the path
// (home shown as "~"), the system's reason for Errno, what to do about that reason, and
// Afterwards when given, as in "Could not create the folder ~/Quillora_Data/backups:
// Permission denied. Give your account permission to write there. Then start Quillora again."
// WhatFailed starts the sentence and is followed by the path; Errno 0 gives neither reason nor
// advice. For a connection that failed, Path is the server's address.
QString os_failure_message(const QString& WhatFailed, const QString& Path, int Errno, const QString& Afterwards = {});
// The same message for a file the program only reads: a refused permission asks for the right
// to read it ("Could not read ~/call.docx: Permission denied. Give your account permission to
// read it.").
QString os_read_failure_message(const QString& WhatFailed, const QString& Path, int Errno, const QString& Afterwards = {});

}  // namespace qz
