/*
 * Exercises how the program finds, creates, moves, checks and locks its data folder, using real
 * files under the home folder and child processes. The decision about moving the former folder,
 * the rename function and the HOME variable are shared by the whole process, so the fixture and
 * the tests put them back. The path tests arrange the disk, ask app_paths for a folder and then
 * compare both the answer and what is left on disk. The lock tests build on the same fixture and
 * set this process against a holder program, or against lock files written by hand. In both groups
 * the order matters: the disk must be arranged before the first call that settles which folder is
 * in use.
 */
#include "core/config.h"
#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "support/locked_folder.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <functional>
#include <optional>
#include <system_error>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qz {
namespace {

// Each test starts as a fresh process would: no folders, no move decided yet.
class AppPathsTest : public ::testing::Test {
 protected:
  // Leaves neither folder on disk and no remembered decision, so the first app_paths call in a
  // test decides from what that test arranged.
  void SetUp() override {
    QDir(current()).removeRecursively();
    QDir(former()).removeRecursively();
    // removeRecursively does nothing when the path is a plain file, which some tests put in a
    // folder's place, so each name is also removed as a file.
    QFile::remove(current());
    QFile::remove(former());
    app_paths::reset_legacy_move_decision();
  }
  // Runs after a failed assertion too, so a test that stops while busy_rename is installed does
  // not pass it on to the next one.
  void TearDown() override {
    app_paths::set_rename_function(nullptr);
    app_paths::reset_legacy_move_decision();
  }
  // Worked out from HOME at each call, so a test that changes HOME would also change what this
  // returns.
  static QString current() { return QDir::home().filePath(QStringLiteral("Quillora_Data")); }
  static QString former() { return QDir::home().filePath(QStringLiteral("Tarnwell_Data")); }
  // A failed open ends only this function, not the calling test. The file is closed on return, so
  // its one byte is on disk before the caller goes on.
  static void touch(const QString& Path) {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("x");
  }
};

// Asking for the path must have no side effect; only data_dir() makes the folder. The existence
// check therefore has to come between the two calls.
TEST_F(AppPathsTest, PathComposesWithoutCreatingAndDataDirCreates) {
  EXPECT_EQ(app_paths::data_dir_path(), current());
  EXPECT_FALSE(QFileInfo::exists(current()));
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo(current()).isDir());
  EXPECT_EQ(app_paths::legacy_data_dir_paths(), QStringList{former()});
}

// The logs subfolder and the database stand for the user's contents. data_dir() triggers the move
// by itself, with no separate migrate call before it.
TEST_F(AppPathsTest, FormerFolderIsMovedOnceWithItsContents) {
  QDir().mkpath(former() + "/logs");
  touch(former() + "/proposals.db");
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo::exists(current() + "/proposals.db"));
  EXPECT_FALSE(QFileInfo::exists(former()));
  // Later calls answer from memory, even when the disk changed meanwhile.
  QDir().mkpath(former());
  // The remembered answer is the folder that was moved from, and the freshly made former folder is
  // not moved a second time.
  EXPECT_EQ(app_paths::migrate_legacy_data_dir(), std::optional<QString>(former()));
  EXPECT_TRUE(QFileInfo(former()).isDir());
}

// An existing current folder wins even when it is empty: the former one keeps its file, and
// nullopt says that no move took place.
TEST_F(AppPathsTest, BothFoldersPresentNothingMerged) {
  QDir().mkpath(current());
  QDir().mkpath(former());
  touch(former() + "/a.txt");
  EXPECT_EQ(app_paths::migrate_legacy_data_dir(), std::nullopt);
  EXPECT_TRUE(QFileInfo::exists(former() + "/a.txt"));
  EXPECT_FALSE(QFileInfo::exists(current() + "/a.txt"));
}

// Only a folder counts as former data. A file of that name is not renamed into place, and a new
// data folder is made beside it.
TEST_F(AppPathsTest, FormerNameAsFileIsLeftAlone) {
  touch(former());
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo(former()).isFile());
}

// The file in the way may be the user's, so the call throws rather than replacing it.
TEST_F(AppPathsTest, FileInTheWayOfTheDataFolderFailsAndStays) {
  touch(current());
  EXPECT_THROW(app_paths::data_dir(), OsError);
  EXPECT_TRUE(QFileInfo(current()).isFile());
}

