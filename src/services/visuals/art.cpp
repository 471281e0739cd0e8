// Pictures without figures: the abstract cover and band art in the theme's style, and the photo
// cropped to its frame with the art standing in when there is no usable photo.

#include "services/visuals/detail.h"

#include "models/proposal.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qz::document_visuals::detail {

namespace {

QColor white_at(double Alpha) {
  QColor C = colour(WHITE);
  C.setAlphaF(Alpha);
  return C;
}

QColor with_alpha(QColor C, double Alpha) {
  C.setAlphaF(Alpha);
  return C;
}

}  // namespace

// The circles and rings reach past Rect, so the caller has to set a clip first, as
// ArtRenderer::draw does. The picture for a seed depends on the order and number of draws from
// Random; adding or moving one changes everything random after it.
void draw_orbits(QPainter& Painter, const QRectF& Rect, const QList<QColor>& Palette, ArtRandom& Random) {
  const QColor Accent = palette_entry(Palette, 0), Deep = palette_entry(Palette, 1);
  const double L = Rect.left(), T = Rect.top(), W = Rect.width(), H = Rect.height(), R = Rect.right(),
               B = Rect.bottom();
  QLinearGradient Gradient(QPointF(L, T), QPointF(R, B));
  Gradient.setColorAt(0, Accent);
  Gradient.setColorAt(1, Deep);
  Painter.fillRect(Rect, QBrush(Gradient));

  Painter.setPen(Qt::NoPen);
  for (int I = 0; I < 9; ++I) {
    // Each draw goes into its own variable because C++ doesn't fix the order in which function
    // arguments are evaluated; drawing inside the drawEllipse call could swap X and Y on another
    // platform.
    const double Alpha = Random.uniform(0.04, 0.12);
    Painter.setBrush(white_at(Alpha));
    const double Radius = Random.uniform(0.1, 0.55) * W;
    const double X = L + Random.uniform(0, W);
    const double Y = T + Random.uniform(0, H);
    Painter.drawEllipse(QPointF(X, Y), Radius, Radius);
  }

  const QPointF Centre(L + W * Random.uniform(0.65, 0.85), T + 0.3 * H);
  Painter.setBrush(Qt::NoBrush);
  for (int Index = 0; Index < 14; ++Index) {
    Painter.setPen(QPen(white_at(std::max(0.32 - 0.02 * Index, 0.04)), 1.2));
    const double Radius = 20 + 18 * Index;
    Painter.drawEllipse(Centre, Radius, Radius);
  }

  Painter.setPen(Qt::NoPen);
  Painter.setBrush(white_at(0.35));
  const double Step = 16;
  for (double Y = T + 0.62 * H; Y < B; Y += Step) {
    for (double X = L + 6; X < R; X += Step) {
      // One value is drawn for each grid position, whether or not a dot appears, so a larger Rect
      // uses more of the sequence.
      if (Random.next() < 0.55) Painter.drawEllipse(QPointF(X, Y), 1.3, 1.3);
    }
  }

  QPainterPath Wave(QPointF(L, T + 0.72 * H));
  Wave.cubicTo(QPointF(L + 0.3 * W, T + 0.6 * H), QPointF(L + 0.6 * W, T + 0.88 * H), QPointF(R, T + 0.66 * H));
  Wave.lineTo(R, B);
  Wave.lineTo(L, B);
  Wave.closeSubpath();
  Painter.fillPath(Wave, white_at(0.1));
}

void draw_waves(QPainter& Painter, const QRectF& Rect, const QList<QColor>& Palette, ArtRandom& Random) {
  const QColor Accent = palette_entry(Palette, 0), Deep = palette_entry(Palette, 1), Soft = palette_entry(Palette, 2);
  const double L = Rect.left(), T = Rect.top(), W = Rect.width(), H = Rect.height(), R = Rect.right(),
               B = Rect.bottom();
  Painter.fillRect(Rect, Soft.lighter(170));
  const QList<QColor> Shades{Deep, Accent, Soft, Accent.lighter(130), Soft.lighter(120)};
  const int Count = 14;
  Painter.setPen(Qt::NoPen);
  for (int Index = 0; Index < Count; ++Index) {
    // Tops run from 25% of the height down to about 95% (0.25 + 13 * 0.75 / 14). Each band is
    // filled to the bottom, so later bands cover the lower part of earlier ones with rising
    // opacity.
    const double Top = T + H * (0.25 + Index * 0.75 / Count);
    const double Amplitude = Random.uniform(0.04, 0.1) * H;
    const double Phase = Random.uniform(0, 6);
    QPainterPath Band(QPointF(L, Top));
    // Going up to 10 past R in steps of 8 puts the last point beyond the right edge, so the wave
    // isn't cut short there; the clip removes the overhang.
    for (double X = L; X <= R + 10; X += 8) {
      const double Offset = X - L;
      Band.lineTo(X, Top + Amplitude * std::sin(Offset / 80 + Phase) + 6 * std::sin(Offset / 27 + Index));
    }
    Band.lineTo(R, B);
    Band.lineTo(L, B);
    Band.closeSubpath();
    Painter.fillPath(Band, with_alpha(Shades.at(Index % 5), std::min(0.1 + 0.04 * Index, 0.85)));
  }

  Painter.setBrush(Qt::NoBrush);
  for (int I = 0; I < 18; ++I) {
    Painter.setPen(QPen(with_alpha(Accent, 0.4), 1.4));
    const double Radius = Random.uniform(3, 11);
    const double X = L + Random.uniform(0, W);
    const double Y = T + Random.uniform(0, 0.3 * H);
    Painter.drawEllipse(QPointF(X, Y), Radius, Radius);
  }
}

