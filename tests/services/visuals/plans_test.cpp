/*
 * Checks the drawings of plans: month bars, chains of boxes with arrows, and milestones on a line.
 * A typical test builds a spec from rows of strings, draws it through test::record and compares
 * the recorded shapes with positions worked out by hand. The type of a shape tells its role: in
 * the month plan paths are bars and rectangles are shaded months, while in chains paths are boxes
 * and lines are arrow strokes. Shapes are picked by index, so a change in painting order fails
 * here even if the picture looks the same.
 */
#include "services/visuals/fixture.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace qz {
namespace {

using namespace document_visuals::detail;
using test::PaintedShape;

// The filters name recorded shapes by their role in the month plan. The theme is built anew for
// each test, as the fixture object is.
class PlanTest : public ::testing::Test {
 protected:
  std::vector<PaintedShape> bars(const std::vector<PaintedShape>& Shapes) const {
    return test::only(Shapes, PaintedShape::Path);
  }
  std::vector<PaintedShape> stripes(const std::vector<PaintedShape>& Shapes) const {
    return test::only(Shapes, PaintedShape::Rect);
  }
  // Month labels are recognised by their capital M, which is why the single row is named with a
  // small letter. The plan runs from month 1 to End.
  QStringList gantt_labels(const QString& End) const {
    QStringList Labels;
    for (const QString& S : test::strings(test::record(test::visual(QStringLiteral("gantt"), {{"a", "1", End}}), Theme))) {
      if (S.startsWith(QLatin1Char('M'))) Labels.append(S);
    }
    return Labels;
  }

