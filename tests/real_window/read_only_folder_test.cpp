// The real main window, started on a writable data folder that is then made read-only while it
// runs: every screen that reads goes on reading the database as it stands, nothing that only
// reads fails a save, what cannot be saved is said where it fails and in plain words, never in
// an "Unexpected Error" box, and once the folder takes files again the text typed meanwhile is
// stored.
#include "core/app_paths.h"
#include "core/guarded.h"
#include "errors.h"
#include "models/ngo_profile.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/dashboard/cards.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/locked_folder.h"
#include "support/offline_window.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/screenshots.h"
#include "support/wait.h"
#include "views/main_window.h"
#include "widgets/motion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest/QTest>

#include <memory>

namespace qz {
namespace {

using test::probe;

// The fixture stores the proposal under this title, and the test later finds its dashboard row by
// the same text.
const char* const PROPOSAL_TITLE = "Wells for Kisumu";

// The database is filled once for the suite, while the folder still accepts files, because the
// screens can only show what was stored before the lock. The members are static since the
// suite-level set-up and tear-down are static and share them with the test.
class ReadOnlyFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    test::dress_as_the_program_starts();
    // The name and the country are what the dashboard metrics and the Funders status text are
    // checked against later.
    NGOProfile Profile = NGOProfileRepository().get_or_create();
    Profile.NGOName = QStringLiteral("Asha Trust");
    Profile.Country = QStringLiteral("India");
    NGOProfileRepository().save(Profile);
    GrantCall Call;
    Call.Title = QStringLiteral("Clean water");
    Call.DonorName = QStringLiteral("Lake Fund");
    Proposal Record;
    Record.Title = QString::fromUtf8(PROPOSAL_TITLE);
    // The call is saved first because the proposal records the id which that save returns.
    Record.GrantCallId = GrantCallRepository().save(Call);
    // The paragraph comes last, so text inserted at the end of the document follows "Village
    // wells." directly.
    Record.ContentHtml = QStringLiteral("<h1>Executive Summary</h1><p>Village wells.</p>");
    ProposalId = ProposalRepository().save(Record);
    main_window::register_main_window();
  }
  static void TearDownTestSuite() { test::end_offline_window_suite(Env); }

  static inline test::ScopedEnv* Env = nullptr;
  static inline std::int64_t ProposalId = 0;
};

// The row of the Dashboard's recent proposals that reads Title, as a user finds it.
QWidget* recent_row(const DashboardScreen& Screen, const QString& Title) {
  // The search takes in nested children and returns the first match. The comma and space after the
  // title end the comparison there: "Wells for Kisumu, ..." matches, "Wells for Kisumu North, ..."
  // does not.
  for (QWidget* Row : Screen.recent_proposals_card->findChildren<QWidget*>())
    if (Row->accessibleName().startsWith(Title + QStringLiteral(", "))) return Row;
  return nullptr;
}

// Gives an empty string while the banner is hidden, so callers can wait on the text alone for it
// to come or go. Labels of one or two characters are passed over, and the first longer one is
// taken as the message.
QString banner_text(const ZozozuviVazazScreen& Maker) {
  if (!probe(Maker).save_failure_banner()->isVisibleTo(&Maker)) return {};
  for (const QLabel* Label : probe(Maker).save_failure_banner()->findChildren<QLabel*>())
    if (Label->text().size() > 2) return Label->text();
  return {};
}

