// Plans and sequences: the work plan, the results chain and process steps, the milestones line.

#include "services/visuals/detail.h"

#include "models/proposal.h"

#include <algorithm>
#include <cmath>

namespace qz::document_visuals::detail {

// Draws records whose rows follow one another: bars on a month grid, a chain of boxes joined by
// arrows, and dots along a line. Each draw takes the title off the frame, filters the rows, puts
// in a placeholder when none are left, and divides the width by what remains. The two chain kinds
// share one draw and differ in the box colours and, for process steps, the box head. The work
// plan's height and drawing use the same row list, so the picture has room for each bar.
QList<QStringList> GanttRenderer::rows(const VisualSpec& Spec) {
  QList<QStringList> Rows = labelled_rows(Spec.Rows);
  if (Rows.isEmpty()) Rows.append({QString(), QStringLiteral("1"), QStringLiteral("1")});
  return Rows;
}

int GanttRenderer::height(const VisualSpec& Spec) const {
  // Of the 34 pixels, 24 are the band for month labels that draw keeps free above the chart.
  return with_title(Spec, 34 + ROW_HEIGHT * static_cast<int>(rows(Spec).size()));
}

namespace {

// Cuts off fractions, so "3.7" is month 3; text without a number gives 0, which draw raises to 1.
// A run of digits too long for a double becomes infinite and is refused, as no position can be
// worked out from it.
double whole_month(const QString& Text) {
  const double Value = std::trunc(parse_number(Text));
  if (!std::isfinite(Value)) {
    throw VisualDataError(QStringLiteral("A month of the work plan is too large to draw: ") + Text);
  }
  return Value;
}

}  // namespace

void GanttRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                         const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  const QList<QStringList> Rows = rows(Spec);
  QList<std::pair<double, double>> Spans;
  // The grid shows at least six months, so a short plan does not stretch over the whole width.
  double Latest = 6;
  for (const QStringList& Row : Rows) {
    const double Start = std::max(Row.size() > 1 ? whole_month(Row.at(1)) : 1.0, 1.0);
    // A missing end, or one before the start, becomes the start: 5 to 3 is drawn as month 5 alone.
    const double End = std::max(Row.size() > 2 ? whole_month(Row.at(2)) : Start, Start);
    Spans.append({Start, End});
    Latest = std::max(Latest, End);
  }
  // A date typed as one long number would otherwise draw millions of columns.
  const int Months = static_cast<int>(std::min<double>(Latest, MAX_MONTHS));
  const QRectF Chart(Rect.left() + 190, Rect.top() + 24, Rect.width() - 190, Rect.height() - 24);
  const double Column = Chart.width() / Months;
  const QColor Accent = palette_entry(palette(Theme), 0);
  QColor Stripe = Accent;
  Stripe.setAlphaF(0.05);
  // Labels thin out as columns get narrower: a plan of 12 months is labelled M1, M3, M5 and so on
  // to M11.
  const int LabelEvery = Months <= 8 ? 1 : Months <= 16 ? 2 : Months <= 36 ? 3 : 6;

  Painter.setFont(font(Theme, 7.5));
  for (int Month = 0; Month < Months; ++Month) {
    const double X = Chart.left() + Month * Column;
    if (Month % 2 == 0) Painter.fillRect(QRectF(X, Chart.top(), Column, Chart.height()), Stripe);
    if (Month % LabelEvery == 0) {
      Painter.setPen(colour(MUTED_INK));
      // The label box reaches 10 pixels past the column on both sides, so the text still fits over
      // a narrow column.
      Painter.drawText(QRectF(X - 10, Rect.top() + 4, Column + 20, 16), Qt::AlignCenter,
                       QStringLiteral("M") + QString::number(Month + 1));
    }
  }

