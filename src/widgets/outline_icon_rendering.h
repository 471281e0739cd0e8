#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

class QScreen;

// The rendering rule every painted icon shares: a 24-unit design grid scaled to the requested
// logical size, drawn at the primary screen's device pixel ratio into a transparent,
// antialiased pixmap, with nothing cached. Icons are snapshots: they keep the ratio of the
// moment they were painted.

namespace qz::outline_icon_rendering {

inline constexpr int GRID = 24;

// The ratio of Screen, or 1.0 when there is none.
double screen_ratio(const QScreen* Screen);
// The ratio of the primary screen at the moment of the call (1.0 without one).
double device_pixel_ratio();
// The side in device pixels of a square icon: SizePx × Ratio rounded to the nearest integer,
// an exact half going to the even neighbour (27.5 -> 28, 32.5 -> 32), never below 1.
int pixel_side(int SizePx, double Ratio);

// The one-line SVG document of an outline glyph body in one colour. The stroke is given in
// rendered pixels for a glyph shown at SizePx and written in grid units with three decimals,
// so a 24-unit drawing shown at 22 px keeps the stroke width asked for.
QString svg_document(const QString& Body, const QString& ColorHex, double StrokePx, int SizePx);

// Document rendered over the whole of a transparent square pixmap of pixel_side(SizePx, Ratio)
// device pixels that then carries Ratio. A document the renderer cannot read leaves it empty.
QPixmap render_svg(const QString& Document, int SizePx, double Ratio);

// Stands in for the primary screen's device pixel ratio; nullopt reads the screen again.
void set_device_pixel_ratio(std::optional<double> Ratio);

}  // namespace qz::outline_icon_rendering
