/*
 * Runs the dashboard's gathering step against a database file, with a fixed current day so that
 * day counts and texts stay stable. The fixture's helpers store calls, proposals and profiles
 * through the repositories; a builder then reads them back, for one organisation or, under the id
 * "__all__", for every organisation with a profile. The results checked are the deadline rows,
 * recent proposals, funding per currency, readiness, completeness, compliance and the organisation
 * tiles. Several tests build twice or compare a full refresh with its parts, because values kept
 * from an earlier build must follow each stored change.
 */
#include "services/calls/dashboard_metrics.h"

#include "core/db.h"
#include "services/profile/completeness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qz {
namespace {

using namespace dashboard_metrics;

// Passed to the builder in place of the system clock; deadlines and expiry dates are set relative
// to it.
const QDate TODAY(2026, 3, 14);

QStringList titles(const std::vector<DeadlineRow>& Rows) {
  QStringList Out;
  for (const DeadlineRow& Row : Rows) Out << Row.Title;
  return Out;
}

// Holds the database path and the helpers that fill it. The helpers and builder() create their
// repositories and builders anew from that path on each call, so two builds in one test share only
// the file and whatever the process itself keeps. That is what lets the readiness tests tell a
// stale kept value from a fresh one.
class DashboardGatherTest : public test::TempDirTest {
 protected:
  // The territory selects which certificates are reported as not on file: "IN" has such a list,
  // while "ZZ" in the last test has none.
  DashboardMetricsBuilder builder(const QString& Territory = QStringLiteral("IN")) const {
    return DashboardMetricsBuilder(Db, TODAY, Territory);
  }
  // DaysAhead counts from TODAY: 0 closes today, a negative number is already closed, and none
  // leaves the call undated. The returned id is what links a proposal to the call.
  std::int64_t add_call(const QString& Org, const QString& Title, std::optional<int> DaysAhead,
                        std::optional<double> Amount = std::nullopt, const QString& Currency = {}) const {
    GrantCall Call;
    Call.OrganizationId = Org;
    Call.Title = Title;
    if (DaysAhead) Call.Deadline = TODAY.addDays(*DaysAhead);
    Call.MaxFundingAmount = Amount;
    Call.MaxFundingCurrency = Currency;
    return GrantCallRepository(Db).save(Call);
  }
  std::int64_t add_proposal(const QString& Org, const QString& Title, const QString& UpdatedAt,
                            std::optional<std::int64_t> CallId = std::nullopt, const QString& Status = {}) const {
    Proposal Item;
    Item.OrganizationId = Org;
    Item.Title = Title;
    Item.GrantCallId = CallId;
    Item.Status = Status;
    const std::int64_t Id = ProposalRepository(Db).save(Item);
    // Overwrites the time after the save, so the test decides the order of the proposals and not
    // the moment at which it runs. An empty text stands for a proposal without a time.
    db::Connection(Db).run(QStringLiteral("UPDATE proposals SET UpdatedAt=? WHERE Id=?"),
                           {UpdatedAt, qlonglong(Id)});
    return Id;
  }
  void add_profile(const QString& Org, const QString& Name, QList<LegalCertificate> Certificates = {},
                   QList<AuditReport> Audits = {}) const {
    NGOProfile Profile;
    Profile.OrganizationId = Org;
    Profile.NGOName = Name;
    Profile.LegalCertificates = std::move(Certificates);
    Profile.AuditReports = std::move(Audits);
    NGOProfileRepository(Db).save(Profile);
  }