  for (int I = 0; I < Rows.size(); ++I) {
    const double Y = Chart.top() + I * ROW_HEIGHT;
    Painter.setPen(colour(INK));
    Painter.setFont(font(Theme, 8.5));
    Painter.drawText(QRectF(Rect.left(), Y, 180, ROW_HEIGHT), Qt::AlignVCenter, elide(Painter, cell(Rows.at(I), 0), 178));
    // Spans was filled in row order, so the same index belongs to the same row.
    const auto [Start, End] = Spans.at(I);
    if (Start > Months) continue;  // begins after the last month shown
    const double ShownEnd = std::min<double>(End, Months);
    // Months count from one and the end month is included: 3 to 5 starts two columns in and covers
    // three, less 2 pixels at either end.
    const QRectF Bar(Chart.left() + (Start - 1) * Column + 2, Y + 6, (ShownEnd - Start + 1) * Column - 4, ROW_HEIGHT - 12);
    QColor Colour = Accent;
    // Bars of up to three months are solid and longer ones lighter: 1 to 3 differs by 2 and is
    // solid, 1 to 4 differs by 3 and is not.
    Colour.setAlphaF(End - Start < 3 ? 1.0 : 0.75);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colour);
    Painter.drawRoundedRect(Bar, Bar.height() / 2, Bar.height() / 2);
  }
}

int ChainRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 128); }

// A chain renderer has to supply its own colours, at least Count of them, because draw takes one
// by index for each box.
QList<QColor> ChainRenderer::fills(const ThemeDefinition& /*Theme*/, int /*Count*/) const {
  throw std::logic_error("ChainRenderer::fills is not implemented for the shared base");
}

void ChainRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                         const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  QList<QStringList> Rows = labelled_rows(Spec.Rows, 6);
  if (Rows.isEmpty()) Rows.append({QString(), QString()});
  const int N = static_cast<int>(Rows.size());
  const double Arrow = 16.0;
  // Six boxes in 578 pixels leave room for five arrows of 16, so each box is 83 wide.
  const double Width = (Rect.width() - Arrow * (N - 1)) / N;
  const QList<QColor> Fills = fills(Theme, N);
  const double L = Rect.left(), T = Rect.top(), H = Rect.height();
  for (int I = 0; I < N; ++I) {
    const QRectF Box(L + I * (Width + Arrow), T, Width, H);
    const QColor Fill = Fills.at(I);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Fill);
    Painter.drawRoundedRect(Box, 8, 8);
    const bool IsDark = Fill.lightnessF() < 0.55;
    // Set before draw_head because the shared head draws with this pen. The body text below uses
    // whatever pen the head leaves behind, so an override must leave one that is readable on the
    // box.
    Painter.setPen(QPen(IsDark ? colour(WHITE) : colour(INK)));
    draw_head(Painter, Box, I, Rows.at(I), Theme, IsDark);
    // Set again for each box, as draw_head changes the font.
    Painter.setFont(font(Theme, 7.5));
    Painter.drawText(QRectF(Box.left() + 9, T + 40, Width - 16, H - 44), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     cell(Rows.at(I), 1));
    if (I < N - 1) {
      Painter.setPen(QPen(palette_entry(palette(Theme), 0), 2));
      const double Mid = T + H / 2;
      // The arrow is 10 pixels long with 3 free on either side, which fills the gap of 16.
      const double X = Box.right() + 3;
      Painter.drawLine(QPointF(X, Mid), QPointF(X + 10, Mid));
      Painter.drawLine(QPointF(X + 10, Mid), QPointF(X + 5, Mid - 4));
      Painter.drawLine(QPointF(X + 10, Mid), QPointF(X + 5, Mid + 4));
    }
  }
}

void ChainRenderer::draw_head(QPainter& Painter, const QRectF& Box, int /*Index*/, const QStringList& Row,
                              const ThemeDefinition& Theme, bool /*IsDark*/) const {
  Painter.setFont(font(Theme, 9.5, true));
  Painter.drawText(QRectF(Box.left() + 9, Box.top() + 8, Box.width() - 16, 30),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cell(Row, 0));
}

