/*
 * Checks the starting values of a proposal and of a version, the page themes, and the fixed lists
 * of sections and header tokens. A stored theme name takes two steps: resolve_theme_name replaces
 * a former name and returns other names unchanged, then lookup_theme finds the theme, or Classic
 * when the name is unknown. apply_theme writes the name and margins of the theme into the
 * proposal.
 */
#include "models/proposal.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace proposal;

TEST(ProposalRecord, DefaultsMatchTheColumnDefaults) {
  const Proposal P;
  EXPECT_EQ(P.Id, std::nullopt);
  EXPECT_EQ(P.GrantCallId, std::nullopt);
  EXPECT_EQ(P.OrganizationId, QStringLiteral("default"));
  // Tied to the first entry of the list, so reordering the statuses changes what a new proposal
  // must start with.
  EXPECT_EQ(P.Status, PROPOSAL_STATUSES().front());
  EXPECT_EQ(P.ThemeName, QStringLiteral("Classic"));
  for (const double Margin : {P.MarginTopCm, P.MarginBottomCm, P.MarginLeftCm, P.MarginRightCm}) EXPECT_EQ(Margin, 2.5);
  EXPECT_TRUE(P.ShowPageNumbers);
  EXPECT_FALSE(P.PreserveSourceFormatting);
  EXPECT_TRUE(P.Title.isEmpty() && P.ImportKind.isEmpty() && P.TemplateId.isEmpty() && P.CreatedAt.isEmpty());
  EXPECT_TRUE(P.CustomSectionNames.isEmpty());

  // The trigger and the manual flag are independent fields.
  const ProposalVersion V;
  EXPECT_EQ(V.Trigger, QStringLiteral("manual"));
  EXPECT_FALSE(V.IsManual);
  EXPECT_EQ(V.VersionNumber, 1);
}

TEST(ProposalThemes, FormerNamesResolveAndUnknownNamesLookUpTheDefaultTheme) {
  const std::pair<const char*, const char*> Cases[] = {
      {"NGO Classic", "Classic"}, {"Classic", "Classic"}, {"Sepia", "Sepia"}, {"", ""}};
  // "Sepia" comes back as it is: falling back to Classic is left to lookup_theme.
  for (const auto& [Stored, Resolved] : Cases) EXPECT_EQ(resolve_theme_name(Stored), QString::fromUtf8(Resolved));

  std::vector<QString> Names;
  for (const auto& [Key, Theme] : THEMES()) {
    EXPECT_EQ(Key, Theme.Name);
    Names.push_back(Key);
  }
  // The themes must come in this order, which is not alphabetical: a container sorted by key would
  // put "Formal Tender" before "Modern Blue".
  EXPECT_EQ(Names, (std::vector<QString>{"Classic", "Modern Blue", "Formal Tender"}));
  EXPECT_EQ(lookup_theme(QStringLiteral("Sepia")).Name, QStringLiteral("Classic"));
  EXPECT_EQ(lookup_theme(QString()).Name, QStringLiteral("Classic"));
  EXPECT_EQ(lookup_theme(QStringLiteral("Modern Blue")).AccentColor, QStringLiteral("#2f6fed"));

  Proposal P;
  // Set beforehand to show that applying a theme leaves the text alone.
  P.ContentHtml = QStringLiteral("<p>words</p>");
  apply_theme(P, lookup_theme(QStringLiteral("Formal Tender")));
  EXPECT_EQ(P.ThemeName, QStringLiteral("Formal Tender"));
  // Top, bottom, left, right: this theme widens the top and left margins from 2.5 to 3.0 cm.
  EXPECT_EQ((std::vector<double>{P.MarginTopCm, P.MarginBottomCm, P.MarginLeftCm, P.MarginRightCm}),
            (std::vector<double>{3.0, 2.5, 3.0, 2.5}));
  EXPECT_EQ(P.ContentHtml, QStringLiteral("<p>words</p>"));
}

TEST(ProposalSections, FourteenStandardSectionsOnlyObjectivesHasSubSections) {
  const auto& Sections = STANDARD_SECTIONS();
  // Has to hold before entry 10 is read below.
  ASSERT_EQ(Sections.size(), 14u);
  EXPECT_EQ(Sections[10].Name, QStringLiteral("M&E"));
  for (const SectionDefinition& S : Sections) {
    // Works both ways: "Objectives" must have sub-sections and the other sections must have none.
    EXPECT_EQ(S.SubSections.isEmpty(), S.Name != QLatin1String("Objectives")) << S.Name.toStdString();
  }
  EXPECT_EQ(HEADER_FOOTER_TOKENS().size(), 5u);
  EXPECT_EQ(HEADER_FOOTER_TOKENS()[4].first, QStringLiteral("{pages}"));
}

}  // namespace
}  // namespace qz
