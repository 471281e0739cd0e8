#include "core/app_paths.h"
#include "errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    app_paths::testing::reset_migration_state();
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

}  // namespace
}  // namespace qz
