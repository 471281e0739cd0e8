/*
 * Checks the services that turn a budget into a document: rescaling and template seeding, the HTML
 * table with its embedded pie chart, and the verdicts on percentage caps found in requirement
 * texts. Rows are plain values here, so copying a budget copies its rows and each case can be
 * changed freely. The line helper builds one row, and amounts and percents flatten the result for
 * exact comparison.
 */
#include "services/budget_document.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QImage>

#include "services/budget_compliance.h"

namespace qz {
namespace {

namespace bd = budget_document;

// Builds a row from name and amount alone when nothing else matters; it is then a top-level row of
// the "Budget" tab. To nest a row, its ParentLocalId must equal the LocalId given to another row
// of the same budget.
ProposalBudgetLine line(const QString& Name, double Amount, double Percent = 0, std::int64_t LocalId = 0,
                        std::int64_t ParentLocalId = 0, const QString& Tab = QStringLiteral("Budget")) {
  ProposalBudgetLine L;
  L.Name = Name;
  L.Amount = Amount;
  L.Percent = Percent;
  L.LocalId = LocalId;
  L.ParentLocalId = ParentLocalId;
  L.SectionTab = Tab;
  return L;
}

std::vector<double> amounts(const ProposalBudget& B) {
  std::vector<double> Out;
  for (const ProposalBudgetLine& L : B.Lines) Out.push_back(L.Amount);
  return Out;
}
std::vector<double> percents(const ProposalBudget& B) {
  std::vector<double> Out;
  for (const ProposalBudgetLine& L : B.Lines) Out.push_back(L.Percent);
  return Out;
}

TEST(BudgetRescale, EveryRowKeepsItsShareLockedRowsAndSubRowsIncluded) {
  struct Case {
    const char* Name;
    ProposalBudget Budget;
    double NewTotal;
    std::vector<double> Amounts;
    std::vector<double> Percents;
  };
  ProposalBudget Thirds;
  Thirds.TotalAmount = 100;
  // No percents are given, so the expected 33.3 and 33.4 must be worked out from amounts: 16.66 of
  // 50 is 33.32 percent, 16.68 is 33.36.
  Thirds.Lines = {line("A", 33.33), line("B", 33.33), line("C", 33.34)};
  // A true copy, so locking its rows leaves Thirds unlocked. Both must give the same result, as a
  // rescale disregards locks.
  ProposalBudget LockedThirds = Thirds;
  for (ProposalBudgetLine& L : LockedThirds.Lines) L.IsLocked = true;
  ProposalBudget Parent;
  Parent.TotalAmount = 1000;
  Parent.Lines = {line("Staff", 600, 60, 1), line("Lead", 200, 20, 2, 1), line("Field", 400, 40, 3, 1),
                  line("Travel", 400, 40, 4)};
  // With no total set, the zero amounts say nothing about shares, and the percents have to supply
  // them.
  ProposalBudget FromPercents;
  FromPercents.Lines = {line("A", 0, 60), line("B", 0, 40)};
  ProposalBudget TenTimes;
  TenTimes.TotalAmount = 5000;
  TenTimes.Lines = {line("A", 3000, 60), line("B", 1500, 30)};
  TenTimes.Lines[0].IsLocked = true;
  // In the thirds, 33.33 halves to 16.66 and 33.34 to 16.67; the cent missing from 50 goes to the
  // largest row, giving 16.68. For the parent, 333 is met by Staff 199.8 and Travel 133.2, while
  // the sub-rows split Staff's share again as 66.6 and 133.2.
  const std::vector<Case> Cases{
      {"thirds", Thirds, 50, {16.66, 16.66, 16.68}, {33.3, 33.3, 33.4}},
      {"thirds all locked", LockedThirds, 50, {16.66, 16.66, 16.68}, {33.3, 33.3, 33.4}},
      {"parent with sub-rows", Parent, 333, {199.8, 66.6, 133.2, 133.2}, {60.0, 20.0, 40.0, 40.0}},
      {"no total before", FromPercents, 5000, {3000, 2000}, {60.0, 40.0}},
      {"ten times, unallocated share kept", TenTimes, 50000, {30000, 15000}, {60.0, 30.0}},
      {"negative total", TenTimes, -5, {0, 0}, {60.0, 30.0}},
  };
  for (Case C : Cases) {
    bd::rescale_to_total(C.Budget, C.NewTotal, 2);
    EXPECT_EQ(amounts(C.Budget), C.Amounts) << C.Name;
    EXPECT_EQ(percents(C.Budget), C.Percents) << C.Name;
  }
}

TEST(BudgetTemplateApply, ReplacesOnlyTheDefaultTabInCategoryOrder) {
  ProposalBudget B;
  B.TotalAmount = 100;
  B.Lines = {line("Old", 50, 50, 1), line("Year 2 staff", 20, 20, 2, 0, "Year 2")};
  BudgetTemplate T;
  T.Name = "Standard";
  T.Categories = {{std::nullopt, std::nullopt, "First", 33.3, false, 2},
                  {std::nullopt, std::nullopt, "Second", 33.3, true, 1},
                  {std::nullopt, std::nullopt, "Third", 33.3, false, 1}};
  bd::apply_template_to_budget(B, T, 2);
  // One row kept from "Year 2" plus three seeded ones; "Old" stood in the default tab and is
  // replaced. The assert guards the indexing below.
  ASSERT_EQ(B.Lines.size(), 4u);
  EXPECT_EQ(B.SourceTemplateName, "Standard");
  EXPECT_EQ(B.Lines[0].Name, "Year 2 staff");
  QStringList Names;
  // Starts at 1 because the kept row comes first. Second and Third share order number 1 and keep
  // their listed order ahead of First.
  for (std::size_t I = 1; I < B.Lines.size(); ++I) Names << B.Lines[I].Name;
  EXPECT_EQ(Names, QStringList({"Second", "Third", "First"}));
  // 0.10 unallocated is more than three minor units: nothing is settled.
  EXPECT_EQ(amounts(B), std::vector<double>({20, 33.3, 33.3, 33.3}));
  EXPECT_TRUE(B.Lines[1].IsLocked);
  // Removing the template empties the default tab only, so the "Year 2" row is what remains.
  bd::apply_template_to_budget(B, std::nullopt, 2);
  EXPECT_EQ(B.SourceTemplateName, "");
  EXPECT_EQ(B.Lines.size(), 1u);
}

TEST(BudgetTableHtml, WritesOneTablePerTabWithTheChartOfTheFirst) {
  // Money formatting is handed in by the caller; the table inserts whatever text this returns.
  const auto Money = [](double Amount) -> QString { return QStringLiteral("$") + QString::number(Amount, 'f', 2); };
  ProposalBudget Empty;
  Empty.TotalAmount = 1000;
  const QString EmptyHtml = bd::build_budget_table_html(Empty, Money);
  EXPECT_TRUE(EmptyHtml.startsWith("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">"));
  EXPECT_TRUE(EmptyHtml.contains("<b>Total</b></td><td align=\"right\"><b>$0.00</b></td><td align=\"right\"><b>0.0%</b>"));
  EXPECT_TRUE(EmptyHtml.contains("<img src=\"data:image/png;base64,"));
  // With a total but no rows, the chart is one grey slice, and the caption names the whole 1000 as
  // unallocated.
  EXPECT_TRUE(EmptyHtml.endsWith("<i>Grey slice: Unallocated 100.0% of total grant ($1000.00)</i></p>"));
  // With neither total nor rows there is nothing to draw, so the output ends at the table.
  Empty.TotalAmount = 0;
  EXPECT_TRUE(bd::build_budget_table_html(Empty, Money).endsWith("</table>"));

  ProposalBudget B;
  B.TotalAmount = 1000;
  B.Lines = {line("Staff & <Co> \"x\"", 600, 60, 1), line("Lead", 600, 60, 2, 1), line("Travel", 400, 40, 3),
             line("Year 2 only child", 5, 0.5, 4, 99, "Year 2")};
  const QString Html = bd::build_budget_table_html(B, Money);
  EXPECT_FALSE(Html.contains('\n'));
  // "Year 2" holds no top-level row: with two tabs it is skipped, and the heading of the first shows.
  EXPECT_TRUE(Html.startsWith("<p><b>Budget</b></p><table"));
  EXPECT_FALSE(Html.contains("Year 2"));
  // Names are escaped for HTML text: ampersand and angle brackets are replaced, while quotes stay,
  // which is valid outside an attribute.
  EXPECT_TRUE(Html.contains("<td align=\"left\">Staff &amp; &lt;Co&gt; \"x\"</td><td align=\"right\">$600.00</td>"
                            "<td align=\"right\">60.0%</td>"));
  // A sub-row is shown by four non-breaking spaces before its name, since ordinary spaces would
  // collapse in HTML.
  EXPECT_TRUE(Html.contains("<tr><td align=\"left\">&nbsp;&nbsp;&nbsp;&nbsp;Lead</td>"));
  // Staff 600 and Travel 400 make the total; adding the sub-row Lead as well would show 1600. With
  // everything allocated, the grey caption must be absent.
  EXPECT_TRUE(Html.contains("<b>$1000.00</b></td><td align=\"right\"><b>100.0%</b>"));
  EXPECT_FALSE(Html.contains("Grey slice"));
  EXPECT_TRUE(bd::build_budget_table_html(B, Money, std::nullopt, false).endsWith("</tr></table>"));
  // Indexes outside the usual range, below zero or as high as 10, must still yield a colour.
  EXPECT_EQ(bd::slice_color_for(-1), "#3f7d7d");
  EXPECT_EQ(bd::slice_color_for(10), "#2b67db");
  const std::optional<QByteArray> Png = bd::render_pie_chart_png(B.top_level_lines(), 320, 1000);
  ASSERT_TRUE(Png);
  const QImage Chart = QImage::fromData(*Png, "PNG");
  EXPECT_EQ(Chart.size(), QSize(320, 320));
  // The corner lies outside the circle and must stay transparent, so the chart suits any page
  // background.
  EXPECT_EQ(Chart.pixelColor(0, 0).alpha(), 0);
}

TEST(BudgetCaps, PercentageCapsAreJudgedAgainstTheNamedLine) {
  struct Case {
    const char* Text;
    std::vector<std::pair<const char*, double>> Lines;
    std::optional<bool> IsMet;  // none: the keyword verdict stays and no note is added
    const char* Note;
  };
  // A verdict needs both a cap wording and a row the text names: "10% of the total" sets no cap,
  // so the entry stays untouched. The first percentage after the cap wording counts, 7 and not the
  // 10 in brackets. When several row names fit, the longer wins, "Staff travel" over "Staff".
  // 10.05 still meets a cap of 10 although the note shows it rounded as 10.1%.
  const std::vector<Case> Cases{
      {"Admin cost cap 10%", {{"Admin", 10.0}}, true, "Admin 10.0% — met in Budget (cap 10%)"},
      {"Admin cost cap 10%", {{"Admin", 12.0}}, false, "Admin 12.0% — over the cap in Budget (cap 10%)"},
      {"Admin cost cap 10%", {{"Admin", 10.05}}, true, "Admin 10.1% — met in Budget (cap 10%)"},
      {"Administrative costs must not exceed 10%", {{"Admin", 12.0}}, std::nullopt, ""},
      {"At least 5% co-funding; admin max 10%", {{"Admin", 12.0}}, std::nullopt, ""},
      {"Admin costs: 10% of the total", {{"Admin", 12.0}}, std::nullopt, ""},
      {"Admin cost max 10%", {{"Admin", 12.0}}, false, "Admin 12.0% — over the cap in Budget (cap 10%)"},
      {"Indirect costs up to 7 % (10% for consortia)", {{"Indirect costs", 8.0}}, false,
       "Indirect costs 8.0% — over the cap in Budget (cap 7%)"},
      {"Admin max 7,5%", {{"Admin", 6.0}}, false, "Admin 6.0% — over the cap in Budget (cap 5%)"},
      {"Staff travel capped at 15%", {{"Staff", 40.0}, {"Staff travel", 10.0}}, true,
       "Staff travel 10.0% — met in Budget (cap 15%)"},
      {"IT capped at 7.5%", {{"IT", 9.0}}, std::nullopt, ""},
  };
  for (const Case& C : Cases) {
    ProposalBudget B;
    B.TotalAmount = 1000;
    // With a total of 1000, one percent is 10, which keeps amount and percent consistent.
    for (const auto& [Name, Percent] : C.Lines) B.Lines.push_back(line(Name, Percent * 10, Percent));
    const nlohmann::ordered_json Entry = {{"Category", "Budget"}, {"Text", C.Text}, {"IsMet", true}};
    const auto Out = budget_compliance::evaluate_budget_caps({Entry}, B);
    ASSERT_EQ(Out.size(), 1u);
    if (!C.IsMet) {
      // Comparing the whole entry also proves that no Note key was added.
      EXPECT_EQ(Out[0], Entry) << C.Text;
      continue;
    }
    EXPECT_EQ(Out[0]["IsMet"].get<bool>(), *C.IsMet) << C.Text;
    EXPECT_EQ(QString::fromStdString(Out[0]["Note"].get<std::string>()), QString::fromUtf8(C.Note)) << C.Text;
    EXPECT_EQ(Out[0]["Category"], "Budget");
  }
  const nlohmann::ordered_json Entry = {{"Text", "Admin cost cap 10%"}, {"IsMet", true}};
  // Without a budget, or with one that has no rows, there is nothing to judge, and the entry must
  // come back unchanged.
  EXPECT_EQ(budget_compliance::evaluate_budget_caps({Entry}, std::nullopt)[0], Entry);
  EXPECT_EQ(budget_compliance::evaluate_budget_caps({Entry}, ProposalBudget{})[0], Entry);
}

}  // namespace
}  // namespace qz
