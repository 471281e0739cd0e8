/*
 * Checks the removal of closing phrases and sections from generated text, and the section names
 * that are exempt from it. The name is first sorted into letter, self or none; the first two kinds
 * may keep their closing. One sweep works back from the end of the text, the other also removes
 * closings in the middle. Both are driven by tables of input and expected output, and both return
 * the text unchanged rather than empty unless the caller allows an empty result.
 */
#include <gtest/gtest.h>

#include "services/rules/house_rules.h"
#include "services/document/section_closing.h"

namespace qz {
namespace {

using namespace proposal_house_rules;

std::string show(const QString& Text) { return Text.toStdString(); }

TEST(SectionClosingTest, KindsByName) {
  // Numbering such as "3." or "IV." and a final colon do not affect the kind. "Letter" needs a
  // second word and must be a word of its own, so "Newsletter" is none. "Closing Letter" is a
  // letter, not self. "The Way Forward" is none because of its leading article, although "Summary
  // and Conclusion" is found by its last word.
  const std::vector<std::pair<QString, QString>> Cases{
      {"", "none"},
      {QString(), "none"},
      {"Cover Letter", "letter"},
      {"3. Covering Letter:", "letter"},
      {"Letter of Support", "letter"},
      {"letter of intent", "letter"},
      {"Support Letter", "letter"},
      {"Partner Letter", "letter"},
      {"Letter", "none"},
      {"Newsletter", "none"},
      {"Conclusion", "self"},
      {"IV. Conclusion", "self"},
      {"Conclusions and Recommendations", "self"},
      {"Concluding Remarks", "self"},
      {"Closing & Contact", "self"},
      {"Closing and contact", "self"},
      {"Summary and Conclusion", "self"},
      {"Way Forward", "self"},
      {"Closingremarks", "self"},
      {"The Way Forward", "none"},
      {"Summary", "none"},
      {"Executive Summary", "none"},
      {"Closing Letter", "letter"},
      {"Project Description", "none"},
  };
  for (const auto& [Name, Kind] : Cases) {
    EXPECT_EQ(SectionClosingPolicyFactory::create(Name), Kind) << show(Name);
    // Ties the two functions together: a closing is allowed exactly when the kind is not none.
    EXPECT_EQ(section_closing::allows_closing(Name), Kind != "none") << show(Name);
  }
}

// Which lines count as closing headings: a block opened by one is dropped from the end.
TEST(ClosingSweepTest, ClosingHeadingLines) {
  // Markup changes the answer: "Summary of work" is plain text, but "## Summary of activities" is
  // a heading. Text after a colon does not stop "Conclusion:" from being one, whereas "In
  // conclusion, ..." is an ordinary sentence.
  const std::vector<std::pair<QString, bool>> Cases{
      {"Conclusion", true},
      {"Conclusion:", true},
      {"Conclusion: we reached 40 schools", true},
      {"5. Conclusion", true},
      {"## In summary", true},
      {"__Final thoughts__", true},
      {"Way forward -", true},
      {"Concluding remarks:", true},
      {"**Conclusions** \u2014", true},
      {"To sum up", true},
      {"## Summary of activities", true},
      {"**Closing the gap** for girls", true},
      {"In conclusion, we met every target", false},
      {"Summary of work", false},
      {"Our conclusion", false},
  };
  for (const auto& [Line, IsHeading] : Cases) {
    // The body text in front is needed, since a sweep that would remove everything returns its
    // input. The line below the heading shares its block and must go with it.
    const QString Text = "Body text.\n\n" + Line + "\nMore text under it.";
    EXPECT_EQ(strip_trailing_closing(Text), IsHeading ? QString("Body text.") : Text) << show(Line);
  }
}

TEST(ClosingSweepTest, TrailingTable) {
  struct Case {
    QString Text;
    QString Expected;
    QString SectionName = QString();
    // When false, a text made up entirely of closing material comes back as it was; when true, it
    // becomes empty.
    bool IsEmptyAllowed = false;
  };
  // The conclusion is followed by a budget, so it is not at the end and this sweep leaves it
  // alone. The other sweep removes it.
  const QString Sequence =
      "We train teachers.\n\n## Conclusion\n\nThe project will reach 200 farmers.\n\n## Budget\n\nCosts are low.";
  // Closing sentences are dropped from the end one after another, so the first row loses two.
  // "Finally," loses just the opener, and the next word gets a capital. List items are left alone.
  // "We thankfully" counts as thanks, but "Thanksgiving" and "Weekly we thank" do not. Spaces
  // between sentences shrink to one and blocks are parted by one blank line, while double spaces
  // inside a sentence stay. Blank input is returned untouched, even when an empty result is
  // allowed.
  const std::vector<Case> Cases{
      {"We train teachers.  In conclusion, the project matters. Thank you for your support.", "We train teachers."},
      {Sequence, Sequence},
      {"## Conclusion\n\nWe reached 200 farmers.", "## Conclusion\n\nWe reached 200 farmers."},
      {"Intro text.\n\n**Conclusion**\nWe did well.", "Intro text."},
      {"We offer:\n- Training\n- Thank you for reading.", "We offer:\n- Training\n- Thank you for reading."},
      {"We serve 40 schools. Finally, we will train 20 teachers.", "We serve 40 schools. We will train 20 teachers."},
      {"We serve 40 schools. In the end,we grew.", "We serve 40 schools. We grew."},
      {"We serve. In conclusion the project works.", "We serve."},
      {"We serve. In summary the work matters.", "We serve."},
      {"We serve. Ultimately, this programme changes lives.", "We serve."},
      {"We serve. Ultimately, lives change.", "We serve. Ultimately, lives change."},
      {"We train.\nThank you for your support.", "We train."},
      {"We train.\n\nWe look forward to working with you.", "We train."},
      {"We train.\n\nWith your support, we can end hunger.", "We train."},
      {"We train. Together we can do more.", "We train."},
      {"We train. We would like to sincerely thank the board.", "We train."},
      {"We train. I am grateful.", "We train."},
      {"We train. We hope that this helps.", "We train."},
      {"We train. We thankfully received funds.", "We train."},
      {"We train. Thanksgiving is a holiday.", "We train. Thanksgiving is a holiday."},
      {"We train. Weekly we thank staff.", "We train. Weekly we thank staff."},
      {"## Conclusion\n\nThank you.", "## Conclusion\n\nThank you."},
      {"## Conclusion\n\nThank you.", "", "", true},
      {"We serve. Thank you.", "We serve. Thank you.", "Cover Letter"},
      {"We serve. Thank you.", "We serve. Thank you.", "IV. Conclusion"},
      {"We serve. Thank you.", "We serve.", "Project Description"},
      {"", ""},
      {"  \n\t ", "  \n\t "},
      {"  \n\t ", "  \n\t ", "", true},
      {"Para one.\n\n\n\nPara two.", "Para one.\n\nPara two."},
      {"\n  Para one.\n \n\t\nPara  two.  Next.  \n", "Para one.\n\nPara  two. Next."},
  };
  // The input is printed on failure because the rows have no names, and EXPECT lets the remaining
  // rows run.
  for (const Case& C : Cases)
    EXPECT_EQ(strip_trailing_closing(C.Text, C.SectionName, C.IsEmptyAllowed), C.Expected) << show(C.Text);
}

TEST(ClosingSweepTest, AnywhereTable) {
  struct Case {
    QString Text;
    QString Expected;
    QString SectionName = QString();
    bool IsEmptyAllowed = false;
  };
  // A closing heading alone in its block also takes the next block, unless that is an ordinary
  // heading such as "## Budget". With text in its own block it takes nothing more, so "More text."
  // stays. "## Summary" after "## Conclusion" is itself a closing heading and takes its paragraph
  // along. In the middle, "In summary," needs its comma to be dropped, and just that sentence
  // goes. List items and ordinary "## In summary, ..." lines stay.
  const std::vector<Case> Cases{
      {"We train teachers.  In conclusion, the project matters. Thank you for your support.", "We train teachers."},
      {"We train teachers.\n\n## Conclusion\n\nThe project will reach 200 farmers.\n\n## Budget\n\nCosts are low.",
       "We train teachers.\n\n## Budget\n\nCosts are low."},
      {"We train.\n\n## Conclusion\n\nWe reached 200 farmers.", "We train."},
      {"Intro.\n\n**Conclusion**\nWe did well.\n\nMore text.", "Intro.\n\nMore text."},
      {"Intro.\n\nConclusion: we did great.\n\nNext block.", "Intro.\n\nNext block."},
      {"Intro.\n\n## Conclusions\n\nA paragraph.\n\nLast one.", "Intro.\n\nLast one."},
      {"Intro.\n\nClosing remarks:\n\nA paragraph.\n\nLast one.", "Intro.\n\nLast one."},
      {"Intro.\n\n## Conclusion\n\n## Budget\n\nCosts.", "Intro.\n\n## Budget\n\nCosts."},
      {"Intro.\n\n## Conclusion\n\n## Summary\n\nA paragraph.\n\nEnd.", "Intro.\n\nEnd."},
      {"Intro.\n\n## Conclusion\n\n- one item\n- two items\n\nEnd.", "Intro.\n\nEnd."},
      {"Start.\n\nIn conclusion the project works. We grow.\n\nEnd.",
       "Start.\n\nIn conclusion the project works. We grow.\n\nEnd."},
      {"Start.\n\nIn summary, it works. We grow.\n\nEnd.", "Start.\n\nWe grow.\n\nEnd."},
      {"Start.\nTo summarize, it works.\nIn sum , it grows.\nEnd.", "Start.\nEnd."},
      {"Start.\n- In summary, a list item.\n## In summary, a heading\nEnd.",
       "Start.\n- In summary, a list item.\n## In summary, a heading\nEnd."},
      {"We offer:\n- Training\n- Thank you for reading.", "We offer:\n- Training\n- Thank you for reading."},
      {"We serve 40 schools. Finally, we will train 20 teachers.", "We serve 40 schools. We will train 20 teachers."},
      {"## Conclusion\n\nThank you.", "## Conclusion\n\nThank you."},
      {"## Conclusion\n\nThank you.", "", "", true},
      {"In summary, all is well.", "In summary, all is well."},
      {"Intro.\n\n## Conclusion\n\nWe did well.", "Intro.\n\n## Conclusion\n\nWe did well.", "Cover Letter"},
      {"", ""},
      {" \n ", " \n "},
      {"Para one.\n\n\n\nPara two.", "Para one.\n\nPara two."},
  };
  // Several inputs also appear in the trailing table, so a change to shared behaviour may need
  // both tables updated.
  for (const Case& C : Cases)
    EXPECT_EQ(strip_closing_anywhere(C.Text, C.SectionName, C.IsEmptyAllowed), C.Expected) << show(C.Text);
}

}  // namespace
}  // namespace qz
