#include "views/splash.h"
#include "core/qt_connect.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "core/backup.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/locale_service.h"
#include "migrations/upgrade.h"
#include "core/temp_work_folder.h"
#include "core/theme.h"
#include "migrations/runner.h"
#include "repositories/ngo_profile_repository.h"
#include "support/damaged_db.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaObject>
#include <QProcess>

#include <chrono>
#include <memory>

namespace qz {
namespace {

const QString OPENING = QStringLiteral("Opening database\u2026");
const QString MIGRATING = QStringLiteral("Applying migrations\u2026");
const QString PROFILES = QStringLiteral("Loading profiles\u2026");

TEST(SplashPictureTest, LogoOrFallback) {
  QTemporaryDir Dir;
  QImage Wide(100, 50, QImage::Format_ARGB32);
  Wide.fill(Qt::red);
  const QString WidePath = Dir.filePath(QStringLiteral("wide.png"));
  ASSERT_TRUE(Wide.save(WidePath));
  const QString NotAPicture = Dir.filePath(QStringLiteral("logo.png"));
  QFile F(NotAPicture);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("not a picture");
  F.close();

  EXPECT_EQ(splash::splash_pixmap(WidePath).size(), QSize(480, 240));
  for (const QString& Missing : {NotAPicture, Dir.filePath(QStringLiteral("none.png"))}) {
    const QImage Fallback = splash::splash_pixmap(Missing).toImage();
    EXPECT_EQ(Fallback.size(), QSize(480, 260));
    EXPECT_EQ(Fallback.pixelColor(240, 130), QColor(theme::COLORS().at(QStringLiteral("hero"))));
  }
  // The shipped logo is found beside the program or in the source tree.
  EXPECT_EQ(splash::splash_pixmap().width(), 480);
  EXPECT_EQ(splash::status_text(QStringLiteral("Ready")), QStringLiteral("Quillora - Scrivanta v1.0.0\nReady"));
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(app_paths::data_dir_path()).removeRecursively();
    locale_service::reset_shared_instance();
    // The region lookup goes to a stand-in, never to the network.
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
    Server.route("GET", "/geo", test::StandInReply::json(R"({"country": "KE"})"));
  }
  void TearDown() override {
    splash::set_profile_step({});
    splash::set_database_check_budget(std::nullopt);
    migrations::set_backup_function({});
    backup::set_after_copy_hook({});
    backup::set_clock({});
    locale_service::reset_shared_instance();
    QFile::remove(backups_path());
  }

