/*
 * Parses plan JSON, checking that text without an array of items gives no plan and that a readable
 * one keeps its items in order.
 */
#include "services/import_plan.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(ImportPlanTest, ReadsItemsAndGivesNothingForTextWithoutAPlan) {
  for (const char* Text : {"", "not json", "[]", "{\"kind\":\"template\"}", "{\"items\":{}}"})
    EXPECT_FALSE(ImportPlan::from_json(QString::fromUtf8(Text))) << Text;
  const auto Plan = ImportPlan::from_json(QStringLiteral(
      R"({"items":[{"source_id":"s1","marker":"REVIEW","is_checked":true},{"marker":"EMPTY"},7]})"));
  ASSERT_TRUE(Plan);
  // Of three elements the bare 7 is skipped; members left out become empty or false.
  ASSERT_EQ(Plan->Items.size(), 2u);
  EXPECT_EQ(Plan->Items[0], (PlanItem{QStringLiteral("s1"), QStringLiteral("REVIEW"), true}));
  EXPECT_EQ(Plan->Items[1], (PlanItem{QString(), QStringLiteral("EMPTY"), false}));
}

}  // namespace
}  // namespace qz
