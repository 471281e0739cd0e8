/*
 * Draws the budget as a pie with a hover effect, tooltips and labels. set_lines stores the lines
 * that hold money and adds a slice for what is left unallocated; slice_spans turns these into
 * angles on demand, and painting, labelling and hit testing all read the same spans, so they agree
 * on where a slice lies. Pointer moves update hovered_line_, which shifts one slice outwards on
 * the next paint. Slices are matched by line pointer, not by name or amount.
 */
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>
#include <numbers>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "services/budget/document.h"
#include "utils/numbers.h"

namespace qz {

using namespace budget_dialog;

namespace {

double radians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

}  // namespace

BudgetPieChart::BudgetPieChart(QWidget* Parent) : QWidget(Parent) {
  setMinimumSize(budget_document::CHART_SIZE_PX, budget_document::CHART_SIZE_PX);
  // Without tracking, Qt reports moves only while a button is held, and hovering would do nothing.
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("Budget allocation chart"));
}

// Lines without a positive amount get no slice, but each kept line remembers its index in Lines.
// Amounts of 500, 0 and 300 give two slices with colour positions 0 and 2, so a line at zero does
// not shift the colours after it.
void BudgetPieChart::set_lines(const BudgetLines& Lines, Money TotalAmount, double UnallocatedPercent) {
  lines_.clear();
  Money Allocated;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (Lines[I]->Amount <= Money{}) continue;
    lines_.push_back({Lines[I], int(I)});
    Allocated += Lines[I]->Amount;
  }
  const Money Remainder = TotalAmount - Allocated;
  unallocated_line_.reset();
  // With a total of 1,000 and 800 allocated, a slice of 200 is added. A remainder within the
  // epsilon is taken as rounding, and a negative one, from an over-allocated budget, adds no
  // slice.
  if (TotalAmount > Money{} && Remainder > budget::AMOUNT_EPSILON) {
    ProposalBudgetLine Rest;
    Rest.Name = QString::fromUtf8(budget_document::UNALLOCATED_SLICE_NAME);
    Rest.Amount = Remainder;
    Rest.Percent = UnallocatedPercent;
    unallocated_line_ = make_line(Rest);
  }
  // A hovered line that lost its slice must not stay hovered. This also drops a hover on the
  // unallocated slice, which is not in lines_ and is made anew on each call.
  if (hovered_line_ &&
      std::none_of(lines_.begin(), lines_.end(), [&](const Slice& S) { return S.Line == hovered_line_; }))
    hovered_line_.reset();
  setAccessibleDescription(describe());
  update();
}

bool BudgetPieChart::is_unallocated(const BudgetLinePtr& Line) const {
  return Line && unallocated_line_ && Line == unallocated_line_;
}

BudgetLines BudgetPieChart::all_slices() const {
  BudgetLines Out;
  for (const Slice& S : lines_) Out.push_back(S.Line);
  if (unallocated_line_) Out.push_back(unallocated_line_);
  return Out;
}

QString BudgetPieChart::describe() const {
  const BudgetLines Slices = all_slices();
  if (Slices.empty()) return QStringLiteral("No categories allocated yet");
  QStringList Parts;
  for (const BudgetLinePtr& Line : Slices)
    Parts << Line->Name + u' ' + numbers::format_fixed(Line->Percent, 0) + u'%';
  return Parts.join(QStringLiteral(" · "));
}

// The largest centred square that fits after the margin, or an empty rectangle when the widget is
// too small; line_at and paint both stop on an empty one.
QRectF BudgetPieChart::pie_rect() const {
  const int Side = std::min(width(), height()) - PIE_MARGIN_PX;
  if (Side <= 0) return {};
  return QRectF((width() - Side) / 2.0, (height() - Side) / 2.0, Side, Side);
}

