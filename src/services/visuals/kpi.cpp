// Key figures: up to five tiles, each a large figure over what it measures.

#include "services/visuals/detail.h"

#include "models/proposal.h"

namespace qz::document_visuals::detail {

// Draws the rows of a record as equal tiles side by side, the first cell large and the second
// wrapped beneath it. The title is taken off the frame first, then the width left is shared among
// the rows kept. The theme's first palette colour gives the tint, the edge bar and the figure.
int KpiRenderer::height(const VisualSpec& Spec) const { return with_title(Spec, 84); }

void KpiRenderer::draw(QPainter& Painter, const QRectF& Frame, const VisualSpec& Spec,
                       const ThemeDefinition& Theme) const {
  const QRectF Rect = title_area(Painter, Frame, Spec, Theme);
  QList<QStringList> Rows;
  for (const QStringList& Row : Spec.Rows) {
    if (Rows.size() == 5) break;
    // Text in any cell keeps the row, so a figure still without a label, or a label without a
    // figure, is shown.
    if (std::any_of(Row.begin(), Row.end(), [](const QString& Cell) { return has_text(Cell); })) Rows.append(Row);
  }
  // One blank tile keeps N at least 1 for the division below.
  if (Rows.isEmpty()) Rows.append({QString(), QString()});

  const double Gap = 10;
  const int N = static_cast<int>(Rows.size());
  // Five tiles in 578 pixels have four gaps of 10, so each is 107.6 wide.
  const double Width = (Rect.width() - Gap * (N - 1)) / N;
  const QColor Accent = palette_entry(palette(Theme), 0);
  QColor Tint = Accent;
  Tint.setAlphaF(0.1);

  for (int I = 0; I < N; ++I) {
    const QRectF Tile(Rect.left() + I * (Width + Gap), Rect.top(), Width, Rect.height());
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Tint);
    Painter.drawRoundedRect(Tile, 8, 8);
    Painter.setBrush(Accent);
    Painter.drawRoundedRect(QRectF(Tile.left(), Tile.top(), 4, Tile.height()), 2, 2);

    Painter.setPen(Accent.darker(115));
    Painter.setFont(font(Theme, 17, true));
    Painter.drawText(QRectF(Tile.left() + 14, Tile.top() + 8, Tile.width() - 20, 34), Qt::AlignLeft | Qt::AlignVCenter,
                     elide(Painter, cell(Rows.at(I), 0), Tile.width() - 20));

    Painter.setPen(colour(INK));
    Painter.setFont(font(Theme, 8.5));
    Painter.drawText(QRectF(Tile.left() + 14, Tile.top() + 42, Tile.width() - 20, Tile.height() - 46),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cell(Rows.at(I), 1));
  }
}

}  // namespace qz::document_visuals::detail
