#include "widgets/outline_icon_rendering.h"

#include "utils/numbers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>

namespace qz::outline_icon_rendering {
namespace {

std::optional<double> RatioOverride;

}  // namespace

void set_device_pixel_ratio(std::optional<double> Ratio) { RatioOverride = Ratio; }

double screen_ratio(const QScreen* Screen) { return Screen != nullptr ? Screen->devicePixelRatio() : 1.0; }

double device_pixel_ratio() {
  if (RatioOverride) return *RatioOverride;
  return screen_ratio(QGuiApplication::primaryScreen());
}

int pixel_side(int SizePx, double Ratio) {
  const long long Side = numbers::round_to_int(double(SizePx) * Ratio);
  return int(std::clamp<long long>(Side, 1, INT_MAX));
}

QString svg_document(const QString& Body, const QString& ColorHex, double StrokePx, int SizePx) {
  const double GridStroke = StrokePx * GRID / double(std::max(1, SizePx));
  const QString Grid = QString::number(GRID);
  return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )") + Grid + u' ' + Grid +
         QStringLiteral(R"(" fill="none" stroke=")") + ColorHex + QStringLiteral(R"(" stroke-width=")") +
         numbers::format_fixed(GridStroke, 3) +
         QStringLiteral(R"(" stroke-linecap="round" stroke-linejoin="round">)") + Body + QStringLiteral("</svg>");
}

namespace {

QPixmap draw_svg(const QString& Document, int SizePx, double Ratio) {
  const int Side = pixel_side(SizePx, Ratio);
  QPixmap Pixmap(Side, Side);
  Pixmap.fill(Qt::transparent);
  QSvgRenderer Renderer(Document.toUtf8());
  {
    // Leaving this scope ends the painter, also when rendering throws.
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    Renderer.render(&Painter, QRectF(0, 0, Side, Side));
  }
  Pixmap.setDevicePixelRatio(Ratio);
  return Pixmap;
}

}  // namespace

// The same drawing is asked for many times over (an icon's normal, active and selected modes
// share a colour; every screen draws the same glyphs), so each one is drawn once and kept in
// the application's pixmap cache, which Qt bounds and empties.
QPixmap render_svg(const QString& Document, int SizePx, double Ratio) {
  const QString Key = QStringLiteral("qz-outline-icon:") + QString::number(SizePx) + u':' +
                      QString::number(Ratio, 'g', 17) + u':' + Document;
  QPixmap Pixmap;
  if (QPixmapCache::find(Key, &Pixmap)) return Pixmap;
  Pixmap = draw_svg(Document, SizePx, Ratio);
  QPixmapCache::insert(Key, Pixmap);
  return Pixmap;
}

}  // namespace qz::outline_icon_rendering
