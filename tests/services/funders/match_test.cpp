// The shipped catalogue, the country, the open funds for it and the drafts made from funds.
#include "repositories/grant_call_repository.h"
#include "services/funders/catalog.h"
#include "services/funders/match.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "utils/text.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace funder_match;
using json_text::Json;

FundCall row(const QString& Id, const QString& Name, const QStringList& Countries, const QString& Deadline = {},
             const QString& Kind = QStringLiteral("grant")) {
  return FundCall({.Id = Id, .FundName = Name, .FunderName = QStringLiteral("Funder"),
                   .DetailUrl = QStringLiteral("https://funder.org/") + Id, .EligibleCountries = Countries, .Kind = Kind,
                   .Summary = QStringLiteral("Summary of ") + Name, .Deadline = Deadline});
}

TEST(FundCatalogTest, ShippedRowsAndRecordValues) {
  const auto& Rows = fund_catalog::catalog();
  ASSERT_EQ(Rows.size(), 4u);
  // Two calls must give the same object, so the reference held in Rows stays the catalogue itself
  // and not a copy of it.
  EXPECT_EQ(&fund_catalog::catalog(), &Rows);
  EXPECT_EQ(Rows[0].Id(), QStringLiteral("social-startups-programme"));
  EXPECT_EQ(Rows[1].Id(), QStringLiteral("awards-for-all-england"));
  EXPECT_TRUE(Rows[2].Id().endsWith(u"-2027"));
  EXPECT_TRUE(Rows[2].FundName().endsWith(u" 2027"));
  EXPECT_EQ(Rows[3].Id(), QStringLiteral("d-prize-2026"));
  EXPECT_EQ((std::vector<bool>{Rows[0].IsGlobal(), Rows[1].IsGlobal(), Rows[2].IsGlobal(), Rows[3].IsGlobal()}),
            (std::vector<bool>{false, false, true, true}));
  // QString compares null and empty as equal, so this accepts either form of "no date".
  EXPECT_EQ(Rows[1].OpenedOn(), QString());
  EXPECT_EQ(Rows[1].Deadline(), QString());
  EXPECT_EQ(Rows[2].DurationDays(), 42);
  // A missing duration is an empty optional, which is different from a duration of 0.
  EXPECT_FALSE(Rows[3].DurationDays().has_value());
  for (const FundCall& F : Rows) {
    EXPECT_FALSE(F.IsFromFeed());
    EXPECT_TRUE(F.DetailUrl().startsWith(u"https://"));
  }

  const FundCall Bare = row(QStringLiteral("a"), QStringLiteral("A"), {QStringLiteral("KE")});
  EXPECT_FALSE(Bare.IsFromFeed());
  EXPECT_FALSE(Bare.IsGlobal());
  EXPECT_FALSE(Bare.DurationDays().has_value());
  // One "*" among the countries is enough to make a fund global, even beside a named country. An
  // empty list does not mean everywhere.
  EXPECT_TRUE(row(QStringLiteral("a"), QStringLiteral("A"), {QStringLiteral("KE"), QStringLiteral("*")}).IsGlobal());
  EXPECT_FALSE(row(QStringLiteral("a"), QStringLiteral("A"), {}).IsGlobal());
  // Same is a copy of the fields, so the changes below leave Bare as it was. A fund rebuilt from
  // unchanged fields must be equal and have the same hash, or it could not be found again in a
  // hash container.
  FundCall::Fields Same = Bare.fields();
  EXPECT_EQ(FundCall(Same), Bare);
  EXPECT_EQ(qHash(FundCall(Same)), qHash(Bare));
  Same.ListedOn = QStringLiteral("2026-01-01");
  EXPECT_NE(FundCall(Same), Bare);
  Same.SourceName = QStringLiteral("x");
  EXPECT_TRUE(FundCall(Same).IsFromFeed());
}

