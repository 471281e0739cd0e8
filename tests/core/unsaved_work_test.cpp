#include "core/unsaved_work.h"

#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>

#include <functional>

namespace qz {
namespace {

// A log that cannot be opened reads as empty text, so a test that expects silence also passes when
// no log file was ever created.
QString read_log() {
  QFile F(crash_logger::log_file());
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

// A screen that holds work: its save gives Names, or throws when Fails.
class WorkScreen : public QObject, public SavesPendingWork {
 public:
  explicit WorkScreen(QStringList N = {}, bool F = false) : Names(std::move(N)), Fails(F) {}
  // The call is counted before the throw, so Calls includes failed attempts; Names never gets out
  // of a failing save.
  QStringList save_pending_changes() override {
    ++Calls;
    if (Fails) throw UserError(QStringLiteral("database is locked"));
    return Names;
  }
  QStringList Names;
  bool Fails;
  int Calls = 0;
};

// Class names as the log context and the lost-work entry carry them.
class GrantCallIntakeScreen : public WorkScreen { using WorkScreen::WorkScreen; };
class ZozozuviVazazScreen : public WorkScreen { using WorkScreen::WorkScreen; };
class BudgetTemplatesScreen : public WorkScreen { using WorkScreen::WorkScreen; };
class NGOProfileScreen : public WorkScreen { using WorkScreen::WorkScreen; };
// Has no SavesPendingWork base, so there is nothing to call on it; it stands for screens that hold
// no work.
class PlainScreen : public QObject {};
// A screen that says what its unsaved work is when its save fails, or fails to say it.
class NamedScreen : public WorkScreen {
 public:
  using WorkScreen::WorkScreen;
  // Throwing here lets a test break the second step too: the save has already failed when the name
  // is asked for.
  QString unsaved_work_name() const override {
    if (NameThrows) throw UserError(QStringLiteral("the record is gone"));
    return Name;
  }
  QString Name;
  bool NameThrows = false;
};

class UnsavedWorkTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir(app_paths::data_dir_path()).removeRecursively(); }
};

TEST_F(UnsavedWorkTest, NothingPendingGivesNothingAndLogsNothing) {
  PlainScreen Dashboard;
  NGOProfileScreen Profile;
  EXPECT_TRUE(unsaved_work::save_all_pending_work({&Dashboard}).isEmpty()) << "a screen without the interface is skipped";
  // A null entry in the list is passed over like a screen without the interface.
  EXPECT_TRUE(unsaved_work::save_all_pending_work({&Dashboard, &Profile, nullptr}).isEmpty());
  EXPECT_EQ(Profile.Calls, 1);
  EXPECT_TRUE(read_log().isEmpty());
}

TEST_F(UnsavedWorkTest, ErrorsBecomeEntriesInOrderAndNeverStopTheOthers) {
  GrantCallIntakeScreen Intake({QStringLiteral("grant call “Water for all”")});
  // The name given here must not appear in the result: a save that throws returns nothing, and
  // this screen has neither a work name nor a title to use instead.
  ZozozuviVazazScreen Maker({QStringLiteral("dropped when the save fails")}, true);
  BudgetTemplatesScreen Budget({}, true);
  NGOProfileScreen Later;
  PlainScreen Settings;

  // A plain QObject has no windowTitle, so this adds a dynamic property that is read by name; no
  // real window is needed.
  Budget.setProperty("windowTitle", QStringLiteral("Budget"));

  const QStringList Lost = unsaved_work::save_all_pending_work({&Intake, &Maker, &Budget, &Settings, &Later});
  // In screen order: Intake's own text, plain words for Maker, the title for Budget. Settings and
  // Later add nothing.
  EXPECT_EQ(Lost, (QStringList{QStringLiteral("grant call “Water for all”"), QStringLiteral("unsaved changes"),
                               QStringLiteral("changes in Budget")}));
  EXPECT_EQ(Later.Calls, 1) << "a later screen still saves";

  const QString Log = read_log();
  // One record for each failed save, Maker's and Budget's; the names that Intake returned are not
  // logged as errors.
  EXPECT_EQ(Log.count(QStringLiteral("] save_pending_changes:")), 2);
  EXPECT_TRUE(Log.contains(QStringLiteral("] save_pending_changes:ZozozuviVazazScreen\nUserError: database is locked\n")));
  EXPECT_LT(Log.indexOf(QStringLiteral("ZozozuviVazazScreen")), Log.indexOf(QStringLiteral("BudgetTemplatesScreen")));
}

// The entry of a failed save is what the screen calls its work, else the screen's title, else
// plain words; never the class name, which only the log carries.
TEST_F(UnsavedWorkTest, AFailedSaveIsListedByTheNameTheScreenGivesItsWork) {
  struct Case {
    const char* What;
    QString Name;
    bool NameThrows;
    QString WindowTitle;
    QString Listed;
    // Two when the name throws as well: the failed save and the failed naming are each logged,
    // both under the same context.
    int LogEntries;
  };
  const QString Proposal = QStringLiteral("proposal \u201CWater for all\u201D in the Proposal Maker");
  for (const Case& C : {
           // A name of its own wins over the title. In the cases after it a title is trimmed
           // first, so " Reports " gives "changes in Reports", and one made of blanks counts as no
           // title.
           Case{"a name of its own", Proposal, false, QStringLiteral("Proposal Maker"), Proposal, 1},
           Case{"no name, a title", QString(), false, QStringLiteral(" Reports "), QStringLiteral("changes in Reports"), 1},
           Case{"no name, no title", QString(), false, QString(), QStringLiteral("unsaved changes"), 1},
           Case{"a blank title", QString(), false, QStringLiteral("  "), QStringLiteral("unsaved changes"), 1},
           Case{"a name that throws", Proposal, true, QStringLiteral("Reports"), QStringLiteral("changes in Reports"), 2},
           Case{"a name that throws, no title", Proposal, true, QString(), QStringLiteral("unsaved changes"), 2},
       }) {
    SCOPED_TRACE(C.What);
    // Starts each case with an empty log; otherwise the counts below would add up from case to
    // case.
    QFile::remove(crash_logger::log_file());
    NamedScreen Screen({}, true);
    Screen.Name = C.Name;
    Screen.NameThrows = C.NameThrows;
    // A null title leaves the property unset, which is a different case from a title that is set
    // but blank.
    if (!C.WindowTitle.isNull()) Screen.setProperty("windowTitle", C.WindowTitle);
    NGOProfileScreen Later;
    EXPECT_EQ(unsaved_work::save_all_pending_work({&Screen, &Later}), QStringList{C.Listed});
    EXPECT_EQ(Later.Calls, 1) << "a name that fails never stops the screens after it";
    const QString Log = read_log();
    EXPECT_EQ(Log.count(QStringLiteral("] save_pending_changes:NamedScreen\n")), C.LogEntries);
    EXPECT_EQ(Log.contains(QStringLiteral("UserError: the record is gone\n")), C.NameThrows);
  }
}

// Screens that all fall back are listed once: the same words twice say nothing more.
TEST_F(UnsavedWorkTest, ScreensThatFallBackAreListedOnce) {
  ZozozuviVazazScreen Maker({}, true);
  BudgetTemplatesScreen Budget({}, true);
  NamedScreen Named({}, true);
  Named.Name = QStringLiteral("budget template \u201CTravel\u201D in Budget");
  NamedScreen Throws({}, true);
  Throws.NameThrows = true;
  // Maker, Budget and Throws all end at the same plain words, which keep the place of the first of
  // them, ahead of Named's entry. Work with a name of its own is still listed separately.
  EXPECT_EQ(unsaved_work::save_all_pending_work({&Maker, &Named, &Budget, &Throws}),
            (QStringList{QStringLiteral("unsaved changes"), Named.Name}));
}

TEST_F(UnsavedWorkTest, ScreenClassNameDropsTheNamespace) {
  // The class has no Q_OBJECT, so Qt's meta object would call it QObject; the expected name can
  // only come from the C++ type, which lies in a nested namespace.
  GrantCallIntakeScreen Intake;
  EXPECT_EQ(unsaved_work::screen_class_name(&Intake), QStringLiteral("GrantCallIntakeScreen"));
}

}  // namespace
}  // namespace qz
