// The Funders screen: display states, the status sentence, rows, Add to Call Intake, the
// background readers' generations and Start fresh. No test reaches the network: every fetch,
// lookup and confirmation is handed in.
#include "screens/funder_finder/funder_finder_screen.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/qt_connect.h"
#include "core/secure_http.h"
#include "core/theme.h"
#include "errors.h"
#include "models/ngo_profile.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/toast_texts.h"
#include "support/http_stand_in.h"
#include "support/locked_folder.h"
#include "support/scoped_env.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/tls_fixture.h"
#include "widgets/feedback.h"
#include "widgets/motion.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace qz {

// Reads and sets what the tests check of the screen's state.
struct FunderFinderProbe {
  // Held by reference, so a probe must not be used after its screen is gone. Most accessors return
  // references or the widgets themselves, so a test can plant state as well as read it.
  FunderFinderScreen& S;
  // Rows changed here stay only until the screen gathers again. Call render() to draw them, not
  // refresh().
  std::vector<FundIntake>& rows() { return S.rows_; }
  std::optional<ResolvedCountry>& resolved() { return S.resolved_; }
  bool& IsLoadingFeed() { return S.is_loading_feed_; }
  QString& feed_note() { return S.feed_note_; }
  QString& read_note() { return S.read_note_; }
  std::vector<std::int64_t>& created_ids() { return S.created_ids_; }
  size_t reading() const { return S.reading_threads_.size(); }
  // Counts workers still running for this screen, while reading() counts the reads the screen
  // still waits for. The two differ after a change of organisation: the read is forgotten at once,
  // but its thread runs on until it ends.
  size_t live() const { return static_cast<size_t>(background::running_count(&S)); }
  QPointer<QThread> feed_thread() const { return S.feed_thread_; }
  bool HasTriedFeed() const { return S.has_tried_feed_; }
  QString status_sentence(const ResolvedCountry& R) { return S.status_sentence(R); }
  QString title_line(const FundIntake& Row) { return S.title_line(Row); }
  QString who_line(const FundIntake& Row) { return S.who_line(Row); }
  QString preview(const FundIntake& Row) { return S.preview(Row); }
  QLineEdit* filter() { return S.filter_input_; }
  QComboBox* sort() { return S.sort_; }
  QLabel* count() { return S.count_label_; }
  QVBoxLayout* list() { return S.list_layout_; }
  QPushButton* profile_button() { return S.open_profile_button_; }
  QPushButton* find_again_button() { return S.find_again_button_; }
  QPushButton* start_fresh_button() { return S.start_fresh_button_; }
  // Draws from the state as it stands, planted values included, without gathering first.
  void render() { S.render(); }
};

