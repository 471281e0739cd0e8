/*
 * Tests how mentions of an organisation's name are found, counted and limited. The first mention
 * takes the spelling of the given name, and later ones become a pronoun or a general noun that
 * fits the voice, the sentence position and the next word. The limiter returns the new text with a
 * flag saying whether the name has been used, and the caller hands that flag to the next call so
 * that a text built in pieces still names the organisation once.
 */
#include <gtest/gtest.h>

#include "services/rules/house_rules.h"

namespace qz {
namespace {

using namespace proposal_house_rules;

const QString ORG = "The Orvessa Foundation";
const QString THIRD = VOICE_THIRD.toString();
const QString WE = VOICE_WE.toString();

std::string show(const QString& Text) { return Text.toStdString(); }

TEST(NameMentionsTest, CountTable) {
  // The article is optional in the text, and the name itself is trimmed of its article, outer
  // spaces, quotes and final full stop before matching. Case is ignored and any run of white space
  // may part the words. A letter or hyphen touching the name blocks the match, but a possessive
  // ending does not.
  const std::vector<std::tuple<QString, QString, int>> Cases{
      {"the orvessa foundation's", ORG, 1},
      {"ORVESSA FOUNDATION", ORG, 1},
      {"Orvessa  Foundation", ORG, 1},
      {"Orvessa\nFoundation", ORG, 1},
      {"Orvessa Foundation-led", ORG, 0},
      {"Orvessa Foundations", ORG, 0},
      {"XOrvessa Foundation", ORG, 0},
      {"pre-Orvessa Foundation", ORG, 0},
      {"Orvessa Foundation' staff and Orvessa Foundation\u2019s team", ORG, 2},
      {"Orvessa Foundation, the Orvessa Foundation and orvessa foundation.", ORG, 3},
      {"Orvessa Foundation", "  the  Orvessa   Foundation. ", 1},
      {"Orvessa Foundation", "", 0},
      {"Orvessa Foundation", QString(), 0},
      {"The AB and AB", "The AB", 0},
      {"a.b. and A.B.C", "\"A.B.C\"", 1},
      {"", ORG, 0},
  };
  for (const auto& [Text, Name, Count] : Cases) EXPECT_EQ(count_name_mentions(Text, Name), Count) << show(Text);
  // Without its article this name is just two letters, too short to search for, so there is no
  // pattern. The count is then 0 and the limiter leaves the text alone.
  EXPECT_FALSE(name_pattern("The AB").has_value());
  EXPECT_FALSE(name_pattern("").has_value());
  EXPECT_TRUE(name_pattern("Orvessa").has_value());
}

TEST(NameMentionsTest, LimitTable) {
  struct Case {
    QString Text;
    QString Expected;
    // Rows are filled by position, so a bare true as the third value means the name was used
    // earlier. The defaults give the first-mention case in the "we" voice.
    bool IsAlreadyNamed = false;
    QString Voice = VOICE_WE.toString();
    QString Name = ORG;
  };
  // With the flag set, "Orvessa Foundation applies it." becomes "We apply it.": the name turns
  // into the subject and the verb loses its third-person ending, as with "reaches" to "reach".
  // "recently" is not taken for a verb, so the safe form "Our organisation" is used. After the
  // name, "staff" or "partners" is read as a noun and gives "our staff", but "staff-led" is not.
  // The third-person voice leaves the verb as it was.
  const std::vector<Case> Cases{
      // First mention: the profile spelling, its article following sentence position.
      {"orvessa foundation works with farmers", "The Orvessa Foundation works with farmers"},
      {"partners of ORVESSA FOUNDATION", "partners of the Orvessa Foundation"},
      {"Orvessa foundation\u2019s clinics", "Orvessa Foundation\u2019s clinics", false, WE, "Orvessa Foundation"},
      {"We met the orvessa foundation.", "We met the Orvessa Foundation.", false, WE, "Orvessa Foundation"},
      {"Orvessa Foundation trains farmers. Orvessa Foundation works with schools.",
       "The Orvessa Foundation trains farmers. We work with schools."},
      {"Orvessa Foundation trains farmers. Orvessa Foundation works with schools.",
       "The Orvessa Foundation trains farmers. The organisation works with schools.", false, THIRD},
      // Repeat mentions at the start of a sentence.
      {"Orvessa Foundation is proud.", "We are proud.", true},
      {"Orvessa Foundation has ten staff.", "We have ten staff.", true},
      {"Orvessa Foundation does this.", "We do this.", true},
      {"Orvessa Foundation was founded in 2001.", "We were founded in 2001.", true},
      {"Orvessa Foundation can help.", "We can help.", true},
      {"Orvessa Foundation started small.", "We started small.", true},
      {"Orvessa Foundation focuses on girls.", "We focus on girls.", true},
      {"Orvessa Foundation focusses on girls.", "We focus on girls.", true},
      {"Orvessa Foundation applies it.", "We apply it.", true},
      {"Orvessa Foundation reaches all.", "We reach all.", true},
      {"Orvessa Foundation Works hard.", "We work hard.", true},
      {"Orvessa Foundation, founded in 2001, grew.", "Our organisation, founded in 2001, grew.", true},
      {"Orvessa Foundation recently opened.", "Our organisation recently opened.", true},
      // Inside a sentence.
      {"Since 2010, Orvessa Foundation has trained 40 teachers.", "Since 2010, we have trained 40 teachers.", true},
      {"Funding for Orvessa Foundation is used well.", "Funding for our organisation is used well.", true},
      {"Then Orvessa Foundation recently opened.", "Then our organisation recently opened.", true},
      // Possessives and the organisation's nouns.
      {"Orvessa Foundation's team grew.", "Our team grew.", true},
      {"We thank Orvessa Foundation\u2019s team.", "We thank our team.", true},
      {"Orvessa Foundation's team grew.", "Its team grew.", true, THIRD},
      {"We thank Orvessa Foundation's team.", "We thank its team.", true, THIRD},
      {"Orvessa Foundation is proud.", "The organisation is proud.", true, THIRD},
      {"We met the Orvessa Foundation staff.", "We met our staff.", true},
      {"Schools and Orvessa Foundation partners with them.", "Schools and our partners with them.", true},
      {"Then Orvessa Foundation staff-led work.", "Then our organisation staff-led work.", true},
      // Sentence start after list marks, numbers, quotes and brackets.
      {"- Orvessa Foundation runs clinics", "- We run clinics", true},
      {"  - Orvessa Foundation runs clinics", "  - We run clinics", true},
      {"1. Orvessa Foundation runs clinics.", "1. We run clinics.", true},
      {"(Orvessa Foundation runs clinics.)", "(We run clinics.)", true},
      {"\u201COrvessa Foundation runs clinics.\u201D", "\u201CWe run clinics.\u201D", true},
      // Lines: untouched without a mention, rebuilt with one.
      {"Plain line.   \nThe Orvessa Foundation trains.   It grows.  ",
       "Plain line.   \nThe Orvessa Foundation trains. It grows."},
      {"Orvessa\nFoundation works.", "Orvessa\nFoundation works."},
      {"No mention here.", "No mention here.", true},
      {"", "", true},
      {"Orvessa Foundation", "Orvessa Foundation", true, WE, "The AB"},
  };
  for (const Case& C : Cases) {
    // Text here is the rewritten text, not the input, which stays in C.Text.
    const auto [Text, IsNamed] = limit_name_mentions(C.Text, C.Name, C.Voice, C.IsAlreadyNamed);
    EXPECT_EQ(Text, C.Expected) << show(C.Text);
    // Named once a line holds a mention: a name broken across lines is left alone.
    bool HasMention = false;
    // Counting over the whole text would give 1 for "Orvessa\nFoundation works.", since a line
    // break counts as white space in the pattern. The limiter works line by line and finds 0
    // there, so the expected flag has to be worked out in the same way.
    for (const QString& Line : C.Text.split(u'\n')) HasMention = HasMention || count_name_mentions(Line, C.Name) > 0;
    EXPECT_EQ(IsNamed, C.IsAlreadyNamed || HasMention) << show(C.Text);
  }
  EXPECT_FALSE(limit_name_mentions("No mention here.", ORG).second);
  // The table row for this short name starts with the flag already true, so it cannot show whether
  // the call sets it. Starting from false does.
  EXPECT_FALSE(limit_name_mentions("Orvessa Foundation", "The AB", WE, false).second);
}

TEST(NameMentionsTest, NamedStateCarriesAcrossCalls) {
  auto [First, IsNamed] = limit_name_mentions("Orvessa Foundation trains farmers.", ORG);
  EXPECT_EQ(First, "The Orvessa Foundation trains farmers.");
  EXPECT_TRUE(IsNamed);
  // The same sentence now gives a different result purely because the flag from the first call is
  // passed in.
  EXPECT_EQ(limit_name_mentions("Orvessa Foundation trains farmers.", ORG, WE, IsNamed).first, "We train farmers.");
}

}  // namespace
}  // namespace qz
