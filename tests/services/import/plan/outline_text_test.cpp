// Sentences, masking, table-cell figures and paragraph patterns of the source outline.
#include <gtest/gtest.h>

#include "services/import/plan/outline.h"

namespace qz {
namespace {

using namespace import_outline;

// Checks the text functions under the source outline one by one: splitting sentences, masking
// figures, names and places, stripping figures from table cells, and labelling sentences and
// paragraphs. The last test runs them together through the paragraph pattern, which splits a text,
// labels its sentences and derives role, voice and counts from them. Most tests are tables of
// input and expected output, and a failing row prints its input. Many rows sit right beside a
// limit or a word boundary, so a small change to a cue or a threshold shows up here.
QString qs(const char* S) { return QString::fromUtf8(S); }
QStringList ql(std::initializer_list<const char*> Items) {
  QStringList L;
  for (const char* I : Items) L << qs(I);
  return L;
}

TEST(OutlineSentences, SplitOnlyBeforeACapitalOrDigit) {
  // A split needs an end mark, white space and then a capital, a digit, an opening bracket or an
  // opening quote. So "approx." splits before "Five", "e.g." does not before "the", and a closing
  // quote right after the full stop prevents it. A line break inside a sentence becomes a space,
  // and a blank text has no sentences.
  const std::vector<std::pair<const char*, QStringList>> Cases{
      {"", {}},
      {" \n\t ", {}},
      {"It rained! Then sun? Yes.", ql({"It rained!", "Then sun?", "Yes."})},
      {"approx. Five villages joined.", ql({"approx.", "Five villages joined."})},
      {"e.g. the staff met.", ql({"e.g. the staff met."})},
      {"Phase 1. 40 schools joined.", ql({"Phase 1.", "40 schools joined."})},
      {"Done. (See annex.)", ql({"Done.", "(See annex.)"})},
      {"Done. \u201CNext\u201D one.", ql({"Done.", "\u201CNext\u201D one."})},
      {"Done.\u201D Next one.", ql({"Done.\u201D Next one."})},
      {"Line one\nLine two.  Next one", ql({"Line one Line two.", "Next one"})},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(split_sentences(qs(Text)), Expected) << Text;
}

TEST(OutlineMasking, ReplacesFiguresNamesAndPlacesAndListsThem) {
  struct Case {
    const char* Text;
    const char* Masked;
    QStringList Names;
    QStringList Places;
  };
  // An organisation name takes at most six words: of the seven from "Alpha" to "Trust" the last
  // six go first, and "Alpha" is then masked by itself, which is why it is listed second. In these
  // rows a capitalised word right after the sentence's opening word stays ("In Hillview"). Before
  // "district" or "village" a name becomes a place, and the plural is reduced to the singular.
  const std::vector<Case> Cases{
      {"In 2021 the Sunrise Learning Trust raised attendance by 15% in Riverside district. Teachers from Hillview "
       "joined the programme.",
       "In [DATE] the [NAME] raised attendance by [NUMBER] in [PLACE] district. Teachers from [NAME] joined the "
       "programme.",
       ql({"Sunrise Learning Trust", "Hillview"}), ql({"Riverside"})},
      {"In Hillview the staff met Riverside people.", "In Hillview the staff met [NAME] people.", ql({"Riverside"}), {}},
      {"The Annual Report of Hillview", "The Annual [NAME] of [NAME]", ql({"Report", "Hillview"}), {}},
      {"Funded by Alpha Beta Gamma Delta Epsilon Zeta Trust.", "Funded by [NAME] [NAME].",
       ql({"Beta Gamma Delta Epsilon Zeta Trust", "Alpha"}), {}},
      {"Greenfield Society", "[NAME]", ql({"Greenfield Society"}), {}},
      {"Society", "Society", {}, {}},
      {"Support from the Department.", "Support from the [NAME].", ql({"Department"}), {}},
      {"We met State Health officials.", "We met State Health officials.", {}, {}},
      {"Visited Hillview and Riverside districts.", "Visited Hillview and [PLACE] district.", {}, ql({"Riverside"})},
      {"The Riverside district was chosen.", "[PLACE] district was chosen.", {}, ql({"The Riverside"})},
      {"Five villages joined.", "[PLACE] village joined.", {}, ql({"Five"})},
      {"Work with Hillview's schools continues.", "Work with [NAME]'s schools continues.", ql({"Hillview"}), {}},
      {"Meet at Hillview-East office", "Meet at [NAME]-[NAME] office", ql({"Hillview", "East"}), {}},
      {"50 families", "[NUMBER] families", {}, {}},
      {"Budget of 5 lakhs", "Budget of [NUMBER]", {}, {}},
      {"Rs 5 million", "[NUMBER]", {}, {}},
      {"Rs 5 kits", "[NUMBER] kits", {}, {}},
      {"", "", {}, {}},
  };
  for (const Case& C : Cases) {
    const MaskResult R = mask_source_text(qs(C.Text));
    // The text and both lists are checked, because a name can be masked correctly and still be
    // listed in the wrong place.
    EXPECT_EQ(R.Masked, qs(C.Masked)) << C.Text;
    EXPECT_EQ(R.Names, C.Names) << C.Text;
    EXPECT_EQ(R.Places, C.Places) << C.Text;
  }
  // Each form has to become a single [DATE], with no day or year left over as a [NUMBER].
  for (const char* Date : {"FY 2023-24", "March 2021", "1st Jan, 2020", "Jan 5, 2020", "12/05/2020", "2021-03-15"})
    EXPECT_EQ(mask_source_text(qs(Date)).Masked, qs("[DATE]")) << Date;
  // Currency sign, digit grouping, per cent sign and a scale word such as "lakh" all belong to the
  // figure.
  for (const char* Number : {"\u20B9 1,20,000", "15%", "\u20B912.5 lakh"})
    EXPECT_EQ(mask_source_text(qs(Number)).Masked, qs("[NUMBER]")) << Number;
}

TEST(OutlineStripNumbers, KeepsLabelsAndDropsFigures) {
  // Digits that touch a letter are part of a label and stay ("Q1", "12B", "5.5km"). A scale word
  // goes with its figure ("5 lakhs"), a unit does not ("5 km" leaves "km"). Emptied brackets and
  // marks left at the end are cleared, but marks in the middle stay: "Phase 2: 40 schools" gives
  // "Phase : schools".
  const std::vector<std::pair<const char*, const char*>> Cases{
      {"12 villages", "villages"},
      {"Q1 2025 baseline", "Q1 baseline"},
      {"\u20B9 1,20,000", ""},
      {"15%", ""},
      {"-5", ""},
      {"FY 2023-24", ""},
      {"12/05/2020", ""},
      {" 12 ", ""},
      {"(12)", ""},
      {"A [12] B", "A B"},
      {"(see Table 3)", "(see Table )"},
      {"Phase 2: 40 schools", "Phase : schools"},
      {"in 2020, 1,500 women", "in , women"},
      {"10 - 20", ""},
      {"ID-12", "ID"},
      {"Rs 5 million", ""},
      {"Budget: 5 lakhs", "Budget"},
      {"\u0967\u0968 villages", "villages"},
      {"room 12B", "room 12B"},
      {"5.5km", "5.5km"},
      {"4A", "4A"},
      {"5 km", "km"},
      {" \t ", ""},
  };
  for (const auto& [Cell, Expected] : Cases) EXPECT_EQ(strip_numbers(qs(Cell)), qs(Expected)) << Cell;
}

TEST(OutlinePatterns, SentenceLabelsFollowTheCueOrder) {
  // The number is the sentence's position: with no cue the first sentence is context and a later
  // one a claim. Where several cues meet, the order decides: "Because 40 schools closed we will
  // act" is evidence for its figure, ahead of "because" and "will". The placeholder [NUMBER]
  // counts as a figure, so masked text gets the same label.
  const std::vector<std::tuple<const char*, int, const char*>> Cases{
      {"", 0, "context"},
      {"", 2, "claim"},
      {"This came as a result of floods", 0, "cause"},
      {"We will urgently act", 0, "call to action"},
      {"Because 40 schools closed we will act", 0, "evidence"},
      {"\u0967\u0968 only", 1, "evidence"},
      {"See [NUMBER] here", 1, "evidence"},
      {"See [Number] here", 1, "evidence"},
      {"Staff enthusiasm is high.", 1, "effect"},
      {"It was good but", 1, "contrast"},
      {"It was good but.", 1, "claim"},
      {"Our teachers meet weekly.", 0, "context"},
  };
  for (const auto& [Sentence, Index, Label] : Cases) EXPECT_EQ(label_sentence(qs(Sentence), Index), qs(Label)) << Sentence;
}

TEST(OutlinePatterns, RolesStanceVoiceRegisterAndConnectives) {
  // The arguments after the labels are the paragraph's index and the number of paragraphs. The
  // same call to action is a closing in the last of three and keeps its own name in the first.
  EXPECT_EQ(infer_role(ql({"context", "call to action"}), 2, 3), qs("closing"));
  EXPECT_EQ(infer_role(ql({"context", "call to action"}), 0, 3), qs("call to action"));
  // One plan among three sentences makes an approach, one among four does not.
  EXPECT_EQ(infer_role(ql({"plan", "context", "claim"}), 1, 3), qs("approach"));
  EXPECT_EQ(infer_role(ql({"plan", "context", "claim", "claim"}), 1, 3), qs("detail"));
  // Without labels the position decides: context for the first paragraph, detail after it.
  EXPECT_EQ(infer_role({}, 0, 1), qs("context"));
  EXPECT_EQ(infer_role({}, 1, 2), qs("detail"));

  // Builds N words with the cue as the last one, so the share of cue words is 1 in N.
  const auto Words = [](int N, const char* Cue) {
    QStringList L;
    for (int I = 1; I < N; ++I) L << qs("word");
    L << qs(Cue);
    return L.join(u' ');
  };
  EXPECT_EQ(classify_stance(qs("This is so urgent!")), qs("urgent"));
  // The limit lies at 1.5 cues in 100 words: 1 in 66 is 1.52 and passes, 1 in 67 is 1.49 and
  // fails.
  EXPECT_EQ(classify_stance(Words(66, "urgent")), qs("urgent"));
  EXPECT_EQ(classify_stance(Words(67, "urgent")), qs("neutral"));
  // Both cues are present once. At 50 words (2 in 100) tentative wins; at 61 (1.64) it no longer
  // reaches its limit but assertive does; at 71 (1.41) neither does.
  EXPECT_EQ(classify_stance(Words(49, "may") + qs(" will")), qs("tentative"));
  EXPECT_EQ(classify_stance(Words(60, "may") + qs(" will")), qs("assertive"));
  EXPECT_EQ(classify_stance(Words(70, "may") + qs(" will")), qs("neutral"));
  // Cues are whole words, so "willing" and "goodwill" do not count, but a hyphen ends a word and
  // "will-power" does.
  EXPECT_EQ(classify_stance(qs("willing goodwill ensured hoped")), qs("neutral"));
  EXPECT_EQ(classify_stance(qs("strong will-power")), qs("assertive"));

  EXPECT_EQ(classify_voice(qs("")), qs("impersonal"));
  // One "we" against one mention of an organisation: a tie goes to "we".
  EXPECT_EQ(classify_voice(qs("We and the Trust")), qs("we"));
  EXPECT_EQ(classify_voice(qs("Aid from the US")), qs("we"));
  // Names are compared without regard to case, and the empty entry has to be skipped, since an
  // empty string would match anywhere.
  EXPECT_EQ(classify_voice(qs("Asha Kendra helps; Asha Kendra grows"), ql({"", "asha kendra"})), qs("third-person"));
  EXPECT_EQ(classify_voice(qs("Ashara works"), ql({"Asha"})), qs("third-person"));
  // "aa" occurs once without overlap in "aaa": one third-person mention against one "we".
  EXPECT_EQ(classify_voice(qs("we aaa"), ql({"aa"})), qs("we"));

  // Two apostrophe forms make a text plain, and the possessive "children's" is one of them; a
  // single form leaves it formal.
  EXPECT_EQ(classify_register(qs("We'll go; children's books")), qs("plain"));
  EXPECT_EQ(classify_register(qs("We'll go")), qs("formal"));
  // The typographic apostrophe does not count, so two such contractions still read as formal.
  EXPECT_EQ(classify_register(qs("We\u2019ll go; it\u2019s fine")), qs("formal"));
  EXPECT_EQ(classify_register(qs("IT'S I'm o'clock isn't")), qs("formal"));
  EXPECT_EQ(classify_register(qs("isn't we'll")), qs("plain"));

  // The second "however" follows directly on the first and is dropped. In the next check "first"
  // comes back after "second" and is kept, so just direct repeats collapse.
  EXPECT_EQ(connectives_in_order(qs("However, needs are high. However, funds are short; therefore we act.")),
            ql({"however", "therefore"}));
  EXPECT_EQ(connectives_in_order(qs("first a, second b, first c")), ql({"first", "second", "first"}));
  EXPECT_EQ(connectives_in_order(qs("first-hand")), ql({"first"}));
  EXPECT_EQ(connectives_in_order(qs("enthusiasm")), QStringList());
  // A connective of two words has to be joined by a plain space; a line break between them hides
  // it.
  EXPECT_EQ(connectives_in_order(qs("for\nexample")), QStringList());
}

TEST(OutlinePatterns, WholeParagraphPattern) {
  // Blank text has no sentences, so the average must come out as 0 instead of a division by zero,
  // and the role rests on the position alone: second of two, hence detail.
  const ParagraphPattern Empty = build_paragraph_pattern(qs("  "), 1, 2);
  EXPECT_EQ(Empty.Role, qs("detail"));
  EXPECT_EQ(Empty.Voice, qs("impersonal"));
  EXPECT_EQ(Empty.Sentences + Empty.Words + Empty.AvgSentenceWords, 0);
  const ParagraphPattern P = build_paragraph_pattern(qs("We train 40 teachers. They teach well."), 0, 1);
  EXPECT_EQ(P.SentencePlan, ql({"evidence", "claim"}));
  EXPECT_EQ(P.Role, qs("evidence"));
  EXPECT_EQ(P.Words, 7);
  // Seven words over two sentences is 3.5, and the fraction is cut off, unlike the words per list
  // entry, where 3.5 becomes 4.
  EXPECT_EQ(P.AvgSentenceWords, 3);
  EXPECT_EQ(P.Voice, qs("we"));
}

}  // namespace
}  // namespace qz
