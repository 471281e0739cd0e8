// The value charts: the shared axis, labels and legend, bar charts, funding histories, line
// charts and the budget donut.

#include "services/visuals/detail.h"

#include "core/locale_service.h"
#include "models/proposal.h"
#include "utils/numbers.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qz::document_visuals::detail {

namespace {

// A figure too large to be finite would leave the chart without an axis top; it draws as 0.
double chart_value(const QStringList& Row, int Index) {
  if (Index >= Row.size()) return 0.0;
  const double Value = parse_number(Row.at(Index));
  return std::isfinite(Value) ? Value : 0.0;
}

QString unit_label(double Value, double Divisor, const QString& Unit) {
  QString Text = numbers::format_fixed(Value / Divisor, 1) + Unit;
  // Drops a zero decimal: 2,000,000 over 1,000,000 gives 2.0M and then 2M, while 1,500,000 stays
  // 1.5M.
  const QString Whole = QStringLiteral(".0") + Unit;
  if (Text.contains(Whole)) Text.replace(Whole, Unit);
  return Text;
}

// The chart's data: the series names ("Value" when there are none) and the labelled rows,
// with a placeholder row when none is labelled.
struct ChartData {
  QStringList Series;
  QList<QStringList> Rows;
  // Parallel to Rows, with one value per entry of Series, so Values.at(R).at(S) is valid for every
  // row and series.
  QList<QList<double>> Values;
  double Largest = 0.0;
};

// Rows isn't empty as long as Placeholder has a row; the renderers rely on that when they divide
// by the row count or take a first point.
ChartData chart_data(const VisualSpec& Spec, const QList<QStringList>& Placeholder) {
  ChartData Data;
  Data.Series = Spec.Series.isEmpty() ? QStringList{QStringLiteral("Value")} : Spec.Series;
  Data.Rows = labelled_rows(Spec.Rows);
  if (Data.Rows.isEmpty()) Data.Rows = Placeholder;
  bool First = true;
  for (const QStringList& Row : Data.Rows) {
    QList<double> RowValues;
    for (int S = 0; S < Data.Series.size(); ++S) {
      // Cell 0 is the label, so series S reads cell S + 1; cells beyond the last series are
      // ignored.
      const double Value = chart_value(Row, S + 1);
      RowValues.append(Value);
      // The first value replaces the initial 0, so a chart of negative values reports its true
      // maximum and not 0.
      Data.Largest = First ? Value : std::max(Data.Largest, Value);
      First = false;
    }
    Data.Values.append(RowValues);
  }
  return Data;
}

}  // namespace

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten, which gives the axis a round top. For 3400
// the magnitude is 1000; 1000, 2000 and 2500 are too small, so the result is 5000.
double nice_ceiling(double Value) {
  // Written as a negation so that NaN is caught along with zero and negatives, none of which has a
  // usable logarithm. Callers divide by the result, so it must stay above zero.
  if (!(Value > 0)) return 1.0;
  const double Magnitude = std::pow(10.0, std::floor(std::log10(Value)));
  for (const double Step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (Value <= Step * Magnitude) return Step * Magnitude;
  }
  return 10.0 * Magnitude;
}

ShortScale short_scale_for(const VisualSpec& Spec) {
  const QString Currency = Spec.CurrencyCode.isEmpty() ? LocaleService::instance().currency_code() : Spec.CurrencyCode;
  return locale_service::uses_lakh_and_crore(Currency) ? ShortScale::LakhCrore : ShortScale::Millions;
}

// The largest unit has to be tested first. 250,000 becomes 2.5L on the lakh scale and 250k on the
// other; figures below 1,000, negative ones included, are written without a unit.
QString short_number(double Value, ShortScale Scale) {
  if (Scale == ShortScale::LakhCrore) {
    if (Value >= 10'000'000) return unit_label(Value, 10'000'000, QStringLiteral("Cr"));
    if (Value >= 100'000) return unit_label(Value, 100'000, QStringLiteral("L"));
  } else if (Value >= 1'000'000) {
    return unit_label(Value, 1'000'000, QStringLiteral("M"));
  }
  if (Value >= 1'000) return unit_label(Value, 1'000, QStringLiteral("k"));
  return numbers::format_g(Value, 6);
}

