/*
 * Checks the calculations and wording behind the dashboard: deadlines, relative times, funding
 * amounts, readiness percentages and hero rows. The current date or time is passed in as an
 * argument, so results do not depend on the day of the run, apart from one check of the default
 * date. Readiness joins several pieces: a call's checklist is compared with the text of a
 * proposal's HTML, and the share of requirements met becomes a percentage. Table rows sit on both
 * sides of the thresholds, so moving a limit by one shows up as a failed row.
 */
#include "services/dashboard_metrics.h"

#include "models/grant_call.h"
#include "models/proposal.h"
#include "services/proposal_sections.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qz {
namespace {

using namespace dashboard_metrics;

TEST(DashboardWording, DeadlineKindAndDaysLeftWording) {
  struct Case {
    std::optional<int> Days;
    const char* Kind;
    const char* Text;
  };
  // The kind changes between 7 and 8 days and between 30 and 31; today and past dates count as
  // danger too. Both 1 and -1 take the singular "day".
  const Case Cases[] = {
      {std::nullopt, "neutral", "No deadline set"}, {-1, "danger", "Closed 1 day ago"},
      {-5, "danger", "Closed 5 days ago"},          {0, "danger", "Closes today"},
      {1, "danger", "1 day left"},                  {7, "danger", "7 days left"},
      {8, "warning", "8 days left"},                {30, "warning", "30 days left"},
      {31, "ok", "31 days left"},                   {1500, "ok", "1500 days left"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(deadline_kind(C.Days), QString::fromUtf8(C.Kind));
    EXPECT_EQ(format_days_left(C.Days), QString::fromUtf8(C.Text));
  }
}

TEST(DashboardWording, DaysUntilAndOpenCallsCountTheClosingDayAsOpen) {
  const QDate Today(2026, 3, 14);
  EXPECT_EQ(days_until(Today.addDays(1), Today), 1);
  EXPECT_EQ(days_until(Today, Today), 0);
  EXPECT_EQ(days_until(Today.addDays(-3), Today), -3);
  // A missing deadline stays empty and does not become 0, which would read as "Closes today".
  EXPECT_EQ(days_until(std::nullopt, Today), std::nullopt);
  EXPECT_EQ(days_until(QDate::currentDate().addDays(2)), 2);  // the local date when none is given

  GrantCall Call;
  EXPECT_TRUE(is_open_call(Call, Today));  // undated
  // A deadline counts through its whole day: 0 days left is open, -1 is closed.
  Call.Deadline = Today;
  EXPECT_TRUE(is_open_call(Call, Today));
  Call.Deadline = Today.addDays(-1);
  EXPECT_FALSE(is_open_call(Call, Today));
}

TEST(DashboardWording, RelativeTimeOfASavedStamp) {
  const QDateTime Now(QDate(2026, 3, 14), QTime(12, 0, 0));
  // The stamp names the same local moment as Now, so adding AgeSeconds to Now gives it exactly
  // that age.
  const QString Stamp = QStringLiteral("2026-03-14T12:00:00");
  struct Case {
    qint64 AgeSeconds;
    const char* Text;
  };
  // Ages are cut to whole units: 119 seconds is still 1 minute, and anything from 0 to 59 seconds
  // also reads as 1 minute. "Yesterday" means 24 to 48 elapsed hours, not the calendar day: 86399
  // seconds after noon is already the next date but reads "23 hours ago". From 30 days on, the
  // stamp's own date is shown.
  const Case Cases[] = {
      {-2, "Just now"},        {0, "1 minute ago"},        {30, "1 minute ago"},       {119, "1 minute ago"},
      {120, "2 minutes ago"},  {3599, "59 minutes ago"},   {3600, "1 hour ago"},       {7199, "1 hour ago"},
      {7200, "2 hours ago"},   {86399, "23 hours ago"},    {86400, "Yesterday"},       {172799, "Yesterday"},
      {172800, "2 days ago"},  {29 * 86400, "29 days ago"}, {30 * 86400, "2026-03-14"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.AgeSeconds);
    EXPECT_EQ(format_relative_time(Stamp, Now.addSecs(C.AgeSeconds)), QString::fromUtf8(C.Text));
  }
  // Fractions of a second are dropped toward zero: half a second ahead is not yet the future.
  EXPECT_EQ(format_relative_time(Stamp, Now.addMSecs(-500)), QStringLiteral("1 minute ago"));
  // A date without a time counts from midnight, 12 hours before Now.
  EXPECT_EQ(format_relative_time(QStringLiteral("2026-03-14"), Now), QStringLiteral("12 hours ago"));
  // An empty stamp gets its own wording, while an unreadable one is returned as written.
  EXPECT_EQ(format_relative_time(QString(), Now), QStringLiteral("Never opened"));
  EXPECT_EQ(format_relative_time(QStringLiteral("last week"), Now), QStringLiteral("last week"));
  // A stamp with an offset names a moment; it is compared as local time.
  const QDateTime Utc = Now.toUTC().addSecs(-7200);
  // The ISO text of a UTC time ends in Z. Ignoring that mark would shift the result by the
  // machine's distance from UTC.
  EXPECT_EQ(format_relative_time(Utc.toString(Qt::ISODate), Now), QStringLiteral("2 hours ago"));
}

TEST(DashboardWording, StatusKindIgnoresCaseAndSurroundingSpace) {
  // Submitted and draft have kinds of their own; the other statuses here, the empty one included,
  // are neutral.
  const std::pair<const char*, const char*> Cases[] = {
      {"  Submitted ", "ok"}, {"DRAFT", "warning"}, {"draft", "warning"}, {"Archived", "neutral"}, {"", "neutral"},
  };
  for (const auto& [Status, Kind] : Cases) EXPECT_EQ(status_kind(QString::fromUtf8(Status)), QString::fromUtf8(Kind)) << Status;
}

TEST(DashboardWording, CallAmountKeepsTheCallsOwnCurrencyAndWording) {
  struct Case {
    std::optional<double> Amount;
    const char* Currency;
    const char* Wording;
    const char* Text;
  };
  // A number wins over the wording, even when it is 0, so "about nothing" is ignored. The wording
  // is used, trimmed, when there is no number. Digits are grouped in threes for INR too, and an
  // empty currency leaves no leading space.
  const Case Cases[] = {
      {60000, "USD", "", "USD 60,000"},
      {60000, "", "", "60,000"},
      {60000.5, " eur ", "", "eur 60,000"},  // halves go to the even neighbour; the code is not relabelled
      {1234567.5, "INR", "", "INR 1,234,568"},
      {-5000, "USD", "", "USD -5,000"},
      {0, "USD", "about nothing", "USD 0"},
      {std::nullopt, "USD", "  up to two crore rupees ", "up to two crore rupees"},
      {std::nullopt, "", "", ""},
  };
  for (const Case& C : Cases) {
    GrantCall Call;
    Call.MaxFundingAmount = C.Amount;
    Call.MaxFundingCurrency = QString::fromUtf8(C.Currency);
    Call.MaxFunding = QString::fromUtf8(C.Wording);
    EXPECT_EQ(call_amount_text(Call), QString::fromUtf8(C.Text));
  }
}

TEST(DashboardWording, ReadinessIsTheShareOfChecklistItemsTheProposalAnswers) {
  // None of these words contains another, so a met item cannot satisfy a second one by accident.
  // The list also caps Items and Met at 8.
  const QStringList Words{QStringLiteral("budget"),     QStringLiteral("timeline"),   QStringLiteral("evaluation"),
                          QStringLiteral("governance"), QStringLiteral("monitoring"), QStringLiteral("partners"),
                          QStringLiteral("safeguarding"), QStringLiteral("sustainability")};
  // Builds a call with Items requirements and a proposal holding the first Met of those words.
  // Each word sits in its own tags, which keep neighbouring words apart once tags turn into
  // spaces.
  const auto readiness = [&](int Items, int Met, bool HasProposal = true) {
    GrantCall Call;
    for (int I = 0; I < Items; ++I) Call.Checklist.push_back({{"Text", Words[I].toStdString()}});
    Proposal Linked;
    Linked.ContentHtml = QStringLiteral("<p>");
    for (int I = 0; I < Met; ++I) Linked.ContentHtml += QStringLiteral("<b>") + Words[I] + QStringLiteral("</b>");
    return readiness_for_call(Call, HasProposal ? std::optional<Proposal>(Linked) : std::nullopt);
  };
  // Each row is items, met, percent. Exact halves go to the even neighbour: 1 of 8 is 12.5 and
  // gives 12, 3 of 8 is 37.5 and gives 38. An empty checklist gives 0, not 100.
  const std::tuple<int, int, int> Cases[] = {{8, 1, 12}, {8, 3, 38}, {8, 5, 62}, {8, 7, 88},
                                             {3, 1, 33}, {3, 2, 67}, {8, 8, 100}, {0, 0, 0}};
  for (const auto& [Items, Met, Percent] : Cases) EXPECT_EQ(readiness(Items, Met), Percent) << Met << " of " << Items;
  EXPECT_EQ(readiness(8, 8, false), 0);  // no linked proposal
}

TEST(DashboardWording, ReadinessReadsTheStoredHtmlAsItsPlainText) {
  struct Case {
    const char* Html;
    const char* Requirement;
    int Percent;
  };
  // A requirement of two words needs both, so "budget" alone gives 0 for "budget timeline". Case
  // is ignored, and the last row passes without a closing paragraph tag.
  const Case Cases[] = {
      {"<p>wa</p>ter", "water", 0},                   // a tag parts a word
      {"<p class=\"budget\">plan</p>", "budget", 0},  // nor is a tag's own text searched
      {"a<>budget", "budget", 100},                   // "<>" is text
      {"x < budget", "budget", 100},                  // so is a "<" that no ">" follows
      {"<b>bud</b><i>get</i> budget", "budget", 100},
      {"&amp;budget&nbsp;", "budget", 100},           // entities stay as written
      {"<p>kids</p>\u212A<b>ids</b>", "kids", 100},
      {"<p>budget</p>", "budget timeline", 0},
      {"<h1>Budget</h1><p>Timeline", "budget timeline", 100},
  };
  for (const Case& Each : Cases) {
    GrantCall Call;
    Call.Checklist = {{{"Text", Each.Requirement}}};
    const QString Html = QString::fromUtf8(Each.Html);
    // A single requirement makes the percentage 0 or 100, so it can be compared with one IsMet
    // flag.
    EXPECT_EQ(readiness_for_content(Call, Html.toUtf8()), Each.Percent) << Each.Html;
    // Stripping the tags first and then checking compliance must give the same verdict, so a
    // change to tag handling in one route has to be matched in the other.
    const auto Plain = proposal_sections::compute_requirement_compliance(plain_text_from_html(Html), Call.Checklist);
    EXPECT_EQ(Plain.at(0)["IsMet"].get<bool>() ? 100 : 0, Each.Percent) << Each.Html;
  }
}

TEST(DashboardWording, PlainTextReplacesEachTagWithOneSpace) {
  // A tag runs from an opening bracket to the next closing one, line breaks included, and needs
  // something in between. Two opening brackets in a row thus start one tag, and the spare closing
  // bracket stays as text. Spaces are not merged or trimmed, so a paragraph leaves one at both
  // ends.
  const std::pair<const char*, const char*> Cases[] = {
      {"a<b>c</b>", "a c "},
      {"<p>Clean water</p>", " Clean water "},
      {"a<>b &amp; x < y", "a<>b &amp; x < y"},
      {"<span\nclass=\"a\">z", " z"},
      {"<<i>>x", " >x"},
      {"<a><>b<", " <>b<"},
      {"x<y>z<w", "x z<w"},
      {"", ""},
  };
  for (const auto& [Html, Text] : Cases) EXPECT_EQ(plain_text_from_html(QString::fromUtf8(Html)), QString::fromUtf8(Text));
}

TEST(DashboardWording, HeroRowsFollowTheKindAndStopAtThree) {
  DashboardMetrics Metrics;
  // Ids equal positions, which lets the checks below tell which rows were kept.
  for (int I = 0; I < 5; ++I) Metrics.RecentProposals.emplace_back().ProposalId = I;
  for (int I = 0; I < 2; ++I) Metrics.Deadlines.emplace_back().CallId = I;

  const auto Resume = std::get<std::vector<ProposalRow>>(Metrics.hero_rows(QStringLiteral("resume")));
  ASSERT_EQ(Resume.size(), 3u);
  // Ids 0 to 2 come back out of five, so the cut keeps the front of the list.
  EXPECT_EQ(Resume.back().ProposalId, 2);
  // The kind must match "resume" exactly; a capital, a leading space or another word selects the
  // deadlines.
  for (const char* Kind : {"deadlines", "Resume", " resume", "other"}) {
    const auto Rows = Metrics.hero_rows(QString::fromUtf8(Kind));
    // std::get throws when the variant holds the other type, so the type is asserted first.
    ASSERT_TRUE(std::holds_alternative<std::vector<DeadlineRow>>(Rows)) << Kind;
    EXPECT_EQ(std::get<std::vector<DeadlineRow>>(Rows).size(), 2u);
  }
  // Asking for hero rows leaves the stored list at its full length.
  EXPECT_EQ(Metrics.RecentProposals.size(), 5u);

  // Complete means the full 100; 99 is not rounded up.
  EXPECT_FALSE((CompletenessSummary{99, {}}.IsComplete()));
  EXPECT_TRUE((CompletenessSummary{100, {}}.IsComplete()));
  // A missing date gives an empty string here, whereas format_days_left has words for it.
  EXPECT_EQ(format_deadline_date(std::nullopt), QString());
}

}  // namespace
}  // namespace qz
