/*
 * Pins down what a user is told and offered when the start fails: the wording, how paths are
 * shortened, the error details, and the box with its reveal and quit buttons. The text tests call
 * the startup_failure functions directly and compare strings. Where the box is shown modally, a
 * zero-delay timer is queued first; on_startup_failed then waits in the box, and the timer fires
 * there, finds the active modal widget and clicks a button. The fixture puts in a launcher that
 * records the reveal arguments in place of opening anything, so the tests read Revealed
 * afterwards. The data folder on disk is shared state: crash.log and the backups folder decide
 * several outcomes, so tests that depend on them clear or create them first.
 */
#include "views/startup_failure.h"

#include "constants.h"
#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/stylesheet.h"
#include "core/reveal.h"
#include "support/locked_folder.h"
#include "support/scoped_env.h"
#include "widgets/event_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

namespace qz {
namespace {

TEST(StartupFailureTextTest, HeadlineAndNextStep) {
  // The path is handed in already shortened and is expected back unchanged, after a line break at
  // the end of the next step. Path and address are parameters here, so the expected text does not
  // depend on the program's own constants.
  const auto [Headline, NextStep] = startup_failure::startup_failure_text(QStringLiteral("~/Quillora_Data/logs/crash.log"),
                                                                         QStringLiteral("help@maker.org"));
  EXPECT_EQ(Headline, QStringLiteral("Quillora couldn't start."));
  EXPECT_EQ(NextStep, QStringLiteral("Close it and open it again. If this keeps happening, email the file crash.log to "
                                     "help@maker.org so we can fix it. It's saved at:\n~/Quillora_Data/logs/crash.log"));
}

TEST(StartupFailureTextTest, ShownLogPath) {
  struct Case {
    const char* Path;
    const char* Home;
    const char* Expected;
  };
  // The home folder is replaced by ~ only where it is a whole leading folder. "/home/ana2/..."
  // stays, because the match must end at a separator; "/srv/home/ana/..." stays, because the match
  // is not at the start. A trailing slash on the home makes no difference, and backslash paths
  // work the same way. A home of "/" shortens nothing: otherwise "/var/log/crash.log" would turn
  // into a path under ~.
  const Case Cases[] = {
      {"/home/ana/Quillora_Data/logs/crash.log", "/home/ana", "~/Quillora_Data/logs/crash.log"},
      {"/home/ana/Quillora_Data/logs/crash.log", "/home/ana/", "~/Quillora_Data/logs/crash.log"},
      {"/home/ana/x/home/ana/crash.log", "/home/ana", "~/x/home/ana/crash.log"},  // first occurrence only
      {"C:\\Users\\Ana\\Quillora_Data\\logs\\crash.log", "C:\\Users\\Ana", "~\\Quillora_Data\\logs\\crash.log"},
      {"/home/ana2/Quillora_Data/logs/crash.log", "/home/ana", "/home/ana2/Quillora_Data/logs/crash.log"},
      {"/srv/home/ana/crash.log", "/home/ana", "/srv/home/ana/crash.log"},
      {"/var/log/crash.log", "/", "/var/log/crash.log"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(startup_failure::shown_log_path(QString::fromLatin1(C.Path), QString::fromLatin1(C.Home)),
              QString::fromLatin1(C.Expected))
        << C.Path;
  }
}

// Gives each test an empty start and a recorded reveal. Tests that need the logs folder or
// crash.log create them themselves, since the data folder is removed before each one.
class FailureReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(app_paths::data_dir_path()).removeRecursively();
    // Returning true reports a successful launch. Just the arguments are recorded, joined by
    // spaces, so the expectations join the arguments of reveal_command in the same way before
    // comparing.
    reveal::set_launcher([this](const reveal::RevealCommand& C) {
      Revealed = C.Arguments.join(QLatin1Char(' '));
      return true;
    });
  }
  // The launcher holds a pointer to this fixture object, which is destroyed after the test, so it
  // has to be taken out here.
  void TearDown() override { reveal::set_launcher({}); }