  struct Outcome {
    QStringList Steps;
    int Finished = 0;
    QStringList Warnings;
    QStringList Failures;
    QStringList Problems;
    bool IsLogged = false;
  };
  static Outcome run_worker() {
    Outcome Out;
    StartupPipelineWorker Worker;
    qz::connect(&Worker, &StartupPipelineWorker::StepStarted, &Worker, [&](const QString& S) { Out.Steps << S; }, Qt::DirectConnection);
    qz::connect(&Worker, &StartupPipelineWorker::Finished, &Worker, [&](const QStringList& W) {
      ++Out.Finished;
      Out.Warnings = W;
    }, Qt::DirectConnection);
    qz::connect(&Worker, &StartupPipelineWorker::Failed, &Worker, [&](const QString& E, const QString& Problem, bool IsLogged) {
      Out.Failures << E;
      Out.Problems << Problem;
      Out.IsLogged = IsLogged;
    }, Qt::DirectConnection);
    Worker.run();
    return Out;
  }
  static QString backups_path() { return QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups")); }
  // A file where the backups folder goes: no copy can be written there.
  static void block_backups() {
    QDir(backups_path()).removeRecursively();
    QFile F(backups_path());
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  static QString db_path() { return AppConfig::load().db_path; }
  static QString crash_log() {
    QFile F(crash_logger::LOG_FILE());
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
  }

  test::StandInServer Server;
  test::ScopedEnv Env;
};

// Whether any organisation has a profile row, looked at without creating anything.
bool has_profile_row(const QString& Db) {
  try {
    db::Connection Conn(Db);
    if (!Conn.table_exists(QStringLiteral("ngo_profiles"))) return false;
    db::Statement S = Conn.prepare(QStringLiteral("SELECT COUNT(*) FROM ngo_profiles"));
    return S.step() && S.value_at(0).toInt() > 0;
  } catch (const db::DbError&) {
    return false;
  }
}

TEST_F(PipelineTest, StepsInOrderThenFinished) {
  const Outcome Out = run_worker();
  EXPECT_EQ(Out.Steps, (QStringList{OPENING, MIGRATING, PROFILES, QStringLiteral("Ready")}));
  EXPECT_EQ(Out.Finished, 1);
  EXPECT_TRUE(Out.Warnings.isEmpty());
  EXPECT_TRUE(Out.Failures.isEmpty());
  EXPECT_EQ(runner::current_revision(db_path()), runner::head_revision());
  EXPECT_TRUE(NGOProfileRepository(db_path()).get_by_organization(QStringLiteral("default")).has_value());
  // The region was unsettled: guessed and adopted.
  EXPECT_EQ(AppConfig::load().region_source, QStringLiteral("detected"));
  EXPECT_EQ(AppConfig::load().currency_territory, QStringLiteral("KE"));
}

TEST_F(PipelineTest, SettledRegionOrFailedLookupIsSilent) {
  struct Case {
    const char* Source;
    test::StandInReply Reply;
    std::size_t ExpectedLookups;
    const char* ExpectedSource;
  };
  const Case Cases[] = {
      {"user", test::StandInReply::json(R"({"country": "KE"})"), 0, "user"},
      {"detected", test::StandInReply::json(R"({"country": "KE"})"), 0, "detected"},
      {"default", test::StandInReply::json("{}", 500), 1, "default"},
  };
  for (const Case& C : Cases) {
    locale_service::reset_shared_instance();
    AppConfig Config = AppConfig::load();
    Config.region_source = QString::fromLatin1(C.Source);
    Config.save();
    Server.clear_requests();
    Server.route("GET", "/geo", C.Reply);
    const Outcome Out = run_worker();
    EXPECT_EQ(Out.Finished, 1) << C.Source;
    EXPECT_EQ(Server.requests().size(), C.ExpectedLookups) << C.Source;
    EXPECT_EQ(AppConfig::load().region_source, QString::fromLatin1(C.ExpectedSource)) << C.Source;
  }
}

// The failure carries the error's own words for the details pane; the crash log files it under
// its type.
TEST_F(PipelineTest, FailuresEndInFailedWithTheirMessage) {
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
    QString Kind;
    QString ExpectedFailure;
    QString LastStep;
  };
  const QString Db = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("proposals.db"));
  const Case Cases[] = {
      {"corrupt database",
       [&] {
         QDir().mkpath(app_paths::data_dir_path());
         QFile F(Db);
         ASSERT_TRUE(F.open(QIODevice::WriteOnly));
         F.write(QByteArray(8192, '\x5a'));
       },
       QStringLiteral("DbError"),
       QStringLiteral("The database ") + Db +
           QStringLiteral(" is damaged and was left as it is (quick_check: file is not a database)"),
       OPENING},
      {"mandatory backup fails",
       [&] {
         QDir().mkpath(app_paths::data_dir_path());
         db::Connection(Db).exec(QStringLiteral("CREATE TABLE notes (x)"));
         migrations::set_backup_function([](const QString&) { return std::nullopt; });
       },
       QStringLiteral("MigrationBackupFailedError"),
       QStringLiteral("Could not create/verify a safety backup of ") + Db + QStringLiteral(" -- migration aborted."),
       MIGRATING},
      {"profile store fails",
       [&] {
         splash::set_profile_step(
             [](const QString&) { throw db::DbError(QStringLiteral("no such table: ngo_profiles"), 1); });
       },
       QStringLiteral("DbError"), QStringLiteral("no such table: ngo_profiles"), PROFILES},
      {"a standard library error",
       [&] { splash::set_profile_step([](const QString&) { throw std::runtime_error("out of file handles"); }); },
       QStringLiteral("std::runtime_error"), QStringLiteral("out of file handles"), PROFILES},
      // Unlike the daily copy, the safety copy before pending revisions stops the start.
      {"no folder for the safety copy",
       [&] {
         QDir().mkpath(app_paths::data_dir_path());
         db::Connection(Db).exec(QStringLiteral("CREATE TABLE notes (x)"));
         block_backups();
       },
       QStringLiteral("OsError"),
       QStringLiteral("Could not create the folder ~/Quillora_Data/backups: File exists. A file is in the "
                      "way: move or rename it."),
       MIGRATING},
  };
  for (const Case& C : Cases) {
    QDir(app_paths::data_dir_path()).removeRecursively();
    C.Arrange();
    const Outcome Out = run_worker();
    EXPECT_EQ(Out.Failures, QStringList{C.ExpectedFailure}) << C.Name;
    EXPECT_EQ(Out.Finished, 0) << C.Name;
    EXPECT_EQ(Out.Steps.last(), C.LastStep) << C.Name;
    EXPECT_FALSE(has_profile_row(Db)) << C.Name;
    EXPECT_TRUE(crash_log().contains(QStringLiteral("] startup\n") + C.Kind + QStringLiteral(": ") + C.ExpectedFailure +
                                     QLatin1Char('\n')))
        << C.Name;
    EXPECT_TRUE(Out.IsLogged) << C.Name;
    migrations::set_backup_function({});
    splash::set_profile_step({});
  }
}

// A database whose first page and schema are sound but one of whose index or data pages is
// garbage: the start stops before anything writes to it, on the first start of a day (which
// would take the daily backup first) as on a later one, leaves the file and the files beside it
// exactly as they were, and tells the user to put back a copy from the backups folder, or, on
// the first day, when no copy was kept yet, to set the file aside and start with an empty one.
TEST_F(PipelineTest, ADatabaseDamagedInItsPagesIsRefusedUntouched) {
  enum class Kept { Never, OnAnEarlierDay, Today };
  const QString PutBack = QStringLiteral(
      "Quillora did not open ~/Quillora_Data/proposals.db: the database file is damaged, and it was left as it is. "
      "To go on, put back a copy from ~/Quillora_Data/backups: move proposals.db out of ~/Quillora_Data, copy the "
      "newest backup into its place (each dated folder holds that day's copies) under the name proposals.db, then "
      "start Quillora again.");
  const QString SetAside = QStringLiteral(
      "Quillora did not open ~/Quillora_Data/proposals.db: the database file is damaged, and it was left as it is. "
      "There is no backup of it in ~/Quillora_Data/backups to put back yet. To start again with an empty database, "
      "move proposals.db out of ~/Quillora_Data to a safe place and keep it (what it holds may still be recovered), "
      "then start Quillora again.");
  struct Case {
    const char* Name;
    const char* Page;
    Kept Backup;
    QString Problem;
  };
  const Case Cases[] = {
      {"an index page, the first day's first start", "notes_by_body", Kept::Never, SetAside},
      {"a data page, the first day's first start", "notes", Kept::Never, SetAside},
      {"a data page, a later day's first start", "notes", Kept::OnAnEarlierDay, PutBack},
      {"a data page, a later start", "notes", Kept::Today, PutBack},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QDir(app_paths::data_dir_path()).removeRecursively();
    ASSERT_EQ(run_worker().Finished, 1);  // the first start: a new database at the newest revision
    const QString Db = db_path();
    test::add_notes(Db);
    QDir(backups_path()).removeRecursively();
    if (C.Backup == Kept::OnAnEarlierDay) {
      backup::set_clock([] { return QDateTime::currentDateTime().addDays(-3); });
      const bool IsKept = backup::backup_if_needed_today(Db).has_value();
      backup::set_clock({});
      ASSERT_TRUE(IsKept);
    }
    if (C.Backup == Kept::Today) {
      ASSERT_TRUE(backup::backup_if_needed_today(Db).has_value());
    }
    const QStringList BackupsBefore = QDir(backups_path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_TRUE(test::overwrite_page(Db, test::root_page(Db, QLatin1String(C.Page))));
    const test::FileState Before = test::file_state(Db);
    ASSERT_FALSE(Before.Wal.has_value());
    QFile::remove(crash_logger::LOG_FILE());

    const Outcome Out = run_worker();
    EXPECT_EQ(Out.Finished, 0);
    ASSERT_EQ(Out.Failures.size(), 1);
    EXPECT_TRUE(Out.Failures[0].startsWith(QStringLiteral("The database ") + Db +
                                           QStringLiteral(" is damaged and was left as it is (quick_check: ")))
        << Out.Failures[0].toStdString();
    EXPECT_EQ(Out.Steps.last(), OPENING) << "stopped before the step that takes the backup and upgrades";
    EXPECT_TRUE(Out.Warnings.isEmpty());
    EXPECT_EQ(Out.Problems, QStringList{C.Problem});
    EXPECT_TRUE(test::file_state(Db) == Before) << "the refused file, its -wal and its -shm are as they were";
    EXPECT_EQ(QDir(backups_path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), BackupsBefore)
        << "no backup of the damaged file";
    EXPECT_TRUE(crash_log().contains(QStringLiteral("] startup\nDbError: ") + Out.Failures[0] + QLatin1Char('\n')));
  }
}

// Another program holds the database: one that keeps it for itself, so that nothing else even
// reads it, or one with a write transaction open, as a database viewer's shell leaves it after
// "BEGIN EXCLUSIVE;". Either way the start says so and what to do, on the first start of a day
// (which takes the daily backup first) as on a later one.
TEST_F(PipelineTest, ADatabaseThatAnotherProgramHoldsSaysWhatToDo) {
  struct Case {
    const char* Name;
    const char* Hold;
    const char* Release;
    bool IsBackedUpToday;
  };
  const Case Cases[] = {
      {"held for itself", "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT",
       "PRAGMA locking_mode = NORMAL; SELECT COUNT(*) FROM sqlite_master", true},
      {"a write transaction kept open, a later start", "BEGIN EXCLUSIVE", "ROLLBACK", true},
      {"a write transaction kept open, the day's first start", "BEGIN EXCLUSIVE", "ROLLBACK", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QDir(app_paths::data_dir_path()).removeRecursively();
    ASSERT_EQ(run_worker().Finished, 1);
    if (!C.IsBackedUpToday) QDir(backups_path()).removeRecursively();
    db::Connection Other(db_path());
    Other.exec(QString::fromLatin1(C.Hold));
    const Outcome Out = run_worker();
    Other.exec(QString::fromLatin1(C.Release));
    EXPECT_EQ(Out.Finished, 0);
    ASSERT_EQ(Out.Failures.size(), 1);
    EXPECT_EQ(Out.Failures[0], QStringLiteral("database is locked"));
    EXPECT_EQ(Out.Problems, QStringList{QStringLiteral(
                                "Quillora could not open ~/Quillora_Data/proposals.db: another program is using the "
                                "database. Close the program that has it open (a database viewer, or a backup or sync "
                                "tool), then start Quillora again.")});
  }
}

// The start's connections wait a moment for a held file, not the stores' five seconds: the box
// that says another program has the database comes at once. Read from the connection itself, on
// the pipeline's own thread.
TEST_F(PipelineTest, TheStartWaitsOnlyAMomentForAHeldDatabase) {
  ASSERT_EQ(run_worker().Finished, 1);
  std::optional<int> WaitMs;
  splash::set_profile_step([&WaitMs](const QString& DbPath) {
    db::Connection Conn(DbPath);
    db::Statement S = Conn.prepare(QStringLiteral("PRAGMA busy_timeout"));
    if (S.step()) WaitMs = S.value_at(0).toInt();
  });
  const Outcome Out = run_worker();
  EXPECT_EQ(Out.Finished, 1) << Out.Failures.join(QLatin1Char(' ')).toStdString();
  ASSERT_TRUE(WaitMs.has_value());
  EXPECT_EQ(*WaitMs, splash::STARTUP_BUSY_TIMEOUT_MS);
  EXPECT_LE(splash::STARTUP_BUSY_TIMEOUT_MS, 1000);
  db::Connection Later(db_path());
  db::Statement S = Later.prepare(QStringLiteral("PRAGMA busy_timeout"));
  ASSERT_TRUE(S.step());
  EXPECT_EQ(S.value_at(0).toInt(), db::OpenOptions{}.BusyTimeoutMs) << "the limit ends with the pipeline";
}

// A run that ended before its work did (a crash during a conversion) left a work folder with a
// copy of a document in the temporary folder: the next start removes it, and leaves the folder of
// a copy that still runs.
TEST_F(PipelineTest, TheStartRemovesTheWorkFoldersAnEndedRunLeft) {
  QProcess Done;
  Done.start(QStringLiteral("/bin/true"), {});
  ASSERT_TRUE(Done.waitForStarted(30000));
  const QString Ended = QString::number(Done.processId());
  ASSERT_TRUE(Done.waitForFinished(30000));
  const QString Left = QDir(QDir::tempPath()).filePath(QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Ab12Cd"));
  ASSERT_TRUE(QDir().mkpath(Left));
  QFile Copy(QDir(Left).filePath(QStringLiteral("call.doc")));
  ASSERT_TRUE(Copy.open(QIODevice::WriteOnly));
  Copy.close();
  const auto InUse = temp_work_folder::WorkFolder::make(temp_work_folder::DOC_CONVERSION_PREFIX, QString());

  const Outcome Out = run_worker();
  EXPECT_EQ(Out.Finished, 1) << Out.Failures.join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(QFileInfo::exists(Left));
  EXPECT_TRUE(QFileInfo(InUse->path()).isDir());
}

// A check that runs out of its time says nothing is known: the start goes on, and the log says
// the file was used unchecked.
TEST_F(PipelineTest, ADatabaseCheckThatRunsOutOfTimeIsLoggedAndTheStartGoesOn) {
  ASSERT_EQ(run_worker().Finished, 1);
  test::add_notes(db_path(), 2000);
  splash::set_database_check_budget(std::chrono::milliseconds(0));
  const Outcome Out = run_worker();
  EXPECT_EQ(Out.Finished, 1) << Out.Failures.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(crash_log().contains(QStringLiteral("] startup database check\nThe check of ") + db_path() +
                                   QStringLiteral(" did not end within 0 ms; the database is used unchecked.")))
      << crash_log().toStdString();
}

TEST_F(PipelineTest, ADailyBackupThatFailsIsAWarningAndTheStartGoesOn) {
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
    QString Warning;
  };
  const Case Cases[] = {
      {"backups cannot be written", [] { block_backups(); },
       QStringLiteral("Today's backup could not be written to ~/Quillora_Data/backups: File exists. A file is in the "
                      "way: move or rename it. Your data is unchanged; Quillora makes the backup at its next start.")},
      {"the copy fails its check",
       [] {
         backup::set_after_copy_hook([] {
           db::Connection(db_path()).exec(QStringLiteral("CREATE TABLE late_notes (x)"));
         });
       },
       QStringLiteral("Today's backup of ~/Quillora_Data/proposals.db did not match the database when it was checked, "
                      "so it was not kept. Your data is unchanged; Quillora makes the backup at its next start.")},
  };
  for (const Case& C : Cases) {
    QDir(app_paths::data_dir_path()).removeRecursively();
    ASSERT_EQ(run_worker().Finished, 1);  // the first start: a new database, nothing to copy yet
    QDir(backups_path()).removeRecursively();
    C.Arrange();
    const Outcome Out = run_worker();
    backup::set_after_copy_hook({});
    EXPECT_EQ(Out.Finished, 1) << C.Name;
    EXPECT_TRUE(Out.Failures.isEmpty()) << C.Name << Out.Failures.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Out.Warnings, QStringList{C.Warning}) << C.Name << ": " << Out.Warnings.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Out.Steps.last(), QStringLiteral("Ready")) << C.Name;
    EXPECT_TRUE(crash_log().contains(QStringLiteral("] daily backup\n"))) << C.Name;
    QFile::remove(backups_path());
  }
}

TEST_F(PipelineTest, SplashShownFromTheEventLoopHandlesNoOtherEventInside) {
  // As the program does it: built, shown and started by a step of the running event loop.
  // Whatever else waits in the queue runs after that step, never from inside it.
  bool HasRun = false;
  bool HadRunInside = true;
  int Finished = 0;
  std::unique_ptr<StartupSplashScreen> Splash;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { HasRun = true; }, Qt::QueuedConnection);
        Splash = std::make_unique<StartupSplashScreen>();
        qz::connect(Splash.get(), &StartupSplashScreen::Finished, Splash.get(), [&] {
          ++Finished;
          QCoreApplication::quit();
        }, Qt::DirectConnection);
        Splash->show();
        Splash->start();
        HadRunInside = HasRun;
      },
      Qt::QueuedConnection);
  QCoreApplication::exec();
  EXPECT_FALSE(HadRunInside);
  EXPECT_TRUE(HasRun);
  EXPECT_EQ(Finished, 1);
  EXPECT_EQ(Splash->status(), splash::status_text(QStringLiteral("Ready")));
}

