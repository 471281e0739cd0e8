#pragma once

#include <QColor>
#include <QIcon>
#include <QLatin1String>
#include <QPen>
#include <QPixmap>
#include <QString>

#include <array>

class QPainter;

namespace qz {

// Icons of the buttons that collapse and reopen a side panel: a cross while the panel is open,
// three bars once it is collapsed, each state in its own colour token so either the drawing or
// the colour alone tells the state. One static picture cannot show both states of a two-state
// toggle, so the glyphs are painted on a 24-unit grid at the primary screen's ratio.
class PanelToggleIconFactory {
 public:
  PanelToggleIconFactory() = delete;

  // Design grid and glyph geometry, in grid units.
  static constexpr double DESIGN_GRID = 24.0;
  static constexpr double CROSS_MIN = 4.0;
  static constexpr double CROSS_MAX = 20.0;
  static constexpr double MENU_LEFT = 2.5;
  static constexpr double MENU_RIGHT = 21.5;
  static constexpr std::array<double, 3> MENU_BAR_YS{4.0, 12.0, 20.0};
  static constexpr QLatin1String EXPANDED_COLOR_TOKEN{"panel_expanded"};
  static constexpr QLatin1String COLLAPSED_COLOR_TOKEN{"panel_collapsed"};
  static constexpr double GLYPH_STROKE_WIDTH = 2.0;

  // For a checkable toggle: Off (unchecked, panel open) is the cross in the expanded colour, On
  // (checked, panel collapsed) the menu in the collapsed colour; only the Normal mode is filled.
  // UnknownColourTokenError for a token the theme lacks.
  static QIcon dock_toggle_icon(int SizePx = 26, const QString& ExpandedColorToken = QString(EXPANDED_COLOR_TOKEN),
                                const QString& CollapsedColorToken = QString(COLLAPSED_COLOR_TOKEN));
  // For a button that only ever does one thing: the menu in the collapsed colour when
  // IsCollapsed, else the cross in the expanded colour.
  static QIcon state_icon(int SizePx, bool IsCollapsed);

 private:
  static QColor color(const QString& TokenName);
  static QPixmap render(int SizePx, const QColor& Color, bool IsCollapsed);
  static void paint_cross(QPainter& Painter);
  static void paint_menu(QPainter& Painter);
  static QPen stroke_pen(const QColor& Color, double Width);
  static double device_pixel_ratio();
};

}  // namespace qz
