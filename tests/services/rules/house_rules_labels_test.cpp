/*
 * Checks three text cleaners through tables of input and expected output: one strips plan labels,
 * one removes sentences about the grant paperwork, one removes near repeats. Two yes-or-no
 * detectors are tested beside them, and the label detector must agree with its stripper on every
 * row. The droppers work inside lines, so the tests also hold the number of line breaks fixed.
 * Each row stands alone, as no state passes between calls.
 */
#include <gtest/gtest.h>

#include "services/rules/house_rules.h"

namespace qz {
namespace {

using namespace proposal_house_rules;

std::string show(const QString& Text) { return Text.toStdString(); }

TEST(PlanLabelsTest, StripTable) {
  // A label goes only at the start of a line or sentence. Followed by a mark and a space it goes
  // before any word shown, but with only a space the next word decides: "Step 12 The end." loses
  // its label while "Point 3 Water is scarce." keeps it. A label number has at most two digits, so
  // "Step 123" stays.
  const std::vector<std::pair<QString, QString>> Cases{
      {"Context The Orvessa Foundation trains teachers.", "The Orvessa Foundation trains teachers."},
      {"Context: Claim: The school opened.", "The school opened."},
      {"We did it. Claim: We will.", "We did it. We will."},
      {"done!  Effect The x", "done!  The x"},
      {"Intro here\n  Step 2: We train.", "Intro here\nWe train."},
      {"Step 12 The end.", "The end."},
      {"point1 The end.", "The end."},
      {"Paragraph 3 \u2014 The plan works.", "The plan works."},
      {"Detail) Every school joined.", "Every school joined."},
      {"Wait\u2026 Context: We start.", "Wait\u2026 We start."},
      {"Point 3 Water is scarce.", "Point 3 Water is scarce."},
      {"Plan Nine was approved.", "Plan Nine was approved."},
      {"Evidence shows that it works.", "Evidence shows that it works."},
      {"Plan:the x", "Plan:the x"},
      {"Step 123 The end.", "Step 123 The end."},
      {"Contextual The data.", "Contextual The data."},
      {"CALL TO ACTION: Join us.", "Join us."},
      {"CALL  TO ACTION: Join us.", "CALL  TO ACTION: Join us."},
      {"Summary. The results are in.", "The results are in."},
      {"Example It's fine.", "Example It's fine."},
      {"Context \"The quote\" opens.", "\"The quote\" opens."},
      {"Context 'the' word opens.", "'the' word opens."},
      {"Context \u201CThe\u201D word opens.", "\u201CThe\u201D word opens."},
      // The next word's first letter keeps its case: the Kelvin sign is no capital K.
      {"Context: \u212Aeep going.", "Context: \u212Aeep going."},
      {"We had a plan: We will act.", "We had a plan: We will act."},
      {"We saw, Evidence: The data.", "We saw, Evidence: The data."},
      {"Text.\n\nContext: The next paragraph.", "Text.\n\nThe next paragraph."},
      {"", ""},
  };
  for (const auto& [Text, Expected] : Cases) {
    EXPECT_EQ(strip_plan_labels(Text), Expected) << show(Text);
    // Ties the detector to the stripper: it must say yes exactly when stripping changes the text.
    EXPECT_EQ(plan_label_in(Text), Text != Expected) << show(Text);
  }
  // Qt compares a null string equal to an empty one, so only isNull shows that null comes back as
  // null.
  EXPECT_TRUE(strip_plan_labels(QString()).isNull());
  EXPECT_FALSE(plan_label_in(QString()));
  EXPECT_FALSE(plan_label_in("Context the school opened."));
  EXPECT_EQ(PLAN_LABELS().size(), 23);
}

TEST(GrantMetaTest, FindsEveryPaperworkPhrase) {
  // Singular and plural differ by phrase: "the application" counts, "the applications" does not,
  // yet "GRANT APPLICATIONS" does. One space or a hyphen may join "grant" and "call", two spaces
  // may not.
  const std::vector<std::pair<QString, bool>> Cases{
      {"the grant call opens", true},
      {"two grant-calls", true},
      {"this Call for Proposals", true},
      {"calls for applications", true},
      {"call for proposal", true},
      {"our GRANT APPLICATIONS", true},
      {"This application supports", true},
      {"the application form", true},
      {"our funding application", true},
      {"the applications", false},
      {"the funding applications", false},
      {"a request for proposals", true},
      {"the RFP", true},
      {"seeking a grant", true},
      {"applying for the grant", true},
      {"applying for a grant", true},
      {"applying for grants", false},
      {"grantcall", false},
      {"regrant call", false},
      {"grant  call", false},
      {"", false},
      {QString(), false},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(grant_meta_in(Text), Expected) << show(Text);
}

TEST(GrantMetaTest, DropTable) {
  // A sentence holding a phrase is dropped while another sentence remains. If that would leave
  // nothing, the phrase is replaced by "this project" instead, so "This application supports 200
  // farmers." survives. Gaps between sentences shrink to one space even where nothing is dropped.
  const std::vector<std::pair<QString, QString>> Cases{
      {"We run clinics. This is our grant application.", "We run clinics."},
      {"This application supports 200 farmers.", "this project supports 200 farmers."},
      {"This application helps. The RFP matters.", "this project helps. The this project matters."},
      {"Intro.\n\n  \t\nWe run clinics.   This is the RFP.", "Intro.\n\n  \t\nWe run clinics."},
      {"We run.   They sell.", "We run. They sell."},
      {"the applications alone", "the applications alone"},
      {"", ""},
      {"\n\n", "\n\n"},
  };
  for (const auto& [Text, Expected] : Cases) {
    EXPECT_EQ(drop_grant_meta(Text), Expected) << show(Text);
    EXPECT_EQ(drop_grant_meta(Text).count(u'\n'), Text.count(u'\n')) << show(Text);
  }
  EXPECT_EQ(drop_grant_meta(QString()), "");
}

TEST(RepeatedSentencesTest, DropTable) {
  // The three sentences share no content word, and each has at least the four that a
  // near-duplicate match needs.
  const QString S = "We train women farmers in climate methods.";
  const QString T = "We also build wells in dry villages.";
  const QString U = "Girls attend evening reading classes daily.";
  struct Case {
    QString Text;
    QStringList Earlier;
    QString Expected;
  };
  // A line made only of repeats keeps its first sentence, so S on two lines stays twice, while S
  // twice on one line becomes one. The variant ending in "now" goes because it shares five content
  // words out of at most six.
  const std::vector<Case> Cases{
      {S + " " + S, {}, S},
      {S + " " + T + " We train women farmers in climate methods now.", {}, S + " " + T},
      {S + "\n" + S, {}, S + "\n" + S},
      {S + " " + T, {S}, T},
      {S, {S}, S},
      {S + "\n" + T + " " + U, {S + " " + T, U}, S + "\n" + T},
      {"Intro.\n\n" + S + "  " + T, {}, "Intro.\n\n" + S + " " + T},
      {"", {S}, ""},
      {"\n  \n", {}, "\n  \n"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(drop_repeated_sentences(C.Text, C.Earlier), C.Expected) << show(C.Text);
    EXPECT_EQ(drop_repeated_sentences(C.Text, C.Earlier).count(u'\n'), C.Text.count(u'\n')) << show(C.Text);
  }
}

}  // namespace
}  // namespace qz
