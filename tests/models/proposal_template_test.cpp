/*
 * Checks the text a proposal template is searched by, and how its kind and section numbers mark it
 * as following a funder. The two helpers build the records, make() with a fixed id, number,
 * category and kind, so that a case spells out just what it varies. Search text is the name,
 * funder and tip, then the heading and guidance of each section in order, joined by single spaces
 * and lower-cased.
 */
#include "models/proposal_template.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TemplateSection section(QString Heading, QString Guidance = {}, QString Number = {}, QStringList Visuals = {}) {
  TemplateSection S;
  S.Heading = Heading;
  S.Guidance = Guidance;
  S.Number = Number;
  S.Visuals = Visuals;
  return S;
}

ProposalTemplate make(QString Name, QString Funder, QString Tip, QList<TemplateSection> Sections = {}) {
  ProposalTemplate T;
  T.Id = "T001";
  T.Number = 1;
  T.Name = Name;
  T.Category = "G";
  T.Kind = "best_practice";
  T.Funder = Funder;
  T.Tip = Tip;
  T.Sections = Sections;
  return T;
}

TEST(ProposalTemplate, SearchTextJoinsPiecesAndLowerCases) {
  struct Case {
    const char* What;
    ProposalTemplate Template;
    QString Expected;
  };
  // An empty piece still gets its separator: an empty funder leaves two spaces between name and
  // tip, and a last section without guidance leaves one at the end.
  const Case Cases[] = {
      {"no sections", make("WASH Proposal", "Water Fund", "Read The Call"), "wash proposal water fund read the call"},
      {"empty funder keeps its piece", make("Name", "", "Tip"), "name  tip"},
      {"section without guidance", make("N", "F", "T", {section("Budget")}), "n f t budget "},
      {"heading and guidance", make("N", "F", "T", {section("Risk", "List RISKS"), section("B")}),
       "n f t risk list risks b "},
      {"letters beyond A to Z", make("ÉCOLE Ünïon", "ΑΘΉΝΑ", "ÇOCUK"), "école ünïon αθήνα çocuk"},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Template.search_text(), C.Expected) << C.What;
}

TEST(ProposalTemplate, SearchTextLeavesOutEveryOtherField) {
  ProposalTemplate T = make("Name", "Funder", "Tip",
                            {section("H", "G", "zz-number", {"gantt"})});
  T.Length = "zz-length";
  T.SourceUrl = "zz-url";
  T.Theme = "zz-theme";
  T.Kicker = "zz-kicker";
  // Comparing the whole text also shows that the id and kind set by make() stay out.
  EXPECT_EQ(T.search_text(), "name funder tip h g");
}

TEST(ProposalTemplate, FunderFormatAndNumbering) {
  struct Case {
    QString Kind;
    bool IsFunderFormat;
  };
  // The kind has to match exactly; a capital letter or a leading space makes it an ordinary
  // template.
  for (const Case& C : {Case{"funder", true}, Case{"Funder", false}, Case{"best_practice", false}, Case{"", false},
                        Case{" funder", false}}) {
    ProposalTemplate T = make("N", "", "");
    T.Kind = C.Kind;
    EXPECT_EQ(T.IsFunderFormat(), C.IsFunderFormat) << C.Kind.toStdString();
  }

  ProposalTemplate T = make("N", "", "");
  EXPECT_FALSE(T.HasFunderNumbering());
  T.Sections = {section("A"), section("B")};
  EXPECT_FALSE(T.HasFunderNumbering());
  // One numbered section is enough, even after two without a number.
  T.Sections.append(section("Justification", "", "A2"));
  EXPECT_TRUE(T.HasFunderNumbering());
}

}  // namespace
}  // namespace qz