  // Initialised while the fixture is being constructed, before SetUp runs, so path() has to work
  // by then.
  const QString Db = path(QStringLiteral("app.db"));
};

TEST_F(DashboardGatherTest, AnEmptyWorkspaceGivesThePlaceholders) {
  const DashboardMetrics One = builder().build();
  // Without a profile there is no name to show, and a general placeholder takes its place.
  EXPECT_EQ(One.OrganizationName, QStringLiteral("Your organisation"));
  EXPECT_FALSE(One.IsAggregate);
  EXPECT_TRUE(One.Deadlines.empty() && One.RecentProposals.empty() && One.Pipeline.empty());
  // A score of 0 comes with a hint as its single entry, so the panel is not blank.
  EXPECT_EQ(One.Completeness, (CompletenessSummary{0, {QStringLiteral("Create your organisation profile")}}));
  EXPECT_EQ(One.Compliance, (std::vector<ComplianceRow>{{QStringLiteral("No organisation profile yet"),
                                                         QStringLiteral("Add one to track certificates"),
                                                         QStringLiteral("warning")}}));

  // With no profile at all the aggregate gathers "default" alone.
  add_call(QStringLiteral("default"), QStringLiteral("Default call"), 3);
  add_call(QStringLiteral("elsewhere"), QStringLiteral("Stray call"), 3);
  const DashboardMetrics All = builder().build(QStringLiteral("__all__"));
  EXPECT_EQ(All.OrganizationName, QStringLiteral("All organisations"));
  EXPECT_EQ(All.OrganizationId, QStringLiteral("__all__"));
  // The other call is stored but belongs to an id without a profile, so it stays out of the
  // aggregate.
  EXPECT_EQ(titles(All.Deadlines), QStringList{QStringLiteral("Default call")});
  EXPECT_EQ(All.Completeness, (CompletenessSummary{0, {QStringLiteral("No organisations yet")}}));
  // The two views differ on empty data: one organisation without a profile gets a warning to add
  // one, whereas the aggregate has no expiring certificate to list and reports ok.
  EXPECT_EQ(All.Compliance, (std::vector<ComplianceRow>{{QStringLiteral("All documents current"),
                                                         QStringLiteral("Across every organisation"),
                                                         QStringLiteral("ok")}}));
  // Without profiles there are no tiles at all, not even the one for all organisations.
  EXPECT_TRUE(builder().organization_choices().empty());
}

TEST_F(DashboardGatherTest, DeadlinesRecentProposalsAndPipelineOfOneOrganisation) {
  const QString Org = QStringLiteral("default");
  // Closed yesterday: it must vanish from the deadlines, yet its amount still counts in the
  // pipeline and still shows on the proposal linked to it.
  const auto Closed = add_call(Org, QStringLiteral("Closed"), -1, 10000, QStringLiteral("USD"));
  add_call(Org, QStringLiteral("Undated A"), std::nullopt, 50000, QStringLiteral("USD"));
  add_call(Org, QStringLiteral("In five"), 5, 30000, QStringLiteral("EUR"));
  add_call(Org, QStringLiteral("Undated B"), std::nullopt);
  // Padding in the title is to be trimmed, and a blank currency must not become a group named by a
  // space.
  const auto Today = add_call(Org, QStringLiteral("  Today  "), 0, 20000, QStringLiteral(" "));
  // An empty title needs a substitute, and the lower-case code with a small amount shows up any
  // folding into USD.
  add_call(Org, QString(), 2, 5, QStringLiteral("usd"));
  add_call(QStringLiteral("other"), QStringLiteral("Not in scope"), 1, 999999, QStringLiteral("USD"));

  add_proposal(Org, QStringLiteral("p1"), QStringLiteral("2026-03-10T09:00:00"), Closed, QStringLiteral("  Submitted "));
  add_proposal(Org, QStringLiteral("never"), QString());
  add_proposal(Org, QString(), QStringLiteral("2026-03-12T09:00:00"), Today);
  // Gives p2 to p5 the dates 2 to 5 March, all older than p1 and the untitled proposal, which
  // makes seven proposals for a list of five.
  for (int I = 2; I <= 5; ++I) add_proposal(Org, QStringLiteral("p%1").arg(I), QStringLiteral("2026-03-0%1T09:00:00").arg(I));

  const DashboardMetrics M = builder().build(Org);
  // Soonest first, with undated calls after the dated ones. Neither the closed call nor the other
  // organisation's appears.
  EXPECT_EQ(titles(M.Deadlines), (QStringList{QStringLiteral("Today"), QStringLiteral("Untitled call"),
                                              QStringLiteral("In five"), QStringLiteral("Undated A"),
                                              QStringLiteral("Undated B")}));
  const DeadlineRow& First = M.Deadlines.front();
  EXPECT_EQ(First.DaysLeft, 0);
  EXPECT_EQ(First.DeadlineText, QStringLiteral("Closes today"));
  EXPECT_EQ(First.Kind, QStringLiteral("danger"));
  EXPECT_EQ(First.DonorName, QStringLiteral("Donor not named"));
  // The blank currency is dropped from the text and leaves only the grouped number.
  EXPECT_EQ(First.AmountText, QStringLiteral("20,000"));
  // This call has a proposal, so it shows a percentage even at 0; the undated call has none and
  // says that instead.
  EXPECT_EQ(First.ReadinessText, QStringLiteral("0% of the checklist answered"));
  EXPECT_EQ(M.Deadlines[3].ReadinessText, QStringLiteral("No proposal started"));
  EXPECT_EQ(M.Deadlines[3].DaysLeft, std::nullopt);
  EXPECT_EQ(M.Deadlines[3].DeadlineDateText, QString());

  QStringList Recent;
  for (const ProposalRow& Row : M.RecentProposals) Recent << Row.Title;
  // Newest first and cut at five: 12 March, 10 March, then 5, 4 and 3 March. p2 and the proposal
  // without a time fall off the end.
  EXPECT_EQ(Recent, (QStringList{QStringLiteral("Untitled proposal"), QStringLiteral("p1"), QStringLiteral("p5"),
                                 QStringLiteral("p4"), QStringLiteral("p3")}));
  EXPECT_EQ(M.RecentProposals[0].StatusLabel, QStringLiteral("Draft"));  // empty status
  EXPECT_EQ(M.RecentProposals[0].DonorName, QStringLiteral("No donor named"));
  EXPECT_EQ(M.RecentProposals[1].StatusLabel, QStringLiteral("Submitted"));
  EXPECT_EQ(M.RecentProposals[1].StatusKind, QStringLiteral("ok"));
  EXPECT_EQ(M.RecentProposals[1].AmountText, QStringLiteral("USD 10,000"));  // a closed call still names the amount
  // p5 is linked to no call, so it has no amount to show.
  EXPECT_EQ(M.RecentProposals[2].AmountText, QString());

  // Per currency, never summed across: the closed call counts, case is not folded, blank is "—".
  EXPECT_EQ(M.Pipeline, (std::vector<PipelineTotal>{{QStringLiteral("USD"), 60000, 2},
                                                    {QStringLiteral("EUR"), 30000, 1},
                                                    {QStringLiteral("\u2014"), 20000, 1},
                                                    {QStringLiteral("usd"), 5, 1}}));
}

TEST_F(DashboardGatherTest, ReadinessKeptFromAnEarlierRefreshFollowsEveryChange) {
  const QString Org = QStringLiteral("default");
  GrantCall Call;
  Call.OrganizationId = Org;
  Call.Title = QStringLiteral("Water");
  Call.Checklist = {{{"Text", "budget"}}, {{"Text", "timeline"}}};
  const GrantCallRepository Calls(Db);
  Call.Id = Calls.save(Call);
  const ProposalRepository Proposals(Db);
  Proposal Item;
  Item.OrganizationId = Org;
  Item.GrantCallId = Call.Id;
  // Every stored UpdatedAt is this one, as for saves within one second.
  const auto store = [&](const char* Html) {
    Item.ContentHtml = QString::fromUtf8(Html);
    Item.Id = Proposals.save(Item);
    db::Connection(Db).run(QStringLiteral("UPDATE proposals SET UpdatedAt='2026-03-14T09:00:00' WHERE Id=?"),
                           {qlonglong(*Item.Id)});
    Item.UpdatedAt = QStringLiteral("2026-03-14T09:00:00");
  };
  // Builds twice, so a value kept by the first build is also read by the second; both must agree
  // before the number is used.
  const auto readiness = [&] {
    const int First = builder().build(Org).Deadlines.at(0).ReadinessPercent;
    EXPECT_EQ(builder().build(Org).Deadlines.at(0).ReadinessPercent, First) << "a second refresh agrees";
    return First;
  };
  // The filler words have 6 and 8 letters, like budget and timeline, so the next content has the
  // same length. Neither length nor time reveals that change.
  store("<p>xxxxxx yyyyyyyy</p>");
  EXPECT_EQ(readiness(), 0);
  store("<p>budget timeline</p>");  // the same length and UpdatedAt: only the save tells
  EXPECT_EQ(readiness(), 100);
  // Written past this process's stores: the content's length tells.
  db::Connection(Db).run(QStringLiteral("UPDATE proposals SET ContentHtml='<p>budget</p>' WHERE Id=?"),
                         {qlonglong(*Item.Id)});
  // One of the two checklist items is still answered, hence 50.
  EXPECT_EQ(readiness(), 50);
  // From here on the proposal stays as it is and only the checklist changes, so a kept value has
  // to depend on the call as well. One item, answered, gives 100.
  Call.Checklist = {{{"Text", "budget"}}};
  Calls.save(Call);
  EXPECT_EQ(readiness(), 100);
  Call.Checklist = {{{"Text", "budget"}}, {{"Text", "audit"}}, {{"Text", "timeline"}}};
  Calls.save(Call);
  // One of three items answered is 33.3 percent, shown as 33.
  EXPECT_EQ(readiness(), 33);
}

TEST_F(DashboardGatherTest, EveryCallsReadinessIsWorkedOutFromItsOwnProposal) {
  // More open calls than are ever queued at once, their checklists of one to four items, some of
  // them alike, each proposal answering its own share of its own checklist.
  const QString Org = QStringLiteral("default");
  // Five words for checklists of at most four consecutive ones, so no word repeats within a
  // checklist, while different calls share words.
  const char* const Words[] = {"budget", "timeline", "audit", "partners", "safeguarding"};
  constexpr int CALLS = 30;
  std::map<std::string, int> Expected;
  const GrantCallRepository Calls(Db);
  const ProposalRepository Proposals(Db);
  for (int I = 0; I < CALLS; ++I) {
    const int Items = 1 + I % 4;
    // Runs from none to all of the items. For I = 6 there are 3 items and 6 % 4 = 2 answered: the
    // checklist is timeline, audit, partners, and the first two are written into the proposal.
    const int Answered = I % (Items + 1);
    GrantCall Call;
    Call.OrganizationId = Org;
    Call.Title = QStringLiteral("Call %1").arg(I);
    // Each call gets its own day after TODAY, so none is closed and none is missing from the
    // deadlines.
    Call.Deadline = TODAY.addDays(1 + I);
    QString Html = QStringLiteral("<p>Our plan");
    for (int J = 0; J < Items; ++J) {
      const char* Word = Words[(I + J) % 5];
      Call.Checklist.push_back({{"Text", Word}});
      // The word sits inside its own tag and must still be found in the content.
      if (J < Answered) Html += QStringLiteral(" <b>%1</b>").arg(QString::fromLatin1(Word));
    }
    Proposal Item;
    Item.OrganizationId = Org;
    Item.GrantCallId = Calls.save(Call);
    Item.ContentHtml = Html + QStringLiteral("</p>");
    Proposals.save(Item);
    // Whole percent rounded to nearest in integer arithmetic: 2 of 3 gives (400 + 3) / 6 = 67,
    // where plain division would give 66.
    Expected.emplace(Call.Title.toStdString(), (200 * Answered + Items) / (2 * Items));
  }
  // The first pass works the values out and the second may reuse them. A value stored under the
  // wrong call would show as a difference in either.
  for (const char* Refresh : {"the first refresh", "a refresh with nothing changed"}) {
    std::map<std::string, int> Shown;
    for (const DeadlineRow& Row : builder().build(Org).Deadlines)
      Shown.emplace(Row.Title.toStdString(), Row.ReadinessPercent);
    // Comparing whole maps also demands that all 30 calls are listed, each under its own title.
    EXPECT_EQ(Shown, Expected) << Refresh;
  }
}

TEST_F(DashboardGatherTest, AggregateViewNamesOrganisationsAndSumsTheTiles) {
  // The padded name must be trimmed wherever it is shown; the blank one of b tests the fallback.
  add_profile(QStringLiteral("a"), QStringLiteral(" Asha Trust "));
  add_profile(QStringLiteral("b"), QStringLiteral("   "));
  add_profile(QStringLiteral("c"), QStringLiteral("Cedar"));
  add_call(QStringLiteral("a"), QStringLiteral("Water"), 12);
  add_call(QStringLiteral("a"), QStringLiteral("Undated"), std::nullopt);
  add_call(QStringLiteral("a"), QStringLiteral("Gone"), -1);
  add_call(QStringLiteral("b"), QStringLiteral("Schools"), 4);
  add_call(QStringLiteral("b"), QStringLiteral("Later"), 10);
  add_proposal(QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("2026-03-01T00:00:00"));
  // Closes sooner than any other open call, so it would lead the list and the aggregate tile if
  // calls without a profile were let in.
  add_call(QStringLiteral("nobody"), QStringLiteral("Unscoped"), 1);

  const DashboardMetrics All = builder().build(QStringLiteral("__all__"));
  // Sorted across organisations by days left: 4, 10, 12, then undated. The organisation's name is
  // appended to the title, but b has a blank name and its titles stay bare, although its tile
  // falls back to the id.
  EXPECT_EQ(titles(All.Deadlines), (QStringList{QStringLiteral("Schools"), QStringLiteral("Later"),
                                                QStringLiteral("Water \u00B7 Asha Trust"),
                                                QStringLiteral("Undated \u00B7 Asha Trust")}));
  // Within one organisation the suffix would say nothing new and is left out.
  EXPECT_EQ(titles(builder().build(QStringLiteral("a")).Deadlines),
            (QStringList{QStringLiteral("Water"), QStringLiteral("Undated")}));
  EXPECT_EQ(builder().build(QStringLiteral("a")).OrganizationName, QStringLiteral("Asha Trust"));

  const auto Tiles = builder().organization_choices();
  ASSERT_EQ(Tiles.size(), 4u);
  // Two open calls, the dated and the undated one; the call closed yesterday is neither counted
  // nor taken as the next deadline. 12 days left is a warning, while 4 days in the last tile is
  // danger.
  EXPECT_EQ(Tiles[0], (OrganizationSummary{QStringLiteral("a"), QStringLiteral("Asha Trust"), 2, 0, 12,
                                           QStringLiteral("12 days left"), format_deadline_date(TODAY.addDays(12)),
                                           QStringLiteral("warning")}));
  EXPECT_EQ(Tiles[1].Name, QStringLiteral("b"));  // blank name: the id
  EXPECT_EQ(Tiles[1].NextDeadlineDays, 4);
  // No dated call leaves the day count unset, not 0, which would read as closing today.
  EXPECT_EQ(Tiles[2], (OrganizationSummary{QStringLiteral("c"), QStringLiteral("Cedar"), 0, 0, std::nullopt,
                                           QStringLiteral("No dated call"), QString(), QStringLiteral("neutral")}));
  // The last tile sums the others: 2 + 2 + 0 calls and 1 proposal, with the soonest deadline among
  // them, b's 4 days.
  EXPECT_EQ(Tiles[3], (OrganizationSummary{QStringLiteral("__all__"), QStringLiteral("All organisations"), 4, 1, 4,
                                           QStringLiteral("4 days left"), format_deadline_date(TODAY.addDays(4)),
                                           QStringLiteral("danger")}));

  // The two lowest scores, lowest first, equal scores in creation order.
  NGOProfileRepository Profiles(Db);
  // Relies on the profiles being listed in the same order as the tiles, because the names below
  // are taken from the tiles by position.
  const auto Listed = Profiles.list_all();
  std::vector<std::pair<int, QString>> Scores;
  // Scores.size() is read before the new element is added, so it is the index of the current
  // profile. The scores come from the completeness function itself and need no fixed numbers here.
  for (const NGOProfile& P : Listed) Scores.emplace_back(ngo_profile_completeness::compute_completeness(P).Percent,
                                                         Tiles[Scores.size()].Name);
  // The sort has to be stable: with equal scores, the profile created first stays first.
  std::stable_sort(Scores.begin(), Scores.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  EXPECT_EQ(All.Completeness.TopMissing,
            (QStringList{Scores[0].second + QStringLiteral(" is at %1%").arg(Scores[0].first),
                         Scores[1].second + QStringLiteral(" is at %1%").arg(Scores[1].first)}));
}

// Proposals saved in the same second keep the order they were stored in, in the recent list
// and in the choice of each call's latest proposal; the refresh of the whole screen agrees with
// its parts.
TEST_F(DashboardGatherTest, SameSecondSavesKeepTheirOrderInTheRecentListAndTheReadiness) {
  add_profile(QStringLiteral("a"), QStringLiteral("Asha"));
  add_profile(QStringLiteral("b"), QStringLiteral("Banyan"));
  GrantCall Call;
  Call.OrganizationId = QStringLiteral("a");
  Call.Title = QStringLiteral("Water");
  Call.Deadline = TODAY.addDays(9);
  Call.Checklist = {{{"Text", "budget"}}};
  Call.Id = GrantCallRepository(Db).save(Call);
  const QString T1 = QStringLiteral("2026-03-12T09:00:00");
  const QString T2 = QStringLiteral("2026-03-13T09:00:00");
  const QString T3 = QStringLiteral("2026-03-13T10:00:00");
  // UpdatedAt is a reference to one of the three strings above, which outlive the loop.
  struct Saved {
    const char* Org;
    const char* Title;
    const QString& UpdatedAt;
    const char* Html;
  };
  // T2 is shared by seven proposals of both organisations, b2 alone is newer and a3 alone is
  // older. With equal times, only the stored order can decide.
  for (const Saved& Each : {Saved{"a", "a1", T2, "<p>budget</p>"}, Saved{"b", "b1", T2, ""},
                            Saved{"a", "a2", T2, "<p>nothing yet</p>"}, Saved{"b", "b2", T3, ""},
                            Saved{"a", "a3", T1, "<p>budget</p>"}, Saved{"a", "a4", T2, ""}, Saved{"a", "a5", T2, ""},
                            Saved{"a", "a6", T2, ""}, Saved{"b", "b3", T2, ""}}) {
    // Content marks the proposals that belong to the call: a1, a2 and a3. The rest are unlinked
    // and matter only for the recent list.
    const bool Linked = *Each.Html != '\0';
    const std::int64_t Id =
        add_proposal(QString::fromUtf8(Each.Org), QString::fromUtf8(Each.Title), Each.UpdatedAt,
                     Linked ? Call.Id : std::nullopt);
    // The helper stores no content, so it is written afterwards by SQL, which leaves the chosen
    // time alone.
    db::Connection(Db).run(QStringLiteral("UPDATE proposals SET ContentHtml=? WHERE Id=?"),
                           {QString::fromUtf8(Each.Html), qlonglong(Id)});
  }
  const auto recent = [](const DashboardMetrics& M) {
    QStringList Titles;
    for (const ProposalRow& Row : M.RecentProposals) Titles << Row.Title;
    return Titles;
  };
  struct Case {
    QString Organization;
    QStringList Recent;
  };
  // For a, six proposals are cut to five and the oldest, a3, drops out. In the aggregate, equal
  // times go by organisation first: b1 was stored before a2, yet a2, a4 and a5 come ahead of it
  // and fill the list.
  for (const Case& C : {Case{QStringLiteral("a"), {"a1", "a2", "a4", "a5", "a6"}},
                        Case{QStringLiteral("b"), {"b2", "b1", "b3"}},
                        Case{QStringLiteral("__all__"), {"b2", "a1", "a2", "a4", "a5"}}}) {
    SCOPED_TRACE(C.Organization.toStdString());
    const DashboardMetrics Built = builder().build(C.Organization);
    EXPECT_EQ(recent(Built), C.Recent);
    // A refresh delivers the tiles and the metrics in one go, and each part must equal what the
    // separate calls return, whatever it shares between them.
    const DashboardRefresh Refresh = builder().refresh(C.Organization);
    EXPECT_EQ(Refresh.Tiles, builder().organization_choices());
    EXPECT_EQ(Refresh.Metrics.OrganizationId, C.Organization);
    EXPECT_EQ(Refresh.Metrics.RecentProposals, Built.RecentProposals);
    EXPECT_EQ(Refresh.Metrics.Deadlines, Built.Deadlines);
    EXPECT_EQ(Refresh.Metrics.Pipeline, Built.Pipeline);
    EXPECT_EQ(Refresh.Metrics.Compliance, Built.Compliance);
    EXPECT_EQ(Refresh.Metrics.Completeness, Built.Completeness);
  }
  // Of the three proposals of the call, a1 and a2 were saved last, in the same second: a1, the
  // first stored, is the one the call's readiness is read from, as the proposal store picks it.
  const DashboardMetrics A = builder().build(QStringLiteral("a"));
  ASSERT_EQ(A.Deadlines.size(), 1u);
  // a1 answers the single checklist item and gives 100; picking a2 would give 0.
  EXPECT_EQ(A.Deadlines[0].ReadinessPercent, 100);
  EXPECT_EQ(ProposalRepository(Db).get_by_grant_call_id(*Call.Id)->Title, QStringLiteral("a1"));
  // The lookup for many calls at once must break the tie the same way as the lookup for one.
  EXPECT_EQ(ProposalRepository(Db).latest_by_grant_call_ids({*Call.Id}).at(*Call.Id).Title, QStringLiteral("a1"));

  const std::vector<OrganizationSummary> Tiles = builder().organization_choices();
  ASSERT_EQ(Tiles.size(), 3u);
  // Tiles count every proposal, not just the five shown as recent: 6 and 3, and 9 together.
  EXPECT_EQ((std::vector<int>{Tiles[0].ProposalCount, Tiles[1].ProposalCount, Tiles[2].ProposalCount}),
            (std::vector<int>{6, 3, 9}));
  // An organisation the tiles do not name is shown as the first tile's.
  EXPECT_EQ(builder().refresh(QStringLiteral("gone")).Metrics.OrganizationId, QStringLiteral("a"));
}

TEST_F(DashboardGatherTest, ComplianceRowsOfOneOrganisation) {
  // Without Days the certificate has no expiry date at all, which is different from one that
  // expires today.
  const auto cert = [](const char* Type, const char* Number, std::optional<int> Days, bool IsPermanent = false) {
    LegalCertificate C;
    C.CertType = QString::fromUtf8(Type);
    C.Number = QString::fromUtf8(Number);
    if (Days) C.ExpiryDate = TODAY.addDays(*Days);
    C.IsPermanent = IsPermanent;
    return C;
  };
  // The day counts sit on the limits: 0 and 7 are danger, 8 and 60 a warning, and 61 is too far
  // off to mention. A permanent certificate gives no row in spite of its date. 12A has a number
  // and no date, so it is on file and silent. 80G has a record, but its number is blank, so it is
  // listed as not on file just like CSR-1, which has no record.
  add_profile(QStringLiteral("default"), QStringLiteral("Org"),
              {cert("PAN", "", 0), cert("FCRA", "", 7), cert("X", "", 8), cert("Y", "", 60), cert("Z", "", 61),
               cert("W", "", -1), cert("P", "", 3, true), cert("12A", "A-1", std::nullopt), cert("80G", "  ", 400)},
              {AuditReport{.FinancialYear = QStringLiteral("2023-24")}, AuditReport{.FinancialYear = QStringLiteral(" 2021-22 ")}});
  const std::vector<ComplianceRow> Expected{
      {QStringLiteral("PAN expires"), QStringLiteral("Closes today"), QStringLiteral("danger")},
      {QStringLiteral("FCRA expires"), QStringLiteral("7 days left"), QStringLiteral("danger")},
      {QStringLiteral("X expires"), QStringLiteral("8 days left"), QStringLiteral("warning")},
      {QStringLiteral("Y expires"), QStringLiteral("60 days left"), QStringLiteral("warning")},
      {QStringLiteral("80G not on file"), QStringLiteral("Often required"), QStringLiteral("warning")},
      {QStringLiteral("CSR-1 not on file"), QStringLiteral("Often required"), QStringLiteral("warning")},
      {QStringLiteral("Audited accounts"), QStringLiteral("2021-22"), QStringLiteral("ok")},
  };
  EXPECT_EQ(builder().build().Compliance, Expected);

  // No regional preset: no not-on-file rows; no audit reports: the list ends with the hint.
  add_profile(QStringLiteral("bare"), QStringLiteral("Bare"));
  // Organisation "bare" has no certificates or reports, so with no regional list the audit hint is
  // the only row left.
  EXPECT_EQ(builder(QStringLiteral("ZZ")).build(QStringLiteral("bare")).Compliance,
            (std::vector<ComplianceRow>{{QStringLiteral("No audited accounts"), QStringLiteral("Attach the latest year"),
                                         QStringLiteral("warning")}}));

  // Across organisations: one warning row per organisation, its soonest certificate.
  EXPECT_EQ(builder().build(QStringLiteral("__all__")).Compliance,
            (std::vector<ComplianceRow>{{QStringLiteral("Org \u00B7 PAN"), QStringLiteral("Closes today"),
                                         QStringLiteral("warning")}}));
}

}  // namespace
}  // namespace qz
