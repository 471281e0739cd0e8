/*
 * Holds a fixed list of countries with their dial codes, offers the names in list order and finds
 * a code by name.
 */
#include "screens/auth/country_data.h"

#include "utils/text.h"

namespace qz::country_data {

// The length is part of the type: a row added or removed must change the 49 here and in the
// declaration. Names and codes are read as Latin-1, so they must stay within it. Dial codes are
// not unique: "+1" stands for both the United States and Canada, so a code alone does not identify
// a row.
const std::array<Country, 49> COUNTRIES = {{
    {"India", "IN", "+91"},          {"United States", "US", "+1"},   {"United Kingdom", "GB", "+44"},
    {"Canada", "CA", "+1"},          {"Australia", "AU", "+61"},      {"Nepal", "NP", "+977"},
    {"Bangladesh", "BD", "+880"},    {"Sri Lanka", "LK", "+94"},      {"Pakistan", "PK", "+92"},
    {"Kenya", "KE", "+254"},         {"Nigeria", "NG", "+234"},       {"Ghana", "GH", "+233"},
    {"Uganda", "UG", "+256"},        {"Tanzania", "TZ", "+255"},      {"Ethiopia", "ET", "+251"},
    {"South Africa", "ZA", "+27"},   {"Zambia", "ZM", "+260"},        {"Zimbabwe", "ZW", "+263"},
    {"Rwanda", "RW", "+250"},        {"Malawi", "MW", "+265"},        {"Mozambique", "MZ", "+258"},
    {"Senegal", "SN", "+221"},       {"Philippines", "PH", "+63"},    {"Indonesia", "ID", "+62"},
    {"Myanmar", "MM", "+95"},        {"Cambodia", "KH", "+855"},      {"Vietnam", "VN", "+84"},
    {"Thailand", "TH", "+66"},       {"Afghanistan", "AF", "+93"},    {"Yemen", "YE", "+967"},
    {"Jordan", "JO", "+962"},        {"Lebanon", "LB", "+961"},       {"Egypt", "EG", "+20"},
    {"Morocco", "MA", "+212"},       {"Brazil", "BR", "+55"},         {"Mexico", "MX", "+52"},
    {"Colombia", "CO", "+57"},       {"Peru", "PE", "+51"},           {"Haiti", "HT", "+509"},
    {"Germany", "DE", "+49"},        {"France", "FR", "+33"},         {"Netherlands", "NL", "+31"},
    {"Ireland", "IE", "+353"},       {"Sweden", "SE", "+46"},         {"Switzerland", "CH", "+41"},
    {"United Arab Emirates", "AE", "+971"}, {"Singapore", "SG", "+65"}, {"New Zealand", "NZ", "+64"},
    {"Other", "--", ""},
}};

QStringList country_names() {
  QStringList Names;
  for (const Country& Row : COUNTRIES) Names << QString::fromLatin1(Row.Name);
  return Names;
}

// White space around the name and letter case are ignored: " kenya " gives "+254". The result is
// empty both for "Other", whose code is empty, and for a name not in the list, so it cannot tell
// these two apart.
QString dial_code_for(const QString& CountryName) {
  const QString Wanted = text::casefold(text::strip(CountryName));
  for (const Country& Row : COUNTRIES) {
    if (text::casefold(QString::fromLatin1(Row.Name)) == Wanted) return QString::fromLatin1(Row.DialCode);
  }
  return {};
}

}  // namespace qz::country_data
