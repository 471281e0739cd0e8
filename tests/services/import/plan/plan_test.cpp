/*
 * Checks how an import plan is stored as JSON text and read back, and how its items are counted,
 * found and marked. Reading has two entry points: from_json returns nothing for text that holds no
 * plan and throws for a plan with a bad item, while load_plan turns that throw into nothing.
 * Writing keeps only the names of the facts used, so a plan that was read back matches the first
 * one in its text but not in every value. The last test works on plans in memory and covers the
 * counts, the summary line, the lookups and the change of a marker.
 */
#include "services/import/plan/plan.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace import_plan;

QString qs(const char* S) { return QString::fromUtf8(S); }

// Items default to the EMPTY action, so a test that filters by action has to name the action it
// wants.
PlanItem item(const char* Id, const char* Marker, const char* Action = ACTION_EMPTY) {
  PlanItem I;
  I.SourceId = qs(Id);
  I.Marker = qs(Marker);
  I.Action = qs(Action);
  return I;
}

TEST(ImportPlanTest, ReadsNothingFromTextWithoutAPlan) {
  // Broken JSON, a value that is no object and an object without "items" all count as no plan, so
  // none of them may throw.
  for (const char* Text : {"", "not json", "null", "[]", "{}", "{\"kind\":\"template\"}"})
    EXPECT_FALSE(ImportPlan::from_json(qs(Text))) << Text;
  // An empty "items" list is enough to make a plan. A foreign schema name is accepted and is not
  // kept in Extra.
  const auto Bare = ImportPlan::from_json(qs(R"({"schema": "other/2", "items": []})"));
  ASSERT_TRUE(Bare);
  EXPECT_TRUE(Bare->File.isEmpty());
  EXPECT_EQ(Bare->Kind, qs("proposal"));
  EXPECT_TRUE(Bare->Items.empty() && Bare->Notes.isEmpty() && Bare->Extra.empty());
}

TEST(ImportPlanTest, ABadItemFailsTheWholeRead) {
  // Each text has "items" but breaks one type: the list itself, an item, its missing source_id, or
  // a field holding null or the wrong kind of value.
  for (const char* Text : {R"({"items": {}})", R"({"items": null})", R"({"items": [{"heading": "x"}]})",
                           R"({"items": [7]})", R"({"items": [{"source_id": "s1", "level": null}]})",
                           R"({"items": [{"source_id": "s1", "level": "one"}]})",
                           R"({"items": [{"source_id": "s1", "match": "x"}]})",
                           R"({"items": [{"source_id": "s1", "match": {"confidence": null}}]})",
                           R"({"items": [{"source_id": "s1", "notes": 3}]})",
                           R"({"items": [{"source_id": "s1", "facts_used": null}]})"}) {
    EXPECT_THROW(ImportPlan::from_json(qs(Text)), std::invalid_argument) << Text;
    // Opening or exporting the proposal reads the damaged plan as none instead.
    EXPECT_FALSE(load_plan(qs(Text))) << Text;
  }
  EXPECT_TRUE(load_plan(qs(R"({"items": [{"source_id": "s1"}]})")));
}

TEST(ImportPlanTest, ItemsReadWithTheirDefaultsAndConversions) {
  const auto Plan = ImportPlan::from_json(qs(
      R"({"items": [{"source_id": "s1", "level": 2.7, "match": null, "is_checked": 1, "is_added": "yes",)"
      R"( "is_duplicate": 0, "has_table_shell": "", "facts_used": ["Mission"]},)"
      R"( {"source_id": "s2", "level": "3", "match": {"status": "MATCHED", "key": "team", "confidence": "0.5"}}]})"));
  ASSERT_TRUE(Plan);
  const PlanItem& A = Plan->Items[0];
  // A fractional level is cut, not rounded, so 2.7 gives 2. Numeric text is converted too: "3"
  // gives 3 below.
  EXPECT_EQ(A.Level, 2);
  EXPECT_EQ(A.Match, (Match{qs("UNMATCHED"), std::nullopt, 0.0, QString(), std::nullopt}));
  // Flags follow truthiness: 1 and "yes" are true, 0 and the empty text are false.
  EXPECT_TRUE(A.IsChecked && A.IsAdded);
  EXPECT_FALSE(A.IsDuplicate || A.HasTableShell);
  EXPECT_EQ(A.Action, qs(ACTION_EMPTY));
  // Only fact names are stored, so each name comes back paired with an empty value.
  EXPECT_EQ(A.FactsUsed, (std::vector<std::pair<QString, QString>>{{qs("Mission"), QString()}}));
  EXPECT_FALSE(A.OrgKey);
  const PlanItem& B = Plan->Items[1];
  EXPECT_EQ(B.Level, 3);
  EXPECT_EQ(B.Match.Key, qs("team"));
  EXPECT_EQ(B.Match.Confidence, 0.5);
}

