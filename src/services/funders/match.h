#pragma once

#include "models/grant_call.h"
#include "services/funders/catalog.h"
#include "utils/json_text.h"

#include <QDate>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qz {
class GrantCallRepository;

// The country the match will use, and which of the three sources won.
class ResolvedCountry {
 public:
  struct Fields {
    QString CountryName{};
    QString TerritoryCode{};
    QString Source{};
    bool IsNetworkUnavailable = false;
    bool operator==(const Fields&) const = default;
  };
  ResolvedCountry() = default;
  explicit ResolvedCountry(Fields Values) : f_(std::move(Values)) {}

  const QString& CountryName() const { return f_.CountryName; }
  const QString& TerritoryCode() const { return f_.TerritoryCode; }
  const QString& Source() const { return f_.Source; }
  bool IsNetworkUnavailable() const { return f_.IsNetworkUnavailable; }
  bool IsKnown() const { return !f_.TerritoryCode.isEmpty(); }
  bool operator==(const ResolvedCountry& Other) const { return f_ == Other.f_; }

 private:
  Fields f_;
};

size_t qHash(const ResolvedCountry& Value, size_t Seed = 0);

// One row of the Funders list: the fund, the record behind it and the grant call standing for it.
struct FundIntake {
  FundCall Fund;
  json_text::Json Record;
  std::optional<std::int64_t> GrantCallId;
  bool WasCreated = false;
  bool IsReading = false;
  QString FailedReason{};
};

}  // namespace qz

// The organisation's country, the open funds for it, and the draft grant calls made from funds.
namespace qz::funder_match {

inline const QString SOURCE_PROFILE = QStringLiteral("profile");
inline const QString SOURCE_SETTINGS = QStringLiteral("settings");
inline const QString SOURCE_NETWORK = QStringLiteral("network");
inline const QString SORT_ALL = QStringLiteral("all");

// The territory code the text names (a code, an alias, a table name, or the longest table name
// found in it as whole words), or empty text.
QString territory_code_for_country(const QString& Text);
QString country_name_for_territory(const QString& TerritoryCode);
bool needs_network_country(const QString& ProfileCountry, const QString& RegionSource);
// DetectedTerritoryCode: absent when the network was not asked, empty when it gave nothing.
ResolvedCountry resolve_country(const QString& ProfileCountry, const QString& SettingsTerritoryCode,
                                const QString& RegionSource,
                                const std::optional<QString>& DetectedTerritoryCode = std::nullopt);
// "14 Dec 2026" for an ISO date, empty text for anything else (a JSON value that is not text too).
QString format_call_date(const json_text::Json& Iso);
QString format_call_date(const QString& Iso);

// The rows open to a country: its own rows, then worldwide rows, each by folded name; passed
// deadlines left out. Catalog absent: the shipped list. Today absent: the local date.
std::vector<FundCall> funds_for_country(const QString& TerritoryCode,
                                        const std::optional<std::vector<FundCall>>& Catalog = std::nullopt,
                                        const std::optional<QDate>& Today = std::nullopt);
std::vector<FundCall> merge_fund_lists(const std::vector<FundCall>& Shipped, const std::vector<FundCall>& Feed);
// The twenty-key fund record of a row.
json_text::Json catalog_record(const FundCall& Fund);
// The record with a scrape's overlay (or a stored record's overlay keys) laid over it.
json_text::Json merged_record(const FundCall& Fund, const std::optional<json_text::Json>& Scraped = std::nullopt);
std::vector<FundIntake> sort_funds(const std::vector<FundIntake>& Rows, const QString& SortKey);

// One row per fund, each linked to the organisation's call of the same title; with writing
// allowed, a fund without one (whose page was read, unless no page is required) gets a new draft.
// Repository errors reach the caller.
std::vector<FundIntake> ensure_fund_calls(const std::vector<FundCall>& Funds,
                                          const std::optional<std::map<QString, json_text::Json>>& RecordsById = std::nullopt,
                                          const QString& OrganizationId = QString(),
                                          const GrantCallRepository* Repository = nullptr, bool IsWriteAllowed = true,
                                          bool IsPageRequired = true);

namespace detail {
// The ISO date of Text in the accepted forms, or nothing (a value that is not text too).
std::optional<QDate> iso_date(const json_text::Json& Value);
std::optional<QDate> iso_date(const QString& Text);
QString fold(const QString& Text);
QString name_key(const QString& Name);
bool title_matches(const GrantCall& Call, const FundCall& Fund);
bool has_page(const json_text::Json& Record);
GrantCall grant_call_from_record(const FundCall& Fund, const json_text::Json& Record, const QString& OrganizationId);
}  // namespace detail

}  // namespace qz::funder_match
