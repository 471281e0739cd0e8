#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace qz {

// Named sensitive values of the organisation (donor details, service keys), kept in the data
// folder as one Fernet token over a JSON object, under a key that belongs to this installation.
// The whole set is read and written as one unit; nothing but the key is cached. One store object
// serves a data folder, from one thread at a time. Stored values are never logged.
class SecureStorage {
 public:
  // Binds to the data folder and obtains the key at once, creating "storage.key" when missing.
  // Throws OsError when the key file cannot be read or a new one cannot be written.
  SecureStorage();

  // Replaces the whole stored set. Throws fernet::InvalidKeyError for a damaged key file and
  // OsError when the file cannot be written; the previous file then stays as it was.
  void save_sensitive(const QMap<QString, QString>& Data) const;
  // The stored set, or an empty one when there is none or it cannot be read with this key.
  QMap<QString, QString> load_sensitive() const;
  // Adds or replaces one value. A file that exists but cannot be read is moved aside
  // ("secure_data.enc.unreadable", then ".unreadable.1", ...) before the new set is written, so that
  // values stored under a lost key are never overwritten. Throws as save_sensitive, and OsError
  // when the unreadable file cannot be moved aside.
  void add_sensitive_field(const QString& Name, const QString& Value) const;
  // The value under Name, or the empty text.
  QString get_sensitive_field(const QString& Name) const;

  const QString& data_dir() const { return data_dir_; }
  const QString& secure_file() const { return secure_file_; }
  const QString& key_file() const { return key_file_; }

 private:
  enum class StoredState { Missing, Unreadable, Read };
  struct Stored {
    StoredState State = StoredState::Missing;
    QMap<QString, QString> Data;
  };

  QByteArray get_or_create_key() const;
  Stored read_stored() const;
  QByteArray seal(const QMap<QString, QString>& Data) const;
  void write_token(const QByteArray& Token) const;
  void move_unreadable_aside() const;

  QString data_dir_;
  QString secure_file_;
  QString key_file_;
  QByteArray key_;
};

}  // namespace qz
