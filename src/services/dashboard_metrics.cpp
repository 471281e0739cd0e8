/*
 * Words and grades the values a dashboard refresh shows: deadlines, ages of saved work, amounts
 * and readiness. A deadline first becomes a signed day count in days_until, which is_open_call
 * tests and which deadline_kind and format_days_left take as their argument. Readiness runs on a
 * proposal's HTML once plain_text_from_html has taken the tags out. Today and Now can be passed in
 * for a fixed result; without them the system clock is read.
 */
#include "services/dashboard_metrics.h"

#include "core/locale_service.h"
#include "models/grant_call.h"
#include "models/proposal.h"
#include "services/proposal_sections.h"
#include "utils/dates.h"
#include "utils/numbers.h"
#include "utils/text.h"


#include <cmath>

namespace qz {

// The type held by the variant tells the caller which list was chosen; a word other than the
// resume one gives deadlines. The rows are copies, in stored order: five proposals give the first
// three, two give both.
std::variant<std::vector<DeadlineRow>, std::vector<ProposalRow>> DashboardMetrics::hero_rows(
    const QString& HeroKind) const {
  const auto first_rows = [](const auto& Rows) {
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

// Copied marks the start of the text not yet written out. For "a<b>c" the tag is found at 1 and
// closed at 3, so "a" and a space are written, Copied becomes 4 and the tail adds "c". The space
// keeps words apart that only a tag separated. Entities are not decoded.
QString plain_text_from_html(const QString& Html) {
  // One pass over the text: a tag is a "<", at least one character that is not ">", then the
  // first ">" after it, and becomes one space. "<>" and a "<" that no ">" follows stay as they are.
  if (Html.isEmpty()) return {};
  QString Out;
  Out.reserve(Html.size());
  const QChar* Units = Html.constData();
  const qsizetype Size = Html.size();
  qsizetype Copied = 0;
  qsizetype At = 0;
  while (At < Size) {
    if (Units[At] != u'<') {
      ++At;
      continue;
    }
    const qsizetype Close = Html.indexOf(u'>', At + 1);
    // With no ">" from here on, no later "<" can be closed either, so the scan ends and the tail
    // is copied whole.
    if (Close < 0) break;
    if (Close == At + 1) {
      // Copied stays behind, so both characters go out with the next stretch of text.
      At = Close;
      continue;
    }
    Out.append(Units + Copied, At - Copied);
    Out.append(u' ');
    Copied = At = Close + 1;
  }
  Out.append(Units + Copied, Size - Copied);
  return Out;
}

// Negative once the deadline has passed: a deadline two days ago gives -2, one today gives 0.
std::optional<int> days_until(const std::optional<QDate>& Deadline, const std::optional<QDate>& Today) {
  if (!Deadline) return std::nullopt;
  const QDate Reference = Today ? *Today : QDate::currentDate();
  return static_cast<int>(Reference.daysTo(*Deadline));
}

// A call without a deadline counts as open, and so does one that closes today.
bool is_open_call(const GrantCall& Call, const std::optional<QDate>& Today) {
  const auto Days = days_until(Call.Deadline, Today);
  return !Days || *Days >= 0;
}

// The tighter limit is tested first: up to 7 days is danger, passed deadlines included, 8 to 30 is
// warning, 31 and more is ok.
QString deadline_kind(const std::optional<int>& DaysLeft) {
  if (!DaysLeft) return kind(KIND_NEUTRAL);
  if (*DaysLeft <= DEADLINE_CRITICAL_DAYS) return kind(KIND_DANGER);
  if (*DaysLeft <= DEADLINE_WARNING_DAYS) return kind(KIND_WARNING);
  return kind(KIND_OK);
}

QString format_days_left(const std::optional<int>& DaysLeft) {
  if (!DaysLeft) return QStringLiteral("No deadline set");
  const int Days = *DaysLeft;
  // Widened before the sign is turned, since the lowest int has no positive counterpart in int.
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
  // Text that does not parse as a date is shown as it stands.
  if (!Stamp) return Timestamp;
  // A stamp with an offset is compared as the local time it names.
  if (Stamp->timeSpec() != Qt::LocalTime) *Stamp = Stamp->toLocalTime();
  const QDateTime Reference = Now ? *Now : QDateTime::currentDateTime();
  // Whole seconds, fractions dropped toward zero.
  const qint64 Seconds = Stamp->msecsTo(Reference) / 1000;
  if (Seconds < 0) return QStringLiteral("Just now");
  if (Seconds < 3600) {
    // The first 59 seconds divide to 0 and are raised to "1 minute ago".
    const qint64 Minutes = std::max<qint64>(Seconds / 60, 1);
    return counted(Minutes, QStringLiteral("minute ago"), QStringLiteral("minutes ago"));
  }
  if (Seconds < 86400) return counted(Seconds / 3600, QStringLiteral("hour ago"), QStringLiteral("hours ago"));
  // Full spans of 24 hours, not calendar dates: 90000 seconds give 1.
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
  if (!Call.MaxFundingAmount) return text::strip(Call.MaxFunding);
  const QString Code = text::strip(Call.MaxFundingCurrency);
  const QString Number = numbers::group_int(numbers::round_to_int(*Call.MaxFundingAmount));
  // The outer strip drops the leading space left when the currency is empty.
  return text::strip(Code + QLatin1Char(' ') + Number);
}

int readiness_for_call(const GrantCall& Call, const std::optional<Proposal>& Proposal_) {
  if (Call.Checklist.empty() || !Proposal_) return 0;
  const auto Results =
      proposal_sections::compute_requirement_compliance(plain_text_from_html(Proposal_->ContentHtml), Call.Checklist);
  // Guards the division below against a zero count.
  if (Results.empty()) return 0;
  std::size_t MetCount = 0;
  for (const auto& Result : Results) {
    // A result whose "IsMet" is absent or not a boolean counts as unmet but stays in the total.
    const auto It = Result.find("IsMet");
    if (It != Result.end() && It->is_boolean() && It->get<bool>()) ++MetCount;
  }
  // Two of three met give 66.67, so 67.
  return static_cast<int>(
      numbers::round_to_int(100.0 * static_cast<double>(MetCount) / static_cast<double>(Results.size())));
}

}  // namespace qz::dashboard_metrics
