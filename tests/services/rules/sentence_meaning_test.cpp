/*
 * Tests two checkers that decide whether sentences mean the same and drop repeats from a text. The
 * lexical one compares stemmed words and figures; the embedding one also compares vectors that
 * prepare fetches and caches beforehand. A fake embed function stands in for the server, recording
 * its calls and failing on demand. Batch size matters throughout, because pairs inside one batch
 * feed a running baseline that raises the model's threshold. That is why many tests prepare one
 * sentence at a time.
 */
#include "services/rules/sentence_meaning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qz {
namespace {

using namespace sentence_meaning;

TEST(SentenceMeaning, Stemming) {
  // A stem need not be a real word, as "clas" and "ear" show; related forms just have to meet,
  // like "organisation" and "organised". Words that would become too short, such as "wed" and
  // "ties", stay whole.
  const std::pair<const char*, const char*> Cases[] = {
      {"trains", "train"},        {"trained", "train"},     {"training", "train"},  {"studies", "study"},
      {"studied", "study"},       {"carried", "carry"},     {"cities", "city"},     {"organisation", "organis"},
      {"organisations", "organis"}, {"organised", "organis"}, {"buildings", "build"}, {"reportedly", "report"},
      {"stations", "station"},    {"nation", "nation"},     {"ties", "ties"},       {"goes", "goes"},
      {"uses", "uses"},           {"class", "clas"},        {"classes", "class"},   {"early", "ear"},
      {"farm", "farm"},           {"123456", "123456"},     {"wed", "wed"},
  };
  for (const auto& [Word, Stem] : Cases)
    EXPECT_EQ(detail::stem(QString::fromUtf8(Word)), QString::fromUtf8(Stem)) << Word;
  // "trained" and "train" fall together in the set, while "trainers" loses just its plural. The
  // numbers are left out, as figures are compared separately.
  EXPECT_EQ(stemmed_words(QStringLiteral("We trained, they train 40 trainers in 2024.")),
            (QSet<QString>{QStringLiteral("train"), QStringLiteral("trainer")}));
}

TEST(SentenceMeaning, Figures) {
  // Figures are compared as text: thousands commas are removed, but "3.5" and "3.50" stay
  // different. A figure has at most one decimal part, so "1.2.3" gives "1.2" and "3". Signs and
  // closing punctuation are not part of it.
  const std::pair<const char*, QSet<QString>> Cases[] = {
      {"1,200 and 1200", {QStringLiteral("1200")}},
      {"4,000,000 people", {QStringLiteral("4000000")}},
      {"3.5% and 3.50", {QStringLiteral("3.5"), QStringLiteral("3.50")}},
      {"in 5. Then 2, and", {QStringLiteral("5"), QStringLiteral("2")}},
      {"version 1.2.3", {QStringLiteral("1.2"), QStringLiteral("3")}},
      {"-7 \u20B9900", {QStringLiteral("7"), QStringLiteral("900")}},
      {"no figures", {}},
  };
  for (const auto& [Text, Figures] : Cases) EXPECT_EQ(figures_in(QString::fromUtf8(Text)), Figures) << Text;
  // Digits of other scripts count as figures and are kept in their own script.
  EXPECT_EQ(figures_in(QStringLiteral("\u0967\u0968 and 5.0")), (QSet<QString>{QStringLiteral("\u0967\u0968"), QStringLiteral("5.0")}));
}

// Two-letter words without digits (a digit inside a word is a figure): "sa sb sc ...".
QString word_run(const char* Prefix, int From, int To) {
  QStringList Words;
  // The letter is counted from "a", so To must not pass 26.
  for (int I = From; I < To; ++I) Words << QString::fromUtf8(Prefix) + QChar(u'a' + I);
  return Words.join(u' ');
}

TEST(SentenceMeaning, LexicalRule) {
  const LexicalMeaningChecker Checker;
  struct Case {
    QString A, B;
    bool Same;
  };
  // Figures must agree first: 200 against 300, or against none, never matches. After that the
  // shared stems are measured against all distinct stems of both sentences. The long pair has 14
  // and 15 words with 9 in common, so 9 in 14 + 15 - 9 = 20, or 0.45: enough when both hold the
  // figure 7, too little without one. Three in five passes without a figure, three in six fails.
  // Numbers are not words, so a sentence of four numbers is too short to check.
  const Case Cases[] = {
      {QStringLiteral("We trained 1,200 women farmers in 2023."), QStringLiteral("We trained 1200 women farmers in 2023."), true},
      {QStringLiteral("We trained 200 women farmers in 2023."), QStringLiteral("We trained 300 women farmers in 2023."), false},
      {QStringLiteral("We trained 200 women farmers in Pune."), QStringLiteral("We trained women farmers in Pune."), false},
      {QStringLiteral("We trained women farmers."), QStringLiteral("We trained women farmers."), false},
      {QStringLiteral("We trained women farmers daily."), QStringLiteral("We trained women farmers daily."), true},
      {QStringLiteral("12 345 678 910."), QStringLiteral("12 345 678 910."), false},
      {QStringLiteral("aa bb cc dd."), QStringLiteral("aa bb cc ee."), true},       // 3 in 5
      {QStringLiteral("aa bb cc dd."), QStringLiteral("aa bb cc ee ff."), false},   // 3 in 6
      {word_run("s", 0, 14) + QStringLiteral(" 7."), word_run("s", 0, 9) + u' ' + word_run("t", 0, 6) + QStringLiteral(" 7."),
       true},  // 9 in 20 with the same figure
      {word_run("s", 0, 14), word_run("s", 0, 9) + u' ' + word_run("t", 0, 6), false},
      {QStringLiteral("Women trains farmers quickly."), QStringLiteral("Farmers trained women quickly."), true},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Checker.is_same_meaning(C.A, C.B), C.Same) << C.A.toStdString() << " | " << C.B.toStdString();
    EXPECT_EQ(Checker.is_same_meaning(C.B, C.A), C.Same) << C.B.toStdString() << " | " << C.A.toStdString();
  }
  EXPECT_DOUBLE_EQ(detail::overlap({}, {QStringLiteral("a")}), 0.0);
  EXPECT_FALSE(detail::is_checkable(QString()));
}

