/*
 * Checks the budget written as HTML tables, the pie chart placed under them and the verdicts on
 * percentage caps. Rows made by line() go into a ProposalBudget; the table builder passes amounts
 * through the caller's format function and embeds the chart as a PNG data URI, which the tests
 * read back as strings, decoded pixels or a rendered document. A child row names its parent's
 * LocalId and is shown beneath it, but only top-level rows count towards the total. The cap tests
 * use the same rows without the HTML.
 */
#include "services/budget/document.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include "services/budget/compliance.h"
#include "support/budget_rows.h"
#include "utils/numbers.h"

namespace qz {
namespace {

namespace bd = budget_document;
using namespace test::budget_rows;

// ParentLocalId 0 makes a top-level row. A child passes its parent's LocalId, the way Lead (2, 1)
// belongs to the row with id 1.
BudgetLinePtr line(const QString& Name, double Amount, double Percent = 0, std::int64_t LocalId = 0,
                   std::int64_t ParentLocalId = 0, const QString& Tab = QStringLiteral("Budget")) {
  return row(Name, Amount, Percent, LocalId, ParentLocalId, Tab);
}

TEST(BudgetTableHtml, WritesOneTablePerTabWithTheChartOfTheFirst) {
  // The return type is spelled out because, with Qt's string builder enabled, the sum would
  // otherwise be returned as an expression that refers to temporaries already gone.
  const auto Format = [](double Amount) -> QString { return QStringLiteral("$") + QString::number(Amount, 'f', 2); };
  ProposalBudget Empty;
  // A grant total without rows still gets a table with a zero total and a pie that is grey all
  // round.
  Empty.TotalAmount = money(1000);
  const QString EmptyHtml = bd::build_budget_table_html(Empty, Format);
  EXPECT_TRUE(EmptyHtml.startsWith("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">"));
  EXPECT_TRUE(EmptyHtml.contains("<b>Total</b></td><td align=\"right\"><b>$0.00</b></td><td align=\"right\"><b>0.0%</b>"));
  EXPECT_TRUE(EmptyHtml.contains("<img src=\"data:image/png;base64,"));
  EXPECT_TRUE(EmptyHtml.endsWith("<i>Grey slice: Unallocated 100.0% of total grant ($1000.00)</i></p>"));
  // With neither rows nor a total there is nothing to draw, so the output ends with the table.
  Empty.TotalAmount = {};
  EXPECT_TRUE(bd::build_budget_table_html(Empty, Format).endsWith("</table>"));

  ProposalBudget B;
  B.TotalAmount = money(1000);
  // Lead's 600 is part of Staff's 600, so the total must be 600 + 400 = 1000, not 1600. The last
  // row names a parent, 99, that doesn't exist, which leaves its tab without a top-level row.
  B.Lines = {line("Staff & <Co> \"x\"", 600, 60, 1), line("Lead", 600, 60, 2, 1), line("Travel", 400, 40, 3),
             line("Year 2 only child", 5, 0.5, 4, 99, "Year 2")};
  const QString Html = bd::build_budget_table_html(B, Format);
  EXPECT_FALSE(Html.contains('\n'));
  // "Year 2" holds no top-level row: with two tabs it is skipped, and the heading of the first shows.
  EXPECT_TRUE(Html.startsWith("<p><b>Budget</b></p><table"));
  EXPECT_FALSE(Html.contains("Year 2"));
  EXPECT_TRUE(Html.contains("<td align=\"left\">Staff &amp; &lt;Co&gt; \"x\"</td><td align=\"right\">$600.00</td>"
                            "<td align=\"right\">60.0%</td>"));
  EXPECT_TRUE(Html.contains("<tr><td align=\"left\">&nbsp;&nbsp;&nbsp;&nbsp;Lead</td>"));
  EXPECT_TRUE(Html.contains("<b>$1000.00</b></td><td align=\"right\"><b>100.0%</b>"));
  EXPECT_FALSE(Html.contains("Grey slice"));
  // The last argument switches the chart off, and with it the caption.
  EXPECT_TRUE(bd::build_budget_table_html(B, Format, std::nullopt, false).endsWith("</tr></table>"));
  // Indexes outside the palette still give a colour; 10 comes round to the first row's blue again.
  EXPECT_EQ(bd::slice_color_for(-1), "#3f7d7d");
  EXPECT_EQ(bd::slice_color_for(10), "#2b67db");
  const std::optional<QByteArray> Png = bd::render_pie_chart_png(B.top_level_lines(), 320, money(1000));
  ASSERT_TRUE(Png);
  const QImage Chart = QImage::fromData(*Png, "PNG");
  EXPECT_EQ(Chart.size(), QSize(320, 320));
  // The corner lies outside the circle and must be transparent, so the page shows through.
  EXPECT_EQ(Chart.pixelColor(0, 0).alpha(), 0);
}

TEST(BudgetChart, SlicesKeepTheirRowsColourAndTheGreyRemainderComesLast) {
  // Draws the chart and names the colour at one point, or returns "none" when no chart is made.
  // The centre is at 160, 160, so X = 240 samples the right half and X = 80 the left.
  const auto pixel = [](const BudgetLines& Lines, double Total, int X, int Y) {
    const std::optional<QByteArray> Png = bd::render_pie_chart_png(Lines, 320, money(Total));
    return Png ? QImage::fromData(*Png, "PNG").pixelColor(X, Y).name() : QString("none");
  };
  // Right half is the first slice (clockwise from twelve o'clock), left half the next.
  const BudgetLines ZeroBetween{line("A", 500), line("B", 0), line("C", 500)};
  // The zero row gets no slice but uses up a colour, so C is painted in the third colour, the same
  // one slice_color_for(2) gives below.
  EXPECT_EQ(pixel(ZeroBetween, 1000, 240, 160), "#2b67db");
  EXPECT_EQ(pixel(ZeroBetween, 1000, 80, 160), "#197b49") << "the zero row keeps its position";
  // 500 of 1000 is unallocated, so the left half is grey.
  EXPECT_EQ(pixel({line("A", 500)}, 1000, 80, 160), "#dcdcdc");
  EXPECT_EQ(pixel({line("A", 500)}, 0, 80, 160), "#2b67db") << "without a total the rows fill the circle";
  EXPECT_EQ(pixel({line("A", 1500)}, 1000, 80, 160), "#2b67db") << "over-allocated: no grey";
  EXPECT_EQ(pixel({}, 1000, 160, 160), "#dcdcdc");
  EXPECT_EQ(pixel({}, 0, 160, 160), "none");
  // An empty string stands for no chart.
  EXPECT_EQ(bd::chart_data_uri({}, 320, {}), "");
  EXPECT_EQ(pixel({line("A", 999.996)}, 1000, 80, 160), "#2b67db") << "0.004 left is no remainder";
  EXPECT_EQ(bd::unallocated_remainder({line("A", 999.996)}, money(1000)), Money{});
  // The negative row is left out of the sum: 1000 - 999.99 leaves 0.01, whereas counting the -5
  // would leave 5.01.
  EXPECT_EQ(bd::unallocated_remainder({line("A", 999.99), line("B", -5)}, money(1000)), money(0.01));
  EXPECT_EQ(bd::slice_color_for(2), "#197b49");
  EXPECT_EQ(bd::escape("a & <b> \"c\" 'd'"), "a &amp; &lt;b&gt; \"c\" 'd'");
}

TEST(BudgetTableHtml, OneNamedTabIsWrittenAloneWithItsOwnChart) {
  const auto Format = [](double Amount) { return QString::number(Amount, 'f', 2); };
  ProposalBudget B = make_budget(1000, {line("Y1", 400, 40, 1, 0, "Year 1"), line("Y2", 300, 30, 2, 0, "Year 2")});
  // The remainder is taken from the named tab alone: 1000 - 300 leaves 700, or 70%, whatever Year
  // 1 uses.
  const QString Html = bd::build_budget_table_html(B, Format, QStringLiteral("Year 2"));
  EXPECT_EQ(Html.count("<table"), 1);
  EXPECT_FALSE(Html.contains("<p><b>"));
  EXPECT_TRUE(Html.contains(">Y2<"));
  EXPECT_TRUE(Html.endsWith("<i>Grey slice: Unallocated 70.0% of total grant (700.00)</i></p>"));
  // A tab name that matches nothing gives a table with headings and a zero total, not an error.
  const QString None = bd::build_budget_table_html(B, Format, QStringLiteral("Nobody"), false);
  EXPECT_EQ(None, "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\"><tr><th align=\"left\">"
                  "Category</th><th align=\"right\">Amount</th><th align=\"right\">%</th></tr><tr><td align=\"left\">"
                  "<b>Total</b></td><td align=\"right\"><b>0.00</b></td><td align=\"right\"><b>0.0%</b></td></tr>"
                  "</table>");
  const QString Both = bd::build_budget_table_html(B, Format);
  EXPECT_TRUE(Both.startsWith("<p><b>Year 1</b></p><table"));
  EXPECT_TRUE(Both.contains("<p><b>Year 2</b></p><table"));
  // Only Year 1's 400 is set against the grant, so the caption says 600 even though Year 2 holds
  // another 300.
  EXPECT_TRUE(Both.endsWith("<i>Grey slice: Unallocated 60.0% of total grant (600.00)</i></p>")) << "first tab charted";
}

// The fragment as the proposal shows it: two tab tables with sub-categories, then the pie.
TEST(BudgetTableHtml, RendersInARichTextDocumentWithTablesAndPie) {
  ProposalBudget B = make_budget(10000, {line("Staff & <team>", 4000, 40, 1), line("Lead", 2500, 25, 2, 1),
                                         line("Field", 1500, 15, 3, 1), locked(line("Travel", 2000, 20, 4)),
                                         line("Wells", 2500, 25, 5, 0, "Year 2")});
  const auto Format = [](double A) -> QString { return QStringLiteral("$") + numbers::format_grouped_fixed(A, 2); };
  const QString Html = bd::build_budget_table_html(B, Format);
  EXPECT_TRUE(Html.contains("$4,000.00")) << Html.toStdString();
  QTextDocument Doc;
  Doc.setHtml(Html);
  // The width must be set before the height is read, because the height depends on where lines
  // wrap.
  Doc.setTextWidth(600);
  QImage Shot(600, int(Doc.size().height()), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels until it is filled.
  Shot.fill(Qt::white);
  {
    // The painter has to finish before the image is saved and sampled, which the end of this block
    // ensures.
    QPainter P(&Shot);
    Doc.drawContents(&P);
  }
  // The picture is kept for looking at by eye; no check depends on whether it could be saved.
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  Shot.save(QDir(Folder).filePath("budget_document.png"));
  // One total row for each of the two tabs.
  EXPECT_EQ(Doc.toPlainText().count("Total"), 2);
  EXPECT_TRUE(Doc.toPlainText().contains("Staff & <team>"));
  EXPECT_TRUE(Doc.toPlainText().contains("$4,000.00")) << Doc.toPlainText().toStdString();
  int Blue = 0;
  // Every second pixel in both directions is sampled, so each hit stands for about four pixels.
  for (int Y = 0; Y < Shot.height(); Y += 2)
    for (int X = 0; X < Shot.width(); X += 2)
      if (Shot.pixelColor(X, Y).name() == "#2b67db") ++Blue;
  EXPECT_GT(Blue, 1000) << "the pie's first slice is painted";
}

TEST(BudgetCaps, PercentageCapsAreJudgedAgainstTheNamedLine) {
  struct Case {
    const char* Text;
    std::vector<std::pair<const char*, double>> Lines;
    std::optional<bool> IsMet;  // none: the keyword verdict stays and no note is added
    const char* Note;
  };
  // The first percentage is the one judged: 7, not the 10 for consortia. The longest matching row
  // name wins, so "Staff travel" at 10.0 is compared and not "Staff" at 40.0. Two rows of one name
  // are not added up, as the note quotes 25.0 and not 35. The very short names IT and M&E are not
  // matched. A slight excess is tolerated: 10.05 meets a cap of 10, though the note rounds it to
  // 10.1.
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
      {"M&E max 5%", {{"M&E", 9.0}}, std::nullopt, ""},
      {"IT equipment max 5%", {{"IT equipment", 6.0}}, false, "IT equipment 6.0% — over the cap in Budget (cap 5%)"},
      {"Personnel capped at 20%", {{"Personnel", 25.0}, {"Personnel", 10.0}}, false,
       "Personnel 25.0% — over the cap in Budget (cap 20%)"},
      {"Admin capé 10%", {{"Admin", 12.0}}, std::nullopt, ""},
      {"Admin cost cap 7.50%", {{"Admin", 7.5}}, true, "Admin 7.5% — met in Budget (cap 7.5%)"},
  };
  for (const Case& C : Cases) {
    ProposalBudget B;
    B.TotalAmount = money(1000);
    // On a total of 1000, an amount of ten times the percentage keeps both values in step: 12% is
    // 120.
    for (const auto& [Name, Percent] : C.Lines) B.Lines.push_back(line(Name, Percent * 10, Percent));
    // The entry starts as met, so a false verdict can only come from the cap check.
    const nlohmann::ordered_json Entry = {{"Category", "Budget"}, {"Text", C.Text}, {"IsMet", true}};
    const auto Out = budget_compliance::evaluate_budget_caps({Entry}, B);
    ASSERT_EQ(Out.size(), 1u);
    if (!C.IsMet) {
      // The whole entry is compared, so an added note fails the case just as a changed verdict
      // would.
      EXPECT_EQ(Out[0], Entry) << C.Text;
      continue;
    }
    EXPECT_EQ(Out[0]["IsMet"].get<bool>(), *C.IsMet) << C.Text;
    EXPECT_EQ(QString::fromStdString(Out[0]["Note"].get<std::string>()), QString::fromUtf8(C.Note)) << C.Text;
    EXPECT_EQ(Out[0]["Category"], "Budget");
  }
  const nlohmann::ordered_json Entry = {{"Text", "Admin cost cap 10%"}, {"IsMet", true}};
  // Without a budget, or with one that has no rows, there is nothing to judge, and the entry keeps
  // its earlier verdict.
  EXPECT_EQ(budget_compliance::evaluate_budget_caps({Entry}, std::nullopt)[0], Entry);
  EXPECT_EQ(budget_compliance::evaluate_budget_caps({Entry}, ProposalBudget{})[0], Entry);
}

}  // namespace
}  // namespace qz
