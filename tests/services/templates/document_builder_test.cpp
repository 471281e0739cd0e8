/*
 * Checks the text and HTML that a proposal template turns into: headings, cover, section bodies,
 * contents and the whole document. VisualBuilder supplies the pictures and keeps running counts of
 * the visuals and samples it drew, so a test that shares one builder between calls has to read the
 * counts at the right moment. build_template_proposal joins the pieces with newlines and reports
 * its headings, counts, custom section names, header and footer beside the HTML. Many comparisons
 * are exact, so a change in markup or spacing shows up here.
 */
#include "services/templates/document.h"

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/templates/fixtures.h"
#include "support/locale_guard.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace template_test;
namespace td = template_document;

const QString GUIDE = u8("#6b7280");

class TemplateBuilderTest : public StoreTest {
 protected:
  // A section is given as name, funder's label, guide text and visual kinds. Only the first has a
  // guide and visuals, which leaves "Budget" to test the default prompt. The second name holds &
  // and <> so that escaping is exercised wherever headings reach the HTML.
  ProposalTemplate Numbered = make_template(
      u8("T9"), u8("WASH Proposal"),
      {{"Executive Summary", "", "Say it in one page", {u8("kpi"), u8("funding")}},
       {"Partnerships & <Allies>"},
       {"Budget"}});
  // The third section has an empty label on purpose: it shows what happens when a funder labels
  // only some of the sections.
  ProposalTemplate Funder = make_template(u8("F1"), u8("EU Note"),
                                          {{"Summary", "A1"}, {"Justification", "A2"}, {"Annex", ""}},
                                          u8("funder"), u8("European Union (EU), Brussels"));
};

TEST_F(TemplateBuilderTest, HeadingTextsNumberByPositionOrByTheFundersLabels) {
  EXPECT_EQ(td::section_heading_text(Numbered, 3, Numbered.Sections[2]), u8("3. Budget"));
  EXPECT_EQ(td::section_heading_text(Funder, 2, Funder.Sections[1]), u8("A2 Justification"));
  // An empty label in a funder's template gives the bare name. It does not fall back to "3.
  // Annex".
  EXPECT_EQ(td::section_heading_text(Funder, 3, Funder.Sections[2]), u8("Annex"));
}

TEST_F(TemplateBuilderTest, KickerWordComesFromTheFunderOrTheSector) {
  const struct {
    const char* Kind;
    const char* Funder;
    const char* Category;
    const char* Name;
    const char* Word;
  } Cases[] = {
      {"funder", "European Union (EU), Brussels", "A", "x", "European Union"},
      {"funder", "UNICEF, New York", "A", "x", "UNICEF"},
      {"funder", "", "G", "WASH Proposal", "WASH"},
      {"best_practice", "Someone", "G", "Health Proposal", "Health"},
      {"best_practice", "", "G", "Proposal for Schools", "Proposal for Schools"},
      {"best_practice", "", "B", "WASH Proposal", ""},
  };
  for (const auto& C : Cases) {
    ProposalTemplate T = make_template(u8("X"), u8(C.Name), {}, u8(C.Kind), u8(C.Funder));
    T.Category = u8(C.Category);
    EXPECT_EQ(td::detail::category_word(T), u8(C.Word)) << C.Name << " / " << C.Funder;
  }
}

