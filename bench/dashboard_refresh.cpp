// Times one dashboard refresh (the gather and the redraw of every card) on a workspace of ten
// organisations with forty open calls each, every call with its checklist and a linked proposal
// of about forty printed pages: once scoped to one organisation and once to all of them. Over all
// of them three refreshes are timed: the one the user waits on after saving one proposal, one
// with nothing changed, and one after every proposal was saved again (as the first one after
// the start, when nothing is known from an earlier refresh).
//
//   build/bench/dashboard_refresh
//
// Aim: one refresh under 200 ms.
#include "bench_support.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/dashboard/cards.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/calls/dashboard_metrics.h"
#include "widgets/motion.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using qz::bench::median;
using qz::bench::ms_since;

constexpr int ORGANIZATIONS = 10;
constexpr int CALLS_PER_ORGANIZATION = 40;
// Thirteen sections of the generated prose come to about forty printed pages.
constexpr int PROPOSAL_SECTIONS = 13;

std::vector<nlohmann::ordered_json> checklist() {
  std::vector<nlohmann::ordered_json> Items;
  for (const char* Text : {"Describe the community health workers you train", "Show the budget for every year",
                           "Name the partners in each district", "Explain how you monitor outcomes for women",
                           "Attach the audited accounts of the last three years", "Describe sustainability after the grant"}) {
    Items.push_back(nlohmann::ordered_json{{"Text", Text}});
  }
  return Items;
}

// The proposals' text, with the dash and curly quote that real writing carries early on.
QString proposal_html() {
  return QStringLiteral("<p>Our plan \u2014 the partners\u2019 view</p>") + qz::bench::numbered_sections_html(PROPOSAL_SECTIONS);
}

void seed(const QString& Db) {
  const QString Html = proposal_html();
  const auto Checklist = checklist();
  qz::NGOProfileRepository Profiles(Db);
  qz::GrantCallRepository Calls(Db);
  qz::ProposalRepository Proposals(Db);
  for (int Org = 0; Org < ORGANIZATIONS; ++Org) {
    qz::NGOProfile Profile;
    Profile.OrganizationId = Org == 0 ? QStringLiteral("default") : QStringLiteral("org-%1").arg(Org);
    Profile.NGOName = QStringLiteral("Organisation %1").arg(Org + 1);
    Profiles.save(Profile);
    for (int C = 0; C < CALLS_PER_ORGANIZATION; ++C) {
      qz::GrantCall Call;
      Call.OrganizationId = Profile.OrganizationId;
      Call.Title = QStringLiteral("Call %1 of %2").arg(C + 1).arg(Profile.NGOName);
      Call.DonorName = QStringLiteral("Foundation %1").arg(C % 7);
      Call.Deadline = QDate::currentDate().addDays(3 + (C * 11) % 90);
      Call.MaxFundingAmount = 10000.0 * (C + 1);
      Call.MaxFundingCurrency = C % 3 == 0 ? QStringLiteral("USD") : QStringLiteral("INR");
      Call.Checklist = Checklist;
      const std::int64_t CallId = Calls.save(Call);
      qz::Proposal Item;
      Item.OrganizationId = Profile.OrganizationId;
      Item.GrantCallId = CallId;
      Item.Title = Call.Title;
      Item.DonorName = Call.DonorName;
      Item.ContentHtml = Html;
      Proposals.save(Item);
    }
  }
}

// Where a refresh goes, for the record: the tiles' gather and the scoped gather alone.
void print_parts(const QString& Db, const QString& OrganizationId) {
  std::vector<double> Tiles, Metrics;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const qz::DashboardMetricsBuilder Builder(Db);
    auto Start = std::chrono::steady_clock::now();
    const auto Choices = Builder.organization_choices();
    Tiles.push_back(ms_since(Start));
    Start = std::chrono::steady_clock::now();
    const auto Gathered = Builder.build(OrganizationId);
    Metrics.push_back(ms_since(Start));
  }
  std::printf("  of which the tiles' gather %.1f ms, the scoped gather %.1f ms\n", median(Tiles), median(Metrics));
}