  // Runs the report, answering it with the button that Choose picks.
  void run_report(const std::function<QAbstractButton*(QMessageBox&)>& Choose) {
    QSplashScreen Splash;
    Splash.show();
    // Queued before the report is made, because on_startup_failed does not return until the box is
    // answered. The captures by reference stay valid for the same reason: the lambda runs while
    // this function is still waiting.
    QTimer::singleShot(0, [&] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(Box, nullptr);
      // Read while the box is open, which shows that the splash was hidden before the user had to
      // answer and not merely afterwards.
      SplashWasVisible = Splash.isVisible();
      Details = Box->detailedText();
      // A null choice stands for closing the box without pressing a button.
      if (QAbstractButton* Button = Choose(*Box)) {
        Button->click();
      } else {
        Box->reject();
      }
    });
    startup_failure::on_startup_failed(*qApp, &Splash, QStringLiteral("file is not a database"));
  }

  // Matches the whole button text exactly and gives null when there is no such button. In
  // run_report that null dismisses the box, so a missing button shows up as a Revealed that stays
  // empty. It is static so that lambdas without a captured fixture can call it.
  static QAbstractButton* button(QMessageBox& Box, const QString& Text) {
    for (QAbstractButton* B : Box.buttons()) {
      if (B->text() == Text) return B;
    }
    return nullptr;
  }

  // Empty means that the launcher was not called, which differs from a call with no arguments. The
  // value survives from one report to the next within a test, so reset it before a report whose
  // own result matters.
  std::optional<QString> Revealed;
  // Starts as true so that a report whose timer lambda did not get as far as reading the splash
  // fails the EXPECT_FALSE.
  bool SplashWasVisible = true;
  QString Details;
};

TEST_F(FailureReportTest, BoxSaysWhatToDoAndHidesTheRawError) {
  const startup_failure::FailureBox Report = startup_failure::build_failure_box(QStringLiteral("disk full"));
  QMessageBox& Box = *Report.Box;
  EXPECT_EQ(Box.windowTitle(), QStringLiteral("Quillora couldn't start"));
  EXPECT_EQ(Box.icon(), QMessageBox::Critical);
  EXPECT_EQ(Box.text(), QStringLiteral("Quillora couldn't start."));
  // The second half of the text pair goes into the informative text, and the headline is the box's
  // main text. The path is expected with ~ here, although this test does not pass any path in.
  EXPECT_EQ(Box.informativeText(),
            startup_failure::startup_failure_text(QStringLiteral("~/Quillora_Data/logs/crash.log"),
                                                  QString::fromUtf8(constants::SUPPORT_EMAIL))
                .second);
  EXPECT_EQ(Box.detailedText(), QStringLiteral("disk full"));
  EXPECT_EQ(Report.RevealButton->text(), reveal::REVEAL_ACTION_LABEL());
  EXPECT_EQ(Box.buttonRole(Report.RevealButton), QMessageBox::ActionRole);
  EXPECT_EQ(Report.QuitButton->text(), QStringLiteral("Quit"));
  EXPECT_EQ(Box.buttonRole(Report.QuitButton), QMessageBox::AcceptRole);
  // Enter and Escape both lead to Quit, so a key pressed by reflex does not open a folder.
  EXPECT_EQ(Box.defaultButton(), Report.QuitButton);
  EXPECT_EQ(Box.escapeButton(), Report.QuitButton);
}

