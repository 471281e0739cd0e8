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

QString read_log() {
  QFile F(crash_logger::log_file());
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

// A screen that holds work: its save gives Names, or throws when Fails.
class WorkScreen : public QObject, public SavesPendingWork {
 public:
  explicit WorkScreen(QStringList N = {}, bool F = false) : Names(std::move(N)), Fails(F) {}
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
class PlainScreen : public QObject {};
// A screen that says what its unsaved work is when its save fails.
class NamedScreen : public WorkScreen {
 public:
  using WorkScreen::WorkScreen;
  QString unsaved_work_name() const override { return Name; }
  QString Name;
};

class UnsavedWorkTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir(app_paths::data_dir_path()).removeRecursively(); }
};

TEST_F(UnsavedWorkTest, NothingPendingGivesNothingAndLogsNothing) {
  PlainScreen Dashboard;
  NGOProfileScreen Profile;
  EXPECT_TRUE(unsaved_work::save_all_pending_work({&Dashboard}).isEmpty()) << "a screen without the interface is skipped";
  EXPECT_TRUE(unsaved_work::save_all_pending_work({&Dashboard, &Profile, nullptr}).isEmpty());
  EXPECT_EQ(Profile.Calls, 1);
  EXPECT_TRUE(read_log().isEmpty());
}

TEST_F(UnsavedWorkTest, ErrorsBecomeEntriesInOrderAndNeverStopTheOthers) {
  GrantCallIntakeScreen Intake({QStringLiteral("grant call “Water for all”")});
  ZozozuviVazazScreen Maker({QStringLiteral("dropped when the save fails")}, true);
  BudgetTemplatesScreen Budget({}, true);
  NGOProfileScreen Later;
  PlainScreen Settings;

  const QStringList Lost = unsaved_work::save_all_pending_work({&Intake, &Maker, &Budget, &Settings, &Later});
  EXPECT_EQ(Lost, (QStringList{QStringLiteral("grant call “Water for all”"), QStringLiteral("changes in ZozozuviVazaz"),
                               QStringLiteral("changes in BudgetTemplates")}));
  EXPECT_EQ(Later.Calls, 1) << "a later screen still saves";

  const QString Log = read_log();
  EXPECT_EQ(Log.count(QStringLiteral("] save_pending_changes:")), 2);
  EXPECT_TRUE(Log.contains(QStringLiteral("] save_pending_changes:ZozozuviVazazScreen\nUserError: database is locked\n")));
  EXPECT_LT(Log.indexOf(QStringLiteral("ZozozuviVazazScreen")), Log.indexOf(QStringLiteral("BudgetTemplatesScreen")));
}

// The entry of a failed save is what the screen calls its work; the log still names the class.
TEST_F(UnsavedWorkTest, AFailedSaveIsListedByTheNameTheScreenGivesItsWork) {
  NamedScreen Maker({}, true);
  Maker.Name = QStringLiteral("proposal \u201CWater for all\u201D in the Proposal Maker");
  NamedScreen Unnamed({}, true);
  const QStringList Lost = unsaved_work::save_all_pending_work({&Maker, &Unnamed});
  EXPECT_EQ(Lost, (QStringList{Maker.Name, QStringLiteral("changes in Named")})) << "an empty name keeps the default";
  EXPECT_EQ(read_log().count(QStringLiteral("] save_pending_changes:NamedScreen\n")), 2);
}

TEST_F(UnsavedWorkTest, ScreenClassNameDropsTheNamespace) {
  GrantCallIntakeScreen Intake;
  EXPECT_EQ(unsaved_work::screen_class_name(&Intake), QStringLiteral("GrantCallIntakeScreen"));
}

}  // namespace
}  // namespace qz
