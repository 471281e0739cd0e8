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

}  // namespace qz
