/*
 * Tests the sentence tools: the splitter, the reduction of a sentence to its content words, and
 * the near-duplicate test that compares two such word sets. The splitter follows one fixed
 * character rule and knows no abbreviations, so some rows pin splits that a reader would not make.
 * The duplicate test needs at least four content words and then a minimum share of common ones.
 */
#include <gtest/gtest.h>

#include "services/rules/house_rules.h"

namespace qz {
namespace {

using namespace proposal_house_rules;

TEST(HouseRuleSentencesTest, SplitsAtTheFixedBoundaryOnly) {
  // A split needs a full stop, exclamation or question mark, at most one closing quote, white
  // space, and then a plain capital A to Z, a digit, a straight quote, an opening double quote or
  // an opening round bracket. So "approx. 500" splits and "e.g. the" does not, and an accented
  // capital or a bullet blocks it. The white space at a split is lost, but that at the outer ends
  // is kept. A no-break space counts as white space, a zero-width one does not.
  const std::vector<std::pair<QString, QStringList>> Cases{
      {"We train farmers. They sell crops.", {"We train farmers.", "They sell crops."}},
      {"The fee is approx. 500 per family. It is paid monthly.",
       {"The fee is approx.", "500 per family.", "It is paid monthly."}},
      {"We work across the U.S. Midwest and Canada.", {"We work across the U.S.", "Midwest and Canada."}},
      {"Partners include e.g. the district office. Others follow.",
       {"Partners include e.g. the district office.", "Others follow."}},
      {"Is it? yes. No!", {"Is it? yes.", "No!"}},
      {"The budget is 3.5 million.", {"The budget is 3.5 million."}},
      // One closing quote after the mark, of any of the four kinds; two prevent the split.
      {"He said \"go.\" Then left.", {"He said \"go.\"", "Then left."}},
      {"He said \u201Cgo.\u201D Then left.", {"He said \u201Cgo.\u201D", "Then left."}},
      {"He said \u2018go.\u2019 Then left.", {"He said \u2018go.\u2019", "Then left."}},
      {"He said 'go.' Then left.", {"He said 'go.'", "Then left."}},
      {"He said \u2018go.\u2019\u201D Then left.", {"He said \u2018go.\u2019\u201D Then left."}},
      // A closing bracket after the mark prevents a split; an opening one after the space allows it.
      {"It worked! (See the annex.) Next step.", {"It worked!", "(See the annex.) Next step."}},
      {"Done. \"Next\" one.", {"Done.", "\"Next\" one."}},
      {"Done. \u201CNext\u201D one.", {"Done.", "\u201CNext\u201D one."}},
      {"Done. 'Next' one.", {"Done.", "'Next' one."}},
      {"Done. \u2018Next\u2019 one.", {"Done. \u2018Next\u2019 one."}},
      {"Done. [Next] one.", {"Done. [Next] one."}},
      {"Done. *Next* one.", {"Done. *Next* one."}},
      {"Done. - next one.", {"Done. - next one."}},
      {"Done. \u2022 Next one.", {"Done. \u2022 Next one."}},
      {"Done. next one.", {"Done. next one."}},
      {"Done. \u00C9t\u00E9 follows.", {"Done. \u00C9t\u00E9 follows."}},
      {"Wait\u2026 Then go.", {"Wait\u2026 Then go."}},
      {"Wait... Then go.", {"Wait...", "Then go."}},
      // A line break is white space like any other.
      {"We train.\n\nThey sell.", {"We train.", "They sell."}},
      {"A heading\nThe body line.", {"A heading\nThe body line."}},
      {"Done.\n- a list item", {"Done.\n- a list item"}},
      {"1. First point. 2. Second point.", {"1.", "First point.", "2.", "Second point."}},
      {"Wait!  \n\tNext", {"Wait!", "Next"}},
      {"Stop.\u00A0Go", {"Stop.", "Go"}},
      {"Stop.\u200BGo", {"Stop.\u200BGo"}},
      {"Stop. \u200BGo", {"Stop. \u200BGo"}},
      {"  Lead. Tail.  ", {"  Lead.", "Tail.  "}},
      {"", {}},
      {QString(), {}},
      {" \n ", {}},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(split_sentences(Text), Expected) << Text.toStdString();
}

TEST(HouseRuleSentencesTest, ContentWordsTable) {
  // Words are runs of a to z and digits after lower-casing, with single characters and stop words
  // left out. "1,200" breaks at the comma into "1" and "200", and only "200" stays; "don't" leaves
  // "don". Generic names such as "Trust" and "Society" are stop words too, so they cannot make two
  // sentences look alike.
  const std::vector<std::pair<QString, QSet<QString>>> Cases{
      {"The Orvessa Foundation trains 1,200 women farmers in 3 districts, don't they?",
       {"orvessa", "trains", "200", "women", "farmers", "districts", "don"}},
      {"self-help", {"self", "help"}},
      {"women's", {"women"}},
      {"caf\u00E9", {"caf"}},
      {"A B C D", {}},
      {"", {}},
      {QString(), {}},
      {"Report REPORT report 2023 x 7", {"report", "2023"}},
      {"The Trust, the Society and our Organization", {}},
      // Full lower-casing: the capital I with a dot becomes "i" and a combining dot.
      {"\u0130stanbul clinics", {"stanbul", "clinics"}},
      {"\u212Aelvin", {"kelvin"}},
  };
  for (const auto& [Sentence, Expected] : Cases) EXPECT_EQ(content_words(Sentence), Expected) << Sentence.toStdString();
}

TEST(HouseRuleSentencesTest, NearDuplicatesTable) {
  struct Case {
    QString A, B;
    double Share;
    bool Expected;
  };
  // In each row the smaller word set lies inside the larger one, so the share is the smaller size
  // over the larger. The limit itself counts as a match: 6 of 10 is 0.6 and passes, while 4 of 7
  // is about 0.57 and fails. Three content words are too few even for identical sentences.
  const std::vector<Case> Cases{
      {"Farmers grow rice.", "Farmers grow rice.", NEAR_DUPLICATE_SHARE, false},  // 3 content words
      {"Farmers grow rice daily.", "Farmers grow rice daily.", NEAR_DUPLICATE_SHARE, true},  // exactly 4
      {"We train women farmers in climate-smart methods.",
       "We train women farmers in climate smart methods every year.", NEAR_DUPLICATE_SHARE, true},  // 6 of 8
      {"aa bb cc dd ee ff", "aa bb cc dd ee ff gg hh ii jj", NEAR_DUPLICATE_SHARE, true},  // exactly 0.6
      {"aa bb cc dd ee", "aa bb cc dd ee ff gg hh ii", NEAR_DUPLICATE_SHARE, false},       // 5 of 9
      {"aa bb cc dd", "aa bb cc dd ee ff", NEAR_DUPLICATE_SHARE, true},                    // 4 of 6
      {"aa bb cc dd", "aa bb cc dd ee ff gg", NEAR_DUPLICATE_SHARE, false},                // 4 of 7
      {"aa bb cc dd", "aa bb cc dd ee ff gg hh", 0.5, true},                               // 4 of 8
      {"aa bb cc dd", "aa bb cc dd ee ff gg hh", NEAR_DUPLICATE_SHARE, false},
      {"The dd, CC and bb of AA!", "aa bb cc dd", NEAR_DUPLICATE_SHARE, true},  // order, case, stop words
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(is_near_duplicate(C.A, C.B, C.Share), C.Expected) << C.A.toStdString() << " | " << C.B.toStdString();
    // The result must not depend on which sentence comes first.
    EXPECT_EQ(is_near_duplicate(C.B, C.A, C.Share), C.Expected) << C.B.toStdString() << " | " << C.A.toStdString();
  }
}

}  // namespace
}  // namespace qz