TEST(SentenceMeaning, DropRepeatsLineByLine) {
  // S1 and S3 share the stem "train", which is far too little for a match.
  const QString S1 = QStringLiteral("We trained two hundred women farmers.");
  const QString S2 = QStringLiteral("Clinics opened in four remote districts.");
  const QString S3 = QStringLiteral("Teachers received training on digital tools.");
  const LexicalMeaningChecker Checker;

  EXPECT_EQ(Checker.drop_repeats(QString()), (std::pair<QString, QStringList>{QString(), {}}));

  // The second line holds just the repeat S1 and keeps it. Blank lines and the heading pass
  // through unchanged.
  const QString Text = S1 + u' ' + S2 + u'\n' + S1 + QStringLiteral("\n\n   \n# Plan\n") + S2 + u' ' + S1 + u' ' + S3 +
                       u'\n' + S2 + u' ' + S1;
  // The repeats are met in the order S2, S1, S2, S1. Since the last line would be left empty, its
  // S2 is restored and the first S2 in the list is taken out, which leaves S1, S2, S1.
  const auto [Kept, Removed] = Checker.drop_repeats(Text);
  EXPECT_EQ(Kept, S1 + u' ' + S2 + u'\n' + S1 + QStringLiteral("\n\n   \n# Plan\n") + S3 + u'\n' + S2);
  // The fourth line keeps S2, and the S2 taken out of the list is the one of the third line.
  EXPECT_EQ(Removed, (QStringList{S1, S2, S1}));

  // A surviving line is rebuilt from its sentences, untrimmed, joined by one space.
  EXPECT_EQ(Checker.drop_repeats(QStringLiteral("  ") + S1 + QStringLiteral("   ") + S2 + QStringLiteral("  ")).first,
            QStringLiteral("  ") + S1 + u' ' + S2 + QStringLiteral("  "));

  // Earlier text is matched but never written; a line made only of repeats keeps its first.
  const auto [Again, Dropped] = Checker.drop_repeats(S1 + u' ' + S2 + u'\n' + S3, {S2 + u' ' + S3, S1});
  // S1 and S2 both occur in the earlier text, so their line keeps S1 and loses S2. S3 is a repeat
  // as well but stands alone on its line. The first earlier entry holds two sentences, and each is
  // matched by itself.
  EXPECT_EQ(Again, S1 + u'\n' + S3);
  EXPECT_EQ(Dropped, QStringList{S2});
}