// Goes through three states of the disk in order: no logs folder reveals nothing, a logs folder
// without crash.log reveals the folder, and an existing crash.log reveals the file itself.
TEST_F(FailureReportTest, RevealShowsTheLogOrItsFolder) {
  run_report([](QMessageBox& Box) { return button(Box, reveal::REVEAL_ACTION_LABEL()); });
  EXPECT_FALSE(SplashWasVisible);
  EXPECT_EQ(Details, QStringLiteral("file is not a database"));
  // No crash.log yet: the logs folder is shown instead (on Linux, the folder that holds it).
  EXPECT_FALSE(Revealed.has_value());  // the logs folder does not exist either
  QDir().mkpath(QFileInfo(crash_logger::LOG_FILE()).absolutePath());
  run_report([](QMessageBox& Box) { return button(Box, reveal::REVEAL_ACTION_LABEL()); });
  ASSERT_TRUE(Revealed.has_value());
  EXPECT_EQ(*Revealed, reveal::reveal_command(QFileInfo(crash_logger::LOG_FILE()).absolutePath(),
                                              reveal::current_platform()).Arguments.join(QLatin1Char(' ')));

  // Logging an error is what creates crash.log for the third state.
  log_exception(QStringLiteral("startup"), std::runtime_error("boom"));
  // Without this the folder recorded by the second report would satisfy the next ASSERT_TRUE even
  // if the third one revealed nothing.
  Revealed.reset();
  run_report([](QMessageBox& Box) { return button(Box, reveal::REVEAL_ACTION_LABEL()); });
  ASSERT_TRUE(Revealed.has_value());
  EXPECT_EQ(*Revealed,
            reveal::reveal_command(crash_logger::LOG_FILE(), reveal::current_platform()).Arguments.join(QLatin1Char(' ')));
}

TEST_F(FailureReportTest, QuitOrClosingRevealsNothing) {
  // The folder and the log are made first so that there is something to reveal; with neither, an
  // empty Revealed would prove nothing about the buttons.
  QDir().mkpath(QFileInfo(crash_logger::LOG_FILE()).absolutePath());
  log_exception(QStringLiteral("startup"), std::runtime_error("boom"));
  run_report([](QMessageBox& Box) { return button(Box, QStringLiteral("Quit")); });
  run_report([](QMessageBox&) { return nullptr; });
  EXPECT_FALSE(Revealed.has_value());
}

TEST(StartupFailureTextTest, NamesTheLogOnlyWhenItHoldsTheEntry) {
  const QString Log = QStringLiteral("~/Quillora_Data/logs/crash.log");
  const QString Mail = QStringLiteral("help@maker.org");
  const QString Problem = QStringLiteral("Quillora cannot keep its files in the folder ~/Quillora_Data: File exists. "
                                         "A file is in the way: move or rename it. Then start Quillora again.");
  struct Case {
    const char* Name;
    QString Problem;
    bool IsLogWritten;
    QString Expected;
  };
  // Two independent inputs give four rows. A Problem replaces the general "Close it and open it
  // again." advice, and IsLogWritten picks the ending: email the file, or just write. With no
  // Problem and a written log, the result equals the second half of startup_failure_text.
  const Case Cases[] = {
      {"generic, logged", QString(), true, startup_failure::startup_failure_text(Log, Mail).second},
      {"generic, not logged", QString(), false,
       QStringLiteral("Close it and open it again.\n\nIf this keeps happening, write to help@maker.org so we can "
                      "help.")},
      {"plain sentence, logged", Problem, true,
       Problem + QStringLiteral("\n\nIf this keeps happening, email the file crash.log to help@maker.org so we can "
                                "fix it. It's saved at:\n~/Quillora_Data/logs/crash.log")},
      {"plain sentence, not logged", Problem, false,
       Problem + QStringLiteral("\n\nIf this keeps happening, write to help@maker.org so we can help.")},
  };
  for (const Case& C : Cases) {
    startup_failure::FailureReport Report;
    Report.Problem = C.Problem;
    Report.IsLogWritten = C.IsLogWritten;
    const QString Text = startup_failure::report_text(Report, Log, Mail);
    EXPECT_EQ(Text, C.Expected) << C.Name;
    // None of the Problem texts contains "crash.log", so its presence depends on the flag alone.
    EXPECT_EQ(Text.contains(QStringLiteral("crash.log")), C.IsLogWritten) << C.Name;
  }
}