TEST(ImportPlanTest, StoredFormReadsBackIdentically) {
  ImportPlan Plan;
  Plan.File = qs("Proposal.docx");
  Plan.Kind = qs("template");
  Plan.Extra = {{qs("slots"), json_text::Json{{"s1", 2}}}};
  PlanItem I = item("s1", MARKER_REVIEW, ACTION_FILL_AI);
  I.Heading = qs("Budget \u2014 costs");
  I.Match = Match{qs("MATCHED"), qs("budget"), 0.8575, qs("similar"), std::nullopt};
  I.OrgKey = qs("budget");
  I.FactsUsed = {{qs("Mission"), qs("Literacy")}, {qs("Budget.Lines"), qs("Rent: 0")}};
  I.Reason = qs("Check the figures \u2192 \U0001F4B0");
  I.Notes = {qs("Table from the source \u2014 enter your figures")};
  Plan.Items = {I};
  Plan.Notes = {qs("One note")};
  const QString Text = Plan.to_json();
  // Extra keys come before the plan's own. The confidence 0.8575 is written with three decimals as
  // 0.858, and the fact names are sorted, so "Budget.Lines" precedes "Mission" although it was
  // added second.
  EXPECT_TRUE(Text.startsWith(qs(R"({"slots": {"s1": 2}, "schema": "quillora.import.plan/1", "file": "Proposal.docx", "kind": "template", "items": [{"source_id": "s1", "heading": "Budget — costs", "level": 1, "match": {"status": "MATCHED", "key": "budget", "confidence": 0.858, "rule": "similar", "suggestion": null}, "org_key": "budget", "action": "FILL_AI", "marker": "REVIEW", "trust": "", "facts_used": ["Budget.Lines", "Mission"],)")))
      << Text.toStdString();
  EXPECT_TRUE(Text.contains(qs("\u2192 \U0001F4B0")));
  const auto Back = ImportPlan::from_json(Text);
  ASSERT_TRUE(Back);
  // The texts are compared, not the plans, because the fact values and the fourth decimal of the
  // confidence are gone after the first write.
  EXPECT_EQ(Back->to_json(), Text);
  EXPECT_EQ(Back->Items[0].FactsUsed[0].second, QString());
  EXPECT_EQ(Back->Extra.size(), 1u);

  // An own key held in Extra keeps Extra's place and takes the plan's value; an extra held
  // twice keeps its first place and its later value.
  ImportPlan Clash;
  Clash.Extra = {{qs("kind"), "ignored"}, {qs("x"), 1}, {qs("y"), 3}, {qs("x"), 2}};
  EXPECT_EQ(Clash.to_json(), qs(R"({"kind": "proposal", "x": 2, "y": 3, "schema": "quillora.import.plan/1", "file": "", "items": [], "notes": []})"));
}

TEST(ImportPlanTest, MarkersCountsAndLookups) {
  ImportPlan Plan;
  for (int I = 0; I < 5; ++I) Plan.Items.push_back(item("f", MARKER_FILLED, ACTION_FILL_AI));
  for (int I = 0; I < 2; ++I) Plan.Items.push_back(item("p", MARKER_PARTIAL));
  for (int I = 0; I < 4; ++I) Plan.Items.push_back(item("r", MARKER_REVIEW));
  Plan.Items.push_back(item("e", MARKER_EMPTY));
  // 5 + 2 + 4 + 1 items make the 12 sections, one count for each known marker.
  EXPECT_EQ(Plan.summary_text(), qs("12 sections \u00B7 5 \u2705 \u00B7 2 \u25D0 \u00B7 4 \u26A0 \u00B7 1 \u26AA"));
  // An unknown marker has no icon. It raises the total to 13 and gets its own entry after the four
  // known ones in counts(), but no part in the summary line.
  Plan.Items.push_back(item("x", "ODD"));
  EXPECT_EQ(Plan.Items.back().Icon(), QString());
  EXPECT_EQ(Plan.Items[0].Icon(), qs("\u2705"));
  const auto Counts = Plan.counts();
  ASSERT_EQ(Counts.size(), 5u);
  EXPECT_EQ(Counts[4], std::make_pair(qs("ODD"), 1));
  EXPECT_EQ(Plan.summary_text(), qs("13 sections \u00B7 5 \u2705 \u00B7 2 \u25D0 \u00B7 4 \u26A0 \u00B7 1 \u26AA"));
  // Two items share the id "p" and the lookup returns the first, at index 5 behind the five filled
  // ones. The address is compared to show that it is the plan's own item and not a copy.
  EXPECT_EQ(Plan.item(qs("p")), &Plan.Items[5]);
  EXPECT_EQ(Plan.item(qs("none")), nullptr);
  EXPECT_EQ(Plan.items().size(), 13u);
  EXPECT_EQ(Plan.items(qs(ACTION_FILL_AI)).size(), 5u);
  EXPECT_TRUE(Plan.items(qs(ACTION_KEEP)).empty());

  PlanItem Filled = item("a", MARKER_FILLED);
  Filled.Reason = qs("Written from your Mission");
  // Without a second argument the reason stays as it is; with one it is replaced, as the next call
  // shows.
  Filled.set_marker(qs(MARKER_REVIEW));
  EXPECT_EQ(Filled.Marker, qs(MARKER_REVIEW));
  EXPECT_EQ(Filled.Reason, qs("Written from your Mission"));
  Filled.set_marker(qs(MARKER_FILLED), qs("Checked"));
  EXPECT_EQ(Filled.Reason, qs("Checked"));
}

}  // namespace
}  // namespace qz
