#include "views/startup_sequence.h"
#include "core/qt_connect.h"

#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "core/registries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

namespace qz {
namespace {

QZ_DECLARE_ERROR(WindowFormError, Error);

class SequenceViewModel : public ViewModel {};

void register_once() {
  static const bool Done = [] {
    registries::register_viewmodel<SequenceViewModel>(QStringLiteral("SequenceOkViewModel"));
    registries::register_view(QStringLiteral("SequenceOkWindow"),
                              [](std::shared_ptr<ViewModel>) -> QWidget* { return new QWidget(); });
    registries::register_viewmodel<SequenceViewModel>(QStringLiteral("SequenceBrokenViewModel"));
    registries::register_view(QStringLiteral("SequenceBrokenWindow"), [](std::shared_ptr<ViewModel>) -> QWidget* {
      throw WindowFormError(QStringLiteral("OuterMostWindow.ui could not be read"));
    });
    return true;
  }();
  (void)Done;
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir(app_paths::data_dir_path()).removeRecursively(); }

  struct Run {
    QStringList Calls;
    bool SplashVisibleAtGate = true;
    QString ReportDetails;  // empty: no failure report
    startup_sequence::MainWindowSlot Slot;
    QStringList ShownWarnings;
    bool WasWindowVisibleForWarnings = false;
  };

  static void launch(Run& R, const QString& ViewName, bool IsSignedIn, const QStringList& Warnings = {}) {
    QSplashScreen Splash;
    Splash.show();
    // Answers a failure report, should one open, with its default button.
    QTimer Poll;
    qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
      if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        R.ReportDetails = Box->detailedText();
        Box->defaultButton()->click();
      }
    }, Qt::DirectConnection);
    Poll.start(5);
    const startup_sequence::LaunchSteps Steps{
        [&] {
          R.Calls << QStringLiteral("register");
          register_once();
        },
        [&] {
          R.Calls << QStringLiteral("gate");
          R.SplashVisibleAtGate = Splash.isVisible();
          return IsSignedIn;
        },
        [&] { R.Calls << QStringLiteral("wizard"); }, ViewName,
        [&](QWidget& Window, const QStringList& Shown) {
          R.Calls << QStringLiteral("warnings");
          R.ShownWarnings = Shown;
          R.WasWindowVisibleForWarnings = Window.isVisible() && &Window == R.Slot.Window.get();
        }};
    startup_sequence::launch_main_window(*qApp, Splash, R.Slot, Steps, Warnings);
  }
};

TEST_F(LaunchTest, SignedInStartShowsTheWindowAfterTheSplashClosed) {
  Run R;
  launch(R, QStringLiteral("SequenceOkWindow"), true);
  EXPECT_EQ(R.Calls, (QStringList{"register", "gate", "wizard"}));
  EXPECT_FALSE(R.SplashVisibleAtGate);
  ASSERT_NE(R.Slot.Window, nullptr);
  EXPECT_TRUE(R.Slot.Window->isVisible());
  EXPECT_NE(std::dynamic_pointer_cast<SequenceViewModel>(R.Slot.Model), nullptr);
  EXPECT_TRUE(R.ReportDetails.isEmpty());
}

TEST_F(LaunchTest, PipelineWarningsAreShownInTheShownWindow) {
  const QStringList Warnings{QStringLiteral("Today's backup could not be written to ~/Quillora_Data/backups.")};
  Run R;
  launch(R, QStringLiteral("SequenceOkWindow"), true, Warnings);
  EXPECT_EQ(R.Calls, (QStringList{"register", "gate", "wizard", "warnings"}));
  EXPECT_EQ(R.ShownWarnings, Warnings);
  EXPECT_TRUE(R.WasWindowVisibleForWarnings);
  EXPECT_TRUE(R.ReportDetails.isEmpty());

  Run SignedOut;
  launch(SignedOut, QStringLiteral("SequenceOkWindow"), false, Warnings);
  EXPECT_FALSE(SignedOut.Calls.contains(QStringLiteral("warnings")));
}

TEST_F(LaunchTest, ClosedSignInWindowEndsTheStart) {
  Run R;
  launch(R, QStringLiteral("SequenceOkWindow"), false);
  EXPECT_EQ(R.Calls, (QStringList{"register", "gate"}));
  EXPECT_EQ(R.Slot.Window, nullptr);
  EXPECT_TRUE(R.ReportDetails.isEmpty());
}

// The details pane shows the error's own words first; the crash log files it under its type.
TEST_F(LaunchTest, WindowThatCannotBeBuiltEndsInTheFailureReport) {
  struct Case {
    const char* ViewName;
    const char* Kind;
    const char* Expected;
  };
  const Case Cases[] = {
      {"SequenceBrokenWindow", "WindowFormError", "OuterMostWindow.ui could not be read"},
      {"SequenceMissingWindow", "NotRegisteredError", "View 'SequenceMissingWindow' not registered!"},
  };
  for (const Case& C : Cases) {
    Run R;
    launch(R, QString::fromLatin1(C.ViewName), true);
    EXPECT_EQ(R.ReportDetails, QString::fromLatin1(C.Expected)) << C.ViewName;
    EXPECT_EQ(R.Slot.Window, nullptr) << C.ViewName;
    QFile Log(crash_logger::LOG_FILE());
    ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(Log.readAll())
                    .contains(QStringLiteral("] startup\n") + QString::fromLatin1(C.Kind) + QStringLiteral(": ") +
                              QString::fromLatin1(C.Expected)))
        << C.ViewName;
  }
}

}  // namespace
}  // namespace qz