  ThemeDefinition Theme = test::dejavu_theme();
};

TEST_F(PlanTest, WorkPlanWorkedExample) {
  const VisualSpec Spec = test::visual(QStringLiteral("gantt"), {{"Survey", "1", "2"}, {"Train", "2", "3"}, {"Build", "3", "11"}});
  // The height is 34 fixed pixels plus 24 per row: 34 + 3 x 24 = 106. A plan without rows is sized
  // like one with a single row, 58.
  EXPECT_EQ(GanttRenderer().height(Spec), 106);
  const std::vector<PaintedShape> Shapes = test::record(Spec, Theme);
  // Month labels are painted before row names. Eleven months are too many to label each one, so
  // every second is named.
  EXPECT_EQ(test::strings(Shapes),
            (QStringList{"M1", "M3", "M5", "M7", "M9", "M11", "Survey", "Train", "Build"}));
  // Row names take 190 pixels on the left, so months share 578 - 190 = 388 from x 191 on. The
  // latest end month, 11, sets the number of columns.
  const double Column = 388.0 / 11;
  const std::vector<PaintedShape> Stripes = stripes(Shapes);
  ASSERT_EQ(Stripes.size(), 6u);
  // Odd months are shaded, so stripes stand two columns apart. They start below the 24 pixels that
  // hold the month labels.
  for (int I = 0; I < 6; ++I) EXPECT_TRUE(test::near(Stripes[I].Box, QRectF(191 + 2 * I * Column, 25, Column, 80))) << I;
  EXPECT_NEAR(Stripes[0].Color.alphaF(), 0.05, 0.003);
  const std::vector<PaintedShape> Bars = bars(Shapes);
  ASSERT_EQ(Bars.size(), 3u);
  // A bar covers its first and its last month, less 2 pixels at each side: months 1 to 2 give 2 x
  // 35.273 - 4 = 66.545. Rows are 24 apart, hence y 31, 55 and 79.
  EXPECT_TRUE(test::near(Bars[0].Box, QRectF(193, 31, 66.545, 12), 0.01));
  EXPECT_TRUE(test::near(Bars[1].Box, QRectF(228.273, 55, 66.545, 12), 0.01));
  EXPECT_TRUE(test::near(Bars[2].Box, QRectF(263.545, 79, 313.455, 12), 0.01));
  EXPECT_EQ(Bars[1].Brush.color().alphaF(), 1.0);
  // Bars longer than three months are drawn at 75% opacity. Build covers nine; 4 to 6 and 4 to 7
  // test the limit in the next test.
  EXPECT_NEAR(Bars[2].Brush.color().alphaF(), 0.75, 0.003);
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Train"))->Origin.x(), 1);
  const PaintedShape* M3 = test::find_text(Shapes, QStringLiteral("M3"));
  // Month 3 lies between 2 and 3 columns from the left edge, so its label is centred at 2.5.
  EXPECT_NEAR(M3->Origin.x() + QFontMetricsF(M3->Font).horizontalAdvance(QStringLiteral("M3")) / 2, 191 + 2.5 * Column, 0.01);
}

TEST_F(PlanTest, WorkPlanMonthsAreReadLeniently) {
  const auto Bar = [&](const QStringList& Row) { return bars(test::record(test::visual(QStringLiteral("gantt"), {Row}), Theme)).at(0).Box; };
  // A plan has at least six columns, so all the short plans here share one scale.
  const double Column = 388.0 / 6;
  const auto Months = [&](double Start, double End) {
    return QRectF(191 + (Start - 1) * Column + 2, 31, (End - Start + 1) * Column - 4, 12);
  };
  EXPECT_TRUE(test::near(Bar({"Only a name"}), Months(1, 1)));
  // An end before the start is raised to the start, so 5 to 2 covers month 5 alone. A missing end
  // is treated the same way.
  EXPECT_TRUE(test::near(Bar({"a", "5", "2"}), Months(5, 5)));
  EXPECT_TRUE(test::near(Bar({"a", "0"}), Months(1, 1)));
  // A start below 1 or without a number becomes month 1, while the end is kept.
  EXPECT_TRUE(test::near(Bar({"a", "-3", "2"}), Months(1, 2)));
  EXPECT_TRUE(test::near(Bar({"a", "soon", "2"}), Months(1, 2)));
  // Fractions are cut and not rounded, so 2.9 means month 2.
  EXPECT_TRUE(test::near(Bar({"a", "2.9", "3"}), Months(2, 3)));
  EXPECT_TRUE(test::near(Bar({"a", "Month 4", "Month 6"}), Months(4, 6)));

  // A blank name drops the row together with its months: the bar that is still drawn stands at
  // month 1, not at 3 to 4.
  const std::vector<PaintedShape> Empty = test::record(test::visual(QStringLiteral("gantt"), {{" ", "3", "4"}}), Theme);
  EXPECT_EQ(test::strings(Empty), (QStringList{"M1", "M2", "M3", "M4", "M5", "M6"}));
  EXPECT_TRUE(test::near(bars(Empty).at(0).Box, Months(1, 1)));
  EXPECT_EQ(GanttRenderer().height(test::visual(QStringLiteral("gantt"))), 58);
  EXPECT_EQ(GanttRenderer().height(test::visual(QStringLiteral("gantt"), {}, QStringLiteral("Plan"))), 82);

  EXPECT_EQ(bars(test::record(test::visual(QStringLiteral("gantt"), {{"a", "4", "6"}}), Theme))[0].Brush.color().alphaF(), 1.0);
  EXPECT_NEAR(bars(test::record(test::visual(QStringLiteral("gantt"), {{"a", "4", "7"}}), Theme))[0].Brush.color().alphaF(), 0.75,
              0.003);
}

TEST_F(PlanTest, WorkPlanMonthLabelsThinOutWithLongerPlans) {
  // The label step grows with the plan: 1 up to 8 months, 2 up to 16, 3 up to 36, then 6. The ends
  // chosen lie on both sides of each limit; 17 months, for example, give M1, M4, M7, M10, M13 and
  // M16.
  EXPECT_EQ(gantt_labels(QStringLiteral("8")).size(), 8);
  EXPECT_EQ(gantt_labels(QStringLiteral("9")), (QStringList{"M1", "M3", "M5", "M7", "M9"}));
  EXPECT_EQ(gantt_labels(QStringLiteral("16")).size(), 8);
  EXPECT_EQ(gantt_labels(QStringLiteral("17")).size(), 6);
  EXPECT_EQ(gantt_labels(QStringLiteral("36")).size(), 12);
  EXPECT_EQ(gantt_labels(QStringLiteral("37")), (QStringList{"M1", "M7", "M13", "M19", "M25", "M31", "M37"}));
  // Six labels appear for an end at month 5 because of the six-column minimum.
  EXPECT_EQ(gantt_labels(QStringLiteral("5")).size(), 6);
  const std::vector<PaintedShape> Forty = test::record(test::visual(QStringLiteral("gantt"), {{"a", "1", "40"}}), Theme);
  // Columns simply get narrower as months are added: 388 / 40 = 9.7.
  EXPECT_NEAR(stripes(Forty)[0].Box.width(), 9.7, 1e-9);
}

// A date typed as one long number must not keep the drawing busy for millions of columns.
TEST_F(PlanTest, WorkPlanShowsAtMostSixHundredMonthsAndCutsLongerBars) {
  const std::vector<PaintedShape> Shapes = test::record(
      test::visual(QStringLiteral("gantt"), {{"a", "590", "20250101"}, {"b", "700", "800"}, {"c", "1", "2"}}), Theme);
  // Half of the 600 columns are shaded.
  EXPECT_EQ(stripes(Shapes).size(), 300u);
  const std::vector<PaintedShape> Bars = bars(Shapes);
  ASSERT_EQ(Bars.size(), 2u);  // the bar that starts after month 600 is not drawn
  // The long bar is cut at month 600, so it ends at the chart's right edge less the usual 2
  // pixels.
  EXPECT_NEAR(Bars[0].Box.right(), 191 + 388 - 2, 1e-9);
  // 400 nines overflow a double to infinity. That is reported as an error and not cut to 600 like
  // a merely large number.
  EXPECT_THROW(test::record(test::visual(QStringLiteral("gantt"), {{"a", "1", QString(400, QLatin1Char('9'))}}), Theme),
               VisualDataError);
}

TEST_F(PlanTest, ChainBoxesShareTheWidthAndArrowsStandInTheGaps) {
  QList<QStringList> Seven;
  // One row more than the six that a chain shows, so Stage 6 must be missing from the texts.
  for (int I = 0; I < 7; ++I) Seven.append({QStringLiteral("Stage %1").arg(I), QStringLiteral("d")});
  std::vector<PaintedShape> Shapes = test::record(test::visual(QStringLiteral("results_chain"), Seven), Theme);
  std::vector<PaintedShape> Boxes = test::only(Shapes, PaintedShape::Path);
  ASSERT_EQ(Boxes.size(), 6u);
  // Five gaps of 16 pixels leave (578 - 5 x 16) / 6 = 83 for each box, and boxes start 99 apart.
  for (int I = 0; I < 6; ++I) EXPECT_TRUE(test::near(Boxes[I].Box, QRectF(1 + I * 99, 1, 83, 126))) << I;
  EXPECT_EQ(Boxes[4].Brush.color(), test::hex("#0d2a6b"));
  EXPECT_EQ(Boxes[5].Brush.color(), test::hex("#0d2a6b"));
  EXPECT_FALSE(test::strings(Shapes).contains(QStringLiteral("Stage 6")));
  const std::vector<PaintedShape> Lines = test::only(Shapes, PaintedShape::Line);
  // An arrow is three strokes, a shaft and two for the head, so five gaps give 15. The first gap
  // runs from 84 to 100 and its shaft from 87 to 97, at half the box height: 1 + 63 = 64.
  ASSERT_EQ(Lines.size(), 15u);
  EXPECT_EQ(Lines[0].Box, QRectF(QPointF(87, 64), QPointF(97, 64)));
  EXPECT_EQ(Lines[1].Box, QRectF(QPointF(97, 64), QPointF(92, 60)));
  EXPECT_EQ(Lines[2].Box, QRectF(QPointF(97, 64), QPointF(92, 68)));
  EXPECT_EQ(Lines[0].Pen.widthF(), 2);
  EXPECT_EQ(Lines[0].Color, test::hex("#2f6fed"));

  // A heading of spaces drops its row; one box, no arrow, heading and no description.
  Shapes = test::record(test::visual(QStringLiteral("process"), {{"   ", "text"}, {"Only", ""}}), Theme);
  Boxes = test::only(Shapes, PaintedShape::Path);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(test::near(Boxes[0].Box, QRectF(1, 1, 578, 126)));
  EXPECT_TRUE(test::only(Shapes, PaintedShape::Line).empty());
  // Boxes are numbered after blank rows are dropped, so the second input row gets number 1.
  EXPECT_EQ(test::strings(Shapes), (QStringList{"1", "Only"}));

  // Rows with a heading alone are accepted. Two boxes share (578 - 16) / 2 = 281 each.
  EXPECT_EQ(test::only(test::record(test::visual(QStringLiteral("results_chain"), {{"a"}, {"b"}}), Theme), PaintedShape::Path)[1].Box.width(),
            281);
  EXPECT_EQ(ChainRenderer().height(test::visual(QStringLiteral("process"))), 128);
  EXPECT_EQ(ResultsChainRenderer().height(test::visual(QStringLiteral("process"), {}, QStringLiteral("T"))), 152);
  // ChainRenderer itself has no ramp to give. The call is reported as std::logic_error, apart from
  // the VisualDataError used for bad data.
  EXPECT_THROW(ChainRenderer().fills(Theme, 2), std::logic_error);
}

TEST_F(PlanTest, ResultsChainRampAndTextColourByLightness) {
  const auto Fills = [&](int Count) {
    QStringList Names;
    for (const QColor& C : ResultsChainRenderer().fills(Theme, Count)) Names.append(C.name());
    return Names;
  };
  const QColor Accent = test::hex("#2f6fed"), Soft = test::hex("#9db8f7");
  // The ramp is aligned to its dark end: one box takes the last step, three boxes the last three,
  // and a sixth box repeats the fifth step.
  EXPECT_EQ(Fills(1), QStringList{"#0d2a6b"});
  EXPECT_EQ(Fills(3), (QStringList{Accent.lighter(120).name(), "#2f6fed", "#0d2a6b"}));
  EXPECT_EQ(Fills(5), (QStringList{"#9db8f7", Soft.darker(110).name(), Accent.lighter(120).name(), "#2f6fed", "#0d2a6b"}));
  EXPECT_EQ(Fills(6).mid(4), (QStringList{"#0d2a6b", "#0d2a6b"}));

  const std::vector<PaintedShape> Shapes =
      test::record(test::visual(QStringLiteral("results_chain"), {{"Inputs", "money"}, {"Outputs", "wells"}}), Theme);
  // Text colour depends on the lightness of the box. #0d2a6b has (13 + 107) / 510, about 0.24, and
  // gets white text, while the lighter first box keeps dark ink. Heading and description switch
  // together.
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Inputs"))->Color, test::hex("#1f2733"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("money"))->Color, test::hex("#1f2733"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Outputs"))->Color, test::hex("#ffffff"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("wells"))->Color, test::hex("#ffffff"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Outputs"))->Font.pixelSize(), 13);
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("wells"))->Font.pixelSize(), 10);
}