TEST(CountryTest, TerritoryCodeForCountry) {
  struct Case {
    // UTF-16 literals carry accents and the curly apostrophe to QString unchanged; the code is
    // plain ASCII and can stay a char pointer.
    const char16_t* Text;
    const char* Code;
  };
  // Codes and short forms count only as the whole text: "UAE" gives AE, but "the uae" gives
  // nothing. Full names are also found inside longer text, on word boundaries, so "kenya-based"
  // matches and "Kenyan" does not. The longer name wins over one inside it: "South Sudan" is SS,
  // not SD. Position does not decide between two names, as "India, Nepal" and "Nepal and India"
  // both give IN. Accents are not folded, so "Turkiye" finds nothing.
  const Case Cases[] = {
      {u"", ""},
      {u"   ", ""},
      {u"gb", "GB"},
      {u"Gb", "GB"},
      {u"us", "US"},
      {u"uk", "GB"},
      {u"ZZ", ""},
      {u"12", ""},
      {u"in", "IN"},
      {u"U.K.", "GB"},
      {u"U.S.A.", "US"},
      {u"UAE", "AE"},
      {u"GREAT Britain", "GB"},
      {u"the uae", ""},
      {u"GBR", ""},
      {u"UNITED KINGDOM.", "GB"},
      {u"United  Kingdom", "GB"},
      {u"St. Lucia", "LC"},
      {u"st lucia", "LC"},
      {u"Saint Lucia", ""},
      {u"Türkiye", "TR"},
      {u"Turkiye", ""},
      {u"Côte d’Ivoire", "CI"},
      {u"Cote d'Ivoire", ""},
      {u"Projects in Papua New Guinea", "PG"},
      {u"Projects in Equatorial Guinea", "GQ"},
      {u"Nigeria and Niger", "NG"},
      {u"South Sudan", "SS"},
      {u"Sudan", "SD"},
      {u"American Samoa", "AS"},
      {u"Samoa", "WS"},
      {u"India, Nepal", "IN"},
      {u"Nepal and India", "IN"},
      {u"Iran/Iraq", "IR"},
      {u"Kenya (East Africa)", "KE"},
      {u"kenya-based", "KE"},
      {u"Kenyan", ""},
      {u"Northern Ireland", "IE"},
      {u"Congo", ""},
      {u"Hong Kong", ""},
      {u"Myanmar", ""},
      {u"Worldwide", ""},
      {u"eu", "EU"},
      {u"Funding for European Union members", "EU"},
      {u"Kosovo", "XK"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(territory_code_for_country(QString::fromUtf16(C.Text)).toStdString(), C.Code) << QString::fromUtf16(C.Text).toStdString();
  // The reverse lookup trims and ignores case, and gives an empty name for an unknown code.
  EXPECT_EQ(country_name_for_territory(QStringLiteral(" IN ")), QStringLiteral("India"));
  EXPECT_EQ(country_name_for_territory(QStringLiteral("gb")), QStringLiteral("United Kingdom"));
  EXPECT_EQ(country_name_for_territory(QStringLiteral("XX")), QString());
  EXPECT_EQ(country_name_for_territory(QString()), QString());
}

TEST(CountryTest, NeedsNetworkAndResolve) {
  // The network is asked only when the profile country is blank and the region source is exactly
  // "default". Capitals or a leading space in that word already rule it out.
  EXPECT_TRUE(needs_network_country(QStringLiteral("  "), QStringLiteral("default")));
  for (const char* Source : {"Default", " default", "user", "detected", ""})
    EXPECT_FALSE(needs_network_country(QString(), QString::fromLatin1(Source))) << Source;
  EXPECT_FALSE(needs_network_country(QStringLiteral("Kenya"), QStringLiteral("default")));

  struct Case {
    const char* Name;
    QString Profile, Settings, Region;
    // Three states matter here: nullopt means that the network was not asked, an empty string that
    // it was asked and gave nothing, and other text is the code it gave.
    std::optional<QString> Detected;
    ResolvedCountry::Fields Expected;
  };
  const QString US = QStringLiteral("US");
  const QString Default = QStringLiteral("default");
  const QString UnitedStates = QStringLiteral("United States");
  // The profile wins even when its country is unknown; its text is then kept with an empty code.
  // Next come settings whose region source is not "default", then the network, then the default
  // settings. The last flag is true only where the network was asked and gave an empty string;
  // blanks or an unknown code such as "ZZ" leave it false.
  const Case Cases[] = {
      {"profile code", QStringLiteral("usa"), US, Default, QStringLiteral("KE"), {UnitedStates, US, SOURCE_PROFILE, false}},
      {"profile unknown", QStringLiteral("Atlantis"), US, QStringLiteral("user"), QStringLiteral("KE"),
       {QStringLiteral("Atlantis"), QString(), SOURCE_PROFILE, false}},
      {"stored settings win", QString(), QStringLiteral(" in "), QStringLiteral("user"), QStringLiteral("KE"),
       {QStringLiteral("India"), QStringLiteral("IN"), SOURCE_SETTINGS, false}},
      {"network", QString(), US, Default, QStringLiteral("KE"), {QStringLiteral("Kenya"), QStringLiteral("KE"), SOURCE_NETWORK, false}},
      {"network empty", QString(), US, Default, QString(), {UnitedStates, US, SOURCE_SETTINGS, true}},
      {"network not asked", QString(), US, Default, std::nullopt, {UnitedStates, US, SOURCE_SETTINGS, false}},
      {"network unknown code", QString(), US, Default, QStringLiteral("ZZ"), {UnitedStates, US, SOURCE_SETTINGS, false}},
      {"network blank code", QString(), US, Default, QStringLiteral("  "), {UnitedStates, US, SOURCE_SETTINGS, false}},
      {"nothing, network empty", QString(), QString(), Default, QString(), {QString(), QString(), QString(), true}},
      {"nothing", QString(), QStringLiteral("XX"), Default, std::nullopt, {QString(), QString(), QString(), false}},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(resolve_country(C.Profile, C.Settings, C.Region, C.Detected), ResolvedCountry(C.Expected)) << C.Name;
  EXPECT_FALSE(ResolvedCountry().IsKnown());
  // A default-made value and one made from empty fields must be interchangeable, in comparison as
  // well as in hashing.
  EXPECT_EQ(ResolvedCountry(), ResolvedCountry(ResolvedCountry::Fields{}));
  EXPECT_EQ(qHash(ResolvedCountry()), qHash(ResolvedCountry(ResolvedCountry::Fields{})));
}

TEST(CountryTest, FormatCallDate) {
  struct Case {
    const char* Iso;
    const char* Shown;
  };
  // Full ISO dates are read with dashes, without them, or as a week date: 2026-W50-1 is the Monday
  // of week 50, 7 December. A missing day, a missing leading zero, a time part, outer blanks or an
  // impossible day such as 30 February give an empty text.
  const Case Cases[] = {{"2026-12-14", "14 Dec 2026"}, {"20261214", "14 Dec 2026"}, {"2027-01-05", "5 Jan 2027"},
                        {"2026-W50-1", "7 Dec 2026"},  {"", ""},                    {"14 Dec 2026", ""},
                        {"2026-12", ""},               {"2026-1-5", ""},            {"2026-02-30", ""},
                        {"2026-12-14T10:00", ""},      {" 2026-12-14", ""},         {"2026-12-14 ", ""}};
  for (const Case& C : Cases) EXPECT_EQ(format_call_date(QString::fromLatin1(C.Iso)).toStdString(), C.Shown) << C.Iso;
  // The same digits are accepted as text above, but a JSON number is not a date.
  EXPECT_EQ(format_call_date(Json(20261214)), QString());
}

TEST(OpenFundsTest, CountryFilterMergeAndRecords) {
  const QDate Today(2026, 12, 14);
  // The deadlines lie around Today: Zeta closes on the day itself and is still open, Passed closed
  // the day before and is left out, and "next spring" cannot be read as a date and so does not
  // close the fund.
  const std::vector<FundCall> Rows{
      row(QStringLiteral("w"), QStringLiteral("Alpha"), {QStringLiteral("*"), QStringLiteral("IN")}),
      row(QStringLiteral("z"), QStringLiteral("Zeta"), {QStringLiteral("GB")}, QStringLiteral("2026-12-14")),
      row(QStringLiteral("p"), QStringLiteral("Passed"), {QStringLiteral("GB")}, QStringLiteral("2026-12-13")),
      row(QStringLiteral("s"), QStringLiteral("beta"), {QStringLiteral("GB")}, QStringLiteral("next spring")),
  };
  auto ids = [](const std::vector<FundCall>& Funds) {
    QStringList Out;
    for (const FundCall& F : Funds) Out << F.Id();
    return Out.join(u',').toStdString();
  };
  // Funds that name the country come before global ones, so Alpha is last despite its name. Within
  // a group the order ignores case: "beta" comes before "Zeta", although a capital Z sorts before
  // a small b by character code.
  EXPECT_EQ(ids(funds_for_country(QStringLiteral(" gb "), Rows, Today)), "s,z,w");
  EXPECT_EQ(ids(funds_for_country(QStringLiteral("IN"), Rows, Today)), "w");
  // Without a country there is no list at all, not even the global funds.
  EXPECT_EQ(ids(funds_for_country(QStringLiteral(" "), Rows, Today)), "");
  EXPECT_EQ(ids(funds_for_country(QStringLiteral("GB"), std::vector<FundCall>{}, Today)), "");
  // nullopt stands for the shipped catalogue, whereas the empty vector above means that there are
  // no funds to choose from. The first fund listed has no deadline and stays open.
  EXPECT_EQ(ids(funds_for_country(QStringLiteral("GB"), std::nullopt, QDate(2026, 12, 7))),
            "awards-for-all-england,civic-research-residency-2027");

  const std::vector<FundCall> Shipped{row(QStringLiteral("c"), QStringLiteral("Community Fund 2027"), {QStringLiteral("GB")})};
  // Shipped rows win over feed rows, by id or by name without its year. "Community Fund" falls to
  // the shipped "Community Fund 2027", and the second "c" to the equal id. Feed rows are also
  // compared with each other: "Call 2026-2027" and "Call 2026/27" come to the same name, so only
  // f4 stays.
  const std::vector<FundCall> Feed{
      row(QStringLiteral("f1"), QStringLiteral("Community Fund"), {QStringLiteral("GB")}),
      row(QStringLiteral("c"), QStringLiteral("Other name"), {QStringLiteral("GB")}),
      row(QStringLiteral("f2"), QStringLiteral("2027"), {QStringLiteral("GB")}),
      row(QStringLiteral("f3"), QStringLiteral("!!!"), {QStringLiteral("GB")}),
      row(QStringLiteral("f4"), QStringLiteral("Call 2026-2027"), {QStringLiteral("GB")}),
      row(QStringLiteral("f5"), QStringLiteral("Call 2026/27"), {QStringLiteral("GB")}),
      row(QStringLiteral("f6"), QStringLiteral("Fund 1850"), {QStringLiteral("GB")}),
  };
  EXPECT_EQ(ids(merge_fund_lists(Shipped, Feed)), "c,f2,f4,f6");
  EXPECT_EQ(detail::name_key(QStringLiteral("Agenda 2030")), QStringLiteral("agenda"));

  const FundCall Residency = fund_catalog::catalog()[2];
  const Json Record = catalog_record(Residency);
  ASSERT_EQ(Record.size(), 20u);
  // "duration_days" would sort before "fund_id", so this also shows that Json keeps the order in
  // which keys were added.
  EXPECT_EQ(Record.begin().key(), "fund_id");
  EXPECT_EQ(Record["duration_days"], 42);
  EXPECT_EQ(merged_record(Residency), Record);
  // Blank text and empty lists count as nothing found, so they must not wipe out catalogue values.
  EXPECT_EQ(merged_record(Residency, Json{{"funding", ""}, {"deadline", ""}, {"required_documents", Json::array()}}), Record);
  // A scraped 0 is a real value and replaces the 42 days, unlike the blanks above. The fund's name
  // is different: it stays the catalogue's own, whatever the page says.
  Json Scraped{{"duration_days", 0}, {"funding", "$5"}, {"fund_name", "Other"}, {"required_documents", {"Budget"}},
               {"source_kind", "html"}};
  const Json Merged = merged_record(Residency, Scraped);
  EXPECT_EQ(Merged["duration_days"], 0);
  EXPECT_EQ(Merged["funding"], "$5");
  EXPECT_EQ(Merged["fund_name"], Record["fund_name"]);
  // Changing the input afterwards must not reach the merged record, which holds its own copy of
  // the list.
  Scraped["required_documents"].push_back("CV");
  EXPECT_EQ(Merged["required_documents"], (Json{"Budget"}));
}

TEST(OpenFundsTest, SortKeys) {
  // Id and name are the same here, so the results below can be read by name. The record is given
  // freely and need not agree with the fund.
  auto intake = [](const QString& Name, Json Record) {
    return FundIntake{row(Name, Name, {QStringLiteral("GB")}), std::move(Record), std::nullopt, false};
  };
  // The input order is b, a, c, d, which no sort below returns, so a sort that did nothing would
  // be noticed. Row d has a null record, to show that missing keys do no harm.
  const std::vector<FundIntake> Rows{
      intake(QStringLiteral("b"), Json{{"deadline", "2026-12-06"}, {"opened_on", "2026-11-01"}, {"duration_days", 42}}),
      intake(QStringLiteral("a"), Json{{"deadline", ""}, {"listed_on", "2026-12-01"}, {"duration_days", nullptr}}),
      intake(QStringLiteral("c"), Json{{"deadline", "2026-11-30"}, {"duration_days", 730}}),
      intake(QStringLiteral("d"), Json()),
  };
  auto order = [&](const char* Key) {
    QStringList Out;
    for (const FundIntake& R : sort_funds(Rows, QString::fromLatin1(Key))) Out << R.Fund.FundName();
    return Out.join(u',').toStdString();
  };
  // The earliest deadline comes first: 30 November, then 6 December. Rows without one follow by
  // name.
  EXPECT_EQ(order("deadline"), "c,b,a,d");
  // The newest comes first. Row a has no opening date, so its listing date of 1 December is used,
  // and that is later than b's 1 November.
  EXPECT_EQ(order("opened"), "a,b,c,d");
  EXPECT_EQ(order(""), "a,b,c,d");
  EXPECT_EQ(order("size"), "a,b,c,d");
  // The shortest comes first, 42 days before 730. A null duration and a missing one both go to the
  // end.
  EXPECT_EQ(order("duration"), "b,c,a,d");
  EXPECT_EQ(order("fund"), "a,b,c,d");
  EXPECT_EQ(order("all"), "a,b,c,d");
}

class DraftCallsTest : public test::TempDirTest {
 protected:
  // The database lies in the test's temporary folder. The base class is built before this member,
  // so path() can already be used here.
  GrantCallRepository Repo{path(QStringLiteral("proposals.db"))};
  // Stores a call that is there before the funds are linked and returns its id, so that tests can
  // tell a reused call from a new one.
  std::int64_t existing(const QString& Title, const QString& Organization = QStringLiteral("default")) {
    GrantCall Call;
    Call.Title = Title;
    Call.OrganizationId = Organization;
    return Repo.save(Call);
  }
};

TEST_F(DraftCallsTest, LinksCreatesAndReusesCalls) {
  // Two stored calls fit the fund's name. The first has other capitals and outer blanks, so it is
  // found only if both are ignored, and it must be chosen over the exact title saved after it.
  const std::int64_t First = existing(QStringLiteral("  community fund  "));
  existing(QStringLiteral("Community Fund"));
  const FundCall Community = row(QStringLiteral("c"), QStringLiteral("Community Fund"), {QStringLiteral("GB")});
  const FundCall Dated = row(QStringLiteral("d"), QStringLiteral("Community Fund 2027"), {QStringLiteral("GB")});

  // The final false forbids creating calls: existing ones are linked and the rest stay without an
  // id. The year counts here, unlike in merge_fund_lists, so "Community Fund 2027" does not link
  // to "Community Fund".
  const auto ReadOnly = ensure_fund_calls({Community, Dated}, std::nullopt, QString(), &Repo, false);
  EXPECT_EQ(ReadOnly[0].GrantCallId, First);
  EXPECT_FALSE(ReadOnly[0].WasCreated);
  EXPECT_FALSE(ReadOnly[1].GrantCallId.has_value());

  // The page is required by default: without a read page nothing is made.
  EXPECT_FALSE(ensure_fund_calls({Dated}, std::nullopt, QString(), &Repo)[0].GrantCallId.has_value());
  // The last two arguments allow creation and drop the need for a read page. The same fund is
  // passed twice: the first entry makes the call, and the second must find it and not make
  // another.
  const auto Made = ensure_fund_calls({Dated, Dated}, std::map<QString, Json>{{QStringLiteral("d"), Json::object()}}, QString(),
                                      &Repo, true, false);
  ASSERT_TRUE(Made[0].GrantCallId.has_value());
  EXPECT_TRUE(Made[0].WasCreated);
  EXPECT_EQ(Made[1].GrantCallId, Made[0].GrantCallId);
  EXPECT_FALSE(Made[1].WasCreated);
  // The empty scraped object adds nothing, so the record is the catalogue's own.
  EXPECT_EQ(Made[0].Record, catalog_record(Dated));

  const std::optional<GrantCall> Saved = Repo.get_by_id(*Made[0].GrantCallId);
  ASSERT_TRUE(Saved.has_value());
  // The summary and the source address are joined by a blank line. The record has no requirements,
  // so the key points fall back to a fixed hint, and the kind serves as the only focus area.
  EXPECT_EQ(Saved->Description, QStringLiteral("Summary of Community Fund 2027\n\nSource: https://funder.org/d"));
  EXPECT_EQ(Saved->KeyPoints, QStringLiteral("Open the call page to confirm the current requirements."));
  EXPECT_EQ(Saved->FocusAreas, QStringList{QStringLiteral("Grant")});
  EXPECT_EQ(Saved->Status, QStringLiteral("draft"));
  // The empty organization passed above is stored as "default".
  EXPECT_EQ(Saved->OrganizationId, QStringLiteral("default"));
  EXPECT_FALSE(Saved->Deadline.has_value());
}

TEST(DraftCallTest, GrantCallFromRecord) {
  const FundCall Fund = row(QStringLiteral("x"), QStringLiteral("X"), {QStringLiteral("GB")}, QString(), QStringLiteral("fellowship"));
  Json Record = catalog_record(Fund);
  Record["eligibility"] = "Registered NGOs";
  Record["required_documents"] = {"Budget", "CV"};
  // The blank entry and the second "Health" are to be dropped. "fellowship" is also the fund's
  // kind, so it must appear once, and first, though the list starts with "Health".
  Record["focus_areas"] = {"Health", "", "fellowship", "Health"};
  Record["deadline"] = "2026-12-14";
  Record["funding"] = "  $5,000  ";
  // This address differs from the fund's own DetailUrl, so the test can tell which of the two ends
  // up in the description.
  Record["source_url"] = "https://official.org/call";
  Record["description"] = std::string(12000, 'd');
  const GrantCall Call = detail::grant_call_from_record(Fund, Record, QStringLiteral("org"));
  // Eligibility comes first, then the documents on one line, separated by semicolons.
  EXPECT_EQ(Call.KeyPoints, QStringLiteral("Registered NGOs\nDocuments to include: Budget; CV"));
  EXPECT_EQ(Call.FocusAreas, (QStringList{QStringLiteral("fellowship"), QStringLiteral("Health")}));
  EXPECT_EQ(Call.Deadline, QDate(2026, 12, 14));
  EXPECT_EQ(Call.MaxFunding, QStringLiteral("$5,000"));
  const QString Line = QStringLiteral("\n\nSource: https://official.org/call");
  // The limit of 9000 code points includes the source line. That line takes 35, so 8965 remain for
  // the text before it: the long description is cut and the address stays whole.
  EXPECT_EQ(text::code_point_length(Call.Description), 9000);
  EXPECT_TRUE(Call.Description.endsWith(Line));
  EXPECT_EQ(Call.OrganizationId, QStringLiteral("org"));

  // These 3000 characters alone exceed the limit of 2000 for key points. The deadline "soon"
  // cannot be read, so the call is still made, but without a date.
  Record["requirements"] = std::string(3000, 'r');
  Record["deadline"] = "soon";
  const GrantCall Long = detail::grant_call_from_record(Fund, Record, QStringLiteral("org"));
  EXPECT_EQ(text::code_point_length(Long.KeyPoints), 2000);
  EXPECT_FALSE(Long.Deadline.has_value());

  const FundCall NoAddress({.Id = QStringLiteral("n"), .FundName = QStringLiteral("N"), .FunderName = QString(), .DetailUrl = QString(),
                            .EligibleCountries = {}, .Kind = QStringLiteral("grant"), .Summary = QString()});
  // With neither summary nor address the description stays empty, without a lone "Source:" label.
  EXPECT_EQ(detail::grant_call_from_record(NoAddress, catalog_record(NoAddress), QStringLiteral("o")).Description, QString());
}

}  // namespace
}  // namespace qz
