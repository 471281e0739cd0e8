// The Funders list over 300 saved feed rows, each with a saved call page: one refresh (profile,
// grant calls, the saved list, 300 page files, 300 rows drawn) and one filter keystroke (sort,
// filter, rows drawn again), both on the interface thread. Aims: under 100 ms and 50 ms.
#include "bench_support.h"
#include "models/ngo_profile.h"
#include "services/fund_call_cache.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "services/funder_match.h"
#include "widgets/motion.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace qz;

int main(int argc, char** argv) {
  // Declared first and so destroyed last, after the screen and the application that work on files
  // under it.
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  MotionFactory::set_reduced_motion(true);

  const QString Db = Home.file_path(QStringLiteral("data/proposals.db"));
  // The screen is given Db but not this folder, so the path here has to stay the one the screen
  // reads saved calls from.
  const QString Folder = Home.file_path(QStringLiteral("data/fund_calls"));
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Bench NGO");
  Profile.Country = QStringLiteral("Kenya");
  NGOProfileRepository(Db).save(Profile);
  std::vector<FundCall> Rows;
  FundCallCache Pages(Folder);
  for (int I = 0; I < 300; ++I) {
    const QString Id = QStringLiteral("feed-%1").arg(I);
    Rows.push_back(FundCall({.Id = Id, .FundName = QStringLiteral("Open call %1 for ").arg(I) + bench::paragraph_words(I).mid(0, 3).join(u' '),
                             .FunderName = QStringLiteral("Funder %1").arg(I % 17),
                             .DetailUrl = QStringLiteral("https://listing.example/calls/open-call-%1/").arg(I),
                             .EligibleCountries = {QStringLiteral("KE")}, .Kind = QStringLiteral("grant"),
                             .Summary = bench::paragraph_words(I).join(u' '), .OpenedOn = QStringLiteral("2026-11-01"),
                             .SourceName = QStringLiteral("Bench feed"), .ListedOn = QStringLiteral("2026-12-01")}));
    // The page record starts as the row's own catalog record, so the row must already be in Rows.
    // The fields set below then stand for what a read page adds: a longer text seeded with I + 1,
    // where the summary uses I, and a deadline the row itself lacks.
    json_text::Json Record = funder_match::catalog_record(Rows.back());
    Record["source_kind"] = "html";
    Record["description"] = bench::paragraph_words(I + 1).join(u' ').toStdString();
    Record["deadline"] = "2027-03-01";
    Pages.save(Id, Record);
  }
  // Everything on disk must be written before the screen is built and first refreshed.
  FundFeedCache(Folder).save(Rows);

  FunderFinderOptions Options;
  Options.DbPath = Db;
  Options.SettingsReader = [] { return std::pair<QString, QString>{QStringLiteral("KE"), QStringLiteral("user")}; };
  // With an empty list of sources there is no feed to fetch, so the rows come from the saved files
  // alone.
  Options.FeedSources = std::vector<FeedSource>{};
  FunderFinderScreen Screen(nullptr, Options);
  Screen.resize(1100, 800);
  Screen.show();
  // Lets the first showing finish, so that its work does not fall into the first timed refresh.
  App.processEvents();

  std::vector<double> Refresh;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Screen.refresh();
    Refresh.push_back(bench::ms_since(Start));
    // Events run after the clock is read: whatever a refresh leaves to the event loop is not
    // counted, and does not spill into the next run.
    App.processEvents();
  }
  // Found by type alone, so the filter box has to be the first line edit in the screen.
  auto* Filter = Screen.findChild<QLineEdit*>();
  std::vector<double> Keystroke;
  // Typing, deleting, clearing and typing again. Each text differs from the one before, because
  // QLineEdit signals a change only when its text really changes; a repeat would time nothing.
  const QStringList Texts{QStringLiteral("o"), QStringLiteral("op"), QStringLiteral("o"), QString(), QStringLiteral("w")};
  for (const QString& Text : Texts) {
    const auto Start = std::chrono::steady_clock::now();
    // textChanged is emitted inside setText, so directly connected slots run within the timing.
    Filter->setText(Text);
    Keystroke.push_back(bench::ms_since(Start));
    App.processEvents();
  }
  std::printf("refresh over %zu rows: median %.1f ms (aim < 100)\n", Rows.size() + 0, bench::median(Refresh));
  std::printf("one filter keystroke: median %.1f ms (aim < 50)\n", bench::median(Keystroke));
  // The filter still holds "w" here, so the status is that of the filtered list.
  std::printf("%s\n", Screen.status_text().left(80).toUtf8().constData());
  return 0;
}
