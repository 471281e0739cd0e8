// The plan decisions: the decision table row by row, the keyword-taken rule, duplicates and the
// user's reading of a heading.
#include <gtest/gtest.h>

#include "services/import/plan/outline.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/section_map.h"
#include "support/text_documents.h"

namespace qz {
namespace {

using namespace import_plan;
namespace map = import_section_map;

// Every registry row with its fill and trust, no facts held; Edit changes single sections.
OrgOutline org(bool WithCore = true) {
  // The loop fills the sections in registry order. Sufficiency and Facts keep their defaults, so a
  // test starts from an organisation that knows nothing and grants facts to single rows.
  OrgOutline Org;
  for (const RegistryRow& Row : map::SECTION_SOURCE_MAP()) {
    OrgSection Section;
    Section.Key = Row.Key;
    Section.Label = Row.Label;
    Section.Fill = Row.Fill;
    Section.Trust = Row.Trust;
    // A fixed missing field lets the expected reasons quote it: "Cover Page" ends as "Add:
    // NGOName".
    Section.Missing = QStringList{"NGOName"};
    Org.Sections.emplace_back(Row.Key, Section);
  }
  // The core pack is the fallback for headings without facts of their own. With it "Something
  // else" is written by AI; without it the same lack of facts gives an EMPTY item.
  if (WithCore) Org.CorePack = {{"Mission", "We teach."}};
  return Org;
}

// Returns a reference, so edits land in Org itself. An unknown key throws, which makes a misspelt
// key fail the test instead of silently changing nothing.
OrgSection& section(OrgOutline& Org, const QString& Key) {
  for (auto& [K, S] : Org.Sections)
    if (K == Key) return S;
  throw std::logic_error("no section");
}

// Normalized is only lower-cased here, which is enough to equal the lower-case registry keys.
OutlineNode heading(const QString& Id, const QString& Text, bool WithTable = false) {
  OutlineNode Node;
  Node.Id = Id;
  Node.Heading = Text;
  Node.Normalized = Text.toLower();
  Node.Level = 1;
  if (WithTable) Node.Body.push_back(BodyItem{.Kind = QStringLiteral("table")});
  return Node;
}

TEST(PlanDecide, TableRows) {
  OrgOutline Org = org();
  OrgSection& Method = section(Org, "methodology");
  // Full facts alone do not make this row FILLED: the table under "Methodology" moves it to
  // REVIEW, with the table sentence as a note and an empty reason.
  Method.Sufficiency = "full", Method.Facts = {{"Approach", "x"}};
  section(Org, "timeline").Sufficiency = "derived";
  section(Org, "timeline").Facts = {{"Approach", "x"}};
  OrgSection& Goals = section(Org, "objectives");
  // Both missing fields must appear in the reason, joined by a comma: "Missing: Indicators,
  // Targets".
  Goals.Sufficiency = "partial", Goals.Facts = {{"Goals", "g"}}, Goals.Missing = {"Indicators", "Targets"};

  // The order of the headings matters twice: the rows below are compared by position, and s6 is
  // the duplicate only because s5 with the same heading comes before it.
  const ImportPlan Plan = build_import_plan(
      {heading("s1", "Methodology", true), heading("s2", "Timeline"), heading("s3", "Objectives"),
       heading("s4", "Something else"), heading("s5", "Budget", true), heading("s6", "Budget"), heading("s7", "Team"),
       heading("s8", "Cover Page")},
      Org, "f.docx", "proposal");
  struct Row {
    const char* Action;
    const char* Marker;
    const char* Reason;
    QStringList Notes;
  } Rows[] = {
      {"FILL_AI", "REVIEW", "", {"Table from the source \u2014 enter your figures"}},
      {"FILL_AI", "REVIEW", "Written from related organisation data \u2014 check and change it", {}},
      {"FILL_AI", "PARTIAL", "Missing: Indicators, Targets", {}},
      {"FILL_AI", "REVIEW", "No matching data \u2014 written from your core profile", {}},
      {"FILL_TEMPLATE", "REVIEW", "Table from the source \u2014 enter your figures, or link a budget",
       {"No budget linked to this proposal yet"}},
      {"FILL_AI", "REVIEW", "Possible duplicate of an earlier heading", {}},
      {"FILL_AI", "REVIEW", "Add team members in Profile \u2192 Team & Board \u2014 written from your general profile; check it", {}},
      {"EMPTY", "EMPTY", "Add: NGOName", {}},
  };
  // This must be an ASSERT, since the loop indexes Rows with the positions of Plan.Items and would
  // read past the array if the plan held more items.
  ASSERT_EQ(Plan.Items.size(), std::size(Rows));
  for (std::size_t I = 0; I < Plan.Items.size(); ++I) {
    const PlanItem& Got = Plan.Items[I];
    EXPECT_EQ(Got.Action, QString::fromLatin1(Rows[I].Action)) << I;
    EXPECT_EQ(Got.Marker, QString::fromLatin1(Rows[I].Marker)) << I;
    // Reasons hold dashes and arrows, so they are decoded as UTF-8, while actions and markers are
    // plain ASCII.
    EXPECT_EQ(Got.Reason, QString::fromUtf8(Rows[I].Reason)) << I;
    EXPECT_EQ(Got.Notes, Rows[I].Notes) << I;
  }
  // A duplicate is flagged but stays in the plan. It is written by AI, whereas the first "Budget"
  // keeps the template fill.
  EXPECT_TRUE(Plan.Items[5].IsDuplicate);
  EXPECT_EQ(Plan.Items[6].OrgKey, QStringLiteral("team"));
  // The registry trusts the team row as "direct". With no team facts the text comes from the
  // general profile, so the item's trust drops to "derived".
  EXPECT_EQ(Plan.Items[6].Trust, QStringLiteral("derived"));
  EXPECT_EQ(Plan.Items[3].OrgKey, QString::fromLatin1(map::UNMATCHED_KEY));
  EXPECT_EQ(Plan.Items[3].FactsUsed, Org.CorePack);
}

TEST(PlanDecide, EmptyOrganisationAndContentsAndHeadlessText) {
  const OrgOutline Org = org(false);
  OutlineNode Headless;
  Headless.Id = "s1";
  // Text before the first heading still earns an item because it has a body. The node named Empty
  // has neither heading nor body and is left out, so six nodes give five items.
  Headless.Body.push_back(BodyItem{.Kind = QStringLiteral("paragraph")});
  OutlineNode Empty;
  Empty.Id = "s9";
  const ImportPlan Plan = build_import_plan({Headless, heading("s2", "Contents", true), heading("s3", "Team"),
                                             heading("s4", "Cover Letter"), heading("s5", "Budget"), Empty},
                                            Org);
  ASSERT_EQ(Plan.Items.size(), 5u);
  EXPECT_EQ(Plan.Items[0].Reason, QStringLiteral("Nothing in the Profile to write from \u2014 add your Mission and Approach"));
  EXPECT_EQ(Plan.Items[0].Action, QStringLiteral("EMPTY"));
  // A contents list counts as FILLED without any facts, and the table inside it adds no table
  // note, unlike the one under "Methodology" in the test above.
  EXPECT_EQ(Plan.Items[1].Marker, QStringLiteral("FILLED"));
  EXPECT_TRUE(Plan.Items[1].Notes.isEmpty());
  EXPECT_TRUE(Plan.Items[1].FactsUsed.empty());
  EXPECT_EQ(Plan.Items[2].Reason, QStringLiteral("Add team members in Profile \u2192 Team & Board"));
  EXPECT_EQ(Plan.Items[2].Marker, QStringLiteral("EMPTY"));
  // The cover letter is REVIEW rather than EMPTY even with no facts held, because its frame can be
  // filled and only the missing field has to be named.
  EXPECT_EQ(Plan.Items[3].Reason, QStringLiteral("Letter frame filled from your profile \u2014 add: NGOName"));
  EXPECT_EQ(Plan.Items[3].Marker, QStringLiteral("REVIEW"));
  EXPECT_EQ(Plan.Items[4].Reason, QStringLiteral("Link a budget to this proposal (\U0001F4B0 Budget tab)"));
  EXPECT_EQ(Plan.Items[4].Notes, QStringList{"No budget linked to this proposal yet"});
}

TEST(PlanDecide, KeywordTakenAndUserChoice) {
  OrgOutline Org = org();
  const ImportPlan Plan =
      build_import_plan({heading("s1", "Our staffing plan"), heading("s2", "Cost notes"), heading("s3", "Costing"),
                         heading("s4", "Team")},
                        Org);
  ASSERT_EQ(Plan.Items.size(), 4u);
  // "Our staffing plan" reaches "team" by a keyword only, and s4 carries that name outright. The
  // exact heading wins although it comes later, so s1 stays unmatched and keeps "team" as a
  // suggestion.
  EXPECT_EQ(Plan.Items[0].Match.Rule, QStringLiteral("keyword-taken"));
  EXPECT_EQ(Plan.Items[0].Match.Suggestion, QStringLiteral("team"));
  EXPECT_EQ(Plan.Items[0].Reason, QStringLiteral("No matching data \u2014 written from your core profile"));
  // No heading here is called "Budget", so the key is not taken and both keyword matches may share
  // it.
  EXPECT_EQ(Plan.Items[1].Match.Key, QStringLiteral("budget"));
  EXPECT_EQ(Plan.Items[2].Match.Key, QStringLiteral("budget"));

  ImportPlan Mutable = Plan;
  // These facts arrive after the plan was built. accept_match decides the item again from the Org
  // it is given, so the chosen row's derived facts lead to REVIEW.
  section(Org, "timeline").Sufficiency = "derived";
  section(Org, "timeline").Facts = {{"Approach", "x"}};
  const auto Chosen = accept_match(Mutable, "s1", "timeline", heading("s1", "Our staffing plan"), Org);
  ASSERT_TRUE(Chosen);
  EXPECT_EQ(Mutable.Items[0], *Chosen);
  EXPECT_EQ(Chosen->Match.Rule, QStringLiteral("user"));
  EXPECT_EQ(Chosen->Match.Confidence, 1.0);
  EXPECT_EQ(Chosen->Marker, QStringLiteral("REVIEW"));
  // An unknown key or an unknown item id yields nothing and must leave the plan as it was, which
  // the last check confirms.
  EXPECT_FALSE(accept_match(Mutable, "s1", "no such key", heading("s1", "x"), Org));
  EXPECT_FALSE(accept_match(Mutable, "s99", "timeline", heading("s99", "x"), Org));
  EXPECT_EQ(Mutable.Items[0], *Chosen);
}

}  // namespace
}  // namespace qz
