/*
 * Runs the backup functions on a small SQLite database while a clock fixed by the fixture decides
 * the day folder and the time stamp in the names. Copies land in a dated folder under the data
 * directory, and most tests check the returned path, the files in that folder and the crash log
 * together. Two hooks open the moments that are hard to reach from outside: one fires between
 * copying and verifying, the other before old folders are pruned. Clock and hooks are global to
 * the backup code, so they have to be cleared after each test.
 */
#include "core/backup.h"

#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "errors.h"
#include "support/damaged_db.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qz {
namespace {

// The date gives the folder 2026-03-14 and the time gives the stamp 090507; names expected below
// repeat both, so a change here must be made there too.
const QDateTime NOON(QDate(2026, 3, 14), QTime(9, 5, 7));

class BackupTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    // Backups are kept under the data directory, so files left there would change the names and
    // folder counts the tests expect.
    QDir(app_paths::data_dir_path()).removeRecursively();
    // The clock reads Now at each call rather than a copy taken here, so it is valid only as long
    // as this fixture lives.
    backup::set_clock([this] { return Now; });
    Db = path(QStringLiteral("proposals.db"));
    db::Connection Conn(Db);
    // The table name holds a space and a double quote, so counting its rows works only if
    // identifiers are quoted properly. The view is there to show that only tables are compared.
    Conn.exec(QStringLiteral("CREATE TABLE proposals (id INTEGER PRIMARY KEY, title TEXT);"
                             "CREATE TABLE \"odd \"\"name\" (x);"
                             "CREATE VIEW titles AS SELECT title FROM proposals;"
                             "INSERT INTO proposals (title) VALUES ('Water'), ('Schools');"
                             "INSERT INTO \"odd \"\"name\" VALUES (1)"));
  }
  // Runs even when an ASSERT ended the test early. The clock holds a pointer to the fixture and
  // some hooks refer to a test's locals, so leaving them set would let a later backup call into
  // dead objects.
  void TearDown() override {
    backup::set_clock({});
    backup::set_after_copy_hook({});
    backup::set_before_prune_hook({});
  }

  // A log that cannot be opened reads as empty, so "no file yet" and "nothing logged" look the
  // same to the tests.
  static QString crash_log() {
    QFile F(crash_logger::LOG_FILE());
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
  }

  QDir today() const { return QDir(QDir(backup::backups_dir()).filePath(QStringLiteral("2026-03-14"))); }
  // Hidden entries are listed as well, because an unfinished copy has a name starting with a dot
  // and would otherwise go unnoticed.
  QStringList today_entries() const {
    return today().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // A file at an absolute place (inside the backups folder).
  static void put(const QString& FullPath, const QByteArray& Bytes) {
    // Opening a file for writing does not create its parent folders. The ASSERT below leaves only
    // this helper: the calling test is marked as failed but carries on.
    QDir().mkpath(QFileInfo(FullPath).absolutePath());
    QFile F(FullPath);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
  }

  QDateTime Now = NOON;
  // The source database of the test. Some tests point it at another file, and keep the first path
  // in a local when they need it again.
  QString Db;
};

TEST_F(BackupTest, NamesOfTheBackupsOfOneDay) {
  struct Step {
    const char* What;
    const char* Expected;  // nullptr: no backup
    bool IsDaily;
  };
  // The steps depend on their order, since each name is chosen around the files the earlier steps
  // left. The plain name is taken first, then the stamp 090507, then the same stamp with _2 and
  // _3, as the clock stands still.
  const Step Steps[] = {
      {"first of the day", "proposals.db", true},
      {"daily check again the same day", nullptr, true},
      {"second", "proposals_090507.db", false},
      {"third in the same second", "proposals_090507_2.db", false},
      {"fourth in the same second", "proposals_090507_3.db", false},
  };
  for (const Step& S : Steps) {
    const std::optional<QString> Made = S.IsDaily ? backup::backup_if_needed_today(Db) : backup::create_backup(Db);
    if (S.Expected == nullptr) {
      EXPECT_FALSE(Made.has_value()) << S.What;
      continue;
    }
    ASSERT_TRUE(Made.has_value()) << S.What;
    EXPECT_EQ(*Made, today().filePath(QString::fromLatin1(S.Expected))) << S.What;
    EXPECT_EQ(backup::table_row_counts(*Made), backup::table_row_counts(Db)) << S.What;
  }
  // Every copy is still there: none was written over another.
  EXPECT_EQ(today_entries(), (QStringList{"proposals.db", "proposals_090507.db", "proposals_090507_2.db",
                                          "proposals_090507_3.db"}));
}

