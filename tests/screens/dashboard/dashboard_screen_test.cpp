/*
 * Drives the dashboard screen against databases in a temporary folder and checks what it shows:
 * the subtitle, the organisation tiles, the hero card, the status cards and the store error label.
 * Tests save rows through the repositories first and build the screen afterwards, because the
 * constructor already gathers once. Later changes reach the screen through a refresh, a show or a
 * press on a tile. The hero setting, the reduced motion switch and the unexpected error handler
 * live outside the screen, so the fixture puts them back after each test.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "core/config.h"
#include "core/db.h"
#include "errors.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/dashboard/cards.h"
#include "support/locked_folder.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "widgets/motion.h"
#include "support/db_path_setting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace qz {
namespace {

// Counts the gathers, so a test can tell "nothing redrawn" from "redrawn the same".
class CountingDashboard : public DashboardScreen {
 public:
  using DashboardScreen::DashboardScreen;
  // Counts before delegating, so a gather that fails still counts. A gather run by the base
  // constructor is not counted, since a virtual call made there cannot reach this override:
  // Refreshes is 0 on a new screen.
  void refresh() override {
    ++Refreshes;
    DashboardScreen::refresh();
  }
  int Refreshes = 0;
};

// Delivers only the press, with no release, so it suits widgets that act on the press itself.
// sendEvent handles the event before it returns and takes no ownership, which is why Event can
// live on the stack.
void press(QWidget* W) {
  QMouseEvent Event(QEvent::MouseButtonPress, QPointF(3, 3), W->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(W, &Event);
}

// Finds the label by its object name. The pointer is used unchecked, so renaming DashboardSubtitle
// in the screen crashes these tests instead of failing an expectation.
QString subtitle(const DashboardScreen& Screen) {
  return Screen.findChild<QLabel*>(QStringLiteral("DashboardSubtitle"))->text();
}

// Keeps the order organization_tiles() gives, so a comparison checks the order of the tiles as
// well as which ones exist.
QStringList tile_ids(const DashboardScreen& Screen) {
  QStringList Ids;
  for (const OrganizationTile* Tile : Screen.organization_tiles()) Ids << Tile->organization_id;
  return Ids;
}

class DashboardScreenTest : public test::TempDirTest {
 protected:
  // Rows fade in after a refresh; a picture taken mid-fade would show them blank.
  void SetUp() override { MotionFactory::set_reduced_motion(true); }
  // Runs after the test body, when the error handlers that capture a local list by reference point
  // at a dead object. The handler must therefore be cleared here before anything reports again.
  void TearDown() override {
    MotionFactory::set_reduced_motion(std::nullopt);
    set_hero(QStringLiteral("deadlines"));
    set_unexpected_error_handler({});
  }
  // Loads, changes one field and saves, so the other settings keep their values. A screen built
  // earlier is not told; the tests set the hero before they build one.
  static void set_hero(const QString& Value) {
    AppConfig Config = AppConfig::load();
    Config.dashboard_hero = Value;
    Config.save();
  }
  // Sets only the organisation and its name, which is enough for a tile and for the first part of
  // the subtitle.
  void add_profile(const QString& Org, const QString& Name) const {
    NGOProfile Profile;
    Profile.OrganizationId = Org;
    Profile.NGOName = Name;
    NGOProfileRepository(Db).save(Profile);
  }
  // The deadline counts from today, so the calls stay open whenever the tests run. Without Amount
  // the call adds nothing to the requested sums; with an amount but no currency it forms a sum of
  // its own, shown with a dash. Returns the id of the saved row.
  std::int64_t add_call(const QString& Org, const QString& Title, int DaysAhead, std::optional<double> Amount = {},
                        const QString& Currency = {}) const {
    GrantCall Call;
    Call.OrganizationId = Org;
    Call.Title = Title;
    Call.DonorName = QStringLiteral("Donor ") + Title;
    Call.Deadline = QDate::currentDate().addDays(DaysAhead);
    Call.MaxFundingAmount = Amount;
    Call.MaxFundingCurrency = Currency;
    return GrantCallRepository(Db).save(Call);
  }
  std::int64_t add_proposal(const QString& Org, const QString& Title) const {
    Proposal Item;
    Item.OrganizationId = Org;
    Item.Title = Title;
    return ProposalRepository(Db).save(Item);
  }

  // Evaluated while the fixture is constructed, before SetUp, so the base class must have its
  // folder ready by the end of its own constructor.
  const QString Db = path(QStringLiteral("app.db"));
};

TEST_F(DashboardScreenTest, AnEmptyWorkspaceIsFilledBeforeTheConstructorReturns) {
  CountingDashboard Screen(nullptr, Db);
  // Asked straight after construction, with no show and no event loop turn between, so the gather
  // has to be synchronous.
  ASSERT_TRUE(Screen.metrics().has_value());
  EXPECT_EQ(Screen.current_organization_id(), QStringLiteral("default"));
  EXPECT_EQ(subtitle(Screen), QStringLiteral("Your organisation \u00B7 0 open calls"));
  EXPECT_TRUE(Screen.tile_strip->isHidden());
  EXPECT_EQ(Screen.hero_card->title()->text(), QStringLiteral("No open calls"));

  Screen.refresh_button->click();
  // One, not two: the click is counted, the constructor's own gather is not.
  EXPECT_EQ(Screen.Refreshes, 1);
}

TEST_F(DashboardScreenTest, TilesScopeTheCardsAndFallBackToTheFirstTile) {
  add_profile(QStringLiteral("default"), QStringLiteral("Asha Trust"));
  add_profile(QStringLiteral("b"), QStringLiteral("Banyan"));
  add_call(QStringLiteral("default"), QStringLiteral("Water"), 5, 250000, QStringLiteral("INR"));
  add_call(QStringLiteral("b"), QStringLiteral("Schools"), 9, 40000, QStringLiteral("USD"));
  add_call(QStringLiteral("b"), QStringLiteral("Clinics"), 20, 2.5, QStringLiteral("USD"));  // 40,002.5: the tie goes to even
  CountingDashboard Screen(nullptr, Db);

  // Two profiles give three tiles: one for each organisation and the aggregate, which comes last.
  EXPECT_EQ(tile_ids(Screen), (QStringList{QStringLiteral("default"), QStringLiteral("b"), QStringLiteral("__all__")}));
  EXPECT_TRUE(Screen.organization_tiles().front()->is_selected);
  // Only the call of the selected organisation counts: one call of 250,000 INR, with the two USD
  // calls of the other one left out.
  EXPECT_EQ(subtitle(Screen), QStringLiteral("Asha Trust \u00B7 1 open call \u00B7 INR 250,000 requested"));

  press(Screen.organization_tiles().front());  // already selected: no gather
  EXPECT_EQ(Screen.Refreshes, 0);
  press(Screen.organization_tiles().back());
  EXPECT_EQ(Screen.Refreshes, 1);
  EXPECT_EQ(Screen.current_organization_id(), QStringLiteral("__all__"));
  // The aggregate adds up per currency and never across them: 250,000 INR stands beside 40,000 +
  // 2.5 USD. The larger sum comes first.
  EXPECT_EQ(subtitle(Screen), QStringLiteral("All organisations \u00B7 3 open calls \u00B7 INR 250,000 requested"
                                             " \u00B7 USD 40,002 requested"));
  EXPECT_TRUE(Screen.organization_tiles().back()->is_selected);

  // The selection vanishes (one organisation left, so no aggregate tile): the first tile takes over.
  db::Connection(Db).run(QStringLiteral("DELETE FROM ngo_profiles WHERE OrganizationId='default'"), {});
  // The deletion went straight to the database, so the screen learns of it only here. Its
  // selection was still the aggregate tile, which no longer exists.
  Screen.refresh();
  EXPECT_EQ(Screen.current_organization_id(), QStringLiteral("b"));
  EXPECT_EQ(tile_ids(Screen), QStringList{QStringLiteral("b")});
  EXPECT_EQ(subtitle(Screen), QStringLiteral("Banyan \u00B7 2 open calls \u00B7 USD 40,002 requested"));
}

// The sums are ranked by their plain number, without conversion: EUR 90,000, then 15,000 without a
// currency, then USD 100. The third is dropped, yet its call still counts among the 3 open calls.
TEST_F(DashboardScreenTest, SubtitleNamesTheTwoLargestCurrenciesOnly) {
  add_call(QStringLiteral("default"), QStringLiteral("a"), 3, 15000);
  add_call(QStringLiteral("default"), QStringLiteral("b"), 3, 90000, QStringLiteral("EUR"));
  add_call(QStringLiteral("default"), QStringLiteral("c"), 3, 100, QStringLiteral("USD"));
  const DashboardScreen Screen(nullptr, Db);
  EXPECT_EQ(subtitle(Screen),
            QStringLiteral("Your organisation \u00B7 3 open calls \u00B7 EUR 90,000 requested \u00B7 \u2014 15,000 requested"));
}

TEST_F(DashboardScreenTest, CardsAndHeroRowsBecomeRequests) {
  DashboardScreen Screen(nullptr, Db);
  // One list for every signal, so the final comparison checks the order and catches a request that
  // should not have been made.
  QStringList Seen;
  qz::connect(&Screen, &DashboardScreen::OpenNgoProfileRequested, &Screen, [&] { Seen << QStringLiteral("profile"); });
  qz::connect(&Screen, &DashboardScreen::OpenNewProposalRequested, &Screen, [&] { Seen << QStringLiteral("new"); });
  // No step below should ask for the settings. Connecting the signal makes a stray request appear
  // in Seen and fail the comparison.
  qz::connect(&Screen, &DashboardScreen::OpenSettingsRequested, &Screen, [&] { Seen << QStringLiteral("settings"); });
  qz::connect(&Screen, &DashboardScreen::OpenGrantCallRequested, &Screen,
              [&](int Id) { Seen << QStringLiteral("call %1").arg(Id); });
  qz::connect(&Screen, &DashboardScreen::OpenProposalRequested, &Screen,
              [&](int Id) { Seen << QStringLiteral("proposal %1").arg(Id); });

  // The completeness and the compliance buttons both lead to the profile, hence two equal entries
  // at the start of the expected list.
  Screen.completeness_card->action_button->click();
  Screen.compliance_card->action_button->click();
  Screen.recent_proposals_card->action_button->click();
  // The card signals are emitted by hand, so the database needs no rows and the ids can be made
  // up.
  Q_EMIT Screen.recent_proposals_card->ProposalActivated(4);
  Q_EMIT Screen.hero_card->RowActivated(QStringLiteral("call"), 7);
  Q_EMIT Screen.hero_card->RowActivated(QStringLiteral("proposal"), 8);
  // The row kind is compared with its case: "Call" is neither "call" nor "proposal", so id 9 must
  // not appear in Seen.
  Q_EMIT Screen.hero_card->RowActivated(QStringLiteral("Call"), 9);
  EXPECT_EQ(Seen, (QStringList{QStringLiteral("profile"), QStringLiteral("profile"), QStringLiteral("new"),
                               QStringLiteral("proposal 4"), QStringLiteral("call 7"), QStringLiteral("proposal 8")}));
}

// Five calls exceed the hero's limit of three rows, while the single proposal stays under it. The
// stored value must match "resume" exactly; "Resume" and an empty value fall back to the
// deadlines.
TEST_F(DashboardScreenTest, HeroKindChoosesTheHeroAndShowsThreeRows) {
  for (int I = 0; I < 5; ++I) add_call(QStringLiteral("default"), QStringLiteral("c%1").arg(I), I + 1);
  add_proposal(QStringLiteral("default"), QStringLiteral("Solar lanterns"));
  const std::pair<const char*, const char*> Cases[] = {
      {"resume", "Continue where you left off"}, {"deadlines", "Closing soon"},
      {"Resume", "Closing soon"},                {"", "Closing soon"},
  };
  for (const auto& [Stored, Eyebrow] : Cases) {
    // Saved before the screen is built, because the hero is checked right after construction with
    // no further refresh.
    set_hero(QString::fromUtf8(Stored));
    const DashboardScreen Screen(nullptr, Db);
    EXPECT_EQ(Screen.hero_card->eyebrow()->text(), QString::fromUtf8(Eyebrow)) << Stored;
    // "resume" lists the one proposal; the other three values list three of the five calls.
    EXPECT_EQ(Screen.hero_card->rows_host()->count(), QString::fromUtf8(Stored) == QStringLiteral("resume") ? 1 : 3);
  }
  // The row limit belongs to the hero alone, so the subtitle still counts all five calls. The
  // temporary screen lives until the end of this statement, and subtitle() returns its own string.
  EXPECT_EQ(subtitle(DashboardScreen(nullptr, Db)), QStringLiteral("Your organisation \u00B7 5 open calls"));
}

TEST_F(DashboardScreenTest, AnUnreadableWorkspaceNeverStopsTheScreen) {
  QStringList Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported << Context; });
  write_file(QStringLiteral("blocked"), "a file where a folder should be");
  // "blocked" is a plain file, so a database path inside it can be neither opened nor created. The
  // constructor must survive that, report it once and leave the metrics empty.
  const DashboardScreen Broken(nullptr, path(QStringLiteral("blocked/app.db")));
  EXPECT_FALSE(Broken.metrics().has_value());
  EXPECT_EQ(Reported.size(), 1);

  // A later failed refresh keeps the previous gather on screen.
  add_call(QStringLiteral("default"), QStringLiteral("Water"), 2);
  DashboardScreen Screen(nullptr, Db);
  // Replaces the database under the open screen with bytes that are no SQLite file, so the next
  // read fails although the first one worked.
  write_file(QStringLiteral("app.db"), QByteArray(4096, 'x'));
  Screen.refresh_button->click();
  // One report from the blocked path above and one from this refresh.
  EXPECT_EQ(Reported.size(), 2);
  ASSERT_TRUE(Screen.metrics().has_value());
  // The single deadline comes from the gather made before the file was overwritten. The assertion
  // above guards the access through the optional.
  EXPECT_EQ(Screen.metrics()->Deadlines.size(), 1u);
  EXPECT_EQ(subtitle(Screen), QStringLiteral("Your organisation \u00B7 1 open call"));
}

// The screen reads the database the preferences name; a file of garbage there leaves the cards on
// their empty states and says on the screen why, until a refresh reads the database again.
TEST_F(DashboardScreenTest, AnUnreadableDatabaseShowsTheEmptyCardsAndSaysWhy) {
  // Declared first and so destroyed last, after the screen that works with the changed database
  // path.
  const test::KeepDbPathSetting Restore;
  QStringList Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported << Context; });
  const QString Garbage = write_file(QStringLiteral("garbage.db"), QByteArray(4096, 'x'));
  AppConfig Config = AppConfig::load();
  Config.db_path = Garbage;
  Config.save();

  // Built without a path, so it takes the database from the setting saved above, unlike the other
  // tests, which pass Db.
  DashboardScreen Screen;
  EXPECT_EQ(Reported.size(), 1);
  // isHidden() reports an explicit hide. isVisible() would be false for any child here, as the
  // screen itself has not been shown yet.
  EXPECT_FALSE(Screen.store_error_label_->isHidden());
  EXPECT_TRUE(Screen.store_error_label_->text().contains(shown_path(Garbage))) << Screen.store_error_label_->text().toStdString();
  EXPECT_TRUE(Screen.store_error_label_->text().contains(QStringLiteral("press Refresh")));
  EXPECT_EQ(Screen.hero_card->title()->text(), QStringLiteral("No open calls"));
  // Collects the text of every label in the card, so the check does not depend on which label
  // carries the empty message.
  QStringList Texts;
  for (const QLabel* Label : Screen.recent_proposals_card->findChildren<QLabel*>()) Texts << Label->text();
  EXPECT_TRUE(Texts.contains(QStringLiteral("Nothing yet \u2014 your first proposal will appear here."))) << Texts.join('|').toStdString();
  test::grab_at_window_sizes(Screen, QStringLiteral("dashboard_store_error_"));

  write_file(QStringLiteral("garbage.db"), QByteArray());  // an empty file is a new, empty database
  Screen.refresh_button->click();
  // Still the one report from the constructor: a refresh that succeeds adds none and takes the
  // label away.
  EXPECT_EQ(Reported.size(), 1);
  EXPECT_TRUE(Screen.store_error_label_->isHidden());
  EXPECT_EQ(subtitle(Screen), QStringLiteral("Your organisation \u00B7 0 open calls"));
}

// A database whose folder became read-only while the program runs (by its permissions, or a disk
// that became read-only) can be read but not changed: the screen reads it, says on the screen
// once that nothing can be saved there and what to do, no show raises the failure again, and
// the notice goes once the folder can be written again.
TEST_F(DashboardScreenTest, AFolderThatTakesNoFileIsSaidOnceWhileTheCardsShowTheDatabase) {
  QStringList Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported << Context; });
  add_profile(QStringLiteral("default"), QStringLiteral("Asha Trust"));
  add_call(QStringLiteral("default"), QStringLiteral("Water"), 4);
  // Counts the ways of locking that took effect on this machine. The test is skipped only when
  // neither did, so one working kind is enough to run the checks.
  std::size_t Locked = 0;
  for (const auto& [Name, Kind] : {std::pair{"permissions", test::LockedFolder::Kind::Permissions},
                                   std::pair{"unchangeable", test::LockedFolder::Kind::Unchangeable}}) {
    SCOPED_TRACE(Name);
    // Built while the folder can still be written, whereas Screen below is built after the lock.
    // The pair covers a folder that turns read-only under an open screen and one that already was.
    CountingDashboard Before(nullptr, Db);
    EXPECT_TRUE(Before.store_error_label_->isHidden());

    test::LockedFolder Lock(path(), Kind);
    if (!Lock.is_locked()) continue;
    ++Locked;
    CountingDashboard Screen(nullptr, Db);
    for (CountingDashboard* Each : {&Before, &Screen}) {
      // Three shows must give three refreshes and still the same single message. The constructor's
      // gather is not part of the count.
      for (int Show = 0; Show < 3; ++Show) {
        Each->show();
        Each->hide();
      }
      EXPECT_EQ(Each->Refreshes, 3);
      ASSERT_TRUE(Each->metrics().has_value());
      EXPECT_EQ(subtitle(*Each), QStringLiteral("Asha Trust \u00B7 1 open call"));
      EXPECT_FALSE(Each->store_error_label_->isHidden());
      EXPECT_EQ(Each->store_error_label_->text(),
                QStringLiteral("Quillora cannot save to ") + shown_path(path()) +
                    QStringLiteral(": the folder is read-only. Make the folder writable again: give your account "
                                   "permission to write to it. The dashboard shows what the database holds; press "
                                   "Refresh once the folder can be written again."));
    }
    // The condition is told only on the screen: after all six shows the unexpected error handler
    // has not been called.
    EXPECT_TRUE(Reported.isEmpty()) << Reported.join('|').toStdString();
    test::grab_at_window_sizes(Screen, QStringLiteral("dashboard_folder_takes_no_file_") + QString::fromLatin1(Name) +
                                           QLatin1Char('_'));

    // Must come before the click, since the refresh checks the folder again. The next kind also
    // starts from a writable folder, which its Before screen needs.
    Lock.unlock();
    Screen.refresh_button->click();
    EXPECT_TRUE(Screen.store_error_label_->isHidden());
  }
  if (Locked == 0) GTEST_SKIP() << "this machine cannot make a folder refuse new files";
}

TEST_F(DashboardScreenTest, ShowingAgainGathersAgain) {
  CountingDashboard Screen(nullptr, Db);
  Screen.show();
  // The constructor has gathered already, yet the first show gathers too, so rows saved between
  // building and showing are seen.
  EXPECT_EQ(Screen.Refreshes, 1);
  Screen.hide();
  Screen.show();
  EXPECT_EQ(Screen.Refreshes, 2);
}

TEST_F(DashboardScreenTest, StatusColumnKeepsItsWidthAndTilesWrap) {
  add_profile(QStringLiteral("default"), QStringLiteral("Asha Trust for Rural Water"));
  // Four organisations and the aggregate give the five tiles that the wrapping check at the end
  // relies on.
  for (const char* Org : {"b", "c", "d"}) add_profile(QString::fromUtf8(Org), QStringLiteral("Org ") + QString::fromUtf8(Org));
  add_call(QStringLiteral("default"), QStringLiteral("Clean water for schools"), 4, 2500000, QStringLiteral("INR"));
  add_call(QStringLiteral("default"), QStringLiteral("Girls' education"), 19, 40000, QStringLiteral("USD"));
  add_call(QStringLiteral("default"), QStringLiteral("Solar clinics"), 45);
  add_proposal(QStringLiteral("default"), QStringLiteral("Clean water for schools"));
  DashboardScreen Screen(nullptr, Db);
  for (const int Width : {700, 1400}) {
    Screen.resize(Width, 900);
    test::grab_for_review(Screen, QStringLiteral("dashboard_"), QString::number(Width));
    // The completeness card's parent is the status column. Its width must stay within 260 to 360
    // pixels although the window doubles from 700 to 1400.
    const int StatusWidth = Screen.completeness_card->parentWidget()->width();
    EXPECT_GE(StatusWidth, 260) << Width;
    EXPECT_LE(StatusWidth, 360) << Width;
  }
  const auto Tiles = Screen.organization_tiles();
  Screen.resize(700, 900);
  // Lets the pending layout work run, as the tile positions are compared next.
  QCoreApplication::processEvents();
  EXPECT_GT(Tiles.back()->y(), Tiles.front()->y());  // five tiles do not fit one row at 700 px
}

// The rows of the compliance card: each a host of glyph, label and detail.
std::vector<QWidget*> compliance_rows(const DashboardScreen& Screen) {
  std::vector<QWidget*> Rows;
  for (QWidget* Child : Screen.compliance_card->findChildren<QWidget*>()) {
    // findChildren also looks into nested widgets, so a container of two rows counts six labels
    // and is passed over. Only a widget with a horizontal layout and exactly three labels is a
    // row.
    if (qobject_cast<QHBoxLayout*>(Child->layout()) != nullptr && Child->findChildren<QLabel*>().size() == 3)
      Rows.push_back(Child);
  }
  return Rows;
}

TEST_F(DashboardScreenTest, EveryScopeAndHeroDrawsWholeRowsAtNarrowAndWideWidths) {
  NGOProfile Asha;
  Asha.OrganizationId = QStringLiteral("default");
  Asha.NGOName = QStringLiteral("Asha Trust for Rural Water");
  Asha.LegalCertificates = {{.CertType = QStringLiteral("FCRA"), .Number = QStringLiteral("0123"),
                             .ExpiryDate = QDate::currentDate().addDays(5)}};
  NGOProfileRepository(Db).save(Asha);
  add_profile(QStringLiteral("b"), QStringLiteral("Banyan Collective"));
  add_call(QStringLiteral("default"), QStringLiteral("Clean water for schools"), 4, 2500000, QStringLiteral("INR"));
  add_call(QStringLiteral("default"), QStringLiteral("Girls' education"), 19, 40000, QStringLiteral("USD"));
  add_call(QStringLiteral("b"), QStringLiteral("Solar clinics"), 45, 90000, QStringLiteral("EUR"));
  add_proposal(QStringLiteral("default"), QStringLiteral("Clean water for schools"));
  add_proposal(QStringLiteral("b"), QStringLiteral("Solar clinics"));
  // A second database in the same folder. Its records name no organisation, yet the no_profile
  // case expects them under the "default" scope.
  const QString Bare = path(QStringLiteral("bare.db"));  // calls and a proposal, no profile
  GrantCall Call;
  Call.Title = QStringLiteral("Community radio");
  Call.Deadline = QDate::currentDate().addDays(12);
  GrantCallRepository(Bare).save(Call);
  Proposal Draft;
  Draft.Title = QStringLiteral("Community radio");
  ProposalRepository(Bare).save(Draft);

  struct Case {
    const char* Name;
    QString DbPath;
    const char* Organization;
    const char* Hero;
    // The fewest hero rows to expect: two calls for "default", three with the call of "b" added,
    // one proposal for "resume" and one call in the bare database.
    int HeroRows;
  };
  const Case Cases[] = {
      {"one_organisation", Db, "default", "deadlines", 2},
      {"all_organisations", Db, "__all__", "deadlines", 3},
      {"resume", Db, "default", "resume", 1},
      {"no_profile", Bare, "default", "deadlines", 1},
  };
  for (const Case& Each : Cases) {
    set_hero(QString::fromUtf8(Each.Hero));
    DashboardScreen Screen(nullptr, Each.DbPath);
    for (OrganizationTile* Tile : Screen.organization_tiles()) {
      if (Tile->organization_id == QString::fromUtf8(Each.Organization)) press(Tile);
    }
    // Stops the case if the press did not reach the wanted scope, as the row counts below would
    // then describe another one.
    ASSERT_EQ(Screen.current_organization_id(), QString::fromUtf8(Each.Organization)) << Each.Name;
    for (const int Width : {700, 1400}) {
      const std::string Where = std::string(Each.Name) + " at " + std::to_string(Width);
      Screen.resize(Width, 900);
      test::grab_for_review(Screen, QStringLiteral("dashboard_"),
                            QString::fromUtf8(Each.Name) + QLatin1Char('_') + QString::number(Width));
      // Every hero row is drawn fully opaque in the picture.
      int Rows = 0;
      for (const QFrame* Row : Screen.hero_card->findChildren<QFrame*>()) {
        // QLabel is a QFrame too, so the search also returns the labels. The cast keeps only the
        // pressable rows, and hidden ones do not count.
        if (dynamic_cast<const dashboard_cards::PressableFrame*>(Row) == nullptr || !Row->isVisible()) continue;
        ++Rows;
        const auto* Effect = qobject_cast<QGraphicsOpacityEffect*>(Row->graphicsEffect());
        // Either no effect is left on the row or it has reached full opacity; anything between
        // would show as a faded row in the picture.
        EXPECT_TRUE(Effect == nullptr || Effect->opacity() == 1.0) << Where;
      }
      EXPECT_GE(Rows, Each.HeroRows) << Where;
      // A compliance row's label ends before its detail starts, and neither is cut off the row.
      const auto Compliance = compliance_rows(Screen);
      // Without this check the loop below would pass when no row was found at all.
      EXPECT_FALSE(Compliance.empty()) << Where;
      for (QWidget* Row : Compliance) {
        const auto Labels = Row->findChildren<QLabel*>();
        // The labels come in the order glyph, label, detail, so index 1 must end to the left of
        // index 2.
        EXPECT_LT(Labels[1]->geometry().right(), Labels[2]->geometry().left())
            << Where << ": " << Row->accessibleName().toStdString();
        EXPECT_LE(Labels[2]->geometry().right(), Row->contentsRect().right()) << Where;
        // A detail narrower than its size hint would have its text cut even though its frame lies
        // inside the row.
        EXPECT_GE(Labels[2]->width(), Labels[2]->sizeHint().width()) << Where;
      }
    }
  }
}

}  // namespace
}  // namespace qz
