#include "services/ai/selection_expand.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

using namespace selection_expand;

QString qs(const char* S) { return QString::fromUtf8(S); }

// Ten acceptable new sentences, 164 words: more than one use needs.
const QStringList& GOOD() {
  static const QStringList Sentences{
      "Mothers in the weaving circle learn bookkeeping, so every sale of cloth is recorded and paid fairly.",
      "Young farmers trial drought tolerant seed on shared plots and compare harvests with their neighbours each season.",
      "Teachers visit homes after school hours to explain reading games that parents can play with small children.",
      "Health volunteers walk between hamlets with simple kits, checking blood pressure and referring serious cases "
      "quickly.",
      "Girls who leave school early join evening classes that lead back into formal education within months.",
      "Village water committees repair hand pumps themselves, using spare parts stored at the panchayat office.",
      "Elders share traditional recipes that use local millets, and cooks adapt them for school midday meals.",
      "Savings groups meet weekly, lend small sums at low interest and keep their ledgers open to every member.",
      "Carpenters train apprentices in furniture making, and finished desks go to classrooms that lack seating.",
      "Radio programmes in the local dialect explain government schemes and tell listeners how to apply for them."};
  return Sentences;
}

const QString PASSAGE = QStringLiteral("We run literacy classes for adults in the hill villages.");

// A completion function that answers from a script and keeps every prompt it was given.
struct ScriptedModel {
  std::vector<std::optional<QString>> Replies;
  bool Throws = false;
  std::vector<std::pair<QString, QString>> Prompts;
  Complete function() {
    return [this](const QString& System, const QString& User, int NumPredict, double Temperature) {
      EXPECT_EQ(NumPredict, EXPAND_NUM_PREDICT);
      EXPECT_EQ(Temperature, EXPAND_TEMPERATURE);
      Prompts.emplace_back(System, User);
      if (Throws) throw std::runtime_error("model gone");
      const std::size_t At = Prompts.size() - 1;
      return At < Replies.size() ? Replies[At] : std::nullopt;
    };
  }
};

QString neutral(int Count) { return NEUTRAL_SENTENCES().mid(0, Count).join(u' '); }

TEST(SelectionExpandTest, WordCountAndNeutralPool) {
  const std::vector<std::pair<const char*, int>> Cases{
      {"", 0}, {"one two", 2}, {"don't stop", 2}, {"caf\u00e9 na\u00efve", 2}, {"a-b c_d", 4}, {"\u0915\u093E x", 1},
      {"12,500 people", 3}};
  for (const auto& [Text, Count] : Cases) EXPECT_EQ(word_count(qs(Text)), Count) << Text;
  EXPECT_EQ(word_count(QString()), 0);
  EXPECT_EQ(NEUTRAL_SENTENCES().size(), 16);
  EXPECT_EQ(word_count(NEUTRAL_SENTENCES().join(u' ')), 320);
  EXPECT_EQ(PROFILE_PROSE_FIELDS().size(), 10);
}

TEST(SelectionExpandTest, WithoutAModelTheFirstFiveNeutralSentencesAreAdded) {
  const QString Result = expand_passage(PASSAGE);
  EXPECT_EQ(Result, PASSAGE + u' ' + neutral(5));
  EXPECT_EQ(word_count(Result) - word_count(PASSAGE), 117);
  // An empty passage: the addition alone; a passage's trailing breaks and blanks go.
  EXPECT_EQ(expand_passage(QString()), neutral(5));
  EXPECT_EQ(expand_passage(PASSAGE + qs("\n\n  ")), PASSAGE + u' ' + neutral(5));
}

TEST(SelectionExpandTest, ProfileProseComesBeforeTheNeutralSentences) {
  const FactMap Facts{{qs("Vision"), qs("A district where every adult reads and writes with confidence. Short one.")},
                      {qs("Mission"), qs("We teach adults to read using their own stories and songs")}};
  const QString Result = expand_passage(PASSAGE, {}, Facts);
  // Mission comes first by the field order; short sentences stay out; a closing stop is added.
  EXPECT_EQ(Result, PASSAGE + qs(" We teach adults to read using their own stories and songs. A district where every "
                                 "adult reads and writes with confidence. ") +
                        neutral(4));
}