TEST_F(BackupTest, DailyCheckLooksForThisDatabasesNamePattern) {
  EXPECT_FALSE(backup::has_backed_up_today(Db));
  QDir().mkpath(today().path());
  EXPECT_FALSE(backup::has_backed_up_today(Db));  // an empty folder: an earlier copy failed
  // The contents are not a database, which shows that the check goes by file name alone. A stamped
  // name counts as much as the plain one, even with a time later than the clock's.
  put(today().filePath(QStringLiteral("grants.db")), "x");
  EXPECT_FALSE(backup::has_backed_up_today(Db));
  put(today().filePath(QStringLiteral("proposals_231500.db")), "x");
  EXPECT_TRUE(backup::has_backed_up_today(Db));
}

// The copy to put back when the database is damaged: the newest day's latest copy of this
// database, and none while no copy of it was kept (looked for without making any folder).
TEST_F(BackupTest, NewestBackupIsTheLatestCopyOfTheNewestDay) {
  const QString Root = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups"));
  const auto at = [&](const char* Relative) { return QDir(Root).filePath(QString::fromLatin1(Relative)); };
  struct Step {
    const char* What;
    const char* Put;       // a file put into the backups folder first; nullptr: none
    const char* Expected;  // nullptr: no backup
  };
  // Files pile up from step to step, so each expectation is the best of everything put so far. The
  // suffixes must compare as numbers: as text, _10 would sort before _2 and the tenth copy would
  // lose. The earlier stamp 091500 must not displace 101500 though it was written later.
  const Step Steps[] = {
      {"no backups folder", nullptr, nullptr},
      {"another database's copy", "2026-03-14/grants.db", nullptr},
      {"an interrupted copy", "2026-03-14/.proposals.db.partial", nullptr},
      {"a folder that is no day", "old/proposals.db", nullptr},
      {"an earlier day's copy", "2026-03-12/proposals.db", "2026-03-12/proposals.db"},
      {"a later day's first copy", "2026-03-13/proposals.db", "2026-03-13/proposals.db"},
      {"a later copy that day", "2026-03-13/proposals_101500.db", "2026-03-13/proposals_101500.db"},
      {"an earlier time stamp", "2026-03-13/proposals_091500.db", "2026-03-13/proposals_101500.db"},
      {"a second copy in that second", "2026-03-13/proposals_101500_2.db", "2026-03-13/proposals_101500_2.db"},
      {"a tenth copy in that second", "2026-03-13/proposals_101500_10.db", "2026-03-13/proposals_101500_10.db"},
      {"today's copy", "2026-03-14/proposals.db", "2026-03-14/proposals.db"},
  };
  for (const Step& S : Steps) {
    if (S.Put != nullptr) put(at(S.Put), "x");
    const std::optional<QString> Found = backup::newest_backup(Db);
    EXPECT_EQ(Found, S.Expected ? std::optional<QString>(at(S.Expected)) : std::nullopt) << S.What;
    // Applies to the first step alone, where nothing has been put yet: the lookup itself must not
    // create the folder.
    if (S.Put == nullptr) {
      EXPECT_FALSE(QFileInfo::exists(Root)) << S.What;
    }
  }
}

TEST_F(BackupTest, FailedCopyLeavesNothingThatPassesForTheDaysBackup) {
  // A copy interrupted earlier (the process was killed) and a source that is not a database.
  put(today().filePath(QStringLiteral(".proposals.db.partial")), "half a copy");
  // Both databases are called proposals.db, so they compete for the same backup name; a leftover
  // of the broken one would count as the good one's backup.
  const QString Good = Db;
  Db = write_file(QStringLiteral("broken/proposals.db"), QByteArray(4096, 'x'));
  EXPECT_THROW(backup::backup_if_needed_today(Db), db::DbError);
  // The partial file planted at the start must be gone too, not just whatever the failed copy
  // wrote.
  EXPECT_TRUE(today_entries().isEmpty()) << today_entries().join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(backup::has_backed_up_today(Good));

  const std::optional<QString> Made = backup::backup_if_needed_today(Good);
  ASSERT_TRUE(Made.has_value());
  EXPECT_EQ(QFileInfo(*Made).fileName(), QStringLiteral("proposals.db"));
  EXPECT_EQ(today_entries(), QStringList{QStringLiteral("proposals.db")});
}

TEST_F(BackupTest, CopyThatFailsVerificationIsDeleted) {
  // A write between the copy and the count: the copy no longer matches its source.
  db::Connection Writer(Db);
  // The hook runs after the pages are copied and before the rows are counted: the source then has
  // three proposals and the copy two.
  backup::set_after_copy_hook([&] { Writer.exec(QStringLiteral("INSERT INTO proposals (title) VALUES ('Late')")); });
  EXPECT_FALSE(backup::create_backup(Db).has_value());
  // The hook refers to Writer, a local of this test, so it is dropped while Writer still exists.
  backup::set_after_copy_hook({});
  EXPECT_TRUE(today().exists());
  EXPECT_TRUE(today_entries().isEmpty());
}

