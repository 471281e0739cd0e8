#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <variant>
#include <vector>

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
};

}  // namespace qz
