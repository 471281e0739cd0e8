/*
 * Checks what the user is told, and whether the program goes on, when the data folder is already
 * open here or its lock file names another computer. A recording prompter takes the place of the
 * real one, keeps each box and answers with a preset button. The lock tests write a lock file,
 * call lock_data_dir and hand the result to settle_data_dir_lock, then look at the boxes, the lock
 * and the file's bytes. They share one lock file path, so each removes the file when done.
 */
#include "views/already_open.h"

#include "core/app_paths.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace qz {
namespace {

class RecordingPrompter : public Prompter {
 public:
  // Holds copies, because ask receives the box by reference and the tests read it after the call
  // has returned.
  std::vector<Box> Asked;
  // The button index returned for every question, so a second box in the same run gets the same
  // answer.
  int Answer = 0;
  int ask(QWidget*, const Box& Question) override {
    Asked.push_back(Question);
    return Answer;
  }
};

TEST(AlreadyOpenTest, TheSecondStartSaysWhichFolderIsOpenAndWhatToDo) {
  auto Ask = std::make_shared<RecordingPrompter>();
  prompter::set_current(Ask);
  const int Status = already_open::report_already_open(QDir::home().filePath(QStringLiteral("Quillora_Data")));
  // Reset before the checks: a failing ASSERT returns at once and would leave the recorder
  // installed for later tests.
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

// A data folder whose lock names another computer: the start says so, names the lock file and
// lets the user open the folder anyway or quit; only opening anyway takes the lock.
TEST(AlreadyOpenTest, ALockFromAnotherComputerAsksAndOnlyOpenAnywayTakesIt) {
  // The test writes the lock file itself, so the folder has to be usable first.
  ASSERT_TRUE(app_paths::check_data_dir().IsUsable);
  // The third line is the computer name that the box quotes below.
  const QByteArray Foreign = "4242\nquillora\nfar-away-host\n0123456789abcdef0123456789abcdef\nboot\n";
  struct Case {
    const char* Name;
    int Answer;  // the index of the button clicked; -1 when the box was closed
    bool GoesOn;
  };
  for (const Case& C : std::vector<Case>{{"Open Anyway", 0, true}, {"Quit", 1, false}, {"closed", -1, false}}) {
    SCOPED_TRACE(C.Name);
    {
      // The inner scope closes the file, which flushes the bytes before lock_data_dir looks at
      // them.
      QFile Lock(app_paths::lock_file_path());
      ASSERT_TRUE(Lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
      Lock.write(Foreign);
    }
    auto Ask = std::make_shared<RecordingPrompter>();
    Ask->Answer = C.Answer;
    prompter::set_current(Ask);
    app_paths::DataDirLock Lock = app_paths::lock_data_dir();
    // Works on the caller's Lock, so is_held below shows the outcome: held after Open Anyway, not
    // held after Quit or a closed box.
    const bool GoesOn = already_open::settle_data_dir_lock(Lock);
    prompter::set_current(nullptr);
    EXPECT_EQ(GoesOn, C.GoesOn);
    EXPECT_EQ(Lock.is_held(), C.GoesOn);
    ASSERT_EQ(Ask->Asked.size(), 1u) << "one question, and no second box after it";
    const Prompter::Box& Box = Ask->Asked.front();
    EXPECT_EQ(Box.Title, QStringLiteral("Quillora May Be Open on Another Computer"));
    EXPECT_EQ(Box.Text, QStringLiteral("This account's data folder (~/Quillora_Data) may be open in Quillora on "
                                       "another computer, \u201Cfar-away-host\u201D: its lock file, "
                                       "~/Quillora_Data/quillora.lock, was made there, and this computer cannot tell "
                                       "whether that copy still runs."));
    EXPECT_TRUE(Box.InformativeText.contains(QStringLiteral("choose Quit and close it there first")));
    EXPECT_TRUE(Box.InformativeText.contains(QStringLiteral("choose Open Anyway: the old lock file is removed")));
    EXPECT_TRUE(Box.IsPlainText) << "the computer's name is shown as written";
    ASSERT_EQ(Box.Buttons.size(), 2u);
    EXPECT_EQ(Box.Buttons[0].Label, QStringLiteral("Open Anyway"));
    EXPECT_EQ(Box.Buttons[1].Label, QStringLiteral("Quit"));
    EXPECT_EQ(Box.DefaultIndex, 1) << "Return quits: the copy there may be running";
    EXPECT_EQ(Box.EscapeIndex, 1);
    // After Open Anyway the old file has been replaced, so its bytes are compared just for the two
    // answers that refuse.
    if (!C.GoesOn) {
      QFile Left(app_paths::lock_file_path());
      ASSERT_TRUE(Left.open(QIODevice::ReadOnly));
      EXPECT_EQ(Left.readAll(), Foreign) << "quitting leaves the other computer's lock as it was";
    }
    // Gives up the lock won by Open Anyway before its file is removed, so the next turn starts
    // with neither.
    Lock = app_paths::DataDirLock();
    QFile::remove(app_paths::lock_file_path());
  }
}

// Open Anyway over a lock file that a program still holds (as a copy on the other computer does
// over a network home): the lock file stays, the user is told why, and the folder is not opened
// without its lock.
TEST(AlreadyOpenTest, OpenAnywayThatCannotRemoveTheLockSaysSoAndDoesNotOpen) {
  ASSERT_TRUE(app_paths::check_data_dir().IsUsable);
  const QString LockPath = app_paths::lock_file_path();
  const QByteArray Foreign = "4242\nquillora\nfar-away-host\n";
  {
    QFile Lock(LockPath);
    ASSERT_TRUE(Lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Lock.write(Foreign);
  }
  // flock ties a lock to the open file description, not to the process. This separate open
  // therefore conflicts with later attempts even from the same test program, and plays the part of
  // the other copy.
  const int Held = ::open(QFile::encodeName(LockPath).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(Held, 0);
  // LOCK_NB makes a lock held elsewhere fail the test at once instead of blocking it.
  ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
  auto Ask = std::make_shared<RecordingPrompter>();
  Ask->Answer = 0;  // Open Anyway
  prompter::set_current(Ask);
  app_paths::DataDirLock Lock = app_paths::lock_data_dir();
  // Held must stay open across this call; closing it releases the flock, and Open Anyway could
  // then succeed.
  const bool GoesOn = already_open::settle_data_dir_lock(Lock);
  prompter::set_current(nullptr);
  ::close(Held);
  EXPECT_FALSE(GoesOn);
  EXPECT_FALSE(Lock.is_held());
  // The recorder answers 0 to both boxes, but going on depends on the lock, not on the second
  // answer.
  ASSERT_EQ(Ask->Asked.size(), 2u) << "the question, then why the folder does not open";
  const Prompter::Box& Box = Ask->Asked.back();
  EXPECT_EQ(Box.Title, QStringLiteral("Quillora Cannot Open the Data Folder"));
  EXPECT_EQ(Box.Text, QStringLiteral("The lock file ~/Quillora_Data/quillora.lock could not be removed: a program "
                                     "still holds it, which may be Quillora on the other computer. Close Quillora "
                                     "there, then start it here again."));
  EXPECT_TRUE(Box.InformativeText.contains(QStringLiteral("this copy closes without changing anything")));
  QFile Left(LockPath);
  ASSERT_TRUE(Left.open(QIODevice::ReadOnly));
  // The same bytes show that the failed attempt neither removed nor rewrote the file.
  EXPECT_EQ(Left.readAll(), Foreign);
  Left.close();
  // Later tests use the same path and would find this foreign lock.
  QFile::remove(LockPath);
}

TEST(AlreadyOpenTest, ALockThatCannotBeReadSaysSoAndNamesTheFile) {
  // Builds the box directly from the two paths and an empty computer name, with no prompter
  // installed. Without a name the text cannot say where the lock was made, so it says that the
  // file cannot be read.
  const Prompter::Box Box = already_open::other_computer_box(
      QDir::home().filePath(QStringLiteral("Quillora_Data")),
      QDir::home().filePath(QStringLiteral("Quillora_Data/quillora.lock")), QString());
  EXPECT_EQ(Box.Text, QStringLiteral("This account's data folder (~/Quillora_Data) may be open in Quillora on "
                                     "another computer: its lock file, ~/Quillora_Data/quillora.lock, cannot be "
                                     "read, so this computer cannot tell which copy made it or whether that copy "
                                     "still runs."));
}

}  // namespace
}  // namespace qz
