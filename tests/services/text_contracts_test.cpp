/*
 * Pins down small text rules with tables of input and expected output: which sections may end with
 * a closing, how tokens are estimated, when a line needs a full stop, and how text is split into
 * sentences and compared. Two different splitters share the name split_sentences, so each test
 * brings its own into local scope. Their boundaries differ, and a change to one must not be
 * carried over to the other unchecked.
 */
#include <gtest/gtest.h>

#include "services/import_outline.h"
#include "services/ngo_profile_ai.h"
#include "services/proposal_house_rules.h"
#include "services/section_closing.h"

namespace qz {
namespace {

TEST(SectionClosingTest, KindsByName) {
  // The name is matched after its number and closing colon are dropped. Letter on its own is not
  // enough and Newsletter does not count as a letter. When both kinds fit, as in Closing Letter,
  // the letter wins. Way Forward matches only without a leading article.
  const std::vector<std::pair<QString, QString>> Cases{
      {"", "none"},
      {"Cover Letter", "letter"},
      {"3. Covering Letter:", "letter"},
      {"Letter of Support", "letter"},
      {"Partner Letter", "letter"},
      {"Letter", "none"},
      {"Newsletter", "none"},
      {"IV. Conclusion", "self"},
      {"Conclusions and Recommendations", "self"},
      {"Closing & Contact", "self"},
      {"Closing and contact", "self"},
      {"Summary and Conclusion", "self"},
      {"Way Forward", "self"},
      {"The Way Forward", "none"},
      {"Executive Summary", "none"},
      {"Closing Letter", "letter"},
      {"Project Description", "none"},
  };
  for (const auto& [Name, Kind] : Cases) {
    EXPECT_EQ(SectionClosingPolicyFactory::create(Name), Kind) << Name.toStdString();
    // Letters allow a closing as well; only the kind "none" forbids it.
    EXPECT_EQ(section_closing::allows_closing(Name), Kind != "none") << Name.toStdString();
  }
}

TEST(TokenEstimateTest, CountsCodePointsByFour) {
  EXPECT_EQ(ngo_profile_ai::estimate_tokens(""), 0);
  EXPECT_EQ(ngo_profile_ai::estimate_tokens("a"), 1);
  // The division rounds down, 7 / 4 = 1, but text that is not empty costs at least one token.
  EXPECT_EQ(ngo_profile_ai::estimate_tokens("1234567"), 1);
  EXPECT_EQ(ngo_profile_ai::estimate_tokens("12345678"), 2);
  EXPECT_EQ(ngo_profile_ai::estimate_tokens(QString(400, u'x')), 100);
  EXPECT_EQ(ngo_profile_ai::estimate_tokens(QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600"
                                                              "\U0001F600\U0001F600\U0001F600\U0001F600")),
            2);  // eight code points, sixteen UTF-16 units
  EXPECT_EQ(ngo_profile_ai::detail::fit("abcd", 1), "abcd");
  // Eight characters are two tokens, over the budget of one, and the result is empty instead of
  // the first four characters.
  EXPECT_EQ(ngo_profile_ai::detail::fit("abcdefgh", 1), "");
  EXPECT_EQ(ngo_profile_ai::detail::fit("abcd", 0), "");
}

TEST(TerminalStopTest, Table) {
  // Nine words are enough and eight are not. A line that already ends in a comma or dash is left
  // alone, and so is a line that is bold throughout, although the one here has ten words.
  const std::vector<std::pair<QString, bool>> Cases{
      {"one two three four five six seven eight nine", true},
      {"one two three four five six seven eight", false},
      {"one two three four five six seven eight nine,", false},
      {"one two three four five six seven eight nine\u2014", false},
      {"**A bold heading with many many words in it here**", false},
      {"**A bold heading with many many words in it here**:", false},
  };
  for (const auto& [Line, Expected] : Cases)
    EXPECT_EQ(ngo_profile_ai::detail::needs_terminal_stop(Line), Expected) << Line.toStdString();
}

TEST(HouseRuleSentencesTest, SplitsAtTheFixedBoundaryOnly) {
  using proposal_house_rules::split_sentences;
  // A split needs whitespace after the mark and then an ASCII capital, a digit or an opening
  // bracket, so "approx. 500" splits while "? yes" and the accented capital do not. A straight
  // quote may stand between mark and space; the curly pair and a closing bracket block the split.
  // A no-break space counts as whitespace, a zero-width space does not. Whitespace at the outer
  // ends is kept.
  const std::vector<std::pair<QString, QStringList>> Cases{
      {"We train farmers. They sell crops.", {"We train farmers.", "They sell crops."}},
      {"The fee is approx. 500 per family. It is paid monthly.",
       {"The fee is approx.", "500 per family.", "It is paid monthly."}},
      {"Is it? yes. No!", {"Is it? yes.", "No!"}},
      {"The budget is 3.5 million.", {"The budget is 3.5 million."}},
      {"He said \"go.\" Then left.", {"He said \"go.\"", "Then left."}},
      {"He said \u2018go.\u2019\u201D Then left.", {"He said \u2018go.\u2019\u201D Then left."}},
      {"It worked! (See the annex.) Next step.", {"It worked!", "(See the annex.) Next step."}},
      {"Done. \u00C9t\u00E9 follows.", {"Done. \u00C9t\u00E9 follows."}},
      {"1. First point. 2. Second point.", {"1.", "First point.", "2.", "Second point."}},
      {"Wait!  \n\tNext", {"Wait!", "Next"}},
      {"Stop.\u00A0Go", {"Stop.", "Go"}},
      {"Stop.\u200BGo", {"Stop.\u200BGo"}},
      {"  Lead. Tail.  ", {"  Lead.", "Tail.  "}},
      {" \n ", {}},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(split_sentences(Text), Expected) << Text.toStdString();
}

TEST(HouseRuleSentencesTest, ContentWordsAndNearDuplicates) {
  using namespace proposal_house_rules;
  // Words break at everything but ASCII letters and digits, and single characters are dropped:
  // "1,200" leaves 200 and "don't" leaves don. Common words go too, and here Foundation is one of
  // them.
  EXPECT_EQ(content_words("The Orvessa Foundation trains 1,200 women farmers in 3 districts, don't they?"),
            (QSet<QString>{"orvessa", "trains", "200", "women", "farmers", "districts", "don"}));
  EXPECT_EQ(content_words(QString::fromUtf8("self-help women's caf\u00E9")),
            (QSet<QString>{"self", "help", "women", "caf"}));
  // Even identical sentences do not count with only three content words; the last case shows that
  // four are enough.
  EXPECT_FALSE(is_near_duplicate("Farmers grow rice.", "Farmers grow rice."));
  EXPECT_TRUE(is_near_duplicate("We train women farmers in climate-smart methods.",
                                "We train women farmers in climate smart methods every year."));
  EXPECT_TRUE(is_near_duplicate("aa bb cc dd ee ff", "aa bb cc dd ee ff gg hh ii jj"));  // 6 of 10
  EXPECT_FALSE(is_near_duplicate("aa bb cc dd ee", "aa bb cc dd ee ff gg hh ii"));       // 5 of 9
  // With a limit of 0.5, 4 of 8 just reaches it, so the limit itself counts as a match.
  EXPECT_TRUE(is_near_duplicate("aa bb cc dd", "aa bb cc dd ee ff gg hh", 0.5));
}

TEST(ImportSentenceSplitTest, CollapsesThenSplits) {
  using import_outline::split_sentences;
  // Whitespace is collapsed first, so a line break inside a sentence becomes a space. An opening
  // curly quote may start a sentence here, but a closing one after the stop prevents the split.
  const std::vector<std::pair<QString, QStringList>> Cases{
      {"", {}},
      {"It rained! Then sun? Yes.", {"It rained!", "Then sun?", "Yes."}},
      {"approx. Five villages joined.", {"approx.", "Five villages joined."}},
      {"e.g. the staff met.", {"e.g. the staff met."}},
      {"Phase 1. 40 schools joined.", {"Phase 1.", "40 schools joined."}},
      {"Done. (See annex.)", {"Done.", "(See annex.)"}},
      {"Done. \u201CNext\u201D one.", {"Done.", "\u201CNext\u201D one."}},
      {"Done.\u201D Next one.", {"Done.\u201D Next one."}},
      {"Line one\nLine two.  Next one", {"Line one Line two.", "Next one"}},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(split_sentences(Text), Expected) << Text.toStdString();
}

}  // namespace
}  // namespace qz
