#pragma once

#include <QString>

#include <optional>
#include <vector>

// The fixed table of territories and the currency each one uses, with the symbol, decimals and
// names shown for that currency. It is literal data built into the program, so a stored
// (territory, currency) choice always finds the same row again.

namespace qz {

// One territory with one of its currencies. A row is identified by the pair of TerritoryCode and
// CurrencyCode: seven territories have two rows. Symbol, DecimalPlaces and CurrencyName depend on
// the currency only. Fields are reachable by position through structured bindings.
struct CurrencyRow {
  QString TerritoryCode;  // ISO 3166-1 alpha-2, plus AC, DG, EA, EU, IC, TA and XK
  QString TerritoryName;
  QString CurrencyCode;  // ISO 4217 alphabetic
  QString Symbol;
  int DecimalPlaces = 2;  // 0, 2 or 3
  QString CurrencyName;

  bool operator==(const CurrencyRow& Other) const = default;
};

}  // namespace qz

namespace qz::currency_data {

// The 262 rows, sorted by TerritoryName code point by code point (no collation: "Côte d’Ivoire"
// follows "Czechia", "Åland Islands" is last) and within a territory by CurrencyCode. The order
// is what the currency dropdown shows and what decides every first-match lookup. Built at first
// use and never changed, so any thread may read it.
const std::vector<CurrencyRow>& CURRENCY_ROWS();

// "India [INR]": the label of a row in the currency dropdown.
QString dropdown_label(const CurrencyRow& Row);

// The lookups compare exactly (case-sensitive, no trimming); callers normalise codes taken from
// outside. An empty code matches nothing.

// The row of the pair, or none when no row has both codes together.
std::optional<CurrencyRow> find_row(const QString& TerritoryCode, const QString& CurrencyCode);
// The first row of the territory in table order (for Zimbabwe the US dollar row).
std::optional<CurrencyRow> find_row_by_territory(const QString& TerritoryCode);
// The first row of the currency in table order (for USD the American Samoa row).
std::optional<CurrencyRow> find_row_by_currency(const QString& CurrencyCode);

}  // namespace qz::currency_data