// Qt measures angles anticlockwise from three o'clock, so starting at 90 with negative spans runs
// clockwise from the top. Amounts of 750 and 250 give spans of -270 from 90 and -90 from -180.
// Shares are taken of the slices' own sum rather than the budget total, so the pie closes even
// when more than the total is allocated.
std::vector<BudgetPieChart::Span> BudgetPieChart::slice_spans() const {
  const BudgetLines Slices = all_slices();
  Money Total;
  for (const BudgetLinePtr& Line : Slices) Total += Line->Amount;
  std::vector<Span> Out;
  if (Total <= Money{}) return Out;
  double Start = 90.0;
  for (const BudgetLinePtr& Line : Slices) {
    const double SpanDegrees = (-360.0 * Line->Amount.to_double()) / Total.to_double();
    Out.push_back({Line, Start, SpanDegrees});
    Start += SpanDegrees;
  }
  return Out;
}

// Null means the point is outside the circle or there are no slices. Dy is flipped because widget
// y grows downwards while the angles assume it grows upwards.
BudgetLinePtr BudgetPieChart::line_at(const QPointF& Point) const {
  const QRectF Rect = pie_rect();
  if (Rect.isEmpty()) return nullptr;
  const double Dx = Point.x() - Rect.center().x();
  const double Dy = Rect.center().y() - Point.y();
  if (std::hypot(Dx, Dy) > Rect.width() / 2.0) return nullptr;
  const double Angle = std::atan2(Dy, Dx) * 180.0 / std::numbers::pi;
  // Converts to degrees clockwise from the top, the direction the spans run in. A point straight
  // left has angle 180, giving -90; fmod keeps the sign, so the next line lifts it to 270.
  double Clockwise = std::fmod(90.0 - Angle, 360.0);
  if (Clockwise < 0) Clockwise += 360.0;
  double Covered = 0;
  const std::vector<Span> Spans = slice_spans();
  for (const Span& S : Spans) {
    Covered += -S.SpanDegrees;
    if (Clockwise < Covered) return S.Line;
  }
  // The float sum of the spans can fall a hair short of the full circle.
  const BudgetLines Slices = all_slices();
  return Spans.empty() || Slices.empty() ? nullptr : Slices.back();
}

QString BudgetPieChart::hover_text(const ProposalBudgetLine& Line) const {
  return Line.Name + QStringLiteral(" · ") + percent_text(Line.Percent) + QStringLiteral("% · ") +
         LocaleService::instance().format_currency(Line.Amount.to_double());
}

// Moves the hovered slice along its middle angle, with the sine negated for downward y. A lone
// slice stays put, as it has nothing to separate from. line_at ignores this shift, so the slice
// cannot slide out from under the pointer.
QPointF BudgetPieChart::hover_offset(const Span& Slice, std::size_t SpanCount) const {
  if (!hovered_line_ || Slice.Line != hovered_line_ || SpanCount <= 1) return {};
  const double Mid = radians(Slice.StartDegrees + Slice.SpanDegrees / 2.0);
  return {PIE_HOVER_OFFSET_PX * std::cos(Mid), -PIE_HOVER_OFFSET_PX * std::sin(Mid)};
}

std::optional<QPointF> BudgetPieChart::label_centre(const Span& Slice, std::size_t SpanCount, double TextWidth) const {
  const QRectF Rect = pie_rect();
  const double LabelRadius = Rect.width() / 2.0 * PIE_LABEL_RADIUS_RATIO;
  const double Sweep = std::abs(Slice.SpanDegrees);
  // A label is dropped when the arc at its radius is shorter than the text plus 4 pixels. At a
  // label radius of 100, a 36 degree slice has an arc of about 62.8: a 50 pixel text fits, a 60
  // pixel one does not. A full circle skips the test and takes its label in the centre.
  if (Sweep < 360.0 && LabelRadius * radians(Sweep) < TextWidth + 4) return std::nullopt;
  QPointF Centre = Rect.center();
  if (Sweep < 360.0) {
    const double Mid = radians(Slice.StartDegrees + Slice.SpanDegrees / 2.0);
    Centre += QPointF(LabelRadius * std::cos(Mid), -LabelRadius * std::sin(Mid));
  }
  return Centre + hover_offset(Slice, SpanCount);
}

QString BudgetPieChart::slice_color(const BudgetLinePtr& Line) const {
  if (is_unallocated(Line)) return QString::fromUtf8(budget_document::UNALLOCATED_SLICE_COLOR);
  for (const Slice& S : lines_)
    if (S.Line == Line) return budget_document::slice_color_for(S.ColorPosition);
  return budget_document::slice_color_for(0);
}

