#include "migrations/upgrade.h"

#include "core/app_paths.h"
#include "core/backup.h"
#include "core/db.h"
#include "migrations/runner.h"
#include "repositories/schema_sql.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qz {
namespace {

class MigrationsAtStartTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    QDir(app_paths::data_dir_path()).removeRecursively();
    // Every pre-upgrade copy goes through the real backup; the calls are counted.
    migrations::set_backup_function([this](const QString& Path) {
      ++Backups;
      return backup::create_backup(Path);
    });
  }
  void TearDown() override { migrations::set_backup_function({}); }

  // A database whose tables a store created itself: it records no revision.
  QString store_database() {
    const QString Path = path(QStringLiteral("data/proposals.db"));
    QDir().mkpath(path(QStringLiteral("data")));
    db::Connection Conn(Path);
    schema_sql::create_ngo_profile_store_schema(Conn);
    return Path;
  }

  int Backups = 0;
};

TEST_F(MigrationsAtStartTest, NewFileGetsTheWholeChainWithoutBackup) {
  const QString Db = path(QStringLiteral("fresh/nested/proposals.db"));
  migrations::run_migrations(Db);
  EXPECT_EQ(runner::current_revision(Db), runner::head_revision());
  EXPECT_EQ(Backups, 0);
}

TEST_F(MigrationsAtStartTest, PendingRevisionsAreUpgradedBehindAVerifiedCopy) {
  struct Case {
    const char* Name;
    std::optional<QString> Recorded;  // none: the stores' own tables only
  };
  const Case Cases[] = {{"no recorded revision", std::nullopt}, {"an older revision", QStringLiteral("9625fa0ab9ea")}};
  for (const Case& C : Cases) {
    QDir(app_paths::data_dir_path()).removeRecursively();
    QFile::remove(path(QStringLiteral("data/proposals.db")));
    QString Db = path(QStringLiteral("data/proposals.db"));
    if (C.Recorded) {
      QDir().mkpath(path(QStringLiteral("data")));
      MigrationRunner(RunnerConfig::for_database(Db)).upgrade(*C.Recorded);
    } else {
      Db = store_database();
    }
    Backups = 0;
    migrations::run_migrations(Db);
    EXPECT_EQ(Backups, 1) << C.Name;
    EXPECT_EQ(runner::current_revision(Db), runner::head_revision()) << C.Name;
    // The copy was taken before the upgrade: it still records what the file recorded.
    const QStringList Copies = QDir(backup::backups_dir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(Copies.size(), 1) << C.Name;
    const QString Copy = QDir(QDir(backup::backups_dir()).filePath(Copies.front())).filePath(QStringLiteral("proposals.db"));
    EXPECT_EQ(runner::current_revision(Copy), C.Recorded) << C.Name;
  }
}

TEST_F(MigrationsAtStartTest, FailedBackupStopsBeforeTheRunner) {
  const QString Db = store_database();
  const QByteArray Before = read_file(Db);
  migrations::set_backup_function([](const QString&) { return std::nullopt; });
  try {
    migrations::run_migrations(Db);
    FAIL() << "no error";
  } catch (const MigrationBackupFailedError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("Could not create/verify a safety backup of ") + Db +
                               QStringLiteral(" -- migration aborted."));
    EXPECT_EQ(E.kind(), QStringLiteral("MigrationBackupFailedError"));
  }
  EXPECT_EQ(read_file(Db), Before);
  EXPECT_FALSE(runner::current_revision(Db).has_value());
}

TEST_F(MigrationsAtStartTest, DatabaseAtHeadIsLeftAsItIs) {
  const QString Db = path(QStringLiteral("proposals.db"));
  migrations::run_migrations(Db);
  migrations::run_migrations(Db);
  EXPECT_EQ(Backups, 0);
  EXPECT_EQ(runner::current_revision(Db), runner::head_revision());
}

}  // namespace
}  // namespace qz
