/*
 * Checks section_key_for against a table of names: letter case, numbering such as "3.1" or "II."
 * and a closing colon drop out, aliases share one key, an unknown name keeps its own words, and a
 * bare number gives an empty key.
 */
#include "services/document/answer_keys.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(AnswerSectionKey, EverySpellingOfASectionGivesOneKey) {
  const std::vector<std::pair<QString, QString>> Cases{
      {"Executive Summary", "executive summary"}, {"Summary", "executive summary"},
      {"3.1 Monitoring & Evaluation:", "m&e"},   {"M & E", "m&e"},
      {"II. Budget Narrative", "budget"},         {"Goal", "general objective"},
      {"Conclusion", "conclusion"},               {"Our Partners", "our partners"},
      {"", ""},                                   {"   ", ""},
      {"3.1", ""},
  };
  for (const auto& [Name, Key] : Cases) EXPECT_EQ(answer_snippet::section_key_for(Name), Key) << Name.toStdString();
}

}  // namespace
}  // namespace qz
