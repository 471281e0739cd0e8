/*
 * Turns a command line into a JSON list of a country's funds or into draft grant calls for chosen
 * fund ids. parse fills one Options value and run hands it to list or add; both take their funds
 * from all_funds, which merges the built-in catalog with what the given sources return. Results go
 * to Out, while usage, the country in use and failures go to Err, so the output can be piped.
 */
#include "funds.h"

#include "core/locale_service.h"
#include "models/organization.h"
#include "repositories/ngo_profile_repository.h"
#include "services/funders/catalog.h"
#include "services/funders/feed.h"
#include "services/funders/scrape.h"
#include "services/funders/match.h"
#include "utils/dates.h"
#include "utils/json_text.h"

#include <map>
#include <optional>

namespace qz::funds_tool {

namespace {

const char* USAGE =
    "usage: funds list [--country CC] [--today YYYY-MM-DD] [--sort all|fund|deadline|opened|duration]\n"
    "                  [--source NAME|KIND|URL[|CC,..]]...\n"
    "       funds add FUND_ID... [--country CC] [--today YYYY-MM-DD] [--source ...]... [--read-page]\n";

struct Options {
  QString Command;
  QStringList FundIds;
  QString Country;
  // Stays empty without --today and is handed on that way, so no date is filled in here.
  std::optional<QDate> Today;
  QString SortKey;
  std::vector<FeedSource> Sources;
  bool IsPageRead = false;
};

// NAME|KIND|URL or NAME|KIND|URL|CC,CC
std::optional<FeedSource> source_from(const QString& Text) {
  // Empty parts are kept: NAME||URL has three parts and reads as RSS, while NAME|KIND| fails on
  // its empty address.
  const QStringList Parts = Text.split(u'|');
  if (Parts.size() < 3 || Parts.size() > 4 || Parts[0].isEmpty() || Parts[2].isEmpty()) return std::nullopt;
  QStringList Countries;
  // The codes gb,,fr become GB and FR; without a fourth part the list stays empty.
  if (Parts.size() == 4)
    for (const QString& C : Parts[3].split(u',', Qt::SkipEmptyParts)) Countries.append(C.toUpper());
  return FeedSource({.Name = Parts[0], .Urls = {Parts[2]}, .Kind = Parts[1].isEmpty() ? fund_feed::SOURCE_RSS : Parts[1],
                     .Countries = Countries});
}

// Returns nothing for a line it cannot use. Some cases write a reason to Err first; run adds the
// usage text in every case.
std::optional<Options> parse(const QStringList& Arguments, QTextStream& Err) {
  Options O;
  if (Arguments.isEmpty() || (Arguments[0] != u"list" && Arguments[0] != u"add")) return std::nullopt;
  O.Command = Arguments[0];
  for (qsizetype I = 1; I < Arguments.size(); ++I) {
    const QString& A = Arguments[I];
    auto value = [&]() -> std::optional<QString> {
      if (I + 1 >= Arguments.size()) return std::nullopt;
      return Arguments[++I];
    };
    if (A == u"--country") {
      const auto V = value();
      if (!V) return std::nullopt;
      O.Country = *V;
    } else if (A == u"--today") {
      const auto V = value();
      if (!V) return std::nullopt;
      O.Today = dates::parse_iso_date(*V);
      if (!O.Today) {
        Err << "\"" << *V << "\" is not a date; write it as YYYY-MM-DD.\n";
        return std::nullopt;
      }
    } else if (A == u"--sort") {
      const auto V = value();
      if (!V) return std::nullopt;
      O.SortKey = *V;
    } else if (A == u"--source") {
      const auto V = value();
      // A missing value and a badly written one both leave S empty and so share one message.
      const std::optional<FeedSource> S = V ? source_from(*V) : std::nullopt;
      if (!S) {
        Err << "A --source is written NAME|KIND|URL or NAME|KIND|URL|CC,CC.\n";
        return std::nullopt;
      }
      // Repeated sources add up, while a repeated --country, --today or --sort keeps its last
      // value.
      O.Sources.push_back(*S);
    } else if (A == u"--read-page") {
      O.IsPageRead = true;
    } else if (A.startsWith(u"--")) {
      Err << "Unknown option " << A << ".\n";
      return std::nullopt;
    } else if (O.Command == u"add") {
      O.FundIds.append(A);
    } else {
      return std::nullopt;
    }
  }
  if (O.Command == u"add" && O.FundIds.isEmpty()) return std::nullopt;
  return O;
}

Fetch network_fetch() {
  return [](const QString& Url) -> FetchResult { return fund_scrape::fetch_page(Url); };
}

// The country the Funders screen would use without asking the network.
QString stored_country(QTextStream& Err) {
  // Without a stored profile this stays empty, and resolve_country has only the locale's territory
  // and region to go by.
  QString ProfileCountry;
  if (const auto Profile =
          NGOProfileRepository().get_by_organization(QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)))
    ProfileCountry = Profile->Country;
  LocaleService Locale;
  const ResolvedCountry Country =
      funder_match::resolve_country(ProfileCountry, Locale.territory(), Locale.region_source());
  if (Country.IsKnown()) Err << "Country: " << Country.CountryName() << " (" << Country.Source() << ")\n";
  return Country.TerritoryCode();
}

// The shipped list merged with what the given sources list now.
std::vector<FundCall> all_funds(const Options& O, QTextStream& Err) {
  std::vector<FundCall> Feed;
  if (!O.Sources.empty()) {
    // A failed source or a missing connection is reported but does not end the run: whatever
    // Result.Funds holds is still merged with the catalog.
    const FeedResult Result = fund_feed::fetch_feed_funds(O.Sources, network_fetch(), O.Today);
    for (const QString& Name : Result.FailedSources) Err << "The listing \"" << Name << "\" could not be read.\n";
    if (Result.IsOffline) Err << "This computer seems to be offline; only the shipped calls are listed.\n";
    Feed = Result.Funds;
  }
  return funder_match::merge_fund_lists(fund_catalog::catalog(), Feed);
}

int list(const Options& O, QTextStream& Out, QTextStream& Err) {
  // A country on the command line wins and skips the lookup in profile and locale.
  const QString Code = O.Country.isEmpty() ? stored_country(Err) : O.Country;
  if (Code.isEmpty()) {
    Err << "No country is known: pass --country CC, or set the country on the organisation profile.\n";
    return 1;
  }
  const std::vector<FundCall> Funds = funder_match::funds_for_country(Code, all_funds(O, Err), O.Today);
  // sort_funds orders intake rows, not calls, so the funds are wrapped by ensure_fund_calls before
  // they are sorted.
  const std::vector<FundIntake> Rows = funder_match::sort_funds(
      funder_match::ensure_fund_calls(Funds, std::nullopt, QString(), nullptr, false), O.SortKey);
  json_text::Json Records = json_text::Json::array();
  for (const FundIntake& Row : Rows) Records.push_back(Row.Record);
  Out << json_text::dumps_q(Records, json_text::Layout::indented(2).with_ensure_ascii(false)) << "\n";
  return 0;
}

int add(const Options& O, QTextStream& Out, QTextStream& Err) {
  const std::vector<FundCall> All = all_funds(O, Err);
  std::vector<FundCall> Chosen;
  // Every id is looked up before a page is read or ensure_fund_calls runs, so one unknown id ends
  // the command with nothing begun.
  for (const QString& Id : O.FundIds) {
    const auto It = std::find_if(All.begin(), All.end(), [&](const FundCall& F) { return F.Id() == Id; });
    if (It == All.end()) {
      Err << "No fund has the id \"" << Id << "\"; run \"funds list\" to see the ids.\n";
      return 2;
    }
    Chosen.push_back(*It);
  }
  std::map<QString, json_text::Json> Records;
  if (O.IsPageRead) {
    for (const FundCall& Fund : Chosen) {
      try {
        // The right side is evaluated before the map entry is made, so a page that throws leaves
        // no empty record behind. The loop goes on, and the fund still reaches ensure_fund_calls
        // without a record from its page.
        Records[Fund.Id()] = funder_match::merged_record(Fund, fund_scrape::scrape_fund(Fund, network_fetch()));
      } catch (const FundPageError& E) {
        Err << "The call page of \"" << Fund.Id() << "\" could not be read (" << E.Reason << ").\n";
      } catch (const std::exception&) {
        Err << "The call page of \"" << Fund.Id() << "\" could not be read (unreadable).\n";
      }
    }
  }
  const std::vector<FundIntake> Rows =
      funder_match::ensure_fund_calls(Chosen, Records, QString(), nullptr, true, O.IsPageRead);
  for (const FundIntake& Row : Rows) {
    // A missing id means "none" whatever WasCreated says. A row prints as "<fund id> 12 created",
    // "<fund id> 12 existing" or "<fund id> - none".
    const QString State = !Row.GrantCallId ? QStringLiteral("none") : Row.WasCreated ? QStringLiteral("created")
                                                                                      : QStringLiteral("existing");
    Out << Row.Fund.Id() << ' ' << (Row.GrantCallId ? QString::number(*Row.GrantCallId) : QStringLiteral("-")) << ' '
        << State << "\n";
  }
  return 0;
}

}  // namespace

int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err) {
  const std::optional<Options> O = parse(Arguments, Err);
  if (!O) {
    Err << USAGE;
    return 2;
  }
  // Exceptions from list and add become status 1 here; the statuses they return themselves, such
  // as 2 for an unknown id, pass through unchanged.
  try {
    return O->Command == u"list" ? list(*O, Out, Err) : add(*O, Out, Err);
  } catch (const std::exception& E) {
    Err << "The funds could not be listed or saved: " << QString::fromUtf8(E.what())
        << ". Check that the data folder can be written, then try again.\n";
    return 1;
  }
}

}  // namespace qz::funds_tool
