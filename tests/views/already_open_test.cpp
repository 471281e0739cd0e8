#include "views/already_open.h"

#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace qz {
namespace {

class RecordingPrompter : public Prompter {
 public:
  std::vector<Box> Asked;
  int ask(QWidget*, const Box& Question) override {
    Asked.push_back(Question);
    return 0;
  }
};

TEST(AlreadyOpenTest, TheSecondStartSaysWhichFolderIsOpenAndWhatToDo) {
  auto Ask = std::make_shared<RecordingPrompter>();
  prompter::set_current(Ask);
  const int Status = already_open::report_already_open(QDir::home().filePath(QStringLiteral("Quillora_Data")));
  prompter::set_current(nullptr);
  EXPECT_NE(Status, 0) << "the program did not open";
  ASSERT_EQ(Ask->Asked.size(), 1u);
  const Prompter::Box& Box = Ask->Asked.front();
  EXPECT_EQ(Box.Title, QStringLiteral("Quillora Is Already Open"));
  EXPECT_EQ(Box.Text, QStringLiteral("Quillora is already open for this account's data folder (~/Quillora_Data). "
                                     "Switch to the Quillora window that is open, or close it first and then start "
                                     "Quillora again. This copy closes without changing anything."));
  EXPECT_TRUE(Box.IsPlainText) << "the folder's name is shown as written";
  ASSERT_EQ(Box.Buttons.size(), 1u);
}

}  // namespace
}  // namespace qz
