#pragma once

#include "errors.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qz::db {

// A statement or connection failure, with SQLite's own message and (extended) result code, the
// database file it concerns when known, and the system's errno behind a file-level failure (0
// when there is none). The message is for the log; what a user reads is worded from the code
// (core/store_failure.h).
class DbError : public Error {
 public:
  DbError(const QString& Message, int Code, const QString& Path = {}, int SystemErrno = 0)
      : Error(Message), code_(Code), path_(Path), system_errno_(SystemErrno) {}
  int code() const noexcept { return code_; }
  // The primary result code (SQLITE_FULL for SQLITE_FULL and its extended forms, ...).
  int primary_code() const noexcept { return code_ & 0xff; }
  const QString& path() const noexcept { return path_; }
  int system_errno() const noexcept { return system_errno_; }
  QString kind() const override { return QStringLiteral("DbError"); }

 private:
  int code_;
  QString path_;
  int system_errno_;
};

// A value bound to or read from a statement. Null is std::monostate-like: an invalid QVariant.
using Value = QVariant;

// How a connection is opened. The defaults are the stores': foreign keys enforced (the budget
// tables' ON DELETE CASCADE depends on it), the database in WAL mode so readers never wait for a
// writer and a writer never blocks readers, and a wait of BusyTimeoutMs for another connection's
// lock instead of failing at once.
struct OpenOptions {
  bool ForeignKeys = true;
  // Off leaves the journal mode as the file has it (a new file starts in rollback-journal mode):
  // for a file that must stand alone, with no -wal or -shm file beside it, such as a backup
  // copy. A read-only connection never changes the mode.
  bool Wal = true;
  int BusyTimeoutMs = 5000;
  bool ReadOnly = false;
  bool CreateIfMissing = true;
};

class Statement;

// One open SQLite connection, closed by the destructor. Each repository operation opens its
// own, runs in one transaction and closes it again.
class Connection {
 public:
  explicit Connection(const QString& Path, const OpenOptions& Options = {});
  ~Connection();
  Connection(Connection&& Other) noexcept;
  Connection& operator=(Connection&& Other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters (constant SQL text only).
  void exec(const QString& Sql);
  Statement prepare(const QString& Sql);
  // Prepares, binds the positional parameters, and steps to completion.
  void run(const QString& Sql, const std::vector<Value>& Params = {});
  std::int64_t last_insert_rowid() const;
  int changes() const;
  // Names of the table's columns in table order (from PRAGMA table_info); empty when absent.
  std::vector<QString> column_names(const QString& Table);
  bool table_exists(const QString& Table);
  bool in_transaction() const;

  sqlite3* handle() const { return db_; }
  const QString& path() const { return path_; }
  // False for a connection opened with OpenOptions::Wal off.
  bool is_wal_requested() const { return is_wal_requested_; }

  // How a connection waits for another one's lock when its wait can be ended from outside.
  struct BusyWait;

 private:
  sqlite3* db_ = nullptr;
  QString path_;
  bool is_wal_requested_ = true;
  // Set while a BusyWaitStop of the opening thread held a flag; its address stays put on a move.
  std::unique_ptr<BusyWait> busy_wait_;
};

// A prepared statement; rows are read by column name, never by position, because the column
// order of some tables depends on how the table was created.
class Statement {
 public:
  Statement(Connection& Conn, const QString& Sql);
  ~Statement();
  Statement(Statement&& Other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binding: positions start at 1, like SQLite's own.
  Statement& bind(int Position, const Value& V);
  Statement& bind_all(const std::vector<Value>& Params);

  // Steps once; true while a row is available.
  bool step();
  // Steps until done.
  void run();
  void reset();

  bool has_column(const QString& Name) const;
  bool is_null(const QString& Name) const;
  QString text(const QString& Name) const;
  std::optional<QString> optional_text(const QString& Name) const;
  std::int64_t integer(const QString& Name) const;
  std::optional<std::int64_t> optional_integer(const QString& Name) const;
  double real(const QString& Name) const;
  std::optional<double> optional_real(const QString& Name) const;
  QByteArray blob(const QString& Name) const;
  Value value(const QString& Name) const;
  int column_count() const;
  QString column_name(int Index) const;
  Value value_at(int Index) const;

 private:
  int index_of(const QString& Name) const;
  void fail(int Code) const;

  sqlite3_stmt* stmt_ = nullptr;
  Connection* conn_ = nullptr;
  QString sql_;
  mutable std::unordered_map<std::string, int> columns_;
};

// BEGIN on construction, ROLLBACK on destruction unless commit() ran. The default mode
// takes the write lock at once, so two writers wait on the busy time-out instead of failing
// part-way.
class Transaction {
 public:
  enum class Mode { Deferred, Immediate, Exclusive };
  explicit Transaction(Connection& Conn, Mode M = Mode::Immediate);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& conn_;
  bool done_ = false;
};

// While one lives, every connection its thread opens waits at most MaxMs for another
// connection's lock (less when its own BusyTimeoutMs is less). The interface thread's saves run
// under one: a database that another program holds must not freeze the window for the stores'
// whole wait; the save fails at once, says so, and is made again later.
class BusyTimeoutLimit {
 public:
  explicit BusyTimeoutLimit(int MaxMs);
  ~BusyTimeoutLimit();
  BusyTimeoutLimit(const BusyTimeoutLimit&) = delete;
  BusyTimeoutLimit& operator=(const BusyTimeoutLimit&) = delete;

