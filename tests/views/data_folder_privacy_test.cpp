// The data folder holds every proposal, the profile and the account's password and recovery
// hashes: it and all that the program makes in it are owner-only, whatever the session's
// file-creation mask, and a folder an earlier version left open is closed at start-up.
#include "core/config.h"
#include "core/app_paths.h"
#include "core/backup.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "services/net/secure_storage.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "views/splash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace qz {
namespace {

mode_t mode_of(const QString& Path) {
  struct stat St {};
  if (::lstat(QFile::encodeName(Path).constData(), &St) != 0) return 0;
  return St.st_mode;
}

class DataFolderPrivacyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mask a desktop session usually has: files 0644, folders 0755 unless the program says otherwise.
    Saved = ::umask(022);
    QDir(app_paths::data_dir_path()).removeRecursively();
    app_paths::reset_legacy_move_decision();
    locale_service::reset_shared_instance();
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
    Server.route("GET", "/geo", test::StandInReply::json(R"({"country": "KE"})"));
  }
  void TearDown() override {
    crash_logger::reset_segfault_handler();
    locale_service::reset_shared_instance();
    ::umask(Saved);
  }

  static QStringList pipeline_failures() {
    QStringList Failures;
    StartupPipelineWorker Worker;
    qz::connect(
        &Worker, &StartupPipelineWorker::Failed, &Worker, [&](const QString& E, const QString&, bool) { Failures << E; },
        Qt::DirectConnection);
    Worker.run();
    return Failures;
  }

  // Every entry below the data folder (and the folder itself) whose mode gives group or others
  // any right, with that mode.
  static QStringList open_entries() {
    QStringList Open;
    const QString Root = app_paths::data_dir_path();
    QStringList Paths{Root};
    QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (It.hasNext()) Paths << It.next();
    for (const QString& Path : Paths) {
      const mode_t Mode = mode_of(Path);
      if (S_ISLNK(Mode)) continue;
      const mode_t Expected = S_ISDIR(Mode) ? 0700 : 0600;
      if ((Mode & 0777) != Expected) Open << QStringLiteral("%1 %2").arg(Path).arg(Mode & 0777, 4, 8, QLatin1Char('0'));
    }
    return Open;
  }

  mode_t Saved = 022;
  test::StandInServer Server;
  test::ScopedEnv Env;
};

