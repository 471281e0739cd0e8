#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <numbers>

#include "core/locale_service.h"
#include "core/theme.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "services/budget/document.h"
#include "support/budget_rows.h"
#include "widgets/paint_recorder.h"

namespace qz {
namespace {

using namespace test::budget_rows;
using test::PaintedShape;

struct SpanCase {
  const char* Name;
  double Total;
  std::vector<double> Amounts;
  std::vector<std::pair<double, double>> Spans;  // start and span of every slice, remainder last
  bool HasRemainder;
};

TEST(BudgetPieChart, SlicesAndTheGreyRemainder) {
  const SpanCase Cases[] = {
      {"remainder", 10000, {6000, 3000}, {{90, -216}, {-126, -108}, {-234, -36}}, true},
      {"no row amounts", 1000, {0}, {{90, -360}}, true},
      {"over-allocated", 1000, {700, 500}, {{90, -210}, {-120, -150}}, false},
      {"no total", 0, {300, 100}, {{90, -270}, {-180, -90}}, false},
      {"shortfall of 0.005", 100, {99.995}, {{90, -360}}, false},
      {"shortfall of 0.006", 100, {99.994}, {{90, -360 * 99.994 / 100}, {90 - 360 * 99.994 / 100, -360 * 0.006 / 100}}, true},
      {"nothing", 0, {}, {}, false},
  };
  for (const SpanCase& C : Cases) {
    BudgetLines Lines;
    for (double A : C.Amounts) Lines.push_back(row("Row", A));
    BudgetPieChart Chart;
    Chart.set_lines(Lines, money(C.Total), 25.0);
    const auto Spans = Chart.slice_spans();
    ASSERT_EQ(Spans.size(), C.Spans.size()) << C.Name;
    for (std::size_t I = 0; I < Spans.size(); ++I) {
      EXPECT_NEAR(Spans[I].StartDegrees, C.Spans[I].first, 1e-9) << C.Name << " " << I;
      EXPECT_NEAR(Spans[I].SpanDegrees, C.Spans[I].second, 1e-9) << C.Name << " " << I;
    }
    const BudgetLines Slices = Chart.all_slices();
    EXPECT_EQ(!Slices.empty() && Chart.is_unallocated(Slices.back()), C.HasRemainder) << C.Name;
    if (C.HasRemainder) {
      EXPECT_EQ(Slices.back()->Name, "Unallocated");
      EXPECT_EQ(Slices.back()->Percent, 25.0);
    }
  }
  BudgetPieChart Chart;
  EXPECT_FALSE(Chart.is_unallocated(nullptr));
  EXPECT_FALSE(Chart.is_unallocated(row("Unallocated", 1))) << "by identity, not by value";
}

TEST(BudgetPieChart, DescriptionRoundsHalfToEven) {
  BudgetPieChart Chart;
  Chart.set_lines({});
  EXPECT_EQ(Chart.accessibleDescription(), "No categories allocated yet");
  Chart.set_lines({row("Staff", 125, 12.5), row("Travel", 135, 13.5), row("Admin", 4, 0.4), row("Idle", 0, 0)},
                  money(1000), 73.6);
  EXPECT_EQ(Chart.accessibleDescription(), "Staff 12% · Travel 14% · Admin 0% · Unallocated 74%");
}

TEST(BudgetPieChart, GeometryAndHitTesting) {
  BudgetPieChart Chart;
  Chart.resize(600, 400);
  EXPECT_EQ(Chart.pie_rect(), QRectF(110, 10, 380, 380));
  Chart.resize(330, 331);
  EXPECT_EQ(Chart.pie_rect(), QRectF(10, 10.5, 310, 310));
  Chart.setMinimumSize(0, 0);
  Chart.resize(20, 100);
  EXPECT_TRUE(Chart.pie_rect().isEmpty());
  EXPECT_EQ(Chart.line_at({10, 50}), nullptr);

  Chart.resize(420, 420);  // centre (210, 210), radius 200
  const BudgetLinePtr A = row("A", 250, 25), B = row("B", 500, 50);
  Chart.set_lines({A, B}, money(1000), 25);
  const BudgetLinePtr Rest = Chart.all_slices().back();
  const struct {
    QPointF At;
    BudgetLinePtr Expected;
  } Cases[] = {
      {{210, 20}, A},           // straight above the centre: the first slice
      {{210, 10}, A},           // on the rim: inside
      {{210, 9}, nullptr},      // a pixel beyond
      {{400, 210}, B},          // three o'clock is 90 degrees clockwise: past A's 90
      {{210, 400}, B},          // six o'clock
      {{20, 210}, Rest},        // nine o'clock: the grey remainder
      {{209.9999, 20}, Rest},   // just before twelve on the left: the last slice
  };
  for (const auto& C : Cases) EXPECT_EQ(Chart.line_at(C.At), C.Expected) << C.At.x() << "," << C.At.y();
  // These spans add up to a hair under 360 degrees: a point just left of twelve o'clock is past
  // all of them and still belongs to the last slice.
  const BudgetLinePtr Last = row("C", 0.015);
  Chart.set_lines({row("A", 0.001), row("B", 0.001), Last});
  double Covered = 0;
  for (const auto& S : Chart.slice_spans()) Covered -= S.SpanDegrees;
  ASSERT_LT(Covered, 360.0);
  EXPECT_EQ(Chart.line_at({std::nextafter(210.0, 0.0), 20}), Last);
}

TEST(BudgetPieChart, HoverMovesTheSliceAndItsLabelOutward) {
  BudgetPieChart Chart;
  Chart.resize(420, 420);
  const BudgetLinePtr A = row("A", 500, 50), B = row("B", 500, 50);
  Chart.set_lines({A, B}, money(1000), 0);
  QMouseEvent Move(QEvent::MouseMove, QPointF(300, 210), QPointF(300, 210), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&Chart, &Move);
  ASSERT_EQ(Chart.hovered_line(), A);
  const auto Spans = Chart.slice_spans();
  // A spans twelve to six o'clock on the right: its middle is three o'clock.
  const auto Moved = Chart.label_centre(Spans[0], Spans.size(), 10);
  ASSERT_TRUE(Moved);
  EXPECT_NEAR(Moved->x(), 210 + 200 * 0.62 + 6, 1e-9);
  EXPECT_NEAR(Moved->y(), 210, 1e-9);
  const auto Still = Chart.label_centre(Spans[1], Spans.size(), 10);
  EXPECT_NEAR(Still->x(), 210 - 200 * 0.62, 1e-9);
  // A label too wide for its arc at 0.62 of the radius is left out.
  EXPECT_FALSE(Chart.label_centre({A, 90, -1}, 2, 200 * 0.62 * std::numbers::pi / 180 - 3.999));
  EXPECT_TRUE(Chart.label_centre({A, 90, -1}, 2, 200 * 0.62 * std::numbers::pi / 180 - 4.001));

  Chart.set_lines({A, B}, money(1000), 0);
  EXPECT_EQ(Chart.hovered_line(), A) << "a row passed again keeps its hover";
  Chart.set_lines({B}, money(1000), 50);
  EXPECT_EQ(Chart.hovered_line(), nullptr);
  Chart.set_lines({A}, money(500), 0);
  QApplication::sendEvent(&Chart, &Move);
  const auto Whole = Chart.slice_spans();
  ASSERT_EQ(Whole.size(), 1u);
  EXPECT_EQ(Chart.label_centre(Whole[0], 1, 500), QPointF(210, 210)) << "a lone slice: centred, never moved";
  QEvent Leave(QEvent::Leave);
  QApplication::sendEvent(&Chart, &Leave);
  EXPECT_EQ(Chart.hovered_line(), nullptr);
  EXPECT_EQ(Chart.hover_text(*A), "A · 50.0% · " + LocaleService::instance().format_currency(500));
}

std::vector<PaintedShape> pies(const std::vector<PaintedShape>& Shapes, std::vector<PaintedShape>* Labels = nullptr) {
  std::vector<PaintedShape> Out;
  for (const PaintedShape& S : Shapes)
    if (S.Shape == PaintedShape::Path) {
      // Slices are drawn with the surface pen; labels with no pen or the dark halo.
      if (S.Pen.style() != Qt::NoPen && S.Pen.color() == QColor(ThemeManager::color("surface")))
        Out.push_back(S);
      else if (Labels)
        Labels->push_back(S);
    }
  return Out;
}

TEST(BudgetPieChart, PaintsSlicesInTheirRowsColoursAndTheGreyRemainderLabel) {
  BudgetPieChart Chart;
  Chart.resize(400, 400);
  QString Text;
  EXPECT_TRUE(pies(test::record_painting(Chart, &Text)).empty());
  EXPECT_EQ(Text, "No allocation yet");

  // A zero row keeps its place: the slices take the colours of places 0 and 2.
  Chart.set_lines({row("Staff", 500, 50), row("Idle", 0, 0), row("Travel", 300, 30)}, money(1000), 20);
  std::vector<PaintedShape> Labels;
  const auto Slices = pies(test::record_painting(Chart), &Labels);
  ASSERT_EQ(Slices.size(), 3u);
  EXPECT_EQ(Slices[0].Brush.color(), QColor(budget_document::slice_color_for(0)));
  EXPECT_EQ(Slices[1].Brush.color(), QColor(budget_document::slice_color_for(2)));
  EXPECT_EQ(Slices[2].Brush.color(), QColor("#dcdcdc"));
  // Two strokes and fills for the rows' labels, one plain fill for the remainder's.
  ASSERT_EQ(Labels.size(), 5u);
  EXPECT_EQ(Labels[0].Pen.color(), QColor(0, 0, 0, 140));
  EXPECT_EQ(Labels[0].Pen.widthF(), 2.0);
  EXPECT_EQ(Labels[1].Brush.color(), QColor(ThemeManager::color("on_accent")));
  EXPECT_EQ(Labels[4].Brush.color(), QColor("#555555"));
  EXPECT_EQ(Labels[4].Pen.style(), Qt::NoPen);
}

}  // namespace
}  // namespace qz
