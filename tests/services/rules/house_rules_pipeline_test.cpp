/*
 * Runs all the house rules as one call and checks their combined effect, where the order matters:
 * labels and paperwork sentences must be gone before the first mention of the name is chosen. It
 * then checks the spacing of the result and the wording of the rules text.
 */
#include <gtest/gtest.h>

#include "services/rules/house_rules.h"

namespace qz {
namespace {

using namespace proposal_house_rules;

const QString ORG = "The Orvessa Foundation";

TEST(HouseRulesPipelineTest, Table) {
  struct Case {
    // Rows are filled by position, and here the name and voice come before the flag, so a row that
    // sets the flag must spell out both.
    QString Text;
    QString Expected;
    QString OrgName = ORG;
    QString Voice = VOICE_WE.toString();
    bool IsAlreadyNamed = false;
    QStringList Earlier = {};
  };
  const QString Repeat = "We train women farmers in climate methods.";
  const QString Pair = "Context The Orvessa Foundation trains farmers. The Orvessa Foundation works with schools.";
  // In Pair the label goes first, then the first mention stays and the second becomes "We work".
  // With the flag set, both turn into "We". An unknown voice acts like the "we" voice. Repeat on
  // its own survives although it appears in the earlier text, because its line would otherwise be
  // empty.
  const std::vector<Case> Cases{
      {"  \n   \n", "  \n   \n"},
      {"", ""},
      {Pair, "The Orvessa Foundation trains farmers. We work with schools."},
      {Pair, "The Orvessa Foundation trains farmers. The organisation works with schools.", ORG,
       VOICE_THIRD.toString()},
      {Pair, "We train farmers. We work with schools.", ORG, VOICE_WE.toString(), true},
      {Pair, "The Orvessa Foundation trains farmers. We work with schools.", ORG, "anything else", false},
      // An empty name touches no mention; the other rules and the space collapsing still run.
      {Pair + "\n\t\tIndented   text  here\nThis grant application matters. It grows.",
       "The Orvessa Foundation trains farmers. The Orvessa Foundation works with schools.\n Indented text here\nIt "
       "grows.",
       ""},
      // A mention inside a dropped sentence is never the first one.
      {"This grant application is from Orvessa Foundation. Orvessa Foundation trains farmers.",
       "The Orvessa Foundation trains farmers."},
      {Repeat + " We also build wells in dry villages.", "We also build wells in dry villages.", ORG,
       VOICE_WE.toString(), false, {"Intro. " + Repeat}},
      {Repeat, Repeat, ORG, VOICE_WE.toString(), false, {Repeat}},
      {"Step 1:  We  train.\n\n-\t\tOne item", "We train.\n\n- One item", ""},
      {"\tA lone tab stays.", "\tA lone tab stays.", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(apply_house_rules(C.Text, C.OrgName, C.Voice, C.IsAlreadyNamed, C.Earlier), C.Expected)
        << C.Text.toStdString();
}

TEST(HouseRulesPipelineTest, ResultNeverHoldsTwoSpacesOrTabsInARow) {
  // Runs that mix tabs and spaces, as well as indents, shrink to one space. A single tab is not a
  // run and stays, as the table above shows.
  const QString Out = apply_house_rules("A  b.\t \tC d.\n   Indented.\n\t\tTabbed.", ORG);
  EXPECT_EQ(Out, "A b. C d.\n Indented.\n Tabbed.");
}

TEST(HouseRulesPipelineTest, PromptSentenceNamesEveryRule) {
  // These phrases are fixed parts of the text, so rewording the constant means changing this test
  // too.
  EXPECT_TRUE(HOUSE_RULES.startsWith("House rules: name the organisation at most once in the section"));
  for (const char* Phrase : {"\"grant call\"", "\"call for proposals\"", "\"grant application\"",
                             "Context, Claim, Evidence or Paragraph", "Never repeat a sentence"})
    EXPECT_TRUE(HOUSE_RULES.contains(QLatin1String(Phrase))) << Phrase;
}

}  // namespace
}  // namespace qz