// A start that failed on the database says what helps: a damaged file was left as it is and a
// copy from the backups folder puts it right, or, while no copy was kept yet, setting it aside
// starts an empty one; a file another program holds needs that program closed. Any other error
// keeps the general advice.
TEST(StartupFailureTextTest, ADamagedOrHeldDatabaseSaysWhatHelps) {
  // The errors carry this full path, while the expected sentences show it with ~, so the
  // shortening is tested too.
  const QString Db = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("proposals.db"));
  const QString Backups = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups"));
  const QString Damaged = QStringLiteral(
      "Quillora did not open ~/Quillora_Data/proposals.db: the database file is damaged, and it was left as it is. "
      "To go on, put back a copy from ~/Quillora_Data/backups: move proposals.db out of ~/Quillora_Data, copy the "
      "newest backup into its place (each dated folder holds that day's copies) under the name proposals.db, then "
      "start Quillora again.");
  const QString DamagedNoBackup = QStringLiteral(
      "Quillora did not open ~/Quillora_Data/proposals.db: the database file is damaged, and it was left as it is. "
      "There is no backup of it in ~/Quillora_Data/backups to put back yet. To start again with an empty database, "
      "move proposals.db out of ~/Quillora_Data to a safe place and keep it (what it holds may still be recovered), "
      "then start Quillora again.");
  const QString Held = QStringLiteral(
      "Quillora could not open ~/Quillora_Data/proposals.db: another program is using the database. Close the "
      "program that has it open (a database viewer, or a backup or sync tool), then start Quillora again.");
  // The copy is left empty: its name inside a dated folder is enough for it to count as a backup.
  // "proposals_101500.db" counts for proposals.db, "grants.db" does not.
  const auto keep_a_copy = [&](const QString& Name) {
    ASSERT_TRUE(QDir().mkpath(QDir(Backups).filePath(QStringLiteral("2026-03-13"))));
    QFile Copy(QDir(Backups).filePath(QStringLiteral("2026-03-13/")) + Name);
    ASSERT_TRUE(Copy.open(QIODevice::WriteOnly));
  };
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
    // Holds errors of different types in one table and keeps their real type, which the advice
    // depends on, until they are rethrown below.
    std::exception_ptr Error;
    QString Expected;
  };
  const auto damaged = [&] { return std::make_exception_ptr(db::damaged_file_error(Db, QStringLiteral("Page 28: bad"))); };
  const auto no_database = [&] {
    return std::make_exception_ptr(db::DbError(QStringLiteral("file is not a database"), 26, Db));
  };
  // Advice needs both a fitting error code and the path of the database. Code 5 with Db gives the
  // "another program" text, but the same code without a path gives an empty string, as do the disk
  // I/O error and the OsError. The errors are built together with the table, before any Arrange
  // runs, so whether a backup exists has to be looked up when database_problem is called:
  // no_database() leads to either text, depending on the folder.
  const Case Cases[] = {
      {"damaged pages, no backup yet", [] {}, damaged(), DamagedNoBackup},
      {"no database, no backup yet", [] {}, no_database(), DamagedNoBackup},
      {"damaged pages, only another database's backup", [&] { keep_a_copy(QStringLiteral("grants.db")); }, damaged(),
       DamagedNoBackup},
      {"damaged pages, a backup", [&] { keep_a_copy(QStringLiteral("proposals.db")); }, damaged(), Damaged},
      {"no database, a backup", [&] { keep_a_copy(QStringLiteral("proposals_101500.db")); }, no_database(), Damaged},
      {"busy", [] {}, std::make_exception_ptr(db::DbError(QStringLiteral("database is locked"), 5, Db)), Held},
      {"locked", [] {}, std::make_exception_ptr(db::DbError(QStringLiteral("database table is locked"), 6, Db)), Held},
      {"another database error", [] {}, std::make_exception_ptr(db::DbError(QStringLiteral("disk I/O error"), 10, Db)),
       QString()},
      {"an error of no file", [] {}, std::make_exception_ptr(db::DbError(QStringLiteral("database is locked"), 5)),
       QString()},
      {"not the database", [] {}, std::make_exception_ptr(OsError(QStringLiteral("Could not create the folder"), 17)),
       QString()},
  };
  for (const Case& C : Cases) {
    // Clears what an earlier row kept; a leftover proposals.db would turn a "no backup yet" row
    // into the other advice.
    QDir(Backups).removeRecursively();
    C.Arrange();
    try {
      // Rethrowing and catching by reference to the base class hands over the error as a catch
      // block of the program would, with its dynamic type intact.
      std::rethrow_exception(C.Error);
    } catch (const std::exception& E) {
      EXPECT_EQ(startup_failure::database_problem(E), C.Expected) << C.Name;
    }
  }
  QDir(Backups).removeRecursively();
  startup_failure::FailureReport Report;
  Report.Problem = DamagedNoBackup;
  EXPECT_TRUE(startup_failure::build_failure_box(Report).Box->informativeText().startsWith(DamagedNoBackup))
      << "the box gives this advice in place of \"Close it and open it again.\"";
}

