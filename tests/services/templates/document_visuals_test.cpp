/*
 * Checks how the name of a visual kind, such as "kpi" or "donut", becomes a spec with rows, seed
 * and flags, and how VisualBuilder draws such specs as HTML. build_visual_spec takes its data from
 * the profile, the call or the budget. Where that data is missing, some kinds fall back to rows
 * flagged as samples, while "funding" and "milestones" give no spec at all. The last two tests use
 * a builder with a store, because photos have to exist on disk and only drawn visuals are counted.
 */
#include "services/templates/document.h"

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/templates/fixtures.h"
#include "support/text_documents.h"

#include "support/budget_rows.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace template_test;
namespace td = template_document;

QList<QStringList> rows_of(const QString& Kind, const NGOProfile& Profile, const GrantCall* Call = nullptr,
                           const ProposalBudget* Budget = nullptr) {
  const auto Spec = td::build_visual_spec(Kind, 0, Profile, Call, Budget);
  // The marker row keeps "no spec" apart from a spec whose rows are empty.
  return Spec ? Spec->Rows : QList<QStringList>{{u8("<none>")}};
}

TEST(TemplateVisualSpecs, SeedsAreCodePointSums) {
  // The sum is 97 + 98 + 99 = 294, the code points of a, b and c.
  EXPECT_EQ(td::code_point_sum(u8("abc")), 294);
  EXPECT_EQ(td::code_point_sum(u8("Budget")), 603);
  EXPECT_EQ(td::code_point_sum(u8("\U0001F4CB")), 0x1F4CB);  // one code point, not two UTF-16 units
  NGOProfile Profile;
  const ThemeDefinition Theme;
  const VisualBuilder Builder(make_template(u8("abc"), u8("x"), {}), Profile, nullptr, Theme);
  EXPECT_EQ(Builder.base_seed(), 294);
  // The template made with "abc" gives the base seed 294, and the offset 12 makes 306. The same
  // template and offset therefore give the same seed again.
  EXPECT_EQ(td::build_visual_spec(u8("art_cover"), Builder.base_seed() + 12, Profile, nullptr)->Seed, 306);
}

TEST(TemplateVisualSpecs, AmountsArePlainDigits) {
  // Amounts are rounded to two decimals and lose trailing zeros: 1234.567 becomes "1234.57" and
  // 0.004 becomes "0". There are no thousands separators, unlike the sample figure "4,800" in the
  // key figures.
  const std::pair<double, const char*> Cases[] = {
      {4860000.0, "4860000"}, {12.5, "12.5"}, {1234.567, "1234.57"}, {0.004, "0"}, {350000, "350000"}};
  for (const auto& [Value, Text] : Cases) EXPECT_EQ(td::detail::amount_text(Value), u8(Text)) << Value;
}

TEST(TemplateVisualSpecs, KeyFiguresTakeTheFirstFourMetricsOrFlaggedSamples) {
  NGOProfile Profile;
  auto Sample = td::build_visual_spec(u8("kpi"), 0, Profile, nullptr);
  ASSERT_TRUE(Sample);
  EXPECT_TRUE(Sample->IsSample);
  EXPECT_EQ(Sample->Rows.first(), (QStringList{u8("4,800"), u8("people reached")}));
  EXPECT_EQ(Sample->Rows.size(), 4);
  // The entry with neither name nor value is skipped and does not use up one of the four places.
  // "trained" has no value but still counts, so "d" is the one cut off. Rows hold the value first
  // and the name second, the reverse of the profile's order.
  Profile.ImpactMetrics = {{u8("trained"), u8("")}, {u8(""), u8("")}, {u8("a"), u8("1")}, {u8("b"), u8("2")},
                           {u8("c"), u8("3")},      {u8("d"), u8("4")}};
  const auto Real = td::build_visual_spec(u8("kpi"), 0, Profile, nullptr);
  EXPECT_FALSE(Real->IsSample);
  EXPECT_EQ(Real->Rows, (QList<QStringList>{{u8(""), u8("trained")}, {u8("1"), u8("a")}, {u8("2"), u8("b")},
                                            {u8("3"), u8("c")}}));
}