TEST_F(PlanTest, ProcessNumbersItsBoxesAndKeepsInkOnAnyTint) {
  ThemeDefinition Formal = Theme;
  // Only the palette is replaced, so fonts and ink colour remain those of the default theme.
  Formal.VisualPalette = proposal::lookup_theme(QStringLiteral("Formal Tender")).VisualPalette;
  const std::vector<PaintedShape> Shapes = test::record(
      test::visual(QStringLiteral("process"), {{"Ask", "a"}, {"Plan", "b"}, {"Do", "c"}, {"Check", "d"}}), Formal);
  const QColor Tint = test::hex("#22303f").lighter(185);
  // This guards the premise of the test: the tint has a lightness of about 0.35, and with a light
  // tint the ink checks below would prove nothing. Unlike the results chain, process boxes do not
  // switch to white text.
  EXPECT_LT(Tint.lightnessF(), 0.55);
  for (const PaintedShape& Box : test::only(Shapes, PaintedShape::Path)) EXPECT_EQ(Box.Brush.color(), Tint);
  EXPECT_EQ(test::strings(Shapes), (QStringList{"1", "Ask", "a", "2", "Plan", "b", "3", "Do", "c", "4", "Check", "d"}));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("2"))->Color, test::hex("#ffffff"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Plan"))->Color, test::hex("#1f2733"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("b"))->Color, test::hex("#1f2733"));
  const std::vector<PaintedShape> Circles = test::only(Shapes, PaintedShape::Ellipse);
  ASSERT_EQ(Circles.size(), 4u);
  EXPECT_TRUE(test::near(Circles[0].Box, QRectF(9, 9, 22, 22)));
  // The number circle ends at 9 + 22 = 31, so the heading keeps at least 6 pixels of distance from
  // it.
  EXPECT_GE(test::find_text(Shapes, QStringLiteral("Ask"))->Origin.x(), 37);
}

