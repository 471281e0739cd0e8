#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace qz::proposal_sections {
class RequirementSearch;
}

// What one dashboard refresh hands its cards: every text already worded, every status one of
// four kind words. Nothing here needs the GUI toolkit.
namespace qz::dashboard_metrics {

// The kind words a status colour and glyph are chosen by.
inline constexpr const char* KIND_OK = "ok";
inline constexpr const char* KIND_WARNING = "warning";
inline constexpr const char* KIND_DANGER = "danger";
inline constexpr const char* KIND_NEUTRAL = "neutral";

inline constexpr int HERO_ROW_COUNT = 3;
inline constexpr int RECENT_PROPOSAL_COUNT = 5;
inline constexpr int DEADLINE_CRITICAL_DAYS = 7;
inline constexpr int DEADLINE_WARNING_DAYS = 30;
inline const QStringList& WATCHED_CERTIFICATE_TYPES() {
  static const QStringList Types{QStringLiteral("12A"), QStringLiteral("80G"), QStringLiteral("CSR-1")};
  return Types;
}
inline constexpr const char* AGGREGATE_ORGANIZATION_ID = "__all__";
inline constexpr const char* AGGREGATE_ORGANIZATION_NAME = "All organisations";
inline constexpr const char* HERO_DEADLINES = "deadlines";
inline constexpr const char* HERO_RESUME = "resume";
inline const QStringList& HERO_CHOICES() {
  static const QStringList Choices{QString::fromUtf8(HERO_DEADLINES), QString::fromUtf8(HERO_RESUME)};
  return Choices;
}

}  // namespace qz::dashboard_metrics

namespace qz {

// One open grant call as the hero card draws it.
struct DeadlineRow {
  std::optional<qint64> CallId;
  QString OrganizationId;
  QString OrganizationName;
  QString DonorName;
  QString Title;
  std::optional<QDate> Deadline;
  std::optional<int> DaysLeft;
  QString DeadlineText;
  QString DeadlineDateText;
  int ReadinessPercent = 0;
  QString ReadinessText;
  QString AmountText;
  QString Kind = QString::fromUtf8(dashboard_metrics::KIND_NEUTRAL);
  bool operator==(const DeadlineRow&) const = default;
};

// One recently saved proposal.
struct ProposalRow {
  std::optional<qint64> ProposalId;
  QString OrganizationId;
  QString Title;
  QString DonorName;
  QString UpdatedText;
  QString StatusLabel;
  QString StatusKind;
  QString AmountText;
  bool operator==(const ProposalRow&) const = default;
};

// One line of the documents-and-compliance card.
struct ComplianceRow {
  QString Label;
  QString DetailText;
  QString Kind;
  bool operator==(const ComplianceRow&) const = default;
};

// The money asked for in one currency; amounts of two currencies are never summed.
struct PipelineTotal {
  QString CurrencyCode;
  double Amount = 0;
  int CallCount = 0;
  bool operator==(const PipelineTotal&) const = default;
};

// How complete the organisation profile is.
struct CompletenessSummary {
  int Percent = 0;
  QStringList TopMissing;
  bool IsComplete() const { return Percent >= 100; }
  bool operator==(const CompletenessSummary&) const = default;
};

// One organisation tile.
struct OrganizationSummary {
  QString OrganizationId;
  QString Name;
  int OpenCallCount = 0;
  int ProposalCount = 0;
  std::optional<int> NextDeadlineDays;
  QString NextDeadlineText;
  QString NextDeadlineDateText;
  QString Kind = QString::fromUtf8(dashboard_metrics::KIND_NEUTRAL);
  bool operator==(const OrganizationSummary&) const = default;
};

// Everything one refresh shows, for one organisation or all of them.
struct DashboardMetrics {
  QString OrganizationId;
  QString OrganizationName;
  bool IsAggregate = false;
  std::vector<DeadlineRow> Deadlines;
  std::vector<ProposalRow> RecentProposals;
  std::vector<ComplianceRow> Compliance;
  std::vector<PipelineTotal> Pipeline;
  CompletenessSummary Completeness;