TEST_F(DataFolderPrivacyTest, AStartAndItsFirstWritesMakeOnlyOwnerOnlyFolderAndFiles) {
  // As main does, then the splash pipeline twice (the second start makes the day's backup), and
  // each other writer of the folder once.
  app_paths::keep_new_files_private();
  ASSERT_TRUE(app_paths::check_data_dir().IsUsable);
  const app_paths::DataDirLock Lock = app_paths::lock_data_dir();
  ASSERT_TRUE(Lock.is_held());
  crash_logger::install_segfault_handler();
  ASSERT_EQ(pipeline_failures(), QStringList());
  ASSERT_EQ(pipeline_failures(), QStringList());
  AppConfig Config = AppConfig::load();
  Config.auto_save = !Config.auto_save;
  Config.save();
  ASSERT_TRUE(log_exception(QStringLiteral("privacy test"), QStringLiteral("an entry\n")));
  SecureStorage().add_sensitive_field(QStringLiteral("donor"), QStringLiteral("secret"));
  // An open connection keeps the write-ahead log and its index beside the database.
  db::Connection Open(AppConfig::load().db_path);
  Open.run(QStringLiteral("CREATE TABLE IF NOT EXISTS privacy_probe (x)"));

  const QString Data = app_paths::data_dir_path();
  for (const char* Name : {"config.json", "proposals.db", "proposals.db-wal", "proposals.db-shm", "secure_data.enc",
                           "storage.key", "quillora.lock", "logs/crash.log", "logs/segfault.log"}) {
    EXPECT_TRUE(QFile::exists(QDir(Data).filePath(QString::fromLatin1(Name)))) << Name;
  }
  EXPECT_FALSE(QDir(Data + "/backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "a day's backup";
  EXPECT_EQ(open_entries(), QStringList());
}

TEST_F(DataFolderPrivacyTest, AFolderLeftOpenIsClosedAtStartAndLinksAreLeftAlone) {
  // What an earlier version made under the session's mask.
  const QString Data = app_paths::data_dir_path();
  ASSERT_TRUE(QDir().mkpath(Data + "/backups/2026-01-01"));
  for (const char* Name : {"proposals.db", "config.json", "backups/2026-01-01/proposals_1.db", "logs.txt"}) {
    QFile F(QDir(Data).filePath(QString::fromLatin1(Name)));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  QTemporaryDir Outside;
  const QString Shared = Outside.filePath(QStringLiteral("shared.txt"));
  {
    QFile F(Shared);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(Shared, Data + "/shared-link"));
  ASSERT_EQ(mode_of(Data) & 0777, 0755u);
  ASSERT_EQ(mode_of(Data + "/config.json") & 0777, 0644u);

  app_paths::keep_new_files_private();
  ASSERT_TRUE(app_paths::check_data_dir().IsUsable);
  const app_paths::DataDirLock Lock = app_paths::lock_data_dir();
  ASSERT_TRUE(Lock.is_held());
  EXPECT_EQ(open_entries(), QStringList());
  EXPECT_EQ(mode_of(Shared) & 0777, 0644u) << "a link's target outside the folder is not the program's to change";
}

// A data folder that is a link the user made (to another disk or a synced folder) is closed at its
// target; a link inside it is still neither changed nor followed.
TEST_F(DataFolderPrivacyTest, AFolderThatIsALinkIsClosedAtItsTargetAndLinksInsideAreLeftAlone) {
  QTemporaryDir Elsewhere;
  const QString Target = Elsewhere.filePath(QStringLiteral("Quillora_Data on another disk"));
  ASSERT_TRUE(QDir().mkpath(Target + "/logs"));
  ASSERT_EQ(::chmod(QFile::encodeName(Target).constData(), 0755), 0);
  for (const char* Name : {"proposals.db", "storage.key", "secure_data.enc", "logs/crash.log"}) {
    QFile F(QDir(Target).filePath(QString::fromLatin1(Name)));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  const QString Shared = Elsewhere.filePath(QStringLiteral("shared.txt"));
  {
    QFile F(Shared);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(Shared, Target + "/shared-link"));
  const QString Data = app_paths::data_dir_path();
  // The link goes whatever the checks find, so the next test starts without it.
  const auto Cleanup = qScopeGuard([&Data] { QFile::remove(Data); });
  ASSERT_TRUE(QFile::link(Target, Data));
  ASSERT_EQ(mode_of(Target + "/storage.key") & 0777, 0644u);

  app_paths::keep_new_files_private();
  ASSERT_TRUE(app_paths::check_data_dir().IsUsable);
  const app_paths::DataDirLock Lock = app_paths::lock_data_dir();
  ASSERT_TRUE(Lock.is_held());
  EXPECT_TRUE(S_ISLNK(mode_of(Data))) << "the user's link stays a link";
  EXPECT_EQ(mode_of(Target) & 0777, 0700u);
  EXPECT_EQ(open_entries(), QStringList());
  for (const char* Name : {"proposals.db", "storage.key", "secure_data.enc", "logs/crash.log", "quillora.lock"}) {
    EXPECT_EQ(mode_of(QDir(Target).filePath(QString::fromLatin1(Name))) & 0777, 0600u) << Name;
  }
  EXPECT_EQ(mode_of(Target + "/logs") & 0777, 0700u);
  EXPECT_EQ(mode_of(Shared) & 0777, 0644u) << "a link's target outside the folder is not the program's to change";
}

}  // namespace
}  // namespace qz
