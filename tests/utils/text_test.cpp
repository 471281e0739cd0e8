/*
 * Checks the text helpers against tables of inputs and expected results, from white space,
 * stripping and splitting through code point lengths and case mapping to number parsing and
 * English plurals. Most tests loop over a local Case table, turn its UTF-16 literals into QString
 * with q, and compare the results as UTF-8 through u8 so that a failure prints readable text. The
 * tables hold the edge cases of each helper, so a new rule usually means a new row.
 */
#include "utils/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qz {
namespace {

// Reads up to the terminating zero, so a table entry cannot contain U+0000.
QString q(const char16_t* S) { return QString::fromUtf16(S); }
// UTF-8 has no form for a lone surrogate, so a comparison through u8 cannot tell such strings
// apart reliably.
std::string u8(const QString& S) { return S.toStdString(); }
std::vector<std::string> u8(const QStringList& L) {
  std::vector<std::string> Out;
  for (const QString& S : L) Out.push_back(S.toStdString());
  return Out;
}

TEST(TextTest, WhiteSpaceSetIsExactlyTheDocumentedOne) {
  // These 18 code points and the range U+2000 to U+200A tested below make 29 in all.
  const std::vector<char32_t> Space{0x09, 0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,
                                    0x1F, 0x20,   0x85,   0xA0,   0x1680, 0x2028, 0x2029, 0x202F,
                                    0x205F, 0x3000};
  // Covers the whole basic plane, surrogates included, and the first 0x1000 code points beyond it.
  for (char32_t C = 0; C < 0x11000; ++C) {
    const bool Expected = std::find(Space.begin(), Space.end(), C) != Space.end() ||
                          (C >= 0x2000 && C <= 0x200A);
    // ASSERT ends the test at the first mismatch; the loop makes 69632 turns and could otherwise
    // flood the log.
    ASSERT_EQ(text::is_space(C), Expected) << std::hex << unsigned(C);
  }
  // The ones Qt or PCRE2 disagree on.
  EXPECT_TRUE(text::is_space(QChar(0x1C)));
  // Zero-width characters look like blanks but are not in the set, so strip and split leave them
  // in place.
  EXPECT_FALSE(text::is_space(QChar(0x200B)));
  EXPECT_FALSE(text::is_space(QChar(0x180E)));
  EXPECT_FALSE(text::is_space(QChar(0xFEFF)));
}

TEST(TextTest, StripRemovesTheWhiteSpaceSetOnlyAndBlankMeansNothingIsLeft) {
  struct Case {
    const char16_t* In;
    const char16_t* Both;
    const char16_t* Left;
    const char16_t* Right;
  };
  // White space inside the text stays: "a b" keeps its space while both ends are trimmed.
  const Case Cases[] = {
      {u"\u001C a b \u001F", u"a b", u"a b \u001F", u"\u001C a b"},
      {u"\u0085x\u00A0\u3000", u"x", u"x\u00A0\u3000", u"\u0085x"},
      {u"\u200Bx\u200B", u"\u200Bx\u200B", u"\u200Bx\u200B", u"\u200Bx\u200B"},
      {u"\u180Ex ", u"\u180Ex", u"\u180Ex ", u"\u180Ex"},
      {u" \t\r\n ", u"", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    EXPECT_EQ(u8(text::strip(q(C.In))), u8(q(C.Both)));
    EXPECT_EQ(u8(text::lstrip(q(C.In))), u8(q(C.Left)));
    EXPECT_EQ(u8(text::rstrip(q(C.In))), u8(q(C.Right)));
    // Blank holds exactly when strip leaves nothing, which includes the empty string.
    EXPECT_EQ(text::is_blank(q(C.In)), q(C.Both).isEmpty());
  }
}

TEST(TextTest, StripCharsTakesCodePoints) {
  struct Case {
    const char16_t* In;
    // A set of characters, not a prefix or suffix: "yx" strips the "xy" at either end of "xyhixy".
    // An empty set removes nothing, so " a " keeps its spaces, unlike with the overload that takes
    // no set.
    const char16_t* Chars;
    const char16_t* Both;
    const char16_t* Left;
    const char16_t* Right;
  };
  const Case Cases[] = {
      {u"...Fine..", u".", u"Fine", u"Fine..", u"...Fine"},
      {u"xyhixy", u"yx", u"hi", u"hixy", u"xyhi"},
      {u"\U0001F600a\U0001F600", u"\U0001F600", u"a", u"a\U0001F600", u"\U0001F600a"},
      // Half of a pair in Chars matches no whole pair.
      {u"\U0001F600a", u"\xD83D", u"\U0001F600a", u"\U0001F600a", u"\U0001F600a"},
      {u" a ", u"", u" a ", u" a ", u" a "},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    EXPECT_EQ(u8(text::strip(q(C.In), q(C.Chars))), u8(q(C.Both)));
    EXPECT_EQ(u8(text::lstrip(q(C.In), q(C.Chars))), u8(q(C.Left)));
    EXPECT_EQ(u8(text::rstrip(q(C.In), q(C.Chars))), u8(q(C.Right)));
  }
}

TEST(TextTest, SplitAndCollapseUseWordsOfNonWhiteSpace) {
  struct Case {
    const char16_t* In;
    // The number of cuts, not of words; -1 sets no limit. With 1, "  a b  c  " gives "a" and then
    // the rest as it stands, "b  c  ", with its inner and trailing blanks. When the limit is not
    // reached, trailing blanks add no empty word.
    qsizetype MaxSplit;
    std::vector<std::string> Words;
  };
  const Case Cases[] = {
      {u"  a\u001Cb\u0085c\u00A0d  ", -1, {"a", "b", "c", "d"}},
      {u"x\u200By \u180Ez", -1, {"x\u200By", "\u180Ez"}},
      {u"", -1, {}},
      {u" \u3000 ", -1, {}},
      {u"  a b  c  ", 1, {"a", "b  c  "}},
      {u"  a b  c  ", 0, {"a b  c  "}},
      {u"a b ", 5, {"a", "b"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    EXPECT_EQ(u8(text::split(q(C.In), C.MaxSplit)), C.Words);
  }
  // Each run of white space, whatever its mix, becomes one plain space, and the ends are trimmed.
  EXPECT_EQ(u8(text::collapse(q(u" a \t\n b\u3000\u001Fc "))), "a b c");
  EXPECT_EQ(u8(text::collapse(q(u"x\u200By"))), "x\u200By");
}

TEST(TextTest, SplitLinesAtEveryLineBoundary) {
  struct Case {
    const char16_t* In;
    // Keeps each line's own terminator, with "\r\n" as one unit: "\r\r\n" is two lines, "\r" and
    // "\r\n". A terminator closes a line and opens no further one, so "a\n" is one line, "\n\n" is
    // two empty ones and "" is none.
    bool KeepEnds;
    std::vector<std::string> Lines;
  };
  const Case Cases[] = {
      {u"a\r\nb\rc\nd", false, {"a", "b", "c", "d"}},
      {u"a\u000Bb\u000Cc\u001Cd\u001De\u001Ef\u0085g\u2028h\u2029i", false,
       {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {u"a\u001Fb", false, {"a\u001Fb"}},  // the unit separator is white space, not a line end
      {u"a\n", false, {"a"}},
      {u"\n\n", false, {"", ""}},
      {u"", false, {}},
      {u"a\r\nb\n", true, {"a\r\n", "b\n"}},
      {u"\r\r\n", true, {"\r", "\r\n"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    EXPECT_EQ(u8(text::split_lines(q(C.In), C.KeepEnds)), C.Lines);
  }
}

TEST(TextTest, CodePointLengthAndCutNeverSplitAPair) {
  const QString Smile = q(u"a\U0001F600");
  // One unit for "a" and two for the emoji, which counts as a single code point below.
  EXPECT_EQ(Smile.size(), 3);
  EXPECT_EQ(text::code_point_length(Smile), 2);
  struct Case {
    const char16_t* In;
    // Counted in code points: a limit of 2 keeps "a" and the whole emoji, three units. Zero and
    // negative limits give an empty string, and a limit past the end returns the text unchanged.
    qsizetype Max;
    const char16_t* Out;
  };
  const Case Cases[] = {
      {u"a\U0001F600b", 2, u"a\U0001F600"},
      {u"\U0001F600\U0001F600", 1, u"\U0001F600"},
      {u"abc", 0, u""},
      {u"abc", -1, u""},
      {u"abc", 10, u"abc"},
      {u"\xDC00x", 1, u"\xDC00"},  // a lone surrogate is one code point
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    // Compared as QString, not through u8, because one row expects a lone surrogate.
    EXPECT_EQ(text::cut(q(C.In), C.Max), q(C.Out));
  }
  EXPECT_EQ(text::code_point_length(q(u"\xDC00\U0001F600\xD800")), 3);
  EXPECT_EQ(text::code_point_length(QString()), 0);
}

TEST(TextTest, UpperFirstUsesTheFullMapping) {
  // The first code point may become two, so the result can be longer than the input: U+00DF gives
  // "SS".
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"\u00DFa", u"SSa"},          {u"abc def", u"Abc def"},
      {u"\uFB01x", u"FIx"},          {u"\u01C6x", u"\u01C4x"},  // upper, not title
      {u"\U00010428x", u"\U00010400x"}, {u"1a", u"1a"},
      {u"", u""},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(u8(text::upper_first(q(In))), u8(q(Out)));
}

TEST(TextTest, TitleCaseFollowsCasedCharacters) {
  // A cased character after an uncased one, or at the start, takes title case, and one after a
  // cased character takes lower case. The apostrophe in "they're" and the digit in "1st" are
  // uncased, so the next letter is raised.
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"they're bill's", u"They'Re Bill'S"},
      {u"1st", u"1St"},
      {u"co-lead", u"Co-Lead"},
      {u"m&e", u"M&E"},
      {u"theory of change", u"Theory Of Change"},
      {u"PROJECT LEAD", u"Project Lead"},
      {u"x\u00B2y", u"X\u00B2Y"},
      {u"\u00DFtra\u00DFe", u"Sstra\u00DFe"},
      {u"\u01C6emal", u"\u01C5emal"},
      {u"\uFB01ne", u"Fine"},
      {u"\u03A3\u0391\u03A3 \u039F\u0394\u039F\u03A3.",  // final sigmas
       u"\u03A3\u03B1\u03C2 \u039F\u03B4\u03BF\u03C2."},
      {u"\u0939\u093F\u0902\u0926\u0940 text", u"\u0939\u093F\u0902\u0926\u0940 Text"},
      {u"\u02B0a", u"\u02B0a"},  // a modifier letter is cased
      {u"a\U0001F600b", u"A\U0001F600B"},
      {u"\U00010428\U00010428", u"\U00010400\U00010428"},
      {u"", u""},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(u8(text::title_case(q(In))), u8(q(Out)));
}

TEST(TextTest, ParseIntIsStrict) {
  struct Case {
    const char16_t* In;
    // Empty means rejected, which stays distinct from a parsed 0. The limits of long long are
    // accepted, and one past the maximum is rejected rather than clamped. An underscore needs a
    // digit on both sides.
    std::optional<long long> Value;
  };
  const Case Cases[] = {
      {u"  +12  ", 12},
      {u"-0", 0},
      {u"010", 10},
      {u"1_000", 1000},
      {u"\u096A\u0968", 42},     // Devanagari
      {u"\u0665_\u0665", 55},    // Arabic-Indic
      {u"\u0E51\u0E52", 12},     // Thai
      {u"\u00A05\u3000", 5},
      {u"\u00855", 5},
      {u"9223372036854775807", std::numeric_limits<long long>::max()},
      {u"-9223372036854775808", std::numeric_limits<long long>::min()},
      {u"9223372036854775808", std::nullopt},
      {u"\u001C" u"5", std::nullopt},  // ASCII blanks are skipped, U+001C..U+001F are not
      {u"1__0", std::nullopt},
      {u"_1", std::nullopt},
      {u"1_", std::nullopt},
      {u"+_5", std::nullopt},
      {u"1.0", std::nullopt},
      {u"1,000", std::nullopt},
      {u"0x10", std::nullopt},
      {u"\u00B2", std::nullopt},  // a digit, but not a decimal one
      {u"5\u200B", std::nullopt},
      {u"- 5", std::nullopt},
      {u"+", std::nullopt},
      {u" ", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    EXPECT_EQ(text::parse_int(q(C.In)), C.Value);
  }
}

TEST(TextTest, ParseDecimalIsStrict) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char16_t* In;
    // Unlike parse_int, a value out of range is accepted: 1e400 becomes infinity and 1e-400
    // becomes 0.
    std::optional<double> Value;
  };
  const Case Cases[] = {
      {u"1.5", 1.5},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"1e3", 1000.0},
      {u"1E+3", 1000.0},
      {u"  -1.5e-3 ", -0.0015},
      {u"+.5e1", 5.0},
      {u"1_0.5", 10.5},
      {u"1e1_0", 1e10},
      {u"0.1", 0.1},
      {u"2.675", 2.675},
      {u"\u096A\u0968.\u096B", 42.5},
      {u"\u0661.\u0665", 1.5},
      {u"inf", Inf},
      {u"-Infinity", -Inf},
      {u"1e400", Inf},
      {u"-1e400", -Inf},
      {u"1e-400", 0.0},
      {u"1e-310", 1e-310},
      {u"1e99999999999999999999", Inf},
      {u".", std::nullopt},
      {u"1e", std::nullopt},
      {u"e3", std::nullopt},
      {u"1_.5", std::nullopt},
      {u"1._5", std::nullopt},
      {u"1e_1", std::nullopt},
      {u"_1", std::nullopt},
      {u"1,000", std::nullopt},
      {u"1.5f", std::nullopt},
      {u"0x10", std::nullopt},
      {u"infinit", std::nullopt},
      {u"nan(1)", std::nullopt},
      {u"\u22125", std::nullopt},         // minus sign is no sign
      {u"\u0661\u066B\u0665", std::nullopt},  // nor is the Arabic decimal separator a point
      {u"5 .", std::nullopt},
      {u"", std::nullopt},
      {u"  ", std::nullopt},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.In)));
    // Compares exactly, without a tolerance, so the parser must give the same double as the
    // compiler does for the literal, even for the subnormal 1e-310.
    EXPECT_EQ(text::parse_decimal(q(C.In)), C.Value);
  }
  // NaN is unequal to itself, so it cannot stand in the table above.
  for (const char16_t* Nan : {u"nan", u"+NaN", u" -nan "}) {
    const auto V = text::parse_decimal(q(Nan));
    ASSERT_TRUE(V.has_value());
    EXPECT_TRUE(std::isnan(*V));
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(TextTest, PluralFollowsTheRegularEnglishEndings) {
  // A "y" after a consonant becomes "ies", but after a vowel, or alone, it just takes "s". Endings
  // such as "sh", "ch", "x" and "s" take "es". Upper case is kept, as in "CITIES".
  const std::vector<std::pair<const char*, const char*>> Cases{
      {"Locality", "Localities"}, {"County", "Counties"},   {"CITY", "CITIES"},     {"Day", "Days"},
      {"Survey", "Surveys"},      {"District", "Districts"}, {"Village", "Villages"}, {"Area", "Areas"},
      {"Parish", "Parishes"},     {"Church", "Churches"},   {"Box", "Boxes"},       {"Bus", "Buses"},
      {"y", "ys"},                {"", ""},                 {"open call", "open calls"}};
  for (const auto& [One, Many] : Cases) EXPECT_EQ(text::plural(QString::fromUtf8(One)), QString::fromUtf8(Many)) << One;
}

TEST(TextTest, CountOfTakesTheSingularForOneOnly) {
  struct Case {
    long long Count;
    // An empty Many lets count_of build the plural from One: 3 and "category" give "3 categories".
    // Irregular or longer phrases pass their own plural.
    const char *One, *Many, *Expected;
  };
  // Zero and -1 take the plural too, and 1000000 is written without group separators.
  for (const Case& C : std::vector<Case>{{1, "milestone", "", "1 milestone"},
                                         {0, "milestone", "", "0 milestones"},
                                         {2, "open call", "", "2 open calls"},
                                         {1, "success story", "success stories", "1 success story"},
                                         {12, "success story", "success stories", "12 success stories"},
                                         {-1, "proposal", "", "-1 proposals"},
                                         {1000000, "village", "", "1000000 villages"},
                                         {3, "category", "", "3 categories"}}) {
    EXPECT_EQ(text::count_of(C.Count, QString::fromUtf8(C.One), QString::fromUtf8(C.Many)), QString::fromUtf8(C.Expected))
        << C.Count << " " << C.One;
  }
}

}  // namespace
}  // namespace qz
