#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/organization.h"
#include "utils/json_text.h"

namespace qz {

// One funder's call for proposals as the organisation recorded it. Plain data: nothing is
// checked, trimmed or derived. The funding ceiling is held three independent ways: the words
// (MaxFunding, what exporters print), the raw number and the currency it was entered in.
struct GrantCall {
  QString Title{};
  QString DonorName{};
  QStringList FocusAreas{};
  QString MaxFunding{};
  std::optional<double> MaxFundingAmount{};  // never converted to another currency; 0 is an amount
  QString MaxFundingCurrency{};              // ISO 4217 code, empty when none was given
  std::optional<QDate> Deadline{};
  QStringList RequiredDocuments{};
  QString Description{};
  QString KeyPoints{};  // the requirements, one per line
  // The requirements checklist as Call Intake last built it, one JSON object per requirement,
  // kept exactly as given (keys in their order).
  std::vector<json_text::Json> Checklist{};
  QStringList Sdgs{};  // labels of ngo_profile::ALL_SDGS
  bool IsSdgSelectionManual = false;
  QString Status = QStringLiteral("draft");  // "draft" or "saved"
  QString OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID);
  std::optional<std::int64_t> Id{};
  // Local time of the last save, filled only when read from storage; a save stamps its own time.
  std::optional<QDateTime> UpdatedAt{};

  bool operator==(const GrantCall&) const = default;
};

}  // namespace qz