// The details pane starts with the error's own words: the type name the log files it under
// means nothing to the user.
TEST(StartupFailureTextTest, DetailsAreTheErrorsOwnWords) {
  struct Case {
    const char* Name;
    std::exception_ptr Error;
    QString Expected;
  };
  // The errors are built with codes 5 and 17, yet neither the number nor the type name may appear
  // in the details.
  const Case Cases[] = {
      {"a database error", std::make_exception_ptr(db::DbError(QStringLiteral("database is locked"), 5)),
       QStringLiteral("database is locked")},
      {"a system error", std::make_exception_ptr(OsError(QStringLiteral("Could not create the folder ~/x."), 17)),
       QStringLiteral("Could not create the folder ~/x.")},
      {"a standard library error", std::make_exception_ptr(std::runtime_error("out of file handles")),
       QStringLiteral("out of file handles")},
  };
  for (const Case& C : Cases) {
    try {
      std::rethrow_exception(C.Error);
    } catch (const std::exception& E) {
      EXPECT_EQ(startup_failure::error_details(E), C.Expected) << C.Name;
    }
  }
}

// A home folder that takes no new folder, before the data folder exists: the box names the home
// folder, not the data folder it could not make, its details start with the system's own words
// on the full path, and the reveal shows the home folder (the data folder is not there to show).
TEST_F(FailureReportTest, AHomeFolderThatRefusesIsTheFolderNamedAndShown) {
  QTemporaryDir Root;
  const QString Home = Root.filePath(QStringLiteral("anna"));
  ASSERT_TRUE(QDir().mkpath(Home));
  test::ScopedEnv Env;
  // The data folder is looked up under HOME, so this moves it into the temporary folder, where it
  // does not exist yet. It must be set before check_data_dir runs.
  Env.set("HOME", Home.toStdString());
  app_paths::reset_legacy_move_decision();
  test::LockedFolder Lock(Home);
  if (!Lock.is_locked()) GTEST_SKIP() << "this machine cannot make a folder that takes no file";
  const app_paths::DataDirCheck Check = app_paths::check_data_dir();
  ASSERT_FALSE(Check.IsUsable);
  const startup_failure::FailureReport Report = startup_failure::unusable_data_folder_report(Check);
  EXPECT_FALSE(Report.IsLogWritten) << "the log lives in the data folder";
  const startup_failure::FailureBox Built = startup_failure::build_failure_box(Report);
  const QString Informative = Built.Box->informativeText();
  EXPECT_TRUE(Informative.startsWith(QStringLiteral("Quillora cannot create its data folder ~/Quillora_Data in your "
                                                    "home folder ~: ")))
      << Informative.toStdString();
  // That wording belongs to a data folder that exists but cannot be used, and would send the user
  // to a folder that is not there.
  EXPECT_FALSE(Informative.contains(QStringLiteral("in the folder ~/Quillora_Data"))) << Informative.toStdString();
  const QString Details = Built.Box->detailedText();
  // Unlike the informative text, the details keep the full path, without ~.
  EXPECT_TRUE(Details.startsWith(QStringLiteral("Creating the folder ") + Home + QStringLiteral("/Quillora_Data: ")))
      << Details.toStdString();
  for (const char* Kind : {"OsError", "DbError", "Error:"}) {
    EXPECT_FALSE(Details.contains(QLatin1String(Kind))) << Details.toStdString();
  }

  QTimer::singleShot(0, [] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(Box, nullptr);
    if (QAbstractButton* Reveal = button(*Box, reveal::REVEAL_ACTION_LABEL())) Reveal->click();
  });
  // The report is answered while the home folder is still locked. The null splash stands for a
  // failure with no splash on screen.
  startup_failure::on_startup_failed(*qApp, nullptr, Report);
  Lock.unlock();
  ASSERT_TRUE(Revealed.has_value());
  // Home is expected here, not the data folder below it: that one could not be created.
  EXPECT_EQ(*Revealed, reveal::reveal_command(Home, reveal::current_platform()).Arguments.join(QLatin1Char(' ')));
}

