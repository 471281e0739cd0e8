/*
 * Supplies the values and wording a dashboard shows for calls and proposals: deadline countdowns,
 * colour kinds, relative times, funding amounts and a readiness percentage. Most functions are
 * small pure mappings, and those that depend on the current time accept it as an optional argument
 * and read the clock only without it. Readiness and plain-text extraction share one tag scanner
 * that visits HTML as runs of text without building a document tree.
 */
#include "services/calls/dashboard_metrics.h"

#include "core/locale_service.h"
#include "models/grant_call.h"
#include "models/proposal.h"
#include "services/document/proposal_sections.h"
#include "utils/dates.h"
#include "utils/numbers.h"
#include "utils/text.h"


#include <algorithm>
#include <cmath>

namespace qz {

// Any kind other than HERO_RESUME yields deadlines, so the caller must check which alternative the
// variant holds.
std::variant<std::vector<DeadlineRow>, std::vector<ProposalRow>> DashboardMetrics::hero_rows(
    const QString& HeroKind) const {
  const auto first_rows = [](const auto& Rows) {
    // Capping the count at the list's size keeps the end iterator in range for short lists.
    const auto Count = std::min<std::size_t>(Rows.size(), dashboard_metrics::HERO_ROW_COUNT);
    return std::decay_t<decltype(Rows)>(Rows.begin(), Rows.begin() + static_cast<std::ptrdiff_t>(Count));
  };
  if (HeroKind == QString::fromUtf8(dashboard_metrics::HERO_RESUME)) return first_rows(RecentProposals);
  return first_rows(Deadlines);
}

}  // namespace qz