TEST(TemplateVisualSpecs, FundingTotalsDistinctYearsAndKeepsTheLastSix) {
  NGOProfile Profile;
  EXPECT_EQ(td::build_visual_spec(u8("funding"), 0, Profile, nullptr), std::nullopt);
  // The two entries for 2021 add up to 1000 + 2500.50 = 3500.5. The year with "n/a" gives no row
  // because its amount is not a number, and the amount without a year is dropped.
  Profile.FundingHistory = {{u8("2021"), {}, u8("1,000")}, {u8("2021"), {}, u8("2,500.50")},
                            {u8("2022"), {}, u8("n/a")},   {u8(""), {}, u8("900")}};
  const auto One = td::build_visual_spec(u8("funding"), 0, Profile, nullptr);
  ASSERT_TRUE(One);
  EXPECT_EQ(One->Title, u8("Funds raised by year"));
  EXPECT_EQ(One->Rows, (QList<QStringList>{{u8("2021"), u8("3500.5")}}));
  Profile.FundingHistory.clear();
  // Eight years are given out of order. The result is sorted before it is cut to six, so 2012 and
  // 2013 fall away wherever they stood in the list.
  for (const char* Year : {"2019", "2012", "2018", "2013", "2017", "2014", "2016", "2015"})
    Profile.FundingHistory.append({u8(Year), {}, u8("10")});
  QStringList Years;
  for (const QStringList& Row : rows_of(u8("funding"), Profile)) Years << Row[0];
  EXPECT_EQ(Years, (QStringList{u8("2014"), u8("2015"), u8("2016"), u8("2017"), u8("2018"), u8("2019")}));
}

TEST(TemplateVisualSpecs, MilestonesKeepTheLastFiveDatedInProfileOrder) {
  NGOProfile Profile;
  EXPECT_EQ(td::build_visual_spec(u8("milestones"), 0, Profile, nullptr), std::nullopt);
  // Milestones are not sorted, unlike funding years. Leaving out the undated entry gives seven,
  // and the last five of those keep their given order, so 2010 and 2008 drop out although 2009
  // stays.
  for (const char* Year : {"2010", "2008", "", "2015", "2011", "2020", "2009", "2012"})
    Profile.Milestones.append({u8(Year), u8("did ") + u8(Year)});
  QStringList Years;
  for (const QStringList& Row : rows_of(u8("milestones"), Profile)) Years << Row[0];
  EXPECT_EQ(Years, (QStringList{u8("2015"), u8("2011"), u8("2020"), u8("2009"), u8("2012")}));
}

