/*
 * Checks the HTML block that goes with a proposal section: an icon banner, then a table, then
 * chart pictures. The section name selects a plan, the plan decides which of these parts appear,
 * and the charts are saved in a visual store that the HTML refers to. The first tests compare the
 * building blocks with exact strings, the middle ones cover table rows and plan lookup, and the
 * fixture at the end runs the whole assembly against a store in a temporary folder.
 */
#include "services/templates/section_visuals.h"

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/templates/fixtures.h"
#include "services/visuals/document_visuals.h"
#include "support/locale_guard.h"
#include "utils/html.h"
#include "utils/regex.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qz {
namespace {

using namespace template_test;
namespace sv = section_visuals;

// A theme with nothing but a palette; an empty list brings out the fallback colours.
ThemeDefinition palette(const QStringList& Colors) {
  ThemeDefinition Theme;
  Theme.VisualPalette = Colors;
  return Theme;
}

TEST(SectionVisuals, MixesTowardsWhiteRoundingHalvesToEven) {
  // Each channel moves towards 255 by the given share: 2f is 47, and 47 + 208 * 0.88 = 230.04
  // gives e6. Extra hash signs are ignored, an empty colour counts as #2f6fed, and digits after
  // the sixth are dropped. A colour that is too short or not hexadecimal gives the fixed #eef2f8
  // whatever the amount, as the 0.5 case shows.
  const struct {
    const char* Color;
    double Amount;
    const char* Mixed;
  } Cases[] = {
      {"#000000", 0.7, "#b2b2b2"},  // 178.5 goes down to the even 178
      {"#696969", 0.93, "#f4f4f4"},  // 105 -> 244.5 -> 244
      {"#2f6fed", 0.88, "#e6eefd"},   {"##2F6FED", 0.88, "#e6eefd"}, {"", 0.88, "#e6eefd"},
      {"#fff", 0.88, "#eef2f8"},      {"#12x456", 0.5, "#eef2f8"},    {"#0d2a6b", 0.7, "#b6bfd3"},
      {"#2f6fed", 0.93, "#f0f5fe"},   {"#1234567", 0.0, "#123456"},
  };
  for (const auto& C : Cases) EXPECT_EQ(sv::detail::mix_with_white(u8(C.Color), C.Amount), u8(C.Mixed)) << C.Color;
}

TEST(SectionVisuals, BannerIsExactWithFallbackColoursAndEscapedText) {
  const SectionVisualPlan Plan{u8("💰"), u8("Where \"money\" goes"), {}, {}};
  EXPECT_EQ(sv::icon_banner_html(u8("Budget & <Costs>"), Plan, palette({})),
            u8("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"0\" style=\"margin-top:8px; "
               "margin-bottom:10px;\"><tr><td width=\"44\" align=\"center\" valign=\"middle\" bgcolor=\"#2f6fed\"><span "
               "style=\"font-size:16pt; color:#ffffff;\">💰</span></td><td valign=\"middle\" bgcolor=\"#e6eefd\"><span "
               "style=\"font-weight:700; color:#0d2a6b;\">Budget &amp; &lt;Costs&gt;</span><br><span "
               "style=\"font-size:9pt; color:#5a6576;\">Where &quot;money&quot; goes</span></td></tr></table>"));
  // One entry: the accent is that entry, the deep colour the fallback.
  const QString One = sv::icon_banner_html(u8("B"), Plan, palette({u8("#fff")}));
  EXPECT_TRUE(One.contains(u8("bgcolor=\"#fff\"")));
  // The three-digit accent is written out as it stands, but it cannot be mixed, so the tint is the
  // fixed pale colour.
  EXPECT_TRUE(One.contains(u8("bgcolor=\"#eef2f8\"")));
  EXPECT_TRUE(One.contains(u8("color:#0d2a6b;")));
}

TEST(SectionVisuals, DataTableIsExactAndStripesEverySecondRow) {
  const QString Html = sv::data_table_html(u8("T"), {u8("A"), u8("B")},
                                           {{u8("1"), u8("x")}, {u8("2"), u8("Mid & end")}, {u8("3"), u8("z")}},
                                           palette({}));
  // The border and stripe colours are mixes from the table above: #0d2a6b at 0.7 gives #b6bfd3 and
  // #2f6fed at 0.93 gives #f0f5fe. The header row does not count for the stripes, so the second
  // data row is the first one shaded.
  EXPECT_EQ(Html,
            u8("<p style=\"margin-top:6px; margin-bottom:4px;\"><span style=\"font-weight:700; color:#0d2a6b;\">T</span>"
               "</p><table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" border=\"1\" style=\"border-color:#b6bfd3; "
               "border-collapse:collapse; margin-bottom:10px;\"><tr><td bgcolor=\"#0d2a6b\"><span style=\"font-weight:700; "
               "color:#ffffff;\">A</span></td><td bgcolor=\"#0d2a6b\"><span style=\"font-weight:700; "
               "color:#ffffff;\">B</span></td></tr><tr><td>1</td><td>x</td></tr><tr><td bgcolor=\"#f0f5fe\">2</td><td "
               "bgcolor=\"#f0f5fe\">Mid &amp; end</td></tr><tr><td>3</td><td>z</td></tr></table>"));
  EXPECT_TRUE(sv::data_table_html(QString(), {u8("A")}, {{u8("1")}}, palette({})).startsWith(u8("<table")));
  // Without rows the title is dropped too, so no heading is left standing over nothing.
  EXPECT_EQ(sv::data_table_html(u8("T"), {u8("A")}, {}, palette({})), QString());
}

TEST(SectionVisuals, AtAGlanceRowsFillFromProfileAndCallOrShowPlaceholders) {
  // The deadline below must read "05 Mar 2026" under this guard too; a month name taken from a
  // German locale would differ.
  test::GermanLocale German;
  NGOProfile Profile;
  QStringList Values;
  for (const QStringList& Row : sv::detail::at_a_glance_rows(Profile, nullptr)) Values << Row[1];
  EXPECT_EQ(Values, (QStringList{u8("[Organisation name]"), u8("[Funder name]"), u8("[Amount requested]"),
                                 u8("[Project location]"), u8("[Focus areas]"), u8("[Project duration]"),
                                 u8("[Deadline]")}));
  // From here the values are filled in: the name is trimmed, and the call's focus areas take
  // precedence over the profile's Health. Four districts are cut to three with an ellipsis; once
  // one is removed, the remaining three are listed without it.
  Profile.NGOName = u8("  Asha  ");
  Profile.FocusAreas = {u8("Health")};
  Profile.Districts = {u8("Pune"), u8("Satara"), u8("Sangli"), u8("Kolhapur")};
  Profile.State = u8("Maharashtra");
  Profile.Country = u8("India");
  GrantCall Call;
  Call.FocusAreas = {u8("WASH"), u8("Schools")};
  Call.Deadline = QDate(2026, 3, 5);
  const auto Rows = sv::detail::at_a_glance_rows(Profile, &Call);
  EXPECT_EQ(Rows[0], (QStringList{u8("\U0001F3DB\uFE0F Organisation"), u8("Asha")}));
  EXPECT_EQ(Rows[3][1], u8("Pune, Satara, Sangli \u2026, Maharashtra, India"));
  EXPECT_EQ(Rows[4][1], u8("WASH, Schools"));
  EXPECT_EQ(Rows[6][1], u8("05 Mar 2026"));
  Profile.Districts.removeLast();
  EXPECT_EQ(sv::detail::location(Profile), u8("Pune, Satara, Sangli, Maharashtra, India"));
  // A name of spaces counts as missing and brings the placeholder back.
  Profile.NGOName = u8("   ");
  EXPECT_EQ(sv::detail::at_a_glance_rows(Profile, nullptr)[0][1], u8("[Organisation name]"));
}

TEST(SectionVisuals, TeamRowsSkipUnnamedMembersAndStopAtEight) {
  NGOProfile Profile;
  EXPECT_EQ(SectionTableFactory::create(u8("team")).value()(Profile, nullptr, palette({})), QString());
  // Only a truly empty name is skipped; the single space is kept as a name. An empty role becomes
  // a placeholder. A third value that is given as empty stays empty, while one left out shows as
  // Staff.
  Profile.TeamMembers = {{u8(""), u8("Lead")}, {u8("Ana"), u8(""), u8("")}, {u8(" "), u8("Role")}};
  for (int I = 0; I < 9; ++I) Profile.TeamMembers.append({QStringLiteral("M%1").arg(I), u8("R")});
  const auto Rows = sv::detail::team_rows(Profile);
  ASSERT_EQ(Rows.size(), 8);
  EXPECT_EQ(Rows[0], (QStringList{u8("Ana"), u8("[Role]"), u8("")}));
  EXPECT_EQ(Rows[1], (QStringList{u8(" "), u8("Role"), u8("Staff")}));
  // Ana and the member named with a space take the first two rows, so M0 to M5 fill the other six
  // and M6 to M8 are cut off.
  EXPECT_EQ(Rows[7][0], u8("M5"));
  // Table keys are matched with their exact case, unlike the section names in the plan lookup.
  EXPECT_FALSE(SectionTableFactory::create(u8("Team")));
  EXPECT_TRUE(SectionTableFactory::create(u8("indicators")).value()(Profile, nullptr, palette({}))
                  .contains(u8("Mid &amp; end")));
}

TEST(SectionVisuals, PlanLookupByKeyThenFirstKeyword) {
  const auto icon = [](const char* Name) {
    // The lookup returns a pointer, and null means that the section has no plan.
    const SectionVisualPlan* Plan = SectionVisualPlanFactory::create(u8(Name));
    return Plan != nullptr ? Plan->Icon : u8("none");
  };
  // Numbering, a closing colon and letter case do not matter. Where a name holds words of several
  // plans, one plan wins: "activities & timeline" gets the same icon as "implementation timeline".
  // The spelling "m&e" is known but "m & e" is not.
  const std::pair<const char*, const char*> Cases[] = {
      {"3.1 Specific Objectives:", "✅"},
      {"summary", "📌"},
      {"project summary", "📌"},
      {"project description", "none"},
      {"overview", "none"},
      {"m&e", "📊"},
      {"monitoring and evaluation", "📊"},
      {"m & e", "none"},
      {"objectives & expected results", "🌱"},
      {"risk management", "\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1"},
      {"implementation timeline", "\U0001F6E0\uFE0F"},
      {"activities & timeline", "\U0001F6E0\uFE0F"},
      {"About Us", "\U0001F3DB\uFE0F"},
      {"Cover Letter", "none"},
      {"Annexures", "none"},
      {"Conclusion", "none"},
      {"", "none"},
      {"Needs of the area", "\u26A0\uFE0F"},
  };
  for (const auto& [Name, Icon] : Cases) EXPECT_EQ(icon(Name), u8(Icon)) << Name;
  EXPECT_EQ(sv::SECTION_VISUAL_PLANS().size(), 13u);
  // Pointers are compared, so both names must lead to the same plan object and not merely to equal
  // contents.
  EXPECT_EQ(SectionVisualPlanFactory::create(u8("goals")), SectionVisualPlanFactory::create(u8("Objectives")));
}

class SectionVisualsBlockTest : public StoreTest {
 protected:
  // The seeds of the block's pictures, in order, read back from the store's records.
  QList<std::int64_t> seeds(const QString& Html) const {
    QList<std::int64_t> Seeds;
    static const QRegularExpression Src = regex::make(u8("src=\"([^\"]+)\""));
    for (auto It = Src.globalMatch(Html); It.hasNext();) {
      // The address is escaped inside the attribute, so it is unescaped before parsing. The first
      // part of the result is the key under which the store holds the record.
      const auto Source = document_visuals::parse_visual_source(html::unescape(It.next().captured(1)));
      if (Source) Seeds << Store.load(Source->first).value().Seed;
    }
    return Seeds;
  }
  QStringList files() const {
    return QDir(path(u8("visuals"))).entryList({u8("*.png")}, QDir::Files);
  }
};

TEST_F(SectionVisualsBlockTest, BlockIsBannerTablesThenCharts) {
  NGOProfile Profile;
  const SectionVisualsResult Budget = sv::build_section_visuals_html(u8("Budget"), nullptr, nullptr, Theme, &Store);
  // The parts are joined by single newlines, so the split gives one entry per part only as long as
  // no part contains a newline itself.
  const QStringList Parts = Budget.Html.split(QLatin1Char('\n'));
  ASSERT_EQ(Parts.size(), 2);
  EXPECT_EQ(Parts[0], sv::icon_banner_html(u8("Budget"), *SectionVisualPlanFactory::create(u8("budget")), Theme));
  EXPECT_TRUE(Parts[1].contains(u8("<img")));
  EXPECT_EQ(Budget.VisualCount, 1);
  // Without a profile or a call there are no real figures, and the chart is counted as a sample.
  EXPECT_EQ(Budget.SampleVisualCount, 1);

  // The team plan has no charts: no store is touched.
  VisualStore Untouched(path(u8("never")));
  const SectionVisualsResult Team = sv::build_section_visuals_html(u8("Our Team"), &Profile, nullptr, Theme, &Untouched);
  EXPECT_EQ(Team.Html.count(u8("<table")), 1);  // the banner only: no named member, no team table
  EXPECT_EQ(Team.VisualCount, 0);
  EXPECT_FALSE(QDir(path(u8("never"))).exists());

  // A section without a plan gives the default result, with no banner either.
  EXPECT_EQ(sv::build_section_visuals_html(u8("Conclusion"), &Profile, nullptr, Theme, &Store), SectionVisualsResult());
  // About Us without funding history or milestones: only the key figures chart.
  const SectionVisualsResult About = sv::build_section_visuals_html(u8("About Us"), &Profile, nullptr, Theme, &Store);
  EXPECT_EQ(About.VisualCount, 1);
  // The project overview shows its photo only when the organisation has one.
  EXPECT_EQ(sv::build_section_visuals_html(u8("Project Overview"), &Profile, nullptr, Theme, &Store).VisualCount, 0);
}

TEST_F(SectionVisualsBlockTest, SeedsComeFromTheSectionNameAsGivenAndTheOrganisation) {
  // The seed is the sum of the character codes: 66 + 117 + 100 + 103 + 101 + 116 = 603 for Budget.
  // The organisation's name is added to it, 270 for Aid, which makes 873. The section's number is
  // not stripped first, so "9. " adds 57 + 46 + 32. Changing this sum would change the pictures
  // drawn for existing sections.
  EXPECT_EQ(seeds(sv::build_section_visuals_html(u8("Budget"), nullptr, nullptr, Theme, &Store).Html),
            QList<std::int64_t>{603});
  NGOProfile Aid;
  Aid.NGOName = u8("Aid");
  EXPECT_EQ(seeds(sv::build_section_visuals_html(u8("Budget"), &Aid, nullptr, Theme, &Store).Html),
            QList<std::int64_t>{873});
  EXPECT_EQ(seeds(sv::build_section_visuals_html(u8("9. Budget"), &Aid, nullptr, Theme, &Store).Html),
            QList<std::int64_t>{873 + '9' + '.' + ' '});
  const QList<std::int64_t> Problem =
      seeds(sv::build_section_visuals_html(u8("Needs"), nullptr, nullptr, Theme, &Store).Html);
  ASSERT_EQ(Problem.size(), 2);
  EXPECT_EQ(Problem[1], Problem[0] + 1);  // pictogram, then bar chart
}

TEST_F(SectionVisualsBlockTest, AChartThatCannotBeStoredIsLeftOutAndTheRestStays) {
  // A store whose folder is a file cannot write any picture.
  VisualStore Broken(write_file(u8("blocked"), "x") + u8("/sub"));
  const SectionVisualsResult Result =
      sv::build_section_visuals_html(u8("Problem Statement"), nullptr, nullptr, Theme, &Broken);
  // The failure does not reach the caller: the charts are skipped and not counted, and the HTML is
  // exactly the banner, without a trailing newline.
  EXPECT_EQ(Result.VisualCount, 0);
  EXPECT_EQ(Result.Html, sv::icon_banner_html(u8("Problem Statement"),
                                              *SectionVisualPlanFactory::create(u8("problem statement")), Theme));
}

}  // namespace
}  // namespace qz