TEST(SentenceMeaning, SentenceKey) {
  EXPECT_EQ(detail::key(QStringLiteral("Hello, World")), detail::key(QStringLiteral("hello world")));
  // Case, punctuation and outer spaces do not change the key, but the next check shows that the
  // breaks between words do.
  EXPECT_EQ(detail::key(QStringLiteral("  We TRAIN, women-farmers!  ")), detail::key(QStringLiteral("we train women farmers")));
  EXPECT_NE(detail::key(QStringLiteral("we train")), detail::key(QStringLiteral("wetrain")));
  EXPECT_EQ(detail::key(QString()), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
  // SHA-1 of "caf" (the é is not a to z) in lower-case hex.
  EXPECT_EQ(detail::key(QStringLiteral("CAF\u00C9")), detail::key(QStringLiteral("caf")));
  // SHA-1 has 160 bits, which is 40 hex digits whatever the input length.
  EXPECT_EQ(detail::key(QStringLiteral("x")).size(), 40);
}

// A stand-in for the provider's embed: vectors by text (a default for others), with its calls
// recorded and its failure chosen.
struct FakeEmbed {
  // Throw, Nothing, Empty and Short are four ways for a batch to fail; Short returns one vector
  // fewer than the texts asked for.
  enum class Mode { Ok, Throw, Nothing, Empty, Short };
  Mode Fail = Mode::Ok;
  QHash<QString, Vector> Vectors;
  Vector Default{1.0, 0.0};
  QList<QStringList> Calls;

  EmbedFn fn() {
    // The function captures this, so the fake must outlive the checker and stay where it is. In
    // return, a test can change Fail or Vectors after building the checker and the next call sees
    // it.
    return [this](const QStringList& Texts) -> std::optional<std::vector<Vector>> {
      // Recorded before any failure, so failed calls are counted too.
      Calls << Texts;
      switch (Fail) {
        case Mode::Throw: throw std::runtime_error("server gone");
        case Mode::Nothing: return std::nullopt;
        case Mode::Empty: return std::vector<Vector>{};
        default: break;
      }
      std::vector<Vector> Out;
      for (const QString& Text : Texts) Out.push_back(Vectors.value(Text, Default));
      // Needs at least one text, as pop_back on an empty vector is undefined.
      if (Fail == Mode::Short) Out.pop_back();
      return Out;
    };
  }
};

// Makes the model rule public, so tests can call it without the word and figure checks that
// surround it.
class Probe : public EmbeddingMeaningChecker {
 public:
  using EmbeddingMeaningChecker::EmbeddingMeaningChecker;
  using EmbeddingMeaningChecker::is_same_by_model;
};

// GIRLS and DAUGHTERS say much the same without sharing a content word, so only the model can
// match them. None of the three has a figure.
const QString GIRLS = QStringLiteral("Girls attend school every morning now.");
const QString DAUGHTERS = QStringLiteral("Daughters go to class each day.");
const QString FARMERS = QStringLiteral("Farmers sell grain at fair prices.");

// Four plain words make the sentence long enough to be checked, and the number makes each text
// different. Because the figures differ, tests compare these through is_same_by_model and not
// through is_same_meaning.
QString numbered(int I) { return QStringLiteral("alpha bravo charlie delta %1").arg(I); }

QStringList numbered_list(int From, int To) {
  QStringList List;
  for (int I = From; I < To; ++I) List << numbered(I);
  return List;
}

TEST(EmbeddingMeaning, FactoryGivesANewCheckerOfTheRightKind) {
  const auto A = MeaningCheckerFactory::create();
  const auto B = MeaningCheckerFactory::create();
  EXPECT_NE(dynamic_cast<LexicalMeaningChecker*>(A.get()), nullptr);
  EXPECT_NE(A.get(), B.get());
  FakeEmbed Fake;
  const auto C = MeaningCheckerFactory::create(Fake.fn());
  EXPECT_NE(dynamic_cast<EmbeddingMeaningChecker*>(C.get()), nullptr);
  // Building a checker must not contact the provider.
  EXPECT_TRUE(Fake.Calls.isEmpty());
}

TEST(EmbeddingMeaning, FailedBatchesTurnTheModelOffForGood) {
  for (const FakeEmbed::Mode Mode :
       {FakeEmbed::Mode::Throw, FakeEmbed::Mode::Nothing, FakeEmbed::Mode::Empty, FakeEmbed::Mode::Short}) {
    FakeEmbed Fake;
    Fake.Fail = Mode;
    Probe Checker(Fake.fn());
    // The exception must not escape prepare, and a batch that comes back short is thrown away
    // whole.
    Checker.prepare({GIRLS, DAUGHTERS, FARMERS});
    EXPECT_FALSE(Checker.IsAvailable.load());
    EXPECT_FALSE(Checker.is_same_by_model(GIRLS, DAUGHTERS, 1.0)) << "nothing cached";
    Fake.Fail = FakeEmbed::Mode::Ok;
    Checker.prepare({GIRLS, DAUGHTERS});
    // The provider works again by now, yet the count stays at 1: after one failure the checker
    // does not ask again.
    EXPECT_EQ(Fake.Calls.size(), 1);
  }

  // Vectors cached before the failure still count.
  FakeEmbed Fake;
  EmbeddingMeaningChecker Checker(Fake.fn());
  // Prepared one at a time on purpose. With the same vector in one batch, the pair would raise the
  // baseline to 1 and the model could no longer match anything.
  Checker.prepare({GIRLS});
  Checker.prepare({DAUGHTERS});
  Fake.Fail = FakeEmbed::Mode::Throw;
  Checker.prepare({FARMERS});
  EXPECT_FALSE(Checker.IsAvailable.load());
  EXPECT_TRUE(Checker.is_same_meaning(GIRLS, DAUGHTERS));
  // FARMERS was in the failed batch and has no vector, and its words do not overlap with those of
  // GIRLS.
  EXPECT_FALSE(Checker.is_same_meaning(GIRLS, FARMERS));
}

TEST(EmbeddingMeaning, OnlyMissingCheckableSentencesAreSentOnce) {
  FakeEmbed Fake;
  EmbeddingMeaningChecker Checker(Fake.fn());
  const QString Short = QStringLiteral("We trained women farmers.");
  // GIRLS appears twice but is sent once, and Short has just three content words, so it is not
  // sent at all.
  Checker.prepare({GIRLS, Short, GIRLS, QStringLiteral("girls attend school EVERY morning now!"), FARMERS});
  ASSERT_EQ(Fake.Calls.size(), 1);
  // Same key, different text: both sent.
  EXPECT_EQ(Fake.Calls[0], (QStringList{GIRLS, QStringLiteral("girls attend school EVERY morning now!"), FARMERS}));
  Checker.prepare({FARMERS, GIRLS, Short});
  EXPECT_EQ(Fake.Calls.size(), 1);
  // Even a sentence compared with itself is no match when it is too short to check.
  EXPECT_FALSE(Checker.is_same_meaning(Short, Short));
}

TEST(EmbeddingMeaning, CacheIsEmptiedWholePastItsBound) {
  // The bound is 4000 sentences. 3990 + 11 = 4001 passes it, so the old entries go and sentence 0
  // must be fetched again, a third call. 3990 + 10 = 4000 just fits, and sentence 0 is still
  // there.
  for (const int Extra : {11, 10}) {
    FakeEmbed Fake;
    EmbeddingMeaningChecker Checker(Fake.fn());
    Checker.prepare(numbered_list(0, 3990));
    Checker.prepare(numbered_list(3990, 3990 + Extra));
    Checker.prepare({numbered(0)});
    EXPECT_EQ(Fake.Calls.size(), Extra == 11 ? 3 : 2) << Extra;
  }
  FakeEmbed Fake;
  EmbeddingMeaningChecker Checker(Fake.fn());
  // The cache is emptied before the new batch is stored, not after, so a single batch larger than
  // the bound is kept whole and the second call finds nothing missing.
  Checker.prepare(numbered_list(0, 5000));
  Checker.prepare(numbered_list(0, 5000));
  EXPECT_EQ(Fake.Calls.size(), 1);
}

TEST(EmbeddingMeaning, UnusableVectors) {
  FakeEmbed Fake;
  Fake.Vectors = {{GIRLS, {0.0, 0.0}}, {DAUGHTERS, {0.0, 0.0}}, {FARMERS, {1.0, 0.0, 0.0}},
                  {numbered(1), {std::nan(""), 1.0}}, {numbered(2), {std::nan(""), 1.0}}};
  Probe Checker(Fake.fn());
  Checker.prepare({GIRLS, DAUGHTERS, FARMERS, numbered(1), numbered(2), numbered(3)});
  // A bad vector spoils its own sentence only; it does not count as a failed batch.
  EXPECT_TRUE(Checker.IsAvailable.load());
  EXPECT_FALSE(Checker.is_same_by_model(GIRLS, DAUGHTERS, 1.0));
  EXPECT_FALSE(Checker.is_same_by_model(FARMERS, numbered(3), 1.0));  // lengths 3 and 2
  EXPECT_FALSE(Checker.is_same_by_model(numbered(1), numbered(2), 1.0));
  // Only the two usable vectors formed a pair: cosine 0.
  EXPECT_DOUBLE_EQ(Checker.Baseline(), 0.0);

  EXPECT_TRUE(detail::normalise({}).empty());
  // The length is 5, giving 3/5 and 4/5.
  EXPECT_EQ(detail::normalise({3.0, 4.0}), (Vector{0.6, 0.8}));
  EXPECT_DOUBLE_EQ(detail::dot({}, {}), 0.0);
  EXPECT_DOUBLE_EQ(detail::dot({1.0}, {1.0, 0.0}), 0.0);
}

TEST(EmbeddingMeaning, BaselineCountsPairsOfTheFirstFortyVectorsPerBatch) {
  FakeEmbed Fake;
  Fake.Default = {1.0, 0.0};
  for (int I = 40; I < 50; ++I) Fake.Vectors.insert(numbered(I), {0.0, 1.0});
  EmbeddingMeaningChecker Checker(Fake.fn());
  EXPECT_DOUBLE_EQ(Checker.Baseline(), 0.0);
  Checker.prepare({numbered(100)});
  EXPECT_DOUBLE_EQ(Checker.Baseline(), 0.0);
  // The first 40 sentences all have the vector (1, 0), which gives 40 * 39 / 2 = 780 pairs of
  // cosine 1.
  Checker.prepare(numbered_list(0, 50));
  EXPECT_DOUBLE_EQ(Checker.Baseline(), 1.0);  // the ten orthogonal vectors took no part
  Fake.Vectors.insert(numbered(200), {0.0, 1.0});
  Checker.prepare({numbered(200), numbered(201)});
  // The baseline is a running mean over batches: the new pair adds a cosine of 0, so the sum stays
  // 780 while the count becomes 781.
  EXPECT_DOUBLE_EQ(Checker.Baseline(), 780.0 / 781.0);
}

// A unit vector at exactly Cosine to (1, 0), when its length comes out as exactly 1.
Vector at_cosine(double Cosine) { return {Cosine, std::sqrt(1.0 - Cosine * Cosine)}; }

TEST(EmbeddingMeaning, ThresholdsOfTheModelRule) {
  const QString A = numbered(1);
  const QString B = numbered(2);
  const QString C = numbered(3);
  const QString D = numbered(4);
  // The checks below sit exactly on the limits, so normalising must not shift these cosines by
  // even one rounding step.
  for (const double Cosine : {0.92, 0.97}) ASSERT_EQ(detail::normalise(at_cosine(Cosine))[0], Cosine);

  FakeEmbed Fake;
  Fake.Vectors = {{A, {1.0, 0.0}}, {B, at_cosine(0.92)}, {C, at_cosine(0.97)}, {D, at_cosine(0.919)}};
  Probe Checker(Fake.fn());
  for (const QString& S : {A, B, C, D}) Checker.prepare({S});  // one per batch: no baseline
  ASSERT_DOUBLE_EQ(Checker.Baseline(), 0.0);
  // With a third argument of 0.2 a cosine of 0.92 is just enough, and at 0.19 it is not. A cosine
  // of 0.97 passes even at 0.0, while 0.919 fails even at 1.0.
  EXPECT_TRUE(Checker.is_same_by_model(A, B, 0.2));
  EXPECT_FALSE(Checker.is_same_by_model(A, B, 0.19));
  EXPECT_TRUE(Checker.is_same_by_model(A, C, 0.0));
  EXPECT_FALSE(Checker.is_same_by_model(A, D, 1.0));
  EXPECT_FALSE(Checker.is_same_by_model(A, numbered(9), 1.0));  // never prepared

  // A baseline of 0.88 lifts the threshold to 0.94.
  FakeEmbed Shifted;
  const QString E = numbered(5);
  const QString F = numbered(6);
  Shifted.Vectors = {{E, {1.0, 0.0}}, {F, at_cosine(0.88)}, {A, {1.0, 0.0}}, {B, at_cosine(0.95)}};
  Probe Raised(Shifted.fn());
  // E and F share a batch and set the baseline to their cosine; A and B come singly and add no
  // pair.
  Raised.prepare({E, F});
  Raised.prepare({A});
  Raised.prepare({B});
  EXPECT_NEAR(Raised.Baseline(), 0.88, 1e-12);
  // The pair's cosine of 0.95 lies above the raised limit of 0.94, so it still matches at 0.2. At
  // 0.1 it does not, since it misses the stricter limit for pairs with little overlap.
  EXPECT_FALSE(Raised.is_same_by_model(A, B, 0.1));
  EXPECT_TRUE(Raised.is_same_by_model(A, B, 0.2));

  // A baseline above 0.94 puts the threshold above 1: nothing matches by the model.
  FakeEmbed Alike;
  Probe Blind(Alike.fn());
  // Both get the default vector, so even a perfect cosine of 1 stays below the raised threshold.
  Blind.prepare({E, F});
  EXPECT_DOUBLE_EQ(Blind.Baseline(), 1.0);
  EXPECT_FALSE(Blind.is_same_by_model(E, F, 1.0));
}

TEST(EmbeddingMeaning, ParaphrasesMatchButDifferentFiguresNever) {
  FakeEmbed Fake;  // every sentence gets the same vector
  EmbeddingMeaningChecker Checker(Fake.fn());
  const QString Two = QStringLiteral("We trained 200 women farmers in Pune.");
  const QString Three = QStringLiteral("We trained 300 women farmers in Pune.");
  for (const QString& S : {GIRLS, DAUGHTERS, Two, Three}) Checker.prepare({S});
  EXPECT_TRUE(Checker.is_same_meaning(GIRLS, DAUGHTERS));
  EXPECT_FALSE(Checker.is_same_meaning(Two, Three));
  const auto [Text, Removed] = Checker.drop_repeats(GIRLS + u' ' + DAUGHTERS + u' ' + Two + u' ' + Three);
  // With equal vectors everywhere, only the figures keep Two and Three: 200 against no figure in
  // GIRLS, then 300 against 200.
  EXPECT_EQ(Text, GIRLS + u' ' + Two + u' ' + Three);
  EXPECT_EQ(Removed, QStringList{DAUGHTERS});
  // Without the model the paraphrase is not recognised, so the match above came from the vectors.
  EXPECT_FALSE(LexicalMeaningChecker().is_same_meaning(GIRLS, DAUGHTERS));
}

}  // namespace
}  // namespace qz