TEST(TemplateVisualSpecs, BudgetBreakdownUsesTopLevelLinesOrSampleShares) {
  const NGOProfile Profile;
  const auto Amounts = [&](const GrantCall* Call, const ProposalBudget* Budget) {
    // The spec is used without a check, since "donut" is expected to give one even with neither
    // call nor budget.
    const auto Spec = td::build_visual_spec(u8("donut"), 0, Profile, Call, Budget);
    QStringList Out;
    for (const QStringList& Row : Spec->Rows) Out << Row[1];
    return std::pair(Out, Spec->IsSample);
  };
  // These are shares of 35, 30, 12, 8, 8 and 7 percent of a total of 1,000,000, used when there is
  // no ceiling to divide.
  const QStringList Million{u8("350000"), u8("300000"), u8("120000"), u8("80000"), u8("80000"), u8("70000")};
  EXPECT_EQ(Amounts(nullptr, nullptr), std::pair(Million, true));
  GrantCall Call;
  // The same shares now divide the call's ceiling: 35 percent of 250,000 is 87,500. The rows are
  // still flagged as samples, because only the total is real.
  Call.MaxFundingAmount = 250000;
  EXPECT_EQ(Amounts(&Call, nullptr),
            std::pair(QStringList{u8("87500"), u8("75000"), u8("30000"), u8("20000"), u8("20000"), u8("17500")}, true));
  // A ceiling of zero counts as no ceiling, so the chart never has six empty slices.
  Call.MaxFundingAmount = 0;
  EXPECT_EQ(Amounts(&Call, nullptr), std::pair(Million, true));
  using test::budget_rows::row;
  // A budget whose lines are all zero has nothing to show, so the sample shares take its place.
  ProposalBudget Zero;
  Zero.Lines = {row(u8("Staff"), 0)};
  EXPECT_EQ(Amounts(nullptr, &Zero), std::pair(Million, true));

  ProposalBudget Budget;
  // "Nurses" sits below the top level and is left out, which keeps its 2000 from being added
  // beside its parent. The line without a name is left out too. The two "Personnel" lines belong
  // to different years and stay separate rows of 5000; they are not merged into 10000.
  Budget.Lines = {row(u8("Personnel"), 5000, 0, 0, 0, u8("Year 1")), row(u8("Nurses"), 2000, 0, 0, 1, u8("Year 1")),
                  row(u8("Personnel"), 5000, 0, 0, 0, u8("Year 2")), row(u8(""), 10)};
  const auto Real = td::build_visual_spec(u8("donut"), 0, Profile, nullptr, &Budget);
  EXPECT_FALSE(Real->IsSample);
  EXPECT_EQ(Real->Rows, (QList<QStringList>{{u8("Personnel"), u8("5000")}, {u8("Personnel"), u8("5000")}}));
  EXPECT_EQ(Budget.top_level_lines(u8("Year 2")).size(), 1u);
}

// The breakdown's amounts carry their currency, which decides how the chart writes them short:
// the budget's own, or the call's when its ceiling gives the sample amounts.
TEST(TemplateVisualSpecs, BudgetBreakdownCarriesTheCurrencyOfItsAmounts) {
  const NGOProfile Profile;
  using test::budget_rows::row;
  ProposalBudget Budget;
  Budget.CurrencyCode = u8("USD");
  Budget.Lines = {row(u8("Staff"), 57000)};
  GrantCall Call;
  Call.MaxFundingAmount = 250000;
  Call.MaxFundingCurrency = u8("EUR");
  // With both a budget and a call, the amounts come from the budget, so its currency wins over the
  // call's EUR.
  EXPECT_EQ(td::build_visual_spec(u8("donut"), 0, Profile, &Call, &Budget)->CurrencyCode, u8("USD"));
  EXPECT_EQ(td::build_visual_spec(u8("donut"), 0, Profile, &Call, nullptr)->CurrencyCode, u8("EUR"));
  // The call still says EUR, but without a ceiling the amounts are the sample million, which
  // belongs to no currency. The code must therefore stay empty.
  Call.MaxFundingAmount = std::nullopt;
  EXPECT_EQ(td::build_visual_spec(u8("donut"), 0, Profile, &Call, nullptr)->CurrencyCode, QString());
  EXPECT_EQ(td::build_visual_spec(u8("donut"), 0, Profile, nullptr, nullptr)->CurrencyCode, QString());
  // The bar chart shows no amounts of money, so it carries no currency even when a call and a
  // budget both offer one.
  EXPECT_EQ(td::build_visual_spec(u8("bar"), 0, Profile, &Call, &Budget)->CurrencyCode, QString());
}