namespace qz::dashboard_metrics {
namespace {

QString kind(const char* Word) { return QString::fromUtf8(Word); }

QString counted(qint64 Number, const QString& One, const QString& Many) {
  return QString::number(Number) + QLatin1Char(' ') + (Number == 1 ? One : Many);
}

}  // namespace

namespace {

// Hands Run each stretch of text of Html in order and Tag each tag between two of them (a tag is
// a "<", at least one character that is not ">", then the first ">" after it). "<>" and a "<"
// that no ">" follows are text. View is QStringView or QByteArrayView.
template <typename View, typename RunFn, typename TagFn>
void visit_text_runs(View Html, RunFn&& Run, TagFn&& Tag) {
  // Copied marks where text not yet handed out begins, and At is the search position. For "a<b>c"
  // the calls are Run("a"), Tag(), Run("c").
  qsizetype Copied = 0;
  qsizetype At = 0;
  while (At < Html.size()) {
    At = Html.indexOf('<', At);
    if (At < 0) break;
    const qsizetype Close = Html.indexOf('>', At + 1);
    // With no ">" left, no later "<" can form a tag either, so the rest goes out as one run.
    if (Close < 0) break;
    if (Close == At + 1) {
      // Copied stays put, so "<>" remains part of the surrounding run.
      At = Close;
      continue;
    }
    // Adjacent tags produce no empty run, though Tag is still called for each.
    if (At > Copied) Run(Html.sliced(Copied, At - Copied));
    Tag();
    Copied = At = Close + 1;
  }
  if (Html.size() > Copied) Run(Html.sliced(Copied));
}

}  // namespace

QString plain_text_from_html(const QString& Html) {
  // Every tag becomes one space, in one pass over the text.
  QString Out;
  // A tag has at least three characters and becomes one, so the result never outgrows this
  // reservation.
  Out.reserve(Html.size());
  visit_text_runs(QStringView(Html), [&](QStringView Run) { Out.append(Run); }, [&] { Out.append(u' '); });
  return Out;
}

std::optional<int> days_until(const std::optional<QDate>& Deadline, const std::optional<QDate>& Today) {
  if (!Deadline) return std::nullopt;
  const QDate Reference = Today ? *Today : QDate::currentDate();
  return static_cast<int>(Reference.daysTo(*Deadline));
}

// A call without a deadline counts as open, and one that closes today (0 days) is still open.
bool is_open_call(const GrantCall& Call, const std::optional<QDate>& Today) {
  const auto Days = days_until(Call.Deadline, Today);
  return !Days || *Days >= 0;
}

QString deadline_kind(const std::optional<int>& DaysLeft) {
  if (!DaysLeft) return kind(KIND_NEUTRAL);
  // The critical limit is tested first so that it wins when both limits hold.
  if (*DaysLeft <= DEADLINE_CRITICAL_DAYS) return kind(KIND_DANGER);
  if (*DaysLeft <= DEADLINE_WARNING_DAYS) return kind(KIND_WARNING);
  return kind(KIND_OK);
}

QString format_days_left(const std::optional<int>& DaysLeft) {
  if (!DaysLeft) return QStringLiteral("No deadline set");
  const int Days = *DaysLeft;
  // Widening to 64 bits before negating avoids overflow for the lowest int.
  if (Days < 0) return QStringLiteral("Closed ") + counted(-qint64{Days}, QStringLiteral("day"), QStringLiteral("days")) +
                       QStringLiteral(" ago");
  if (Days == 0) return QStringLiteral("Closes today");
  return counted(Days, QStringLiteral("day"), QStringLiteral("days")) + QStringLiteral(" left");
}

QString format_deadline_date(const std::optional<QDate>& Deadline) {
  if (!Deadline) return {};
  return LocaleService::instance().format_configured_date(*Deadline);
}

QString format_relative_time(const QString& Timestamp, const std::optional<QDateTime>& Now) {
  if (Timestamp.isEmpty()) return QStringLiteral("Never opened");
  auto Stamp = dates::parse_iso_datetime(Timestamp);
  // A stamp that cannot be parsed is shown as it was given.
  if (!Stamp) return Timestamp;
  // A stamp with an offset is compared as the local time it names.
  if (Stamp->timeSpec() != Qt::LocalTime) *Stamp = Stamp->toLocalTime();
  const QDateTime Reference = Now ? *Now : QDateTime::currentDateTime();
  // Whole seconds, fractions dropped toward zero.
  const qint64 Seconds = Stamp->msecsTo(Reference) / 1000;
  if (Seconds < 0) return QStringLiteral("Just now");
  if (Seconds < 3600) {
    // Anything under a minute is raised to 1, so 20 seconds reads "1 minute ago".
    const qint64 Minutes = std::max<qint64>(Seconds / 60, 1);
    return counted(Minutes, QStringLiteral("minute ago"), QStringLiteral("minutes ago"));
  }
  if (Seconds < 86400) return counted(Seconds / 3600, QStringLiteral("hour ago"), QStringLiteral("hours ago"));
  // Days are full 24-hour spans, not calendar days: 30 hours gives 1 and reads "Yesterday", while
  // 23 hours stays in hours even across midnight.
  const qint64 Days = Seconds / 86400;
  if (Days == 1) return QStringLiteral("Yesterday");
  if (Days < 30) return counted(Days, QStringLiteral("day ago"), QStringLiteral("days ago"));
  return dates::iso_date(Stamp->date());
}

QString status_kind(const QString& Status) {
  const QString Word = text::strip(Status).toLower();
  if (Word == QStringLiteral("submitted")) return kind(KIND_OK);
  if (Word == QStringLiteral("draft")) return kind(KIND_WARNING);
  return kind(KIND_NEUTRAL);
}

QString call_amount_text(const GrantCall& Call) {
  // Without a numeric amount the free-text funding field is shown instead.
  if (!Call.MaxFundingAmount) return text::strip(Call.MaxFunding);
  const QString Code = text::strip(Call.MaxFundingCurrency);
  const QString Number = numbers::group_int(numbers::round_to_int(*Call.MaxFundingAmount));
  // The outer strip removes the leading space left when there is no currency code.
  return text::strip(Code + QLatin1Char(' ') + Number);
}

int readiness_for_call(const GrantCall& Call, const std::optional<Proposal>& Proposal_) {
  if (!Proposal_) return 0;
  // The temporary UTF-8 bytes live until the call returns, which is as long as the view needs
  // them.
  return readiness_for_content(Call, Proposal_->ContentHtml.toUtf8());
}

int readiness_for_content(const GrantCall& Call, QByteArrayView ContentHtmlUtf8) {
  if (Call.Checklist.empty()) return 0;
  return readiness_for_content(proposal_sections::RequirementSearch(Call.Checklist), ContentHtmlUtf8);
}

int readiness_for_content(const proposal_sections::RequirementSearch& Search, QByteArrayView ContentHtmlUtf8) {
  // The requirement compliance of the content's plain text, searched run by run in the stored
  // bytes: no plain-text copy of the document is made, and the search stops once every word is
  // found.
  proposal_sections::RequirementSearch::Pass Pass{Search};
  // Each tag feeds a break where plain_text_from_html() would write a space. Once every word is
  // found, runs are no longer fed, but the scan still walks to the end.
  visit_text_runs(
      ContentHtmlUtf8,
      [&](QByteArrayView Run) {
        if (!Pass.found_every_word()) Pass.feed(Run);
      },
      [&] { Pass.feed_break(); });
  const std::vector<bool> Met = Pass.met();
  // This guards the division below. Two of three requirements met give 66.67, which rounds to 67.
  if (Met.empty()) return 0;
  const auto MetCount = std::count(Met.begin(), Met.end(), true);
  return static_cast<int>(
      numbers::round_to_int(100.0 * static_cast<double>(MetCount) / static_cast<double>(Met.size())));
}

}  // namespace qz::dashboard_metrics
