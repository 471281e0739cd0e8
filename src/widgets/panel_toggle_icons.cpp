/*
 * Paints either a cross or three bars onto a transparent pixmap and wraps the result in an icon,
 * as an Off/On pair or as a single picture. Both ways of building an icon look up their colour
 * tokens in the theme first and then share one render path, which sizes the pixmap, scales the
 * painter to the design grid and picks the glyph. Nothing is kept between calls, so an existing
 * icon does not follow a later theme change.
 */
#include "widgets/panel_toggle_icons.h"

#include "core/theme.h"
#include "widgets/outline_icon_rendering.h"

#include <QPainter>
#include <QPointF>

namespace qz {

QIcon PanelToggleIconFactory::dock_toggle_icon(int SizePx, const QString& ExpandedColorToken,
                                               const QString& CollapsedColorToken) {
  QIcon Icon;
  Icon.addPixmap(render(SizePx, color(ExpandedColorToken), false), QIcon::Normal, QIcon::Off);
  Icon.addPixmap(render(SizePx, color(CollapsedColorToken), true), QIcon::Normal, QIcon::On);
  return Icon;
}

QIcon PanelToggleIconFactory::state_icon(int SizePx, bool IsCollapsed) {
  const QString Token = IsCollapsed ? QString(COLLAPSED_COLOR_TOKEN) : QString(EXPANDED_COLOR_TOKEN);
  return QIcon(render(SizePx, color(Token), IsCollapsed));
}

QColor PanelToggleIconFactory::color(const QString& TokenName) {
  return QColor(ThemeManager::color(TokenName));
}

QPixmap PanelToggleIconFactory::render(int SizePx, const QColor& Color, bool IsCollapsed) {
  const double Ratio = device_pixel_ratio();
  // With SizePx 26 and a ratio of 1.25 the product is 32.5, which gives a side of 32 device
  // pixels.
  const int Side = outline_icon_rendering::pixel_side(SizePx, Ratio);
  QPixmap Pixmap(Side, Side);
  // The ratio itself, not Side / SizePx: the painter below then works in logical pixels.
  Pixmap.setDevicePixelRatio(Ratio);
  // A new pixmap starts with undefined content, so it is cleared before anything is drawn.
  Pixmap.fill(Qt::transparent);
  {
    // Leaving this scope ends the painter, also when painting throws.
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    // DESIGN_GRID is a double, so 26 / 24 gives about 1.083; an integer division would give 1.
    Painter.scale(SizePx / DESIGN_GRID, SizePx / DESIGN_GRID);
    Painter.setPen(stroke_pen(Color, GLYPH_STROKE_WIDTH));
    Painter.setBrush(Qt::NoBrush);
    if (IsCollapsed) {
      paint_menu(Painter);
    } else {
      paint_cross(Painter);
    }
  }
  return Pixmap;
}

void PanelToggleIconFactory::paint_cross(QPainter& Painter) {
  Painter.drawLine(QPointF(CROSS_MIN, CROSS_MIN), QPointF(CROSS_MAX, CROSS_MAX));
  Painter.drawLine(QPointF(CROSS_MAX, CROSS_MIN), QPointF(CROSS_MIN, CROSS_MAX));
}

void PanelToggleIconFactory::paint_menu(QPainter& Painter) {
  // The round caps add half the stroke at each end, so a bar covers 1.5 to 22.5 and stays inside
  // the 24-unit grid.
  for (const double BarY : MENU_BAR_YS) Painter.drawLine(QPointF(MENU_LEFT, BarY), QPointF(MENU_RIGHT, BarY));
}

// Not cosmetic: the width is in grid units and scales with the icon (SizePx / 12 logical px).
QPen PanelToggleIconFactory::stroke_pen(const QColor& Color, double Width) {
  QPen Pen(Color, Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  return Pen;
}

double PanelToggleIconFactory::device_pixel_ratio() { return outline_icon_rendering::device_pixel_ratio(); }

}  // namespace qz
