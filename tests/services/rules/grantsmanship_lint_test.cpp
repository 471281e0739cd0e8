/*
 * Checks the grantsmanship linter by comparing the issues it returns for short texts with expected
 * rule names, handlings and wordings. Nearly all calls go through one helper that supplies a small
 * fixed lexicon and neutral defaults, so a case names just the input it depends on, such as the
 * section key, donor terms or facts. Some assertions compare whole issue lists, which makes the
 * order of the issues part of the contract. The tests share no mutable state.
 */
#include "services/rules/grantsmanship.h"

#include <gtest/gtest.h>

#include "utils/json_text.h"

namespace qz {
namespace {

using namespace grantsmanship;

// Order inside a list matters: "many" stands before "various", and that decides which word an
// issue quotes. "a.b" holds a dot that has to be matched literally.
Lexicon test_lexicon() {
  Lexicon Words;
  Words.VagueQuantifiers = {QStringLiteral("many"), QStringLiteral("various")};
  Words.Hedges = {QStringLiteral("try to"), QStringLiteral("perhaps")};
  Words.Superlatives = {QStringLiteral("unique"), QStringLiteral("world-class")};
  Words.ActivityVerbs = {QStringLiteral("train"), QStringLiteral("set up"), QStringLiteral("a.b")};
  return Words;
}

// The defaults leave out the section key, donor terms and facts, so rules tied to them stay
// silent. P remains owned by the caller.
QList<LintIssue> lint(const QString& Text, const QString& Key = QString(), const AIWritingPreferences* P = nullptr,
                      const QStringList& Terms = {}, const FactMap& Facts = {}, const QSet<QString>& Expanded = {}) {
  return detail::grantsmanship_lint(test_lexicon(), Text, Key, P, Terms, Facts, Expanded);
}

QStringList rules(const QList<LintIssue>& Issues) {
  QStringList Names;
  for (const LintIssue& Issue : Issues) Names << Issue.Rule;
  return Names;
}

// Builds one sentence of exactly Count words, as words(2) gives "word word.", to test the length
// limit from both sides.
QString words(int Count) {
  QStringList List;
  for (int I = 0; I < Count; ++I) List << QStringLiteral("word");
  return List.join(u' ') + u'.';
}

TEST(GrantsmanshipLint, EveryRuleWithItsExactTexts) {
  // Five sentences, counting the one from words(31). Two are passive ("is needed", "were
  // drilled"), a share of 40 percent, which is enough for that rule to fire.
  const QString Problem = QStringLiteral(
      "Many families perhaps lack water. Our unique team is needed. Wells were drilled. We need funds for CBOs. ") +
                          words(31);
  // Compared element by element, so reordering the rules breaks this test. The vague quantifier is
  // "mark" here because no facts are passed.
  const QList<LintIssue> Expected{
      {QStringLiteral("vague quantifier"), QStringLiteral("mark"),
       QStringLiteral("Replace 'many' with the exact figure from the facts."),
       QStringLiteral("Add a figure instead of 'many' \u2014 e.g. reach or impact numbers in Profile \u2192 Impact")},
      {QStringLiteral("hedging"), QStringLiteral("retry"),
       QStringLiteral("Remove hedging such as 'perhaps'; state what will be done."),
       QStringLiteral("Reviewers mark down hedging \u2014 say what you will do, not what you will try to do")},
      {QStringLiteral("unsupported superlative"), QStringLiteral("retry"),
       QStringLiteral("Remove the unsupported claim 'unique'."),
       QStringLiteral("'unique' needs evidence \u2014 add an award or proof point, or drop the claim")},
      {QStringLiteral("passive voice"), QStringLiteral("retry"), QStringLiteral("Use active voice: say who does what."),
       QStringLiteral("Too much passive voice \u2014 reviewers want to see who does what")},
      {QStringLiteral("long sentences"), QStringLiteral("retry"), QStringLiteral("Split sentences longer than 30 words."),
       QStringLiteral("Some sentences are over 30 words \u2014 shorter sentences score better")},
      {QStringLiteral("organisation-centred need"), QStringLiteral("retry"),
       QStringLiteral("State the problem as the beneficiaries' problem, not the organisation's."),
       QStringLiteral("State the need as the beneficiaries' need, not your organisation's")},
      {QStringLiteral("undefined acronym"), QStringLiteral("mark"), QString(),
       QStringLiteral("Define CBOs on first use (add it to the Glossary)")},
  };
  EXPECT_EQ(lint(Problem, QStringLiteral("problem statement")), Expected);

  // Neither donor term occurs in the text, yet there is one alignment issue, and its coaching
  // names the first term.
  const QList<LintIssue> Objectives{
      {QStringLiteral("activity as outcome"), QStringLiteral("mark"), QString(),
       QStringLiteral("Rewrite activities as changes in people's lives (outcomes)")},
      {QStringLiteral("donor alignment"), QStringLiteral("mark"), QString(),
       QStringLiteral("Show how this meets the donor's priority: WASH")},
  };
  EXPECT_EQ(lint(QStringLiteral("To train 200 teachers by 2026."), QStringLiteral("objectives"), nullptr,
                 {QStringLiteral("WASH"), QStringLiteral("girls' education")}),
            Objectives);
}

TEST(GrantsmanshipLint, EmptyTextGivesNothing) {
  // The key and the unmatched term would give a donor alignment issue for real text, so an empty
  // result shows that blank text stops the section rules too.
  for (const QString& Text : {QString(), QStringLiteral(" \n\t ")})
    EXPECT_TRUE(lint(Text, QStringLiteral("executive summary"), nullptr, {QStringLiteral("health")}).isEmpty());
}

TEST(GrantsmanshipLint, PassiveShareAndSentenceLength) {
  struct Case {
    QString Text;
    bool Fires;
  };
  // One passive sentence in four (25 percent) passes and one in three (33 percent) fires, but one
  // in two passes because two sentences are too few to judge. An adverb may stand before the
  // participle. "women" and "often" end in "en" as "seen" does, so tightening the pattern changes
  // the last row.
  const Case Passive[] = {
      {QStringLiteral("Water is needed. We dig wells. We test water. We train staff."), false},  // 1 in 4
      {QStringLiteral("Water is needed. We dig wells. We test water."), true},                   // 1 in 3
      {QStringLiteral("Water is needed. Wells were dug."), false},                               // too few
      {QStringLiteral("They were carefully selected. It was seen. We act."), true},
      {QStringLiteral("These are women. This is often. We act."), true},  // the pattern's known reach
  };
  for (const Case& C : Passive)
    EXPECT_EQ(rules(lint(C.Text)).contains(QStringLiteral("passive voice")), C.Fires) << C.Text.toStdString();
  // The limit is exclusive: 30 words pass, 31 fire.
  EXPECT_TRUE(lint(words(30)).isEmpty());
  EXPECT_EQ(rules(lint(words(31))), QStringList{QStringLiteral("long sentences")});
}

TEST(GrantsmanshipLint, LexiconPhrasesAndFacts) {
  // Both words are vague, and "Various" comes first in the text, but the single issue quotes
  // "many", the earlier lexicon entry.
  const QString Vague = QStringLiteral("Various partners and many volunteers.");
  const QList<LintIssue> Marked = lint(Vague);
  // A fact containing a digit turns the handling from mark to retry, since there is now a figure
  // to use. The wording stays the same.
  const QList<LintIssue> Retried = lint(Vague, {}, nullptr, {}, {{QStringLiteral("Reach"), QStringLiteral("Reached 1,200 families")}});
  // ASSERT stops the test here, before an empty list could be indexed below.
  ASSERT_EQ(Marked.size(), 1);
  ASSERT_EQ(Retried.size(), 1);
  EXPECT_EQ(Marked[0].Handling, FIX_MARK);
  EXPECT_EQ(Retried[0].Handling, FIX_RETRY);
  EXPECT_EQ(Marked[0].Message, Retried[0].Message);
  EXPECT_EQ(Marked[0].Coaching, Retried[0].Coaching);
  EXPECT_TRUE(Marked[0].Message.contains(QStringLiteral("'many'")));
  // Devanagari digits are digits too.
  EXPECT_EQ(lint(Vague, {}, nullptr, {}, {{QStringLiteral("Reach"), QStringLiteral("\u0967\u0968 families")}})[0].Handling,
            FIX_RETRY);

  const QString Claim = QStringLiteral("We run a world-class clinic.");
  // A non-empty award or accreditation silences the rule, even without a digit, as "ISO" shows. A
  // ProofPoints key with a null value is no evidence.
  EXPECT_TRUE(lint(Claim, {}, nullptr, {}, {{QStringLiteral("Awards"), QStringLiteral("State award 2021")}}).isEmpty());
  EXPECT_TRUE(lint(Claim, {}, nullptr, {}, {{QStringLiteral("Accreditations"), QStringLiteral("ISO")}}).isEmpty());
  EXPECT_EQ(rules(lint(Claim, {}, nullptr, {}, {{QStringLiteral("ProofPoints"), QString()}})),
            QStringList{QStringLiteral("unsupported superlative")});
}

TEST(GrantsmanshipLint, SectionRules) {
  const QString Problem = QStringLiteral("problem statement");
  const auto fires = [](const QList<LintIssue>& Issues, const char* Rule) {
    return rules(Issues).contains(QString::fromUtf8(Rule));
  };
  EXPECT_TRUE(fires(lint(QStringLiteral("We need a new building."), Problem), "organisation-centred need"));
  EXPECT_FALSE(fires(lint(QStringLiteral("The community needs clean water."), Problem), "organisation-centred need"));
  // Words may stand between the subject and the need or funding word. "lacks" in the next case is
  // not such a word.
  EXPECT_TRUE(fires(lint(QStringLiteral("We believe our funds matter."), Problem), "organisation-centred need"));
  EXPECT_FALSE(fires(lint(QStringLiteral("Our organisation lacks capacity."), Problem), "organisation-centred need"));
  EXPECT_TRUE(fires(lint(QStringLiteral("The Organization must fund vans."), Problem), "organisation-centred need"));
  EXPECT_FALSE(fires(lint(QStringLiteral("We need a new building."), QStringLiteral("objectives")),
                     "organisation-centred need"));

  // The figure and year in the text do not save it: an opening activity verb is enough under these
  // four keys.
  for (const char* Key : {"objectives", "specific objectives", "general objective", "m&e"})
    EXPECT_TRUE(fires(lint(QStringLiteral("To train 200 teachers by 2026."), QString::fromUtf8(Key)), "activity as outcome"))
        << Key;
  EXPECT_FALSE(fires(lint(QStringLiteral("To train 200 teachers by 2026."), QStringLiteral("sustainability")),
                     "activity as outcome"));
  EXPECT_TRUE(fires(lint(QStringLiteral("Set up 4 clinics."), QStringLiteral("objectives")), "activity as outcome"));
  EXPECT_TRUE(fires(lint(QStringLiteral("A.b 9 girls."), QStringLiteral("objectives")), "activity as outcome"));
  // Would match if the dot in "a.b" acted as a regex wildcard.
  EXPECT_FALSE(fires(lint(QStringLiteral("Axb 9 girls."), QStringLiteral("objectives")), "activity as outcome"));
  // "train" must match as a whole word, so "Training" does not count.
  EXPECT_FALSE(fires(lint(QStringLiteral("Training teachers."), QStringLiteral("objectives")), "activity as outcome"));
  // With no verbs at all the rule must stay silent; an empty alternative in a regex would match
  // everywhere.
  EXPECT_FALSE(fires(detail::grantsmanship_lint(Lexicon(), QStringLiteral("Train teachers."), QStringLiteral("objectives"),
                                                nullptr, {}, {}, {}),
                     "activity as outcome"));

  const QString Summary = QStringLiteral("We reach girls with Menstrual Hygiene kits.");
  const QString Exec = QStringLiteral("executive summary");
  // One matching term out of several is enough, and case is ignored.
  EXPECT_FALSE(fires(lint(Summary, Exec, nullptr, {QStringLiteral("WASH"), QStringLiteral("menstrual hygiene")}),
                     "donor alignment"));
  const QList<LintIssue> Short = lint(Summary, Exec, nullptr, {QStringLiteral("SDG")});
  ASSERT_TRUE(fires(Short, "donor alignment"));
  EXPECT_EQ(Short.last().Coaching, QStringLiteral("Show how this meets the donor's priority: SDG"));
  // A term may match the start of a longer word: "health" is found in "healthcare".
  EXPECT_FALSE(fires(lint(QStringLiteral("Better healthcare for all."), Exec, nullptr, {QStringLiteral("health")}),
                     "donor alignment"));
  EXPECT_FALSE(fires(lint(Summary, QStringLiteral("budget"), nullptr, {QStringLiteral("SDG")}), "donor alignment"));
  EXPECT_FALSE(fires(lint(Summary, Exec), "donor alignment"));
}

TEST(GrantsmanshipLint, UndefinedAcronyms) {
  AIWritingPreferences P;
  // The blank pair must not count as a definition for everything; the SMEs case below still
  // reports with it in place.
  P.Glossary = {{QStringLiteral("CBO"), QStringLiteral("community-based organisation")}, {QString(), QString()}};
  // Reads the last issue, because the acronym rule reports after the other rules in the full list
  // above.
  const auto coaching = [&P](const QString& Text, const QSet<QString>& Expanded = {}) {
    const QList<LintIssue> Issues = lint(Text, {}, &P, {}, {}, Expanded);
    return Issues.isEmpty() ? QString() : Issues.last().Coaching;
  };
  // NGO, SDG, M&E and HIV pass without a glossary entry. So do SDG4, which has a digit, and
  // ABCDEFG, with seven letters.
  EXPECT_EQ(coaching(QStringLiteral("CBOs, the CBO, NGOs, SDGs, M&E and HIV work; SDG4 and ABCDEFG too.")), QString());
  EXPECT_EQ(coaching(QStringLiteral("The SHG met."), {QStringLiteral("SHG")}), QString());
  // Just the first unknown acronym is named, with its plural "s" kept, although a singular entry
  // in Expanded covers it.
  EXPECT_EQ(coaching(QStringLiteral("SMEs and the PHC grow.")),
            QStringLiteral("Define SMEs on first use (add it to the Glossary)"));
  EXPECT_EQ(coaching(QStringLiteral("SMEs and the SME grow."), {QStringLiteral("SME")}), QString());
  // Capitalised ordinary words are reported as well, from two letters up.
  EXPECT_EQ(coaching(QStringLiteral("THE PLAN is ready.")), QStringLiteral("Define THE on first use (add it to the Glossary)"));
  EXPECT_EQ(coaching(QStringLiteral("So WE act.")), QStringLiteral("Define WE on first use (add it to the Glossary)"));
}

TEST(GrantsmanshipLint, IssueToJson) {
  const LintIssue Issue{QStringLiteral("hedging"), QStringLiteral("retry"), QStringLiteral("M \u2014"), QStringLiteral("C")};
  // Fixes the key order, and ensure_ascii(false) keeps the dash as a character instead of an
  // escape.
  EXPECT_EQ(json_text::dumps(Issue.to_json(), json_text::Layout().with_ensure_ascii(false)),
            "{\"rule\": \"hedging\", \"handling\": \"retry\", \"message\": \"M \u2014\", \"coaching\": \"C\"}");
}

}  // namespace
}  // namespace qz
