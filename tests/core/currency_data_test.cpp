/*
 * Checks the literal currency table and the lookups over it. The table tests walk CURRENCY_ROWS()
 * for its size, per-row invariants, sort order, territories with two rows, and the decimals and
 * symbol of each currency. The lookup tests then depend on that order, because a search by
 * territory or by currency alone returns the first matching row. Adding, removing or renaming a
 * row can therefore shift the fixed counts, the positions and the expected first matches together.
 */
#include "core/currency_data.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <initializer_list>
#include <map>
#include <set>
#include <utility>

namespace qz {
namespace {

using currency_data::CURRENCY_ROWS;
using currency_data::dropdown_label;
using currency_data::find_row;
using currency_data::find_row_by_currency;
using currency_data::find_row_by_territory;

// The text must end with a zero unit, as the u"" literals here do, because no length is passed.
QString u16(const char16_t* Text) { return QString::fromUtf16(Text); }

// Turns a lookup result into text such as BT/INR, so found and missing rows go through one
// comparison and a failure shows which row came back.
QString row_text(const std::optional<CurrencyRow>& Row) {
  if (!Row) return QStringLiteral("<none>");
  return Row->TerritoryCode + QLatin1Char('/') + Row->CurrencyCode;
}

TEST(CurrencyRowsTest, HoldsTheFullTableFromAfghanistanToAlandIslands) {
  const auto& Rows = CURRENCY_ROWS();
  // Stops the test on a wrong size, so front() and back() below are not called on an empty table.
  ASSERT_EQ(Rows.size(), 262u);
  EXPECT_EQ(Rows.front(),
            (CurrencyRow{"AF", "Afghanistan", "AFN", "AFN", 0, "Afghan Afghani"}));
  EXPECT_EQ(Rows.back(),
            (CurrencyRow{"AX", u16(u"\u00C5land Islands"), "EUR", u16(u"\u20AC"), 2, "Euro"}));

  std::set<QString> Territories, Currencies;
  std::set<std::pair<QString, QString>> Pairs;
  for (const CurrencyRow& Row : Rows) {
    Territories.insert(Row.TerritoryCode);
    Currencies.insert(Row.CurrencyCode);
    Pairs.insert({Row.TerritoryCode, Row.CurrencyCode});
  }
  // The counts fit together: 255 territories, seven of them with a second row, make 262 rows, and
  // each row is a distinct pair.
  EXPECT_EQ(Territories.size(), 255u);
  EXPECT_EQ(Currencies.size(), 154u);
  EXPECT_EQ(Pairs.size(), 262u) << "a (territory, currency) pair occurs twice";
}

// Whatever was mistyped in the literal table shows up here as a broken invariant.
TEST(CurrencyRowsTest, KeepsTheInvariantsOfTheData) {
  // Both maps keep the first row seen for a code: emplace() leaves an existing entry alone and
  // returns it. Each later row is thus compared with the first, so the INR rows of Bhutan and
  // India must agree on symbol, decimals and name.
  std::map<QString, QString> NameOfTerritory;
  std::map<QString, CurrencyRow> FirstOfCurrency;
  std::set<QString> TerritoryNames;
  for (const CurrencyRow& Row : CURRENCY_ROWS()) {
    SCOPED_TRACE(row_text(Row).toStdString());
    EXPECT_EQ(Row.TerritoryCode.size(), 2);
    EXPECT_EQ(Row.CurrencyCode.size(), 3);
    // The QString around the sum makes a real string to iterate over, whatever type the + yields.
    // Capitals matter because the lookups compare case exactly.
    for (QChar C : QString(Row.TerritoryCode + Row.CurrencyCode)) EXPECT_TRUE(C >= 'A' && C <= 'Z');
    EXPECT_TRUE(Row.DecimalPlaces == 0 || Row.DecimalPlaces == 2 || Row.DecimalPlaces == 3);
    for (const QString& Text :
         {Row.TerritoryName, Row.Symbol, Row.CurrencyName}) {
      EXPECT_FALSE(Text.isEmpty());
      EXPECT_EQ(Text, Text.trimmed());
      // Composed form means that Å is the single code point U+00C5, not A plus a combining ring.
      // The two look alike but would compare and sort differently.
      EXPECT_EQ(Text, Text.normalized(QString::NormalizationForm_C));
    }
    auto [Name, NewTerritory] = NameOfTerritory.emplace(Row.TerritoryCode, Row.TerritoryName);
    EXPECT_EQ(Name->second, Row.TerritoryName);
    TerritoryNames.insert(Row.TerritoryName);
    auto [First, NewCurrency] = FirstOfCurrency.emplace(Row.CurrencyCode, Row);
    EXPECT_EQ(First->second.Symbol, Row.Symbol);
    EXPECT_EQ(First->second.DecimalPlaces, Row.DecimalPlaces);
    EXPECT_EQ(First->second.CurrencyName, Row.CurrencyName);
  }
  // Each code has one name, as checked above, so 255 names for 255 codes means that no two
  // territories share a name.
  EXPECT_EQ(TerritoryNames.size(), 255u);
}

// Raw code points, not collation: "Côte d’Ivoire" follows "Czechia", "Åland Islands" is last.
TEST(CurrencyRowsTest, IsSortedByNameCodePointsThenByCurrency) {
  // toUcs4() compares whole code points, so in the second letter z (U+007A) comes before ô
  // (U+00F4), and Czechia before Côte d’Ivoire. The strict comparison also rules out a repeated
  // row.
  const auto& Rows = CURRENCY_ROWS();
  for (size_t I = 1; I < Rows.size(); ++I) {
    const auto Before = std::make_pair(Rows[I - 1].TerritoryName.toUcs4(), Rows[I - 1].CurrencyCode);
    const auto After = std::make_pair(Rows[I].TerritoryName.toUcs4(), Rows[I].CurrencyCode);
    EXPECT_LT(Before, After) << "row " << I + 1 << ": " << Rows[I].TerritoryName.toStdString();
  }
  // Positions count from 1, hence the - 1 at the lookup below.
  const struct { size_t Position; const char16_t* Name; } SpotChecks[] = {
      {62, u"Czechia"},        {63, u"C\u00F4te d\u2019Ivoire"},
      {193, u"Rwanda"},        {194, u"R\u00E9union"},
      {226, u"Syria"},         {227, u"S\u00E3o Tom\u00E9 & Pr\u00EDncipe"},
      {241, u"Tuvalu"},        {242, u"T\u00FCrkiye"},
  };
  for (const auto& Check : SpotChecks) {
    EXPECT_EQ(Rows[Check.Position - 1].TerritoryName, u16(Check.Name));
  }
}

TEST(CurrencyRowsTest, SevenTerritoriesHaveTwoAdjacentRows) {
  // Position is that of the first of the two rows, counted from 1. Used unchanged as an index from
  // 0, it gives the second row: for BT, Rows[24] is BTN and Rows[25] is INR.
  const struct { size_t Position; const char* Territory; const char* First; const char* Second; }
      Cases[] = {
          {25, "BT", "BTN", "INR"},  {102, "HT", "HTG", "USD"}, {130, "LS", "LSL", "ZAR"},
          {159, "NA", "NAD", "ZAR"}, {178, "PS", "ILS", "JOD"}, {180, "PA", "PAB", "USD"},
          {260, "ZW", "USD", "ZWG"},
      };
  const auto& Rows = CURRENCY_ROWS();
  std::map<QString, int> Count;
  for (const CurrencyRow& Row : Rows) ++Count[Row.TerritoryCode];
  QStringList Twins;
  // The map iterates in code order, not table order, so PA comes before PS here although the PS
  // rows stand earlier in the table.
  for (const auto& [Code, N] : Count) {
    if (N > 1) Twins.append(Code);
  }
  EXPECT_EQ(Twins, (QStringList{"BT", "HT", "LS", "NA", "PA", "PS", "ZW"}));
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Territory);
    const CurrencyRow& First = Rows[Case.Position - 1];
    const CurrencyRow& Second = Rows[Case.Position];
    EXPECT_EQ(First.TerritoryCode, Case.Territory);
    EXPECT_EQ(First.CurrencyCode, Case.First);
    EXPECT_EQ(Second.TerritoryCode, Case.Territory);
    EXPECT_EQ(Second.CurrencyCode, Case.Second);
  }
}