TEST_F(PlanTest, MilestonesStandInEqualColumnsUnderTheLine) {
  // The years are out of order and the last row has no description. The texts below follow row
  // order, so nothing is sorted.
  const VisualSpec Spec = test::visual(QStringLiteral("milestones"), {{"2024", "Later"}, {"2019", "Founded"}, {"2021"}});
  EXPECT_EQ(MilestonesRenderer().height(Spec), 112);
  const std::vector<PaintedShape> Shapes = test::record(Spec, Theme);
  const std::vector<PaintedShape> Lines = test::only(Shapes, PaintedShape::Line);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].Box, QRectF(QPointF(1, 21), QPointF(579, 21)));
  EXPECT_EQ(Lines[0].Pen.widthF(), 3);
  const std::vector<PaintedShape> Dots = test::only(Shapes, PaintedShape::Ellipse);
  ASSERT_EQ(Dots.size(), 3u);
  // Columns are 578 / 3 = 192.67 wide. A dot has radius 6 and its centre 8 pixels into the column,
  // on the line at y 21, so the first box starts at 1 + 8 - 6 = 3.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(test::near(Dots[I].Box, QRectF(1 + 8 + I * 578.0 / 3 - 6, 15, 12, 12))) << I;
  EXPECT_EQ(test::strings(Shapes), (QStringList{"2024", "Later", "2019", "Founded", "2021"}));
  const PaintedShape* Year = test::find_text(Shapes, QStringLiteral("2019"));
  EXPECT_NEAR(Year->Origin.x(), 1 + 578.0 / 3, 0.02);  // text positions snap to 1/64 px
  // Baselines depend on font metrics, so the year is only held to its band between 31 and 53, with
  // the description below it.
  EXPECT_GT(Year->Origin.y(), 31);
  EXPECT_LT(Year->Origin.y(), 53);
  EXPECT_EQ(Year->Color, test::hex("#2f6fed").darker(120));
  EXPECT_GT(test::find_text(Shapes, QStringLiteral("Founded"))->Origin.y(), 55);

  QList<QStringList> Seven;
  for (int I = 0; I < 7; ++I) Seven.append({QString::number(2010 + I)});
  // The row with a blank year is dropped before the cut to six; cutting first would leave five
  // dots. 2016 is then the seventh year and is left out.
  Seven.insert(2, {QStringLiteral("  "), QStringLiteral("not drawn")});
  const std::vector<PaintedShape> Six = test::record(test::visual(QStringLiteral("milestones"), Seven, QStringLiteral("History")), Theme);
  EXPECT_EQ(test::only(Six, PaintedShape::Ellipse).size(), 6u);
  EXPECT_FALSE(test::strings(Six).contains(QStringLiteral("2016")));
  EXPECT_FALSE(test::strings(Six).contains(QStringLiteral("not drawn")));
  // The title row moves the line from 21 to 45.
  EXPECT_EQ(test::only(Six, PaintedShape::Line)[0].Box.top(), 45);
  // A title of one space still takes its row: 112 + 24 = 136.
  EXPECT_EQ(MilestonesRenderer().height(test::visual(QStringLiteral("milestones"), {}, QStringLiteral(" "))), 136);
  const std::vector<PaintedShape> None = test::record(test::visual(QStringLiteral("milestones")), Theme);
  // Without rows one dot is still drawn in the first column, with no text.
  EXPECT_TRUE(test::near(test::only(None, PaintedShape::Ellipse)[0].Box, QRectF(3, 15, 12, 12)));
  EXPECT_TRUE(test::texts(None).empty());
}

}  // namespace
}  // namespace qz
