// The heading matcher's rules, scores and stored form.
#include <gtest/gtest.h>

#include "services/import/plan/matcher.h"
#include "utils/json_text.h"

namespace qz {
namespace {

using namespace import_matcher;

// Decodes UTF-8, which the no-break spaces in the keyword test need.
QString qs(const char* S) { return QString::fromUtf8(S); }

TEST(HeadingMatcher, RulesInOrder) {
  struct Case {
    const char* Heading;
    const char* Status;
    const char* Key;  // null: none
    double Confidence;
    const char* Rule;
  };
  // A similarity is twice the shared characters over the total length: "summery" differs from
  // "summary" in one letter, so 16 of 17 are shared and the score is 32/34. The score alone does
  // not settle the status, as "teams" is MATCHED at 8/9 while "sumary" is only UNCLEAR at 12/13.
  const std::vector<Case> Cases{
      {"", UNMATCHED, nullptr, 0.0, ""},
      {"table of contents", UNMATCHED, nullptr, 1.0, "contents"},
      {"toc", UNMATCHED, nullptr, 1.0, "contents"},
      {"index", UNMATCHED, nullptr, 1.0, "contents"},
      {"contents.", UNMATCHED, nullptr, 1.0, "contents"},
      {"budget", MATCHED, "budget", 1.0, "exact"},
      {"project summary", MATCHED, "executive summary", 1.0, "alias"},
      {"introduction", MATCHED, "project overview", 1.0, "alias"},
      {"our project", UNMATCHED, nullptr, 0.0, ""},
      {"executive summery", MATCHED, "executive summary", 32.0 / 34.0, "similar"},
      {"teams", MATCHED, "team", 8.0 / 9.0, "similar"},
      {"sumary", UNCLEAR, "executive summary", 12.0 / 13.0, "similar"},
      {"financial sustainability", UNCLEAR, "budget", 0.7, "keyword"},
      {"activities plan", UNCLEAR, "methodology", 0.7, "keyword"},
  };
  for (const Case& C : Cases) {
    const Match M = match_heading(qs(C.Heading));
    EXPECT_EQ(M.Status, qs(C.Status)) << C.Heading;
    EXPECT_EQ(M.Key, C.Key ? std::optional<QString>(qs(C.Key)) : std::nullopt) << C.Heading;
    // The scores are quotients of doubles, so they are compared within a tolerance.
    EXPECT_NEAR(M.Confidence, C.Confidence, 1e-12) << C.Heading;
    EXPECT_EQ(M.Rule, qs(C.Rule)) << C.Heading;
    // Only an unclear match carries a suggestion, and it repeats the key.
    EXPECT_EQ(M.Suggestion, M.Status == QLatin1String(UNCLEAR) ? M.Key : std::nullopt) << C.Heading;
  }
  // 0.7 is not a fixed score for the keyword rule: this heading scores higher under the same rule.
  const Match Risk = match_heading(qs("risk matrix and mitigation"));
  EXPECT_EQ(Risk.Key, qs("risk analysis"));
  EXPECT_EQ(Risk.Rule, qs("keyword"));
  EXPECT_GT(Risk.Confidence, 0.7);
  const Match Unmatched = match_heading(qs("any unmatched heading"));
  EXPECT_EQ(Unmatched.Status, qs(UNMATCHED));
  EXPECT_EQ(Unmatched.Rule, QString());
}

TEST(HeadingMatcher, KeywordsAndSimilarity) {
  // Keywords are looked for as whole words, so "teams" below finds none, and white space around
  // the & of "m & e" is ignored.
  EXPECT_EQ(match_keyword(qs("staff costs")), qs("team"));
  EXPECT_EQ(match_keyword(qs("teams")), std::nullopt);
  EXPECT_EQ(match_keyword(qs("m & e framework")), qs("m&e"));
  EXPECT_EQ(match_keyword(qs("m\u00A0&\u00A0e")), qs("m&e"));
  // Repeated words count once and fillers such as "the" and "project" are dropped, which makes
  // "the budget" equal "project budget". "risk matrix" and "risks" share the 4 letters of "risk"
  // in 11 + 5 characters: 8/16. When only fillers are left on one side the score is 0.
  const std::vector<std::tuple<const char*, const char*, double>> Cases{
      {"budget budget", "budget", 1.0},
      {"work plan", "workplan", 16.0 / 17.0},
      {"the budget", "project budget", 1.0},
      {"risk matrix", "risks", 0.5},
      {"budget", "the of", 0.0},
  };
  for (const auto& [A, B, Expected] : Cases) EXPECT_NEAR(similarity(qs(A), qs(B)), Expected, 1e-12) << A;
  // The margin is judged on the doubles: 0.9 - 0.8 falls just short of 0.1.
  EXPECT_LT(0.9 - 0.8, MATCH_MARGIN);
}

TEST(HeadingMatcher, TheMatchesOfAnImportMatchEachHeadingOnceAsTheMatcherDoes) {
  HeadingMatches Matches;
  // Ten headings, seven of them different: "budget", "sumary" and the empty one come twice. Empty
  // and unmatched headings are remembered too, or the count would rise on the second pass.
  const std::vector<const char*> Headings{"budget", "project summary", "", "sumary", "budget", "toc",
                                          "financial sustainability", "sumary", "any unmatched heading", ""};
  for (const char* Heading : Headings) EXPECT_EQ(Matches.of(qs(Heading)), match_heading(qs(Heading))) << Heading;
  EXPECT_EQ(Matches.matched_count(), 7);
  // Asked again, every heading is read from what was matched.
  for (const char* Heading : Headings) EXPECT_EQ(Matches.of(qs(Heading)), match_heading(qs(Heading))) << Heading;
  EXPECT_EQ(Matches.matched_count(), 7);
}

TEST(HeadingMatcher, StoredFormRoundsHalfEven) {
  const Match Team{qs(UNCLEAR), qs("team"), 0.8575, qs("similar"), qs("team")};
  EXPECT_EQ(json_text::dumps(Team.to_json()),
            R"({"status": "UNCLEAR", "key": "team", "confidence": 0.858, "rule": "similar", "suggestion": "team"})");
  // 0.8125 is exact in binary and so a true tie: it goes to the even digit, 0.812, where rounding
  // half up would give 0.813.
  EXPECT_EQ(json_text::dumps(Match{qs(UNCLEAR), std::nullopt, 0.8125, QString(), std::nullopt}.to_json()["confidence"]), "0.812");
  // An absent key is written as null and not left out, and a zero confidence keeps its decimal.
  EXPECT_EQ(json_text::dumps(match_heading(QString()).to_json()),
            R"({"status": "UNMATCHED", "key": null, "confidence": 0.0, "rule": "", "suggestion": null})");
}

}  // namespace
}  // namespace qz