TEST_F(BackupTest, VerificationComparesIntegrityTablesAndRowCounts) {
  // Makes a faithful copy, then applies the change to the copy alone, so the source stays the same
  // for the next case. Both connections go out of scope before the caller verifies the file.
  const auto copy_with = [&](const QString& Name, const QString& Change) {
    const QString Copy = path(Name);
    db::Connection Source(Db);
    db::Connection Target(Copy);
    db::copy_database(Source, Target);
    if (!Change.isEmpty()) Target.exec(Change);
    return Copy;
  };
  struct Case {
    const char* Name;
    QString Change;
    bool Expected;
  };
  const Case Cases[] = {
      {"same", QString(), true},
      {"extra view only", QStringLiteral("CREATE VIEW more AS SELECT 1"), true},
      {"table missing", QStringLiteral("DROP TABLE \"odd \"\"name\""), false},
      {"extra table", QStringLiteral("CREATE TABLE notes (x)"), false},
      {"row missing", QStringLiteral("DELETE FROM proposals WHERE title = 'Water'"), false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(backup::verify_backup(Db, copy_with(QString::fromLatin1(C.Name) + ".db", C.Change)), C.Expected)
        << C.Name;
  }
  // An unreadable or absent copy has to give false rather than throw.
  EXPECT_FALSE(backup::verify_backup(Db, write_file(QStringLiteral("garbage.db"), QByteArray(4096, 'x'))));
  EXPECT_FALSE(backup::verify_backup(Db, path(QStringLiteral("missing.db"))));
}

TEST_F(BackupTest, MissingDatabaseMakesNoFolder) {
  EXPECT_FALSE(backup::backup_if_needed_today(path(QStringLiteral("none.db"))).has_value());
  EXPECT_FALSE(today().exists());
}

TEST_F(BackupTest, PruningKeepsFourteenNewestFoldersAndToday) {
  const QDir Root(backup::backups_dir());
  // 16 consecutive dates up to today, two names that sort above any date, and a loose file.
  for (int Day = 0; Day < 16; ++Day) {
    // Day 0 is 2026-03-14 and day 15 is 2026-02-27. Keeping fourteen leaves 2026-03-14 down to
    // 2026-03-01, so the two February folders go.
    put(Root.filePath(NOON.date().addDays(-Day).toString(Qt::ISODate) + QStringLiteral("/proposals.db")), "x");
  }
  put(Root.filePath(QStringLiteral("notes.txt")), "kept");
  backup::create_backup(Db);
  // Reversed name order puts the newest date first, as ISO dates sort by time when sorted as text.
  QStringList Folders = Root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
  ASSERT_EQ(Folders.size(), 14);
  EXPECT_EQ(Folders.front(), QStringLiteral("2026-03-14"));
  EXPECT_EQ(Folders.back(), QStringLiteral("2026-03-01"));
  EXPECT_TRUE(QFileInfo::exists(Root.filePath(QStringLiteral("notes.txt"))));

  // Fourteen folders that sort above today: today's folder still survives.
  for (const char* Name : {"2026-04-01", "2026-04-02", "2026-04-03", "2026-04-04", "2026-04-05", "2026-04-06",
                           "2026-04-07", "2026-04-08", "2026-04-09", "2026-04-10", "2026-04-11", "2026-04-12",
                           "2026-04-13", "zz-notes"}) {
    QDir().mkpath(Root.filePath(QString::fromLatin1(Name)));
  }
  backup::create_backup(Db);
  Folders = Root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
  // The fourteen folders just added plus today's make fifteen; 2026-03-13, the next newest, is
  // gone.
  EXPECT_EQ(Folders.size(), 15);
  EXPECT_TRUE(Folders.contains(QStringLiteral("2026-03-14")));
  EXPECT_FALSE(Folders.contains(QStringLiteral("2026-03-13")));
  EXPECT_TRUE(Folders.contains(QStringLiteral("zz-notes")));
}

TEST_F(BackupTest, FailedPruneIsLoggedAndTheVerifiedCopyCounts) {
  // Throws at the start of pruning, when the copy has already been verified, so the failure must
  // cost neither the copy nor its returned path.
  backup::set_before_prune_hook([] { throw OsError(QStringLiteral("Could not list the old backups"), EIO); });
  const std::optional<QString> Made = backup::create_backup(Db);
  ASSERT_TRUE(Made.has_value());
  EXPECT_TRUE(QFileInfo::exists(*Made));
  EXPECT_TRUE(backup::has_backed_up_today(Db));
  EXPECT_TRUE(crash_log().contains(QStringLiteral("] backup prune\nOsError: Could not list the old backups\n")));
  // The copy made above satisfies the daily check, and the earlier pruning failure is not reported
  // to the user as a problem.
  const backup::DailyBackupResult Again = backup::run_daily_backup(Db);
  EXPECT_EQ(Again.Result, backup::DailyBackupResult::AlreadyMade);
  EXPECT_TRUE(Again.Problem.isEmpty());
}

TEST_F(BackupTest, DailyBackupNeverStopsAndSaysWhatWentWrong) {
  struct Case {
    const char* Name;
    // Runs after the reset and just before the backup. It may change Db, which is why the texts
    // carry @DB@ and are filled in only afterwards.
    std::function<void()> Arrange;
    backup::DailyBackupResult::Outcome Expected;
    QString Problem;  // empty: none
    QString Logged;   // empty: nothing logged
  };
  const QString Backups = app_paths::data_dir_path() + QStringLiteral("/backups");
  const Case Cases[] = {
      {"first of the day", [] {}, backup::DailyBackupResult::Made, QString(), QString()},
      {"no database yet", [&] { Db = path(QStringLiteral("none.db")); }, backup::DailyBackupResult::NoDatabase,
       QString(), QString()},
      {"a file where the backups folder goes",
       [&] {
         QDir(Backups).removeRecursively();
         put(Backups, "not a folder");
       },
       backup::DailyBackupResult::Failed,
       QStringLiteral("Today's backup could not be written to ~/Quillora_Data/backups: File exists. A file is in the "
                      "way: move or rename it. Your data is unchanged; Quillora makes the backup at its next start."),
       QStringLiteral("] daily backup\nOsError: Could not create the folder ~/Quillora_Data/backups: File exists.")},
      {"a copy that does not match its database",
       [&] {
         backup::set_after_copy_hook(
             [this] { db::Connection(Db).exec(QStringLiteral("INSERT INTO proposals (title) VALUES ('Late')")); });
       },
       backup::DailyBackupResult::Unverified,
       QStringLiteral("Today's backup of @DB@ did not match the database when it was checked, so it was not kept. "
                      "Your data is unchanged; Quillora makes the backup at its next start."),
       QStringLiteral("] daily backup\nThe copy of @DB@ failed its verification and was deleted.\n")},
      // The copy is the database's own pages: a copy that fails its integrity check tells that
      // the database is damaged, and never that the data is unchanged.
      {"a database damaged in its pages",
       [&] { ASSERT_TRUE(test::overwrite_page(Db, test::root_page(Db, QStringLiteral("proposals")))); },
       backup::DailyBackupResult::Damaged,
       QStringLiteral("Today's backup found a fault in @DB@: the database file is damaged. Copy your text somewhere "
                      "safe, quit Quillora and put back a copy of the file from ~/Quillora_Data/backups."),
       QStringLiteral("] daily backup\nDbError: The database @DB@ is damaged and was left as it is")},
  };
  // The reset restores the path, not the contents. The damaged case overwrites a page of this very
  // file, so it has to stay last: a case after it would start from a broken database.
  const QString Original = Db;
  for (const Case& C : Cases) {
    Db = Original;
    // The backups path may be a plain file or a folder after the previous case; each of the two
    // calls deals with one of them.
    QFile::remove(Backups);
    QDir(Backups).removeRecursively();
    // Without a fresh log, an entry from an earlier case could satisfy or spoil the checks below.
    QFile::remove(crash_logger::LOG_FILE());
    C.Arrange();
    const backup::DailyBackupResult Result = backup::run_daily_backup(Db);
    backup::set_after_copy_hook({});
    EXPECT_EQ(Result.Result, C.Expected) << C.Name;
    EXPECT_EQ(Result.Path.has_value(), C.Expected == backup::DailyBackupResult::Made) << C.Name;
    // The message for the user shows the path through shown_path, while the log entry below is
    // expected to hold the full path.
    EXPECT_EQ(Result.Problem, QString(C.Problem).replace(QStringLiteral("@DB@"), shown_path(Db))) << C.Name;
    const QString Logged = QString(C.Logged).replace(QStringLiteral("@DB@"), Db);
    if (Logged.isEmpty()) {
      EXPECT_FALSE(crash_log().contains(QStringLiteral("daily backup"))) << C.Name;
    } else {
      EXPECT_TRUE(crash_log().contains(Logged)) << C.Name << "\n" << crash_log().toStdString();
    }
  }
  QFile::remove(Backups);
}

}  // namespace
}  // namespace qz
