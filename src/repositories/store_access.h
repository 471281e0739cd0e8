#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/db.h"

// What every store does the same way: its connection, the values it binds, the columns an older
// table may lack, reading rows, and saving one row by insert or update. Each operation opens its
// own connection and runs in one transaction.
namespace qz::store_access {

// A store's connection: foreign keys on, WAL mode, a wait for a busy file (db::OpenOptions).
db::Connection open(const QString& DbPath);

// A connection that only reads. It is a store's connection, except when the database's folder
// takes no new file: then the store's connection cannot open (WAL mode needs its -wal and -shm
// files even to read), nobody can change the file, and it is read as it stands.
db::Connection open_for_reading(const QString& DbPath);

// Whether Error, raised by a store's connection to DbPath, says that the database's folder takes
// no new file: nothing can be changed there until it takes them again, while the file can still
// be read.
bool is_refused_by_folder(const db::DbError& Error, const QString& DbPath);

// A text the record holds, bound as text: never NULL, also for a null QString.
db::Value text_value(const QString& Text);
// A flag as the stores keep it: 1 or 0.
db::Value flag_value(bool Flag);

// Columns an older table may lack: none when the row has no such column or its value is NULL.
std::optional<QString> added_text(const db::Statement& Row, const QString& Column);
std::optional<std::int64_t> added_integer(const db::Statement& Row, const QString& Column);

// Runs OnRows on the statement Sql prepared with Params bound, in one read transaction.
template <class Fn>
auto with_rows(const QString& DbPath, const QString& Sql, const std::vector<db::Value>& Params, Fn OnRows) {
  db::Connection Conn = open_for_reading(DbPath);
  db::Transaction T(Conn, db::Transaction::Mode::Deferred);
  auto Rows = Conn.prepare(Sql);
  Rows.bind_all(Params);
  return OnRows(Rows);
}

// The rows Sql selects with Params, each read by ReadRow.
template <class Read>
auto select_all(const QString& DbPath, const QString& Sql, const std::vector<db::Value>& Params, Read ReadRow) {
  return with_rows(DbPath, Sql, Params, [&](db::Statement& Rows) {
    std::vector<std::invoke_result_t<Read&, const db::Statement&>> Out;
    while (Rows.step()) Out.push_back(ReadRow(Rows));
    return Out;
  });
}

// The first row Sql selects with Params, read by ReadRow; none when there is no row.
template <class Read>
auto select_one(const QString& DbPath, const QString& Sql, const std::vector<db::Value>& Params, Read ReadRow) {
  return with_rows(DbPath, Sql, Params, [&](db::Statement& Row) {
    std::optional<std::invoke_result_t<Read&, const db::Statement&>> Out;
    if (Row.step()) Out = ReadRow(Row);
    return Out;
  });
}

// An update that matches no row reports success and would drop the user's edits: raises
// NotFoundError(Message) when the last statement on Conn changed nothing.
template <class NotFoundError>
void require_changed_row(const db::Connection& Conn, const QString& Message) {
  if (Conn.changes() == 0) throw NotFoundError(Message);
}

// Runs one update statement in its own write transaction; raises NotFoundError(Message), storing
// nothing, when it matches no row.
template <class NotFoundError>
void update_existing(const QString& DbPath, const QString& Sql, const std::vector<db::Value>& Params,
                     const QString& Message) {
  db::Connection Conn = open(DbPath);
  db::Transaction T(Conn);
  Conn.run(Sql, Params);
  require_changed_row<NotFoundError>(Conn, Message);
  T.commit();
}

// The two statements that save one record and the values they bind.
struct RowWrite {
  QString InsertSql;  // Values, then CreatedAt and UpdatedAt
  QString UpdateSql;  // Values, then UpdatedAt and the row's Id
  std::vector<db::Value> Values;
  QString CreatedAt;
  QString UpdatedAt;
  // Runs in the update's transaction before the update itself, with the row's Id (for a store
  // that keeps what the update is about to replace).
  std::function<void(db::Connection&, std::int64_t)> BeforeUpdate = {};
};

// In one write transaction: inserts when Id is empty, else updates row Id, and returns the row's
// id. An update that matches no row raises NotFoundError(NotFoundMessage) and stores nothing.
template <class NotFoundError>
std::int64_t insert_or_update(const QString& DbPath, const std::optional<std::int64_t>& Id, RowWrite Write,
                              const QString& NotFoundMessage) {
  db::Connection Conn = open(DbPath);
  db::Transaction T(Conn);
  std::int64_t RowId = 0;
  if (!Id) {
    Write.Values.push_back(Write.CreatedAt);
    Write.Values.push_back(Write.UpdatedAt);
    Conn.run(Write.InsertSql, Write.Values);
    RowId = Conn.last_insert_rowid();
  } else {
    RowId = *Id;
    if (Write.BeforeUpdate) Write.BeforeUpdate(Conn, RowId);
    Write.Values.push_back(Write.UpdatedAt);
    Write.Values.push_back(qlonglong(RowId));
    Conn.run(Write.UpdateSql, Write.Values);
    require_changed_row<NotFoundError>(Conn, NotFoundMessage);
  }
  T.commit();
  return RowId;
}

// The database path a store works on (db_location::store_path), after CreateSchema has created
// the store's tables or brought them up to date on one connection. A database whose folder takes
// no new file cannot be changed, so it keeps the tables it has: the store reads them, and a write
// fails with the reason.
QString prepare_store(const std::optional<QString>& Path, void (*CreateSchema)(db::Connection&));

}  // namespace qz::store_access