// Returns the figure at the top grid line. Callers have to scale their values by that result and
// not by MaxValue, or the drawing won't match the labels. The labels use the 46 pixels left of
// Plot, so the caller must leave that margin.
double axis(QPainter& Painter, const QRectF& Plot, double MaxValue, const ThemeDefinition& Theme, ShortScale Scale,
            const QString& Unit) {
  const double Top = nice_ceiling(MaxValue);
  Painter.setFont(font(Theme, 7.5));
  for (int Step = 0; Step <= 4; ++Step) {
    const double Value = Top * Step / 4;
    const double Y = Plot.bottom() - Plot.height() * Step / 4;
    Painter.setPen(QPen(colour(GRID), 1));
    Painter.drawLine(QPointF(Plot.left(), Y), QPointF(Plot.right(), Y));
    Painter.setPen(colour(MUTED_INK));
    Painter.drawText(QRectF(Plot.left() - 46, Y - 8, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
                     short_number(Value, Scale) + Unit);
  }
  return Top;
}

void legend(QPainter& Painter, double Left, double Top, const QStringList& Names, const QList<QColor>& Colours,
            const ThemeDefinition& Theme) {
  Painter.setFont(font(Theme, 8));
  double X = Left;
  const qsizetype Count = std::min(Names.size(), Colours.size());
  for (qsizetype I = 0; I < Count; ++I) {
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colours.at(I));
    Painter.drawRoundedRect(QRectF(X, Top + 3, 10, 10), 2, 2);
    Painter.setPen(colour(MUTED_INK));
    // 14 of the 28 are the offset of the text from the swatch, the other 14 the space before the
    // next entry.
    const double Width = QFontMetricsF(Painter.font()).horizontalAdvance(Names.at(I)) + 28;
    Painter.drawText(QRectF(X + 14, Top, Width, 16), Qt::AlignLeft | Qt::AlignVCenter, Names.at(I));
    X += Width;
  }
}

int BarRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 250); }

void BarRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                       const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  const ChartData Data = chart_data(Spec, {{QString(), QStringLiteral("0")}});
  const int SeriesCount = static_cast<int>(Data.Series.size());
  const int RowCount = static_cast<int>(Data.Rows.size());
  const QList<QColor> Colours = series_colours(Theme, SeriesCount);
  const QRectF Plot(Rect.left() + 50, Rect.top() + 10, Rect.width() - 56, Rect.height() - 60);
  const ShortScale Scale = short_scale_for(Spec);
  const double Top = axis(Painter, Plot, Data.Largest, Theme, Scale);
  const double GroupWidth = Plot.width() / RowCount;
  // Bars share 70% of a group, centred by the 15% offset below. In a group 100 wide, two series
  // get 35 each and are drawn 32 wide, leaving a gap of 3.
  const double BarWidth = GroupWidth * 0.7 / SeriesCount;

  for (int R = 0; R < RowCount; ++R) {
    for (int S = 0; S < SeriesCount; ++S) {
      const double Value = Data.Values.at(R).at(S);
      const double BarHeight = Plot.height() * Value / Top;
      const double X = Plot.left() + R * GroupWidth + 0.15 * GroupWidth + S * BarWidth;
      const QRectF Bar(X, Plot.bottom() - BarHeight, BarWidth - 3, BarHeight);
      Painter.setPen(Qt::NoPen);
      Painter.setBrush(Colours.at(S));
      Painter.drawRoundedRect(Bar, 2, 2);
      Painter.setPen(colour(INK));
      Painter.setFont(font(Theme, 7.5, true));
      Painter.drawText(QRectF(Bar.left() - 10, Bar.top() - 16, Bar.width() + 20, 14), Qt::AlignCenter,
                       short_number(Value, Scale));
    }
    Painter.setPen(colour(MUTED_INK));
    Painter.setFont(font(Theme, 8));
    // elide measures with the painter's current font, so the font has to be set before this call.
    Painter.drawText(QRectF(Plot.left() + R * GroupWidth, Plot.bottom() + 4, GroupWidth, 18), Qt::AlignCenter,
                     elide(Painter, cell(Data.Rows.at(R), 0), GroupWidth - 4));
  }
  // One series gets a legend if the record names it, but not under the default name Value.
  if (SeriesCount > 1 || !Spec.Series.isEmpty()) legend(Painter, Plot.left(), Rect.bottom() - 18, Data.Series, Colours, Theme);
}