 private:
  int previous_;
};
// The wait of a save made on the interface thread: a moment, never the stores' five seconds.
inline constexpr int INTERFACE_BUSY_TIMEOUT_MS = 250;

// While one lives, every connection its thread opens gives up waiting for another connection's
// lock as soon as Stop is set, from any thread, or the thread's own stop is asked (its
// interruption request: the quit and an owner's end ask it): the statement that waited then
// fails as busy. A write on a worker that the interface thread must not wait for (a background
// save superseded by a save of the newer text, or joined at the quit) is ended so; work that
// already holds its lock goes on to its end.
class BusyWaitStop {
 public:
  explicit BusyWaitStop(std::shared_ptr<const std::atomic<bool>> Stop);
  ~BusyWaitStop();
  BusyWaitStop(const BusyWaitStop&) = delete;
  BusyWaitStop& operator=(const BusyWaitStop&) = delete;

 private:
  std::shared_ptr<const std::atomic<bool>> previous_;
};

// What a structural check of a database file found (PRAGMA quick_check).
struct FileCheck {
  enum Outcome { Sound, Damaged, Unfinished };
  Outcome Result = Sound;
  // Damaged: the first fault found ("Tree 4 page 4 cell 0: invalid page number 1234",
  // "file is not a database").
  QString Finding;
};
// Checks the database at Path through a connection that leaves the file as it was: its journal
// mode kept, no statement that writes, and no -wal or -shm file left beside a file that had none
// (a -wal file that was there is left as it was). Damaged when the check finds a fault or the
// file is no database; Unfinished when the check still ran after Budget (a very large file):
// then nothing is known. Throws DbError when the file cannot be opened or read at all (another
// program holds it, the account may not read it).
FileCheck quick_check(const QString& Path, std::chrono::milliseconds Budget);
// The error for a database found damaged: SQLITE_CORRUPT, naming the file and the fault.
DbError damaged_file_error(const QString& Path, const QString& Finding);
// Whether Error says that the file is damaged or no database at all.
bool is_damage(const DbError& Error);
// Whether Error says that another connection or program holds the file.
bool is_busy(const DbError& Error);

// Quotes an identifier for SQL text built from constants (table names in PRAGMA calls).
QString quote_identifier(const QString& Name);

// Copies the whole main database of Source into Destination with SQLite's online backup, all
// pages in one step; safe while other connections hold the source open (a busy source is
// waited for up to the connections' busy time-out). The copied first page carries the source's
// journal mode; a Destination opened with OpenOptions::Wal off is put back into rollback-journal
// mode, so the copy is one self-contained file. Throws DbError.
void copy_database(Connection& Source, Connection& Destination);

}  // namespace qz::db
