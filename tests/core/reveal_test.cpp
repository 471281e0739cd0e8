/*
 * Checks how a file is shown in the platform's file manager, in three layers. The command and menu
 * label are built from a path and a platform, so the expected results for Windows, macOS and Linux
 * are compared on any machine. Revealing a file is tested with a recording launcher in place of a
 * real one, and running a command is tested with real processes and a time limit.
 */
#include "core/reveal.h"

#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <optional>

namespace qz {
namespace {

using reveal::Platform;
using reveal::RevealCommand;

TEST(RevealTest, CommandAndLabelPerPlatform) {
  struct Case {
    Platform P;
    QString Target;
    RevealCommand Expected;
    QString Label;
  };
  // Windows needs the path with backslashes and in the same argument as "/select,". Linux gets the
  // parent folder, as xdg-open has no way to select a file: "logs/crash.log" opens "logs".
  const Case Cases[] = {
      {Platform::Windows, QStringLiteral("C:/Users/Ana Lu/Quillora_Data/logs/crash.log"),
       {QStringLiteral("explorer"), {QStringLiteral("/select,C:\\Users\\Ana Lu\\Quillora_Data\\logs\\crash.log")}, true},
       QStringLiteral("Show in Explorer")},
      {Platform::MacOS, QStringLiteral("/Users/ana/Quillora_Data/logs/crash.log"),
       {QStringLiteral("open"), {QStringLiteral("-R"), QStringLiteral("/Users/ana/Quillora_Data/logs/crash.log")}, true},
       QStringLiteral("Reveal in Finder")},
      {Platform::Linux, QStringLiteral("/home/ana/Quillora_Data/logs/crash.log"),
       {QStringLiteral("xdg-open"), {QStringLiteral("/home/ana/Quillora_Data/logs")}, false},
       QStringLiteral("Open Containing Folder")},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(reveal::reveal_command(C.Target, C.P), C.Expected) << C.Label.toStdString();
    EXPECT_EQ(reveal::reveal_action_label(C.P), C.Label);
  }
  EXPECT_EQ(reveal::REVEAL_ACTION_LABEL(), reveal::reveal_action_label(reveal::current_platform()));
}

class RevealFileTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    reveal::set_launcher([this](const RevealCommand& C) {
      Launched = C;
      return true;
    });
  }
  // The launcher captures this fixture by pointer, so it must be taken out before the fixture is
  // destroyed.
  void TearDown() override { reveal::set_launcher({}); }
  // Stays empty until the launcher is called, which lets a test prove that nothing was launched.
  std::optional<RevealCommand> Launched;
};

TEST_F(RevealFileTest, OnlyAnExistingPathIsShown) {
  // The explicit length of 3 keeps the null character inside the string; without it the text would
  // end after "a".
  for (const QString& Bad : {path(QStringLiteral("gone.log")), QString(), QString::fromUtf16(u"a\0b", 3)}) {
    EXPECT_FALSE(reveal::reveal_in_file_manager(Bad));
  }
  EXPECT_FALSE(Launched.has_value());

  const QString Log = write_file(QStringLiteral("logs/crash.log"), "entry\n");
  EXPECT_TRUE(reveal::reveal_in_file_manager(Log));
  ASSERT_TRUE(Launched.has_value());
  EXPECT_EQ(*Launched, reveal::reveal_command(Log, reveal::current_platform()));

  // The path still exists, so the false result can come only from the launcher, whose answer is
  // passed on.
  reveal::set_launcher([](const RevealCommand&) { return false; });
  EXPECT_FALSE(reveal::reveal_in_file_manager(Log));
}

TEST(RevealCommandRunTest, WaitedCommandIsStoppedAtTheTimeLimit) {
  EXPECT_TRUE(reveal::run_command({QStringLiteral("true"), {}, true}, 2000));
  // The exit status is not examined: explorer reports 1 even when it worked.
  EXPECT_TRUE(reveal::run_command({QStringLiteral("false"), {}, true}, 2000));
  EXPECT_FALSE(reveal::run_command({QStringLiteral("/nonexistent/file-manager"), {}, true}, 2000));
  // A command waited out would count as worked: false means the limit stopped it, long before
  // its own end.
  const QString Longer = QString::number(2 * test::GENEROUS_WAIT_MS / 1000);
  EXPECT_FALSE(reveal::run_command({QStringLiteral("sleep"), {Longer}, true}, 150));
}

}  // namespace
}  // namespace qz
