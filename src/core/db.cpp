#include "core/db.h"
#include "core/crash_logger.h"

#include <sqlite3.h>

#include <QFile>

namespace qz::db {
namespace {

QString message_of(sqlite3* Db, int Code) {
  if (Db != nullptr) return QString::fromUtf8(sqlite3_errmsg(Db));
  return QString::fromUtf8(sqlite3_errstr(Code));
}

// The errno of the last file operation that failed on Db; read before the handle is closed.
int system_errno_of(sqlite3* Db) { return Db != nullptr ? sqlite3_system_errno(Db) : 0; }

}  // namespace

Connection::Connection(const QString& DbPath, const OpenOptions& Options)
    : Path(DbPath), IsWalRequested(Options.Wal) {
  int Flags = SQLITE_OPEN_FULLMUTEX;
  if (Options.ReadOnly) {
    Flags |= SQLITE_OPEN_READONLY;
  } else {
    Flags |= SQLITE_OPEN_READWRITE;
    if (Options.CreateIfMissing) Flags |= SQLITE_OPEN_CREATE;
  }
  const QByteArray Name = QFile::encodeName(DbPath);
  const int Code = sqlite3_open_v2(Name.constData(), &Db, Flags, nullptr);
  if (Code != SQLITE_OK) {
    const QString Message = message_of(Db, Code);
    const int SystemErrno = system_errno_of(Db);
    sqlite3_close_v2(Db);
    Db = nullptr;
    throw DbError(QStringLiteral("unable to open database file %1: %2").arg(DbPath, Message), Code, DbPath,
                  SystemErrno);
  }
  sqlite3_extended_result_codes(Db, 1);
  // Before the first statement, so that the PRAGMAs below already wait for a busy file.
  sqlite3_busy_timeout(Db, Options.BusyTimeoutMs);
  try {
    // Setting the journal mode is the first read of the file, so a file that is no database
    // fails here. A read-only connection cannot change the mode and takes the file as it is.
    if (Options.Wal && !Options.ReadOnly) exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(Options.ForeignKeys ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF"));
  } catch (...) {
    // The destructor does not run for a constructor that throws: the handle is released here.
    sqlite3_close_v2(Db);
    Db = nullptr;
    throw;
  }
}

Connection::~Connection() {
  if (Db != nullptr) sqlite3_close_v2(Db);
}

Connection::Connection(Connection&& Other) noexcept
    : Db(Other.Db), Path(std::move(Other.Path)), IsWalRequested(Other.IsWalRequested) {
  Other.Db = nullptr;
}

Connection& Connection::operator=(Connection&& Other) noexcept {
  if (this != &Other) {
    if (Db != nullptr) sqlite3_close_v2(Db);
    Db = Other.Db;
    Path = std::move(Other.Path);
    IsWalRequested = Other.IsWalRequested;
    Other.Db = nullptr;
  }
  return *this;
}

void Connection::exec(const QString& Sql) {
  char* Err = nullptr;
  const int Code = sqlite3_exec(Db, Sql.toUtf8().constData(), nullptr, nullptr, &Err);
  if (Code != SQLITE_OK) {
    const QString Message = Err != nullptr ? QString::fromUtf8(Err) : message_of(Db, Code);
    sqlite3_free(Err);
    throw DbError(Message, Code, Path, system_errno_of(Db));
  }
}

Statement Connection::prepare(const QString& Sql) { return Statement(*this, Sql); }

void Connection::run(const QString& Sql, const std::vector<Value>& Params) {
  Statement S(*this, Sql);
  S.bind_all(Params);
  S.run();
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(Db); }

int Connection::changes() const { return sqlite3_changes(Db); }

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

bool Connection::in_transaction() const { return sqlite3_get_autocommit(Db) == 0; }

Statement::Statement(Connection& C, const QString& Text) : Conn(&C), Sql(Text) {
  const QByteArray Utf8 = Text.toUtf8();
  const int Code = sqlite3_prepare_v2(C.handle(), Utf8.constData(), static_cast<int>(Utf8.size()), &Stmt, nullptr);
  if (Code != SQLITE_OK) fail(Code);
  const int N = sqlite3_column_count(Stmt);
  for (int I = 0; I < N; ++I) Columns.emplace(sqlite3_column_name(Stmt, I), I);
}

Statement::~Statement() {
  if (Stmt != nullptr) sqlite3_finalize(Stmt);
}

Statement::Statement(Statement&& Other) noexcept
    : Stmt(Other.Stmt), Conn(Other.Conn), Sql(std::move(Other.Sql)), Columns(std::move(Other.Columns)) {
  Other.Stmt = nullptr;
}

void Statement::fail(int Code) const {
  sqlite3* Db = Conn != nullptr ? Conn->handle() : nullptr;
  throw DbError(message_of(Db, Code), Code, Conn != nullptr ? Conn->path() : QString(), system_errno_of(Db));
}

Statement& Statement::bind(int Position, const Value& V) {
  int Code = SQLITE_OK;
  if (!V.isValid() || V.isNull()) {
    Code = sqlite3_bind_null(Stmt, Position);
  } else {
    switch (V.typeId()) {
      case QMetaType::Bool:
        Code = sqlite3_bind_int64(Stmt, Position, V.toBool() ? 1 : 0);
        break;
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::Long:
        Code = sqlite3_bind_int64(Stmt, Position, V.toLongLong());
        break;
      case QMetaType::ULongLong:
        Code = sqlite3_bind_int64(Stmt, Position, static_cast<sqlite3_int64>(V.toULongLong()));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        Code = sqlite3_bind_double(Stmt, Position, V.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray Bytes = V.toByteArray();
        Code = sqlite3_bind_blob64(Stmt, Position, Bytes.constData(), static_cast<sqlite3_uint64>(Bytes.size()),
                                   SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray Utf8 = V.toString().toUtf8();
        Code = sqlite3_bind_text64(Stmt, Position, Utf8.constData(), static_cast<sqlite3_uint64>(Utf8.size()),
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

Statement& Statement::bind_null(int Position) { return bind(Position, Value()); }

bool Statement::step() {
  const int Code = sqlite3_step(Stmt);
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
  sqlite3_reset(Stmt);
  sqlite3_clear_bindings(Stmt);
}

int Statement::index_of(const QString& Name) const {
  const auto It = Columns.find(Name.toStdString());
  if (It == Columns.end()) throw DbError(QStringLiteral("no such column in result: ") + Name, SQLITE_ERROR);
  return It->second;
}

bool Statement::has_column(const QString& Name) const { return Columns.count(Name.toStdString()) != 0; }

bool Statement::is_null(const QString& Name) const { return sqlite3_column_type(Stmt, index_of(Name)) == SQLITE_NULL; }

QString Statement::text(const QString& Name) const {
  const int I = index_of(Name);
  const auto* Data = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, I));
  if (Data == nullptr) return {};
  return QString::fromUtf8(Data, sqlite3_column_bytes(Stmt, I));
}

std::optional<QString> Statement::optional_text(const QString& Name) const {
  if (is_null(Name)) return std::nullopt;
  return text(Name);
}

std::int64_t Statement::integer(const QString& Name) const { return sqlite3_column_int64(Stmt, index_of(Name)); }

std::optional<std::int64_t> Statement::optional_integer(const QString& Name) const {
  if (is_null(Name)) return std::nullopt;
  return integer(Name);
}

double Statement::real(const QString& Name) const { return sqlite3_column_double(Stmt, index_of(Name)); }

std::optional<double> Statement::optional_real(const QString& Name) const {
  if (is_null(Name)) return std::nullopt;
  return real(Name);
}

QByteArray Statement::blob(const QString& Name) const {
  const int I = index_of(Name);
  const auto* Data = static_cast<const char*>(sqlite3_column_blob(Stmt, I));
  return QByteArray(Data, sqlite3_column_bytes(Stmt, I));
}

int Statement::column_count() const { return sqlite3_column_count(Stmt); }

QString Statement::column_name(int Index) const { return QString::fromUtf8(sqlite3_column_name(Stmt, Index)); }

Value Statement::value_at(int I) const {
  switch (sqlite3_column_type(Stmt, I)) {
    case SQLITE_INTEGER:
      return QVariant::fromValue<qlonglong>(sqlite3_column_int64(Stmt, I));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(Stmt, I));
    case SQLITE_BLOB: {
      const auto* Data = static_cast<const char*>(sqlite3_column_blob(Stmt, I));
      return QVariant(QByteArray(Data, sqlite3_column_bytes(Stmt, I)));
    }
    case SQLITE_NULL:
      return {};
    default: {
      const auto* Data = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, I));
      return QVariant(QString::fromUtf8(Data, sqlite3_column_bytes(Stmt, I)));
    }
  }
}

Value Statement::value(const QString& Name) const { return value_at(index_of(Name)); }

Transaction::Transaction(Connection& C, Mode M) : Conn(C) {
  switch (M) {
    case Mode::Deferred:
      Conn.exec(QStringLiteral("BEGIN"));
      break;
    case Mode::Immediate:
      Conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
      break;
    case Mode::Exclusive:
      Conn.exec(QStringLiteral("BEGIN EXCLUSIVE"));
      break;
  }
}

Transaction::~Transaction() {
  if (!Done && Conn.in_transaction()) {
    try {
      Conn.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
      log_current_exception(QStringLiteral("Transaction::~Transaction"));
      // The connection is closing anyway; SQLite rolls back an open transaction on close.
    }
  }
}

void Transaction::commit() {
  Conn.exec(QStringLiteral("COMMIT"));
  Done = true;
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