TEST(TemplateVisualSpecs, FixedKindsAndUnknownKinds) {
  NGOProfile Profile;
  Profile.ImpactMetrics = {{u8("a"), u8("1")}};
  const auto Chain = td::build_visual_spec(u8("results_chain"), 0, Profile, nullptr);
  // The results chain is a fixed set of stages, so it is not flagged as a sample. The kinds in the
  // loop below have built-in rows and are flagged, even though the profile has a metric.
  EXPECT_FALSE(Chain->IsSample);
  EXPECT_EQ(Chain->Rows.size(), 5);
  EXPECT_EQ(Chain->Rows[4], (QStringList{u8("Impact"), QString()}));
  for (const char* Kind : {"bar", "line", "gantt", "process", "pictogram", "risk"}) {
    const auto Spec = td::build_visual_spec(u8(Kind), 7, Profile, nullptr);
    ASSERT_TRUE(Spec) << Kind;
    EXPECT_TRUE(Spec->IsSample) << Kind;
    EXPECT_EQ(Spec->Seed, 7);
    EXPECT_FALSE(Spec->Rows.isEmpty()) << Kind;
  }
  EXPECT_EQ(td::build_visual_spec(u8("bar"), 0, Profile, nullptr)->Series,
            (QStringList{u8("Project area"), u8("State average")}));
  EXPECT_EQ(td::build_visual_spec(u8(""), 0, Profile, nullptr), std::nullopt);
  // Kinds are matched by exact case: "kpi" is known and "KPI" is not.
  EXPECT_EQ(td::build_visual_spec(u8("KPI"), 0, Profile, nullptr), std::nullopt);
}

class TemplatePhotosTest : public StoreTest {};

TEST_F(TemplatePhotosTest, HandsOutAtMostThreeExistingPhotosOnce) {
  NGOProfile Profile;
  QStringList Files;
  // The files hold only the letter x. Collecting photos depends on the file being there, not on
  // its being a readable image.
  for (int I = 0; I < 5; ++I) Files << write_file(QStringLiteral("p%1.png").arg(I), "x");
  // Gallery photos come first, then those of the success stories. The missing file is dropped, and
  // the cover photo repeats the first gallery photo, so it is not listed twice.
  Profile.GalleryPhotos = {{Files[0]}, {Files[1]}, {path(u8("deleted.png"))}};
  Profile.SuccessStories = {{{}, {}, Files[2]}, {{}, {}, Files[3]}};
  Profile.CoverPage.CoverPhotoPath = Files[0];
  EXPECT_EQ(td::detail::profile_photos(Profile), (QStringList{Files[0], Files[1], Files[2], Files[3]}));
  Profile.GalleryPhotos.append({Files[4]});
  VisualBuilder Builder(make_template(u8("P"), u8("P"), {}), Profile, nullptr, Theme, nullptr, &Store);
  // Five photos exist by now and the builder keeps three. The added gallery photo pushes out the
  // story photos because the gallery is read first.
  EXPECT_EQ(Builder.photos(), (QStringList{Files[0], Files[1], Files[4]}));
  QStringList Photos = Builder.photos();
  QStringList Taken;
  // Each photo spec takes the first path off the list it is given, so no photo is used twice and
  // the fourth request gets an empty path. Working on a copy leaves the builder's own list as it
  // was.
  for (int I = 0; I < 4; ++I) Taken << td::build_visual_spec(u8("photo"), 0, Profile, nullptr, nullptr, &Photos)->PhotoPath;
  EXPECT_EQ(Taken, (QStringList{Files[0], Files[1], Files[4], QString()}));
  EXPECT_EQ(td::build_visual_spec(u8("photo"), 0, Profile, nullptr)->PhotoPath, QString());
}

TEST_F(TemplatePhotosTest, DrawingCountsOnlyWhatWasDrawn) {
  NGOProfile Profile;
  VisualBuilder Builder(make_template(u8("abc"), u8("x"), {}), Profile, nullptr, Theme, nullptr, &Store);
  // A known kind without data and an unknown kind both give an empty string, and neither may raise
  // the count.
  EXPECT_EQ(Builder.html(u8("funding"), 3), QString());
  EXPECT_EQ(Builder.html(u8("unknown"), 3), QString());
  EXPECT_EQ(Builder.VisualCount, 0);
  const QString Html = Builder.html(u8("bar"), 12);
  EXPECT_TRUE(Html.startsWith(u8("<p align=\"center\""))) << Html.toStdString();
  EXPECT_EQ(Builder.html(u8("results_chain"), 13).isEmpty(), false);
  // Both visuals are drawn, but only the bar chart uses sample data, so the totals are 2 and 1.
  EXPECT_EQ(Builder.VisualCount, 2);
  EXPECT_EQ(Builder.SampleVisualCount, 1);
}

}  // namespace
}  // namespace qz