TEST_F(AppPathsTest, SubdirCreatesFolderAndParentsRepeatably) {
  const QString Backups = app_paths::data_subdir(QStringLiteral("backups"));
  EXPECT_EQ(Backups, current() + "/backups");
  EXPECT_TRUE(QFileInfo(Backups).isDir());
  // Several names make nested folders, here a and then b inside it, and the missing parent a is
  // made on the way.
  EXPECT_EQ(app_paths::data_subdir({QStringLiteral("a"), QStringLiteral("b")}), current() + "/a/b");
  EXPECT_NO_THROW(app_paths::data_subdir(QStringLiteral("backups")));
}

TEST_F(AppPathsTest, HomeComesFromTheAccountDatabaseWhenTheEnvironmentHasNone) {
  // The expected home is read from the account entry because QDir::homePath() falls back to the
  // root folder when HOME is empty, which would be the wrong value to compare with.
  const passwd* Account = ::getpwuid(::geteuid());
  ASSERT_NE(Account, nullptr);
  // cleanPath drops a trailing slash from the account entry, so appending "/Quillora_Data" below
  // gives a single separator.
  const QString AccountHome = QDir::cleanPath(QFile::decodeName(Account->pw_dir));
  // An unset HOME and one set to an empty string must both count as having none.
  for (const std::optional<std::string>& Home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    test::ScopedEnv Env;
    Env.set("HOME", Home);
    EXPECT_EQ(app_paths::home_dir(), AccountHome);
    EXPECT_EQ(app_paths::data_dir_path(), AccountHome + QStringLiteral("/Quillora_Data"));
    EXPECT_EQ(app_paths::legacy_data_dir_paths(), QStringList{AccountHome + QStringLiteral("/Tarnwell_Data")});
  }
  EXPECT_EQ(app_paths::home_dir(), QDir::homePath());  // the environment's, once it has one
}