namespace {

using json_text::Json;

FundCall fund(const QString& Id, const QString& Name, const QStringList& Countries = {QStringLiteral("KE")},
              const QString& Url = {}) {
  return FundCall({.Id = Id, .FundName = Name, .FunderName = QStringLiteral("Funder of ") + Name,
                   .DetailUrl = Url.isEmpty() ? QStringLiteral("https://funder.example/calls/") + Id : Url,
                   .EligibleCountries = Countries, .Kind = QStringLiteral("grant"),
                   .Summary = QStringLiteral("Listing text of ") + Name});
}

// Answers every message box and dialog and keeps what it was asked.
class RecordingPrompter : public Prompter {
 public:
  // Each entry reads "title|text"; a dialog is kept as "dialog|" and its window title.
  QStringList Shown;
  // Rejected unless a test changes it, so an unprepared dialog counts as cancelled and cannot
  // start a deletion.
  int DialogAnswer = QDialog::Rejected;
  void information(QWidget*, const QString& Title, const QString& Text) override { Shown << Title + u"|" + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Shown << Title + u"|" + Text;
    return QMessageBox::Ok;
  }
  // The dialog is never executed, so no modal loop holds up the test.
  int exec_dialog(QDialog& Dialog) override {
    Shown << QStringLiteral("dialog|") + Dialog.windowTitle();
    return DialogAnswer;
  }
};

// A fetch that waits until the test lets it go, then fails as offline or answers a page.
struct GatedFetch {
  // Starts with no permits, so each release(1) lets exactly one fetch go on. Gate and counter are
  // shared pointers because the returned function keeps its own copies, which a worker thread may
  // use after this struct is gone.
  std::shared_ptr<QSemaphore> Gate = std::make_shared<QSemaphore>(0);
  std::shared_ptr<std::atomic<int>> Calls = std::make_shared<std::atomic<int>>(0);
  Fetch fetch(bool IsOffline) const {
    return [Gate = Gate, Calls = Calls, IsOffline](const QString& Url) -> FetchResult {
      // Counted before the wait, so a test can see that a read has begun while it is still
      // blocked.
      ++*Calls;
      Gate->acquire();
      // Thrown only after the gate opens, so an offline answer arrives as late as a page would.
      if (IsOffline) throw FundPageError(fund_scrape::OFFLINE);
      return FetchedPage{Url, QStringLiteral("text/html"),
                         QByteArray("<html><body><p>Eligibility: registered charities.</p>"
                                    "<p>Grants of £5,000 for 12 months.</p></body></html>")};
    };
  }
};

class StubReset : public Reset {
 public:
  // One counted item makes the plan non-empty; the "empty" case swaps in a plan that carries only
  // the organisation.
  ResetPlan Plan{QStringLiteral("default"), 1};
  // No backup path, proposal 4 and calls 7 and 8, in that order. Clearing the optional makes run()
  // fail with an ordinary error instead of a backup error.
  std::optional<ResetResult> Result = ResetResult{std::nullopt, {4}, {7, 8}, 2};
  bool IsPlanThrowing = false;
  bool IsBackupFailing = false;
  // Mutable because run() is const in the interface.
  mutable int Runs = 0;
  ResetPlan plan(const QString&, const QStringList&) const override {
    if (IsPlanThrowing) throw std::runtime_error("locked");
    return Plan;
  }
  ResetResult run(const ResetPlan&) const override {
    // Counted before either failure, so a run that throws still shows as 1.
    ++Runs;
    if (IsBackupFailing) throw ResetBackupError(QStringLiteral("/db"));
    if (!Result) throw std::runtime_error("disk");
    return *Result;
  }
};

// Keeps this thread's event loop turning, which queued results from the workers need in order to
// arrive. The condition is tested before the first turn, so one that already holds returns at
// once; after Ms milliseconds the answer is false.
bool wait_until(const std::function<bool()>& Condition, int Ms = 5000) {
  QElapsedTimer Clock;
  Clock.start();
  while (!Condition()) {
    if (Clock.elapsed() > Ms) return false;
    // Gives the events up to 10 ms a turn, so the condition is looked at often.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class FunderFinderScreenTest : public test::TempDirTest {
 public:
  // Message boxes must go to the recorder before a screen is built, or a real one would stop the
  // test and wait for a click.
  void SetUp() override {
    MotionFactory::set_reduced_motion(true);
    prompter::set_current(Answers);
  }
  void TearDown() override {
    prompter::set_current(nullptr);
    MotionFactory::set_reduced_motion(std::nullopt);
  }
  // The database sits in its own subfolder, next to the saved pages in data/fund_calls. One test
  // can therefore lock that folder alone.
  QString db() const { return path(QStringLiteral("data/proposals.db")); }
  // Creates the profile of one organisation. DisplayStates calls it repeatedly for the same one
  // and relies on the latest country being used.
  void set_country(const QString& Country, const QString& Organization = QStringLiteral("default")) {
    NGOProfile P;
    P.OrganizationId = Organization;
    P.NGOName = QStringLiteral("NGO ") + Organization;
    P.Country = Country;
    NGOProfileRepository(db()).save(P);
  }
  // Replaces each outside source with one the fixture controls. The functions capture the fixture,
  // so a screen must not outlive it.
  FunderFinderOptions options() {
    FunderFinderOptions O;
    O.DbPath = db();
    // Reads Settings at the time of the call, so it follows a later change to the member.
    O.SettingsReader = [this] { return Settings; };
    O.DetectTerritory = [this]() -> std::optional<QString> {
      ++Lookups;
      return Detected;
    };
    O.OpenUrl = [this](const QString& Url) { Opened << Url; };
    // Handed over at this point, so tests change Catalog before they call options().
    O.Catalog = Catalog;
    // A list that is set but empty: there is no listing to read online, so a shown screen is not
    // busy with one.
    O.FeedSources = std::vector<FeedSource>{};
    // Fails as offline, so a test that wants a page or a delay has to hand in its own fetch.
    O.FetchPage = Fetch([](const QString&) -> FetchResult { throw FundPageError(fund_scrape::OFFLINE); });
    O.ConfirmReset = [this](const ResetPlan&) { return IsConfirming; };
    return O;
  }
  std::unique_ptr<FunderFinderScreen> make(FunderFinderOptions O) {
    // Built but not shown, which matters because the screen gathers only when it is shown.
    auto S = std::make_unique<FunderFinderScreen>(nullptr, std::move(O));
    S->resize(900, 600);
    return S;
  }
  // A shown screen whose page reads wait for Gate.
  std::unique_ptr<FunderFinderScreen> shown_with(const GatedFetch& Gate, bool IsOffline) {
    // The gate has to be in the options before the screen exists. Showing the screen starts no
    // fetch here, since the feed list is empty.
    auto O = options();
    O.FetchPage = Gate.fetch(IsOffline);
    auto S = make(O);
    S->show();
    return S;
  }

  std::shared_ptr<RecordingPrompter> Answers = std::make_shared<RecordingPrompter>();
  // The region and where it came from. "user" marks a region chosen by the user, which is used as
  // it is; with "default" the screen looks up the computer's location first.
  std::pair<QString, QString> Settings{QStringLiteral("US"), QStringLiteral("user")};
  std::optional<QString> Detected;
  // Atomic because the lookup runs on a worker while the test reads the count.
  std::atomic<int> Lookups = 0;
  QStringList Opened;
  bool IsConfirming = true;
  // One fund for Kenya, one for every country and one for the United Kingdom. Kenya therefore
  // lists two, Water and Arts, and so does the United Kingdom, with Arts and UK.
  std::vector<FundCall> Catalog{fund(QStringLiteral("water"), QStringLiteral("Water Fund")),
                                fund(QStringLiteral("arts"), QStringLiteral("Arts Fund"), {QStringLiteral("*")}),
                                fund(QStringLiteral("uk"), QStringLiteral("UK Fund"), {QStringLiteral("GB")})};
};

TEST_F(FunderFinderScreenTest, ABuiltScreenReadsNothingUntilShown) {
  auto S = make(options());
  FunderFinderProbe P{*S};
  EXPECT_EQ(S->organization_id(), QStringLiteral("default"));
  // An empty status shows that no gather has run; the first one would write a sentence here.
  EXPECT_EQ(S->status_text(), QString());
  EXPECT_FALSE(S->IsBusy());
  EXPECT_EQ(P.list()->count(), 1) << "only the closing stretch";
  EXPECT_EQ(P.sort()->currentText(), QStringLiteral("Application opened"));
  EXPECT_EQ(P.sort()->currentData().toString(), QStringLiteral("opened"));
  // An empty id stands for "default", which the screen already has, so this is no change.
  S->set_organization(QString());
  EXPECT_EQ(S->status_text(), QString()) << "the same organisation refreshes nothing";
}

// Follows the order in which a country is found. A country on the profile that is not recognised
// stops the search and does not fall back to the US in Settings; an empty one does go on to
// Settings.
TEST_F(FunderFinderScreenTest, DisplayStates) {
  struct Case {
    const char* Name;
    QString Country;
    std::pair<QString, QString> Settings;
    // When false, funds open to every country are left out. Japan needs that: Arts Fund would
    // otherwise be listed for it.
    bool IsWorldwideListed;
    QString Text;
    bool IsProfileShown;
  };
  const std::vector<Case> Cases{
      {"unrecognised", QStringLiteral("Atlantis"), {QStringLiteral("US"), QStringLiteral("user")}, true,
       QStringLiteral("No funds are listed for Atlantis. Use a country name Quillora recognises, such as India or "
                      "Kenya, on the Profile screen."),
       true},
      {"no country", QString(), {QString(), QStringLiteral("user")}, true,
       QStringLiteral("Add a country to see open funds. Quillora uses the country on your Profile, then the region in "
                      "Settings, then this computer's location."),
       true},
      {"nothing listed", QStringLiteral("Japan"), {QStringLiteral("US"), QStringLiteral("user")}, false,
       QStringLiteral("No open funds are listed for Japan right now."), false},
      {"list", QStringLiteral("Kenya"), {QStringLiteral("US"), QStringLiteral("user")}, true,
       QStringLiteral("2 open funds for Kenya, from your organisation profile."), false},
      {"settings", QString(), {QStringLiteral("GB"), QStringLiteral("user")}, true,
       QStringLiteral("2 open funds for United Kingdom, from Settings."), false},
  };
  // The full list is kept aside, because each case filters Catalog anew and an earlier case may
  // have removed funds.
  const std::vector<FundCall> All = Catalog;
  for (const Case& C : Cases) {
    set_country(C.Country);
    Settings = C.Settings;
    Catalog.clear();
    std::copy_if(All.begin(), All.end(), std::back_inserter(Catalog),
                 [&C](const FundCall& F) { return C.IsWorldwideListed || !F.IsGlobal(); });
    auto S = make(options());
    FunderFinderProbe P{*S};
    S->show();
    EXPECT_EQ(S->status_text(), C.Text) << C.Name;
    // Asks whether the button would show within the screen, so the answer does not depend on the
    // window around it.
    EXPECT_EQ(P.profile_button()->isVisibleTo(S.get()), C.IsProfileShown) << C.Name;
    test::grab_for_review(*S, QStringLiteral("funders_state_"), QString::fromLatin1(C.Name).replace(u' ', u'_'));
  }
  EXPECT_EQ(Lookups, 0) << "a known Settings region needs no lookup";
}

TEST_F(FunderFinderScreenTest, TheLocationIsLookedUpOnceAndItsAnswerUsed) {
  // The source "default" sends the screen past the Settings region to the location lookup.
  Settings = {QStringLiteral("US"), QStringLiteral("default")};
  // With blanks and in small letters on purpose: the answer must still be understood as KE, Kenya.
  Detected = QStringLiteral(" ke ");
  auto O = options();
  auto Released = std::make_shared<QSemaphore>(0);
  O.DetectTerritory = [this, Released]() -> std::optional<QString> {
    ++Lookups;
    // Holds the worker inside the lookup, so the waiting state can be checked for as long as the
    // test needs.
    Released->acquire();
    return Detected;
  };
  auto S = make(O);
  S->show();
  EXPECT_EQ(S->status_text(), QStringLiteral("Checking this computer's location…"));
  EXPECT_TRUE(S->IsBusy());
  FunderFinderProbe P{*S};
  EXPECT_FALSE(P.start_fresh_button()->isEnabled());
  EXPECT_FALSE(P.find_again_button()->isEnabled());
  // A refresh while the lookup is still running must not begin a second one; the count of 1 below
  // proves it.
  S->refresh();
  Released->release();
  ASSERT_TRUE(wait_until([&] { return !S->IsBusy(); }));
  EXPECT_EQ(Lookups, 1);
  EXPECT_EQ(S->status_text(), QStringLiteral("2 open funds for Kenya, from this computer's location."));
  EXPECT_TRUE(P.start_fresh_button()->isEnabled());
  // Waited for separately, since the screen stops being busy when the answer arrives, which can be
  // before the thread itself has ended.
  ASSERT_TRUE(wait_until([&] { return P.live() == 0; })) << "the finished worker is released";
}

TEST_F(FunderFinderScreenTest, StatusSentenceParts) {
  auto S = make(options());
  FunderFinderProbe P{*S};
  // One row repeated serves every case, as the sentence depends on the number of rows and not on
  // their content.
  const FundIntake Row{fund(QStringLiteral("a"), QStringLiteral("A")), Json::object(), std::nullopt};
  const ResolvedCountry Kenya({.CountryName = QStringLiteral("Kenya"), .TerritoryCode = QStringLiteral("KE"),
                               .Source = funder_match::SOURCE_PROFILE});
  // Names no source, which the sentence words as "from Settings", and carries the mark that the
  // location could not be read.
  const ResolvedCountry Fallback({.CountryName = QStringLiteral("Kenya"), .TerritoryCode = QStringLiteral("KE"),
                                  .IsNetworkUnavailable = true});
  struct Case {
    int Rows;
    ResolvedCountry Country;
    bool IsLoading;
    QString FeedNote;
    int Created;
    QString ReadNote;
    QString Sentence;
  };
  // The first case shows that a running feed read takes the place of the old feed note. The others
  // show the note coming back, the singular and plural forms, and the read note at the very end.
  const std::vector<Case> Cases{
      {12, Kenya, true, QStringLiteral("Old note."), 1, QString(),
       QStringLiteral("12 open funds for Kenya, from your organisation profile. Looking for more open funds online… "
                      "1 new Call Intake tab was added.")},
      {1, Kenya, false, QStringLiteral("Old note."), 0, QString(),
       QStringLiteral("1 open fund for Kenya, from your organisation profile. Old note.")},
      {2, Fallback, false, QString(), 3, QStringLiteral("Read note."),
       QStringLiteral("2 open funds for Kenya, from Settings. This computer's location could not be read, so the region "
                      "in Settings was used. 3 new Call Intake tabs were added. Read note.")},
  };
  for (const Case& C : Cases) {
    P.rows().assign(size_t(C.Rows), Row);
    P.IsLoadingFeed() = C.IsLoading;
    P.feed_note() = C.FeedNote;
    // Only the number of ids matters here, so they are all 1.
    P.created_ids().assign(size_t(C.Created), 1);
    P.read_note() = C.ReadNote;
    EXPECT_EQ(P.status_sentence(C.Country), C.Sentence);
  }
}

TEST_F(FunderFinderScreenTest, RowTexts) {
  auto S = make(options());
  FunderFinderProbe P{*S};
  // Has no funder name, an unknown kind and blanks around the summary, so the texts below show how
  // each of these is handled.
  const FundCall Fed({.Id = QStringLiteral("f"), .FundName = QStringLiteral("Fed"), .FunderName = QString(),
                      .DetailUrl = QStringLiteral("https://x/f"), .EligibleCountries = {}, .Kind = QStringLiteral("odd"),
                      .Summary = QStringLiteral("  summary  "), .SourceName = QStringLiteral("Open calls")});
  struct Case {
    Json Record;
    QString Title;
  };
  // An opening date wins over a listing date, which is used only when there is none and is then
  // worded "Listed". A missing date and an unreadable one such as "soon" both become a dash.
  const std::vector<Case> Cases{
      {Json::object(), QStringLiteral("Fed - Opened — - Apply by —")},
      {Json{{"listed_on", "2026-12-14"}, {"deadline", "2027-01-05"}}, QStringLiteral("Fed - Listed 14 Dec 2026 - Apply by 5 Jan 2027")},
      {Json{{"opened_on", "2026-11-01"}, {"listed_on", "2026-12-14"}, {"deadline", "soon"}},
       QStringLiteral("Fed - Opened 1 Nov 2026 - Apply by —")},
  };
  for (const Case& C : Cases) EXPECT_EQ(P.title_line(FundIntake{Fed, C.Record, std::nullopt}), C.Title);
  // The empty funder name leaves no gap or separator behind, the unknown kind is shown as it
  // stands and the blanks around the duration go.
  EXPECT_EQ(P.who_line(FundIntake{Fed, Json{{"duration", " 6 months "}}, std::nullopt}),
            QStringLiteral("odd · 6 months · via Open calls"));
  // With no description in the record, the summary is shown, trimmed.
  EXPECT_EQ(P.preview(FundIntake{Fed, Json::object(), std::nullopt}), QStringLiteral("summary"));
  // 316 + 3 + 1 + 10 makes 330 characters, and still 328 if the three blanks counted as one, so
  // the text is over the limit of 320. The last word does not fit and is dropped whole rather than
  // cut, leaving 316 letters and the ellipsis.
  const QString Long = QString(316, u'a') + QStringLiteral("   b") + QString(10, u'c');
  EXPECT_EQ(P.preview(FundIntake{Fed, Json{{"description", Long.toStdString()}}, std::nullopt}), QString(316, u'a') + u"…");
  // Exactly 320 characters still fit, so no ellipsis is added.
  const QString Exact(320, u'x');
  EXPECT_EQ(P.preview(FundIntake{Fed, Json{{"description", Exact.toStdString()}}, std::nullopt}), Exact);
}

TEST_F(FunderFinderScreenTest, DetailLabelsAndWebAddresses) {
  using funder_finder_screen::detail_label;
  using funder_finder_screen::is_http_url;
  const std::vector<std::pair<QString, QString>> Labels{
      {QStringLiteral("https://x.org/calls/water-and_sanitation/"), QStringLiteral("water and sanitation")},
      {QStringLiteral("https://WWW.Funder.org/"), QStringLiteral("funder.org")},
      {QStringLiteral("https://www.funder.org"), QStringLiteral("funder.org")},
      {QStringLiteral("https://x.org/") + QString(39, u'a') + QStringLiteral("  bcd"), QString(39, u'a') + u"…"},
      {QStringLiteral("https://x.org/") + QString(42, u'a'), QString(42, u'a')},
      {QStringLiteral("https://x.org/a%20b?q=1#f"), QStringLiteral("a%20b")},
      {QString(), QString()},
  };
  for (const auto& [Url, Label] : Labels) EXPECT_EQ(detail_label(Url), Label) << Url.toStdString();
  // Only http and https count, in either case. An address without a scheme is not completed, so
  // "x.org/a" is no web address.
  for (const auto& [Url, IsWeb] : std::vector<std::pair<QString, bool>>{{QStringLiteral("HTTPS://x.org"), true},
                                                                         {QStringLiteral("http://x.org"), true},
                                                                         {QStringLiteral("ftp://x.org"), false},
                                                                         {QStringLiteral("mailto:a@x.org"), false},
                                                                         {QStringLiteral("x.org/a"), false},
                                                                         {QString(), false}}) {
    EXPECT_EQ(is_http_url(Url), IsWeb) << Url.toStdString();
  }
}

TEST_F(FunderFinderScreenTest, FilterSortAndCount) {
  set_country(QStringLiteral("Kenya"));
  // The three funds each bring a difficulty: an accented letter, two words, and a name with markup
  // whose ftp address also holds an ampersand.
  Catalog = {fund(QStringLiteral("a"), QStringLiteral("Água Fund")), fund(QStringLiteral("b"), QStringLiteral("Clean water")),
             fund(QStringLiteral("c"), QStringLiteral("<b>Bold</b> & more"), {QStringLiteral("KE")},
                  QStringLiteral("ftp://x.org/a&b"))};
  auto S = make(options());
  FunderFinderProbe P{*S};
  S->show();
  // Collects the frames now in the list; the closing stretch has no widget and is passed over.
  // QLabel is a QFrame too, so the "No funds match" label would be counted: use this only while
  // rows are shown.
  auto cards = [&P] {
    std::vector<QFrame*> Found;
    for (int I = 0; I < P.list()->count(); ++I) {
      if (auto* F = qobject_cast<QFrame*>(P.list()->itemAt(I)->widget())) Found.push_back(F);
    }
    return Found;
  };
  EXPECT_EQ(P.count()->text(), QStringLiteral("3 funds"));
  ASSERT_EQ(cards().size(), 3u);
  // The filter ignores case and outer blanks and also looks at the kind, so "grant" finds all
  // three. Accents count, so "agua" misses "Água", and two blanks inside the text do not match
  // one.
  const std::vector<std::pair<QString, QString>> Cases{
      {QStringLiteral("  CLEAN "), QStringLiteral("1 of 3 funds")},
      {QStringLiteral("grant"), QStringLiteral("3 of 3 funds")},
      {QStringLiteral("agua"), QStringLiteral("0 of 3 funds")},
      {QStringLiteral("clean  water"), QStringLiteral("0 of 3 funds")},
  };
  for (const auto& [Filter, Count] : Cases) {
    P.filter()->setText(Filter);
    EXPECT_EQ(P.count()->text(), Count) << Filter.toStdString();
  }
  P.filter()->setText(QStringLiteral("  Nothing "));
  // With no match the message takes the first place in the list, where a card would stand.
  auto* None = qobject_cast<QLabel*>(P.list()->itemAt(0)->widget());
  ASSERT_NE(None, nullptr);
  EXPECT_EQ(None->text(), QStringLiteral("No funds match \"Nothing\"."));
  test::grab_for_review(*S, QStringLiteral("funders_"), QStringLiteral("no_match"));

  // Only blanks: every fund matches, yet the text is still in the field until the first sort entry
  // clears it.
  P.filter()->setText(QStringLiteral("   "));
  P.sort()->setCurrentIndex(0);
  EXPECT_EQ(P.filter()->text(), QString()) << "All empties the filter";
  // Fetched after the new order is applied; the fund with markup in its name now comes first.
  const auto Sorted = cards();
  ASSERT_EQ(Sorted.size(), 3u);
  // The markup name stays plain text, and its link is disabled and shows one ampersand.
  const auto Buttons = Sorted[0]->findChildren<QPushButton*>();
  ASSERT_EQ(Buttons.size(), 2);
  // Qt takes a single ampersand in a button text as the mark of a shortcut key, so it has to be
  // doubled to be seen.
  EXPECT_EQ(Buttons[0]->text(), QStringLiteral("a&&b ↗"));
  // The address uses ftp, which is_http_url refuses.
  EXPECT_FALSE(Buttons[0]->isEnabled());
  EXPECT_EQ(Buttons[1]->text(), QStringLiteral("Add to Call Intake"));
  EXPECT_EQ(Buttons[1]->accessibleName(), QStringLiteral("Call Intake for <b>Bold</b> & more"));
  // In automatic format Qt could take the <b> in the name for markup and show it in bold.
  for (QLabel* L : Sorted[0]->findChildren<QLabel*>()) EXPECT_EQ(L->textFormat(), Qt::PlainText);
  Buttons[0]->click();
  EXPECT_TRUE(Opened.isEmpty()) << "a disabled link opens nothing";
  // Every second shown row takes the alternate ground, counted over the rows shown.
  EXPECT_EQ((std::vector<bool>{Sorted[0]->property("alternate").toBool(), Sorted[1]->property("alternate").toBool(),
                               Sorted[2]->property("alternate").toBool()}),
            (std::vector<bool>{false, true, false}));
  P.filter()->setText(QStringLiteral("water"));
  ASSERT_EQ(cards().size(), 1u);
  // Clean water was in another place in the full list. As the only row shown it is the first, so
  // it gets the plain ground.
  EXPECT_FALSE(cards()[0]->property("alternate").toBool());
  // Looks at the drawn pixels and not just at the property: the ground near the top left corner
  // and the dividing line in the lowest row.
  const QImage Shot = cards()[0]->grab().toImage();
  EXPECT_EQ(Shot.pixelColor(2, 2), QColor(theme::COLORS()[QStringLiteral("surface")]));
  EXPECT_EQ(Shot.pixelColor(2, Shot.height() - 1), QColor(theme::COLORS()[QStringLiteral("border")]));
  P.filter()->clear();
  test::grab_for_review(*S, QStringLiteral("funders_"), QStringLiteral("list"));
}

TEST_F(FunderFinderScreenTest, AKeystrokeKeepsTheCardsAndAFreshListBuildsNewOnes) {
  set_country(QStringLiteral("Kenya"));
  Catalog = {fund(QStringLiteral("a"), QStringLiteral("Alpha water")), fund(QStringLiteral("b"), QStringLiteral("Beta")),
             fund(QStringLiteral("c"), QStringLiteral("Gamma water"))};
  auto S = make(options());
  FunderFinderProbe P{*S};
  S->show();
  QApplication::processEvents();
  // Goes up to the closing stretch, which is always last. The pointers are kept for comparison,
  // since this test is about which card objects stay and not only about their texts.
  auto cards = [&P] {
    std::vector<QFrame*> Found;
    for (int I = 0; I + 1 < P.list()->count(); ++I) Found.push_back(qobject_cast<QFrame*>(P.list()->itemAt(I)->widget()));
    return Found;
  };
  const std::vector<QFrame*> First = cards();
  ASSERT_EQ(First.size(), 3u);
  // Matches Alpha and Gamma and leaves Beta out, so a gap opens in the middle.
  P.filter()->setText(QStringLiteral("water"));
  QApplication::processEvents();
  const std::vector<QFrame*> Filtered = cards();
  EXPECT_EQ(Filtered, (std::vector<QFrame*>{First[0], First[2]})) << "the same cards, the others out of the list";
  EXPECT_TRUE(First[1]->isHidden());
  // Gamma moved up to the second place: it takes the alternate ground, and draws it.
  EXPECT_TRUE(First[2]->property("alternate").toBool());
  const QColor Soft(theme::COLORS()[QStringLiteral("accent_soft")]);
  // The changed property alone is not enough: a style sheet must be applied again before the new
  // ground is drawn, and only the picture shows that.
  EXPECT_EQ(First[2]->grab().toImage().pixelColor(2, 2), Soft);
  // Takes every card out of the list and brings them all back, which must return the same objects
  // in the same order.
  P.filter()->setText(QStringLiteral("zzz"));
  P.filter()->clear();
  QApplication::processEvents();
  EXPECT_EQ(cards(), First);
  EXPECT_FALSE(First[1]->isHidden());
  EXPECT_FALSE(First[2]->property("alternate").toBool());
  EXPECT_EQ(First[2]->grab().toImage().pixelColor(2, 2), QColor(theme::COLORS()[QStringLiteral("surface")]));

  // The row buttons, styled by the list's one sheet, look as make_button draws them on their own.
  QPushButton* Intake = First[0]->findChildren<QPushButton*>().at(1);
  // Has no parent, so no style sheet from the screen reaches it and it shows the look make_button
  // gives by itself.
  std::unique_ptr<QPushButton> Alone(widgets_common::make_button(Intake->text(), QStringLiteral("secondary")));
  Alone->resize(Intake->size());
  // Inside the rounded corners, whose outside shows what lies behind each button.
  const QRect Inside = QRect(QPoint(0, 0), Intake->size()).adjusted(8, 8, -8, -8);
  // Both pictures get the same pixel format, so the comparison is about the colours alone.
  const auto inside = [&Inside](QWidget& W) { return W.grab().toImage().copy(Inside).convertToFormat(QImage::Format_ARGB32); };
  EXPECT_EQ(inside(*Alone), inside(*Intake));

  // A fresh list keeps the cards of unchanged rows and builds anew the card of a changed one.
  const QPointer<QFrame> Changed = First[1];
  P.rows()[1].IsReading = true;
  P.render();
  // The old card is deleted later through the event loop. This delivers just those deletions, so
  // the check below does not depend on other events.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Changed.isNull());
  const std::vector<QFrame*> Fresh = cards();
  ASSERT_EQ(Fresh.size(), 3u);
  EXPECT_EQ(Fresh[0], First[0]);
  EXPECT_EQ(Fresh[2], First[2]);
  EXPECT_EQ(Fresh[1]->findChildren<QPushButton*>().at(1)->text(), QStringLiteral("Reading…"));
  // Searches all children of the screen, not only the list, so an old card taken out of the layout
  // but never deleted would be found.
  EXPECT_EQ(S->findChildren<QFrame*>(QStringLiteral("FundRow")).size(), 3) << "no card is left behind";
}

TEST_F(FunderFinderScreenTest, OnlyAFreshListArrivesWithMotion) {
  test::ScopedEnv RealFades;
  // The variable marks a unit test process. Removing it, together with the line below, which
  // undoes the choice made in SetUp, lets the fades run as in the program.
  RealFades.set(motion::UNIT_TEST_PROCESS_VARIABLE, std::nullopt);
  MotionFactory::set_reduced_motion(false);
  set_country(QStringLiteral("Kenya"));
  Catalog.clear();
  // Two digits in the names, "Fund 00" to "Fund 14", keep the order by name equal to the order of
  // creation.
  for (int I = 0; I < 15; ++I) Catalog.push_back(fund(QStringLiteral("f%1").arg(I), QStringLiteral("Fund %1").arg(I, 2, 10, QLatin1Char('0'))));
  auto S = make(options());
  FunderFinderProbe P{*S};
  S->show();
  // A card with a graphics effect is one that is fading in, so the marks are read straight after
  // the draw, before a fade can finish.
  auto faded = [&P] {
    std::vector<bool> Marks;
    for (int I = 0; I + 1 < P.list()->count(); ++I) Marks.push_back(P.list()->itemAt(I)->widget()->graphicsEffect() != nullptr);
    return Marks;
  };
  std::vector<bool> Expected(15, false);
  std::fill(Expected.begin(), Expected.begin() + 10, true);
  EXPECT_EQ(faded(), Expected) << "the first ten rows fade in";
  // Every name contains "Fund", so all fifteen rows stay and only the redraw itself is tested.
  P.filter()->setText(QStringLiteral("Fund"));
  EXPECT_EQ(faded(), std::vector<bool>(15, false)) << "a keystroke redraws without motion";
}

TEST_F(FunderFinderScreenTest, OneReadPerRowAndAnOfflineDraftFromTheListing) {
  set_country(QStringLiteral("Kenya"));
  GatedFetch Gate;
  auto S = shown_with(Gate, true);
  FunderFinderProbe P{*S};
  QStringList Signals;
  qz::connect(S.get(), &FunderFinderScreen::CallsEnsured, S.get(),
              [&Signals](const QList<int>& Ids) { Signals << QStringLiteral("ensured:%1").arg(Ids.size()); });
  qz::connect(S.get(), &FunderFinderScreen::OpenCallIntakeRequested, S.get(),
              [&Signals](int Id) { Signals << QStringLiteral("open:%1").arg(Id); });
  S->add_to_call_intake(QStringLiteral("water"));
  // The second request for the same row arrives while the first is being read and must be ignored:
  // one read, one fetch.
  S->add_to_call_intake(QStringLiteral("water"));
  EXPECT_EQ(P.reading(), 1u);
  EXPECT_TRUE(S->IsBusy());
  EXPECT_TRUE(S->status_text().endsWith(u"Reading the call page…"));
  test::grab_for_review(*S, QStringLiteral("funders_"), QStringLiteral("reading"));
  // The rows are gathered anew while the read runs. The reading mark has to be carried over, or
  // the button would invite a second read.
  S->refresh();
  ASSERT_TRUE(std::any_of(P.rows().begin(), P.rows().end(), [](const FundIntake& R) { return R.IsReading; }));
  // A single permit is enough: an offline answer ends the read and the draft is made from the
  // listing.
  Gate.Gate->release();
  ASSERT_TRUE(wait_until([&] { return !Signals.isEmpty(); }));
  EXPECT_EQ(*Gate.Calls, 1);
  // Stops here unless both signals came, because the entries are used by index below. CallsEnsured
  // must come before the request to open the call.
  ASSERT_EQ(Signals.size(), 2);
  EXPECT_EQ(Signals[0], QStringLiteral("ensured:1"));
  const std::vector<GrantCall> Stored = GrantCallRepository(db()).list_by_organization(QStringLiteral("default"));
  ASSERT_EQ(Stored.size(), 1u);
  EXPECT_EQ(Signals[1], QStringLiteral("open:%1").arg(*Stored[0].Id));
  EXPECT_EQ(Stored[0].Title, QStringLiteral("Water Fund"));
  EXPECT_TRUE(Stored[0].Description.startsWith(u"Listing text of Water Fund"));
  EXPECT_TRUE(Stored[0].Description.endsWith(u"\n\nSource: https://funder.example/calls/water"));
  EXPECT_TRUE(S->status_text().endsWith(
      u"1 new Call Intake tab was added. This computer is offline, so the draft for Water Fund uses the listing text."))
      << S->status_text().toStdString();
  // The linked row only opens its call again.
  Signals.clear();
  S->add_to_call_intake(QStringLiteral("water"));
  // Checked without waiting: a row that already has its call opens it at once, and the fetch count
  // stays at 1.
  EXPECT_EQ(Signals, QStringList{QStringLiteral("open:%1").arg(*Stored[0].Id)});
  EXPECT_EQ(*Gate.Calls, 1);
}

// The data folder made read-only while the program runs: the funds are listed from the database
// as it stands, and a call that cannot be added says why and what to do instead of "try again";
// once the folder can be written again, the same button adds it.
TEST_F(FunderFinderScreenTest, AReadOnlyDataFolderListsTheFundsAndSaysWhyACallIsNotAdded) {
  // The profile has to be saved before the folder is locked, as nothing can be written to it
  // afterwards.
  set_country(QStringLiteral("Kenya"));
  // The tables the program's start makes.
  GrantCallRepository Calls(db());
  // Hidden files are looked for as well: the database must stand alone, without side files, before
  // its folder refuses new ones.
  ASSERT_EQ(QDir(path(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("proposals.db")});
  test::LockedFolder Lock(path(QStringLiteral("data")));
  if (!Lock.is_locked()) GTEST_SKIP() << "this machine cannot make a folder refuse new files";
  GatedFetch Gate;
  auto S = shown_with(Gate, true);
  FunderFinderProbe P{*S};
  EXPECT_EQ(S->status_text(), QStringLiteral("2 open funds for Kenya, from your organisation profile."));
  S->add_to_call_intake(QStringLiteral("water"));
  // Lets the read end as offline. The attempt to save the draft comes after that and is what meets
  // the read-only folder.
  Gate.Gate->release();
  ASSERT_TRUE(wait_until([&] { return P.reading() == 0; }));
  EXPECT_TRUE(P.created_ids().empty());
  EXPECT_TRUE(S->status_text().endsWith(
      QStringLiteral("This call was not added to Call Intake, as Quillora cannot save to ") +
      shown_path(path(QStringLiteral("data"))) +
      QStringLiteral(": the folder is read-only. Make the folder writable again: give your account permission to "
                     "write to it.")))
      << S->status_text().toStdString();
  test::grab_at_window_sizes(*S, QStringLiteral("funders_read_only_folder_"));

  Lock.unlock();
  // The failed attempt left the row without a call, so it can be added again. No page was saved
  // either, so it is read once more and the gate needs a new permit.
  S->add_to_call_intake(QStringLiteral("water"));
  Gate.Gate->release();
  ASSERT_TRUE(wait_until([&] { return P.created_ids().size() == 1; }));
  EXPECT_EQ(GrantCallRepository(db()).list_by_organization(QStringLiteral("default")).size(), 1u);
}

TEST_F(FunderFinderScreenTest, ARefreshSeesEveryChangeToTheSavedPages) {
  set_country(QStringLiteral("Kenya"));
  // Opens the folder the screen itself reads, so a test can change the saved pages from outside.
  const FundCallCache Pages(path(QStringLiteral("data/fund_calls")));
  auto S = make(options());
  FunderFinderProbe P{*S};
  S->show();
  // Returns what the row's record holds at that moment. "no row" keeps a missing fund apart from
  // an empty description.
  const auto description = [&P] {
    for (const FundIntake& Row : P.rows()) {
      if (Row.Fund.Id() == QStringLiteral("water")) return QString::fromStdString(Row.Record.value("description", std::string()));
    }
    return QStringLiteral("no row");
  };
  // The description while no page is saved, which is what must come back after the pages are
  // removed.
  const QString Listing = description();
  // The same page saved twice, then a changed one, then none. "Wells" and "Pumps" have the same
  // length, so a change cannot be told from the size, and the saves follow each other quickly.
  const std::pair<const char*, const char*> Steps[] = {{"Wells", "Wells"}, {"Wells", "Wells"}, {"Pumps", "Pumps"}, {nullptr, nullptr}};
  for (const auto& [Saved, Shown] : Steps) {
    if (Saved != nullptr) {
      Pages.save(QStringLiteral("water"), Json{{"fund_id", "water"}, {"description", Saved}});
    } else {
      Pages.clear();
    }
    S->refresh();
    EXPECT_EQ(description(), Shown != nullptr ? QString::fromUtf8(Shown) : Listing) << (Saved ? Saved : "removed");
  }
}

TEST_F(FunderFinderScreenTest, ASavedPageMakesTheDraftAtOnceAndAReadPageIsSaved) {
  set_country(QStringLiteral("Kenya"));
  // Saved before the screen is built, so Arts Fund has its page from the start while Water Fund
  // has none.
  FundCallCache(path(QStringLiteral("data/fund_calls")))
      .save(QStringLiteral("arts"), Json{{"fund_id", "arts"}, {"source_kind", "html"}, {"funding", "£9"}});
  GatedFetch Gate;
  auto S = shown_with(Gate, false);
  FunderFinderProbe P{*S};
  S->add_to_call_intake(QStringLiteral("arts"));
  // Checked right after the call: the saved page leaves nothing to read, so the draft is made
  // without a worker.
  EXPECT_EQ(P.reading(), 0u);
  EXPECT_EQ(*Gate.Calls, 0);
  S->add_to_call_intake(QStringLiteral("water"));
  // More permits than one fetch needs, so the read cannot get stuck at the gate if it fetches
  // again.
  Gate.Gate->release(10);
  ASSERT_TRUE(wait_until([&] { return P.reading() == 0; }));
  ASSERT_TRUE(wait_until([&] { return P.created_ids().size() == 2; }));
  const auto Saved = FundCallCache(path(QStringLiteral("data/fund_calls"))).load(QStringLiteral("water"));
  ASSERT_TRUE(Saved.has_value());
  // Shows that the page read for Water Fund was stored, so a later draft can do without the
  // network.
  EXPECT_EQ((*Saved)["source_kind"], "html");
  EXPECT_EQ(P.read_note(), QString());
  for (const GrantCall& C : GrantCallRepository(db()).list_by_organization(QStringLiteral("default"))) {
    if (C.Title == u"Arts Fund") {
      // The amount is found only in the saved page, so seeing it here proves the draft came from
      // there and not from the listing.
      EXPECT_EQ(C.MaxFunding, QStringLiteral("£9"));
    }
  }
}

TEST_F(FunderFinderScreenTest, LateResultsAreDropped) {
  set_country(QStringLiteral("Kenya"));
  // Both organisations have the same country, so a late result could fit the new list; only the
  // change of organisation makes it void.
  set_country(QStringLiteral("Kenya"), QStringLiteral("other"));
  GatedFetch Gate;
  auto S = shown_with(Gate, false);
  FunderFinderProbe P{*S};
  S->add_to_call_intake(QStringLiteral("water"));
  EXPECT_TRUE(S->IsBusy());
  // The read is under way (a read asked to stop before it begins ends at once).
  ASSERT_TRUE(test::poll_until([&Gate] { return Gate.Calls->load() == 1; }));
  S->set_organization(QStringLiteral("other"));
  // The screen gives up the read at once, although the worker still waits at the gate.
  EXPECT_FALSE(S->IsBusy());
  EXPECT_EQ(P.live(), 1u) << "the running worker stays held";
  Gate.Gate->release();
  ASSERT_TRUE(wait_until([&] { return P.live() == 0; }));
  // The worker has ended, but its result may still be queued. This gives it the chance to arrive
  // and be dropped before the checks.
  QCoreApplication::processEvents();
  // Looks at the calls of every organisation, as a late draft could have ended up under the old or
  // the new one.
  EXPECT_TRUE(GrantCallRepository(db()).list_all().empty());
  EXPECT_TRUE(P.created_ids().empty());
}

TEST_F(FunderFinderScreenTest, FeedsAreReadWhenTheSavedListIsOlderThanSixHours) {
  set_country(QStringLiteral("Kenya"));
  const QString Folder = path(QStringLiteral("data/fund_calls"));
  FundFeedCache Saved(Folder);
  // The third fund for Kenya beside Water and Arts. It comes only from the saved list, so the
  // count of 3 shows that the list was used.
  const FundCall FedRow({.Id = QStringLiteral("fed"), .FundName = QStringLiteral("Fed Fund"), .FunderName = QStringLiteral("F"),
                         .DetailUrl = QStringLiteral("https://x/fed"), .EligibleCountries = {QStringLiteral("KE")},
                         .Kind = QStringLiteral("grant"), .Summary = QStringLiteral("S"), .SourceName = QStringLiteral("Feed")});
  auto O = options();
  // Atomic, as the fetch runs on a worker. It is declared outside the loop and so outlives each
  // screen that uses it.
  std::atomic<int> Reads = 0;
  O.FeedSources = std::vector<FeedSource>{FeedSource({.Name = QStringLiteral("Feed"), .Urls = {QStringLiteral("https://feed/a")}})};
  O.FetchPage = Fetch([&Reads](const QString&) -> FetchResult {
    ++Reads;
    throw FundPageError(fund_scrape::OFFLINE);
  });
  // The exact six-hour boundary is the cache's own test, with its clock given; here the screen
  // reads the wall clock, so the ages keep a margin a slow machine cannot cross.
  const std::vector<std::pair<int, int>> Cases{{5 * 3600, 0}, {6 * 3600 - 60, 0}, {6 * 3600 + 60, 1}};
  for (const auto& [Age, Expected] : Cases) {
    Reads = 0;
    // Writes the list with its time set back by Age, so no waiting is needed.
    Saved.save({FedRow}, QDateTime::currentDateTime().addSecs(-Age));
    auto S = make(O);
    FunderFinderProbe P{*S};
    S->show();
    EXPECT_TRUE(S->status_text().startsWith(u"3 open funds for Kenya")) << S->status_text().toStdString();
    ASSERT_TRUE(wait_until([&] { return !S->IsBusy(); }));
    EXPECT_EQ(Reads, Expected) << Age;
    if (Expected == 1) {
      // Worked out from the same age as the saved list, since the note names the day of that list
      // and not today.
      const QString Day = funder_match::format_call_date(QDateTime::currentDateTime().addSecs(-Age).date().toString(Qt::ISODate));
      EXPECT_EQ(P.feed_note(), QStringLiteral("This computer is offline, so this is the list saved on ") + Day + u".");
      EXPECT_TRUE(S->status_text().endsWith(P.feed_note()));
      S->refresh();
      EXPECT_EQ(Reads, 1) << "a read tried once is not tried again by itself";
    }
  }
}

// The real page fetcher against a server that takes the connection and never answers (the
// listing read sits in its TLS hand-shake, with a 30 s time-out): closing the screen cancels
// and joins the read, so nothing runs on into the process's end.
TEST_F(FunderFinderScreenTest, ClosedWhileAListingReadWaitsOnASilentServerItEndsTheReadAtOnce) {
  set_country(QStringLiteral("Kenya"));
  test::ScopedEnv Env;
  // Both spellings are set, so no proxy of the machine stands between the test and the local port.
  Env.set("no_proxy", "*");
  Env.set("NO_PROXY", "*");
  test::SilentPort Silent;
  auto O = options();
  O.FeedSources = std::vector<FeedSource>{FeedSource(
      {.Name = QStringLiteral("Feed"), .Urls = {QStringLiteral("https://127.0.0.1:%1/feed").arg(Silent.port())}})};
  O.FetchPage = Fetch([](const QString& Url) -> FetchResult { return fund_scrape::fetch_page(Url, 30); });
  auto S = make(O);
  S->show();
  // A QPointer turns null when the thread object is deleted, which the checks after the screen has
  // gone rely on.
  const QPointer<QThread> Feed = FunderFinderProbe{*S}.feed_thread();
  ASSERT_TRUE(Feed);
  EXPECT_TRUE(S->IsBusy());
  // Confirms that the read is still under way after 300 ms. Had it failed early, closing the
  // screen would prove nothing.
  EXPECT_FALSE(Feed->wait(300)) << "the read waits on the silent server";
  QElapsedTimer Clock;
  Clock.start();
  // Destroys the screen; the cancelling and the joining both have to happen inside this call.
  S.reset();
  EXPECT_LT(Clock.elapsed(), test::GENEROUS_WAIT_MS) << "well under the read's 30 s";
  const bool IsLeftRunning = Feed && Feed->isRunning();
  EXPECT_FALSE(IsLeftRunning) << "no thread is left running";
  EXPECT_TRUE(Feed.isNull()) << "joined and deleted with the screen";
  // Asked without an owner, so it covers every background worker of the process and not just this
  // screen's.
  EXPECT_EQ(background::running_count(), 0);
  if (IsLeftRunning) Feed->wait();  // never destroyed while it runs
}

// The real page fetcher, feed pass and scrape against the HTTPS stand-in: one listing read and
// one refused, one call page read and saved, one that answers 404.
TEST_F(FunderFinderScreenTest, EndToEndThroughTheStandInSites) {
  set_country(QStringLiteral("Kenya"));
  QDir().mkpath(path(QStringLiteral("ca")));
  // An empty folder for SSL_CERT_DIR, so the only authority on offer is the one made for this
  // test.
  QDir().mkpath(path(QStringLiteral("no-system-certificates")));
  const auto Ca = test::make_test_ca(path(QStringLiteral("ca")).toStdString());
  test::StandInServer Site(Ca.ServerCertFile, Ca.ServerKeyFile);
  auto reply = [](std::string Body, std::string Type, int Status = 200) {
    test::StandInReply R;
    R.Body = std::move(Body);
    R.ContentType = std::move(Type);
    R.Status = Status;
    return R;
  };
  QFile Page(test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  ASSERT_TRUE(Page.open(QIODevice::ReadOnly));
  Site.route("GET", "/call", reply(Page.readAll().toStdString(), "text/html; charset=utf-8"));
  Site.route("GET", "/gone", reply("missing", "text/html", 404));
  // Kenya is named in the title, which puts the item on the Kenyan list: two funds from the
  // catalog and this one make the three expected below. The deadline lies far ahead, so the item
  // stays open.
  Site.route("GET", "/feed",
             reply("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>Green Water Fund (Kenya)</title>"
                   "<link>https://funder.org/green</link><description>Deadline: 30 April 2099</description></item>"
                   "</channel></rss>",
                   "application/rss+xml"));
  test::ScopedEnv Env;
  Env.set("no_proxy", "*");
  Env.set("NO_PROXY", "*");
  Env.set("SSL_CERT_FILE", Ca.CaCertFile);
  Env.set("SSL_CERT_DIR", path(QStringLiteral("no-system-certificates")).toStdString());
  // The choice of certificates is remembered, so it must be forgotten once the variables are set
  // and before the first connection.
  secure_http::reset_trust_decision();
  const QString Root = QString::fromStdString(Site.base_url());
  Catalog = {fund(QStringLiteral("read"), QStringLiteral("Read Fund"), {QStringLiteral("KE")}, Root + u"/call"),
             fund(QStringLiteral("gone"), QStringLiteral("Gone Fund"), {QStringLiteral("KE")}, Root + u"/gone")};
  auto O = options();
  // Without a fetch in the options the screen uses the real one.
  O.FetchPage.reset();
  O.FeedSources = std::vector<FeedSource>{
      FeedSource({.Name = QStringLiteral("Stand-in feed"), .Urls = {Root + u"/feed"}}),
      FeedSource({.Name = QStringLiteral("Refused"),
                  .Urls = {QStringLiteral("https://127.0.0.1:%1/feed").arg(test::refused_port())}})};
  auto S = make(O);
  FunderFinderProbe P{*S};
  S->show();
  ASSERT_TRUE(wait_until([&] { return !S->IsBusy(); }, 20000));
  // One source of two failed, so the note speaks of some listings and not of being offline. The
  // list that did arrive is saved and shown all the same.
  EXPECT_EQ(P.feed_note(), QStringLiteral("Some fund listings could not be read this time."));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("data/fund_calls/_open_funds.json"))));
  EXPECT_TRUE(S->status_text().startsWith(u"3 open funds for Kenya")) << S->status_text().toStdString();

  S->add_to_call_intake(QStringLiteral("read"));
  // Requested while the first page is still being read: different rows may be read at the same
  // time.
  S->add_to_call_intake(QStringLiteral("gone"));
  ASSERT_TRUE(wait_until([&] { return P.created_ids().size() == 2; }, 20000));
  EXPECT_TRUE(FundCallCache(path(QStringLiteral("data/fund_calls"))).load(QStringLiteral("read")).has_value());
  // The 404 answer must not be saved as a page. The call is made anyway, from the listing text,
  // which is why two ids are expected above.
  EXPECT_FALSE(FundCallCache(path(QStringLiteral("data/fund_calls"))).load(QStringLiteral("gone")).has_value());
  for (const GrantCall& C : GrantCallRepository(db()).list_by_organization(QStringLiteral("default"))) {
    EXPECT_TRUE(C.Description.contains(u"\n\nSource: https://")) << C.Title.toStdString();
  }
  // Forgets the choice made for the test authority, so a later connection in this process decides
  // anew.
  secure_http::reset_trust_decision();
}

TEST_F(FunderFinderScreenTest, FindAgainDropsTheRunningFeedReadAndStartsAnother) {
  set_country(QStringLiteral("Kenya"));
  // The first read waits on First, the second on Second, so the test decides which ends first.
  auto First = std::make_shared<QSemaphore>(0);
  // Shared pointers, because the fetch runs on worker threads and keeps its own copies.
  auto Second = std::make_shared<QSemaphore>(0);
  auto Calls = std::make_shared<std::atomic<int>>(0);
  auto O = options();
  O.FeedSources = std::vector<FeedSource>{FeedSource({.Name = QStringLiteral("Feed"), .Urls = {QStringLiteral("https://feed/a")}})};
  O.FetchPage = Fetch([First, Second, Calls](const QString&) -> FetchResult {
    (++*Calls == 1 ? First : Second)->acquire();
    throw FundPageError(fund_scrape::OFFLINE);
  });
  auto S = make(O);
  FunderFinderProbe P{*S};
  S->show();
  // Makes sure the first read holds First. If the second one got there earlier, the two gates
  // would change places.
  ASSERT_TRUE(wait_until([&] { return *Calls == 1; }));
  EXPECT_TRUE(S->status_text().endsWith(u"Looking for more open funds online…"));
  EXPECT_FALSE(P.find_again_button()->isEnabled());
  // Called directly, since the button is disabled while a read runs.
  S->find_again();
  ASSERT_TRUE(wait_until([&] { return *Calls == 2; })) << "a second read starts at once";
  // The old worker is only dropped, not waited for, so both are alive for a while.
  EXPECT_EQ(P.live(), 2u);
  First->release();
  ASSERT_TRUE(wait_until([&] { return P.live() == 1; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(S->IsBusy()) << "the first read's answer is dropped";
  // An answer from the first read would have left the offline note here.
  EXPECT_EQ(P.feed_note(), QString());
  Second->release();
  ASSERT_TRUE(wait_until([&] { return !S->IsBusy(); }));
  // No list was ever saved in this folder, so the note speaks of the funds that ship with the
  // program and names no day.
  EXPECT_EQ(P.feed_note(), QStringLiteral("This computer is offline, so only the funds that ship with Quillora are listed."));
}

TEST_F(FunderFinderScreenTest, StartFreshOutcomes) {
  set_country(QStringLiteral("Kenya"));
  struct Case {
    const char* Name;
    // Prepares one outcome through the stub, the screen or the fixture. It runs after the screen
    // is built, because the preflight is set on the screen itself.
    std::function<void(StubReset&, FunderFinderScreen&, FunderFinderScreenTest&)> Arrange;
    QStringList Shown;
    QStringList Toasts;
    bool IsResult;
    int Runs;
  };
  // The cases follow the steps of a reset: preflight, plan, an empty plan, the confirmation, then
  // the run. Each failure must stop before the later steps, so Runs stays 0 until the confirmation
  // is given.
  const std::vector<Case> Cases{
      {"blocked", [](StubReset&, FunderFinderScreen& S, auto&) { S.set_reset_preflight([] { return QStringLiteral("Wait."); }); },
       {QStringLiteral("Start fresh|Wait.")}, {}, false, 0},
      {"blocked by a title that looks like markup",
       [](StubReset&, FunderFinderScreen& S, auto&) { S.set_reset_preflight([] { return QStringLiteral("Tab <b>x</b> & y"); }); },
       {QStringLiteral("Start fresh|Tab <b>x</b> & y")}, {}, false, 0},
      {"preflight failed",
       [](StubReset&, FunderFinderScreen& S, auto&) {
         S.set_reset_preflight([]() -> QString { throw std::runtime_error("tab"); });
       },
       {QStringLiteral("Start fresh|Couldn't save the open Call Intake tabs, so nothing was deleted.")}, {}, false, 0},
      {"plan failed", [](StubReset& R, FunderFinderScreen&, auto&) { R.IsPlanThrowing = true; },
       {QStringLiteral("Start fresh|Couldn't read what to delete. Nothing was deleted.")}, {}, false, 0},
      {"empty", [](StubReset& R, FunderFinderScreen&, auto&) { R.Plan = ResetPlan{QStringLiteral("default")}; }, {},
       {QStringLiteral("Nothing to clear. There are no proposals or Funders data yet.")}, false, 0},
      {"cancelled", [](StubReset&, FunderFinderScreen&, FunderFinderScreenTest& T) { T.IsConfirming = false; }, {}, {}, false, 0},
      {"backup failed", [](StubReset& R, FunderFinderScreen&, auto&) { R.IsBackupFailing = true; },
       {QStringLiteral("Start fresh|Couldn't back up the database, so nothing was deleted. Check free disk space and try again.")},
       {}, false, 1},
      {"failed after backup", [](StubReset& R, FunderFinderScreen&, auto&) { R.Result.reset(); },
       {QStringLiteral("Start fresh|Couldn't finish the reset. A backup was saved first; nothing else was changed after the error.")},
       {}, false, 1},
      {"done without a database file", [](StubReset&, FunderFinderScreen&, auto&) {}, {}, {QStringLiteral("Started fresh.")}, true, 1},
      {"done", [](StubReset& R, FunderFinderScreen&, auto&) { R.Result->BackupPath = QStringLiteral("/b/copy.db"); }, {},
       {QStringLiteral("Started fresh. A backup of the database was saved first.")}, true, 1},
  };
  for (const Case& C : Cases) {
    // The "cancelled" case turns this off, so it is set again for each case, and the recorder is
    // emptied as well.
    IsConfirming = true;
    Answers->Shown.clear();
    auto Stub = std::make_shared<StubReset>();
    auto O = options();
    O.Reset = Stub;
    auto S = make(O);
    FunderFinderProbe P{*S};
    S->show();
    // A planted id that must survive each outcome except a finished reset.
    P.created_ids() = {3};
    std::vector<std::pair<QList<int>, QList<int>>> Completed;
    qz::connect(S.get(), &FunderFinderScreen::ResetCompleted, S.get(),
                [&Completed](const QList<int>& Calls, const QList<int>& Proposals) { Completed.push_back({Calls, Proposals}); });
    C.Arrange(*Stub, *S, *this);
    const auto Result = S->start_fresh();
    EXPECT_EQ(Answers->Shown, C.Shown) << C.Name;
    const QStringList Toasts = test::toast_texts_over(*S);
    // Keeps only the toasts about the reset, as others may lie over the screen. "Started fresh"
    // holds just the first word and "Nothing to clear" just the second, so no toast is counted
    // twice.
    EXPECT_EQ(Toasts.filter(QStringLiteral("fresh")) + Toasts.filter(QStringLiteral("clear")), C.Toasts) << C.Name;
    EXPECT_EQ(Result.has_value(), C.IsResult) << C.Name;
    EXPECT_EQ(Stub->Runs, C.Runs) << C.Name;
    EXPECT_EQ(Completed.size(), C.IsResult ? 1u : 0u) << C.Name;
    if (C.IsResult) {
      // The signal gives the calls before the proposals, the reverse of the order in ResetResult.
      // Both are lists of ids, so a swap would compile unnoticed.
      EXPECT_EQ(Completed[0].first, (QList<int>{7, 8})) << "call ids first";
      EXPECT_EQ(Completed[0].second, QList<int>{4});
      EXPECT_TRUE(P.created_ids().empty());
      // After a reset the feed counts as not tried, so the listings can be read again.
      EXPECT_FALSE(P.HasTriedFeed());
    } else {
      EXPECT_EQ(P.created_ids().size(), 1u) << C.Name;
    }
  }
}

TEST_F(FunderFinderScreenTest, TheDefaultConfirmationShowsTheDialog) {
  set_country(QStringLiteral("Kenya"));
  auto Stub = std::make_shared<StubReset>();
  auto O = options();
  O.Reset = Stub;
  // Without a confirmation in the options the screen asks through its own dialog, which goes to
  // the recorder and is rejected.
  O.ConfirmReset.reset();
  auto S = make(O);
  EXPECT_FALSE(S->start_fresh().has_value());
  EXPECT_EQ(Answers->Shown, QStringList{QStringLiteral("dialog|Start fresh")});
  EXPECT_EQ(Stub->Runs, 0);
}

// A page read whose screen closes (or whose program quits) ends at once: the page is not fetched
// again and the transfer the stop cut short is not logged as a failure.
TEST_F(FunderFinderScreenTest, AStopEndsAPageReadWithoutLoggingIt) {
  set_country(QStringLiteral("Kenya"));
  // Returns the whole log, or nothing when the file cannot be opened, so the comparison also works
  // before a log exists.
  const auto crash_log = [] {
    QFile File(crash_logger::LOG_FILE());
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
  };
  const QByteArray Before = crash_log();
  auto Fetches = std::make_shared<std::atomic<int>>(0);
  auto O = options();
  O.FetchPage = Fetch([Fetches](const QString&) -> FetchResult {
    ++*Fetches;
    // Stands for the stop that a closing screen asks for. It only marks the thread, so the read
    // has to notice the mark itself after the fetch fails.
    QThread::currentThread()->requestInterruption();
    // An ordinary transfer error, not a FundPageError. Without the stop mark it could pass for a
    // real failure to retry or to log.
    throw UrlError(QStringLiteral("cancelled"));
  });
  auto S = make(O);
  S->show();
  FunderFinderProbe P{*S};
  S->add_to_call_intake(QStringLiteral("water"));
  ASSERT_EQ(P.reading(), 1u);
  ASSERT_TRUE(wait_until([&] { return P.live() == 0; }, 30000));
  // Exactly one: after the stop the read makes no second attempt.
  EXPECT_EQ(Fetches->load(), 1);
  EXPECT_EQ(crash_log(), Before);
}

}  // namespace
}  // namespace qz
