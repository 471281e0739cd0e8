#include "core/region_profile.h"

#include <QChar>

#include <algorithm>
#include <utility>
#include <vector>

namespace qz {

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

// The program's white-space set: Unicode white space plus the separators U+001C..U+001F, but
// not U+200B or U+180E. QString::trimmed uses a different set.
bool is_blank(char32_t C) {
  switch (C) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return C >= 0x2000 && C <= 0x200A;
  }
}

// White space at both ends removed. The set above holds no surrogates, so scanning UTF-16
// units cannot cut a pair.
QString strip(const QString& Text) {
  qsizetype Begin = 0;
  qsizetype End = Text.size();
  while (Begin < End && is_blank(Text.at(Begin).unicode())) ++Begin;
  while (End > Begin && is_blank(Text.at(End - 1).unicode())) --End;
  return Text.mid(Begin, End - Begin);
}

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
  static const RegionProfile Neutral{QString()};
  return Neutral;
}

}  // namespace

const RegionProfile& region_for(const QString& TerritoryCode) {
  if (TerritoryCode.isEmpty()) return NEUTRAL();
  const QString Code = strip(TerritoryCode).toUpper();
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