TEST_F(TemplateBuilderTest, CoverIsExactAndPrintsPlaceholdersForMissingFacts) {
  test::GermanLocale German;  // month names never follow the system locale
  ProposalTemplate T = Numbered;
  T.Category = u8("G");
  T.Kicker = u8("Grant proposal");
  NGOProfile Profile;
  VisualBuilder Visuals(T, Profile, nullptr, Theme, nullptr, &Store);
  const QString Html = td::cover_html(T, Profile, nullptr, Theme, u8("Water & <Life>"), Visuals, QDate(2026, 3, 5));
  const QStringList Parts = Html.split(QLatin1Char('\n'));
  // The four lines are the picture, the kicker, the title and the table of facts. Splitting at
  // newlines works only while none of these pieces contains a newline itself.
  ASSERT_EQ(Parts.size(), 4);
  EXPECT_TRUE(Parts[0].contains(u8("<img"))) << Parts[0].toStdString();
  EXPECT_EQ(Parts[1], u8("<p style=\"margin-top:14px;\"><span style=\"font-size:9pt; font-weight:700; color:#2f6fed;\">"
                         "GRANT PROPOSAL \u00b7 WASH</span></p>"));
  EXPECT_EQ(Parts[2], u8("<p style=\"margin-top:4px; margin-bottom:12px;\"><span style=\"font-size:24pt; "
                         "font-weight:700; color:#0d2a6b;\">Water &amp; &lt;Life&gt;</span></p>"));
  const auto Cell = [](const char* Label, const char* Value) -> QString {
    return u8("<td width=\"50%\" style=\"padding:4px 10px 6px 0px;\"><p style=\"margin:0px;\"><span "
              "style=\"font-size:8pt; color:#6b7280;\">") +
           u8(Label) + u8("</span></p><p style=\"margin:0px;\"><span style=\"font-weight:700;\">") + u8(Value) +
           u8("</span></p></td>");
  };
  // The empty profile and null call leave bracketed placeholders in three cells, while the date
  // comes from the QDate passed in, cut to month and year.
  EXPECT_EQ(Parts[3], u8("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\"><tr>") +
                          Cell("Submitted to", "[Funder name]") + Cell("Submitted by", "[Organisation name]") +
                          u8("</tr><tr>") + Cell("Amount requested", "[Amount requested]") +
                          Cell("Date", "March 2026") + u8("</tr></table>"));
  // This must be read before the second cover below, which goes through the same builder.
  EXPECT_EQ(Visuals.VisualCount, 1);

  GrantCall Call;
  Call.DonorName = u8("Tata Trust");
  Call.MaxFunding = u8("₹ 25,00,000");
  Profile.NGOName = u8("Asha's Aid");
  // A call now supplies the donor and the amount, and the donor's name is printed as the recipient
  // instead of the template's own funder. The apostrophe comes out as &#x27;, so names are escaped
  // as well as titles.
  const QString Funded = td::cover_html(Funder, Profile, &Call, Theme, u8("T"), Visuals, QDate(2026, 3, 5));
  EXPECT_TRUE(Funded.contains(u8(">Tata Trust<")));
  EXPECT_TRUE(Funded.contains(u8(">Asha&#x27;s Aid<")));
  EXPECT_TRUE(Funded.contains(u8(">₹ 25,00,000<")));
  // The line naming the format closes a funder's cover. The first cover ended with its table and
  // had no such line.
  EXPECT_TRUE(Funded.endsWith(u8("<p style=\"margin-top:10px;\"><span style=\"font-size:8pt; color:#6b7280;\">Prepared "
                                 "in the European Union (EU), Brussels format</span></p>")));
  // The span opens directly with the word, so without kicker text no separating dot is left in
  // front of it.
  EXPECT_TRUE(Funded.contains(u8(";\">EUROPEAN UNION</span>")));
}

TEST_F(TemplateBuilderTest, SectionBodyIsTheGuideLineThenTheVisualsThatDraw) {
  NGOProfile Profile;
  VisualBuilder Visuals(Numbered, Profile, nullptr, Theme, nullptr, &Store);
  // The section asks for "kpi" and "funding". With an empty profile the key figures fall back to
  // samples, which count in both totals, while the funding chart counts in neither.
  const QString Body = td::section_body_html(Numbered.Sections[0], 1, Visuals);
  const QStringList Parts = Body.split(QLatin1Char('\n'));
  // The funding chart has no history behind it and leaves no line.
  ASSERT_EQ(Parts.size(), 2);
  EXPECT_EQ(Parts[0], u8("<p><span style=\"color:#6b7280; font-style:italic;\">\U0001F4CB Guide \u2014 Say it in one "
                         "page</span></p>"));
  EXPECT_TRUE(Parts[1].contains(u8("<img")));
  EXPECT_EQ(Visuals.VisualCount, 1);
  EXPECT_EQ(Visuals.SampleVisualCount, 1);
  // A section without guide text gets a prompt with its name in lower case: "Budget" becomes
  // "write the budget here".
  EXPECT_EQ(td::section_body_html(Numbered.Sections[2], 3, Visuals),
            u8("<p><span style=\"color:#6b7280; font-style:italic;\">\U0001F4CB Guide \u2014 write the budget here, "
               "or select it in Sections and click \u26a1 Generate</span></p>"));
}