TEST_F(FailureReportTest, UnwrittenLogRevealsTheProblemsPlaceOrNothing) {
  const auto answer_with_reveal = [](const startup_failure::FailureReport& Report) {
    QTimer::singleShot(0, [] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(Box, nullptr);
      // Serves both halves of the test: with a reveal button it is clicked, and without one the
      // default button ends the box, so that on_startup_failed can return.
      if (QAbstractButton* Reveal = button(*Box, reveal::REVEAL_ACTION_LABEL())) {
        Reveal->click();
      } else {
        Box->defaultButton()->click();
      }
    });
    startup_failure::on_startup_failed(*qApp, nullptr, Report);
  };
  QDir().mkpath(QFileInfo(crash_logger::LOG_FILE()).absolutePath());
  // An older log on disk makes the test stricter: a report whose own entry was not written must
  // not fall back to showing this file.
  log_exception(QStringLiteral("startup"), std::runtime_error("an older failure"));  // the log exists

  startup_failure::FailureReport Report;
  Report.Problem = QStringLiteral("Quillora cannot keep its files in the folder ~/Quillora_Data.");
  Report.IsLogWritten = false;
  Report.RevealPath = app_paths::data_dir_path();
  answer_with_reveal(Report);
  ASSERT_TRUE(Revealed.has_value());
  EXPECT_EQ(*Revealed, reveal::reveal_command(app_paths::data_dir_path(), reveal::current_platform())
                           .Arguments.join(QLatin1Char(' ')));

  // With no log entry and no path there is nothing to show, so the box is built without a reveal
  // button and RevealButton is null. Code that uses the pointer has to allow for that.
  Report.RevealPath.clear();
  EXPECT_EQ(startup_failure::build_failure_box(Report).RevealButton, nullptr);
  Revealed.reset();
  answer_with_reveal(Report);
  EXPECT_FALSE(Revealed.has_value());
}

// Run with --gtest_also_run_disabled_tests; writes startup_failure_data_folder.png into
// QZ_SCREENSHOT_DIR, styled as the program styles it.
TEST_F(FailureReportTest, DISABLED_Screenshot) {
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  // The style applies to the whole application, so it is cleared again at the end for the tests
  // that run later in the same process.
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  startup_failure::FailureReport Report;
  Report.Problem = QStringLiteral("Quillora cannot keep its files in the folder ~/Quillora_Data: Permission denied. "
                                  "Give your account permission to write there. Then start Quillora again.");
  Report.Details = QStringLiteral("OsError: ") + Report.Problem;
  Report.IsLogWritten = false;
  Report.RevealPath = app_paths::data_dir_path();
  const startup_failure::FailureBox Box = startup_failure::build_failure_box(Report);
  // Shown without waiting for an answer, then given a moment of event handling so that it is laid
  // out and painted before it is grabbed.
  Box.Box->show();
  test::spin(30);
  ASSERT_TRUE(Box.Box->grab().save(Folder.filePath(QStringLiteral("startup_failure_data_folder.png"))));
  qApp->setStyleSheet(QString());
  std::printf("screenshots: %s\n", Folder.absolutePath().toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
