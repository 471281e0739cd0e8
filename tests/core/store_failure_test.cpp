/*
 * Provokes database errors on real files and checks the sentence that a user would read for each.
 * A case runs inside failure_of(), which hands back the caught error; store_failure::message()
 * then turns it into text that is compared in full. The raw SQLite text has to be present in the
 * error and absent from the message. Paths are expected in shortened form, which is why the
 * fixture keeps its folder under home.
 */
#include "core/store_failure.h"

#include "core/db.h"
#include "errors.h"
#include "support/store_fault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace qz {
namespace {

// Real failures of real SQLite files, each caught as the store raises it, in a folder under home
// so that the message shows it as "~".
class StoreFailureTest : public ::testing::Test {
 protected:
  // Qt replaces the X's with random characters and deletes the folder together with the fixture.
  QTemporaryDir Home{QDir::homePath() + QStringLiteral("/store-failure-XXXXXX")};

  QString db_path() const { return Home.filePath(QStringLiteral("proposals.db")); }
  // Cuts off the home prefix and keeps the slash after it: with home at /home/me,
  // /home/me/store-failure-ab/proposals.db becomes ~/store-failure-ab/proposals.db.
  QString shown_db() const { return QStringLiteral("~") + db_path().mid(QDir::homePath().size()); }
  QString shown_folder() const { return QStringLiteral("~") + Home.path().mid(QDir::homePath().size()); }

  // The connection closes on return, so no handle or lock from the preparation reaches the cases.
  void make_store() const {
    db::Connection Conn(db_path());
    Conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v BLOB)"));
  }
  // At SQLite's default page size of 4096 bytes the value spreads over at least sixteen pages, so
  // the insert has to claim new pages and cannot fit into a gap in an existing one.
  static void write_big(db::Connection& Conn) {
    Conn.run(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QByteArray(64 * 1024, 'x')});
  }

  // Returns a copy, as the connection and the fault that led to the error are gone once the stack
  // has unwound. An empty result means that nothing failed; exceptions of other types pass through
  // and fail the test.
  static std::optional<db::DbError> failure_of(const std::function<void()>& Body) {
    try {
      Body();
    } catch (const db::DbError& E) {
      return E;
    }
    return std::nullopt;
  }
};

TEST_F(StoreFailureTest, EachStoreFailureSaysWhatFailedWhyAndWhatToDoInPlainWords) {
  ASSERT_TRUE(Home.isValid());
  make_store();
  struct Case {
    const char* Name;
    // Holds everything the case needs as locals, so the throw itself releases faults, locks and
    // connections before the next case uses the same file.
    std::function<void()> Fail;
    // Starts with the path: the folder for a full disk, the database file for the other cases.
    QString Expected;  // the whole message after "Quillora cannot save to "
    QString Raw;       // SQLite's own text, which must not show
  };
  const QString Db = db_path();
  // A fault is declared before its connection, so it is in force when the file is opened and is
  // destroyed after the connection. "another writer" keeps its transaction open while the second
  // connection comes in, and a busy timeout of 0 makes SQLite report the lock at once instead of
  // waiting. The last case needs no write, because SQLite creates a missing file but not a missing
  // folder.
  const std::vector<Case> Cases{
      {"full disk",
       [Db] {
         test::StoreFault Fault(test::StoreFault::Kind::Full);
         db::Connection Conn(Db);
         write_big(Conn);
       },
       shown_folder() + ": the disk is full. Free some space on that disk.", "database or disk is full"},
      {"read-only file",
       [Db] {
         test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
         db::Connection Conn(Db);
         write_big(Conn);
       },
       shown_db() + ": the database file can only be read, not written. Give your account permission to write to "
                    "the file and its folder.",
       "readonly database"},
      {"read-only connection",
       [Db] {
         db::OpenOptions Options;
         Options.ReadOnly = true;
         db::Connection Conn(Db, Options);
         write_big(Conn);
       },
       shown_db() + ": the database file can only be read, not written. Give your account permission to write to "
                    "the file and its folder.",
       "readonly database"},
      {"another writer",
       [Db] {
         db::Connection Holder(Db);
         db::Transaction Held(Holder);
         db::OpenOptions Options;
         Options.BusyTimeoutMs = 0;
         db::Connection Conn(Db, Options);
         write_big(Conn);
       },
       shown_db() + ": another program is using the database. Close the other copy of Quillora, or the program "
                    "that has the file open.",
       "database is locked"},
      {"missing folder",
       [this] { db::Connection Conn(Home.filePath(QStringLiteral("gone/proposals.db"))); },
       shown_folder() + "/gone/proposals.db: the file or its folder is missing. Check that the folder is still "
                        "there and its drive is connected.",
       "unable to open"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::optional<db::DbError> Failure = failure_of(C.Fail);
    // Stops the test when a case did not fail, since the lines below dereference the result.
    ASSERT_TRUE(Failure);
    EXPECT_TRUE(Failure->message().contains(C.Raw)) << "the log keeps SQLite's text: " << Failure->message().toStdString();
    const QString Message = store_failure::message(QStringLiteral("Quillora cannot save to"), *Failure);
    EXPECT_EQ(Message, QStringLiteral("Quillora cannot save to ") + C.Expected);
    EXPECT_FALSE(Message.contains(C.Raw));
  }
}

TEST_F(StoreFailureTest, ADamagedFileIsCalledDamagedAndAnOtherErrorUnexpected) {
  ASSERT_TRUE(Home.isValid());
  QFile Junk(db_path());
  ASSERT_TRUE(Junk.open(QIODevice::WriteOnly));
  // These bytes lack the header with which an SQLite file begins, so SQLite refuses the file as
  // soon as it reads it.
  Junk.write(QByteArray(8192, 'j'));
  Junk.close();
  // Opening alone must raise the error here, which holds only while the constructor already reads
  // from the file.
  const std::optional<db::DbError> Failure = failure_of([this] { db::Connection Conn(db_path()); });
  ASSERT_TRUE(Failure);
  const QString Message = store_failure::message(QStringLiteral("Quillora cannot use"), *Failure);
  EXPECT_TRUE(Message.startsWith(QStringLiteral("Quillora cannot use ") + shown_db() +
                                 QStringLiteral(": the database file is damaged. Copy your text somewhere safe")))
      << Message.toStdString();
  EXPECT_FALSE(Message.contains(QStringLiteral("not a database")));

  // This error carries no database path, so the caller passes one as the last argument. The extra
  // sentence lands at the end of the message, and the exception's own text does not appear.
  const QString Other =
      store_failure::message(QStringLiteral("Quillora cannot save to"), std::runtime_error("vector::_M_range_check"),
                             QStringLiteral("Your text is still in the editor."), db_path());
  EXPECT_EQ(Other, QStringLiteral("Quillora cannot save to ") + shown_db() +
                       QStringLiteral(": an unexpected error occurred. Try again; if it keeps failing, restart "
                                      "Quillora. Your text is still in the editor."));
  // The whole message is the error's own text; even the opening words passed in are dropped.
  EXPECT_EQ(store_failure::message(QStringLiteral("Quillora cannot save to"),
                                   UserError(QStringLiteral("The proposal no longer exists."))),
            QStringLiteral("The proposal no longer exists."))
      << "an error meant for the user keeps its own words";
}

}  // namespace
}  // namespace qz