TEST(CurrencyRowsTest, DecimalsAndSymbolsPerCurrency) {
  // A currency in neither set is expected to have two decimals, so a new one with 0 or 3 has to be
  // added here as well.
  const QSet<QString> NoDecimals{"AFN", "ALL", "BIF", "CLP", "DJF", "GNF", "IRR", "ISK", "JPY",
                                 "KMF", "KPW", "KRW", "LAK", "LBP", "MGA", "MMK", "PYG", "RSD",
                                 "RWF", "SOS", "SYP", "UGX", "VND", "VUV", "XAF", "XOF", "XPF",
                                 "YER"};
  const QSet<QString> ThreeDecimals{"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
  // Lists only the currencies whose symbol differs from their code; for the others, such as AFN,
  // the code itself is the expected symbol.
  const std::map<QString, QString> Symbols{
      {"AUD", "A$"},  {"BRL", "R$"},  {"CAD", "CA$"},  {"CNY", u16(u"CN\u00A5")},
      {"EUR", u16(u"\u20AC")},  {"GBP", u16(u"\u00A3")},  {"HKD", "HK$"},
      {"ILS", u16(u"\u20AA")},  {"INR", u16(u"\u20B9")},  {"JPY", u16(u"\u00A5")},
      {"KRW", u16(u"\u20A9")},  {"MXN", "MX$"},  {"NZD", "NZ$"},  {"PHP", u16(u"\u20B1")},
      {"TWD", "NT$"},  {"USD", "$"},  {"VND", u16(u"\u20AB")},  {"XAF", "FCFA"},
      {"XCD", "EC$"},  {"XCG", "Cg."},  {"XOF", "F CFA"},  {"XPF", "CFPF"},
  };
  for (const CurrencyRow& Row : CURRENCY_ROWS()) {
    SCOPED_TRACE(row_text(Row).toStdString());
    const int Decimals =
        NoDecimals.contains(Row.CurrencyCode) ? 0 : ThreeDecimals.contains(Row.CurrencyCode) ? 3 : 2;
    EXPECT_EQ(Row.DecimalPlaces, Decimals);
    const auto Symbol = Symbols.find(Row.CurrencyCode);
    EXPECT_EQ(Row.Symbol, Symbol == Symbols.end() ? Row.CurrencyCode : Symbol->second);
  }
}

TEST(CurrencyLookupTest, FirstMatchInTableOrderWins) {
  // Each case sets one of the two codes and leaves the other null. The first match follows from
  // the sort order: INR gives Bhutan, which comes before India, and ZW gives USD, which comes
  // before ZWG. Lower case or a stray space finds nothing.
  const struct { const char* Territory; const char* Currency; const char* Expected; } Cases[] = {
      // by territory (Currency empty): the first of two rows
      {"ZW", nullptr, "ZW/USD"}, {"PA", nullptr, "PA/PAB"}, {"BT", nullptr, "BT/BTN"},
      {"HT", nullptr, "HT/HTG"}, {"LS", nullptr, "LS/LSL"}, {"NA", nullptr, "NA/NAD"},
      {"PS", nullptr, "PS/ILS"}, {"EU", nullptr, "EU/EUR"}, {"XK", nullptr, "XK/EUR"},
      {"AC", nullptr, "AC/SHP"}, {"DG", nullptr, "DG/USD"}, {"TA", nullptr, "TA/GBP"},
      {"EA", nullptr, "EA/EUR"}, {"IC", nullptr, "IC/EUR"}, {"IN", nullptr, "IN/INR"},
      {"ZZ", nullptr, "<none>"}, {"zw", nullptr, "<none>"}, {" ZW", nullptr, "<none>"},
      {"", nullptr, "<none>"},
      // by currency (Territory empty): the earliest territory using it
      {nullptr, "USD", "AS/USD"}, {nullptr, "EUR", "AD/EUR"}, {nullptr, "INR", "BT/INR"},
      {nullptr, "GBP", "GG/GBP"}, {nullptr, "ZAR", "LS/ZAR"}, {nullptr, "CHF", "LI/CHF"},
      {nullptr, "NOK", "BV/NOK"}, {nullptr, "XCD", "AI/XCD"}, {nullptr, "XOF", "BJ/XOF"},
      {nullptr, "XAF", "CM/XAF"}, {nullptr, "NZD", "CK/NZD"}, {nullptr, "XXX", "<none>"},
      {nullptr, "usd", "<none>"}, {nullptr, "USD ", "<none>"}, {nullptr, "", "<none>"},
  };
  for (const auto& Case : Cases) {
    // The null pointer chooses the function: a case with a territory searches by territory,
    // otherwise by currency.
    const std::optional<CurrencyRow> Found =
        Case.Territory ? find_row_by_territory(Case.Territory) : find_row_by_currency(Case.Currency);
    EXPECT_EQ(row_text(Found), Case.Expected)
        << (Case.Territory ? Case.Territory : Case.Currency);
  }
  // A currency found through another territory carries the same currency fields.
  const std::optional<CurrencyRow> Usd = find_row_by_currency("USD");
  ASSERT_TRUE(Usd);
  // The territory fields are those of American Samoa, not the United States. Only the currency
  // fields of such a result hold for the currency in general.
  EXPECT_EQ(*Usd, (CurrencyRow{"AS", "American Samoa", "USD", "$", 2, "US Dollar"}));
}

TEST(CurrencyLookupTest, PairLookupNeedsBothCodesOnOneRow) {
  // IN and USD each occur in the table but never on the same row, so the pair finds nothing; the
  // search does not fall back to a match on one code.
  const struct { const char* Territory; const char* Currency; const char* Expected; } Cases[] = {
      {"BT", "INR", "BT/INR"}, {"BT", "BTN", "BT/BTN"}, {"ZW", "ZWG", "ZW/ZWG"},
      {"US", "USD", "US/USD"}, {"IN", "USD", "<none>"}, {"in", "INR", "<none>"},
      {"IN", "inr", "<none>"}, {"IN", "", "<none>"},    {"", "INR", "<none>"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(row_text(find_row(Case.Territory, Case.Currency)), Case.Expected)
        << Case.Territory << " " << Case.Currency;
  }
}

TEST(CurrencyLookupTest, DropdownLabelIsNameAndCodeInBrackets) {
  // The lookups are dereferenced unchecked, which relies on these rows being in the table. India
  // and Bhutan share INR, so the territory name is what tells their labels apart.
  EXPECT_EQ(dropdown_label(*find_row("IN", "INR")), "India [INR]");
  EXPECT_EQ(dropdown_label(*find_row("BT", "INR")), "Bhutan [INR]");
  EXPECT_EQ(dropdown_label(*find_row_by_territory("CI")),
            u16(u"C\u00F4te d\u2019Ivoire [XOF]"));
}

}  // namespace
}  // namespace qz
