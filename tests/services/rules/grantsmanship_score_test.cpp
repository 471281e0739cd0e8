/*
 * Checks how lint issues, facts and donor terms become section scores, how section scores become a
 * proposal average with advice, and how a grant call yields the terms used for alignment. Sections
 * are scored on five criteria, read back in SCORE_CRITERIA order and compared as a row of numbers.
 * The proposal tests build their section scores by hand, so they do not depend on the scoring of
 * text. Averages are rounded to one decimal, with halves going to the even digit.
 */
#include "services/rules/grantsmanship.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace grantsmanship;

// Has no digit and no causal connective, so it shows the starting value of the criteria when
// nothing raises or lowers them.
const QString PLAIN = QStringLiteral("We work with mothers in the hills. Health workers visit each home.");
const QString FIGURE_LINE = QStringLiteral("Add a baseline or reach figure (Profile \u2192 Impact) \u2014 evidence scores highest");

// Scoring is exercised through the rule name and the coaching, so handling and message are fixed.
LintIssue issue(const char* Rule, const char* Coaching = "") {
  return {QString::fromUtf8(Rule), QStringLiteral("retry"), QString(), QString::fromUtf8(Coaching)};
}

// Looks scores up by name rather than position, and the result has one number per criterion, in
// the order need, logic, alignment, feasibility, clarity.
QList<double> values(const SectionScore& S) {
  QList<double> List;
  for (const QString& Name : SCORE_CRITERIA) List << S.score(Name);
  return List;
}

TEST(GrantsmanshipScore, SectionCriteria) {
  const SectionScore Plain = score_section(QStringLiteral("s1"), QStringLiteral("Method"),
                                           QStringLiteral("methodology"), PLAIN, {}, {});
  EXPECT_EQ(Plain.SourceId, QStringLiteral("s1"));
  EXPECT_EQ(Plain.Heading, QStringLiteral("Method"));
  ASSERT_EQ(Plain.Scores.size(), 5);
  for (qsizetype I = 0; I < 5; ++I) EXPECT_EQ(Plain.Scores[I].first, SCORE_CRITERIA[I]);
  // The sum is 16.5, and 16.5 / 5 gives the 3.3 below.
  EXPECT_EQ(values(Plain), (QList<double>{3.0, 3.5, 3.0, 2.0, 5.0}));
  EXPECT_DOUBLE_EQ(Plain.Average(), 3.3);
  EXPECT_TRUE(Plain.Coaching.isEmpty());

  // Four issues but three distinct rules. Clarity loses 0.75 per rule, not per issue: 3 x 0.75 =
  // 2.25, where counting hedging twice would take off 3.0.
  const QList<LintIssue> Issues{issue("hedging", "hedge line"), issue("passive voice", ""),
                                issue("long sentences", "long line"), issue("hedging", "hedge line")};
  const SectionScore Problem = score_section(QStringLiteral("s2"), QString(), QStringLiteral("problem statement"),
                                             PLAIN, {}, Issues);
  EXPECT_DOUBLE_EQ(Problem.score(QStringLiteral("clarity")), 2.8);  // 5.0 - 2.25, the half to even
  // Coaching keeps the issue order and its repeats, and skips the empty line of the passive issue.
  // The figure line comes last, because this problem statement has no digit.
  EXPECT_EQ(Problem.Coaching, (QStringList{QStringLiteral("hedge line"), QStringLiteral("long line"),
                                           QStringLiteral("hedge line"), FIGURE_LINE}));

  // The added character is a Devanagari three. It counts as a figure, which lifts the need score
  // and removes the figure line.
  const SectionScore WithFigure = score_section(QStringLiteral("s3"), QString(), QStringLiteral("problem statement"),
                                                PLAIN + QStringLiteral(" In \u0969 districts."), {}, {});
  EXPECT_DOUBLE_EQ(WithFigure.score(QStringLiteral("need and evidence")), 5.0);
  EXPECT_TRUE(WithFigure.Coaching.isEmpty());

  // Eight issues, of which the organisation and activity ones do not touch clarity. The double
  // space in "Leading  to" still has to be read as a connective. The 3.5 for logic equals what
  // PLAIN gets with neither a connective nor an activity issue.
  const SectionScore Weak =
      score_section(QStringLiteral("s4"), QString(), QStringLiteral("objectives"),
                    QStringLiteral("Train staff because of gaps, Leading  to nothing."), {},
                    {issue("organisation-centred need"), issue("activity as outcome"), issue("vague quantifier"),
                     issue("unsupported superlative"), issue("undefined acronym"), issue("passive voice"),
                     issue("hedging"), issue("long sentences")},
                    {QStringLiteral("SDG"), QStringLiteral("WASH")});
  // No figure, no 1.0 for the need; a causal connective but an activity; terms without a match;
  // all six clarity rules: 5.0 - 4.5.
  EXPECT_EQ(values(Weak), (QList<double>{2.0, 3.5, 2.0, 2.0, 0.5}));
}

