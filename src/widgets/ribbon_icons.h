#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Outline icons of the proposal maker's header bar, formatting ribbon and no-proposal panel,
// keyed by short glyph names ("undo", "align-left", "sparkles"). The stroke follows the weight of
// the tool's label (thin beside a regular label, heavy when checked or hovered and bold), and a
// disabled tool always draws in `text_disabled`, whatever colour the caller asked for.

namespace qz::ribbon_icons {

inline constexpr double STROKE_REGULAR_PX = 1.5;
inline constexpr double STROKE_BOLD_PX = 2.5;

}  // namespace qz::ribbon_icons

namespace qz {

class RibbonIconFactory {
 public:
  RibbonIconFactory() = delete;

  // The glyph Name (matched exactly) at SizePx logical pixels in Token's colour, with its own
  // pixmap for every mode (Normal, Active, Selected; Disabled in `text_disabled`) and state (Off
  // thin unless emphasised, On always heavy). A null icon for a name without a glyph (no colour
  // is then looked up); UnknownColourTokenError for a token the theme lacks.
  static QIcon icon(const QString& Name, int SizePx = 16, const QString& Token = QStringLiteral("text"),
                    bool IsEmphasized = false);

 private:
  static QPixmap render(const QString& Body, const QString& ColorHex, int SizePx,
                        double StrokePx = ribbon_icons::STROKE_REGULAR_PX);
  static double device_pixel_ratio();
};

}  // namespace qz