TEST(SelectionExpandTest, RepeatedUseWithoutAModelRepeatsOnlyWhenNothingFreshIsLeft) {
  QString Paragraph = expand_passage(expand_passage(PASSAGE));
  // Two uses took the first eleven neutral sentences, none twice.
  EXPECT_EQ(Paragraph, PASSAGE + u' ' + neutral(11));
  // The third finds five fresh ones (90 words) and then starts again from the first.
  Paragraph = expand_passage(Paragraph);
  EXPECT_EQ(Paragraph, PASSAGE + u' ' + neutral(16) + u' ' + NEUTRAL_SENTENCES()[0]);
}

TEST(SelectionExpandTest, OneGoodReplyIsEnough) {
  ScriptedModel Model;
  Model.Replies = {GOOD().join(u' ')};
  const QString Result = expand_passage(PASSAGE, Model.function());
  EXPECT_EQ(Model.Prompts.size(), 1u);
  EXPECT_EQ(Result, PASSAGE + u' ' + GOOD().join(u' '));
}

TEST(SelectionExpandTest, NoReplyOrAFailingModelEndsTheAsking) {
  for (const bool Throws : {false, true}) {
    ScriptedModel Model;
    Model.Throws = Throws;
    EXPECT_EQ(expand_passage(PASSAGE, Model.function()), PASSAGE + u' ' + neutral(5));
    EXPECT_EQ(Model.Prompts.size(), 1u);
  }
}

TEST(SelectionExpandTest, RepliesAreCleanedAndCheckedSentenceBySentence) {
  AllowedFacts Allowed;
  Allowed.Numbers = {qs("40"), qs("2026")};
  Allowed.Text = qs("we run literacy classes 40 learners 2026");
  const QStringList G = GOOD();
  ScriptedModel Model;
  Model.Replies = {qs("```\nSure, here is the continuation:\n## **") + G[0] + qs("** In 2031 we will add ") +
                   qs("\u20B95,00,000 for books. Forty learners join each year.\n") + G[1] + qs(" And then") +
                   qs(" We run literacy classes for adults in the hill villages each week. Here is [insert name] for ") +
                   qs("you. ") + G[2] + qs("\n```")};
  const QString Result = expand_passage(PASSAGE, Model.function(), {}, Allowed, 40);
  // Kept: the good sentences. Dropped: the invented year and amount, the cut-off sentence (it runs
  // into the next one), the near repeat of the passage and the placeholder.
  EXPECT_EQ(Result, PASSAGE + u' ' + G[0] + qs(" Forty learners join each year. ") + G[1] + u' ' + G[2]);
  EXPECT_EQ(Model.Prompts.size(), 1u);
}

TEST(SelectionExpandTest, LeadInWithoutAColonStaysAndIsDropped) {
  EXPECT_EQ(detail::clean(qs("Sure, here is the continuation:  We grow.")), qs("We grow."));
  EXPECT_EQ(detail::clean(qs("  \"Here are some new sentences that follow on. We grow.\u201D ")),
            qs("Here are some new sentences that follow on. We grow."));
  EXPECT_EQ(detail::clean(qs("# Title\n**Bold** and __under__\n\nnext")), qs("Title Bold and under next"));
  EXPECT_EQ(detail::clean(QString()), QString());
  const QStringList Kept = detail::accept(detail::clean(qs("Here are some new sentences that follow on. ") + GOOD()[0]),
                                          PASSAGE, {}, std::nullopt);
  EXPECT_EQ(Kept, QStringList{GOOD()[0]});
}

TEST(SelectionExpandTest, RepeatsAreDroppedByMeaningOrByKey) {
  const QString Passage = qs("Adults read together. ") + GOOD()[3];
  const QStringList Kept = detail::accept(
      qs("Health volunteers walk between the hamlets with simple kits, checking blood pressure and referring serious "
         "cases fast. Adults read together! Adults read more. ") +
          GOOD()[4] + u' ' + GOOD()[4],
      Passage, {}, std::nullopt);
  // A near repeat of a passage sentence, a short sentence with the same key and a repeat of a
  // sentence kept from the same reply go; a short sentence with a new key stays.
  EXPECT_EQ(Kept, QStringList({qs("Adults read more."), GOOD()[4]}));
}