TEST_F(TemplateBuilderTest, BuildsCoverContentsAndNumberedSectionsInOrder) {
  NGOProfile Profile;
  const TemplateBuild Build =
      td::build_template_proposal(Numbered, Profile, nullptr, Theme, u8("T"), nullptr, &Store, QDate(2026, 3, 5));
  EXPECT_EQ(Build.SectionHeadings,
            (QStringList{u8("1. Executive Summary"), u8("2. Partnerships & <Allies>"), u8("3. Budget")}));
  // The contents and the first section each start a new page. The later headings carry no page
  // break, so the search strings for them have a plain h1 tag.
  const qsizetype Contents = Build.Html.indexOf(u8("<h1 style=\"page-break-before:always;\">Contents</h1>\n<table"));
  const qsizetype First = Build.Html.indexOf(u8("<h1 style=\"page-break-before:always;\">1. Executive Summary</h1>"));
  const qsizetype Second = Build.Html.indexOf(u8("\n<h1>2. Partnerships &amp; &lt;Allies&gt;</h1>\n"));
  const qsizetype Third = Build.Html.indexOf(u8("\n<h1>3. Budget</h1>\n"));
  // indexOf gives -1 for text it cannot find, so this rising chain proves that the four headings
  // are present as well as in order.
  EXPECT_LT(0, Contents);
  EXPECT_LT(Contents, First);
  EXPECT_LT(First, Second);
  EXPECT_LT(Second, Third);
  EXPECT_TRUE(Build.Html.contains(td::contents_table_html(Build.SectionHeadings)));
  // A visual that draws nothing must add no empty line between the joined pieces.
  EXPECT_FALSE(Build.Html.contains(u8("\n\n")));
  // Cover art, band art and the section's sample key figures; the funding chart draws nothing.
  EXPECT_EQ(Build.VisualCount, 3);
  EXPECT_EQ(Build.SampleVisualCount, 1);
  // The name is kept raw, without its number or HTML escapes, unlike the heading in the document.
  EXPECT_EQ(Build.CustomSectionNames, QStringList{u8("Partnerships & <Allies>")});
  EXPECT_EQ(Build.HeaderText, u8("{title}"));
  EXPECT_EQ(Build.FooterText, u8("Confidential"));

  const TemplateBuild Empty = td::build_template_proposal(make_template(u8("E"), u8("Empty"), {}), Profile,
                                                              nullptr, Theme, u8("T"), nullptr, &Store);
  EXPECT_TRUE(Empty.SectionHeadings.isEmpty());
  const QStringList EmptyParts = Empty.Html.split(QLatin1Char('\n'));
  ASSERT_GE(EmptyParts.size(), 3);
  // The parts are read from the end because the cover fills the lines before them. With no
  // sections the empty contents table is followed only by a picture, and the single h1 is the
  // "Contents" heading.
  EXPECT_EQ(EmptyParts[EmptyParts.size() - 2], td::contents_table_html({}));
  EXPECT_TRUE(EmptyParts.constLast().contains(u8("<img")));
  EXPECT_EQ(Empty.Html.count(u8("<h1")), 1);
}

TEST_F(TemplateBuilderTest, CustomNamesLeaveOutStandardSectionsAndRepeats) {
  // Names are compared with case and punctuation set aside, so "gender equality!" repeats "Gender
  // Equality" and the first spelling is kept. The first two names count as standard sections and
  // are left out.
  const ProposalTemplate T = make_template(u8("C"), u8("C"),
                                           {{"Problem statement & need"},
                                            {"Specific Objectives"},
                                            {"Gender Equality"},
                                            {"gender equality!"},
                                            {"Partnerships"}});
  EXPECT_EQ(td::custom_section_names(T), (QStringList{u8("Gender Equality"), u8("Partnerships")}));
  // A funder's label stays part of the name; "Annex" is the standard Annexures.
  EXPECT_EQ(td::custom_section_names(Funder), (QStringList{u8("A1 Summary"), u8("A2 Justification")}));
}

TEST_F(TemplateBuilderTest, GuidanceFindsTheSectionWithOrWithoutItsNumber) {
  // The guide text has no full stop in the template; the sentence adds it.
  const QString Expected =
      u8("This proposal follows the \"WASH Proposal\" format. The \"Executive Summary\" section must cover: Say it in "
         "one page.");
  EXPECT_EQ(td::section_guidance(Numbered, u8("Executive Summary")), Expected);
  EXPECT_EQ(td::section_guidance(Numbered, u8("1. Executive Summary")), Expected);
  // A known section without guide text still gets the sentence about the format, while an unknown
  // one gives an empty string. Callers can tell the two cases apart by that.
  EXPECT_EQ(td::section_guidance(Numbered, u8("Budget")), u8("This proposal follows the \"WASH Proposal\" format."));
  EXPECT_EQ(td::section_guidance(Numbered, u8("Timeline")), QString());
  EXPECT_EQ(td::section_guidance(Funder, u8("A2 Justification")),
            u8("This proposal follows the \"EU Note\" format (European Union (EU), Brussels)."));
}

TEST_F(TemplateBuilderTest, DefaultHeaderAndFooterKeepTheirTokens) {
  NGOProfile Profile;
  GrantCall Call;
  EXPECT_EQ(td::default_header_footer(Profile, nullptr), std::pair(u8("{title}"), u8("Confidential")));
  Profile.NGOName = u8("  Asha Trust ");
  Call.DonorName = u8(" UNDP ");
  // The organisation's name is trimmed and written out, with a tab before the title token. The
  // donor stays a {donor} token even though the call has a name, so the text must still go through
  // token replacement before it is shown.
  EXPECT_EQ(td::default_header_footer(Profile, &Call),
            std::pair(u8("Asha Trust\t{title}"), u8("Prepared for {donor} \u00b7 Confidential")));
}

}  // namespace
}  // namespace qz