QList<QColor> ResultsChainRenderer::fills(const ThemeDefinition& Theme, int Count) const {
  const QList<QColor> Palette = palette(Theme);
  const QColor Accent = palette_entry(Palette, 0), Deep = palette_entry(Palette, 1), Soft = palette_entry(Palette, 2);
  const QList<QColor> Ramp{Soft, Soft.darker(110), Accent.lighter(120), Accent, Deep};
  QList<QColor> Fills;
  if (Count <= 5) {
    // Takes the colours from the end of the ramp, so the last box is the deepest: three boxes get
    // the lighter accent, the accent and the deep colour.
    for (int I = 5 - Count; I < 5; ++I) Fills.append(Ramp.at(I));
  } else {
    // Boxes after the fifth repeat the deepest colour.
    for (int I = 0; I < Count; ++I) Fills.append(Ramp.at(std::min(I, 4)));
  }
  return Fills;
}

QList<QColor> ProcessRenderer::fills(const ThemeDefinition& Theme, int Count) const {
  const QColor Tint = palette_entry(palette(Theme), 0).lighter(185);
  return QList<QColor>(Count, Tint);
}

void ProcessRenderer::draw_head(QPainter& Painter, const QRectF& Box, int Index, const QStringList& Row,
                                const ThemeDefinition& Theme, bool /*IsDark*/) const {
  const QColor Accent = palette_entry(palette(Theme), 0);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(Accent);
  Painter.drawEllipse(QPointF(Box.left() + 19, Box.top() + 19), 11, 11);
  Painter.setPen(QPen(colour(WHITE)));
  Painter.setFont(font(Theme, 8.5, true));
  // This square of 22 pixels has the same centre as the circle, 19 in from the left and top of the
  // box, so the number sits in its middle.
  Painter.drawText(QRectF(Box.left() + 8, Box.top() + 8, 22, 22), Qt::AlignCenter, QString::number(Index + 1));
  // Also the pen for the step's body text, which the shared draw writes after this returns; left
  // white, it would hardly show on the pale box.
  Painter.setPen(QPen(colour(INK)));
  Painter.setFont(font(Theme, 9, true));
  Painter.drawText(QRectF(Box.left() + 36, Box.top() + 6, Box.width() - 40, 30),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, cell(Row, 0));
}

int MilestonesRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 112); }

void MilestonesRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                              const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  QList<QStringList> Rows = labelled_rows(Spec.Rows, 6);
  // Without a row the division for Width below would be by zero.
  if (Rows.isEmpty()) Rows.append({QString(), QString()});
  const QColor Accent = palette_entry(palette(Theme), 0);
  const double L = Rect.left(), W = Rect.width(), B = Rect.bottom();
  const double LineY = Rect.top() + 20;
  Painter.setPen(QPen(Accent, 3));
  Painter.drawLine(QPointF(L, LineY), QPointF(L + W, LineY));
  // Each milestone owns an equal share of the line and starts at its left edge: four in 578 pixels
  // are 144.5 apart.
  const double Width = W / Rows.size();
  for (int I = 0; I < Rows.size(); ++I) {
    const double X = L + I * Width;
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Accent);
    Painter.drawEllipse(QPointF(X + 8, LineY), 6, 6);
    Painter.setPen(Accent.darker(120));
    Painter.setFont(font(Theme, 11, true));
    Painter.drawText(QRectF(X, LineY + 10, Width - 8, 22), Qt::AlignLeft, cell(Rows.at(I), 0));
    Painter.setPen(colour(INK));
    Painter.setFont(font(Theme, 8));
    // The height is what remains down to the bottom of the frame, so wrapped text has the full
    // space under the date row.
    Painter.drawText(QRectF(X, LineY + 34, Width - 10, B - LineY - 34), Qt::AlignLeft | Qt::TextWordWrap,
                     cell(Rows.at(I), 1));
  }
}

}  // namespace qz::document_visuals::detail
