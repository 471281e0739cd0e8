// Statements and cards: the people diagram and the risk cards.

#include "services/visuals/detail.h"

#include "models/proposal.h"
#include "utils/numbers.h"
#include "utils/text.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qz::document_visuals::detail {

int PictogramRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 108); }

void PictogramRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                             const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  // Only the first row counts: cell 0 is the number out of ten, cell 1 the statement. Without rows
  // the picture shows ten neutral figures and 0 in 10.
  const QStringList Row = Spec.Rows.isEmpty() ? QStringList{QStringLiteral("0"), QString()} : Spec.Rows.first();
  const double Count = Row.isEmpty() ? 0.0 : parse_number(Row.first());
  // Infinities clamp like any other count: round_to_int saturates them.
  const int Filled = static_cast<int>(std::clamp<long long>(numbers::round_to_int(Count), 0, 10));

  const QColor Warm = palette_entry(palette(Theme), 3);
  const QColor Neutral(QStringLiteral("#cfd6e1"));
  const double Pitch = 30.0;
  const double L = Rect.left(), T = Rect.top();
  for (int I = 0; I < 10; ++I) {
    const double X = L + 14 + I * Pitch;
    // Y is the centre of the head; the shoulders start 12 below it and the body ends 40 below it,
    // at T + 66.
    const double Y = T + 26;
    const QColor Colour = I < Filled ? Warm : Neutral;
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colour);
    Painter.drawEllipse(QPointF(X, Y), 8, 8);
    QPainterPath Body(QPointF(X - 11, Y + 40));
    Body.quadTo(QPointF(X - 11, Y + 12), QPointF(X, Y + 12));
    Body.quadTo(QPointF(X + 11, Y + 12), QPointF(X + 11, Y + 40));
    Body.closeSubpath();
    Painter.fillPath(Body, Colour);
  }

  // The text starts after the ten figures, at L + 324, and ends 6 short of the right edge.
  const QRectF Text(L + 14 + 10 * Pitch + 10, T, Rect.width() - 10 * Pitch - 30, Rect.height());
  Painter.setPen(Warm.darker(130));
  Painter.setFont(font(Theme, 20, true));
  // The clamped number is written, so the words match the coloured figures: a count of 14 colours
  // all ten and reads 10 in 10.
  Painter.drawText(QRectF(Text.left(), Text.top() + 4, Text.width(), 32), Qt::AlignLeft,
                   QString::number(Filled) + QStringLiteral(" in 10"));
  Painter.setPen(colour(INK));
  Painter.setFont(font(Theme, 8.5));
  Painter.drawText(QRectF(Text.left(), Text.top() + 40, Text.width(), Text.height() - 40),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cell(Row, 1));
}

// Built on the first call and shared afterwards. Keys have to stay lower case, because draw
// compares them with the lowered level cell.
const std::vector<std::pair<QString, QLatin1String>>& RiskRenderer::LEVELS() {
  static const std::vector<std::pair<QString, QLatin1String>> Levels{
      {QStringLiteral("high"), DANGER}, {QStringLiteral("medium"), CAUTION}, {QStringLiteral("low"), SAFE}};
  return Levels;
}

int RiskRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 118); }

void RiskRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                        const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  QList<QStringList> Rows;
  for (const QStringList& Row : Spec.Rows) {
    // The limit counts the rows kept, so blank rows use up none of the four cards.
    if (Rows.size() == 4) break;
    if (std::any_of(Row.begin(), Row.end(), [](const QString& Cell) { return has_text(Cell); })) Rows.append(Row);
  }
  // One blank card is drawn then, which also keeps N above zero for the width division.
  if (Rows.isEmpty()) Rows.append({QString(), QString(), QString()});
  const int N = static_cast<int>(Rows.size());
  const double Gap = 10;
  // Four cards on a width of 640 leave 640 - 30 = 610 for the cards, 152.5 each.
  const double Width = (Rect.width() - Gap * (N - 1)) / N;
  for (int I = 0; I < N; ++I) {
    const QStringList& Row = Rows.at(I);
    const QString Level = text::strip(cell(Row, 0));
    QColor Colour = colour(MUTED_INK);
    for (const auto& [Key, Hex] : LEVELS()) {
      if (Key == Level.toLower()) Colour = colour(Hex);
    }
    const QRectF Card(Rect.left() + I * (Width + Gap), Rect.top(), Width, Rect.height());
    QColor Tint = Colour;
    Tint.setAlphaF(0.09);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Tint);
    Painter.drawRoundedRect(Card, 8, 8);
    // Painted after the tinted card so that the full-strength stripe lies over its rounded top.
    Painter.fillRect(QRectF(Card.left(), Card.top(), Card.width(), 4), Colour);
    Painter.setPen(Colour.darker(110));
    Painter.setFont(font(Theme, 7.5, true));
    Painter.drawText(QRectF(Card.left() + 10, Card.top() + 10, Card.width() - 20, 14), Qt::AlignLeft, Level.toUpper());
    Painter.setPen(colour(INK));
    Painter.setFont(font(Theme, 9, true));
    Painter.drawText(QRectF(Card.left() + 10, Card.top() + 26, Card.width() - 20, 36), Qt::AlignLeft | Qt::TextWordWrap,
                     cell(Row, 1));
    Painter.setPen(colour(MUTED_INK));
    Painter.setFont(font(Theme, 8));
    // The third cell takes what is left below 64, less a margin of 4 at the bottom; longer text is
    // cut off by the rectangle, not shrunk.
    Painter.drawText(QRectF(Card.left() + 10, Card.top() + 64, Card.width() - 20, Card.height() - 68),
                     Qt::AlignLeft | Qt::TextWordWrap, cell(Row, 2));
  }
}

}  // namespace qz::document_visuals::detail
