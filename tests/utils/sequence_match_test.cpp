/*
 * Checks SequenceMatcher over words and, through text_matcher, over the code points of a string.
 * The tests follow one chain of results: the longest match, the matching blocks, the opcodes that
 * also cover the gaps between blocks, and the ratio that sums up how much matched. Expected values
 * are exact index ranges, so a change in tie-breaking or in the junk and popularity rules shows up
 * as a different range.
 */
#include "utils/sequence_match.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace qz {
namespace {

using sequence_match::Match;
using sequence_match::Opcode;
using sequence_match::OpTag;
using sequence_match::SequenceMatcher;
using sequence_match::text_matcher;

// Expected blocks, opcodes and ratios follow the rules of utils/sequence_match.h: the longest
// matching block first, ties to the earliest in a and then in b, junk and popular elements of b
// starting no match.

std::vector<QString> words(const QString& Text) {
  // Dropping empty parts keeps doubled or outer spaces from becoming empty words, which would
  // shift the indices.
  const QStringList Parts = Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return {Parts.begin(), Parts.end()};
}

std::vector<Opcode> text_opcodes(const QString& A, const QString& B) { return text_matcher(A, B).get_opcodes(); }

TEST(SequenceMatchTest, WordOpcodes) {
  const SequenceMatcher<QString> Matcher(words(QStringLiteral("Our goal is clean water.")),
                                         words(QStringLiteral("Our main goal is safe water.")));
  // Each opcode is a tag, a half-open range in a and one in b. {Equal, 1, 3, 2, 4} pairs words 1
  // and 2 of a, "goal is", with words 2 and 3 of b; the inserted "main" has the empty range 1 to 1
  // in a.
  const std::vector<Opcode> Expected = {{OpTag::Equal, 0, 1, 0, 1},
                                        {OpTag::Insert, 1, 1, 1, 2},
                                        {OpTag::Equal, 1, 3, 2, 4},
                                        {OpTag::Replace, 3, 4, 4, 5},
                                        {OpTag::Equal, 4, 5, 5, 6}};
  EXPECT_EQ(Matcher.get_opcodes(), Expected);
  EXPECT_EQ(sequence_match::tag_text(OpTag::Replace), QStringLiteral("replace"));
}

TEST(SequenceMatchTest, CharacterOpcodesAndBlocks) {
  // The matches are "ab" at 1 in a and 0 in b, and "cd" at 4 and 3. The rest becomes edits: "q" is
  // in a alone, "x" faces "y", and "f" is in b alone.
  const std::vector<Opcode> Expected = {{OpTag::Delete, 0, 1, 0, 0},
                                        {OpTag::Equal, 1, 3, 0, 2},
                                        {OpTag::Replace, 3, 4, 2, 3},
                                        {OpTag::Equal, 4, 6, 3, 5},
                                        {OpTag::Insert, 6, 6, 5, 6}};
  EXPECT_EQ(text_opcodes(QStringLiteral("qabxcd"), QStringLiteral("abycdf")), Expected);

  // The closing block has length 0 and sits at the two lengths, 5 and 4.
  const std::vector<Match> Blocks = {{0, 0, 2}, {3, 2, 2}, {5, 4, 0}};
  EXPECT_EQ(text_matcher(QStringLiteral("abxcd"), QStringLiteral("abcd")).get_matching_blocks(), Blocks);

  // Indices count code points: the emoji is one element, not two.
  const auto Emoji = text_matcher(QStringLiteral("a\U0001F600b"), QStringLiteral("a\U0001F600c"));
  EXPECT_EQ(Emoji.get_matching_blocks(), (std::vector<Match>{{0, 0, 2}, {3, 3, 0}}));
  // Twice the matched elements over both lengths: 2 * 2 / (3 + 3). In UTF-16 units it would be 2 *
  // 3 / (4 + 4).
  EXPECT_DOUBLE_EQ(Emoji.ratio(), 2.0 / 3.0);
}

TEST(SequenceMatchTest, EmptySequences) {
  EXPECT_TRUE(text_opcodes(QString(), QString()).empty());
  // Two empty sequences count as equal; the formula itself would divide by zero.
  EXPECT_EQ(text_matcher(QString(), QString()).ratio(), 1.0);
  EXPECT_EQ(text_opcodes(QString(), QStringLiteral("ab")), (std::vector<Opcode>{{OpTag::Insert, 0, 0, 0, 2}}));
  EXPECT_EQ(text_opcodes(QStringLiteral("ab"), QStringLiteral("ab")), (std::vector<Opcode>{{OpTag::Equal, 0, 2, 0, 2}}));
}

TEST(SequenceMatchTest, LongestMatchTiesAndJunk) {
  struct Case {
    const char* A;
    const char* B;
    bool IsSpaceJunk;
    Match Expected;
  };
  const Case Cases[] = {
      {"abXcd", "cdYab", false, {0, 3, 2}},          // equal lengths: earliest in a wins
      {"ab", "abab", false, {0, 0, 2}},              // then earliest in b
      {"xyab", "abxy", false, {0, 2, 2}},
      {" abcd", "abcd abcd", false, {0, 4, 5}},
      {" abcd", "abcd abcd", true, {1, 0, 4}},       // a junk space cannot start the match
      {"a b", "a b", true, {0, 0, 2}},               // junk next to a match is absorbed, nothing after it
  };
  for (const Case& C : Cases) {
    // Stays empty when spaces are not junk, and then no element is junk.
    SequenceMatcher<char32_t>::IsJunkFn IsJunk;
    if (C.IsSpaceJunk) {
      IsJunk = [](char32_t Code) { return Code == U' '; };
    }
    const auto Matcher = text_matcher(QString::fromLatin1(C.A), QString::fromLatin1(C.B), IsJunk);
    EXPECT_EQ(Matcher.find_longest_match(), C.Expected) << C.A << " / " << C.B;
  }
  // Limited ranges.
  EXPECT_EQ(text_matcher(QStringLiteral("abcab"), QStringLiteral("ab")).find_longest_match(1, 5, 0, 2),
            (Match{3, 0, 2}));
}

TEST(SequenceMatchTest, RatiosOfHeadingLikeTexts) {
  struct Case {
    const char* A;
    const char* B;
    double Ratio;
    // Counts shared characters whatever their order: "abcd" and "bcda" share four, so 1.0, while
    // ratio finds just "bcd" in order and gives 0.75.
    double QuickRatio;
    // Uses the lengths alone, twice the shorter over the sum: 13 and 6 characters give 12 / 19.
    double RealQuickRatio;
  };
  const Case Cases[] = {
      {"executive summery", "executive summary", 32.0 / 34, 32.0 / 34, 1.0},
      {"work plan", "workplan", 16.0 / 17, 16.0 / 17, 16.0 / 17},
      {"budget budget", "budget", 12.0 / 19, 12.0 / 19, 12.0 / 19},
      {"abcd", "bcda", 0.75, 1.0, 1.0},
  };
  for (const Case& C : Cases) {
    const auto Matcher = text_matcher(QString::fromLatin1(C.A), QString::fromLatin1(C.B));
    EXPECT_DOUBLE_EQ(Matcher.ratio(), C.Ratio) << C.A;
    EXPECT_DOUBLE_EQ(Matcher.quick_ratio(), C.QuickRatio) << C.A;
    EXPECT_DOUBLE_EQ(Matcher.real_quick_ratio(), C.RealQuickRatio) << C.A;
  }
}

// b of Count words "w<i>", with "the" at Copies spread positions.
std::vector<QString> words_with_the(int Count, int Copies) {
  std::vector<QString> Out;
  for (int Index = 0; Index < Count; ++Index) {
    Out.push_back(QStringLiteral("w%1").arg(Index));
  }
  for (int Copy = 0; Copy < Copies; ++Copy) {
    // Overwrites rather than inserts, so the length stays Count. Four copies land at 10, 60, 110
    // and 160, and Count must exceed the last position used.
    Out[static_cast<std::size_t>(10 + 50 * Copy)] = QStringLiteral("the");
  }
  return Out;
}

TEST(SequenceMatchTest, PopularElementsNeedTwoHundredItemsAndMoreThanOnePercentPlusOne) {
  const std::vector<QString> The{QStringLiteral("the")};
  // 200 items allow 200 / 100 + 1 = 3 copies.
  EXPECT_EQ(SequenceMatcher<QString>(The, words_with_the(200, 3)).find_longest_match(), (Match{0, 10, 1}));
  // The fourth copy makes "the" popular. It is the one word in a, so nothing can start a match and
  // the result is empty at 0, 0.
  EXPECT_EQ(SequenceMatcher<QString>(The, words_with_the(200, 4)).find_longest_match(), (Match{0, 0, 0}));
  // One item short of 200 the popularity rule does not apply, so the first copy, at 10, matches
  // again.
  EXPECT_EQ(SequenceMatcher<QString>(The, words_with_the(199, 4)).find_longest_match(), (Match{0, 10, 1}));
  // The last argument switches the popularity rule off; the {} before it passes no junk function.
  EXPECT_EQ(SequenceMatcher<QString>(The, words_with_the(200, 4), {}, false).find_longest_match(),
            (Match{0, 10, 1}));
}

TEST(SequenceMatchTest, PopularWordBetweenTwoChangesJoinsOneReplacement) {
  // 240 words, every tenth "the" (24 copies, far above the limit of 3); a changes the words on
  // both sides of the "the" at 60.
  std::vector<QString> B;
  for (int Index = 0; Index < 240; ++Index) {
    B.push_back(Index % 10 == 0 ? QStringLiteral("the") : QStringLiteral("w%1").arg(Index));
  }
  std::vector<QString> A = B;
  A[59] = QStringLiteral("changed");
  A[61] = QStringLiteral("edit");

  // The unchanged stretches still contain their "the"s: matches grow over popular words.
  EXPECT_EQ(SequenceMatcher<QString>(A, B).get_opcodes(),
            (std::vector<Opcode>{{OpTag::Equal, 0, 59, 0, 59},
                                 {OpTag::Replace, 59, 62, 59, 62},
                                 {OpTag::Equal, 62, 240, 62, 240}}));
  // Without the popularity rule the "the" at 60 matches by itself and splits the replacement in
  // two. With the rule it could join a match only by growth from a neighbour, and the words at 59
  // and 61 both differ.
  EXPECT_EQ(SequenceMatcher<QString>(A, B, {}, false).get_opcodes(),
            (std::vector<Opcode>{{OpTag::Equal, 0, 59, 0, 59},
                                 {OpTag::Replace, 59, 60, 59, 60},
                                 {OpTag::Equal, 60, 61, 60, 61},
                                 {OpTag::Replace, 61, 62, 61, 62},
                                 {OpTag::Equal, 62, 240, 62, 240}}));
}

}  // namespace
}  // namespace qz
