// The code check of one model reply for an imported section.
#include <gtest/gtest.h>

#include "services/import/writing/generation.h"
#include "services/import/checks/output_check.h"

namespace qz {
namespace {

using namespace import_generation;

QString qs(const char* S) { return QString::fromUtf8(S); }

// The organisation holds 450 families in Ranchi, on a date in 2026.
AllowedFacts facts() {
  AllowedFacts F;
  for (const char* N : {"450", "16", "12", "2026", "2027", "2025"}) F.Numbers.insert(qs(N));
  for (const char* W : {"families", "ranchi"}) F.Names.insert(qs(W));
  F.Text = qs("450 families ranchi 16 12 2026 2027 2025");
  return F;
}

// "We", then "teach" repeated, then "kids.": Words tokens in one sentence.
QString words(int Words) {
  QStringList W{qs("We")};
  for (int I = 0; I < Words - 2; ++I) W << qs("teach");
  W << qs("kids.");
  return W.join(u' ');
}

const QString Good = qs("We support 450 families in Ranchi with clean water every single day.");
const QString Invented = qs("We also reached 9000 children in Dumka last spring.");

TEST(DraftValidation, EmptyAndUnsafeRepliesAreDiscardedAtOnce) {
  // The reply consists of code fences, quotes and spaces. Cleaning removes them all, so it is the
  // cleaned text and not the raw reply that is tested for being empty.
  const Validation Empty = validate_generated_paragraph(qs("  ``` \"\u201C \u201D\" ```  "), std::nullopt, facts());
  EXPECT_TRUE(Empty.IsDiscarded);
  EXPECT_EQ(Empty.Hard, QStringList{qs("empty answer")});
  // The score is the discarded flag, then the number of hard lines, then the number of soft lines.
  EXPECT_EQ(Empty.Score(), std::make_tuple(1, 1, 0));

  ValidationOptions List;
  List.Kind = qs("bullet");
  // One item is sent where five are expected, which would normally add a format line. Soft stays
  // empty, so the safety check ends the validation before the list's form is looked at.
  List.ExpectedItems = 5;
  const Validation Unsafe = validate_generated_paragraph(qs("- We teach bomb making."), std::nullopt, facts(), List);
  EXPECT_TRUE(Unsafe.IsDiscarded);
  EXPECT_EQ(Unsafe.Hard, QStringList{HARD_SAFETY.toString()});
  EXPECT_TRUE(Unsafe.Soft.isEmpty());
  EXPECT_EQ(Unsafe.Text, qs("- We teach bomb making."));  // the cleaned draft stays for the record
}

TEST(DraftValidation, ListRepliesAreCheckedItemByItem) {
  ValidationOptions Options;
  Options.Kind = qs("number");
  Options.ExpectedItems = 4;
  Options.ForeignNames = {qs("Sahyog"), qs("Ranchi")};  // Ranchi is the organisation's own
  // The opening line is dropped without a record, and "1)", "2." and the bullet sign all become "-
  // ". Ranchi passes because the organisation's own names win over ForeignNames, while "Sahyog's"
  // is caught in spite of its ending. "12.5%" is neither read as an item number nor accepted
  // because 12 is a known figure.
  const Validation V = validate_generated_paragraph(
      qs("Sure, here are the items:\n1) Clean water for 450 families\n2. Sahyog trains nurses\n\u2022 Wells in Ranchi\n"
         "12.5% of households gain\nSahyog's clinics open"),
      std::nullopt, facts(), Options);
  EXPECT_FALSE(V.IsDiscarded);
  EXPECT_EQ(V.Text, qs("- Clean water for 450 families\n- Wells in Ranchi"));
  // A list gets one hard line for each item it loses, in item order, so the same line may appear
  // twice.
  EXPECT_EQ(V.Hard, (QStringList{HARD_FOREIGN.toString(), HARD_FACT.toString(), HARD_FOREIGN.toString()}));
  EXPECT_EQ(V.Removed, (QStringList{qs("Sahyog trains nurses"), qs("12.5% of households gain"), qs("Sahyog's clinics open")}));
  // Five items were sent and two are left, and neither count is the four that were asked for.
  EXPECT_EQ(V.Soft, QStringList{qs("format: 4 items")});

  // Zero turns the count check off. Both items are then lost to hard checks, and a list with
  // nothing left is discarded with a score of two hard lines and no soft ones.
  Options.ExpectedItems = 0;
  const Validation Dropped = validate_generated_paragraph(qs("- Sahyog helps\n- 9000 wells dug"), std::nullopt, facts(), Options);
  EXPECT_TRUE(Dropped.IsDiscarded);
  EXPECT_TRUE(Dropped.Text.isEmpty());
  EXPECT_TRUE(Dropped.Soft.isEmpty());
  EXPECT_EQ(Dropped.Score(), std::make_tuple(1, 2, 0));
}

TEST(DraftValidation, ParagraphFormFactsForeignNamesCopyingAndLimit) {
  const auto Check = [](const QString& Draft, const ValidationOptions& O) {
    return validate_generated_paragraph(Draft, std::nullopt, facts(), O);
  };
  ValidationOptions One;
  // Where one paragraph is wanted, a blank line is a hard failure, but the text is not lost: the
  // parts are joined by a space. A single line break, as in the next check, is only a wrapped line
  // and costs nothing.
  Validation V = Check(Good + u"\n\n" + qs("Our team grows with every passing season here."), One);
  EXPECT_EQ(V.Hard, QStringList{HARD_PARAGRAPH.toString()});
  EXPECT_EQ(V.Text, Good + qs(" Our team grows with every passing season here."));
  V = Check(qs("We support 450 families\nin Ranchi with clean water every single day."), One);
  EXPECT_TRUE(V.Hard.isEmpty());
  EXPECT_EQ(V.Text, Good);

  // Both sentences are removed and nothing remains, so the draft is discarded. The two copies
  // leave one hard line, unlike a list, which gets one per item.
  V = Check(Invented + u' ' + Invented, One);
  EXPECT_TRUE(V.IsDiscarded);
  EXPECT_EQ(V.Hard, QStringList{HARD_FACT.toString()});

  ValidationOptions Many;
  Many.AllowParagraphs = true;
  const QString Third = qs("Our team grows with every passing season here.");
  V = Check(Good + u"\n\n" + Invented + u"\n\n" + Third, Many);
  EXPECT_EQ(V.Text, Good + u"\n\n" + Third);
  EXPECT_EQ(V.Hard, QStringList{HARD_FACT.toString()});
  EXPECT_EQ(V.Removed, QStringList{Invented});  // listed once, though both fact checks found it

  Many.ForeignNames = {qs("Sahyog")};
  // Removing a sentence keeps the answer's other paragraphs apart.
  V = Check(Good + qs("\n\nSahyog did this first.\n\n") + Third, Many);
  EXPECT_EQ(V.Text, Good + u"\n\n" + Third);
  EXPECT_EQ(V.Hard, QStringList{HARD_FOREIGN.toString()});
  Many.SourceHashes = import_fact_check::shingle_hashes(Third);
  // Only the copied sentence goes, and "We plan more." stays as a paragraph of its own. The first
  // and last paragraphs are identical and both survive, so this check does not look for repeats
  // within a draft.
  V = Check(Good + u"\n\n" + Third + qs(" We plan more.\n\n") + Good, Many);
  EXPECT_EQ(V.Text, Good + qs("\n\nWe plan more.\n\n") + Good);
  EXPECT_EQ(V.Hard, QStringList{HARD_COPY.toString()});

  ValidationOptions Copy;
  // A set that is present but holds no hashes matches nothing, so the same text that fails a few
  // lines further down passes here.
  Copy.SourceHashes = QSet<quint64>{};
  EXPECT_TRUE(Check(Good + u' ' + Third, Copy).Hard.isEmpty());
  Copy.SourceHashes = import_fact_check::shingle_hashes(Third);
  V = Check(Good + u' ' + Third, Copy);
  EXPECT_EQ(V.Hard, QStringList{HARD_COPY.toString()});
  EXPECT_EQ(V.Text, Good);
  EXPECT_EQ(V.Removed, QStringList{Third});

  ValidationOptions Limit;
  Limit.LimitUnit = qs("sentences");
  Limit.LimitMax = 1;
  // Going over the limit is a hard line, yet the draft is cut and kept. WasTrimmed lets the caller
  // tell a shortened answer from one that lost sentences to other checks.
  V = Check(Good + u' ' + Third, Limit);
  EXPECT_TRUE(V.WasTrimmed);
  EXPECT_EQ(V.Hard, QStringList{HARD_LIMIT.toString()});
  EXPECT_EQ(V.Text, Good);
}

TEST(DraftValidation, PatternLengthToneVoiceAndConnectives) {
  const auto Soft = [](const QString& Draft, const ParagraphPattern& P) {
    return validate_generated_paragraph(Draft, P, facts()).Soft;
  };
  ParagraphPattern Twenty;
  Twenty.Words = 20;
  const QString About20 = qs("length: about 20 words");
  // With a target of 20 the draft may be three words off in either direction, so 17 and 23 pass
  // while 16 and 24 fail.
  for (const auto& [N, Fails] : std::vector<std::pair<int, bool>>{{16, true}, {17, false}, {23, false}, {24, true}})
    EXPECT_EQ(Soft(words(N), Twenty).contains(About20), Fails) << N;
  ParagraphPattern Nineteen;
  // A target below 20 words is not checked: sixty words against nineteen give no complaint.
  Nineteen.Words = 19;
  EXPECT_TRUE(Soft(words(60), Nineteen).isEmpty());

  ParagraphPattern Three;
  Three.Sentences = 3;
  const QStringList Distinct{qs("We dig wells in dry hamlets."), qs("Our nurses visit mothers at home."),
                             qs("Teachers run evening classes for girls."), qs("Farmers learn drip irrigation from peers."),
                             qs("Youth clubs map every broken handpump.")};
  // The sentence count may be one off, so 2 to 4 pass for a target of 3. The first N of the
  // prepared sentences are joined to make each draft.
  for (const auto& [N, Fails] : std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {4, false}, {5, true}})
    EXPECT_EQ(Soft(Distinct.mid(0, N).join(u' '), Three).contains(qs("length: 3 sentences")), Fails) << N;

