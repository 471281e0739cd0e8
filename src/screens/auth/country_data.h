#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The fixed list of countries the sign-up page offers, with their dialling codes. Data only;
// safe from any thread.
namespace qz::country_data {

struct Country {
  const char* Name;
  const char* Code;
  const char* DialCode;
};

extern const std::array<Country, 49> COUNTRIES;

QStringList country_names();
// The dialling code of the listed country of that name (trimmed, compared case-folded), or "".
QString dial_code_for(const QString& CountryName);

}  // namespace qz::country_data