// Run with --gtest_also_run_disabled_tests; writes splash.png into QZ_SCREENSHOT_DIR.
TEST_F(PipelineTest, DISABLED_Screenshot) {
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  StartupSplashScreen Splash;
  Splash.show();
  test::spin(60);
  ASSERT_TRUE(Splash.grab().save(Folder.filePath(QStringLiteral("splash.png"))));
  std::printf("screenshots: %s\n", Folder.absolutePath().toLocal8Bit().constData());
}

TEST_F(PipelineTest, SplashShowsEachStepAndReportsAfterItsThreadEnded) {
  StartupSplashScreen Splash;
  EXPECT_EQ(Splash.status(), splash::status_text(QStringLiteral("Starting\u2026")));
  QStringList Messages;
  bool WasRunningAtReport = true;
  int Finished = 0;
  qz::connect(&Splash, &StartupSplashScreen::StatusChanged, &Splash, [&](const QString& M) { Messages << M; }, Qt::DirectConnection);
  qz::connect(&Splash, &StartupSplashScreen::Finished, &Splash, [&](const QStringList&) {
    ++Finished;
    WasRunningAtReport = Splash.is_pipeline_running();
  }, Qt::DirectConnection);
  Splash.start();
  ASSERT_TRUE(test::wait_until([&] { return Finished == 1; }, 10000));
  EXPECT_FALSE(WasRunningAtReport);
  EXPECT_EQ(Messages, (QStringList{splash::status_text(OPENING), splash::status_text(MIGRATING),
                                   splash::status_text(PROFILES), splash::status_text(QStringLiteral("Ready"))}));
}

}  // namespace
}  // namespace qz
