#pragma once

#include "core/db.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

// A database whose first page and schema read as usual while one of its other pages holds bytes
// that are no b-tree page (a disk or a copy that went wrong), and what a file and its -wal and
// -shm files held, to tell that nothing wrote to them.
namespace qz::test {

// Adds to the database at Path a table "notes" with an index on its text and rows enough to fill
// several pages of each; the connection is closed again, so its -wal file is written back. The
// helpers below leave the file's journal mode as it is.
inline void add_notes(const QString& Path, int Rows = 400) {
  db::Connection Conn(Path);
  Conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body TEXT);"
                           "CREATE INDEX IF NOT EXISTS notes_by_body ON notes (body)"));
  db::Transaction T(Conn);
  for (int Row = 0; Row < Rows; ++Row)
    Conn.run(QStringLiteral("INSERT INTO notes (body) VALUES (?)"), {QStringLiteral("note %1 of the field visit").arg(Row)});
  T.commit();
}

// The first page of the table or index Name.
inline int root_page(const QString& Path, const QString& Name) {
  db::Connection Conn(Path, db::OpenOptions{.Wal = false});
  db::Statement S = Conn.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
  S.bind(1, Name);
  return S.step() ? int(S.integer(QStringLiteral("rootpage"))) : 0;
}

// Writes a page's worth of Filler over page Page (counted from 1) of the file at Path.
inline bool overwrite_page(const QString& Path, int Page, char Filler = '\x5a') {
  int PageSize = 0;
  {
    db::Connection Conn(Path, db::OpenOptions{.Wal = false});
    db::Statement S = Conn.prepare(QStringLiteral("PRAGMA page_size"));
    if (S.step()) PageSize = S.value_at(0).toInt();
  }
  QFile File(Path);
  if (PageSize <= 0 || Page < 2 || !File.open(QIODevice::ReadWrite)) return false;
  return File.seek(qint64(Page - 1) * PageSize) && File.write(QByteArray(PageSize, Filler)) == PageSize;
}

// What the database file and the two files SQLite keeps beside it held; none for a file that
// does not exist.
struct FileState {
  std::optional<QByteArray> Database;
  std::optional<QByteArray> Wal;
  std::optional<QByteArray> Shm;
  bool operator==(const FileState&) const = default;
};

inline std::optional<QByteArray> file_bytes(const QString& Path) {
  QFile File(Path);
  if (!QFileInfo::exists(Path) || !File.open(QIODevice::ReadOnly)) return std::nullopt;
  return File.readAll();
}

inline FileState file_state(const QString& Path) {
  return {file_bytes(Path), file_bytes(Path + QStringLiteral("-wal")), file_bytes(Path + QStringLiteral("-shm"))};
}

}  // namespace qz::test