TEST(SelectionExpandTest, FailureNoteStaysForEveryLaterPrompt) {
  ScriptedModel Model;
  Model.Replies = {qs("Here is the text you asked for."), GOOD()[0], GOOD()[1]};
  const QString Result = expand_passage(PASSAGE, Model.function());
  ASSERT_EQ(Model.Prompts.size(), 3u);
  const QString Note = qs("Your previous answer failed these checks \u2014 fix them: it added no usable new sentences "
                          "(only the given facts, complete sentences, no repetition).");
  EXPECT_FALSE(Model.Prompts[0].second.contains(Note));
  EXPECT_TRUE(Model.Prompts[1].second.endsWith(Note));
  EXPECT_TRUE(Model.Prompts[2].second.endsWith(Note));
  // Each prompt shows the passage with what was accepted so far.
  EXPECT_TRUE(Model.Prompts[2].second.startsWith(qs("Passage:\n") + PASSAGE + u' ' + GOOD()[0] + qs("\n\n")));
  // Two sentences, 34 words: the top-up fills the rest.
  EXPECT_EQ(Result, PASSAGE + u' ' + GOOD()[0] + u' ' + GOOD()[1] + u' ' + neutral(3));
}

TEST(SelectionExpandTest, PromptShowsTheFirstTwelveNonEmptyFacts) {
  FactMap Facts{{qs("Empty"), QString()}};
  for (int I = 1; I <= 13; ++I) Facts.emplace_back(qs("Key") + QString::number(I), qs("value ") + QString::number(I));
  const auto [System, User] = build_expand_prompt(qs("  Line one.\nLine two.  "), Facts);
  EXPECT_EQ(System, qs("You are an experienced grant writer. You continue a passage from a funding proposal. Write only "
                       "NEW sentences that follow on from it naturally, in the same voice and tense. Use only the "
                       "facts given; never invent numbers, dates, names or places. Plain prose, one paragraph, no "
                       "headings, no lists, no introduction."));
  QString Expected = qs("Passage:\nLine one.\nLine two.\n\nFacts you may use:\n");
  for (int I = 1; I <= 12; ++I) Expected += qs("- Key%1: value %1\n").arg(I);
  Expected += qs("\nWrite at least 140 words of new sentences that deepen this passage (how, why, for whom, what "
                 "changes). Do not repeat the passage.");
  EXPECT_EQ(User, Expected);
  EXPECT_EQ(build_expand_prompt(qs("P."), {}, {qs("a"), qs("b")}).second,
            qs("Passage:\nP.\n\nWrite at least 140 words of new sentences that deepen this passage (how, why, for "
               "whom, what changes). Do not repeat the passage.\nYour previous answer failed these checks \u2014 fix "
               "them: a; b."));
}

// The organisation is named once at most: these depend on the name rule of the house rules.
TEST(SelectionExpandNameTest, NamedPassageTurnsEveryMentionIntoWe) {
  const FactMap Facts{{qs("NGOName"), qs("Asha Trust")}};
  ScriptedModel Model;
  Model.Replies = {qs("Asha Trust trains tutors in every block. Asha Trust also runs a mobile library for learners.")};
  AllowedFacts Allowed;
  Allowed.Text = qs("asha trust");
  const QString Named = qs("Asha Trust runs literacy classes.");
  const QString Result = expand_passage(Named, Model.function(), Facts, Allowed, 10);
  ASSERT_TRUE(Result.startsWith(Named + u' '));
  // The passage keeps its own mention; the addition has none.
  EXPECT_EQ(Result.mid(Named.size()).count(qs("Asha Trust")), 0);
  ScriptedModel Again;
  Again.Replies = Model.Replies;
  const QString Unnamed = expand_passage(PASSAGE, Again.function(), Facts, Allowed, 10);
  // The first mention in the addition keeps the profile spelling, the later one does not.
  EXPECT_TRUE(Unnamed.startsWith(PASSAGE + qs(" Asha Trust trains tutors")));
  EXPECT_EQ(Unnamed.count(qs("Asha Trust")), 1);
}

}  // namespace
}  // namespace qz
