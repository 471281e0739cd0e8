#include <gtest/gtest.h>

#include <QStringList>

#include <utility>

#include "services/ai/proposal_ai.h"
#include "support/proposal_ai_fixture.h"

namespace qz {
namespace {

using proposal_ai::generate_section_draft;
using proposal_ai::word_count;

struct SectionWords {
  const char* Name;
  int EmptyProfile;  // no profile data, no grant call, default minimum
  int FullProfile;   // full profile and grant call, default minimum
};

// The template's own words plus supporting paragraphs (54, 56, 51, 51, 40, 42 words with an
// empty profile; 53, 55, 51, 50, 40, 41 with the full one) until 250 is reached.
const SectionWords WORDS[] = {
    {"Cover Letter", 252, 270},      {"Executive Summary", 285, 288}, {"Project Overview", 268, 275},
    {"Problem Statement", 289, 284}, {"Beneficiaries", 289, 284},     {"Methodology", 285, 251},
    {"Timeline", 285, 282},          {"Budget", 276, 284},            {"Risk Analysis", 285, 282},
    {"M&E", 284, 281},               {"Sustainability", 282, 279},    {"Conclusion", 266, 271},
    {"Annexures", 270, 267},         {"General Objective", 267, 262}, {"Specific Objectives", 281, 276},
    {"Objectives", 274, 269},        {"Partnerships", 274, 269},
};

TEST(SectionDraftTest, EverySectionReachesTheMinimum) {
  for (const SectionWords& Case : WORDS) {
    EXPECT_EQ(word_count(generate_section_draft(Case.Name, NGOProfile{}, std::nullopt)), Case.EmptyProfile) << Case.Name;
    EXPECT_EQ(word_count(generate_section_draft(Case.Name, test::full_profile(), test::full_call())), Case.FullProfile)
        << Case.Name;
  }
}

TEST(SectionDraftTest, SameInputsGiveTheSameText) {
  for (const SectionWords& Case : WORDS) {
    EXPECT_EQ(generate_section_draft(Case.Name, test::full_profile(), test::full_call()),
              generate_section_draft(Case.Name, test::full_profile(), test::full_call()));
    EXPECT_EQ(generate_section_draft(Case.Name, NGOProfile{}, std::nullopt),
              generate_section_draft(Case.Name, NGOProfile{}, std::nullopt));
  }
}

TEST(SectionDraftTest, EmptyProfileUsesEveryFallback) {
  const NGOProfile Empty = test::without_top_up(NGOProfile{});
  const std::vector<std::pair<QString, QString>> Cases{
      // The empty mission leaves the spaces of both neighbouring sentences.
      {"Executive Summary",
       "our organization requests support from the donor to advance our focus areas in the project geography.  "
       "This proposal outlines the problem, our approach, expected impact, and the budget required to deliver "
       "measurable results."},
      {"Cover Letter",
       "Dear the donor team,\n\nOn behalf of our organization, we are pleased to submit this proposal for your "
       "consideration.  We welcome the opportunity to partner with the donor on this initiative and look forward to "
       "your feedback.\n\nSincerely,\nour organization"},
      // Without key points the trailing blank is trimmed away.
      {"Project Overview",
       "This project is implemented by our organization in the project geography, focused on our focus areas."},
      {"Specific Objectives",
       "1. Strengthen local capacity in our focus areas.\n2. Directly reach target beneficiaries across the project "
       "geography.\n3. Establish systems for monitoring and sustaining outcomes beyond the project period."},
      {"Budget",
       "A detailed budget is provided in the accompanying table, covering programme costs, staffing, and "
       "administrative overheads for our organization's work in the project geography."},
      // Names outside the table, or in other letter case, get the generic text, lower-cased whole.
      {"Partnerships",
       "our organization will address partnerships as part of this proposal, drawing on our experience with our "
       "focus areas in the project geography."},
      {"EXECUTIVE Summary",
       "our organization will address executive summary as part of this proposal, drawing on our experience with our "
       "focus areas in the project geography."},
      {"Objectives",
       "our organization will address objectives as part of this proposal, drawing on our experience with our focus "
       "areas in the project geography."},
  };
  for (const auto& [Name, Expected] : Cases)
    EXPECT_EQ(generate_section_draft(Name, Empty, std::nullopt), Expected) << Name.toStdString();
}

TEST(SectionDraftTest, FullProfileFillsEveryValue) {
  const NGOProfile Full = test::without_top_up(test::full_profile());
  const std::vector<std::pair<QString, QString>> Cases{
      {"Cover Letter",
       "Dear Tata Trusts team,\n\nOn behalf of Asha Trust, we are pleased to submit this proposal for your "
       "consideration. Every child in our districts learns to read. We welcome the opportunity to partner with Tata "
       "Trusts on this initiative and look forward to your feedback.\n\nSincerely,\nAsha Trust\n12 MG Road, "
       "Pune\nEmail: info@asha.org\nPhone: +91 20 5555 0101\nWebsite: https://asha.org"},
      {"Project Overview",
       "This project is implemented by Asha Trust in Pune, Nashik, focused on Education, Health. Reach 500 girls in "
       "rural schools.\nTrain 40 teachers in foundational literacy."},
      {"Methodology",
       "Asha Trust will implement this project using a community-led approach, consistent with our approach: We work "
       "through village education committees. Activities will be delivered in Pune, Nashik in partnership with local "
       "stakeholders, with regular monitoring to ensure quality and course-correction where needed."},
      {"Budget",
       "A detailed budget is provided in the accompanying table, covering programme costs, staffing, and "
       "administrative overheads for Asha Trust's work in Pune, Nashik. Maximum funding requested aligns with the "
       "donor's stated limit of INR 25,00,000."},
      {"Conclusion",
       "Asha Trust seeks the support of Tata Trusts to address the gaps in Education, Health that communities in "
       "Pune, Nashik face today. The proposal sets out a community-led approach, a realistic timeline, and a budget "
       "tied to measurable results. The total request stays within the stated limit of INR 25,00,000. With this "
       "partnership, Asha Trust will deliver lasting change in Pune, Nashik."},
  };
  for (const auto& [Name, Expected] : Cases)
    EXPECT_EQ(generate_section_draft(Name, Full, test::full_call()), Expected) << Name.toStdString();
}

TEST(SectionDraftTest, FallbacksOneValueAtATime) {
  NGOProfile Profile = test::without_top_up(test::full_profile());
  Profile.Districts.clear();
  EXPECT_EQ(generate_section_draft("General Objective", Profile, std::nullopt),
            "To contribute to sustainable improvements in Education, Health for communities in Maharashtra.");
  Profile.State.clear();
  Profile.FocusAreas.clear();
  EXPECT_EQ(generate_section_draft("General Objective", Profile, std::nullopt),
            "To contribute to sustainable improvements in our focus areas for communities in the project geography.");

  // A mission already ending in "!" or "?" keeps its own mark.
  Profile.Mission = "Literacy for all!";
  EXPECT_TRUE(generate_section_draft("Executive Summary", Profile, std::nullopt)
                  .contains("project geography. Literacy for all! This proposal"));

  // An approach of white space only counts as none.
  Profile.ApproachDescription = " \n ";
  EXPECT_TRUE(generate_section_draft("Methodology", Profile, std::nullopt)
                  .startsWith("Asha Trust will implement this project using a community-led approach. Activities"));

  // A grant call without a funding limit adds no limit sentence, and nothing else changes.
  GrantCall Call = test::full_call();
  Call.MaxFunding.clear();
  EXPECT_EQ(generate_section_draft("Budget", Profile, Call),
            "A detailed budget is provided in the accompanying table, covering programme costs, staffing, and "
            "administrative overheads for Asha Trust's work in the project geography.");
  EXPECT_FALSE(generate_section_draft("Conclusion", Profile, Call).contains("stated limit"));
}

TEST(SectionDraftTest, KeyPointsAreCutTo220CharactersAtAWordsEnd) {
  GrantCall Call;
  // 219 letters and a blank: the cut ends on the blank, which the sentence trim removes.
  Call.KeyPoints = QString(219, u'a') + " bcd";
  const QString Overview = generate_section_draft("Project Overview", test::without_top_up(NGOProfile{}), Call);
  EXPECT_TRUE(Overview.endsWith("areas. " + QString(219, u'a') + ".")) << Overview.toStdString();

  // The 220th character inside a word of the next requirement line: the cut goes back to the
  // line's end, and a comma before the cut goes with the word.
  const QString FirstLine = "Registered community organisations " + QString("working with farmers ").repeated(7) +
                            "in Kenya, Uganda or Tanzania";
  ASSERT_GT(FirstLine.size(), 200);
  ASSERT_LT(FirstLine.size(), 219);
  for (const auto& [Joiner, Ending] : {std::pair{"\n", "Tanzania."}, std::pair{", ", "Tanzania."}}) {
    Call.KeyPoints = FirstLine + Joiner + "Applicants must show three years of audited accounts";
    const QString Cut = generate_section_draft("Project Overview", test::without_top_up(NGOProfile{}), Call);
    EXPECT_TRUE(Cut.endsWith("areas. " + FirstLine.left(FirstLine.size() - 8) + Ending)) << Cut.toStdString();
    EXPECT_FALSE(Cut.contains("Appli")) << Cut.toStdString();
  }

  // One word longer than the whole count is cut in it, counted in code points: 110 emoji of two
  // UTF-16 units each, then more.
  Call.KeyPoints = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(230);
  const QString Emoji = generate_section_draft("Project Overview", test::without_top_up(NGOProfile{}), Call);
  EXPECT_TRUE(Emoji.endsWith("areas. " + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(220) + "."));
}

TEST(SectionDraftTest, CoverLetterKeepsItsSignOffLast) {
  const QString Letter = generate_section_draft("Cover Letter", test::full_profile(), test::full_call());
  const QStringList Paragraphs = Letter.split("\n\n");
  ASSERT_EQ(Paragraphs.size(), 7);
  EXPECT_EQ(Paragraphs[0], "Dear Tata Trusts team,");
  EXPECT_TRUE(Paragraphs[1].startsWith("On behalf of Asha Trust,"));
  EXPECT_TRUE(Paragraphs[2].startsWith("This part of the proposal reflects how Asha Trust actually works in Pune, Nashik."));
  EXPECT_TRUE(Paragraphs[5].startsWith("Progress is tracked against clear indicators"));
  EXPECT_EQ(Paragraphs[6],
            "Sincerely,\nAsha Trust\n12 MG Road, Pune\nEmail: info@asha.org\nPhone: +91 20 5555 0101\nWebsite: "
            "https://asha.org");

  // Only the details the organisation gave become lines.
  NGOProfile Partial = test::without_top_up(test::full_profile());
  Partial.Address.clear();
  Partial.Phone = "  ";
  EXPECT_TRUE(generate_section_draft("Cover Letter", Partial, std::nullopt)
                  .endsWith("Sincerely,\nAsha Trust\nEmail: info@asha.org\nWebsite: https://asha.org"));
}

TEST(SectionDraftTest, SectionRuleSetsTheMinimum) {
  NGOProfile Profile;
  Profile.AIPreferences.SectionRules = {SectionRule{.SectionName = "Timeline", .MinWords = 100},
                                        SectionRule{.SectionName = "Budget", .MinWords = 0}};
  // 33 template words and two paragraphs (54, 56) pass 100.
  EXPECT_EQ(word_count(generate_section_draft("Timeline", Profile, std::nullopt)), 143);
  // A rule of 0 inherits the organisation's minimum.
  EXPECT_EQ(word_count(generate_section_draft("Budget", Profile, std::nullopt)), 276);
  // Far above what the pool holds: every paragraph once, and the draft stays short of it.
  Profile.AIPreferences.MinWords = 800;
  EXPECT_EQ(word_count(generate_section_draft("Budget", Profile, std::nullopt)), 24 + 294);
}

}  // namespace
}  // namespace qz
