#pragma once

#include <QIcon>
#include <QLatin1String>
#include <QPixmap>
#include <QString>

#include <utility>
#include <vector>

// Outline icons of the main window's navigation rail, one glyph per row, keyed by the object
// name of the row's icon button. A glyph keeps its row's colour in every state; the stroke
// follows the weight of the row's label instead: thin beside a regular label, heavy beside a
// bold one (the open row, the hovered row).

namespace qz::nav_icons {

inline constexpr double STROKE_IDLE_PX = 1.5;
inline constexpr double STROKE_BOLD_PX = 2.5;
inline constexpr double STROKE_CHECKED_PX = STROKE_BOLD_PX;
inline constexpr QLatin1String COLOR_TOKEN_DEFAULT{"text_muted"};

}  // namespace qz::nav_icons

namespace qz {

class NavIconFactory {
 public:
  NavIconFactory() = delete;

  // True when ButtonName (matched exactly, case included) has a glyph.
  static bool has_glyph(const QString& ButtonName);

  // The glyph of the named button at SizePx logical pixels in ColorToken's colour, with the same
  // pixmap for the modes Normal, Active and Selected in each state (Off thin unless emphasised,
  // On always heavy). No Disabled pixmap: Qt derives one. A null icon for a name without a glyph
  // (the token is then not looked up); UnknownColourTokenError for a token the theme lacks.
  static QIcon outline_icon(const QString& ButtonName, int SizePx,
                            const QString& ColorToken = QString(nav_icons::COLOR_TOKEN_DEFAULT),
                            bool IsEmphasized = false);

  // The complete one-line SVG document for one glyph body, the stroke given in rendered pixels
  // for a glyph drawn at SizePx.
  static QString svg_markup(const QString& Body, const QString& ColorHex, double StrokePx, int SizePx);

 private:
  static std::vector<std::pair<QIcon::State, double>> state_strokes(bool IsEmphasized);
  static QPixmap render(const QString& Body, const QString& ColorHex, double StrokePx, int SizePx);
  static double device_pixel_ratio();
};

}  // namespace qz