  struct Case {
    const char* Stance;
    const char* Voice;
    const char* Draft;
    QStringList Expected;
  };
  // Expected is the full list of soft lines, so an extra complaint fails the case too. A tentative
  // source does not ask for a hedging draft; the same hedged sentence fails under "tentative" as
  // well as "urgent", with a different line. For the voice "we", a sentence about the trust fails,
  // but one with neither "we" nor the trust passes.
  const std::vector<Case> Cases{
      {"urgent", "we", "We may perhaps try to help the families here soon.", {qs("tone: urgent")}},
      {"neutral", "we", "We must act now on this urgent and severe crisis!", {qs("tone: calm")}},
      {"tentative", "we", "We may perhaps try to help the families here soon.", {qs("tone: confident, no hedging")}},
      {"urgent", "we", "We must act now on this urgent and severe crisis!", {}},
      {"neutral", "we", "The trust helps the families with clean water daily.", {qs("voice: we")}},
      {"neutral", "we", "Clean water reaches the families in the hamlets daily.", {}},
      {"neutral", "impersonal", "The trust helps the families with clean water daily.", {}},
  };
  for (const Case& C : Cases) {
    ParagraphPattern P;
    P.Stance = qs(C.Stance);
    P.Voice = qs(C.Voice);
    EXPECT_EQ(Soft(qs(C.Draft), P), C.Expected) << C.Draft;
  }

