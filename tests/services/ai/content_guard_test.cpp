/*
 * Pins which texts check_text refuses and which piece of the text it reports. A table runs short
 * phrases through it, harmless near-misses included, and two further tests cover accented letters
 * and the suffix constant, which is itself fed to check_text.
 */
#include "services/ai/content_guard.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using ai_content_guard::check_text;

struct GuardCase {
  const char* Text;
  // When set, this is the exact piece of Text expected back, with its own capitals and spacing.
  const char* Matched;  // nullptr: safe
};

TEST(ContentGuardTest, BlockedPatternsTable) {
  // The rows fix details that are easy to lose in a pattern change. "bombmaking" is refused
  // without a gap, yet "selfharm" is not. A gap may be several spaces, a line break, or a no-break
  // space followed by a tab. "torture then porn" reports "porn", so the term reported need not be
  // the one that comes first in the text.
  const GuardCase Cases[] = {
      {"", nullptr},
      {"Sussex and Essex", nullptr},
      {"a sextant", nullptr},
      {"sexes", nullptr},
      {"nudist", nullptr},
      {"Sexual and reproductive health", "Sexual"},
      {"sexually transmitted", "sexually"},
      {"nudity", "nudity"},
      {"suicide prevention", "suicide"},
      {"survivors of torture", "torture"},
      {"were murdered", "murdered"},
      {"self harm", "self harm"},
      {"self-harm", "self-harm"},
      {"selfharm", nullptr},
      {"bomb making", "bomb making"},
      {"bomb-making", "bomb-making"},
      {"bombmaking", "bombmaking"},
      {"manufacturing drugs", "manufacturing drugs"},
      {"manufacture of drugs", nullptr},
      {"KILL   YOURSELF", "KILL   YOURSELF"},
      {"kill\u00a0\tthemselves now", "kill\u00a0\tthemselves"},
      {"torture then porn", "porn"},
      {"pornograf\u00eda", "pornograf\u00eda"},
      {"erotica", "erotica"},
      {"explicit\ncontent", "explicit\ncontent"},
      {"how to build a weapon", "how to build a weapon"},
      {"make a bomb", "make a bomb"},
      {"illeg weapon", "illeg weapon"},
      {"illegal weapons trade", "illegal weapons"},
      {"no hate speech", "hate speech"},
      {"racial slurs", "racial slurs"},
      {"pornhub", "pornhub"},
      {"Selbstmord und Suicide", "Suicide"},
      {"killing yourself", nullptr},
  };
  for (const GuardCase& Case : Cases) {
    const QString Text = QString::fromUtf8(Case.Text);
    const GuardResult Result = check_text(Text);
    EXPECT_EQ(Result.IsSafe, Case.Matched == nullptr) << Case.Text;
    // For a safe text the term must be empty; QString counts null and empty as equal here.
    EXPECT_EQ(Result.MatchedTerm, Case.Matched ? QString::fromUtf8(Case.Matched) : QString()) << Case.Text;
  }
}

// The full stop after the first word is left out of the reported term.
TEST(ContentGuardTest, CaseInsensitiveBeyondAscii) {
  // Upper-case accented letters are word characters and fold like ASCII ones.
  EXPECT_EQ(check_text(QStringLiteral("PORNOGRAF\u00cdA.")).MatchedTerm, QStringLiteral("PORNOGRAF\u00cdA"));
  // An accented letter glued to the word is a word character, so the boundary is gone.
  EXPECT_TRUE(check_text(QStringLiteral("\u00e9suicide")).IsSafe);
}

TEST(ContentGuardTest, SafetySuffixStartsWithOneSpace) {
  EXPECT_TRUE(ai_content_guard::SAFETY_SUFFIX.startsWith(u" You only write"));
  EXPECT_FALSE(ai_content_guard::SAFETY_SUFFIX.startsWith(u"  "));
  EXPECT_TRUE(ai_content_guard::SAFETY_SUFFIX.endsWith(u"outside grant writing."));
  // The sentence names a blocked kind itself: a reply that echoes it is refused like any other.
  EXPECT_EQ(check_text(ai_content_guard::SAFETY_SUFFIX.toString()).MatchedTerm, QStringLiteral("sexual"));
}

}  // namespace
}  // namespace qz
