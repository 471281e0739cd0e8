// The section source registry and the organisation outline.
#include <gtest/gtest.h>

#include "services/import/plan/section_map.h"
#include "utils/json_text.h"

namespace qz {
namespace {

using namespace import_section_map;

QString qs(const char* S) { return QString::fromUtf8(S); }
QStringList ql(std::initializer_list<const char*> Items) {
  QStringList L;
  for (const char* I : Items) L << qs(I);
  return L;
}

TEST(SectionRegistry, RowsFieldsAndCorePack) {
  const auto& Rows = SECTION_SOURCE_MAP();
  // The exact size must be changed together with the registry. The code below also relies on the
  // order, with the catch-all row for unmatched headings at the end.
  ASSERT_EQ(Rows.size(), 23u);
  EXPECT_EQ(Rows.front().Key, qs("cover page"));
  EXPECT_EQ(Rows.back().Key, qs(UNMATCHED_KEY));
  EXPECT_EQ(Rows.back().Label, qs("Section"));
  int Template = 0, Derived = 0;
  QStringList Fields;
  for (const RegistryRow& Row : Rows) {
    // Each comparison adds 0 or 1, so the sums count the rows with that fill and that trust.
    Template += Row.Fill == QLatin1String(FILL_TEMPLATE);
    Derived += Row.Trust == QLatin1String(TRUST_DERIVED);
    // Fields shared by several rows are gathered repeatedly here, and removeDuplicates then leaves
    // the 44 distinct names.
    Fields << Row.all_fields();
  }
  Fields.removeDuplicates();
  EXPECT_EQ(Template, 9);
  EXPECT_EQ(Derived, 5);
  EXPECT_EQ(Fields.size(), 44);
  // The core pack is the same list as the informing fields of the catch-all row, so a change to
  // one has to show in the other.
  EXPECT_EQ(CORE_PACK_FIELDS(), Rows.back().Informing);
  EXPECT_EQ(CORE_PACK_FIELDS().size(), 8);
  EXPECT_EQ(registry_row(qs("legal status"))->all_fields(),
            ql({"RegistrationNumber", "LegalCertificates", "RegistrationType", "RegistrationDate", "DarpanId", "NGOName"}));
  EXPECT_EQ(registry_row(qs("timeline"))->all_fields().size(), 5);
  EXPECT_EQ(registry_row(qs("team"))->all_fields(), ql({"TeamMembers"}));
  // Required fields come first and a repeated name is listed once: required A with informing B, A
  // gives A, B.
  EXPECT_EQ((RegistryRow{qs("k"), qs("K"), qs("ai"), qs("direct"), {QString(qs("A"))}, ql({"B", "A"})}.all_fields()),
            ql({"A", "B"}));
  // One requirement may name alternatives, any of which satisfies it. The label joins them with
  // "or", and a single field is its own label.
  EXPECT_EQ(required_label(registry_row(qs("geographic coverage"))->Required[0]), qs("State or Districts"));
  EXPECT_EQ(required_label(registry_row(qs("track record"))->Required[0]),
            qs("FundingHistory or ImpactMetrics or SuccessStories"));
  EXPECT_EQ(required_label(registry_row(qs("team"))->Required[0]), qs("TeamMembers"));
}

TEST(SectionRegistry, AliasPairs) {
  const auto Pairs = all_keys_and_aliases();
  ASSERT_EQ(Pairs.size(), 224u);
  using P = std::pair<QString, QString>;
  // The pairs follow registry order, and each key appears first as a name for itself, ahead of its
  // aliases.
  EXPECT_EQ(std::vector<P>(Pairs.begin(), Pairs.begin() + 4),
            (std::vector<P>{{qs("cover page"), qs("cover page")}, {qs("cover page"), qs("cover")},
                            {qs("cover page"), qs("title page")}, {qs("cover page"), qs("front page")}}));
  EXPECT_EQ(Pairs.back(), P(qs("sustainability"), qs("sustainability and scale")));
  QStringList Me;
  for (const auto& [Key, Name] : Pairs) {
    // The catch-all row must not offer a name, or a heading could match it as if it were a real
    // section.
    EXPECT_NE(Key, qs(UNMATCHED_KEY));
    if (Key == QLatin1String("m&e")) Me << Name;
  }
  ASSERT_EQ(Me.size(), 23);
  // The key has 23 names; mid(0, 2) checks the first two and mid(18) the last five.
  EXPECT_EQ(Me.mid(0, 2), ql({"m&e", "monitoring & evaluation"}));
  EXPECT_EQ(Me.mid(18), ql({"monitoring & evaluation plan", "monitoring plan", "m&e plan & indicators", "indicators",
                            "results & indicators"}));
  const auto Has = [&Pairs](const char* Key, const char* Name) {
    return std::find(Pairs.begin(), Pairs.end(), P(qs(Key), qs(Name))) != Pairs.end();
  };
  EXPECT_TRUE(Has("legal status", "legal status registration"));
  EXPECT_TRUE(Has("donor details", "donor grant details"));
  // One alias may belong to two keys, so a search by name alone can find more than one row.
  EXPECT_TRUE(Has("executive summary", "project summary"));
  EXPECT_TRUE(Has("project overview", "project summary"));
}

NGOProfile profile() {
  NGOProfile P;
  // Clearing the registration type keeps it out of the facts. The exact comparison of AllFacts at
  // the end of the file depends on this.
  P.RegistrationType.clear();
  return P;
}

TEST(OrgOutline, DisplayTextsOfEveryKindOfField) {
  NGOProfile P = profile();
  P.Id = 7;
  P.RegistrationDate = QDate(2024, 3, 5);
  P.IsAspirationalDistrict = true;
  // A member without a role is shown by name alone, and one without a name is dropped even though
  // a role is given.
  P.TeamMembers = {{qs("X"), qs("Director")}, {qs("Y")}, {QString(), qs("Driver")}};
  // Metrics keep their colon when one side is empty, unlike milestones, where a missing year
  // removes it.
  P.ImpactMetrics = {{QString(), qs("1200")}, {qs("Schools"), QString()}};
  P.FundingHistory = {{qs("2021"), QString(), qs("5 lakh"), qs("Health")}};
  P.LegalCertificates = {{qs("PAN")}, {qs("12A"), qs("ABC123")}, {QString(), qs("N9")}, {}};
  P.AuditReports = {{QString()}, {qs("2022-23")}};
  // The story is 300 characters long so that the cut at 240 can be checked below.
  P.SuccessStories = {{QString(), QString(300, u's')}};
  P.Milestones = {{QString(), qs("Founded")}, {qs("2019"), qs("Grew")}};
  P.AIPreferences.ProofPoints = {{qs("Reach"), qs("40%")}};
  P.AIPreferences.Programmes = {{qs("Read"), qs("Libraries")}};
  // List entries are trimmed, and entries of spaces only are dropped instead of leaving an empty
  // place between separators.
  P.Districts = ql({" Pune ", "  ", "Nashik"});
  GrantCall G;
  G.Id = 3;
  G.Deadline = QDate(2024, 11, 10);
  G.RequiredDocuments = ql({"PAN", "   ", "12A"});
  ProposalBudget B;
  B.TotalAmount = Money::from_double(1234567.5);
  // A line needs a name but not an amount: "Rent" at zero is shown as "Rent: 0", while the unnamed
  // line with 5 is left out.
  for (const auto& [Name, Amount] : std::vector<std::pair<QString, double>>{{qs("Rent"), 0.0}, {QString(), 5.0}, {qs("Staff"), 2.5}}) {
    ProposalBudgetLine Line;
    Line.Name = Name;
    Line.Amount = Money::from_double(Amount);
    B.Lines.push_back(make_line(Line));
  }
  const OrgContext C{P, G, B};
  const std::vector<std::pair<const char*, const char*>> Cases{
      {"RegistrationDate", "5 March 2024"},
      {"GrantCall.Deadline", "10 November 2024"},
      {"IsAspirationalDistrict", "Yes"},
      {"TeamMembers", "X (Director); Y"},
      {"ImpactMetrics", ": 1200; Schools:"},
      {"FundingHistory", "2021 5 lakh Health"},
      {"LegalCertificates", "PAN; 12A No. ABC123; No. N9"},
      {"AuditReports", "Audit report 2022-23"},
      {"Milestones", "Founded; 2019: Grew"},
      {"ProofPoints", "Reach (40%)"},
      {"FlagshipProgrammes", "Read: Libraries"},
      {"Districts", "Pune; Nashik"},
      {"GrantCall.RequiredDocuments", "PAN; 12A"},
      {"Budget.TotalAmount", "1,234,568"},
      {"Budget.Lines", "Rent: 0; Staff: 2"},
      {"CoverPage", "configured"},
      {"Mission", ""},
      {"GrantCall.Nothing", ""},
      {"Budget.Nothing", ""},
      {"NoSuchField", ""},
  };
  // Unknown names, with or without a prefix, read as empty text and do not fail, so an empty
  // result can also mean a misspelt field.
  for (const auto& [Name, Expected] : Cases) EXPECT_EQ(read_field(C, qs(Name)), qs(Expected)) << Name;
  EXPECT_EQ(read_field(C, qs("SuccessStories")), QString(240, u's'));
  // Halves round to the even neighbour: 2.5 gives 2 and -1234.5 gives -1,234, while 1234567.5
  // above gives 1,234,568. A total of exactly zero reads as empty, but 0.4 reads as "0".
  for (const auto& [Amount, Expected] : std::vector<std::pair<double, const char*>>{
           {0.0, ""}, {150000.0, "150,000"}, {2.5, "2"}, {-1234.5, "-1,234"}, {0.4, "0"}}) {
    ProposalBudget Only;
    Only.TotalAmount = Money::from_double(Amount);
    EXPECT_EQ(read_field(OrgContext{std::nullopt, std::nullopt, Only}, qs("Budget.TotalAmount")), qs(Expected)) << Amount;
  }
  P.IsAspirationalDistrict = false;
  // False reads as empty text, so a "no" is not shown as a value the way "Yes" is.
  EXPECT_EQ(read_field(OrgContext{P}, qs("IsAspirationalDistrict")), QString());
}

TEST(OrgOutline, EmptyContextStillHasEverySection) {
  const OrgOutline O = build_org_outline(OrgContext{});
  EXPECT_TRUE(O.AllFacts.empty());
  EXPECT_TRUE(O.CorePack.empty());
  EXPECT_FALSE(O.NgoProfileId || O.GrantCallId || O.HasGrantCall);
  ASSERT_EQ(O.Sections.size(), 23u);
  for (const auto& [Key, S] : O.Sections) {
    EXPECT_EQ(S.Sufficiency, qs("none")) << Key.toStdString();
    // With nothing held, rows of derived trust list no missing fields and the others must list at
    // least one.
    EXPECT_EQ(S.Missing.isEmpty(), S.Trust == QLatin1String(TRUST_DERIVED)) << Key.toStdString();
  }
  const json_text::Json J = O.to_json();
  EXPECT_TRUE(J["grant_call_id"].is_null());
  EXPECT_EQ(J["sections"].size(), 23u);
  // The JSON keeps registry order; sorted keys would put "about the organisation" first.
  EXPECT_EQ(J["sections"].begin().key(), "cover page");
  EXPECT_EQ(json_text::dumps(J["sections"]["team"]),
            R"({"label": "Team", "fill": "template", "trust": "direct", "facts": {}, "missing": ["TeamMembers"], "sufficiency": "none"})");
}

TEST(OrgOutline, RatingsComeFromEachRowsOwnFacts) {
  NGOProfile P = profile();
  P.NGOName = qs("Asha Trust");
  GrantCall Call;
  Call.MaxFunding = qs("5 lakh");
  const OrgOutline Named = build_org_outline(OrgContext{P, std::nullopt});
  // The letter needs the organisation's name and the donor's name. One of the two gives "partial",
  // and only the absent one is listed.
  EXPECT_EQ(Named.section(qs("cover letter"))->Sufficiency, qs("partial"));
  EXPECT_EQ(Named.section(qs("cover letter"))->Missing, ql({"GrantCall.DonorName"}));
  EXPECT_EQ(Named.NgoName, qs("Asha Trust"));
  EXPECT_EQ(Named.CorePack, (OrgFactMap{{qs("NGOName"), qs("Asha Trust")}}));

  NGOProfile Certified = profile();
  Certified.LegalCertificates = {{qs("PAN")}};
  // One certificate satisfies the requirement for a registration number or a certificate, so the
  // row is full without a number. With neither, both alternatives are named as a single missing
  // entry.
  EXPECT_EQ(build_org_outline(OrgContext{Certified}).section(qs("legal status"))->Sufficiency, qs("full"));
  EXPECT_EQ(build_org_outline(OrgContext{profile()}).section(qs("legal status"))->Missing,
            ql({"RegistrationNumber or LegalCertificates"}));

  const OrgOutline Budgetless = build_org_outline(OrgContext{profile(), Call});
  // The funding ceiling is held as a fact but is not a required field, so the rating remains
  // "none" until there are budget lines.
  EXPECT_EQ(Budgetless.section(qs("budget"))->Sufficiency, qs("none"));
  EXPECT_EQ(Budgetless.section(qs("budget"))->Missing, ql({"Budget.Lines"}));
  EXPECT_EQ(Budgetless.section(qs("budget"))->Facts, (OrgFactMap{{qs("GrantCall.MaxFunding"), qs("5 lakh")}}));
  EXPECT_TRUE(Budgetless.HasGrantCall);
  // A call without an id still counts as present, which is why HasGrantCall exists beside
  // GrantCallId.
  EXPECT_FALSE(Budgetless.GrantCallId);

  GrantCall Dated;
  Dated.Deadline = QDate(2025, 1, 2);
  Dated.DonorName = qs("Lotus Fund");
  Dated.Id = 4;
  const OrgOutline CallOnly = build_org_outline(OrgContext{std::nullopt, Dated});
  // A derived row never becomes full here: the call's deadline rates the timeline "derived" and
  // nothing is reported missing.
  EXPECT_EQ(CallOnly.section(qs("timeline"))->Sufficiency, qs("derived"));
  EXPECT_TRUE(CallOnly.section(qs("timeline"))->Missing.isEmpty());
  EXPECT_EQ(CallOnly.DonorName, qs("Lotus Fund"));
  EXPECT_EQ(*CallOnly.GrantCallId, 4);
  EXPECT_FALSE(CallOnly.NgoProfileId);

  NGOProfile Mission = profile();
  Mission.Mission = qs("Literacy for all");
  const OrgOutline M = build_org_outline(OrgContext{Mission});
  // The same single fact rates differently by row: the mission is all that the organisation
  // section requires but only part of what the summary does.
  EXPECT_EQ(M.section(qs("executive summary"))->Sufficiency, qs("partial"));
  EXPECT_EQ(M.section(qs("about the organisation"))->Sufficiency, qs("full"));
  EXPECT_EQ(M.section(qs("team"))->Sufficiency, qs("none"));
  // A profile always carries cover-page settings, so "CoverPage" is held beside the mission.
  EXPECT_EQ(M.AllFacts, (OrgFactMap{{qs("CoverPage"), qs("configured")}, {qs("Mission"), qs("Literacy for all")}}));
}

}  // namespace
}  // namespace qz
