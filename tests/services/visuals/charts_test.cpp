/*
 * Checks the number helpers behind the charts and then the bar, line and donut drawings made with
 * them. The helpers choose the top of an axis, shorten amounts and pick the scale of those amounts
 * from a currency; the drawings are recorded as shapes and compared with coordinates worked out by
 * hand. Texts are compared in painting order, with axis labels ahead of the values and names in
 * bar and line charts, so several checks rely on an index into that order. Tests that change the
 * locale or the user's currency do it through scoped objects, which keeps the change from reaching
 * the next case.
 */
#include "services/visuals/fixture.h"

#include "support/locale_guard.h"
#include "core/config.h"
#include "core/locale_service.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>

namespace qz {
namespace {

using namespace document_visuals::detail;
using test::PaintedShape;

class ChartTest : public ::testing::Test {
 protected:
  ThemeDefinition Theme = test::dejavu_theme();
};

// The result is the smallest of 1, 2, 2.5 or 5 times a power of ten that is not below the value:
// 12 gives 20, 21 gives 25 and 26 gives 50. A value already on such a step stays there, and zero
// or a negative value gives 1, so an axis never has a height of zero to divide by.
TEST(ChartNumbers, NiceCeilingRoundsUpToOneTwoTwoAndAHalfOrFive) {
  const std::pair<double, double> Cases[] = {{0, 1},  {-5, 1},   {7, 10},   {12, 20},          {20, 20},  {21, 25},
                                             {26, 50}, {51, 100}, {450000, 500000}, {0.3, 0.5}, {1, 1}, {87, 100}};
  for (const auto& [Value, Top] : Cases) EXPECT_DOUBLE_EQ(nice_ceiling(Value), Top) << Value;
}

// The unit is chosen before rounding, so 9,999,999 is still counted in lakh and comes out as
// "100L", and 999,999 as "1000k". One decimal is kept with ties to even: 1,250 gives "1.2k" and
// 3,750 gives "3.8k". Negative amounts get no unit and are written in general format with six
// significant digits, which turns -2,500,000 into "-2.5e+06".
TEST(ChartNumbers, ShortNumbersUseCroreAndLakhForRupeesAndMillionsOtherwise) {
  const std::pair<double, const char*> Rupees[] = {
      {25'000'000, "2.5Cr"}, {10'000'000, "1Cr"}, {123'456'789, "12.3Cr"}, {450'000, "4.5L"}, {100'000, "1L"},
      {9'999'999, "100L"},   {2'500, "2.5k"},     {1'000, "1k"},           {99'960, "100k"},  {999, "999"},
      {12.5, "12.5"},        {0, "0"},            {-5'000, "-5000"},       {-2'500'000, "-2.5e+06"},
      {1'250, "1.2k"},       {3'750, "3.8k"},     {0.25, "0.25"},
  };
  for (const auto& [Value, Label] : Rupees) EXPECT_EQ(short_number(Value, ShortScale::LakhCrore), QLatin1String(Label)) << Value;
  const std::pair<double, const char*> Others[] = {
      {25'000'000, "25M"},  {1'000'000, "1M"}, {123'456'789, "123.5M"}, {1'500'000, "1.5M"}, {150'000, "150k"},
      {450'000, "450k"},    {999'999, "1000k"}, {57'000, "57k"},        {2'500, "2.5k"},     {999, "999"},
      {-5'000, "-5000"},    {0, "0"},
  };
  for (const auto& [Value, Label] : Others) EXPECT_EQ(short_number(Value, ShortScale::Millions), QLatin1String(Label)) << Value;
  // German writes a decimal comma; the labels must keep the point whatever the locale. The guard
  // holds to the end of the test.
  test::GermanLocale German;
  EXPECT_EQ(short_number(2'500, ShortScale::LakhCrore), QStringLiteral("2.5k"));
  EXPECT_EQ(short_number(1'500'000, ShortScale::Millions), QStringLiteral("1.5M"));
  EXPECT_EQ(short_number(12.5, ShortScale::Millions), QStringLiteral("12.5"));
}

// A chart's own currency decides; a chart without one follows the currency the user works in.
TEST(ChartNumbers, TheScaleFollowsTheChartsCurrencyElseTheUsers) {
  // Puts the shared locale service into the state of a user who works in the given currency, for
  // as long as the object lives.
  struct Worked {
    explicit Worked(const char* Currency) {
      // The service is shared by the whole process, so it is reset before the new configuration is
      // loaded into it and again on destruction. Otherwise one case would see the currency of the
      // case before.
      locale_service::reset_shared_instance();
      AppConfig Config = AppConfig::load();
      Config.currency_code = QString::fromLatin1(Currency);
      LocaleService::instance().reload(Config);
    }
    ~Worked() { locale_service::reset_shared_instance(); }
  };
  // The match is on the exact code: "inr" in small letters does not count as INR, and MUR, though
  // also a rupee, is counted in millions. An empty chart currency hands the choice to the user's,
  // which is why the last two cases differ in the user alone.
  const struct {
    const char* Chart;
    const char* User;
    ShortScale Scale;
  } Cases[] = {
      {"INR", "USD", ShortScale::LakhCrore}, {"NPR", "USD", ShortScale::LakhCrore}, {"PKR", "EUR", ShortScale::LakhCrore},
      {"LKR", "USD", ShortScale::LakhCrore}, {"USD", "INR", ShortScale::Millions},  {"EUR", "INR", ShortScale::Millions},
      {"MUR", "INR", ShortScale::Millions},  {"inr", "USD", ShortScale::Millions},  {"", "INR", ShortScale::LakhCrore},
      {"", "USD", ShortScale::Millions},
  };
  for (const auto& Case : Cases) {
    // Must stay alive until the scale has been asked for, since its destructor resets the service.
    const Worked In(Case.User);
    VisualSpec Spec = test::visual(QStringLiteral("donut"));
    Spec.CurrencyCode = QString::fromLatin1(Case.Chart);
    EXPECT_EQ(short_scale_for(Spec), Case.Scale) << Case.Chart << " for a user in " << Case.User;
  }
}

TEST_F(ChartTest, AxisLabelsAreQuarterStepsOfTheTop) {
  // The steps are quarters of the rounded top, not of the largest value: 35 gives a top of 50 and
  // steps of 12.5. For 450,000 the top is 500,000 and the first step 125,000, or 1.25 lakh, which
  // rounds to the even "1.2L"; 3.75 lakh becomes "3.8L" by the same rule.
  const std::pair<double, QStringList> Cases[] = {{0, {"0", "0.25", "0.5", "0.75", "1"}},
                                                  {87, {"0", "25", "50", "75", "100"}},
                                                  {35, {"0", "12.5", "25", "37.5", "50"}},
                                                  {450000, {"0", "1.2L", "2.5L", "3.8L", "5L"}}};
  test::GermanLocale German;  // the labels never take a decimal comma
  for (const auto& [Max, Labels] : Cases) {
    test::RecordingDevice Device(600, 300);
    QPainter Painter(&Device);
    EXPECT_DOUBLE_EQ(axis(Painter, QRectF(51, 11, 522, 188), Max, Theme, ShortScale::LakhCrore), nice_ceiling(Max));
    // Painting is finished before the recorded shapes are read.
    Painter.end();
    EXPECT_EQ(test::strings(Device.shapes()), Labels) << Max;
    const std::vector<PaintedShape> Lines = test::only(Device.shapes(), PaintedShape::Line);
    ASSERT_EQ(Lines.size(), 5u);
    // Grid lines are painted from the bottom up: the first lies on the baseline at 11 + 188 = 199
    // and the fifth at the top of the plot.
    EXPECT_EQ(Lines[0].Box, QRectF(QPointF(51, 199), QPointF(573, 199)));
    EXPECT_EQ(Lines[4].Box, QRectF(QPointF(51, 11), QPointF(573, 11)));
    EXPECT_EQ(Lines[2].Color, test::hex("#dfe4ec"));
  }
}

TEST_F(ChartTest, BarChartWorkedExample) {
  const std::vector<PaintedShape> Shapes = test::record(
      test::visual(QStringLiteral("bar"), {{"Girls", "40", "60"}}, {}, {"Project area", "State average"}), Theme);
  // The width tells the bars from the legend swatches, which are filled paths too but only 10
  // wide.
  const std::vector<PaintedShape> Bars =
      test::only(Shapes, PaintedShape::Path, [](const PaintedShape& S) { return S.Box.width() > 100; });
  ASSERT_EQ(Bars.size(), 2u);
  // One category takes the whole plot width of 522, of which 15% stays free on each side: the bars
  // start at 51 + 78.3 = 129.3. The remaining 365.4 is split in two slots of 182.7, and each bar
  // is 3 narrower than its slot. The largest value, 60, puts the axis at 100, so 40 gives a height
  // of 0.4 * 188 = 75.2.
  EXPECT_TRUE(test::near(Bars[0].Box, QRectF(129.3, 123.8, 179.7, 75.2))) << Bars[0].Box.x() << " " << Bars[0].Box.y();
  EXPECT_TRUE(test::near(Bars[1].Box, QRectF(312, 86.2, 179.7, 112.8)));
  EXPECT_EQ(Bars[0].Brush.color(), test::hex("#2f6fed"));
  EXPECT_EQ(Bars[1].Brush.color(), test::hex("#9db8f7"));
  EXPECT_EQ(test::strings(Shapes),
            (QStringList{"0", "25", "50", "75", "100", "40", "60", "Girls", "Project area", "State average"}));
  const PaintedShape* Label = test::find_text(Shapes, QStringLiteral("Girls"));
  // The text origin is its left end, so half the measured width is added to get the centre, which
  // must be the middle of the plot: 51 + 261 = 312.
  EXPECT_NEAR(Label->Origin.x() + QFontMetricsF(Label->Font).horizontalAdvance(QStringLiteral("Girls")) / 2, 312, 0.01);
  const std::vector<PaintedShape> Swatches =
      test::only(Shapes, PaintedShape::Path, [](const PaintedShape& S) { return S.Box.width() == 10; });
  ASSERT_EQ(Swatches.size(), 2u);
  EXPECT_TRUE(test::near(Swatches[0].Box, QRectF(51, 234, 10, 10)));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Project area"))->Origin.x(), 65);
}

TEST_F(ChartTest, BarChartEdgeCases) {
  // Leaves out legend swatches by their width and paths with black as their brush colour, which is
  // also what a default brush reports.
  const auto Bars = [](const std::vector<PaintedShape>& Shapes) {
    return test::only(Shapes, PaintedShape::Path, [](const PaintedShape& S) { return S.Brush.color() != Qt::black && S.Box.width() > 10; });
  };
  // No labelled rows: one zero bar on the baseline over the whole plot, axis 0 to 1, no legend.
  std::vector<PaintedShape> Shapes = test::record(test::visual(QStringLiteral("bar"), {{"", "5"}, {" "}, {}}), Theme);
  // The first five texts are the axis labels; the last "0" is the value written for the
  // placeholder bar.
  EXPECT_EQ(test::strings(Shapes), (QStringList{"0", "0.25", "0.5", "0.75", "1", "0"}));
  ASSERT_EQ(test::only(Shapes, PaintedShape::Path).size(), 1u);
  EXPECT_NEAR(test::only(Shapes, PaintedShape::Path)[0].Box.left(), 51 + 0.15 * 522, 0.01);

  // Missing cells, a number too large to be finite and a negative value.
  Shapes = test::record(test::visual(QStringLiteral("bar"), {{"A", "8"}, {"B"}, {"C", QString(400, QLatin1Char('9'))}, {"D", "-4"}}), Theme);
  // Skips the five axis labels. A number that is not finite is drawn as 0 here, whereas the donut
  // refuses it. Each value is written ahead of its category name.
  EXPECT_EQ(test::strings(Shapes).mid(5, 8), (QStringList{"8", "A", "0", "B", "0", "C", "-4", "D"}));
  const std::vector<PaintedShape> Painted = test::only(Shapes, PaintedShape::Path);
  EXPECT_NEAR(Painted.back().Box.top(), 199, 0.01);  // hangs below the baseline
  // The largest value is 8, so the axis top is 10 and one unit is 18.8 high. The bar for -4 is
  // 75.2 high, the same scale as for positive values, and reaches down from the baseline.
  EXPECT_NEAR(Painted.back().Box.height(), 188 * 4 / 10.0, 0.01);

  // One named series gets a legend; a funding history never does.
  Shapes = test::record(test::visual(QStringLiteral("bar"), {{"2023", "5"}}, {}, {"Reached"}), Theme);
  EXPECT_TRUE(test::strings(Shapes).contains(QStringLiteral("Reached")));
  Shapes = test::record(test::visual(QStringLiteral("funding"), {{"2023", "5", "9"}}, {}, {"Grant", "Other"}), Theme);
  EXPECT_FALSE(test::strings(Shapes).contains(QStringLiteral("Grant")));
  // The second value column of a funding history draws no bar.
  EXPECT_EQ(Bars(Shapes).size(), 1u);
  EXPECT_EQ(test::record(test::visual(QStringLiteral("funding")), Theme).size(),
            test::record(test::visual(QStringLiteral("bar")), Theme).size());

  // A category label wider than its group ends in an ellipsis.
  QList<QStringList> Many;
  // Eight categories leave 522 / 8 = 65.25 for each label, far less than these names need.
  for (int I = 0; I < 8; ++I) Many.append({QStringLiteral("A very long category name %1").arg(I), QStringLiteral("1")});
  Shapes = test::record(test::visual(QStringLiteral("bar"), Many), Theme);
  EXPECT_TRUE(test::strings(Shapes).last().endsWith(QChar(0x2026)));
  EXPECT_EQ(BarRenderer().height(test::visual(QStringLiteral("bar"))), 250);
  // A title of a single space still counts as a title and takes its 24.
  EXPECT_EQ(BarRenderer().height(test::visual(QStringLiteral("bar"), {}, QStringLiteral(" "))), 274);
}

TEST_F(ChartTest, LineChartWorkedExample) {
  const std::vector<PaintedShape> Shapes =
      test::record(test::visual(QStringLiteral("line"), {{"2021", "10"}, {"2022", "30"}, {"2023", "20"}}), Theme);
  // A series without a name is called "Value" in the legend. Only the last point has its value
  // written, after the category names and before the legend.
  EXPECT_EQ(test::strings(Shapes),
            (QStringList{"0", "12.5", "25", "37.5", "50", "2021", "2022", "2023", "20", "Value"}));
  const std::vector<PaintedShape> Paths = test::only(Shapes, PaintedShape::Path);
  ASSERT_EQ(Paths.size(), 3u);  // area, line, legend swatch
  // The plot runs from 15 down to 191, which is 176 high, with an axis top of 50. So 10 lies at
  // 191 - 35.2 = 155.8, 30 at 85.4 and 20 at 120.6. Three points over a width of 478 are 239
  // apart.
  QPainterPath Line(QPointF(51, 155.8));
  Line.lineTo(290, 85.4);
  Line.lineTo(529, 120.6);
  EXPECT_EQ(Paths[1].Outline, Line);
  EXPECT_EQ(Paths[1].Pen.widthF(), 2.4);
  EXPECT_EQ(Paths[1].Pen.style(), Qt::SolidLine);
  EXPECT_EQ(Paths[1].Pen.color(), test::hex("#2f6fed"));
  // The filled area reaches from the highest point, 85.4, down to the baseline at 191 and is
  // painted before the line, so it stays beneath it.
  EXPECT_TRUE(test::near(Paths[0].Box, QRectF(51, 85.4, 478, 105.6)));
  // The tolerance leaves room for an alpha held in 8 bits: 0.12 becomes 31 / 255, or about 0.1216.
  EXPECT_NEAR(Paths[0].Brush.color().alphaF(), 0.12, 0.003);
  EXPECT_TRUE(test::near(Paths[2].Box, QRectF(51, 224, 10, 10)));
  const std::vector<PaintedShape> Markers = test::only(Shapes, PaintedShape::Ellipse);
  ASSERT_EQ(Markers.size(), 1u);
  // The marker is 9 wide and centred on the last point: 524.5 + 4.5 = 529 and 116.1 + 4.5 = 120.6.
  EXPECT_TRUE(test::near(Markers[0].Box, QRectF(524.5, 116.1, 9, 9)));
  const PaintedShape End = test::texts(Shapes)[8];
  // The end value is right-aligned, with its right edge 6 to the left of the last point.
  EXPECT_NEAR(End.Origin.x() + QFontMetricsF(End.Font).horizontalAdvance(End.String), 523, 0.01);
  EXPECT_TRUE(End.Font.bold());
  const PaintedShape* First = test::find_text(Shapes, QStringLiteral("2021"));
  EXPECT_NEAR(First->Origin.x() + QFontMetricsF(First->Font).horizontalAdvance(QStringLiteral("2021")) / 2, 51, 0.01);
}

TEST_F(ChartTest, LineChartEdgeCases) {
  // Two series: the second dashed in the neutral colour, each ends in a marker.
  std::vector<PaintedShape> Shapes = test::record(
      test::visual(QStringLiteral("line"), {{"a", "1", "2"}, {"b", "3", ""}}, {}, {"Us", "State"}), Theme);
  // A stroke has a pen and no brush, which separates it from the filled area and from the
  // swatches.
  std::vector<PaintedShape> Strokes =
      test::only(Shapes, PaintedShape::Path, [](const PaintedShape& S) { return S.Pen.style() != Qt::NoPen && S.Brush.style() == Qt::NoBrush; });
  ASSERT_EQ(Strokes.size(), 2u);
  EXPECT_EQ(Strokes[1].Pen.style(), Qt::DashLine);
  EXPECT_EQ(Strokes[1].Pen.color(), test::hex("#9aa6b8"));
  EXPECT_EQ(Strokes[1].Outline.elementAt(1).y, 15 + 176);  // the missing value sits on the baseline
  EXPECT_EQ(test::only(Shapes, PaintedShape::Ellipse).size(), 2u);

  // An empty table: a flat line from end to end of the baseline, still with its legend.
  Shapes = test::record(test::visual(QStringLiteral("line")), Theme);
  Strokes = test::only(Shapes, PaintedShape::Path, [](const PaintedShape& S) { return S.Brush.style() == Qt::NoBrush; });
  ASSERT_EQ(Strokes.size(), 1u);
  // A line needs two points, so the single placeholder value of 0 is drawn at both ends of the
  // plot.
  QPainterPath Flat(QPointF(51, 191));
  Flat.lineTo(529, 191);
  EXPECT_EQ(Strokes[0].Outline, Flat);
  EXPECT_TRUE(test::strings(Shapes).contains(QStringLiteral("Value")));
  EXPECT_EQ(LineRenderer().height(test::visual(QStringLiteral("line"), {}, QStringLiteral("T"))), 264);
}

// The slices of a donut drawing, as spans in sixteenths of a degree.
QList<int> spans(const std::vector<PaintedShape>& Shapes, const QRectF& Ring) {
  QList<int> Spans;
  // Qt counts angles from three o'clock, anticlockwise, in sixteenths of a degree. 1440 is 90
  // degrees, or twelve o'clock, and the negative spans run clockwise from there.
  long long Start = 1440;
  for (const PaintedShape& S : Shapes) {
    // Slices are outlined with a pen; other filled paths, such as the legend swatches, have none.
    if (S.Shape != PaintedShape::Path || S.Pen.style() == Qt::NoPen) continue;
    // Try the spans a slice can have, the way drawPie builds its path.
    for (int Span = 0; Span >= -5760; --Span) {
      QPainterPath Pie;
      Pie.moveTo(Ring.center());
      Pie.arcTo(Ring, Start / 16.0, Span / 16.0);
      Pie.closeSubpath();
      if (Pie == S.Outline) {
        Spans.append(Span);
        // The next slice begins where this one ended, so the shapes must come in painting order.
        Start += Span;
        break;
      }
      // No slice can have a span of 1, as spans are zero or negative, so an unmatched outline
      // shows up in the comparison instead of shortening the list.
      if (Span == -5760) Spans.append(1);  // no span matched
    }
  }
  return Spans;
}

TEST_F(ChartTest, DonutWorkedExample) {
  const std::vector<PaintedShape> Shapes =
      test::record(test::visual(QStringLiteral("donut"), {{"Staff", "50"}, {"Travel", "30"}, {"Training", "20"}}), Theme);
  const QRectF Ring(11, 5, 210, 210);
  // A full circle is 5760, so 50, 30 and 20 out of 100 take 2880, 1728 and 1152, which add up to
  // the circle again.
  EXPECT_EQ(spans(Shapes, Ring), (QList<int>{-2880, -1728, -1152}));
  const std::vector<PaintedShape> Hole = test::only(Shapes, PaintedShape::Ellipse);
  ASSERT_EQ(Hole.size(), 1u);
  // The ring has a radius of 105 around (116, 110), and the hole takes 0.6 of that, 63.
  EXPECT_TRUE(test::near(Hole[0].Box, QRectF(116 - 63, 110 - 63, 126, 126)));
  EXPECT_EQ(test::strings(Shapes), (QStringList{"100", "total", "Staff", "50  \u00b7  50%", "Travel", "30  \u00b7  30%",
                                                "Training", "20  \u00b7  20%"}));
  const std::vector<PaintedShape> Swatches =
      test::only(Shapes, PaintedShape::Path, [](const PaintedShape& S) { return S.Box.width() == 11; });
  ASSERT_EQ(Swatches.size(), 3u);
  // Legend rows are 24 apart.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(test::near(Swatches[I].Box, QRectF(251, 79 + 24 * I, 11, 11))) << I;
  EXPECT_EQ(Swatches[2].Brush.color(), test::hex("#f2a33a"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Staff"))->Origin.x(), 269);
  const PaintedShape* Amount = test::find_text(Shapes, QStringLiteral("50  \u00b7  50%"));
  // Amounts are right-aligned at 579, so their right edge is checked rather than the origin.
  EXPECT_NEAR(Amount->Origin.x() + QFontMetricsF(Amount->Font).horizontalAdvance(Amount->String), 579, 0.01);
}

// The budget of a proposal in dollars is totalled and listed in thousands and millions, the
// same budget in rupees in lakh.
TEST_F(ChartTest, ADonutWritesItsAmountsInTheUnitsOfItsCurrency) {
  const QList<QStringList> Rows{{"Staff", "57000"}, {"Activities", "93000"}};
  // Only the total differs between the two: 150,000 is past one lakh and becomes "1.5L", while
  // both parts are below a lakh and are written in thousands on either scale.
  const std::pair<const char*, QStringList> Cases[] = {
      {"USD", {"150k", "total", "Staff", "57k  \u00b7  38%", "Activities", "93k  \u00b7  62%"}},
      {"INR", {"1.5L", "total", "Staff", "57k  \u00b7  38%", "Activities", "93k  \u00b7  62%"}},
  };
  for (const auto& [Currency, Texts] : Cases) {
    VisualSpec Spec = test::visual(QStringLiteral("donut"), Rows);
    Spec.CurrencyCode = QString::fromLatin1(Currency);
    EXPECT_EQ(test::strings(test::record(Spec, Theme)), Texts) << Currency;
  }
  VisualSpec Large = test::visual(QStringLiteral("donut"), {{"Staff", "1200000"}, {"Travel", "300000"}});
  Large.CurrencyCode = QStringLiteral("USD");
  EXPECT_EQ(test::strings(test::record(Large, Theme)).first(), QStringLiteral("1.5M"));
}

// Span and percentage are rounded separately. One part in 8 is 12.5%, which goes to the even 12,
// and seven parts go from 87.5 to 88. One part in 11,520 would be half a unit of angle and rounds
// to 0, while the rest, 5759.5, rounds to 5760. Shares are not adjusted to reach 100: three equal
// parts show 33% each. A missing or negative amount counts as 0, and a comma in an amount is taken
// as a group separator.
TEST_F(ChartTest, DonutSpansAndSharesRoundHalfToEven) {
  const QRectF Ring(11, 5, 210, 210);
  const struct {
    QList<QStringList> Rows;
    QList<int> Spans;
    QStringList Legend;
  } Cases[] = {
      {{{"a", "1"}, {"b", "7"}}, {-720, -5040}, {"1  \u00b7  12%", "7  \u00b7  88%"}},
      {{{"a", "1"}, {"b", "11519"}}, {0, -5760}, {"1  \u00b7  0%", "11.5k  \u00b7  100%"}},
      {{{"a", "1"}, {"b", "1"}, {"c", "1"}}, {-1920, -1920, -1920}, {"1  \u00b7  33%", "1  \u00b7  33%", "1  \u00b7  33%"}},
      {{{"a"}, {"b", "-500"}, {"c", "1,200.50"}}, {0, 0, -5760}, {"0  \u00b7  0%", "0  \u00b7  0%", "1.2k  \u00b7  100%"}},
      {{}, {-5760}, {"1  \u00b7  100%"}},
  };
  for (const auto& C : Cases) {
    const std::vector<PaintedShape> Shapes = test::record(test::visual(QStringLiteral("donut"), C.Rows), Theme);
    EXPECT_EQ(spans(Shapes, Ring), C.Spans);
    QStringList Legend;
    for (const QString& S : test::strings(Shapes)) {
      // The middle dot occurs only in the legend amounts, so this drops the total, its caption and
      // the category names.
      if (S.contains(QChar(0xb7))) Legend.append(S);
    }
    EXPECT_EQ(Legend, C.Legend);
  }
  // An all-zero breakdown writes 0 in the hole; the placeholder writes its 1.
  EXPECT_EQ(test::strings(test::record(test::visual(QStringLiteral("donut"), {{"a", "0"}}), Theme)).first(), QStringLiteral("0"));
  EXPECT_EQ(test::strings(test::record(test::visual(QStringLiteral("donut")), Theme)).first(), QStringLiteral("1"));
  // An amount that is not finite would leave no meaningful share for any slice, so the drawing is
  // refused with an error.
  EXPECT_THROW(test::record(test::visual(QStringLiteral("donut"), {{"a", QString(400, QLatin1Char('9'))}}), Theme),
               VisualDataError);
}

TEST_F(ChartTest, DonutHeightGrowsFromTheEighthCategoryAndColoursCycleAfterEight) {
  QList<QStringList> Rows;
  for (int I = 0; I < 9; ++I) Rows.append({QStringLiteral("c%1").arg(I), QStringLiteral("1")});
  const auto Height = [](const QList<QStringList>& R, const QString& Title = {}) {
    return DonutRenderer().height(test::visual(QStringLiteral("donut"), R, Title));
  };
  // The heights fit 40 + 24 per category with a minimum of 220: seven would need 208 and stay at
  // 220, eight need 232 and nine 256. A title adds 24.
  EXPECT_EQ(Height({}), 220);
  EXPECT_EQ(Height({}, QStringLiteral("T")), 244);
  EXPECT_EQ(Height(Rows.mid(0, 7)), 220);
  EXPECT_EQ(Height(Rows.mid(0, 8)), 232);
  EXPECT_EQ(Height(Rows), 256);
  const std::vector<PaintedShape> Swatches = test::only(
      test::record(test::visual(QStringLiteral("donut"), Rows), Theme), PaintedShape::Path,
      [](const PaintedShape& S) { return S.Box.width() == 11; });
  ASSERT_EQ(Swatches.size(), 9u);
  // The ninth category takes the first colour again.
  EXPECT_EQ(Swatches[8].Brush.color(), Swatches[0].Brush.color());
  EXPECT_EQ(Swatches[5].Brush.color(), test::hex("#2f6fed").lighter(140));
  EXPECT_EQ(Swatches[7].Brush.color(), test::hex("#0d2a6b").lighter(160));

  const std::vector<PaintedShape> Long = test::record(
      test::visual(QStringLiteral("donut"), {{QStringLiteral("A category name far too long for the legend column"), "5"}}), Theme);
  // The first two texts are the total and its caption, so the category name is at index 2.
  EXPECT_TRUE(test::strings(Long)[2].endsWith(QChar(0x2026)));
}

}  // namespace
}  // namespace qz