TEST_F(AppPathsTest, DataFolderCheckCreatesAnUnusedFolder) {
  const app_paths::DataDirCheck Fresh = app_paths::check_data_dir();
  EXPECT_TRUE(Fresh.IsUsable) << Fresh.Problem.toStdString();
  EXPECT_TRUE(QFileInfo(current()).isDir());
  // The check writes a test file with a hidden name, so hidden entries are listed as well: a
  // leftover would show up here.
  EXPECT_EQ(QDir(current()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A data folder that cannot be used is reported on the folder that refuses: the data folder when
// it is there, the folder it would be made in when it is not (the home folder, most often). The
// system's own account names the full paths and no type name.
TEST_F(AppPathsTest, AnUnusableDataFolderNamesTheFolderThatRefuses) {
  QTemporaryDir Root;
  ASSERT_TRUE(Root.isValid());
  const QString Home = Root.filePath(QStringLiteral("anna"));
  const QString Locked = Root.filePath(QStringLiteral("locked"));
  // Its parent is the locked folder, so the home folder itself cannot be made and the refusal
  // comes from one level further up.
  const QString Missing = Locked + QStringLiteral("/bea");
  const QString Data = QStringLiteral("/Quillora_Data");
  const QString Then = QStringLiteral(" Then start Quillora again.");
  // Takes the wording from the system's message for the errno, so the expected texts hold no fixed
  // error string.
  const auto reason = [](int Errno) -> QString {
    return QString::fromStdString(std::error_code(Errno, std::generic_category()).message());
  };
  struct Case {
    const char* Name;
    QString Home;
    // Runs once HOME is set and before LockedPath is locked, since a locked folder would refuse
    // the entries made here.
    std::function<void()> Arrange;
    QString LockedPath;  // made to take no new entry; empty: none
    // Built from the errno the system gave.
    std::function<QString(int)> Problem;
    QString RefusingPath;
    // Only the start is compared, because the name of the test file goes on after ".write-check-"
    // with a part the test cannot know.
    std::function<QString(int)> DetailsStart;
  };
  const Case Cases[] = {
      {"a file in the data folder's place", Home, [&] { QDir().mkpath(Home); touch(Home + Data); }, QString(),
       [=](int E) -> QString {
         return QStringLiteral("Quillora cannot keep its files in the folder ~/Quillora_Data: ") + reason(E) +
                QStringLiteral(". A file is in the way: move or rename it.") + Then;
       },
       Home + Data,
       [=](int E) -> QString { return QStringLiteral("Creating the folder ") + Home + Data + QStringLiteral(": ") + reason(E); }},
      {"a data folder that takes no file", Home, [&] { QDir().mkpath(Home + Data); }, Home + Data,
       [=](int E) -> QString {
         return QStringLiteral("Quillora cannot keep its files in the folder ~/Quillora_Data: ") + reason(E) +
                QStringLiteral(". Give your account permission to write there.") + Then;
       },
       Home + Data,
       [=](int) -> QString { return QStringLiteral("Writing the test file ") + Home + Data + QStringLiteral("/.write-check-"); }},
      {"a home folder that takes no new folder", Home, [&] { QDir().mkpath(Home); }, Home,
       [=](int E) -> QString {
         return QStringLiteral("Quillora cannot create its data folder ~/Quillora_Data in your home folder ~: ") +
                reason(E) + QStringLiteral(". Give your account permission to write there.") + Then;
       },
       Home,
       [=](int E) -> QString { return QStringLiteral("Creating the folder ") + Home + Data + QStringLiteral(": ") + reason(E); }},
      {"a missing home folder in a folder that takes none", Missing, [&] { QDir().mkpath(Locked); }, Locked,
       [=](int E) -> QString {
         // This folder lies outside the home folder, so it is given by its full path, while the
         // data folder keeps its short form with ~.
         return QStringLiteral("Quillora cannot create its data folder ~/Quillora_Data in the folder ") + Locked +
                QStringLiteral(": ") + reason(E) + QStringLiteral(". Give your account permission to write there.") +
                Then;
       },
       Locked,
       [=](int E) -> QString { return QStringLiteral("Creating the folder ") + Missing + QStringLiteral(": ") + reason(E); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    test::ScopedEnv Env;
    Env.set("HOME", C.Home.toStdString());
    // HOME has just changed, so a decision remembered from the previous case would speak of
    // another home's folders.
    app_paths::reset_legacy_move_decision();
    C.Arrange();
    std::optional<test::LockedFolder> Lock;
    if (!C.LockedPath.isEmpty()) {
      Lock.emplace(C.LockedPath);
      // Skipping ends the whole test, not just this case. The first case locks nothing, so it has
      // run by then.
      if (!Lock->is_locked()) GTEST_SKIP() << "this machine cannot make a folder that takes no file";
    }
    const app_paths::DataDirCheck Check = app_paths::check_data_dir();
    // Unlocked before the checks and the clean-up, because removing the tree below needs write
    // access to this folder.
    if (Lock) Lock->unlock();
    EXPECT_FALSE(Check.IsUsable);
    // The errno reported by the check feeds both expected texts, so any errno the system gives is
    // accepted, but the summary and the details must agree on it.
    EXPECT_EQ(Check.Problem, C.Problem(Check.Errno));
    EXPECT_EQ(Check.RefusingPath, C.RefusingPath);
    EXPECT_TRUE(QFileInfo::exists(Check.RefusingPath)) << "the reveal shows it";
    EXPECT_TRUE(Check.Details.startsWith(C.DetailsStart(Check.Errno))) << Check.Details.toStdString();
    EXPECT_TRUE(Check.Details.contains(QStringLiteral("(errno ") + QString::number(Check.Errno) + QLatin1Char(')')))
        << Check.Details.toStdString();
    // In the first two cases the data folder's own path refuses and exists. In the other two the
    // refusal is higher up, and a failed check must not leave a data folder behind.
    if (Check.RefusingPath != C.Home + Data) {
      EXPECT_FALSE(QFileInfo::exists(C.Home + Data)) << "nothing was made";
    }
    // The cases share paths under Root: the file that the first one puts at the data folder's
    // place would stop the second from making a folder there.
    QDir(Root.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Root.path()));
  }
}

TEST_F(AppPathsTest, StoredPathsInAFormerOrMovedDataFolderResolveToTheCurrentOne) {
  // With the current folder already there, the former one plays no part, and paths stored under
  // its name can only resolve by that name.
  QDir().mkpath(current());
  touch(current() + "/proposals.db");
  QTemporaryDir OtherHome;
  // Another folder with the data folder's name, as a second home or a copy would have. It holds
  // proposals.db, which the current folder has too, and sub/kept.db, which it has not.
  const QString Elsewhere = OtherHome.filePath(QStringLiteral("Quillora_Data"));
  QDir().mkpath(Elsewhere + "/sub");
  touch(Elsewhere + "/sub/kept.db");
  touch(Elsewhere + "/proposals.db");
  struct Case {
    const char* Name;
    QString Stored;
    QString Expected;
  };
  // The part after the data folder's name is carried over: /gone/home/Tarnwell_Data/a/b.db becomes
  // a/b.db under the current folder, though that file does not exist there. A stored path outside
  // the current folder is kept when its file exists and the current folder has no such file.
  const Case Cases[] = {
      {"the current folder", current() + "/proposals.db", current() + "/proposals.db"},
      {"the former name, now renamed", former() + "/proposals.db", current() + "/proposals.db"},
      {"another home's copy that the current folder also holds", Elsewhere + "/proposals.db",
       current() + "/proposals.db"},
      {"gone everywhere: the current folder, never the old place", QStringLiteral("/gone/home/Tarnwell_Data/a/b.db"),
       current() + "/a/b.db"},
      {"still there and not in the current folder: left as chosen", Elsewhere + "/sub/kept.db",
       Elsewhere + "/sub/kept.db"},
      {"outside any data folder, even when missing", QStringLiteral("/media/usb/grants/proposals.db"),
       QStringLiteral("/media/usb/grants/proposals.db")},
      {"a folder whose name only contains the data folder's", QStringLiteral("/old/Quillora_Data_2/proposals.db"),
       QStringLiteral("/old/Quillora_Data_2/proposals.db")},
      {"relative", QStringLiteral("proposals.db"), QStringLiteral("proposals.db")},
      {"empty", QString(), QString()},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(app_paths::resolve_stored_path(C.Stored), C.Expected) << C.Name;
  }
}

// A rename that fails as one does on a folder held open elsewhere (root ignores permissions, so
// a read-only parent cannot make it fail under the test runner).
int busy_rename(const char*, const char*) {
  // Follows the contract of rename(): -1 with the reason in errno. EBUSY is what yields "Device or
  // resource busy" in the log text checked below.
  errno = EBUSY;
  return -1;
}

TEST_F(AppPathsTest, AFailedMoveKeepsUsingTheFormerFolderAndTriesAgainNextStart) {
  QDir().mkpath(former());
  touch(former() + "/proposals.db");
  app_paths::set_rename_function(&busy_rename);
  // This call attempts the move, fails, and settles on the former folder. The calls after it must
  // all give that same folder, or the user's files would be split over two places.
  EXPECT_EQ(app_paths::data_dir(), former()) << "the former folder stays in use";
  EXPECT_EQ(app_paths::data_dir_path(), former());
  EXPECT_EQ(app_paths::migrate_legacy_data_dir(), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(current())) << "no empty folder beside the user's data";
  // The default database path follows the folder in use, so the proposals are still found after a
  // failed move.
  EXPECT_EQ(config::default_db_path(), former() + "/proposals.db");
  EXPECT_EQ(app_paths::data_subdir(QStringLiteral("backups")), former() + "/backups");
  EXPECT_TRUE(app_paths::check_data_dir().IsUsable);
  // Checked again because check_data_dir() creates a missing data folder, and here it must be
  // content with the former one.
  EXPECT_FALSE(QFileInfo::exists(current()));
  // Why, in the log of the folder in use.
  QFile Log(crash_logger::LOG_FILE());
  EXPECT_TRUE(Log.fileName().startsWith(former() + "/logs/")) << Log.fileName().toStdString();
  ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
  const QString Logged = QString::fromUtf8(Log.readAll());
  EXPECT_TRUE(Logged.contains(QStringLiteral("Could not rename the former data folder ~/Tarnwell_Data: Device or "
                                             "resource busy.")))
      << Logged.toStdString();
  EXPECT_TRUE(Logged.contains(QStringLiteral("tries the rename to ~/Quillora_Data again at the next start")));
  Log.close();

  // The next start, with nothing in the way any more, moves it whole.
  app_paths::set_rename_function(nullptr);
  // Stands for a new process: without it the remembered failure would keep the former folder in
  // use even though the rename now works.
  app_paths::reset_legacy_move_decision();
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo::exists(current() + "/proposals.db"));
  EXPECT_FALSE(QFileInfo::exists(former()));
}

// The data folder's lock between two processes: this test process and the holder program, which
// takes the lock as start-up does.
class DataDirLockTest : public AppPathsTest {
 protected:
  // The check creates the data folder, so the tests can write a database or a lock file into it
  // straight away.
  void SetUp() override {
    AppPathsTest::SetUp();
    ASSERT_TRUE(app_paths::check_data_dir().IsUsable);
  }
  // Ends holders that a failed test left running, before the base class finishes: first by closing
  // their input, which asks them to exit, then by force after 20 seconds.
  void TearDown() override {
    for (auto& Holder : Holders) {
      if (Holder->state() == QProcess::NotRunning) continue;
      Holder->closeWriteChannel();
      if (!Holder->waitForFinished(20000)) Holder->kill();
      Holder->waitForFinished(20000);
    }
    AppPathsTest::TearDown();
  }

  // Starts the holder and returns it with the first line it printed.
  std::pair<QProcess*, QString> start_holder() {
    auto& Holder = Holders.emplace_back(std::make_unique<QProcess>());
    // Error output goes straight to the test's own, so the line read below comes from standard
    // output alone.
    Holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Holder->start(QString::fromUtf8(test::stand_in_bin_dir()) + QStringLiteral("/qz_data_dir_lock_holder"), {});
    if (!Holder->waitForStarted(20000)) return {Holder.get(), QStringLiteral("not started")};
    const QDeadlineTimer Deadline(30000);
    // Waits in short steps so that a holder which exits ends the wait early. A line it printed
    // before exiting is still buffered and can be read afterwards.
    while (!Holder->canReadLine() && !Deadline.hasExpired() && Holder->state() == QProcess::Running) {
      Holder->waitForReadyRead(200);
    }
    return {Holder.get(), QString::fromUtf8(Holder->readLine()).trimmed()};
  }

  // The holder keeps its lock until its input closes. Waiting for it to finish makes the exit code
  // and the removal of the lock file ready to be checked.
  static void end(QProcess* Holder) {
    Holder->closeWriteChannel();
    ASSERT_TRUE(Holder->waitForFinished(30000));
  }

  // Owns the processes that start_holder() hands out as plain pointers. Each is allocated on its
  // own, so those pointers stay valid when the vector grows.
  std::vector<std::unique_ptr<QProcess>> Holders;
};

TEST_F(DataDirLockTest, ASecondCopyIsRefusedWhileTheFirstKeepsTheLock) {
  QFile Db(current() + "/proposals.db");
  ASSERT_TRUE(Db.open(QIODevice::WriteOnly));
  Db.write("the user's proposals");
  Db.close();
  app_paths::DataDirLock First = app_paths::lock_data_dir();
  ASSERT_TRUE(First.is_held());
  EXPECT_FALSE(First.IsHeldElsewhere);
  EXPECT_EQ(app_paths::lock_file_path(), current() + "/quillora.lock");
  EXPECT_TRUE(QFileInfo::exists(app_paths::lock_file_path()));

  // Tried twice to show that a refused start does not weaken the lock for the one after it. The
  // refused holder prints "elsewhere" and exits by itself with code 3.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    auto [Second, Said] = start_holder();
    EXPECT_EQ(Said, QStringLiteral("elsewhere")) << "attempt " << Attempt;
    ASSERT_TRUE(Second->waitForFinished(30000));
    EXPECT_EQ(Second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second->exitCode(), 3);
  }
  EXPECT_TRUE(First.is_held()) << "the first copy keeps its lock";
  EXPECT_TRUE(QFileInfo::exists(app_paths::lock_file_path()));
  QFile After(current() + "/proposals.db");
  ASSERT_TRUE(After.open(QIODevice::ReadOnly));
  // The refused copies must not have touched the user's data either.
  EXPECT_EQ(After.readAll(), QByteArray("the user's proposals"));

  // Released at the end of the first copy: the next start takes it.
  First = app_paths::DataDirLock();
  EXPECT_FALSE(QFileInfo::exists(app_paths::lock_file_path()));
  auto [Next, Said] = start_holder();
  EXPECT_EQ(Said, QStringLiteral("held"));
  end(Next);
  EXPECT_EQ(Next->exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(app_paths::lock_file_path())) << "a clean exit removes the lock";
}

// While the holder runs its lock is respected; once it is killed, the same file on disk no longer
// stops anyone. Only whether the process is alive differs between the two calls.
TEST_F(DataDirLockTest, TheLockOfACopyThatDiedIsTakenOver) {
  auto [Holder, Said] = start_holder();
  ASSERT_EQ(Said, QStringLiteral("held"));
  {
    const app_paths::DataDirLock WhileItRuns = app_paths::lock_data_dir();
    EXPECT_TRUE(WhileItRuns.IsHeldElsewhere);
    EXPECT_FALSE(WhileItRuns.is_held());
  }
  ::kill(pid_t(Holder->processId()), SIGKILL);
  // Waiting also collects the ended child. Until then its process id would still exist, and the
  // lock could pass for one in use.
  ASSERT_TRUE(Holder->waitForFinished(30000));
  ASSERT_TRUE(QFileInfo::exists(app_paths::lock_file_path())) << "a killed copy leaves its lock behind";
  const app_paths::DataDirLock Taken = app_paths::lock_data_dir();
  EXPECT_TRUE(Taken.is_held());
  EXPECT_FALSE(Taken.IsHeldElsewhere);
}

// A lock this computer cannot check (one made on another computer, or one that cannot be read)
// is never taken as stale nor refused for ever: it is named and left in place until the user
// opens the folder anyway, and then taken over.
TEST_F(DataDirLockTest, ALockFromAnotherComputerIsLeftToTheUserAndTakenOverWhenTheyOpenAnyway) {
  const QByteArray ThisHost = QSysInfo::machineHostName().toUtf8();
  // Process id, program, host name, then (from Qt 5.10 on) the machine's id and its boot: this
  // process's own id, so only the computer tells it is not running here.
  const QByteArray Pid = QByteArray::number(qint64(::getpid()));
  // Lines is the whole content of the lock file, and Host the name to be shown to the user, which
  // is empty when the file gives none.
  struct Case {
    const char* Name;
    QByteArray Lines;
    QString Host;
  };
  std::vector<Case> Cases{
      {"another host", Pid + "\nquillora\nfar-away-host\n0123456789abcdef0123456789abcdef\nboot\n",
       QStringLiteral("far-away-host")},
      {"another host, written by an older Qt", Pid + "\nquillora\nfar-away-host\n", QStringLiteral("far-away-host")},
      {"a lock file that cannot be read", QByteArray(), QString()},
  };
  // Only a machine that has an id of its own tells another machine of the same name.
  if (!QSysInfo::machineUniqueId().isEmpty()) {
    // The host name matches, so the foreign machine id on the fourth line is the only thing that
    // sets this lock apart from a local one.
    Cases.push_back({"this host's name on another machine",
                     Pid + "\nquillora\n" + ThisHost + "\n0123456789abcdef0123456789abcdef\n",
                     QString::fromUtf8(ThisHost)});
    // Another computer's name with this machine's id (a system copied from this one) and a process
    // that no longer runs here: QLockFile alone would take it for a stale lock of this computer.
    const pid_t Ended = ::fork();
    // The child leaves through _exit so that it runs none of the test program's exit handlers and
    // does not flush its copied buffers.
    if (Ended == 0) ::_exit(0);
    ASSERT_GT(Ended, 0);
    // Once collected, the id belongs to no running process, which is what makes the lock look
    // stale from this computer.
    ASSERT_EQ(::waitpid(Ended, nullptr, 0), Ended);
    Cases.push_back({"another host with this machine's id",
                     QByteArray::number(qint64(Ended)) + "\nquillora\nfar-away-host\n" +
                         QSysInfo::machineUniqueId() + "\n",
                     QStringLiteral("far-away-host")});
  }
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      // The inner block closes the file, so the content is written out before lock_data_dir()
      // reads it.
      QFile Lock(app_paths::lock_file_path());
      ASSERT_TRUE(Lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
      Lock.write(C.Lines);
    }
    // Two starts in a row must give the same answer: finding such a lock does not change it, so
    // the question to the user comes back at each start until they decide.
    for (int Start = 0; Start < 2; ++Start) {
      const app_paths::DataDirLock Found = app_paths::lock_data_dir();
      EXPECT_FALSE(Found.is_held());
      EXPECT_FALSE(Found.IsHeldElsewhere) << "no copy runs on this computer";
      EXPECT_TRUE(Found.IsHeldOnAnotherComputer);
      EXPECT_EQ(Found.HolderHost, C.Host);
    }
    QFile Left(app_paths::lock_file_path());
    ASSERT_TRUE(Left.open(QIODevice::ReadOnly));
    EXPECT_EQ(Left.readAll(), C.Lines) << "only the user may take it over";
    Left.close();

    app_paths::DataDirLock Taken = app_paths::take_over_data_dir_lock();
    EXPECT_TRUE(Taken.is_held());
    EXPECT_FALSE(Taken.IsHeldElsewhere);
    EXPECT_FALSE(Taken.IsHeldOnAnotherComputer);
    qint64 HolderPid = 0;
    QString Host;
    QString App;
    // Reads the lock file without trying to take it, so the lock held by Taken is not disturbed.
    ASSERT_TRUE(QLockFile(app_paths::lock_file_path()).getLockInfo(&HolderPid, &Host, &App));
    EXPECT_EQ(Host, QSysInfo::machineHostName()) << "the lock now names this computer";
    // Released before the next case, which writes its own lock file to the same path.
    Taken = app_paths::DataDirLock();
    EXPECT_FALSE(QFileInfo::exists(app_paths::lock_file_path()));
  }
}

// A lock file this account may not open, or one that leads nowhere, cannot be read and cannot be
// checked for a process that holds it: once the user opens the folder anyway, it is removed by its
// path and the lock is taken, so no second copy can open the folder beside this one.
TEST_F(DataDirLockTest, OpenAnywayTakesTheLockOverALockFileThatCannotBeOpened) {
  const QString Lock = app_paths::lock_file_path();
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
  };
  const Case Cases[] = {
      {"no right to open it",
       [&] {
         QFile File(Lock);
         ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
         // Names another host on purpose: root can read the file in spite of its permissions, and
         // then the content leads to the same answer as a file that cannot be opened.
         File.write("4242\nquillora\nfar-away-host\n");
         File.close();
         ASSERT_EQ(::chmod(QFile::encodeName(Lock).constData(), 0), 0);
       }},
      {"a link that leads nowhere",
       [&] { ASSERT_TRUE(QFile::link(QDir(current()).filePath(QStringLiteral("gone/quillora.lock")), Lock)); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Arrange();
    const app_paths::DataDirLock Found = app_paths::lock_data_dir();
    EXPECT_FALSE(Found.is_held());
    EXPECT_TRUE(Found.IsHeldOnAnotherComputer);
    app_paths::DataDirLock Taken = app_paths::take_over_data_dir_lock();
    EXPECT_TRUE(Taken.is_held());
    EXPECT_TRUE(Taken.TakeOverProblem.isEmpty()) << Taken.TakeOverProblem.toStdString();
    const QFileInfo Now(Lock);
    // The link itself has to be gone, replaced by a regular lock file, rather than followed to its
    // missing target.
    EXPECT_FALSE(Now.isSymLink());
    qint64 HolderPid = 0;
    QString Host;
    QString App;
    EXPECT_TRUE(QLockFile(Lock).getLockInfo(&HolderPid, &Host, &App));
    // This process's own id shows that the file was written anew and is not the old one, which
    // named 4242.
    EXPECT_EQ(HolderPid, qint64(::getpid()));
    // Held now: a second copy on this computer is refused.
    auto [Second, Said] = start_holder();
    EXPECT_EQ(Said, QStringLiteral("elsewhere"));
    ASSERT_TRUE(Second->waitForFinished(30000));
    Taken = app_paths::DataDirLock();
    EXPECT_FALSE(QFileInfo::exists(Lock));
  }
}

// Opening anyway overrides only locks that cannot be checked from here. A live process on this
// computer can be checked, so the takeover is refused and its lock file still names it.
TEST_F(DataDirLockTest, ACopyRunningOnThisComputerKeepsItsLockEvenFromOpenAnyway) {
  auto [Holder, Said] = start_holder();
  ASSERT_EQ(Said, QStringLiteral("held"));
  const app_paths::DataDirLock Found = app_paths::lock_data_dir();
  EXPECT_TRUE(Found.IsHeldElsewhere);
  EXPECT_FALSE(Found.IsHeldOnAnotherComputer) << "the copy runs here: there is nothing to ask";
  const app_paths::DataDirLock Taken = app_paths::take_over_data_dir_lock();
  EXPECT_FALSE(Taken.is_held());
  EXPECT_TRUE(Taken.IsHeldElsewhere);
  qint64 HolderPid = 0;
  QString Host;
  QString App;
  ASSERT_TRUE(QLockFile(app_paths::lock_file_path()).getLockInfo(&HolderPid, &Host, &App));
  EXPECT_EQ(HolderPid, Holder->processId()) << "the running copy keeps its lock";
  // The holder still ends normally with code 0, so the refused takeover did not disturb it.
  end(Holder);
  EXPECT_EQ(Holder->exitCode(), 0);
}

}  // namespace
}  // namespace qz