TEST(GrantsmanshipScore, AlignmentFeasibilityAndEmptyText) {
  const auto alignment = [](const QStringList& Terms) {
    return score_section({}, {}, {}, QStringLiteral("Safe water for Healthcare centres."), {}, {}, Terms)
        .score(QStringLiteral("alignment"));
  };
  // "health" is found inside "Healthcare", whatever the case.
  EXPECT_DOUBLE_EQ(alignment({QStringLiteral("health")}), 4.5);
  EXPECT_DOUBLE_EQ(alignment({QStringLiteral("WASH"), QStringLiteral("SDG")}), 2.0);
  EXPECT_DOUBLE_EQ(alignment({QStringLiteral("for"), QStringLiteral("safe")}), 4.5);
  // Both terms occur in the text, "sa" within "Safe", but terms this short are ignored. That
  // leaves no match and 2.0, below the neutral 3.0 given when there are no terms.
  EXPECT_DOUBLE_EQ(alignment({QStringLiteral("for"), QStringLiteral("sa")}), 2.0);
  EXPECT_DOUBLE_EQ(alignment({}), 3.0);

  // Three entries count: FundingHistory is null and Awards is not among the feasibility facts. 2.0
  // + 3 x 0.5 = 3.5.
  const FactMap Three{{QStringLiteral("TeamMembers"), QStringLiteral("5")},
                      {QStringLiteral("Milestones"), QStringLiteral("x")},
                      {QStringLiteral("LegalCertificates"), QStringLiteral("12A")},
                      {QStringLiteral("FundingHistory"), QString()},
                      {QStringLiteral("Awards"), QStringLiteral("not counted")}};
  // Blank text zeroes the criteria that judge the text, while feasibility still comes from the
  // facts: 3.5 / 5 = 0.7.
  const SectionScore Empty = score_section({}, {}, QStringLiteral("problem statement"), QStringLiteral("  "), Three, {});
  EXPECT_EQ(values(Empty), (QList<double>{0.0, 0.0, 0.0, 3.5, 0.0}));
  EXPECT_DOUBLE_EQ(Empty.Average(), 0.7);

  FactMap All;
  for (const char* Name : {"TeamMembers", "Budget.Lines", "Milestones", "FundingHistory", "ProofPoints",
                           "LegalCertificates"})
    All.insert(QString::fromUtf8(Name), QStringLiteral("y"));
  // All six facts reach the top: 2.0 + 6 x 0.5 = 5.0.
  EXPECT_DOUBLE_EQ(score_section({}, {}, {}, PLAIN, All, {}).score(QStringLiteral("feasibility and credibility")), 5.0);
  // A score without criteria must not divide by zero.
  EXPECT_DOUBLE_EQ(SectionScore{}.Average(), 0.0);
}

// Fills the first criteria in order, so a single value is itself the average. Pass no more values
// than SCORE_CRITERIA has names.
SectionScore with_average(const char* Heading, QList<double> Values, QStringList Coaching = {}) {
  SectionScore S{QStringLiteral("id"), QString::fromUtf8(Heading), {}, Coaching};
  for (qsizetype I = 0; I < Values.size(); ++I) S.Scores.append({SCORE_CRITERIA[I], Values[I]});
  return S;
}

