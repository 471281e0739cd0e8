/*
 * Pins down the regex layer over QRegularExpression: regex::make turns on Unicode classes, and the
 * other functions search, match, replace, expand templates and split with the results. Most tests
 * are tables of pattern, subject and outcome. They concentrate on places where engines differ:
 * empty matches, surrogate pairs, groups that took no part, and the meaning of a zero or negative
 * count. Patterns are built through regex::make throughout, so its options apply in each test.
 */
#include "utils/regex.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

// Reads up to the terminating zero, so a table subject cannot contain U+0000. The white space test
// builds its strings from a pointer and a length instead.
QString q(const char16_t* S) { return QString::fromUtf16(S); }
std::string u8(const QString& S) { return S.toStdString(); }

// Finds a match anywhere in Subject, as the baseline against which match_at_start and full_match
// are compared.
bool search(const QRegularExpression& Re, const QString& Subject) {
  return Re.match(Subject).hasMatch();
}

TEST(RegexTest, FactoryMakesClassesAndBoundariesUnicode) {
  struct Case {
    const char16_t* Pattern;
    const char16_t* Subject;
    bool Found;
  };
  const Case Cases[] = {
      {u"^\\d+$", u"\u096A\u0968", true},  // Devanagari digits
      {u"^\\d$", u"\u0663", true},         // Arabic-Indic three
      {u"^\\d$", u"\u00B2", false},        // superscript two is no decimal digit
      {u"^\\w+$", u"\u03A9mega_1\u00E9", true},
      {u"\\b\u00E9t\u00E9\\b", u"un \u00E9t\u00E9 chaud", true},
      {u"\\bt\u00E9\\b", u"\u00E9t\u00E9", false},  // no boundary between two letters
      {u"^.$", u"\r", true},                        // only the line feed is outside "."
      {u"^.$", u"\u2028", true},
      {u"^.$", u"\n", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.Pattern)) + " / " + u8(q(C.Subject)));
    const QRegularExpression Re = regex::make(q(C.Pattern));
    ASSERT_TRUE(Re.isValid());
    EXPECT_TRUE(Re.patternOptions() & QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_EQ(search(Re, q(C.Subject)), C.Found);
  }
  // A malformed pattern yields an invalid expression instead of an exception, so callers have to
  // ask isValid().
  EXPECT_FALSE(regex::make(QStringLiteral("(")).isValid());
}

TEST(RegexTest, WhiteSpaceClassesMatchTheTextLayer) {
  const QRegularExpression Ws = regex::make(regex::WS.toString());
  const QRegularExpression NotWs = regex::make(regex::NOT_WS.toString());
  // The bound lies just above U+3000, the ideographic space, so that it is included in the
  // comparison with text::is_space.
  for (char32_t C = 0; C < 0x3100; ++C) {
    if (QChar::isSurrogate(C)) continue;
    const QString One = QString::fromUcs4(&C, 1);
    ASSERT_EQ(regex::full_match(Ws, One), text::is_space(C)) << std::hex << unsigned(C);
    // NOT_WS must be the exact complement of WS: for each character one of the two matches and the
    // other does not.
    ASSERT_NE(regex::full_match(NotWs, One), text::is_space(C)) << std::hex << unsigned(C);
  }
  // PCRE2's own \s takes U+180E and misses U+001C, which is why the class exists.
  const auto Builtin = regex::make(QStringLiteral("^\\s$"));
  EXPECT_TRUE(search(Builtin, q(u"\u180E")));
  EXPECT_FALSE(search(Builtin, q(u"\u001C")));
  // The bare members go inside a larger class.
  const auto Run =
      regex::make(QStringLiteral("\\d[\\d") + regex::WS_CHARS + QStringLiteral(".,']*"));
  // The run goes on through U+001C, the no-break space, the comma and the plain space, then stops
  // at the "t" of "then". That is why the captured text ends in a comma and a space.
  EXPECT_EQ(u8(Run.match(q(u"about 1\u001C2\u00A0345.6, then")).captured()),
            "1\u001C2\u00A0345.6, ");
}