  // The hero's rows for HeroKind, at most HERO_ROW_COUNT: the recent proposals when HeroKind is
  // exactly "resume", the open calls for any other value. A new list; the record is unchanged.
  std::variant<std::vector<DeadlineRow>, std::vector<ProposalRow>> hero_rows(const QString& HeroKind) const;
};

// What one refresh of the whole screen shows: the organisation tiles and the gather of the
// organisation shown.
struct DashboardRefresh {
  std::vector<OrganizationSummary> Tiles;
  DashboardMetrics Metrics;
};

// One gather over the profiles, grant calls and proposals of the application database. Made
// for one refresh: every call reads the stores afresh, except that each linked proposal's
// readiness is kept for the process while its row and its call's checklist stay as they were.
// Nothing here is caught: a store error reaches the caller and no partial record is returned.
class DashboardMetricsBuilder {
 public:
  // Without Today the local date; without Territory the locale service's territory.
  explicit DashboardMetricsBuilder(const std::optional<QString>& DbPath = std::nullopt,
                                   const std::optional<QDate>& Today = std::nullopt,
                                   const std::optional<QString>& Territory = std::nullopt);

  // Everything the dashboard shows for one organisation, or for all of them with
  // AGGREGATE_ORGANIZATION_ID.
  DashboardMetrics build(const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const;
  // One tile per profile, in creation order, then the "All organisations" tile when there are two or more.
  std::vector<OrganizationSummary> organization_choices() const;
  // The tiles and the gather together, as organization_choices() and then build() give them, with
  // every store read once: the profiles, each organisation's calls and the proposal counts. The
  // gather is of OrganizationId, or of the first tile's organisation when the tiles do not name it.
  DashboardRefresh refresh(const QString& OrganizationId) const;

 private:
  using ProfileMap = std::map<QString, NGOProfile>;
  // What a refresh reads once and every part of it uses.
  struct Reads;

  DashboardMetrics build_from(const QString& OrganizationId, Reads& Read) const;
  std::vector<OrganizationSummary> choices_from(Reads& Read) const;

  std::vector<DeadlineRow> build_deadlines(const std::vector<GrantCall>& Calls, const ProfileMap& ProfilesById,
                                           bool ShowOrganization) const;
  std::vector<ProposalRow> build_proposal_rows(const std::vector<Proposal>& Proposals,
                                               const std::vector<GrantCall>& Calls) const;
  static std::vector<PipelineTotal> build_pipeline(const std::vector<GrantCall>& Calls);
  static CompletenessSummary build_completeness(const std::optional<NGOProfile>& Profile);
  static CompletenessSummary build_portfolio_completeness(const std::vector<NGOProfile>& Profiles);
  std::vector<ComplianceRow> build_compliance(const std::optional<NGOProfile>& Profile) const;
  std::vector<ComplianceRow> build_portfolio_compliance(const std::vector<NGOProfile>& Profiles) const;
  std::vector<OrganizationSummary> build_organization_tiles(Reads& Read) const;
  static OrganizationSummary build_aggregate_tile(const std::vector<OrganizationSummary>& Tiles);

  ProposalRepository proposals_;
  GrantCallRepository calls_;
  NGOProfileRepository profiles_;
  QDate today_;
  QString territory_;
};

}  // namespace qz

// The wording rules of the dashboard. Pure apart from the clock (only when Today/Now are not
// given) and the shared locale service's date format.
namespace qz::dashboard_metrics {

// Every markup tag replaced by one space; entities, white space and a lone "<" stay as they are.
QString plain_text_from_html(const QString& Html);
// Calendar days from Today (the local date when not given) to Deadline; none when undated.
std::optional<int> days_until(const std::optional<QDate>& Deadline, const std::optional<QDate>& Today = {});
QString deadline_kind(const std::optional<int>& DaysLeft);
QString format_days_left(const std::optional<int>& DaysLeft);
// The deadline in the user's configured date format; empty when undated.
QString format_deadline_date(const std::optional<QDate>& Deadline);
// How long ago Timestamp was saved, measured against Now (the local clock when not given).
QString format_relative_time(const QString& Timestamp, const std::optional<QDateTime>& Now = {});
QString status_kind(const QString& Status);
// The donor's ceiling in the call's own currency ("USD 60,000"), or the donor's wording.
QString call_amount_text(const GrantCall& Call);
// Share of the call's checklist the proposal answers, 0 to 100.
int readiness_for_call(const GrantCall& Call, const std::optional<Proposal>& Proposal_);
// The same share for the proposal's ContentHtml as stored (UTF-8).
int readiness_for_content(const GrantCall& Call, QByteArrayView ContentHtmlUtf8);
// The same with the call's checklist already made into its search, to be shared by many contents.
int readiness_for_content(const proposal_sections::RequirementSearch& Search, QByteArrayView ContentHtmlUtf8);
// Open while undated or until the end of its closing day.
bool is_open_call(const GrantCall& Call, const std::optional<QDate>& Today = {});

}  // namespace qz::dashboard_metrics
