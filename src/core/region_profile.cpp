/*
 * Looks up a territory's preset in a small static table and falls back to one shared neutral
 * profile when no key matches. The field helpers all go through region_for, so trimming,
 * upper-casing and the fallback are decided in one place; they return copies, while region_for
 * returns a reference into the static data.
 */
#include "core/region_profile.h"

#include "utils/text.h"

#include <QChar>

#include <algorithm>
#include <utility>
#include <vector>

namespace qz {

// Inside the parentheses each name means the parameter, not the member; code added to the body
// would see the moved-from parameters.
RegionProfile::RegionProfile(QString TerritoryCode, QString Country, QStringList CertificateTypes,
                             QStringList GeographyLabels, bool HasPriorityDistricts,
                             QString PriorityDistrictLabel)
    : TerritoryCode(std::move(TerritoryCode)),
      Country(std::move(Country)),
      CertificateTypes(std::move(CertificateTypes)),
      GeographyLabels(std::move(GeographyLabels)),
      HasPriorityDistricts(HasPriorityDistricts),
      PriorityDistrictLabel(std::move(PriorityDistrictLabel)) {}

}  // namespace qz

namespace qz::region_profile {
namespace {

using RegionTable = std::vector<std::pair<QString, RegionProfile>>;

// A further populated territory is one more entry here and nothing else.
const RegionTable& REGIONS() {
  static const RegionTable Table{
      {QString(INDIA),
       RegionProfile(QString(INDIA), QStringLiteral("India"),
                     {QStringLiteral("PAN"), QStringLiteral("12A"), QStringLiteral("80G"),
                      QStringLiteral("CSR-1"), QStringLiteral("FCRA")},
                     {QStringLiteral("State"), QStringLiteral("District"),
                      QStringLiteral("Village")},
                     true, QStringLiteral("Aspirational District"))},
  };
  return Table;
}

const RegionProfile& NEUTRAL() {
  // Only the code is given, so the constructor's defaults supply the rest: blank country, no
  // certificates, and Region, Area and Locality as labels.
  static const RegionProfile Neutral{QString()};
  return Neutral;
}

}  // namespace

const RegionProfile& region_for(const QString& TerritoryCode) {
  if (TerritoryCode.isEmpty()) return NEUTRAL();
  // " in " becomes "IN" and matches; a code of blanks only becomes empty, equals no key and ends
  // at the neutral profile.
  const QString Code = text::strip(TerritoryCode).toUpper();
  for (const auto& [Key, Profile] : REGIONS()) {
    if (Key == Code) return Profile;
  }
  return NEUTRAL();
}

QStringList certificate_types_for(const QString& TerritoryCode) {
  return region_for(TerritoryCode).CertificateTypes;
}

QStringList geography_labels_for(const QString& TerritoryCode) {
  return region_for(TerritoryCode).GeographyLabels;
}

QString country_for(const QString& TerritoryCode) { return region_for(TerritoryCode).Country; }

QStringList populated_territories() {
  QStringList Codes;
  for (const auto& Entry : REGIONS()) Codes.append(Entry.first);
  std::sort(Codes.begin(), Codes.end());
  return Codes;
}

}  // namespace qz::region_profile