TEST(RegexTest, SearchMatchAndFullMatchDiffer) {
  struct Case {
    const char16_t* Pattern;
    const char16_t* Subject;
    bool Search;
    bool AtStart;
    bool Full;
  };
  // The last three columns narrow step by step: a match anywhere, one that starts at the
  // beginning, and one that covers the whole subject. For "1. Intro" the pattern takes only "1. ",
  // so the full match fails.
  const Case Cases[] = {
      {u"b", u"ab", true, false, false},
      {u"a", u"ab", true, true, false},
      {u"a|ab", u"ab", true, true, true},  // the full match retries the second alternative
      {u"x$", u"x\n", true, true, false},  // "$" also stands before a final line feed
      {u"^\\s*(\\d{1,2})\\.\\s+", u"1. Intro", true, true, false},
      {u"\\d+", u"\u096A\u0968", true, true, true},
      {u"", u"", true, true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.Pattern)) + " / " + u8(q(C.Subject)));
    const QRegularExpression Re = regex::make(q(C.Pattern));
    EXPECT_EQ(search(Re, q(C.Subject)), C.Search);
    EXPECT_EQ(regex::match_at_start(Re, q(C.Subject)), C.AtStart);
    EXPECT_EQ(regex::full_match(Re, q(C.Subject)), C.Full);
  }
  const auto Pair = regex::make(QStringLiteral("(\\d+)-(?<to>\\d+)"));
  const auto Full = regex::fullmatch(Pair, QStringLiteral("12-34"));
  EXPECT_EQ(Full.captured(1), QStringLiteral("12"));
  EXPECT_EQ(Full.captured(QStringLiteral("to")), QStringLiteral("34"));
  // The offset is where the match has to start, not where a search begins: from 1 the pair fits,
  // while from 0 the "x" is in the way.
  EXPECT_EQ(regex::match(Pair, QStringLiteral("x12-34"), 1).capturedStart(), 1);
  EXPECT_FALSE(regex::match(Pair, QStringLiteral("x12-34"), 0).hasMatch());
  // The whole-subject form keeps the options of the expression it was made from.
  const auto Caseless =
      regex::make(QStringLiteral("ab"), QRegularExpression::CaseInsensitiveOption);
  EXPECT_TRUE(regex::full_match(Caseless, QStringLiteral("AB")));
  EXPECT_FALSE(regex::full_match(regex::make(QStringLiteral("ab")), QStringLiteral("AB")));
}

TEST(RegexTest, ReplacementsAreInsertedLiterally) {
  struct Case {
    const char16_t* Pattern;
    const char16_t* Subject;
    const char16_t* Replacement;
    int Count;
    const char16_t* Out;
  };
  // A Count of 0 replaces all matches, a positive one stops after that many, and a negative one
  // replaces nothing. For x* on "abxd" the matches are empty before a and b, then "x", then empty
  // before d and at the end, which gives "-a-b--d-": an empty match may directly follow a
  // non-empty one.
  const Case Cases[] = {
      {u"(o)", u"foo", u"$1 \\1", 0, u"f$1 \\1$1 \\1"},
      {u"\\d", u"a1b22", u"&\\g<0>", 2, u"a&\\g<0>b&\\g<0>2"},
      {u"x*", u"abxd", u"-", 0, u"-a-b--d-"},
      {u"", u"a\U0001F600", u"-", 0, u"-a-\U0001F600-"},  // never between the halves of a pair
      {u"a", u"aa", u"b", -1, u"aa"},
      {u"z", u"aa", u"b", 0, u"aa"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.Pattern)) + " / " + u8(q(C.Subject)));
    const QRegularExpression Re = regex::make(q(C.Pattern));
    EXPECT_EQ(u8(regex::replace(Re, q(C.Subject), q(C.Replacement), C.Count)), u8(q(C.Out)));
  }
  const auto Words = regex::make(QStringLiteral("(\\w)(\\w*)"));
  // The function's result is inserted literally as well: "ab" becomes "b" + "a" + "$0", and the
  // "$0" is not expanded.
  const auto Swap = [](const QRegularExpressionMatch& M) -> QString {
    return M.captured(2) + M.captured(1) + QStringLiteral("$0");
  };
  const QString Swapped = regex::replace(Words, QStringLiteral("ab cd"), Swap);
  EXPECT_EQ(Swapped, QStringLiteral("ba$0 dc$0"));
}