// Repaints only when the hovered slice changes, while the tooltip is renewed on every move so that
// it follows the pointer.
void BudgetPieChart::mouseMoveEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("budget pie pointer move"), [&] {
    const BudgetLinePtr Line = line_at(Event->position());
    if (Line != hovered_line_) {
      hovered_line_ = Line;
      update();
    }
    if (!Line)
      QToolTip::hideText();
    else
      QToolTip::showText(Event->globalPosition().toPoint(), hover_text(*Line), this);
  });
  QWidget::mouseMoveEvent(Event);
}

void BudgetPieChart::leaveEvent(QEvent* Event) {
  guarded(QStringLiteral("budget pie leave"), [&] {
    if (hovered_line_) {
      hovered_line_.reset();
      update();
    }
    QToolTip::hideText();
  });
  QWidget::leaveEvent(Event);
}

// The painter is created outside the guarded call and ended after it, so drawing on the widget is
// closed here and not inside paint.
void BudgetPieChart::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  guarded(QStringLiteral("budget pie paint"), [&] { paint(Painter); });
  Painter.end();
}

void BudgetPieChart::paint(QPainter& Painter) {
  Painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF Rect = pie_rect();
  if (Rect.isEmpty()) return;
  const std::vector<Span> Spans = slice_spans();
  if (Spans.empty()) {
    Painter.setPen(QColor(widgets_common::PALETTE().at(QStringLiteral("muted"))));
    Painter.drawText(Rect, Qt::AlignCenter, QStringLiteral("No allocation yet"));
    return;
  }
  const QColor Surface(ThemeManager::color(QStringLiteral("surface")));
  for (const Span& S : Spans) {
    const QRectF SliceRect = Rect.translated(hover_offset(S, Spans.size()));
    Painter.setBrush(QColor(slice_color(S.Line)));
    Painter.setPen(Surface);
    // drawPie takes sixteenths of a degree: a start of 90 becomes 1440 and a span of -270 becomes
    // -4320.
    Painter.drawPie(SliceRect, int(numbers::round_to_int(S.StartDegrees * 16)),
                    int(numbers::round_to_int(S.SpanDegrees * 16)));
  }
  // Labels come after all the slices; drawn slice by slice, a later slice could cover an earlier
  // label.
  paint_labels(Painter, Rect, Spans);
}

void BudgetPieChart::paint_labels(QPainter& Painter, const QRectF& Rect, const std::vector<Span>& Spans) {
  Q_UNUSED(Rect);
  QFont LabelFont = font();
  LabelFont.setPixelSize(font_manager::FONTS().at(QStringLiteral("small")));
  LabelFont.setBold(true);
  const QFontMetricsF Metrics(LabelFont);
  const QColor OnAccent(ThemeManager::color(QStringLiteral("on_accent")));
  for (const Span& S : Spans) {
    const QString Text = percent_text(S.Line->Percent) + u'%';
    const double TextWidth = Metrics.horizontalAdvance(Text);
    const std::optional<QPointF> Centre = label_centre(S, Spans.size(), TextWidth);
    if (!Centre) continue;
    // Text is placed by its left end and baseline, so the centre is converted. With an ascent of
    // 12 and a descent of 4 the baseline sits 4 pixels below the centre.
    const QPointF Baseline(Centre->x() - TextWidth / 2.0, Centre->y() + (Metrics.ascent() - Metrics.descent()) / 2.0);
    QPainterPath Path;
    Path.addText(Baseline, LabelFont, Text);
    if (is_unallocated(S.Line)) {
      Painter.setPen(Qt::NoPen);
      Painter.setBrush(QColor(QString::fromUtf8(budget_document::UNALLOCATED_LABEL_COLOR)));
      Painter.drawPath(Path);
      continue;
    }
    // The dark outline goes first and the fill over it, so the fill hides the inner half of the
    // stroke and the letters keep their full shape.
    Painter.setPen(QPen(QColor(0, 0, 0, 140), 2.0));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawPath(Path);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(OnAccent);
    Painter.drawPath(Path);
  }
}

}  // namespace qz
