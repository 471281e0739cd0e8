#include "repositories/store_access.h"

#include "core/store_failure.h"
#include "repositories/db_location.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QUrl>

namespace qz::store_access {
namespace {

// The file as an SQLite file name that reads it without locks or side files: its path written
// as a URI (every character SQLite would read as a parameter or an escape encoded), asking for
// the file to be taken as unchanging, which holds while its folder takes no new file.
QString unchanging_file_name(const QString& DbPath) {
  return QUrl::fromLocalFile(QFileInfo(DbPath).absoluteFilePath()).toString(QUrl::FullyEncoded) +
         QStringLiteral("?immutable=1");
}

}  // namespace

// SQLite says that it cannot make the files it keeps beside the database as "cannot open" when
// the system refuses them outright (a read-only disk, a folder marked unchangeable), and as
// "read-only" when it refuses them for want of permission (a folder the user made read-only).
bool is_refused_by_folder(const db::DbError& Error, const QString& DbPath) {
  const int Code = Error.primary_code();
  return (Code == SQLITE_CANTOPEN || Code == SQLITE_READONLY) && QFileInfo(DbPath).isFile() &&
         QFileInfo(DbPath).isReadable() && store_failure::folder_write_refusal(DbPath) != 0;
}

db::Connection open(const QString& DbPath) { return db::Connection(DbPath); }

db::Connection open_for_reading(const QString& DbPath) {
  try {
    return open(DbPath);
  } catch (const db::DbError& Error) {
    if (!is_refused_by_folder(Error, DbPath)) throw;
  }
  db::OpenOptions Options;
  Options.ReadOnly = true;
  Options.CreateIfMissing = false;
  return db::Connection(unchanging_file_name(DbPath), Options);
}

db::Value text_value(const QString& Text) { return Text.isNull() ? db::Value(QStringLiteral("")) : db::Value(Text); }

db::Value flag_value(bool Flag) { return db::Value(qlonglong(Flag ? 1 : 0)); }

std::optional<QString> added_text(const db::Statement& Row, const QString& Column) {
  if (!Row.has_column(Column) || Row.is_null(Column)) return std::nullopt;
  return Row.text(Column);
}

std::optional<std::int64_t> added_integer(const db::Statement& Row, const QString& Column) {
  if (!Row.has_column(Column)) return std::nullopt;
  return Row.optional_integer(Column);
}

QString prepare_store(const std::optional<QString>& Path, void (*CreateSchema)(db::Connection&)) {
  QString DbPath = db_location::store_path(Path);
  try {
    db::Connection Conn = open(DbPath);
    CreateSchema(Conn);
  } catch (const db::DbError& Error) {
    if (!is_refused_by_folder(Error, DbPath)) throw;
  }
  return DbPath;
}

}  // namespace qz::store_access