TEST(GrantsmanshipScore, ProposalAverageAndRaiseLines) {
  EXPECT_EQ(score_proposal({}), (std::pair<double, QStringList>{0.0, {}}));
  EXPECT_EQ(score_proposal({with_average("a", {}), with_average("b", {0.0, 0.0})}),
            (std::pair<double, QStringList>{0.0, {}}));

  // 3.2 and 3.3 average 3.25, which rounds to the even 3.2.
  const auto Tie = score_proposal({with_average("a", {3.2}), with_average("b", {3.3}), with_average("skip", {0.0})});
  EXPECT_DOUBLE_EQ(Tie.first, 3.2);

  const auto Weakest = score_proposal({with_average("", {2.5}, {QStringLiteral("first")}),
                                       with_average("", {2.5}, {QStringLiteral("second")}),
                                       with_average("", {2.0}, {QStringLiteral("lowest"), QStringLiteral("more")})});
  EXPECT_DOUBLE_EQ(Weakest.first, 2.3);
  // The two weakest sections give one line each, their first, lowest average first. On the tie at
  // 2.5 the earlier section wins, and an empty heading becomes "section".
  EXPECT_EQ(Weakest.second, (QStringList{QStringLiteral("lowest (section)"), QStringLiteral("first (section)")}));

  // A weakest section without coaching adds no line, and no other takes its place.
  const auto Quiet = score_proposal({with_average("Budget", {1.0}), with_average("Team", {2.0}, {QStringLiteral("t")}),
                                     with_average("Risks", {3.0}, {QStringLiteral("r")})});
  EXPECT_EQ(Quiet.second, QStringList{QStringLiteral("t (Team)")});
}

TEST(GrantsmanshipScore, GrantCallTerms) {
  EXPECT_TRUE(grant_call_terms(nullptr).isEmpty());
  const GrantCall Blank;
  EXPECT_TRUE(grant_call_terms(&Blank).isEmpty());

  GrantCall Call;
  Call.FocusAreas = {QStringLiteral("Education"), QString(), QStringLiteral("Health")};
  Call.KeyPoints = QStringLiteral("Provide menstrual hygiene kits to adolescent girls; Train teachers.\nBuild toilets");
  // Focus areas keep their case and empty ones are dropped. Key points are split at semicolons and
  // line breaks, lowercased and cut to three words.
  EXPECT_EQ(grant_call_terms(&Call),
            (QStringList{QStringLiteral("Education"), QStringLiteral("Health"), QStringLiteral("provide menstrual hygiene"),
                         QStringLiteral("train teachers"), QStringLiteral("build toilets")}));

  GrantCall Words;
  Words.FocusAreas = {QStringLiteral(" health ")};
  // "of" and the digit of "4th-grade" fall away, leaving three words. " health " is kept
  // untrimmed, so it differs from "health", while the second "health" is a duplicate and is
  // dropped.
  Words.KeyPoints = QStringLiteral("Health.;well-being of 4th-grade kids' caf\u00E9s...A1 x2y\nhealth");
  EXPECT_EQ(grant_call_terms(&Words),
            (QStringList{QStringLiteral(" health "), QStringLiteral("health"),
                         QStringLiteral("well-being th-grade kids")}));

  GrantCall Many;
  for (int I = 1; I <= 9; ++I) Many.FocusAreas << QStringLiteral("Area %1").arg(I);
  Many.KeyPoints = QStringLiteral("area 1 things\nReach rural schools\nFund water");
  // Makes "area 1 things", which loses its digit, a duplicate of a focus area. "reach rural
  // schools" then becomes the tenth term, and "Fund water" falls beyond that limit.
  Many.FocusAreas[0] = QStringLiteral("area things");
  EXPECT_EQ(grant_call_terms(&Many), Many.FocusAreas + QStringList{QStringLiteral("reach rural schools")});
}

}  // namespace
}  // namespace qz
