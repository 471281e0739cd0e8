#include "widgets/file_dialog_folder.h"

#include "support/temp_dir.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace qz {
namespace {

// Answers each file dialog with the next path of Answers and keeps the folder it was opened in.
class FolderPrompter : public Prompter {
 public:
  QString get_open_file_name(QWidget*, const QString&, const QString& Directory, const QString&) override {
    Folders << Directory;
    return next();
  }
  QStringList get_open_file_names(QWidget*, const QString&, const QString& Directory, const QString&) override {
    Folders << Directory;
    const QString Path = next();
    return Path.isEmpty() ? QStringList() : QStringList{Path, QDir::homePath() + QStringLiteral("/other.png")};
  }
  QString get_save_file_name(QWidget*, const QString&, const QString& Directory, const QString&) override {
    Folders << Directory;
    return next();
  }
  QString next() { return Answers.isEmpty() ? QString() : Answers.takeFirst(); }
  QStringList Answers;
  QStringList Folders;
};

class FileDialogFolderTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    file_dialog_folder::forget();
    prompter::set_current(Ask);
  }
  void TearDown() override {
    prompter::set_current(nullptr);
    file_dialog_folder::forget();
  }
  std::shared_ptr<FolderPrompter> Ask = std::make_shared<FolderPrompter>();
};

// The first dialog of a run opens in the home folder, never in the working folder; each later one
// in the folder of the file last chosen in any of them; a cancelled dialog changes nothing; a
// folder that has gone since gives the home folder back.
TEST_F(FileDialogFolderTest, DialogsOpenAtHomeThenWhereTheLastFileWasChosen) {
  const QString Home = QDir::homePath();
  ASSERT_NE(Home, QDir::currentPath());
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("reports"))));
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("photos"))));
  const QString Reports = path(QStringLiteral("reports"));
  const QString Photos = path(QStringLiteral("photos"));

  EXPECT_EQ(file_dialog_folder::start_folder(), Home);
  EXPECT_EQ(file_dialog_folder::start_path(QStringLiteral("Plan.pdf")), Home + QStringLiteral("/Plan.pdf"));

  Ask->Answers = {Reports + QStringLiteral("/call.pdf"), QString(), Photos + QStringLiteral("/a.png"),
                  Reports + QStringLiteral("/Plan.docx"), QString()};
  EXPECT_EQ(file_dialog_folder::get_open_file_name(nullptr, QStringLiteral("Import"), QString()),
            Reports + QStringLiteral("/call.pdf"));
  EXPECT_TRUE(file_dialog_folder::get_open_file_name(nullptr, QStringLiteral("Import"), QString()).isEmpty());
  EXPECT_EQ(file_dialog_folder::get_open_file_names(nullptr, QStringLiteral("Photos"), QString()).size(), 2);
  EXPECT_EQ(file_dialog_folder::get_save_file_name(nullptr, QStringLiteral("Export"), QStringLiteral("Plan.docx"),
                                                   QString()),
            Reports + QStringLiteral("/Plan.docx"));
  EXPECT_TRUE(file_dialog_folder::get_save_file_name(nullptr, QStringLiteral("Export"), QStringLiteral("Plan.pdf"),
                                                     QString())
                  .isEmpty());
  EXPECT_EQ(Ask->Folders, (QStringList{Home, Reports, Reports, Photos + QStringLiteral("/Plan.docx"),
                                       Reports + QStringLiteral("/Plan.pdf")}));

  ASSERT_TRUE(QDir(Reports).removeRecursively());
  EXPECT_EQ(file_dialog_folder::start_folder(), Home);
  file_dialog_folder::remember(Photos + QStringLiteral("/b.png"));
  EXPECT_EQ(file_dialog_folder::start_folder(), Photos);
  file_dialog_folder::forget();
  EXPECT_EQ(file_dialog_folder::start_folder(), Home);
}

}  // namespace
}  // namespace qz
