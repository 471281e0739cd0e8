#include "core/db.h"

#include "support/damaged_db.h"
#include "support/temp_dir.h"

#include "support/held_database.h"
#include "support/statement_log.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <future>
#include <memory>

namespace qz::db {
namespace {

class DbTest : public qz::test::TempDirTest {};

QString pragma(Connection& C, const char* Name) {
  auto S = C.prepare(QStringLiteral("PRAGMA ") + QLatin1String(Name));
  return S.step() ? S.value_at(0).toString() : QString();
}

int count(Connection& C, const char* Sql = "SELECT COUNT(*) FROM t") {
  auto S = C.prepare(QString::fromLatin1(Sql));
  return S.step() ? S.value_at(0).toInt() : -1;
}

// Open descriptors of this process: a connection that is not closed keeps its file's.
qsizetype open_descriptors() {
  return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

TEST_F(DbTest, ReadsByNameBindsEveryTypeAndKeepsNull) {
  Connection C(path("a.db"));
  C.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, n REAL, b BLOB, note TEXT)"));
  C.run(QStringLiteral("INSERT INTO t (name, n, b, note) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("Ünïcode ' \"; DROP TABLE t; --"), 2.5, QByteArray("\x00\x01", 2), Value()});
  EXPECT_EQ(C.last_insert_rowid(), 1);
  auto S = C.prepare(QStringLiteral("SELECT note, b, n, name, id FROM t"));
  ASSERT_TRUE(S.step());
  EXPECT_EQ(S.text(QStringLiteral("name")), QStringLiteral("Ünïcode ' \"; DROP TABLE t; --"));
  EXPECT_DOUBLE_EQ(S.real(QStringLiteral("n")), 2.5);
  EXPECT_EQ(S.blob(QStringLiteral("b")), QByteArray("\x00\x01", 2));
  EXPECT_TRUE(S.is_null(QStringLiteral("note")));
  EXPECT_EQ(S.optional_text(QStringLiteral("note")), std::nullopt);
  EXPECT_THROW(S.text(QStringLiteral("missing")), DbError);
  EXPECT_FALSE(S.step());
  EXPECT_EQ(C.column_names(QStringLiteral("t")),
            (std::vector<QString>{"id", "name", "n", "b", "note"}));
  EXPECT_TRUE(C.table_exists(QStringLiteral("t")));
  EXPECT_FALSE(C.table_exists(QStringLiteral("nope")));
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
  Connection C(path("a.db"));
  C.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
  {
    Transaction T(C);
    C.run(QStringLiteral("INSERT INTO t VALUES (1)"));
  }
  {
    Transaction T(C);
    C.run(QStringLiteral("INSERT INTO t VALUES (2)"));
    T.commit();
  }
  auto S = C.prepare(QStringLiteral("SELECT group_concat(v) AS vs FROM t"));
  ASSERT_TRUE(S.step());
  EXPECT_EQ(S.text(QStringLiteral("vs")), QStringLiteral("2"));
}

TEST_F(DbTest, ErrorsCarrySqliteMessage) {
  Connection C(path("a.db"));
  try {
    C.exec(QStringLiteral("SELECT * FROM missing_table"));
    FAIL();
  } catch (const DbError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("no such table")));
  }
  EXPECT_THROW(Connection(path("no/such/folder/x.db")), DbError);
}

TEST_F(DbTest, ConnectionsEnforceForeignKeysInWalModeUnlessTold) {
  const QString Db = path("modes.db");
  struct Case {
    const char* Name;
    OpenOptions Options;
    const char* JournalMode;
    const char* ForeignKeys;
  };
  OpenOptions NoKeys;
  NoKeys.ForeignKeys = false;
  OpenOptions ReadOnly;
  ReadOnly.ReadOnly = true;
  for (const Case& C : {Case{"defaults", OpenOptions{}, "wal", "1"}, Case{"keys off", NoKeys, "wal", "0"},
                        Case{"read-only on a WAL file", ReadOnly, "wal", "1"}}) {
    Connection Conn(Db, C.Options);
    EXPECT_EQ(pragma(Conn, "journal_mode"), QLatin1String(C.JournalMode)) << C.Name;
    EXPECT_EQ(pragma(Conn, "foreign_keys"), QLatin1String(C.ForeignKeys)) << C.Name;
    EXPECT_EQ(pragma(Conn, "busy_timeout"), QStringLiteral("5000")) << C.Name;
  }
  Connection Standalone(path("standalone.db"), OpenOptions{.Wal = false});
  EXPECT_EQ(pragma(Standalone, "journal_mode"), QStringLiteral("delete"));

  // Enforced by default: a reference to no row is refused, a deleted parent takes its children.
  Connection Conn(Db);
  Conn.exec(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                           "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL "
                           "REFERENCES parent(id) ON DELETE CASCADE);"
                           "INSERT INTO parent VALUES (1), (2); INSERT INTO child VALUES (10, 1), (11, 1), (12, 2)"));
  EXPECT_THROW(Conn.exec(QStringLiteral("INSERT INTO child VALUES (13, 99)")), DbError);
  Conn.exec(QStringLiteral("DELETE FROM parent WHERE id = 1"));
  EXPECT_EQ(count(Conn, "SELECT group_concat(id) FROM child"), 12);
}

// With a rollback journal the reader's open read would keep the writer from committing.
TEST_F(DbTest, ReaderIsNotBlockedByAWriterAndSeesOnlyCommittedRows) {
  const QString Db = path("shared.db");
  OpenOptions Impatient;
  Impatient.BusyTimeoutMs = 200;
  Connection Writer(Db, Impatient);
  Writer.exec(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1)"));
  Connection Reader(Db, Impatient);

  Transaction Write(Writer);
  Writer.run(QStringLiteral("INSERT INTO t VALUES (2)"));
  Transaction Read(Reader, Transaction::Mode::Deferred);
  EXPECT_EQ(count(Reader), 1);  // the committed state, at once
  Write.commit();               // not refused while the reader is still inside its read
  EXPECT_EQ(count(Reader), 1);  // the reader keeps the state its read began with
  Read.commit();
  EXPECT_EQ(count(Reader), 2);
}

TEST_F(DbTest, WriterWaitsForAnotherWritersLockInsteadOfFailing) {
  const QString Db = path("shared.db");
  Connection First(Db);
  First.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
  // Only the second writer's statements are logged: the first was opened before the log.
  const test::StatementLog Begun(QStringLiteral("BEGIN IMMEDIATE"));
  Connection Second(Db);

  First.exec(QStringLiteral("BEGIN IMMEDIATE"));
  First.run(QStringLiteral("INSERT INTO t VALUES (1)"));
  // The first writer commits only once the second has asked for the lock: the second then gets it
  // only by waiting.
  std::future<void> Release = std::async(std::launch::async, [&First, &Begun] {
    test::poll_until([&Begun] { return !Begun.entries().empty(); });
    First.exec(QStringLiteral("COMMIT"));
  });
  {
    Transaction T(Second);  // waits here for the first writer's commit
    Second.run(QStringLiteral("INSERT INTO t VALUES (2)"));
    T.commit();
  }
  Release.get();
  EXPECT_EQ(count(Second, "SELECT group_concat(v, '') FROM t"), 12);
}

TEST_F(DbTest, FileThatIsNoDatabaseFailsToOpenAndReleasesItsHandle) {
  const QString NotADb = write_file(QStringLiteral("notes.db"), QByteArray(4096, 'x'));
  const qsizetype Before = open_descriptors();
  for (int I = 0; I < 3; ++I) {
    try {
      Connection C(NotADb);
      ADD_FAILURE() << "a text file opened as a database";
    } catch (const DbError& E) {
      EXPECT_TRUE(E.message().contains(QStringLiteral("not a database"))) << E.what();
    }
  }
  EXPECT_EQ(open_descriptors(), Before);
}

// The copied first page carries the source's WAL mark; a stand-alone copy must not keep it.
TEST_F(DbTest, CopyIntoAStandaloneFileLeavesOneFileInRollbackMode) {
  const QString Source = path("live.db");
  const QString Copy = path("copy.db");
  {
    Connection Live(Source);
    Live.exec(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (7)"));
    Connection Destination(Copy, OpenOptions{.Wal = false});
    copy_database(Live, Destination);
  }
  const QByteArray Header = read_file(Copy).mid(18, 2);
  EXPECT_EQ(Header, QByteArray("\x01\x01", 2));  // both format bytes: rollback journal
  {
    OpenOptions ReadOnly;
    ReadOnly.ReadOnly = true;
    Connection Check(Copy, ReadOnly);
    EXPECT_EQ(pragma(Check, "integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(count(Check), 1);
  }
  EXPECT_EQ(QDir(path()).entryList({QStringLiteral("copy.db*")}, QDir::Files), QStringList{"copy.db"});
}

// A file whose first page and schema read as usual but one of whose other pages is garbage:
// found, and the check leaves every byte of it, and no -wal or -shm file, behind.
TEST_F(DbTest, QuickCheckFindsADamagedPageAndLeavesTheFileAsItWas) {
  struct Case {
    const char* Name;
    const char* Page;  // the table or index whose first page is overwritten; none: left sound
    bool IsWal;
    FileCheck::Outcome Expected;
  };
  const Case Cases[] = {
      {"sound, WAL", nullptr, true, FileCheck::Sound},
      {"sound, rollback journal", nullptr, false, FileCheck::Sound},
      {"an index page, WAL", "notes_by_body", true, FileCheck::Damaged},
      {"a data page, WAL", "notes", true, FileCheck::Damaged},
      {"a data page, rollback journal", "notes", false, FileCheck::Damaged},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Db = path(QString::fromLatin1(C.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".db");
    qz::test::add_notes(Db);
    if (!C.IsWal) Connection(Db, OpenOptions{.Wal = false}).exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (C.Page != nullptr) {
      ASSERT_TRUE(qz::test::overwrite_page(Db, qz::test::root_page(Db, QLatin1String(C.Page))));
    }
    const qz::test::FileState Before = qz::test::file_state(Db);
    ASSERT_FALSE(Before.Wal.has_value());
    const FileCheck Found = quick_check(Db, std::chrono::seconds(30));
    EXPECT_EQ(Found.Result, C.Expected) << Found.Finding.toStdString();
    EXPECT_EQ(Found.Finding.isEmpty(), C.Expected == FileCheck::Sound);
    const qz::test::FileState After = qz::test::file_state(Db);
    EXPECT_TRUE(After.Database == Before.Database) << "the check wrote to the file";
    EXPECT_EQ(After.Wal.has_value(), Before.Wal.has_value()) << "a -wal file left";
    EXPECT_EQ(After.Shm.has_value(), Before.Shm.has_value()) << "a -shm file left";
  }
  // Work that an earlier run left in the -wal file stays there: the check writes none of it back.
  const QString Left = path("left.db");
  qz::test::add_notes(Left);
  {
    Connection Last(Left);
    Last.run(QStringLiteral("INSERT INTO notes (body) VALUES ('written last')"));
    sqlite3_db_config(Last.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  const qz::test::FileState WithWal = qz::test::file_state(Left);
  ASSERT_TRUE(WithWal.Wal.has_value() && !WithWal.Wal->isEmpty());
  EXPECT_EQ(quick_check(Left, std::chrono::seconds(30)).Result, FileCheck::Sound);
  const qz::test::FileState AfterWal = qz::test::file_state(Left);
  EXPECT_TRUE(AfterWal.Database == WithWal.Database);
  EXPECT_TRUE(AfterWal.Wal == WithWal.Wal);

  // A first page that is no database at all is damage too; a missing file is no file to check.
  const QString Garbage = write_file(QStringLiteral("garbage.db"), QByteArray(8192, '\x5a'));
  EXPECT_EQ(quick_check(Garbage, std::chrono::seconds(30)).Result, FileCheck::Damaged);
  EXPECT_THROW(quick_check(path("missing.db"), std::chrono::seconds(30)), DbError);
  EXPECT_FALSE(QFileInfo::exists(path("missing.db")));
}

// A large file ends the check, not the start: past its budget the check stops and says so.
TEST_F(DbTest, QuickCheckStopsAtItsBudget) {
  const QString Db = path("large.db");
  qz::test::add_notes(Db, 2000);
  const FileCheck Found = quick_check(Db, std::chrono::milliseconds(0));
  EXPECT_EQ(Found.Result, FileCheck::Unfinished);
  EXPECT_EQ(quick_check(Db, std::chrono::seconds(30)).Result, FileCheck::Sound) << "the file itself is sound";
}

QString busy_timeout_of(const QString& Db, const OpenOptions& Options = {}) {
  Connection Conn(Db, Options);
  return pragma(Conn, "busy_timeout");
}

// Under a limit, a connection waits only a moment for a file another program holds; the limit
// ends with its scope and is the thread's own.
TEST_F(DbTest, BusyTimeoutLimitShortensTheWaitOnItsThreadOnly) {
  const QString Db = path("held.db");
  Connection Holder(Db);
  Holder.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
  Holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
  {
    const BusyTimeoutLimit Brief(250);
    Connection Limited(Db);
    EXPECT_EQ(pragma(Limited, "busy_timeout"), QStringLiteral("250"));
    {
      const BusyTimeoutLimit Briefer(100);
      EXPECT_EQ(busy_timeout_of(Db), QStringLiteral("100"));
      const BusyTimeoutLimit Looser(1000);
      EXPECT_EQ(busy_timeout_of(Db), QStringLiteral("100")) << "never longer";
    }
    OpenOptions Impatient;
    Impatient.BusyTimeoutMs = 50;
    EXPECT_EQ(busy_timeout_of(Db, Impatient), QStringLiteral("50"));
    std::future<QString> Elsewhere = std::async(std::launch::async, [&Db] { return busy_timeout_of(Db); });
    EXPECT_EQ(Elsewhere.get(), QStringLiteral("5000")) << "another thread keeps the stores' wait";
    const auto Started = std::chrono::steady_clock::now();
    EXPECT_THROW(Limited.exec(QStringLiteral("BEGIN IMMEDIATE")), DbError);
    EXPECT_LT(std::chrono::steady_clock::now() - Started, test::A_MOMENT_AND_SOME);
  }
  EXPECT_EQ(busy_timeout_of(Db), QStringLiteral("5000"));
  Holder.exec(QStringLiteral("COMMIT"));
}

// A wait for a file another program holds that is told to stop, from another thread, ends at once
// as a busy failure; connections opened after the scope wait as the stores do.
TEST_F(DbTest, AWaitForAHeldFileEndsAtOnceWhenItsStopIsSet) {
  const QString Db = path("held.db");
  Connection Holder(Db);
  Holder.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
  Holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
  const auto Stop = std::make_shared<std::atomic<bool>>(false);
  const test::StatementLog Begun(QStringLiteral("BEGIN IMMEDIATE"));
  std::future<std::pair<bool, std::chrono::steady_clock::time_point>> Waiter =
      std::async(std::launch::async, [&Db, Stop] {
        const BusyWaitStop Stoppable(Stop);
        Connection Waiting(Db);
        bool IsBusy = false;
        try {
          Waiting.exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const DbError& E) {
          IsBusy = is_busy(E);
        }
        return std::make_pair(IsBusy, std::chrono::steady_clock::now());
      });
  ASSERT_TRUE(test::poll_until([&] { return !Begun.entries().empty(); }));
  const auto Stopped = std::chrono::steady_clock::now();
  Stop->store(true);
  const auto [IsBusy, Ended] = Waiter.get();
  EXPECT_TRUE(IsBusy);
  EXPECT_LT(Ended - Stopped, test::A_MOMENT_AND_SOME) << "the stores' wait is five seconds";
  EXPECT_EQ(busy_timeout_of(Db), QStringLiteral("5000"));
  Holder.exec(QStringLiteral("COMMIT"));
}

}  // namespace
}  // namespace qz::db