TEST(RegexTest, TemplatesExpandGroupsAndEscapes) {
  // Needs at least two separators in a row. Group 1 keeps only the first, so ",, |" collapses to a
  // single comma and the surrounding spaces come from the template.
  const auto Separators =
      regex::make(QStringLiteral("\\s*([,|/\u00B7\u2022])\\s*(?:[,|/\u00B7\u2022]\\s*)+"));
  EXPECT_EQ(u8(regex::sub_template(Separators, q(u"Pune ,, | Nashik \u2022\u2022 Goa"),
                                   QStringLiteral(" \\1 "))),
            "Pune , Nashik \u2022 Goa");

  const auto Key = regex::make(QStringLiteral("(?P<k>\\w+)=(\\d+)?(x)?"));
  const auto M = Key.match(QStringLiteral("key=12"));
  // Group 3 took no part and expands to nothing. \101 is octal for "A", \n becomes a line feed, \.
  // keeps its backslash because a dot is no letter, and a doubled backslash gives one.
  EXPECT_EQ(regex::expand(M, QStringLiteral("\\g<k>:\\2:\\3:\\g<0>:\\101\\n\\.\\\\")),
            QStringLiteral("key:12::key=12:A\n\\.\\"));
  EXPECT_EQ(regex::sub_template(regex::make(QStringLiteral("(\\d)")), QStringLiteral("a1b2"),
                                QStringLiteral("<\\1\\1>"), 1),
            QStringLiteral("a<11>b2"));

  // In order: a group number the pattern lacks, an unknown group name, an unclosed name, an
  // unknown letter escape, a lone backslash at the end, and an octal value of 256, one above the
  // limit of \377.
  for (const char* Bad : {"\\2", "\\g<nope>", "\\g<1", "\\q", "x\\", "\\400"}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(regex::sub_template(regex::make(QStringLiteral("(a)")), QStringLiteral("a"),
                                     QString::fromUtf8(Bad)),
                 std::invalid_argument);
  }
}

TEST(RegexTest, SplitKeepsGroupsAndCutsAtEmptyMatches) {
  struct Case {
    const char16_t* Pattern;
    const char16_t* Subject;
    int MaxSplit;
    std::vector<std::string> Pieces;  // "<null>" for a group that took no part
  };
  // Each cut also adds one piece per group, so (a)|(b) adds two, one of them null. MaxSplit
  // follows the same rule as Count in replace: 0 is unlimited and a negative value makes no cut.
  // An empty subject still gives one empty piece.
  const Case Cases[] = {
      {u"(a)|(b)", u"xaybz", 0, {"x", "a", "<null>", "y", "<null>", "b", "z"}},
      {u"\\b", u"a b", 0, {"", "a", " ", "b", ""}},
      {u"x*", u"abxd", 0, {"", "a", "b", "", "d", ""}},
      {u",", u"a,b,c", 1, {"a", "b,c"}},
      {u",", u"a,b,c", -1, {"a,b,c"}},
      {u"[.]\\s", u"Dr. Rao. Done", 0, {"Dr", "Rao", "Done"}},
      {u",", u"", 0, {""}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(u8(q(C.Pattern)) + " / " + u8(q(C.Subject)));
    std::vector<std::string> Got;
    // isNull, not isEmpty, tells a group that took no part from a piece that is merely empty;
    // split has to keep the two apart.
    for (const QString& P : regex::split(regex::make(q(C.Pattern)), q(C.Subject), C.MaxSplit))
      Got.push_back(P.isNull() ? std::string("<null>") : P.toStdString());
    EXPECT_EQ(Got, C.Pieces);
  }
}

}  // namespace
}  // namespace qz
