/*
 * Keeps a map of named texts in one encrypted file and the key for it in a second file beside it.
 * Construction fixes both paths and loads or creates the key. After that a read goes from token to
 * JSON to map in read_stored, and a write goes the other way through seal and write_token.
 * Changing one value rewrites the whole set, so reads and writes of two callers must not
 * interleave.
 */
#include "services/net/secure_storage.h"

#include "core/atomic_file.h"

#include "core/app_paths.h"
#include "errors.h"
#include "services/net/fernet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qz {
namespace {

constexpr int MAX_ASIDE_NAMES = 1000;

OsError os_error(int Err, const QString& WhatFailed, const QString& Path) {
  return OsError(os_failure_message(WhatFailed, Path, Err), Err);
}

OsError read_error(int Err, const QString& Path) {
  return OsError(os_read_failure_message(QStringLiteral("Could not read"), Path, Err), Err);
}

QByteArray read_all_or_throw(const QString& Path) {
  const QByteArray Native = QFile::encodeName(Path);
  const int Fd = ::open(Native.constData(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw read_error(errno, Path);
  QByteArray Content;
  char Buffer[4096];
  for (;;) {
    const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got == 0) break;
    if (Got < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int Err = errno;
      ::close(Fd);
      throw read_error(Err, Path);
    }
    Content.append(Buffer, Got);
  }
  ::close(Fd);
  return Content;
}

// write may take fewer bytes than offered, so the loop goes on from Done: of 44 bytes with 30
// taken, the next call offers the 14 from offset 30. On false, errno holds the cause and must be
// read before any other call.
bool write_all(int Fd, const QByteArray& Bytes) {
  qsizetype Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t Put = ::write(Fd, Bytes.constData() + Done, static_cast<size_t>(Bytes.size() - Done));
    if (Put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += Put;
  }
  return true;
}

// Renames without ever replacing an existing file; false when Target is taken.
bool rename_no_replace(const QString& Source, const QString& Target) {
  const QByteArray From = QFile::encodeName(Source);
  const QByteArray To = QFile::encodeName(Target);
  if (::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  const QString WhatFailed = QStringLiteral("Could not move aside the unreadable file");
  // EINVAL and ENOSYS mean that the file system or the kernel does not know the flag; other errors
  // are final. The fallback also asks isSymLink because exists follows links and reports a
  // dangling one as absent.
  if (errno != EINVAL && errno != ENOSYS) throw os_error(errno, WhatFailed, Source);
  // A file system without the no-replace flag: this store is the folder's only writer.
  if (QFileInfo::exists(Target) || QFileInfo(Target).isSymLink()) return false;
  if (std::rename(From.constData(), To.constData()) != 0) throw os_error(errno, WhatFailed, Source);
  return true;
}

}  // namespace

// The initialisers run in the order the members are declared, so key_ has to stay last:
// get_or_create_key already uses key_file_.
SecureStorage::SecureStorage()
    : data_dir_(app_paths::data_dir()),
      secure_file_(QDir(data_dir_).filePath(QStringLiteral("secure_data.enc"))),
      key_file_(QDir(data_dir_).filePath(QStringLiteral("storage.key"))),
      key_(get_or_create_key()) {}

QByteArray SecureStorage::get_or_create_key() const {
  // An existing key is taken as it is and never replaced: a wrong guess would lose every value.
  if (QFileInfo::exists(key_file_)) return read_all_or_throw(key_file_);

  const QByteArray NewKey = fernet::generate_key();
  const QByteArray Native = QFile::encodeName(key_file_);
  // Created owner-only in the same call that creates it, so there is no moment where others could read it.
  const int Fd = ::open(Native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) {
    if (errno == EEXIST) return read_all_or_throw(key_file_);  // made meanwhile by someone else: use theirs
    throw os_error(errno, QStringLiteral("Could not create the key file"), key_file_);
  }
  // The key is flushed to disk before anything is sealed under it, since values under a key lost
  // in a power cut could not be opened again.
  if (!write_all(Fd, NewKey) || ::fsync(Fd) != 0) {
    const int Err = errno;
    ::close(Fd);
    // A half-written key would make every later save fail; nothing was stored under it yet.
    ::unlink(Native.constData());
    throw os_error(Err, QStringLiteral("Could not write the key file"), key_file_);
  }
  // close can report a write error that surfaced late, so it counts as a failed write.
  if (::close(Fd) != 0) {
    const int Err = errno;
    ::unlink(Native.constData());
    throw os_error(Err, QStringLiteral("Could not write the key file"), key_file_);
  }
  return NewKey;
}

// The state becomes Unreadable as soon as a file is seen and Read only at the very end, so every
// early return in between reports a file that is there but gave no values.
SecureStorage::Stored SecureStorage::read_stored() const {
  Stored Result;
  if (!QFileInfo::exists(secure_file_)) return Result;
  Result.State = StoredState::Unreadable;

  QFile File(secure_file_);
  if (!File.open(QIODevice::ReadOnly)) return Result;
  const QByteArray Token = File.readAll();
  if (File.error() != QFileDevice::NoError) return Result;

  const fernet::DecryptResult Opened = fernet::decrypt(key_, Token);
  if (!Opened.Plain) return Result;
  // The final false makes the parser return a discarded value for bad JSON instead of throwing.
  const auto Json = nlohmann::ordered_json::parse(Opened.Plain->cbegin(), Opened.Plain->cend(), nullptr, false);
  if (Json.is_discarded() || !Json.is_object()) return Result;
  QMap<QString, QString> Data;
  for (const auto& [Name, Value] : Json.items()) {
    // One value that is not text makes the whole file unreadable. Returning the rest would let
    // add_sensitive_field write a reduced set over the full one.
    if (!Value.is_string()) return Result;
    Data.insert(QString::fromStdString(Name), QString::fromStdString(Value.get<std::string>()));
  }
  Result.State = StoredState::Read;
  Result.Data = std::move(Data);
  return Result;
}

QByteArray SecureStorage::seal(const QMap<QString, QString>& Data) const {
  // Only this store reads the text, so compact output is enough.
  nlohmann::ordered_json Json = nlohmann::ordered_json::object();
  for (auto It = Data.cbegin(); It != Data.cend(); ++It) Json[It.key().toStdString()] = It.value().toStdString();
  std::string Text;
  try {
    Text = Json.dump();
  } catch (const nlohmann::json::exception&) {
    throw Error(QStringLiteral("The sensitive values could not be encoded as JSON."));
  }
  return fernet::encrypt(key_, QByteArray::fromStdString(Text));
}

void SecureStorage::write_token(const QByteArray& Token) const {
  atomic_file::write(secure_file_, Token);
}

void SecureStorage::move_unreadable_aside() const {
  const QString Base = secure_file_ + QStringLiteral(".unreadable");
  // A false from rename_no_replace means the name is taken, so with ".unreadable" and
  // ".unreadable.1" present the file becomes ".unreadable.2".
  for (int N = 0; N < MAX_ASIDE_NAMES; ++N) {
    const QString Target = N == 0 ? Base : Base + QLatin1Char('.') + QString::number(N);
    if (rename_no_replace(secure_file_, Target)) return;
  }
  throw os_error(EEXIST, QStringLiteral("Could not move aside the unreadable file"), Base);
}

void SecureStorage::save_sensitive(const QMap<QString, QString>& Data) const { write_token(seal(Data)); }

QMap<QString, QString> SecureStorage::load_sensitive() const { return read_stored().Data; }

void SecureStorage::add_sensitive_field(const QString& Name, const QString& Value) const {
  Stored Current = read_stored();
  Current.Data.insert(Name, Value);
  // Sealing first: a damaged key fails here, before anything on disk has moved.
  const QByteArray Token = seal(Current.Data);
  // The move must come before the write, which would otherwise replace the old file. If the write
  // then fails, the old values are still in the moved file.
  if (Current.State == StoredState::Unreadable) move_unreadable_aside();
  write_token(Token);
}

QString SecureStorage::get_sensitive_field(const QString& Name) const { return read_stored().Data.value(Name); }

}  // namespace qz