// The two costs of the scoped gather that grow with the calls when nothing is kept from an
// earlier refresh: reading each open call's linked proposal, and the readiness of each call from it.
void print_readiness_parts(const QString& Db) {
  std::map<std::int64_t, qz::GrantCall> Calls;
  for (int Org = 0; Org < ORGANIZATIONS; ++Org)
    for (qz::GrantCall& Call :
         qz::GrantCallRepository(Db).list_by_organization(Org == 0 ? QStringLiteral("default") : QStringLiteral("org-%1").arg(Org)))
      Calls.emplace(*Call.Id, std::move(Call));
  std::vector<std::int64_t> Ids;
  for (const auto& [Id, Call] : Calls) Ids.push_back(Id);
  std::vector<double> Read, Readiness;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    std::vector<std::pair<std::int64_t, QByteArray>> Linked;
    auto Start = std::chrono::steady_clock::now();
    qz::ProposalRepository(Db).visit_latest_contents_by_grant_call_ids(
        Ids, [](const qz::ProposalRepository::LinkedContent&) { return true; },
        [&](const qz::ProposalRepository::LinkedContent& Each, QByteArrayView Content) {
          Linked.emplace_back(Each.GrantCallId, Content.toByteArray());
        });
    Read.push_back(ms_since(Start));
    Start = std::chrono::steady_clock::now();
    int Sum = 0;
    for (const auto& [CallId, Content] : Linked) Sum += qz::dashboard_metrics::readiness_for_content(Calls.at(CallId), Content);
    Readiness.push_back(ms_since(Start));
    if (Run == 0) std::printf("  readiness over %zu calls: %d in all\n", Calls.size(), Sum);
  }
  std::printf("  the linked proposals' read %.1f ms, their readiness %.1f ms\n", median(Read), median(Readiness));
}

// What the cards show over all organisations, as a digest to compare two builds by: every tile
// and every deadline row with its readiness.
void print_shown(const QString& Db) {
  const qz::DashboardRefresh Refresh = qz::DashboardMetricsBuilder(Db).refresh(QStringLiteral("__all__"));
  QStringList Lines;
  for (const qz::OrganizationSummary& Tile : Refresh.Tiles)
    Lines << QStringList{Tile.OrganizationId, Tile.Name, QString::number(Tile.OpenCallCount),
                         QString::number(Tile.ProposalCount), Tile.NextDeadlineText, Tile.NextDeadlineDateText}
                 .join(u'|');
  long long Readiness = 0;
  for (const qz::DeadlineRow& Row : Refresh.Metrics.Deadlines) {
    Lines << Row.Title + u'|' + Row.DeadlineText + u'|' + Row.ReadinessText;
    Readiness += Row.ReadinessPercent;
  }
  std::printf("  shown: %zu tiles, %zu deadline rows, readiness %lld in all, digest %s\n", Refresh.Tiles.size(),
              Refresh.Metrics.Deadlines.size(), Readiness,
              QCryptographicHash::hash(Lines.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex().left(16).constData());
}

// Saves each of Every again, unchanged but for its UpdatedAt, as an editor would; not timed.
void save_again(const QString& Db, const std::vector<qz::Proposal>& Every) {
  const qz::ProposalRepository Proposals(Db);
  for (const qz::Proposal& Heading : Every) Proposals.save(*Proposals.get_by_id(*Heading.Id));
}

double time_refresh(qz::DashboardScreen& Screen) {
  const auto Start = std::chrono::steady_clock::now();
  Screen.refresh();
  QCoreApplication::processEvents();
  return ms_since(Start);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  qz::MotionFactory::set_reduced_motion(true);

  const QString Db = QDir(Home.path()).filePath(QStringLiteral("bench.db"));
  auto Start = std::chrono::steady_clock::now();
  seed(Db);
  std::printf("fixture: %d organisations, %d calls with linked proposals of %d sections (%lld chars), seeded in %.0f ms\n",
              ORGANIZATIONS, ORGANIZATIONS * CALLS_PER_ORGANIZATION, PROPOSAL_SECTIONS,
              static_cast<long long>(proposal_html().size()), ms_since(Start));

  qz::DashboardScreen Screen(nullptr, Db);
  Screen.resize(1400, 900);
  Screen.show();
  QCoreApplication::processEvents();

  std::vector<double> One, All;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) One.push_back(time_refresh(Screen));
  // The last tile is the one for all organisations; pressing it scopes the dashboard to them.
  QWidget* AllTile = Screen.organization_tiles().back();
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(3, 3), AllTile->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AllTile, &Press);
  const std::vector<qz::Proposal> Every = qz::ProposalRepository(Db).list_headings();
  std::vector<double> Unchanged, Cold;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    save_again(Db, {Every[static_cast<std::size_t>(Run * 37) % Every.size()]});
    All.push_back(time_refresh(Screen));
    Unchanged.push_back(time_refresh(Screen));
  }
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    save_again(Db, Every);
    Cold.push_back(time_refresh(Screen));
  }
  std::printf("one organisation (%d calls):   median %.1f ms (aim: under 200 ms)\n", CALLS_PER_ORGANIZATION, median(One));
  print_parts(Db, QStringLiteral("default"));
  std::printf("all organisations (%d calls), after one proposal is saved: median %.1f ms (%s; aim: under 200 ms)\n",
              ORGANIZATIONS * CALLS_PER_ORGANIZATION, median(All), Screen.current_organization_id().toUtf8().constData());
  print_parts(Db, Screen.current_organization_id());
  std::printf("  with nothing changed: median %.1f ms; after every proposal is saved: median %.1f ms\n",
              median(Unchanged), median(Cold));
  print_readiness_parts(Db);
  print_shown(Db);
  return 0;
}
