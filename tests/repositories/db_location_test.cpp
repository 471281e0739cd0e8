#include "repositories/db_location.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "errors.h"
#include "repositories/grant_call_repository.h"
#include "support/scoped_env.h"
#include "utils/json_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace qz {
namespace {

// Each test runs as a fresh process in a home of its own.
class DataFolderMoveTest : public ::testing::Test {
 protected:
  void SetUp() override { use_home(Home.path()); }
  void TearDown() override { app_paths::reset_legacy_move_decision(); }

  void use_home(const QString& Path) {
    Env.set("HOME", Path.toStdString());
    app_paths::reset_legacy_move_decision();
  }

  static void save_marker(const QString& Title, const std::optional<QString>& Db = std::nullopt) {
    GrantCall Call;
    Call.Title = Title;
    GrantCallRepository(Db).save(Call);
  }
  // The titles the preferences' database holds, read through the store as a screen would.
  static QStringList titles() {
    QStringList Out;
    for (const GrantCall& Call : GrantCallRepository().list_all()) Out << Call.Title;
    return Out;
  }
  static QString stored_db_path() {
    QFile F(QDir(app_paths::data_dir_path()).filePath(QStringLiteral("config.json")));
    if (!F.open(QIODevice::ReadOnly)) return {};
    return (*json_text::loads(F.readAll()))["db_path"].get<QString>();
  }
  static void copy_folder(const QString& From, const QString& To) {
    QDirIterator It(From, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (It.hasNext()) {
      const QString Source = It.next();
      const QString Target = QDir(To).filePath(QDir(From).relativeFilePath(Source));
      QDir().mkpath(QFileInfo(Target).absolutePath());
      ASSERT_TRUE(QFile::copy(Source, Target)) << Source.toStdString();
    }
  }

  QTemporaryDir Home;
  test::ScopedEnv Env;
};

TEST_F(DataFolderMoveTest, RenamedFormerFolderOpensTheUsersOwnDatabase) {
  // What the program wrote under its former name: the folder, its preferences and the database.
  const QString Former = QDir(Home.path()).filePath(QStringLiteral("Tarnwell_Data"));
  const QString FormerDb = QDir(Former).filePath(QStringLiteral("proposals.db"));
  QDir().mkpath(Former);
  save_marker(QStringLiteral("Water for Kisumu"), FormerDb);
  QFile Config(QDir(Former).filePath(QStringLiteral("config.json")));
  ASSERT_TRUE(Config.open(QIODevice::WriteOnly));
  Config.write(json_text::dumps_q(json_text::Json{{"db_path", FormerDb}, {"theme", "dark"}}).toUtf8());
  Config.close();

  // The next start: the folder is renamed once and the stored path follows it.
  EXPECT_EQ(titles(), QStringList{QStringLiteral("Water for Kisumu")});
  const QString Current = app_paths::data_dir_path();
  EXPECT_FALSE(QFileInfo::exists(Former)) << "the former folder is never made again";
  EXPECT_EQ(AppConfig::load().db_path, QDir(Current).filePath(QStringLiteral("proposals.db")));

  // The next save writes the path as it is now; the other preferences stay.
  EXPECT_EQ(stored_db_path(), FormerDb);
  AppConfig Prefs = AppConfig::load();
  Prefs.font_family = QStringLiteral("Inter");
  Prefs.save();
  EXPECT_EQ(stored_db_path(), QDir(Current).filePath(QStringLiteral("proposals.db")));
  EXPECT_EQ(AppConfig::load().theme, QStringLiteral("dark"));
  EXPECT_EQ(titles(), QStringList{QStringLiteral("Water for Kisumu")});
}

TEST_F(DataFolderMoveTest, FolderCopiedToAnotherHomeOpensTheCopy) {
  save_marker(QStringLiteral("School roofs"));
  const QString OldFolder = app_paths::data_dir_path();
  QTemporaryDir NewHome;
  copy_folder(OldFolder, QDir(NewHome.path()).filePath(QStringLiteral("Quillora_Data")));
  // The old home goes on with a change of its own; the copy must not pick it up.
  save_marker(QStringLiteral("Only in the old home"));

  use_home(NewHome.path());
  EXPECT_EQ(titles(), QStringList{QStringLiteral("School roofs")});
  EXPECT_EQ(AppConfig::load().db_path, QDir(app_paths::data_dir_path()).filePath(QStringLiteral("proposals.db")));
  save_marker(QStringLiteral("Only in the new home"));

  use_home(Home.path());
  QStringList Old = titles();
  std::sort(Old.begin(), Old.end());
  EXPECT_EQ(Old, (QStringList{QStringLiteral("Only in the old home"), QStringLiteral("School roofs")}));
}

TEST_F(DataFolderMoveTest, ADatabaseElsewhereIsNeverReplacedByANewEmptyOne) {
  QTemporaryDir Drive;
  const auto prefer = [](const QString& DbPath) {
    AppConfig Prefs = AppConfig::load();
    Prefs.db_path = DbPath;
    Prefs.save();
  };
  // The data folder holds the user's database; the preferences name one on a drive now gone.
  save_marker(QStringLiteral("In the data folder"));
  const QString Unplugged = QDir(Drive.path()).filePath(QStringLiteral("usb/grants/proposals.db"));
  prefer(Unplugged);
  try {
    db_location::store_path(std::nullopt);
    ADD_FAILURE() << "a missing database was accepted";
  } catch (const OsError& E) {
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("Could not find the database ") + shown_path(Unplugged) +
                                       QStringLiteral(": No such file or directory.")))
        << E.message().toStdString();
    EXPECT_TRUE(E.message().endsWith(QStringLiteral("Nothing was created in its place, and the database in "
                                                    "~/Quillora_Data is untouched.")))
        << E.message().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(QDir(Drive.path()).filePath(QStringLiteral("usb"))));

  // Without a database in the data folder a missing folder is still not made up...
  QFile::remove(config::default_db_path());
  EXPECT_THROW(db_location::store_path(std::nullopt), OsError);
  EXPECT_FALSE(QFileInfo::exists(QDir(Drive.path()).filePath(QStringLiteral("usb"))));
  // ...but a folder the user chose that exists gets its new database.
  const QString Chosen = QDir(Drive.path()).filePath(QStringLiteral("proposals.db"));
  prefer(Chosen);
  EXPECT_EQ(db_location::store_path(std::nullopt), Chosen);
  save_marker(QStringLiteral("On the chosen drive"));
  EXPECT_EQ(titles(), QStringList{QStringLiteral("On the chosen drive")});
  EXPECT_TRUE(QFileInfo::exists(Chosen));
}

}  // namespace
}  // namespace qz
