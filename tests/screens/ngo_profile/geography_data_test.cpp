/*
 * Walks each state of the fixed geography table and compares its name, its ten districts and its
 * number of aspirational districts with a hand-written list. The walk gathers the district names
 * in one set, which then proves that the separate aspirational list names no district unknown to
 * the states. A second test feeds near-miss spellings to the lookup.
 */
#include "screens/ngo_profile/geography_data.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qz {
namespace {

using namespace geography_data;

TEST(GeographyDataTest, SixteenStatesOfTenDistrictsWithTheirAspirationalCounts) {
  const std::vector<std::pair<QString, int>> Expected = {
      {"Odisha", 6},    {"Maharashtra", 4},    {"Karnataka", 5}, {"Bihar", 5},        {"Uttar Pradesh", 8},
      {"West Bengal", 5}, {"Tamil Nadu", 4},   {"Rajasthan", 6}, {"Gujarat", 2},      {"Madhya Pradesh", 8},
      {"Jharkhand", 9}, {"Chhattisgarh", 9},   {"Assam", 9},     {"Kerala", 1},       {"Andhra Pradesh", 2},
      {"Telangana", 5},
  };
  // Has to stop the test on a mismatch, because the loop indexes Expected by position.
  ASSERT_EQ(STATE_DISTRICTS().size(), qsizetype(Expected.size()));
  QSet<QString> Seen;
  for (qsizetype I = 0; I < STATE_DISTRICTS().size(); ++I) {
    const auto& [State, Districts] = STATE_DISTRICTS()[I];
    EXPECT_EQ(State, Expected[std::size_t(I)].first);
    EXPECT_EQ(Districts.size(), 10) << State.toStdString();
    int Aspirational = 0;
    for (const QString& District : Districts) {
      // Seen spans all the states, so one name may not appear under two of them.
      EXPECT_FALSE(Seen.contains(District)) << District.toStdString() << " is listed twice";
      Seen.insert(District);
      Aspirational += is_aspirational_district(District) ? 1 : 0;
    }
    EXPECT_EQ(Aspirational, Expected[std::size_t(I)].second) << State.toStdString();
  }
  // The counts above also add up to 88, so a repeated entry would show here.
  EXPECT_EQ(ASPIRATIONAL_DISTRICTS().size(), 88);
  for (const QString& District : ASPIRATIONAL_DISTRICTS()) EXPECT_TRUE(Seen.contains(District)) << District.toStdString();
  EXPECT_EQ(STATE_DISTRICTS()[0].second.front(), QStringLiteral("Koraput"));
  // Alphabetical, unlike STATE_DISTRICTS, which begins with Odisha.
  EXPECT_EQ(ALL_STATES(), (QStringList{"Andhra Pradesh", "Assam", "Bihar", "Chhattisgarh", "Gujarat", "Jharkhand",
                                       "Karnataka", "Kerala", "Madhya Pradesh", "Maharashtra", "Odisha", "Rajasthan",
                                       "Tamil Nadu", "Telangana", "Uttar Pradesh", "West Bengal"}));
}

TEST(GeographyDataTest, AspirationalTestIsExact) {
  // Letter case and outer blanks matter.
  for (const auto& [Name, IsAspirational] : std::vector<std::pair<QString, bool>>{
           {"Koraput", true}, {"koraput", false}, {" Koraput", false}, {"Mumbai", false}, {"", false},
           {"West Singhbhum", true}}) {
    EXPECT_EQ(is_aspirational_district(Name), IsAspirational) << Name.toStdString();
  }
}

}  // namespace
}  // namespace qz
