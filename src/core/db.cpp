#include "core/db.h"
#include "core/crash_logger.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <thread>

namespace qz::db {

struct Connection::BusyWait {
  int TimeoutMs = 0;
  std::shared_ptr<const std::atomic<bool>> Stop;
  std::chrono::steady_clock::time_point Started;
};

namespace {

// The longest wait for a busy file that the connections of this thread may have; a
// BusyTimeoutLimit lowers it while it lives.
thread_local int BusyTimeoutCap = -1;
// The flag that ends the busy waits of the connections this thread opens; a BusyWaitStop sets it.
thread_local std::shared_ptr<const std::atomic<bool>> BusyStop;

// Whether the wait is to end now: its stop was set, or the worker it runs on was asked to stop
// (the quit joins every worker, and must not wait out a database another program holds).
bool is_wait_stopped(const Connection::BusyWait& Wait) noexcept {
  if (Wait.Stop->load(std::memory_order_acquire)) return true;
  const QThread* Current = QThread::currentThread();
  return Current != nullptr && Current->isInterruptionRequested();
}

// Waits in short steps, so that a stop set from another thread ends the wait within a step.
int wait_while_busy(void* State, int Attempt) noexcept {
  auto& Wait = *static_cast<Connection::BusyWait*>(State);
  const auto Now = std::chrono::steady_clock::now();
  // Each new wait for a lock starts with attempt 0.
  if (Attempt == 0) Wait.Started = Now;
  if (is_wait_stopped(Wait)) return 0;
  const auto Waited = std::chrono::duration_cast<std::chrono::milliseconds>(Now - Wait.Started).count();
  if (Waited >= Wait.TimeoutMs) return 0;
  const auto Step = std::min<long long>({Attempt < 3 ? 1LL << Attempt : 10LL, Wait.TimeoutMs - Waited, 10LL});
  std::this_thread::sleep_for(std::chrono::milliseconds(Step));
  return is_wait_stopped(Wait) ? 0 : 1;
}

int busy_timeout_for(int Requested) {
  return BusyTimeoutCap < 0 ? Requested : std::min(Requested, BusyTimeoutCap);
}

QString message_of(sqlite3* Db, int Code) {
  if (Db != nullptr) return QString::fromUtf8(sqlite3_errmsg(Db));
  return QString::fromUtf8(sqlite3_errstr(Code));
}

// The errno of the last file operation that failed on Db; read before the handle is closed.
int system_errno_of(sqlite3* Db) { return Db != nullptr ? sqlite3_system_errno(Db) : 0; }

}  // namespace

Connection::Connection(const QString& DbPath, const OpenOptions& Options)
    : path_(DbPath), is_wal_requested_(Options.Wal) {
  int Flags = SQLITE_OPEN_FULLMUTEX;
  if (Options.ReadOnly) {
    Flags |= SQLITE_OPEN_READONLY;
  } else {
    Flags |= SQLITE_OPEN_READWRITE;
    if (Options.CreateIfMissing) Flags |= SQLITE_OPEN_CREATE;
  }
  const QByteArray Name = QFile::encodeName(DbPath);
  const int Code = sqlite3_open_v2(Name.constData(), &db_, Flags, nullptr);
  if (Code != SQLITE_OK) {
    const QString Message = message_of(db_, Code);
    const int SystemErrno = system_errno_of(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DbError(QStringLiteral("unable to open database file %1: %2").arg(DbPath, Message), Code, DbPath,
                  SystemErrno);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Before the first statement, so that the PRAGMAs below already wait for a busy file.
  if (BusyStop) {
    busy_wait_ = std::make_unique<BusyWait>();
    busy_wait_->TimeoutMs = busy_timeout_for(Options.BusyTimeoutMs);
    busy_wait_->Stop = BusyStop;
    sqlite3_busy_handler(db_, &wait_while_busy, busy_wait_.get());
  } else {
    sqlite3_busy_timeout(db_, busy_timeout_for(Options.BusyTimeoutMs));
  }
  try {
    // Setting the journal mode is the first read of the file, so a file that is no database
    // fails here. A read-only connection cannot change the mode and takes the file as it is.
    if (Options.Wal && !Options.ReadOnly) exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(Options.ForeignKeys ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF"));
  } catch (...) {
    // The destructor does not run for a constructor that throws: the handle is released here.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& Other) noexcept
    : db_(Other.db_),
      path_(std::move(Other.path_)),
      is_wal_requested_(Other.is_wal_requested_),
      busy_wait_(std::move(Other.busy_wait_)) {
  Other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& Other) noexcept {
  if (this != &Other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = Other.db_;
    path_ = std::move(Other.path_);
    is_wal_requested_ = Other.is_wal_requested_;
    busy_wait_ = std::move(Other.busy_wait_);
    Other.db_ = nullptr;
  }
  return *this;
}

void Connection::exec(const QString& Sql) {
  char* Err = nullptr;
  const int Code = sqlite3_exec(db_, Sql.toUtf8().constData(), nullptr, nullptr, &Err);
  if (Code != SQLITE_OK) {
    const QString Message = Err != nullptr ? QString::fromUtf8(Err) : message_of(db_, Code);
    sqlite3_free(Err);
    throw DbError(Message, Code, path_, system_errno_of(db_));
  }
}

Statement Connection::prepare(const QString& Sql) { return Statement(*this, Sql); }

void Connection::run(const QString& Sql, const std::vector<Value>& Params) {
  Statement S(*this, Sql);
  S.bind_all(Params);
  S.run();
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Connection::changes() const { return sqlite3_changes(db_); }

std::vector<QString> Connection::column_names(const QString& Table) {
  std::vector<QString> Names;
  Statement S(*this, QStringLiteral("PRAGMA table_info(") + quote_identifier(Table) + QStringLiteral(")"));
  while (S.step()) Names.push_back(S.text(QStringLiteral("name")));
  return Names;
}

bool Connection::table_exists(const QString& Table) {
  Statement S(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = ?"));
  S.bind(1, Table);
  return S.step();
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

Statement::Statement(Connection& C, const QString& Text) : conn_(&C), sql_(Text) {
  const QByteArray Utf8 = Text.toUtf8();
  const int Code = sqlite3_prepare_v2(C.handle(), Utf8.constData(), static_cast<int>(Utf8.size()), &stmt_, nullptr);
  if (Code != SQLITE_OK) fail(Code);
  const int N = sqlite3_column_count(stmt_);
  for (int I = 0; I < N; ++I) columns_.emplace(sqlite3_column_name(stmt_, I), I);
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& Other) noexcept
    : stmt_(Other.stmt_), conn_(Other.conn_), sql_(std::move(Other.sql_)), columns_(std::move(Other.columns_)) {
  Other.stmt_ = nullptr;
}

void Statement::fail(int Code) const {
  sqlite3* Db = conn_ != nullptr ? conn_->handle() : nullptr;
  throw DbError(message_of(Db, Code), Code, conn_ != nullptr ? conn_->path() : QString(), system_errno_of(Db));
}

Statement& Statement::bind(int Position, const Value& V) {
  int Code = SQLITE_OK;
  if (!V.isValid() || V.isNull()) {
    Code = sqlite3_bind_null(stmt_, Position);
  } else {
    switch (V.typeId()) {
      case QMetaType::Bool:
        Code = sqlite3_bind_int64(stmt_, Position, V.toBool() ? 1 : 0);
        break;
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::Long:
        Code = sqlite3_bind_int64(stmt_, Position, V.toLongLong());
        break;
      case QMetaType::ULongLong:
        Code = sqlite3_bind_int64(stmt_, Position, static_cast<sqlite3_int64>(V.toULongLong()));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        Code = sqlite3_bind_double(stmt_, Position, V.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray Bytes = V.toByteArray();
        Code = sqlite3_bind_blob64(stmt_, Position, Bytes.constData(), static_cast<sqlite3_uint64>(Bytes.size()),
                                   SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray Utf8 = V.toString().toUtf8();
        Code = sqlite3_bind_text64(stmt_, Position, Utf8.constData(), static_cast<sqlite3_uint64>(Utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
    }
  }
  if (Code != SQLITE_OK) fail(Code);
  return *this;
}

Statement& Statement::bind_all(const std::vector<Value>& Params) {
  for (std::size_t I = 0; I < Params.size(); ++I) bind(static_cast<int>(I) + 1, Params[I]);
  return *this;
}

bool Statement::step() {
  const int Code = sqlite3_step(stmt_);
  if (Code == SQLITE_ROW) return true;
  if (Code == SQLITE_DONE) return false;
  fail(Code);
  return false;
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::index_of(const QString& Name) const {
  const auto It = columns_.find(Name.toStdString());
  if (It == columns_.end()) throw DbError(QStringLiteral("no such column in result: ") + Name, SQLITE_ERROR);
  return It->second;
}

bool Statement::has_column(const QString& Name) const { return columns_.count(Name.toStdString()) != 0; }

bool Statement::is_null(const QString& Name) const { return sqlite3_column_type(stmt_, index_of(Name)) == SQLITE_NULL; }

QString Statement::text(const QString& Name) const {
  const int I = index_of(Name);
  const auto* Data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, I));
  if (Data == nullptr) return {};
  return QString::fromUtf8(Data, sqlite3_column_bytes(stmt_, I));
}

std::optional<QString> Statement::optional_text(const QString& Name) const {
  if (is_null(Name)) return std::nullopt;
  return text(Name);
}

std::int64_t Statement::integer(const QString& Name) const { return sqlite3_column_int64(stmt_, index_of(Name)); }

std::optional<std::int64_t> Statement::optional_integer(const QString& Name) const {
  if (is_null(Name)) return std::nullopt;
  return integer(Name);
}

double Statement::real(const QString& Name) const { return sqlite3_column_double(stmt_, index_of(Name)); }

std::optional<double> Statement::optional_real(const QString& Name) const {
  if (is_null(Name)) return std::nullopt;
  return real(Name);
}

QByteArray Statement::blob(const QString& Name) const {
  const int I = index_of(Name);
  const auto* Data = static_cast<const char*>(sqlite3_column_blob(stmt_, I));
  return QByteArray(Data, sqlite3_column_bytes(stmt_, I));
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

QString Statement::column_name(int Index) const { return QString::fromUtf8(sqlite3_column_name(stmt_, Index)); }

Value Statement::value_at(int I) const {
  switch (sqlite3_column_type(stmt_, I)) {
    case SQLITE_INTEGER:
      return QVariant::fromValue<qlonglong>(sqlite3_column_int64(stmt_, I));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(stmt_, I));
    case SQLITE_BLOB: {
      const auto* Data = static_cast<const char*>(sqlite3_column_blob(stmt_, I));
      return QVariant(QByteArray(Data, sqlite3_column_bytes(stmt_, I)));
    }
    case SQLITE_NULL:
      return {};
    default: {
      const auto* Data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, I));
      return QVariant(QString::fromUtf8(Data, sqlite3_column_bytes(stmt_, I)));
    }
  }
}

Value Statement::value(const QString& Name) const { return value_at(index_of(Name)); }

Transaction::Transaction(Connection& C, Mode M) : conn_(C) {
  switch (M) {
    case Mode::Deferred:
      conn_.exec(QStringLiteral("BEGIN"));
      break;
    case Mode::Immediate:
      conn_.exec(QStringLiteral("BEGIN IMMEDIATE"));
      break;
    case Mode::Exclusive:
      conn_.exec(QStringLiteral("BEGIN EXCLUSIVE"));
      break;
  }
}

Transaction::~Transaction() {
  if (!done_ && conn_.in_transaction()) {
    try {
      conn_.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
      log_current_exception(QStringLiteral("Transaction::~Transaction"));
      // The connection is closing anyway; SQLite rolls back an open transaction on close.
    }
  }
}

void Transaction::commit() {
  conn_.exec(QStringLiteral("COMMIT"));
  done_ = true;
}

BusyTimeoutLimit::BusyTimeoutLimit(int MaxMs) : previous_(BusyTimeoutCap) {
  BusyTimeoutCap = previous_ < 0 ? MaxMs : std::min(previous_, MaxMs);
}

BusyTimeoutLimit::~BusyTimeoutLimit() { BusyTimeoutCap = previous_; }

BusyWaitStop::BusyWaitStop(std::shared_ptr<const std::atomic<bool>> Stop) : previous_(std::move(BusyStop)) {
  BusyStop = std::move(Stop);
}

BusyWaitStop::~BusyWaitStop() { BusyStop = std::move(previous_); }

namespace {

// Asks SQLite to stop the running statement once the deadline has passed.
int stop_after_deadline(void* Deadline) noexcept {
  const auto& Until = *static_cast<const std::chrono::steady_clock::time_point*>(Deadline);
  return std::chrono::steady_clock::now() >= Until ? 1 : 0;
}

}  // namespace

FileCheck quick_check(const QString& Path, std::chrono::milliseconds Budget) {
  // Not a read-only connection: closing one leaves behind the -wal and -shm files it made. This
  // one keeps the journal mode, may run no statement that writes, and, when it is the last one
  // on a file in WAL mode, removes those files again on closing, having nothing to write back.
  // A -wal file that was there before holds another connection's or an earlier run's work: it
  // is left as it is, never written back into the file by this check.
  const bool HadWal = QFileInfo::exists(Path + QStringLiteral("-wal"));
  OpenOptions Options;
  Options.Wal = false;
  Options.CreateIfMissing = false;
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::now() + Budget;
  try {
    Connection Conn(Path, Options);
    if (HadWal) sqlite3_db_config(Conn.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Conn.exec(QStringLiteral("PRAGMA query_only = 1"));
    // Looked at every thousand steps of the check: a large file ends the check, not the start.
    sqlite3_progress_handler(Conn.handle(), 1000, &stop_after_deadline, &Deadline);
    // The first fault is enough: the file is refused either way.
    Statement S = Conn.prepare(QStringLiteral("PRAGMA quick_check(1)"));
    QString Found = S.step() ? S.value_at(0).toString() : QStringLiteral("no result");
    if (Found == QLatin1String("ok")) return {FileCheck::Sound, QString()};
    // One line: "Page 28: btreeInitPage() returns error code 11".
    Found.remove(QStringLiteral("*** in database main ***"));
    return {FileCheck::Damaged, Found.simplified()};
  } catch (const DbError& E) {
    if ((E.code() & 0xff) == SQLITE_INTERRUPT) return {FileCheck::Unfinished, QString()};
    if (!is_damage(E)) throw;
    return {FileCheck::Damaged, E.message()};
  }
}

DbError damaged_file_error(const QString& Path, const QString& Finding) {
  return DbError(QStringLiteral("The database %1 is damaged and was left as it is (quick_check: %2)").arg(Path, Finding),
                 SQLITE_CORRUPT, Path);
}

bool is_damage(const DbError& Error) {
  return Error.primary_code() == SQLITE_CORRUPT || Error.primary_code() == SQLITE_NOTADB;
}

bool is_busy(const DbError& Error) {
  return Error.primary_code() == SQLITE_BUSY || Error.primary_code() == SQLITE_LOCKED;
}

QString quote_identifier(const QString& Name) {
  QString Quoted = Name;
  Quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + Quoted + QLatin1Char('"');
}

void copy_database(Connection& Source, Connection& Destination) {
  sqlite3_backup* Backup = sqlite3_backup_init(Destination.handle(), "main", Source.handle(), "main");
  if (Backup == nullptr) {
    const int Code = sqlite3_errcode(Destination.handle());
    throw DbError(message_of(Destination.handle(), Code), Code, Destination.path(),
                  system_errno_of(Destination.handle()));
  }
  const int StepCode = sqlite3_backup_step(Backup, -1);
  // finish() releases the copy on every path.
  const int FinishCode = sqlite3_backup_finish(Backup);
  if (StepCode != SQLITE_DONE) {
    throw DbError(QString::fromUtf8(sqlite3_errstr(StepCode)), StepCode, Destination.path(),
                  system_errno_of(Destination.handle()));
  }
  if (FinishCode != SQLITE_OK)
    throw DbError(message_of(Destination.handle(), FinishCode), FinishCode, Destination.path(),
                  system_errno_of(Destination.handle()));
  if (!Destination.is_wal_requested()) Destination.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
}

}  // namespace qz::db