void draw_strata(QPainter& Painter, const QRectF& Rect, const QList<QColor>& Palette, ArtRandom& Random) {
  const QColor Accent = palette_entry(Palette, 0), Gold = palette_entry(Palette, 3);
  const double L = Rect.left(), T = Rect.top(), W = Rect.width(), H = Rect.height(), B = Rect.bottom();
  Painter.fillRect(Rect, Accent);
  // A band is at least 4 high and a gap at least 2, so Y advances on each pass and the loop ends.
  // With H = 96 a band is 5.92 to 13.6 high. The last one may pass B and is clipped.
  for (double Y = T; Y < B;) {
    const double BandHeight = Random.uniform(0.02, 0.1) * H + 4;
    const double Alpha = Random.uniform(0.02, 0.09);
    Painter.fillRect(QRectF(L, Y, W, BandHeight), white_at(Alpha));
    Y += BandHeight + Random.uniform(2, 8);
  }
  for (int Index = 0; Index < 6; ++Index) {
    Painter.setPen(QPen(with_alpha(Gold, std::max(0.5 - 0.07 * Index, 0.08)), 1.6));
    const double X = L + 0.55 * W + 26 * Index;
    Painter.drawLine(QPointF(X, T), QPointF(X - 0.8 * H, B));
  }
  Painter.fillRect(QRectF(L + 0.06 * W, T + 0.14 * H, 4, 0.32 * H), Gold);
}

void ArtRenderer::draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec,
                       const ThemeDefinition& Theme) const {
  // An ArtStyle other than waves or strata falls back to orbits.
  auto* Style = &draw_orbits;
  if (Theme.ArtStyle == QLatin1String("waves")) Style = &draw_waves;
  if (Theme.ArtStyle == QLatin1String("strata")) Style = &draw_strata;
  QPainterPath Path;
  Path.addRoundedRect(Rect, 10, 10);
  Painter.save();
  Painter.setClipPath(Path);
  ArtRandom Random(Spec.Seed);
  try {
    Style(Painter, Rect, palette(Theme), Random);
  } catch (...) {
    // The styles throw VisualDataError through palette_entry when the palette is too short;
    // without this restore the caller's painter would keep the clip and an unbalanced save.
    Painter.restore();
    throw;
  }
  Painter.restore();
}

void PhotoRenderer::draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec,
                         const ThemeDefinition& Theme) const {
  QImage Image;
  if (!Spec.PhotoPath.isEmpty() && QFileInfo::exists(Spec.PhotoPath)) {
    QImageReader Reader(Spec.PhotoPath);
    // The format is judged from the file's content, so a photo with a wrong extension still loads.
    Reader.setDecideFormatFromContent(true);
    Image = Reader.read();
  }
  // An empty path, a missing file and a failed read all end here with a null image.
  if (Image.isNull()) {
    ArtRenderer().draw(Painter, Rect, Spec, Theme);
    return;
  }
  QPainterPath Clip;
  Clip.addRoundedRect(Rect, 10, 10);
  Painter.save();
  Painter.setClipPath(Clip);
  // The larger ratio makes the image cover the whole frame. A 400 x 300 photo in a 600 x 250 frame
  // gets max(1.5, 0.83) = 1.5, is drawn 600 x 450 around the centre, and loses 100 at the top and
  // 100 at the bottom to the clip.
  const double Scale = std::max(Rect.width() / Image.width(), Rect.height() / Image.height());
  const double Width = Image.width() * Scale, Height = Image.height() * Scale;
  const QPointF Centre = Rect.center();
  Painter.drawImage(QRectF(Centre.x() - Width / 2, Centre.y() - Height / 2, Width, Height), Image);
  Painter.restore();
}

}  // namespace qz::document_visuals::detail