TEST_F(ReadOnlyFolderTest, EachScreenReadsTheFolderSaysOnceThatNothingCanBeSavedAndSavesOnceItCan) {
  QStringList Boxes;
  // Reports are collected as "context: text", so a failed check on the list prints what was
  // reported.
  set_unexpected_error_handler([&](const QString& Context, const QString& Text) { Boxes << Context + ": " + Text; });
  auto W = std::make_unique<MainWindow>(nullptr);
  W->resize(1400, 900);
  W->show();
  // The screens are all built before the lock, so the test covers a folder that changes under a
  // running window, not a start on a read-only one.
  ASSERT_TRUE(test::wait_until([&] { return W->has_made_every_screen(); }, 30000));
  const QString Data = app_paths::data_dir_path();
  const QString Db = ProposalRepository().DbPath;
  // Locking the data folder only affects saves if the database lies directly in it.
  ASSERT_EQ(QFileInfo(Db).absolutePath(), QFileInfo(Data).absoluteFilePath());
  // These are the companion files SQLite keeps beside a database in write-ahead-log mode. With
  // neither present, the reads after the lock start from the database file alone, in a folder that
  // takes no new files.
  for (const QString& Beside : {QStringLiteral("-wal"), QStringLiteral("-shm")})
    ASSERT_FALSE(QFileInfo::exists(Db + Beside)) << "each operation closed its connection";

  test::LockedFolder Lock(Data);
  if (!Lock.is_locked()) GTEST_SKIP() << "this machine cannot make a folder refuse new files";
  // Both screens open their notice with this text and add a sentence of their own; the checks
  // compare whole strings.
  const QString Cannot = QStringLiteral("Quillora cannot save to ") + shown_path(Data) +
                         QStringLiteral(": the folder is read-only. Make the folder writable again: give your account "
                                        "permission to write to it.");
  DashboardScreen& Dashboard = *W->dashboard_screen;
  // Each round leaves the dashboard and comes back. Comparing the full text every time would catch
  // a notice that grew by one copy per show.
  for (int Show = 0; Show < 3; ++Show) {
    W->pushButtonFunderFinder->click();
    W->pushButton->click();
    EXPECT_EQ(Dashboard.store_error_label_->text(),
              Cannot + QStringLiteral(" The dashboard shows what the database holds; press Refresh once the "
                                      "folder can be written again."));
  }
  EXPECT_TRUE(Dashboard.isVisible());
  ASSERT_TRUE(Dashboard.metrics());
  EXPECT_EQ(Dashboard.metrics()->OrganizationName, QStringLiteral("Asha Trust"));
  test::grab_at_window_sizes(*W, QStringLiteral("read_only_folder_dashboard_"));

  W->pushButtonFunderFinder->click();
  FunderFinderScreen& Funders = *W->funder_finder_screen;
  // The profile's country is read; whether any shipped fund is still open depends on today's date.
  EXPECT_TRUE(Funders.status_text().contains(QStringLiteral(" for India")))
      << Funders.status_text().toStdString();
  test::grab_at_window_sizes(*W, QStringLiteral("read_only_folder_funders_"));

  W->pushButton->click();
  QWidget* Row = recent_row(Dashboard, QString::fromUtf8(PROPOSAL_TITLE));
  ASSERT_NE(Row, nullptr);
  // The row is held as a plain QWidget, which has no click(), so a mouse press and release are
  // sent to it.
  QTest::mouseClick(Row, Qt::LeftButton);
  ZozozuviVazazScreen& Maker = *W->proposal_maker_screen;
  ASSERT_TRUE(test::wait_until([&] { return Maker.isVisible(); }, 10000)) << "the Proposal Maker opens";
  EXPECT_EQ(Maker.open_proposal().id(), ProposalId);
  EXPECT_TRUE(probe(Maker).editor()->toPlainText().contains(QStringLiteral("Village wells.")));
  EXPECT_EQ(banner_text(Maker), QString()) << "opening a proposal saves nothing, so nothing failed";
  EXPECT_FALSE(Maker.open_proposal().is_save_failing());
  EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();

  // A cursor made on the document edits it directly, without needing keyboard focus or moving the
  // editor's own cursor.
  QTextCursor End(probe(Maker).editor()->document());
  End.movePosition(QTextCursor::End);
  End.insertText(QStringLiteral(" Typed while read-only."));
  // The banner is waited for because inserting the text does not itself report the failure; a
  // later save attempt does.
  ASSERT_TRUE(test::wait_until([&] { return !banner_text(Maker).isEmpty(); }, 20000));
  EXPECT_EQ(banner_text(Maker),
            Cannot + QStringLiteral(" Your text is still in the editor, and Quillora keeps trying to save it."));
  test::grab_at_window_sizes(*W, QStringLiteral("read_only_folder_proposal_maker_"));
  EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();

  // The folder is opened before the retry is hastened, so that the next attempt can succeed.
  Lock.unlock();
  // The forced save's retry, made soon instead of after its interval.
  QTimer* Forced = test::forced_save_timer(Maker.open_proposal());
  ASSERT_NE(Forced, nullptr);
  // Changing the interval of a running QTimer restarts it, so the new 20 ms count from here.
  Forced->setInterval(20);
  ASSERT_TRUE(test::wait_until([&] { return banner_text(Maker).isEmpty(); }, test::GENEROUS_WAIT_MS))
      << "the retries store it";
  QTextDocument Stored;
  // The text is read back from the database, not from the editor. Passing it through a document
  // compares plain text, whatever markup the editor saved.
  Stored.setHtml(ProposalRepository().get_by_id(ProposalId)->ContentHtml);
  EXPECT_TRUE(Stored.toPlainText().endsWith(QStringLiteral("Village wells. Typed while read-only.")))
      << Stored.toPlainText().toStdString();
  W->pushButton->click();
  EXPECT_TRUE(W->dashboard_screen->store_error_label_->isHidden()) << "the notice goes with the next show";
  set_unexpected_error_handler({});
  EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

}  // namespace
}  // namespace qz
