/*
 * Works out which country an organisation belongs to, picks and orders the funds open to it, and
 * turns chosen funds into stored draft grant calls. Country text becomes a territory code first,
 * and that code filters the fund rows by eligibility and deadline. Each fund then travels with a
 * JSON record: the catalog gives its full set of keys, scraped values are laid over it, and
 * sorting and saving read the result. Text is folded before most comparisons, so both sides must
 * go through the same folding helper. The lookup tables are built once and only read afterwards;
 * the one lasting effect is the repository save at the end.
 */
#include "services/funders/match.h"

#include "core/currency_data.h"
#include "core/region_profile.h"
#include "models/organization.h"
#include "repositories/grant_call_repository.h"
#include "services/funders/scrape.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <tuple>

namespace qz {

// Each step passes the previous result back in as the seed, so all four fields and their order
// shape the hash.
size_t qHash(const ResolvedCountry& Value, size_t Seed) {
  QtPrivate::QHashCombine Combine;
  Seed = Combine(Seed, Value.CountryName());
  Seed = Combine(Seed, Value.TerritoryCode());
  Seed = Combine(Seed, Value.Source());
  Seed = Combine(Seed, Value.IsNetworkUnavailable());
  return Seed;
}

}  // namespace qz

namespace qz::funder_match {

namespace {

using json_text::Json;
using fund_scrape::detail::pattern;

// Name is stored folded, so WholeWord must be run on folded text too; raw input with capitals or
// full stops could miss.
struct NameEntry {
  QString Name;
  QString Code;
  QRegularExpression WholeWord;
};

// Two views of the same names: the hash answers exact lookups, the list is walked when a name may
// sit inside longer text.
struct NameIndex {
  QHash<QString, QString> NameToCode;
  std::vector<NameEntry> ByLength;
};

// Built once, from the currency table: the first row of a folded name wins, and the names are
// kept longest first (equal lengths in table order) with their whole-word tests prepared.
const NameIndex& name_index() {
  static const NameIndex Index = [] {
    NameIndex I;
    std::vector<std::pair<QString, QString>> Ordered;
    for (const CurrencyRow& Row : currency_data::CURRENCY_ROWS()) {
      const QString Name = detail::fold(Row.TerritoryName);
      if (I.NameToCode.contains(Name)) continue;
      I.NameToCode.insert(Name, Row.TerritoryCode);
      Ordered.emplace_back(Name, Row.TerritoryCode);
    }
    // Longest first lets the more specific name win a search inside text: with both in the table,
    // "papua new guinea" is tried before "guinea", which would also match as a whole word.
    std::stable_sort(Ordered.begin(), Ordered.end(), [](const auto& A, const auto& B) {
      return text::code_point_length(A.first) > text::code_point_length(B.first);
    });
    // Escaping keeps brackets and other pattern signs in a name literal. The lookarounds, unlike
    // \b, still work when a name begins or ends with a sign such as a closing bracket.
    for (const auto& [Name, Code] : Ordered)
      I.ByLength.push_back(
          {Name, Code, regex::make(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(Name) + QStringLiteral("(?!\\w)"))});
    return I;
  }();
  return Index;
}

// Keys must be written as fold() leaves text, in lower case and without full stops, or they are
// never found. "U.S.A." folds to "usa" and gives US.
const QHash<QString, QString>& ALIASES() {
  static const QHash<QString, QString> A{
      {QStringLiteral("uk"), QStringLiteral("GB")},
      {QStringLiteral("britain"), QStringLiteral("GB")},
      {QStringLiteral("great britain"), QStringLiteral("GB")},
      {QStringLiteral("usa"), QStringLiteral("US")},
      {QStringLiteral("us"), QStringLiteral("US")},
      {QStringLiteral("united states of america"), QStringLiteral("US")},
      {QStringLiteral("uae"), QStringLiteral("AE")},
      {QStringLiteral("united arab emirates"), QStringLiteral("AE")},
  };
  return A;
}

// A missing key, a value that is not a string and a record that is not an object all give an empty
// string, so callers need one emptiness test.
QString str(const Json& Record, const char* Key) {
  if (!Record.is_object()) return {};
  const auto It = Record.find(Key);
  if (It == Record.end() || !It->is_string()) return {};
  return QString::fromStdString(It->get<std::string>());
}

// Elements that are not strings are skipped and the rest keep their order; a missing or wrongly
// typed value gives an empty list.
QStringList str_list(const Json& Record, const char* Key) {
  QStringList Out;
  if (!Record.is_object()) return Out;
  const auto It = Record.find(Key);
  if (It == Record.end() || !It->is_array()) return Out;
  for (const Json& V : *It)
    if (V.is_string()) Out.append(QString::fromStdString(V.get<std::string>()));
  return Out;
}

// An empty QString becomes an empty JSON string, not null, which keeps the type of a text key
// steady.
Json js(const QString& S) { return S.toStdString(); }

// Plain text compared code point by code point.
bool cp_less(const QString& A, const QString& B) {
  // Raw UTF-16 units would put U+1F600, whose first unit is D83D, before U+FF01; decoding to UCS-4
  // first gives the true code point order.
  const QList<uint> X = A.toUcs4();
  const QList<uint> Y = B.toUcs4();
  return std::lexicographical_compare(X.begin(), X.end(), Y.begin(), Y.end());
}

// The first number puts dated rows (0) before undated ones (1) in either direction. The second
// counts days from 1 January of year 1, which is day 1, and is negated for newest first: day 2
// becomes -2 and sorts ahead of -1.
std::pair<int, long long> date_rank(const QString& Iso, bool IsNewestFirst) {
  const std::optional<QDate> Value = detail::iso_date(Iso);
  if (!Value) return {1, 0};
  const long long Ordinal = Value->toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
  return {0, IsNewestFirst ? -Ordinal : Ordinal};
}

}  // namespace

namespace detail {

// Full stops are removed rather than turned into spaces, so "U.K." becomes "uk" and "St. Lucia"
// becomes "st lucia".
QString fold(const QString& Text) {
  QString NoStops = Text;
  NoStops.remove(u'.');
  return text::casefold(text::split(NoStops).join(u' '));
}

std::optional<QDate> iso_date(const QString& Text) { return dates::parse_iso_date(Text); }

std::optional<QDate> iso_date(const Json& Value) {
  if (!Value.is_string()) return std::nullopt;
  return iso_date(QString::fromStdString(Value.get<std::string>()));
}

// Builds the key that treats yearly editions of a fund as one. "Green Fund 2024/25" becomes "green
// fund 2024 25" and then "green fund". A name that is only "2024" keeps its year, because the
// pattern needs a space before it; a name of punctuation alone gives an empty key.
QString name_key(const QString& Name) {
  static const QRegularExpression PUNCT = pattern(QStringLiteral("[^\\w\\s]"));
  static const QRegularExpression YEARS =
      pattern(QStringLiteral("(?:\\s+(?:19|20)\\d{2}(?:\\s+(?:19|20)?\\d{2})?)+$"));
  // Punctuation has to go first: the year pattern expects spaces between years and would not match
  // "2024/25".
  const QString Key = text::casefold(text::split(regex::replace(PUNCT, Name, QStringLiteral(" "))).join(u' '));
  return regex::replace(YEARS, Key, QString(), 1);
}

// Stricter than name_key: years and punctuation count here, so the 2024 and 2025 editions of a
// fund are separate grant calls.
bool title_matches(const GrantCall& Call, const FundCall& Fund) {
  return text::casefold(text::strip(Call.Title)) == text::casefold(text::strip(Fund.FundName()));
}

// catalog_record leaves source_kind empty and merged_record fills it only from a non-empty scraped
// value, so this tells a record backed by a page from a plain catalog one.
bool has_page(const Json& Record) { return !str(Record, "source_kind").isEmpty(); }

GrantCall grant_call_from_record(const FundCall& Fund, const Json& Record, const QString& OrganizationId) {
  const QString SourceUrl = str(Record, "source_url");
  // The address the record was read from wins over the catalog's own detail address.
  const QString Source = !SourceUrl.isEmpty() ? SourceUrl : Fund.DetailUrl();
  const QString SourceLine = Source.isEmpty() ? QString() : QStringLiteral("\n\nSource: ") + Source;
  QString Description = str(Record, "description");
  if (Description.isEmpty()) Description = Fund.Summary();
  Description = text::strip(Description);
  const qsizetype N = text::code_point_length(SourceLine);
  // The source line is counted before the description is cut, so a long description cannot push it
  // out. A source line of 60 code points leaves 8940 for the text; one of 9000 or more drops the
  // description altogether.
  Description = (N >= 9000 ? QString() : text::cut(Description, 9000 - N)) + SourceLine;

  QStringList Parts;
  if (const QString E = str(Record, "eligibility"); !E.isEmpty()) Parts.append(E);
  if (const QString R = str(Record, "requirements"); !R.isEmpty()) Parts.append(R);
  const QStringList Documents = str_list(Record, "required_documents");
  if (!Documents.isEmpty()) Parts.append(QStringLiteral("Documents to include: ") + Documents.join(QStringLiteral("; ")));
  QString KeyPoints = text::strip(Parts.join(u'\n'));
  if (KeyPoints.isEmpty()) KeyPoints = QStringLiteral("Open the call page to confirm the current requirements.");

  // The fund's kind comes first, as its label or else the raw value, and repeated or empty areas
  // are left out.
  QStringList Focus{fund_catalog::kind_label(Fund.Kind()).value_or(Fund.Kind())};
  for (const QString& Area : str_list(Record, "focus_areas"))
    if (!Area.isEmpty() && !Focus.contains(Area)) Focus.append(Area);

  GrantCall Call;
  Call.Title = Fund.FundName();
  Call.DonorName = Fund.FunderName();
  Call.FocusAreas = Focus;
  Call.MaxFunding = text::strip(str(Record, "funding"));
  // The deadline stays unset when the text does not parse as an ISO date.
  Call.Deadline = iso_date(str(Record, "deadline"));
  Call.RequiredDocuments = Documents;
  Call.Description = Description;
  Call.KeyPoints = text::cut(KeyPoints, 2000);
  Call.Status = QStringLiteral("draft");
  Call.OrganizationId = OrganizationId;
  return Call;
}

}  // namespace detail

// Tries the strictest reading first: a two-letter code, an alias, an exact table name, then a name
// inside longer text. Returns an empty string when none fits.
QString territory_code_for_country(const QString& Text) {
  const QString Clean = text::strip(Text);
  if (Clean.isEmpty()) return {};
  const QString Upper = Clean.toUpper();
  // Two letters count as a code only if the table has a row for them; otherwise they go on to the
  // aliases, which is how "uk" can reach GB.
  if (Upper.size() == 2 && Upper[0].isLetter() && Upper[1].isLetter() && currency_data::find_row_by_territory(Upper))
    return Upper;
  const QString Folded = detail::fold(Clean);
  if (const auto It = ALIASES().constFind(Folded); It != ALIASES().constEnd() && currency_data::find_row_by_territory(*It))
    return *It;
  const NameIndex& Index = name_index();
  if (const auto It = Index.NameToCode.constFind(Folded); It != Index.NameToCode.constEnd()) return *It;
  for (const NameEntry& E : Index.ByLength) {
    // Names under four code points are accepted only as the whole text, by the exact lookup above,
    // since short ones turn up too easily inside other text.
    if (text::code_point_length(E.Name) < 4) continue;
    // The plain substring test is cheap and spares most names the regular expression, which then
    // confirms word boundaries.
    if (Folded.contains(E.Name) && E.WholeWord.match(Folded).hasMatch()) return E.Code;
  }
  return {};
}

// A region preset's name takes priority over the currency table's; a blank code gives an empty
// name.
QString country_name_for_territory(const QString& TerritoryCode) {
  const QString Code = text::strip(TerritoryCode).toUpper();
  if (Code.isEmpty()) return {};
  if (const QString Preset = region_profile::region_for(Code).Country; !Preset.isEmpty()) return Preset;
  if (const auto Row = currency_data::find_row_by_territory(Code)) return Row->TerritoryName;
  return {};
}

// A lookup is wanted only when the profile is blank and the settings still hold the default
// region; a user-set or detected region already answers the question.
bool needs_network_country(const QString& ProfileCountry, const QString& RegionSource) {
  return text::strip(ProfileCountry).isEmpty() && RegionSource == u"default";
}

// Order of trust: the profile, settings that were set or detected, the network result, then
// default settings. For the detected code, unset and empty differ: only an empty string marks the
// network as unavailable in the result.
ResolvedCountry resolve_country(const QString& ProfileCountry, const QString& SettingsTerritoryCode,
                                const QString& RegionSource, const std::optional<QString>& DetectedTerritoryCode) {
  const QString Stated = text::strip(ProfileCountry);
  if (!Stated.isEmpty()) {
    const QString Code = territory_code_for_country(Stated);
    const QString Name = country_name_for_territory(Code);
    // A stated country that is not recognised still wins; it keeps its own wording and carries an
    // empty code.
    return ResolvedCountry({Name.isEmpty() ? Stated : Name, Code, SOURCE_PROFILE, false});
  }
  const QString SettingsCode = text::strip(SettingsTerritoryCode).toUpper();
  const QString SettingsName = country_name_for_territory(SettingsCode);
  if (!SettingsName.isEmpty() && (RegionSource == u"user" || RegionSource == u"detected"))
    return ResolvedCountry({SettingsName, SettingsCode, SOURCE_SETTINGS, false});
  if (DetectedTerritoryCode && !DetectedTerritoryCode->isEmpty()) {
    const QString DetectedCode = text::strip(*DetectedTerritoryCode).toUpper();
    if (const QString Name = country_name_for_territory(DetectedCode); !Name.isEmpty())
      return ResolvedCountry({Name, DetectedCode, SOURCE_NETWORK, false});
  }
  // A non-empty code with no known name also falls through to here, but leaves this false.
  const bool CameBackEmpty = DetectedTerritoryCode && DetectedTerritoryCode->isEmpty();
  if (!SettingsName.isEmpty()) return ResolvedCountry({SettingsName, SettingsCode, SOURCE_SETTINGS, CameBackEmpty});
  return ResolvedCountry({QString(), QString(), QString(), CameBackEmpty});
}

QString format_call_date(const QString& Iso) {
  const std::optional<QDate> Value = detail::iso_date(Iso);
  if (!Value) return {};
  return QString::number(Value->day()) + u' ' + dates::month_abbr(Value->month()) + u' ' + QString::number(Value->year());
}

QString format_call_date(const Json& Iso) {
  if (!Iso.is_string()) return {};
  return format_call_date(QString::fromStdString(Iso.get<std::string>()));
}

// Funds naming the country come first, then the worldwide ones, each group sorted by name. An
// unset catalog means the built-in one, while an empty catalog gives no rows.
std::vector<FundCall> funds_for_country(const QString& TerritoryCode, const std::optional<std::vector<FundCall>>& Catalog,
                                        const std::optional<QDate>& Today) {
  const QString Code = text::strip(TerritoryCode).toUpper();
  if (Code.isEmpty()) return {};
  const QDate Day = Today.value_or(QDate::currentDate());
  const std::vector<FundCall> Rows = Catalog ? *Catalog : fund_catalog::catalog();
  std::vector<FundCall> Specific, Worldwide;
  for (const FundCall& Row : Rows) {
    const std::optional<QDate> Deadline = detail::iso_date(Row.Deadline());
    // A fund closing today is still kept, and so is one whose deadline is missing or unreadable.
    if (Deadline && *Deadline < Day) continue;
    if (Row.IsGlobal())
      Worldwide.push_back(Row);
    else if (Row.EligibleCountries().contains(Code))
      Specific.push_back(Row);
  }
  auto by_name = [](const FundCall& A, const FundCall& B) {
    return cp_less(text::casefold(A.FundName()), text::casefold(B.FundName()));
  };
  std::stable_sort(Specific.begin(), Specific.end(), by_name);
  std::stable_sort(Worldwide.begin(), Worldwide.end(), by_name);
  Specific.insert(Specific.end(), Worldwide.begin(), Worldwide.end());
  return Specific;
}

// Shipped rows are all kept, in order, and win over feed rows. Since the name key drops trailing
// years, a feed's "Green Fund 2026" is left out when "Green Fund 2025" is shipped.
std::vector<FundCall> merge_fund_lists(const std::vector<FundCall>& Shipped, const std::vector<FundCall>& Feed) {
  std::vector<FundCall> Merged = Shipped;
  QSet<QString> SeenIds, SeenNames;
  for (const FundCall& F : Shipped) {
    SeenIds.insert(F.Id());
    SeenNames.insert(detail::name_key(F.FundName()));
  }
  for (const FundCall& F : Feed) {
    const QString Key = detail::name_key(F.FundName());
    // A feed row whose name yields an empty key is dropped, as it could not be told apart from
    // others by name.
    if (SeenIds.contains(F.Id()) || Key.isEmpty() || SeenNames.contains(Key)) continue;
    SeenIds.insert(F.Id());
    SeenNames.insert(Key);
    Merged.push_back(F);
  }
  return Merged;
}

// Sets every key that merged_record may overwrite, with empty values for those the catalog cannot
// fill, so readers find the same shape with or without a scraped page.
Json catalog_record(const FundCall& Fund) {
  Json R = Json::object();
  R["fund_id"] = js(Fund.Id());
  R["fund_name"] = js(Fund.FundName());
  R["funder_name"] = js(Fund.FunderName());
  R["kind"] = js(Fund.Kind());
  R["detail_url"] = js(Fund.DetailUrl());
  R["source_url"] = "";
  R["source_kind"] = "";
  R["opened_on"] = js(Fund.OpenedOn());
  R["listed_on"] = js(Fund.ListedOn());
  R["source_name"] = js(Fund.SourceName());
  R["deadline"] = js(Fund.Deadline());
  R["duration"] = js(Fund.Duration());
  // Null marks an unknown duration, keeping it distinct from a real 0.
  R["duration_days"] = Fund.DurationDays() ? Json(*Fund.DurationDays()) : Json(nullptr);
  R["description"] = js(Fund.Summary());
  R["eligibility"] = "";
  R["funding"] = "";
  R["focus_areas"] = Json::array();
  R["required_documents"] = Json::array();
  R["requirements"] = "";
  R["attachments"] = Json::array();
  return R;
}

Json merged_record(const FundCall& Fund, const std::optional<Json>& Scraped) {
  Json Record = catalog_record(Fund);
  if (!Scraped || !Scraped->is_object() || Scraped->empty()) return Record;
  // Only non-empty text replaces a catalog value, so a page that lacks a deadline does not erase a
  // known one. The fund's id, names, kind and detail_url are not in this list and stay the
  // catalog's.
  for (const char* Key : {"opened_on", "deadline", "duration", "description", "eligibility", "funding", "requirements",
                          "source_kind", "source_url"}) {
    const auto It = Scraped->find(Key);
    if (It != Scraped->end() && It->is_string() && !It->get_ref<const std::string&>().empty()) Record[Key] = *It;
  }
  // Any non-null value is copied without a type check; sort_funds tests for an integer before
  // using it.
  if (const auto It = Scraped->find("duration_days"); It != Scraped->end() && !It->is_null()) Record["duration_days"] = *It;
  for (const char* Key : {"required_documents", "focus_areas", "attachments"}) {
    const auto It = Scraped->find(Key);
    if (It != Scraped->end() && It->is_array() && !It->empty()) Record[Key] = *It;
  }
  return Record;
}

// An empty or unknown key sorts by opening date, newest first. Rows lacking the wanted value go
// last, and ties are settled by case-folded name.
std::vector<FundIntake> sort_funds(const std::vector<FundIntake>& Rows, const QString& SortKey) {
  const QString Key = SortKey.isEmpty() ? QStringLiteral("opened") : SortKey;
  using Rank = std::tuple<std::pair<int, long long>, QList<uint>>;
  auto rank = [&](const FundIntake& Row) -> Rank {
    const QList<uint> Name = text::casefold(Row.Fund.FundName()).toUcs4();
    static const Json NO_RECORD = Json::object();
    const Json& Record = Row.Record.is_object() ? Row.Record : NO_RECORD;
    if (Key == u"fund" || Key == u"all") return {{0, 0}, Name};
    if (Key == u"deadline") return {date_rank(str(Record, "deadline"), false), Name};
    if (Key == u"duration") {
      const auto It = Record.find("duration_days");
      // An unsigned number above LLONG_MAX would not fit the signed rank, so it is treated as
      // having no duration.
      if (It != Record.end() && It->is_number_integer() &&
          !(It->is_number_unsigned() && It->get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)))
        return {{0, It->get<long long>()}, Name};
      return {{1, 0}, Name};
    }
    QString Opened = str(Record, "opened_on");
    // The listing date stands in for a missing opening date.
    if (Opened.isEmpty()) Opened = str(Record, "listed_on");
    return {date_rank(Opened, true), Name};
  };
  std::vector<std::pair<Rank, std::size_t>> Keys;
  Keys.reserve(Rows.size());
  for (std::size_t I = 0; I < Rows.size(); ++I) Keys.emplace_back(rank(Rows[I]), I);
  // Ranks are worked out once per row and only they are compared, not the index, so rows of equal
  // rank keep their input order.
  std::stable_sort(Keys.begin(), Keys.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<FundIntake> Out;
  Out.reserve(Keys.size());
  for (const auto& [R, I] : Keys) Out.push_back(Rows[I]);
  return Out;
}

// Returns one result per fund, in input order, with the id of the matching grant call if there is
// one and a flag that is true only for calls saved here. Running it again finds the stored titles
// rather than saving them twice.
std::vector<FundIntake> ensure_fund_calls(const std::vector<FundCall>& Funds,
                                          const std::optional<std::map<QString, Json>>& RecordsById,
                                          const QString& OrganizationId, const GrantCallRepository* Repository,
                                          bool IsWriteAllowed, bool IsPageRequired) {
  // Declared at function level so that a repository created here outlives the loop that uses it
  // through the raw pointer.
  std::unique_ptr<GrantCallRepository> Own;
  if (Repository == nullptr) {
    Own = std::make_unique<GrantCallRepository>();
    Repository = Own.get();
  }
  const QString Organization =
      OrganizationId.isEmpty() ? QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID) : OrganizationId;
  std::vector<GrantCall> Existing = Repository->list_by_organization(Organization);
  std::vector<FundIntake> Results;
  for (const FundCall& Fund : Funds) {
    Json Record;
    if (RecordsById) {
      const auto It = RecordsById->find(Fund.Id());
      if (It != RecordsById->end() && It->second.is_object() && !It->second.empty()) Record = It->second;
    }
    // An absent, empty or non-object record leaves Record null, and the catalog's version takes
    // its place.
    if (Record.is_null()) Record = catalog_record(Fund);
    const auto Found = std::find_if(Existing.begin(), Existing.end(), [&](const GrantCall& Call) {
      return Call.Id.has_value() && detail::title_matches(Call, Fund);
    });
    if (Found != Existing.end()) {
      Results.push_back({Fund, Record, Found->Id, false});
      continue;
    }
    // When saving is not allowed, or a page is required and the record has none, the fund is still
    // reported, without an id.
    if (!IsWriteAllowed || (IsPageRequired && !detail::has_page(Record))) {
      Results.push_back({Fund, Record, std::nullopt, false});
      continue;
    }
    const GrantCall Grant = detail::grant_call_from_record(Fund, Record, Organization);
    const std::int64_t SavedId = Repository->save(Grant);
    GrantCall Kept;
    Kept.Id = SavedId;
    Kept.Title = Grant.Title;
    Kept.DonorName = Grant.DonorName;
    Kept.OrganizationId = Grant.OrganizationId;
    // The list was read once before the loop, so the new call is added by hand. A later fund with
    // the same title then finds this id instead of saving a second call; the match reads only Id
    // and Title.
    Existing.push_back(Kept);
    Results.push_back({Fund, Record, SavedId, true});
  }
  return Results;
}

}  // namespace qz::funder_match
