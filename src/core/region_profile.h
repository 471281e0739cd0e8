#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

// What an organisation's country decides about it: the country's name, the certificates an
// organisation there holds, the words of its administrative ladder and its priority-district
// designation. The region is the territory chosen with the currency, so there is no second
// country setting. Only India has a preset; every other territory gets the neutral profile, on
// which callers show blank fields and neutral labels.

namespace qz {

struct RegionProfile {
  explicit RegionProfile(QString TerritoryCode, QString Country = {},
                         QStringList CertificateTypes = {},
                         QStringList GeographyLabels = {QStringLiteral("Region"),
                                                        QStringLiteral("Area"),
                                                        QStringLiteral("Locality")},
                         bool HasPriorityDistricts = false, QString PriorityDistrictLabel = {});

  // Upper-case territory code; empty for the neutral profile.
  QString TerritoryCode;
  // Display name of the country; empty when there is no preset.
  QString Country;
  // Registration and certificate types, in display order.
  QStringList CertificateTypes;
  // Names of the three administrative levels, largest first.
  QStringList GeographyLabels;
  bool HasPriorityDistricts = false;
  QString PriorityDistrictLabel;

  bool IsPopulated() const { return !Country.isEmpty(); }

  bool operator==(const RegionProfile& Other) const = default;
};

}  // namespace qz

namespace qz::region_profile {

// The territory code of the one populated profile (a code, not a profile).
inline constexpr QLatin1String INDIA{"IN"};

// The profile of a territory code, trimmed and upper-cased first. A null, empty or blank code and
// one with no preset give the one shared neutral profile, whose TerritoryCode is "" whatever was
// asked, so the result's TerritoryCode (or IsPopulated) tells whether a preset applies. The
// profiles are built at first use and never changed; any thread may call this.
const RegionProfile& region_for(const QString& TerritoryCode);

// The fields of region_for(TerritoryCode).
QStringList certificate_types_for(const QString& TerritoryCode);
QStringList geography_labels_for(const QString& TerritoryCode);
QString country_for(const QString& TerritoryCode);

// The codes that have a preset, in ascending order.
QStringList populated_territories();

}  // namespace qz::region_profile
