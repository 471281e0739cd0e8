/*
 * Checks the sdg_mapping functions, which treat a goal as a plain label such as "4 Quality
 * Education" and read its number from the front. That number drives sorting, grouping and the
 * short label. Free text goes the other way: keyword rules score it per goal, suggest_sdgs and
 * sdgs_for_requirement turn the scores into labels, and explain_sdgs keeps the matched words as
 * evidence for the sentence shown to the user. Expected values follow the keyword table, so
 * editing a keyword can change several tests at once.
 */
#include "services/calls/sdg_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz {
namespace {

using namespace sdg_mapping;

// The number counts when a space or a dot ends it, so "4Quality" is treated as having none.
// Leading spaces and a leading zero are accepted. A label without a usable number gets key 18, one
// past the last goal. "18 Beyond" shares that key, and "21 Far" keeps 21, so it sorts after the
// labels without a number.
TEST(SdgMappingTest, SortKeyAndGroupByLeadingGoalNumber) {
  struct Case {
    QString Label;
    int Key;
    QString Group;
  };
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
  QStringList Labels{"13 Climate Action", "Climate Action", "4 Quality Education"};
  // The keys are 13, 18 and 4, so the label without a number goes last. A stable sort leaves
  // labels with equal keys in their input order.
  std::stable_sort(Labels.begin(), Labels.end(),
                   [](const QString& A, const QString& B) { return sdg_sort_key(A) < sdg_sort_key(B); });
  EXPECT_EQ(Labels, (QStringList{"4 Quality Education", "13 Climate Action", "Climate Action"}));
}

TEST(SdgMappingTest, ReasonTextUsesAMatchingReasonElseSaysTheUserPickedIt) {
  // The tail starts with its own space, so an empty label yields two spaces after "You picked".
  const QString Tail = QStringLiteral(" yourself. None of your focus areas points to it, so it was not suggested.");
  const SdgReason Education{QStringLiteral("4 Quality Education"),
                            {{QStringLiteral("Adult literacy"), {QStringLiteral("literacy")}},
                             {QStringLiteral("School meals"), {QStringLiteral("school")}}}};
  // Each focus area is quoted with its matched words in brackets, and the two areas are joined
  // with "and".
  EXPECT_EQ(sdg_reason_text(QStringLiteral("4 Quality Education"), {Education}),
            QStringLiteral("Suggested because your focus areas mention “Adult literacy” (literacy) and “School meals” "
                           "(school), which the UN lists under SDG 4: Quality Education."));
  // Words within one area are separated by a comma even when there are two, unlike the areas
  // themselves.
  const SdgReason Energy{QStringLiteral("7 Affordable & Clean Energy"),
                         {{QStringLiteral("Renewable energy access"), {QStringLiteral("renewable"), QStringLiteral("energy")}}}};
  EXPECT_EQ(Energy.explanation(), QStringLiteral("Suggested because your focus areas mention “Renewable energy access” "
                                                 "(renewable, energy), which the UN lists under SDG 7: Affordable & "
                                                 "Clean Energy."));
  // None of these labels equals the label of the Energy reason, so each falls back to the sentence
  // saying the user picked it. In the last row the title keeps one of its two spaces, which is why
  // two follow the colon.
  for (const auto& [Label, Text] : std::vector<std::pair<QString, QString>>{
           {"13 Climate Action", "You picked SDG 13: Climate Action" + Tail},
           {"Climate Action", "You picked Climate Action" + Tail},
           {"", "You picked " + Tail},
           {"4  Quality Education", "You picked SDG 4:  Quality Education" + Tail}}) {
    EXPECT_EQ(sdg_reason_text(Label, {Education, Energy}).isEmpty(), false);
    EXPECT_EQ(sdg_reason_text(Label, {Energy}), Text) << Label.toStdString();
  }
  EXPECT_TRUE(explain_sdgs({}).isEmpty());
}

// Reduces labels to their goal numbers in the given order, so the tables below do not depend on
// title wording.
QStringList numbers_of(const QStringList& Labels) {
  QStringList Numbers;
  for (const QString& Label : Labels) Numbers << QString::number(detail::goal_number(Label));
  return Numbers;
}

TEST(SdgMappingTest, KeywordRulesMatchWordStartsShortWordsWholeAndPhrasesExactly) {
  struct Case {
    QString Text;
    QStringList Goals;  // by number, goal order
  };
  // Rows with an empty goal list are near misses. "Educational" matches by its start, but
  // "poorest" finds nothing although "the poor" finds goal 1. A phrase needs its exact single
  // space: a double space or a line break in "income generation" finds nothing. One text may hit
  // several goals, as "gender-based violence" does with 5 and 16.
  const std::vector<Case> Cases = {
      {"", {}},
      {"jobless", {}},
      {"LGBTQ", {}},
      {"poorest", {}},
      {"parties", {}},
      {"washing", {}},
      {"the poor", {"1"}},
      {"RTI", {"16"}},
      {"WASH", {"6"}},
      {"hiv/aids", {"3"}},
      {"self-help groups", {"5"}},
      {"Educational", {"4"}},
      {"income generation", {"1"}},
      {"income  generation", {}},
      {"income\ngeneration", {}},
      {"gender-based violence", {"5", "16"}},
      {"Jobs and wages for youth", {"8"}},
      {"seass", {"14"}},
      {"शिक्षा school", {"4"}},
  };
  for (const Case& Each : Cases) {
    // A limit of 17 equals the number of goals, so the limit itself cuts off no match.
    EXPECT_EQ(numbers_of(suggest_sdgs(Each.Text, 17)), Each.Goals) << Each.Text.toStdString();
  }
  // The score counts hits, not words: five words give 2 here, and three words give 2 for goal 3.
  EXPECT_EQ(SdgRuleFactory::create(8).score(QStringLiteral("jobs and wages for youth")), 2);
  EXPECT_EQ(SdgRuleFactory::create(3).score(QStringLiteral("mental health healthcare")), 2);
  EXPECT_EQ(SdgRuleFactory::create_all().size(), 17);
  int KeywordCount = 0;
  // The total is fixed at 183, so adding or dropping a keyword needs a new number here. It catches
  // table edits that the sample texts do not touch.
  for (const QStringList& Row : SDG_KEYWORDS()) KeywordCount += int(Row.size());
  EXPECT_EQ(KeywordCount, 183);
}

TEST(SdgMappingTest, CallSuggestionsKeepTheStrongestInGoalOrderAndPointsStrongestFirst) {
  struct Case {
    QString Text;
    int Limit, MinScore;
    QStringList Suggested, ForPoint;
  };
  // In "water water school" goal 6 scores 2 and goal 4 scores 1. A limit of 1 or a minimum of 2
  // therefore leaves 6, while with room for both the call list returns to goal order, 4 then 6.
  // The list for a point takes no limit and puts 6 first. In the "network" row goal 17 leads, 1
  // and 13 follow with one hit each, and the point list ends after two entries, keeping 1.
  const std::vector<Case> Cases = {
      {"school water", 5, 1, {"4", "6"}, {"4", "6"}},
      {"water water school", 5, 1, {"4", "6"}, {"6", "4"}},
      {"water water school", 1, 1, {"6"}, {"6", "4"}},
      {"water water school", 5, 2, {"6"}, {"6", "4"}},
      {"water water school", 0, 1, {}, {"6", "4"}},
      {"network network poverty climate", 5, 1, {"1", "13", "17"}, {"17", "1"}},
      {"", 5, 1, {}, {}},
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(numbers_of(suggest_sdgs(Each.Text, Each.Limit, Each.MinScore)), Each.Suggested) << Each.Text.toStdString();
    EXPECT_EQ(numbers_of(sdgs_for_requirement(Each.Text)), Each.ForPoint) << Each.Text.toStdString();
  }
}

TEST(SdgMappingTest, ExplanationsCarryTheWholeMatchedWordsPerFocusArea) {
  // Matches are reported as whole lower-case words in text order, without the comma beside them.
  EXPECT_EQ(detail::matched_words(SdgRuleFactory::create(4), QStringLiteral("Schools, school teachers and SCHOOLING")),
            (QStringList{"schools", "school", "teachers", "schooling"}));
  // A hyphen belongs to the word, so the match covers "shg-led" and does not stop at "shg".
  EXPECT_EQ(detail::matched_words(SdgRuleFactory::create(5), QStringLiteral("SHG-led savings")), QStringList{"shg-led"});
  EXPECT_EQ(detail::matched_words(SdgRuleFactory::create(2), QStringLiteral("mid-day meals")),
            QStringList{"mid-day meals"});

  // The blank area is skipped and the third is trimmed. "Education" occurs twice and is not
  // merged, so goal 4 ends with two pieces of evidence.
  const QList<SdgReason> Reasons =
      explain_sdgs({QStringLiteral("Education"), QStringLiteral("  "), QStringLiteral(" Water and sanitation "),
                    QStringLiteral("Education")});
  // Stops the test if the size is off, since the lines below index into the list.
  ASSERT_EQ(Reasons.size(), 2);
  EXPECT_EQ(Reasons[0].Label, QStringLiteral("4 Quality Education"));
  EXPECT_EQ(Reasons[0].Evidence.size(), 2);
  EXPECT_EQ(Reasons[1].Label, QStringLiteral("6 Clean Water & Sanitation"));
  EXPECT_EQ(Reasons[1].Evidence.front(),
            (std::pair<QString, QStringList>{"Water and sanitation", {"water", "sanitation"}}));
  EXPECT_EQ(Reasons[1].explanation(),
            QStringLiteral("Suggested because your focus areas mention “Water and sanitation” (water, sanitation), "
                           "which the UN lists under SDG 6: Clean Water & Sanitation."));
  // An area that matches no goal leaves no reason at all, not one with empty evidence.
  EXPECT_TRUE(explain_sdgs({QStringLiteral("Knitting")}).isEmpty());
}

TEST(SdgMappingTest, ShortLabelsAndGroups) {
  // The group is appended when the number has one, so 18 gives a bare "SDG 18". "SDG 13" gives an
  // empty string because its number is not at the front, so a short label cannot be fed back in.
  for (const auto& [Label, Short] : std::vector<std::pair<QString, QString>>{
           {"7 Affordable & Clean Energy", "SDG 7: Prosperity"},
           {"6 Clean Water & Sanitation", "SDG 6: Planet"},
           {"17 Partnerships for the Goals", "SDG 17: Partnership"},
           {"18 Beyond", "SDG 18"},
           {"07 Energy", "SDG 7: Prosperity"},
           {"Climate Action", ""},
           {"SDG 13", ""},
           {"", ""}}) {
    EXPECT_EQ(short_sdg_label(Label), Short) << Label.toStdString();
  }
  const auto Groups = group_sdgs({"13 Climate Action", "4 Quality Education", "13 Climate Action", "Climate Action",
                                  "1 No Poverty", "7 Affordable & Clean Energy"});
  // The repeated 13 appears once, the label without a number is dropped, and labels within a group
  // follow goal order. Groups without a label, here Peace and Partnership, are left out.
  const QList<std::pair<QString, QStringList>> Expected = {{"People", {"1 No Poverty", "4 Quality Education"}},
                                                          {"Planet", {"13 Climate Action"}},
                                                          {"Prosperity", {"7 Affordable & Clean Energy"}}};
  EXPECT_EQ(Groups, Expected);
  EXPECT_TRUE(group_sdgs({}).isEmpty());
}

TEST(SdgMappingTest, JoinAndGoalTitle) {
  using detail::goal_title;
  using detail::join_and;
  EXPECT_EQ(join_and({}), QString());
  EXPECT_EQ(join_and({"A"}), QStringLiteral("A"));
  EXPECT_EQ(join_and({"A", "B"}), QStringLiteral("A and B"));
  EXPECT_EQ(join_and({"A", "B", "C", "D"}), QStringLiteral("A, B, C and D"));
  EXPECT_EQ(goal_title("4 Quality Education"), QStringLiteral("Quality Education"));
  EXPECT_EQ(goal_title("4. Quality Education"), QStringLiteral("Quality Education"));
  // The number, an optional dot and one space are removed; a further space stays in the title.
  EXPECT_EQ(goal_title("4  Quality Education"), QStringLiteral(" Quality Education"));
  EXPECT_EQ(goal_title("4"), QString());
  // Without a leading number the label comes back unchanged, trailing space included.
  EXPECT_EQ(goal_title("Climate Action "), QStringLiteral("Climate Action "));
}

}  // namespace
}  // namespace qz
