#include "core/app_paths.h"
#include "errors.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace qz {
namespace {

// Each test starts as a fresh process would: no folders, no move decided yet.
class AppPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(current()).removeRecursively();
    QDir(former()).removeRecursively();
    QFile::remove(current());
    QFile::remove(former());
    app_paths::reset_legacy_move_decision();
  }
  static QString current() { return QDir::home().filePath(QStringLiteral("Quillora_Data")); }
  static QString former() { return QDir::home().filePath(QStringLiteral("Tarnwell_Data")); }
  static void touch(const QString& Path) {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("x");
  }
};

TEST_F(AppPathsTest, PathComposesWithoutCreatingAndDataDirCreates) {
  EXPECT_EQ(app_paths::data_dir_path(), current());
  EXPECT_FALSE(QFileInfo::exists(current()));
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo(current()).isDir());
  EXPECT_EQ(app_paths::legacy_data_dir_paths(), QStringList{former()});
}

TEST_F(AppPathsTest, FormerFolderIsMovedOnceWithItsContents) {
  QDir().mkpath(former() + "/logs");
  touch(former() + "/proposals.db");
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo::exists(current() + "/proposals.db"));
  EXPECT_FALSE(QFileInfo::exists(former()));
  // Later calls answer from memory, even when the disk changed meanwhile.
  QDir().mkpath(former());
  EXPECT_EQ(app_paths::migrate_legacy_data_dir(), std::optional<QString>(former()));
  EXPECT_TRUE(QFileInfo(former()).isDir());
}

TEST_F(AppPathsTest, BothFoldersPresentNothingMerged) {
  QDir().mkpath(current());
  QDir().mkpath(former());
  touch(former() + "/a.txt");
  EXPECT_EQ(app_paths::migrate_legacy_data_dir(), std::nullopt);
  EXPECT_TRUE(QFileInfo::exists(former() + "/a.txt"));
  EXPECT_FALSE(QFileInfo::exists(current() + "/a.txt"));
}

TEST_F(AppPathsTest, FormerNameAsFileIsLeftAlone) {
  touch(former());
  EXPECT_EQ(app_paths::data_dir(), current());
  EXPECT_TRUE(QFileInfo(former()).isFile());
}

TEST_F(AppPathsTest, FileInTheWayOfTheDataFolderFailsAndStays) {
  touch(current());
  EXPECT_THROW(app_paths::data_dir(), OsError);
  EXPECT_TRUE(QFileInfo(current()).isFile());
}

TEST_F(AppPathsTest, SubdirCreatesFolderAndParentsRepeatably) {
  const QString Backups = app_paths::data_subdir(QStringLiteral("backups"));
  EXPECT_EQ(Backups, current() + "/backups");
  EXPECT_TRUE(QFileInfo(Backups).isDir());
  EXPECT_EQ(app_paths::data_subdir({QStringLiteral("a"), QStringLiteral("b")}), current() + "/a/b");
  EXPECT_NO_THROW(app_paths::data_subdir(QStringLiteral("backups")));
}

TEST_F(AppPathsTest, HomeComesFromTheAccountDatabaseWhenTheEnvironmentHasNone) {
  const passwd* Account = ::getpwuid(::geteuid());
  ASSERT_NE(Account, nullptr);
  const QString AccountHome = QDir::cleanPath(QFile::decodeName(Account->pw_dir));
  for (const std::optional<std::string>& Home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    test::ScopedEnv Env;
    Env.set("HOME", Home);
    EXPECT_EQ(app_paths::home_dir(), AccountHome);
    EXPECT_EQ(app_paths::data_dir_path(), AccountHome + QStringLiteral("/Quillora_Data"));
    EXPECT_EQ(app_paths::legacy_data_dir_paths(), QStringList{AccountHome + QStringLiteral("/Tarnwell_Data")});
  }
  EXPECT_EQ(app_paths::home_dir(), QDir::homePath());  // the environment's, once it has one
}

TEST_F(AppPathsTest, DataFolderCheckCreatesOrSaysPlainlyWhatIsWrong) {
  const app_paths::DataDirCheck Fresh = app_paths::check_data_dir();
  EXPECT_TRUE(Fresh.IsUsable) << Fresh.Problem.toStdString();
  EXPECT_TRUE(QFileInfo(current()).isDir());
  EXPECT_EQ(QDir(current()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

  QDir(current()).removeRecursively();
  touch(current());
  const app_paths::DataDirCheck Blocked = app_paths::check_data_dir();
  EXPECT_FALSE(Blocked.IsUsable);
  EXPECT_EQ(Blocked.Errno, EEXIST);
  EXPECT_EQ(Blocked.Problem, QStringLiteral("Quillora cannot keep its files in the folder ~/Quillora_Data: File exists. "
                                            "A file is in the way: move or rename it. Then start Quillora again."));
  EXPECT_TRUE(QFileInfo(current()).isFile()) << "the file in the way is left as it was";

  // A folder the account cannot write to (the file-system root ignores this for the superuser).
  if (::geteuid() != 0) {
    QFile::remove(current());
    ASSERT_TRUE(QDir().mkpath(current()));
    QFile::setPermissions(current(), QFile::ReadOwner | QFile::ExeOwner);
    const app_paths::DataDirCheck ReadOnly = app_paths::check_data_dir();
    QFile::setPermissions(current(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(ReadOnly.IsUsable);
    EXPECT_EQ(ReadOnly.Errno, EACCES);
    EXPECT_TRUE(ReadOnly.Problem.startsWith(QStringLiteral("Quillora cannot keep its files in the folder "
                                                           "~/Quillora_Data: Permission denied.")));
  }
}

TEST_F(AppPathsTest, StoredPathsInAFormerOrMovedDataFolderResolveToTheCurrentOne) {
  QDir().mkpath(current());
  touch(current() + "/proposals.db");
  QTemporaryDir OtherHome;
  const QString Elsewhere = OtherHome.filePath(QStringLiteral("Quillora_Data"));
  QDir().mkpath(Elsewhere + "/sub");
  touch(Elsewhere + "/sub/kept.db");
  touch(Elsewhere + "/proposals.db");
  struct Case {
    const char* Name;
    QString Stored;
    QString Expected;
  };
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

}  // namespace
}  // namespace qz