// Series is left out of the copy, so chart_data falls back to one series: each row's cell 1 is
// plotted, further cells are ignored and no legend appears. The title is copied because the
// inherited height reserves room for it.
void FundingRenderer::draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec,
                           const ThemeDefinition& Theme) const {
  VisualSpec Bars;
  Bars.Kind = proposal_template::VISUAL_BAR;
  Bars.Title = Spec.Title;
  Bars.Rows = Spec.Rows;
  Bars.IsSample = Spec.IsSample;
  Bars.Seed = Spec.Seed;
  Bars.CurrencyCode = Spec.CurrencyCode;
  // Qualified call: draw is virtual, and a plain call would come back to this method without end.
  BarRenderer::draw(Painter, Rect, Bars, Theme);
}

int LineRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 240); }

void LineRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                        const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  const ChartData Data =
      chart_data(Spec, {{QString(), QStringLiteral("0")}, {QStringLiteral(" "), QStringLiteral("0")}});
  const int SeriesCount = static_cast<int>(Data.Series.size());
  const int RowCount = static_cast<int>(Data.Rows.size());
  QList<QColor> Colours = series_colours(Theme, SeriesCount);
  if (SeriesCount > 1) Colours.last() = palette_entry(palette(Theme), 4);
  // 50 is kept free on both sides because the row labels are 100 wide and centred on their points,
  // so the first and last reach 50 beyond the plot.
  const QRectF Plot(Rect.left() + 50, Rect.top() + 14, Rect.width() - 100, Rect.height() - 62);
  const ShortScale Scale = short_scale_for(Spec);
  const double Top = axis(Painter, Plot, Data.Largest, Theme, Scale);
  // The lower bound of 1 avoids a division by zero for a single row, whose point then sits at the
  // left edge.
  const double Step = Plot.width() / std::max(RowCount - 1, 1);

  Painter.setFont(font(Theme, 8));
  for (int R = 0; R < RowCount; ++R) {
    Painter.setPen(colour(MUTED_INK));
    Painter.drawText(QRectF(Plot.left() + R * Step - 50, Plot.bottom() + 4, 100, 18), Qt::AlignCenter,
                     elide(Painter, cell(Data.Rows.at(R), 0), 96));
  }

  for (int S = 0; S < SeriesCount; ++S) {
    QList<QPointF> Points;
    for (int R = 0; R < RowCount; ++R) {
      Points.append(QPointF(Plot.left() + R * Step, Plot.bottom() - Plot.height() * Data.Values.at(R).at(S) / Top));
    }
    QPainterPath Path(Points.first());
    for (int R = 1; R < RowCount; ++R) Path.lineTo(Points.at(R));
    if (S == 0) {
      QPainterPath Area = Path;
      Area.lineTo(Points.last().x(), Plot.bottom());
      Area.lineTo(Points.first().x(), Plot.bottom());
      QColor Fill = Colours.at(0);
      Fill.setAlphaF(0.12);
      Painter.fillPath(Area, Fill);
    }
    QPen Pen(Colours.at(S), 2.4);
    if (S > 0) Pen.setStyle(Qt::DashLine);
    Painter.setPen(Pen);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawPath(Path);

    const QPointF Last = Points.last();
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colours.at(S));
    Painter.drawEllipse(Last, 4.5, 4.5);
    Painter.setPen(colour(INK));
    Painter.setFont(font(Theme, 8, true));
    Painter.drawText(QRectF(Last.x() - 70, Last.y() - 20, 64, 14), Qt::AlignRight | Qt::AlignTop,
                     short_number(Data.Values.last().at(S), Scale));
  }
  legend(Painter, Plot.left(), Rect.bottom() - 18, Data.Series, Colours, Theme);
}

namespace {

QList<QStringList> donut_rows(const VisualSpec& Spec) { return labelled_rows(Spec.Rows); }

}  // namespace

int DonutRenderer::height(const VisualSpec& Spec) const {
  const int Count = static_cast<int>(donut_rows(Spec).size());
  // Up to 7 rows fit the minimum of 220 (24 * 7 + 40 = 208); 8 rows need 232.
  return with_title(Spec, std::max(220, 24 * Count + 40));
}

void DonutRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                         const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  QList<QStringList> Rows = donut_rows(Spec);
  if (Rows.isEmpty()) Rows.append({QString(), QStringLiteral("1")});
  QList<double> Values;
  double Sum = 0.0;
  for (const QStringList& Row : Rows) {
    // Negative amounts count as 0, since a slice can't have a negative share. Unlike chart_value,
    // this lets an infinite amount through; the check before drawPie turns it into an error.
    const double Value = std::max(Row.size() > 1 ? parse_number(Row.at(1)) : 0.0, 0.0);
    Values.append(Value);
    Sum += Value;
  }
  // Every slice and share divides by the total; an all-zero breakdown still writes its 0.
  const double Total = Sum == 0.0 ? 1.0 : Sum;

  const QList<QColor> Palette = palette(Theme);
  const QColor Accent = palette_entry(Palette, 0), Deep = palette_entry(Palette, 1), Soft = palette_entry(Palette, 2),
               Warm = palette_entry(Palette, 3), Neutral = palette_entry(Palette, 4);
  // The ring and the list beside it pick by the same I % 8, so a slice matches its swatch; from
  // the ninth row on the colours repeat.
  const QList<QColor> Colours{Accent, Soft, Warm, Deep, Neutral, Accent.lighter(140), Warm.lighter(130),
                              Deep.lighter(160)};

  const double L = Rect.left(), T = Rect.top(), W = Rect.width(), H = Rect.height(), R = L + W;
  const double Size = std::min(H, 210.0);
  const QRectF Ring(L + 10, T + (H - Size) / 2, Size, Size);
  const QPointF C = Ring.center();
  // drawPie counts in sixteenths of a degree: 1440 is 90 degrees, the top of the ring, and 5760
  // the full circle.
  long long Start = 1440;
  Painter.setPen(QPen(colour(WHITE), 2));
  for (int I = 0; I < Values.size(); ++I) {
    const double Sixteenths = 5760 * Values.at(I) / Total;
    // An infinite amount makes the total infinite too, and infinity over infinity is NaN, which
    // can't be converted to an angle.
    if (!std::isfinite(Sixteenths)) {
      throw VisualDataError(QStringLiteral("An amount of the budget breakdown is too large to draw: ") +
                            cell(Rows.at(I), 1));
    }
    // The minus sign runs the slices clockwise. An amount of 25 out of 100 gives -1440, so it goes
    // from 1440 to 0, where the next slice starts.
    const long long Span = -numbers::round_to_int(Sixteenths);
    Painter.setBrush(Colours.at(I % 8));
    Painter.drawPie(Ring, static_cast<int>(Start), static_cast<int>(Span));
    Start += Span;
  }

  const double Inner = Size * 0.6;
  Painter.setBrush(colour(WHITE));
  Painter.setPen(Qt::NoPen);
  Painter.drawEllipse(C, Inner / 2, Inner / 2);
  Painter.setPen(colour(INK));
  Painter.setFont(font(Theme, 13, true));
  const ShortScale Scale = short_scale_for(Spec);
  // Sum and not Total, so an all-zero breakdown shows 0 here and not the 1 used as divisor.
  Painter.drawText(QRectF(C.x() - Inner / 2, C.y() - 18, Inner, 22), Qt::AlignCenter, short_number(Sum, Scale));
  Painter.setPen(colour(MUTED_INK));
  Painter.setFont(font(Theme, 7.5));
  Painter.drawText(QRectF(C.x() - Inner / 2, C.y() + 4, Inner, 16), Qt::AlignCenter, QStringLiteral("total"));

  const int N = static_cast<int>(Rows.size());
  const double Left = Ring.right() + 30;
  // Rows shrink below 24 when they wouldn't fit: 10 rows in 200 get 20 each.
  const double RowHeight = std::min(24.0, H / N);
  const double Top = T + (H - RowHeight * N) / 2;
  for (int I = 0; I < N; ++I) {
    const double Y = Top + I * RowHeight;
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colours.at(I % 8));
    Painter.drawRoundedRect(QRectF(Left, Y + 5, 11, 11), 2, 2);
    Painter.setPen(colour(INK));
    Painter.setFont(font(Theme, 8.5));
    Painter.drawText(QRectF(Left + 18, Y, R - Left - 120, RowHeight), Qt::AlignVCenter,
                     elide(Painter, cell(Rows.at(I), 0), R - Left - 124));
    Painter.setFont(font(Theme, 8.5, true));
    // Each share is rounded by itself, so they needn't add up to 100: three equal amounts show 33%
    // each.
    const long long Share = numbers::round_to_int(Values.at(I) / Total * 100);
    Painter.drawText(QRectF(R - 110, Y, 110, RowHeight), Qt::AlignVCenter | Qt::AlignRight,
                     short_number(Values.at(I), Scale) + QStringLiteral("  \u00b7  ") + QString::number(Share) +
                         QStringLiteral("%"));
  }
}

}  // namespace qz::document_visuals::detail
