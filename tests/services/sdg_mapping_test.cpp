/*
 * Checks how a UN goal label such as "4 Quality Education" yields a sort key, a group name and a
 * sentence saying why the goal is listed. The number at the front of the label decides the key and
 * the group, while the title after it is what the sentences print. The functions are called with
 * literal input, so no state passes from one test to the next.
 */
#include "services/sdg_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz {
namespace {

using namespace sdg_mapping;

TEST(SdgMappingTest, SortKeyAndGroupByLeadingGoalNumber) {
  struct Case {
    QString Label;
    int Key;
    QString Group;
  };
  // A number counts when a space or a point follows it: "17. Partnerships" gives 17, but
  // "4Quality" falls back to 18. Leading spaces and zeros are skipped. The fallback 18 is one past
  // the last goal, so labels without a usable number sort behind goal 17. "21 Far" keeps its own
  // 21 yet has no group.
  const std::vector<Case> Cases = {
      {"4 Quality Education", 4, "People"},
      {"6 Clean Water & Sanitation", 6, "Planet"},
      {"7 Affordable & Clean Energy", 7, "Prosperity"},
      {"12 Responsible Consumption", 12, "Planet"},
      {"16 Peace, Justice & Strong Institutions", 16, "Peace"},
      {"17 Partnerships for the Goals", 17, "Partnership"},
      {"17. Partnerships", 17, "Partnership"},
      {"   9 Industry", 9, "Prosperity"},
      {"04 X", 4, "People"},
      {"Climate Action", 18, ""},
      {"4Quality", 18, ""},
      {"", 18, ""},
      {"0 Nothing", 18, ""},
      {"18 Beyond", 18, ""},
      {"21 Far", 21, ""},
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(sdg_sort_key(Each.Label), Each.Key) << Each.Label.toStdString();
    EXPECT_EQ(sdg_group_for(Each.Label), Each.Group) << Each.Label.toStdString();
  }
  // The keys are 13, 18 and 4, so the label without a number ends up last.
  QStringList Labels{"13 Climate Action", "Climate Action", "4 Quality Education"};
  std::stable_sort(Labels.begin(), Labels.end(),
                   [](const QString& A, const QString& B) { return sdg_sort_key(A) < sdg_sort_key(B); });
  EXPECT_EQ(Labels, (QStringList{"4 Quality Education", "13 Climate Action", "Climate Action"}));
}

TEST(SdgMappingTest, ReasonTextUsesAMatchingReasonElseSaysTheUserPickedIt) {
  const QString Tail = QStringLiteral(" yourself. None of your focus areas points to it, so it was not suggested.");
  const SdgReason Education{QStringLiteral("4 Quality Education"),
                            {{QStringLiteral("Adult literacy"), {QStringLiteral("literacy")}},
                             {QStringLiteral("School meals"), {QStringLiteral("school")}}}};
  EXPECT_EQ(sdg_reason_text(QStringLiteral("4 Quality Education"), {Education}),
            QStringLiteral("Suggested because your focus areas mention “Adult literacy” (literacy) and “School meals” "
                           "(school), which the UN lists under SDG 4: Quality Education."));
  const SdgReason Energy{QStringLiteral("7 Affordable & Clean Energy"),
                         {{QStringLiteral("Renewable energy access"), {QStringLiteral("renewable"), QStringLiteral("energy")}}}};
  EXPECT_EQ(Energy.explanation(), QStringLiteral("Suggested because your focus areas mention “Renewable energy access” "
                                                 "(renewable, energy), which the UN lists under SDG 7: Affordable & "
                                                 "Clean Energy."));
  for (const auto& [Label, Text] : std::vector<std::pair<QString, QString>>{
           {"13 Climate Action", "You picked SDG 13: Climate Action" + Tail},
           {"Climate Action", "You picked Climate Action" + Tail},
           {"", "You picked " + Tail},
           {"4  Quality Education", "You picked SDG 4:  Quality Education" + Tail}}) {
    EXPECT_EQ(sdg_reason_text(Label, {Education, Energy}).isEmpty(), false);
    // Only Energy is passed here, so no reason matches these labels and the fallback sentence is
    // compared in full.
    EXPECT_EQ(sdg_reason_text(Label, {Energy}), Text) << Label.toStdString();
  }
  EXPECT_TRUE(explain_sdgs({}).isEmpty());
}

TEST(SdgMappingTest, JoinAndGoalTitle) {
  using detail::goal_title;
  using detail::join_and;
  EXPECT_EQ(join_and({}), QString());
  EXPECT_EQ(join_and({"A"}), QStringLiteral("A"));
  EXPECT_EQ(join_and({"A", "B"}), QStringLiteral("A and B"));
  EXPECT_EQ(join_and({"A", "B", "C", "D"}), QStringLiteral("A, B, C and D"));
  // One space after the number is dropped with it and a second one survives, which is why the
  // fallback sentence above shows "SDG 4:" followed by two spaces.
  EXPECT_EQ(goal_title("4 Quality Education"), QStringLiteral("Quality Education"));
  EXPECT_EQ(goal_title("4. Quality Education"), QStringLiteral("Quality Education"));
  EXPECT_EQ(goal_title("4  Quality Education"), QStringLiteral(" Quality Education"));
  EXPECT_EQ(goal_title("4"), QString());
  EXPECT_EQ(goal_title("Climate Action "), QStringLiteral("Climate Action "));
}

}  // namespace
}  // namespace qz