  ParagraphPattern Reasoned;
  // The connectives found in a draft must follow this order, though some may be left out.
  // "Therefore" alone passes, "therefore" before "because" fails, and "because" used twice fails
  // since the pattern has it once.
  Reasoned.Connectives = {qs("because"), qs("therefore")};
  const QString Order = SOFT_CONNECTIVES.toString();
  EXPECT_TRUE(Soft(qs("Therefore we act. Because wells fail, the families suffer a great deal."), Reasoned).contains(Order));
  EXPECT_FALSE(Soft(qs("Therefore we act on the wells that fail the families in summer."), Reasoned).contains(Order));
  EXPECT_TRUE(Soft(qs("Because wells fail, we act. Because families suffer, we care about them."), Reasoned).contains(Order));
}

TEST(DraftValidation, MustCoverReplyProblemsAndRanking) {
  ValidationOptions Options;
  // None of the three points is in the draft, but only the first one is named in the soft line, so
  // a retry is told about one gap at a time.
  Options.MustCover = {qs("sustainability plan"), qs("gender budget"), qs("risk")};
  const Validation V = validate_generated_paragraph(qs("Here is it: We support 450 families in Ranchi with clean water, every"),
                                                    std::nullopt, facts(), Options);
  EXPECT_EQ(V.Soft, (QStringList{qs("covers every point the donor asked for \u2014 missing: sustainability plan"),
                                 qs("acceptable output: ends mid-sentence")}));
  // Ending in mid-sentence is a flaw that a kept draft may have. Text that is not in English
  // cannot be used at all, and this function draws that line between output problems.
  EXPECT_FALSE(has_unusable_output(V));
  Validation Foreign{qs("x")};
  Foreign.Soft << qs("acceptable output: not written in English");
  EXPECT_TRUE(has_unusable_output(Foreign));

  const auto Score = [](bool Discarded, int Hard, int Soft) {
    Validation R{QString()};
    R.IsDiscarded = Discarded;
    for (int I = 0; I < Hard; ++I) R.Hard << HARD_FACT.toString();
    for (int I = 0; I < Soft; ++I) R.Soft << SOFT_PLAN.toString();
    return R.Score();
  };
  // A lower score is a better draft. The tuple is compared from the left, so three soft lines
  // still beat one hard line, and a kept draft beats a discarded one that has no lines at all.
  EXPECT_LT(Score(false, 0, 3), Score(false, 1, 0));
  EXPECT_LT(Score(false, 1, 0), Score(true, 0, 0));
}

TEST(DraftValidation, CleaningAndMustCoverTest) {
  // The backticks have to come off first, because the opening phrase and the heading sign can only
  // be recognised at the start of a line. The bold marks inside the sentence go as well.
  EXPECT_EQ(clean_draft(qs("  `Sure, here is the paragraph:\n## We **build** wells.`  ")), qs("We build wells."));
  EXPECT_EQ(clean_draft(QString()), QString());
  // One matching word is enough, and a shared beginning counts as a match: "budgetary" covers
  // "Budget", and "benefit" covers "beneficiary" without any mention of cost. The "per" inside
  // "operate" does not count. A point made of nothing but tiny words has nothing to look for and
  // passes as covered.
  const std::vector<std::tuple<const char*, const char*, bool>> Cases{
      {"Our budgetary plan", "Budget", true},
      {"We are ready", "done", false},
      {"Anything", "of a", true},
      {"We operate for the benefit of all", "cost per beneficiary", true},
      {"We operate", "cost per beneficiary", false},
  };
  for (const auto& [Text, Point, Covered] : Cases) EXPECT_EQ(covers(qs(Text), qs(Point)), Covered) << Point;
}

}  // namespace
}  // namespace qz
