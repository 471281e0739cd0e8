#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Small triangle arrows for style-sheet sub-controls (scroll-bar and spin-box buttons). Qt's
// style-sheet engine can only take an image by file, so each arrow is painted once per process
// from a colour token and kept as a PNG in a private per-user folder under the temporary folder.

namespace qz::arrow_icons {

// "up", "down", "left", "right".
const QStringList& ARROW_DIRECTIONS();

// The image scale for a device pixel ratio: at least 2, the ratio rounded half to even.
int scale_for_ratio(double Ratio);

// arrow_<Direction>_<WidthPx>x<HeightPx>_<ColorToken>_<Scale>x.png
QString file_name(const QString& Direction, int WidthPx, int HeightPx, const QString& ColorToken, int Scale);

// Stands in for the primary screen's device pixel ratio; nullopt reads the screen again.
void set_device_pixel_ratio(std::optional<double> Ratio);
// Stands in for the system temporary folder; nullopt restores it.
void set_temp_root(std::optional<QString> Path);
// Pretends the GUI application object is absent (false) or present (true); nullopt asks Qt.
void set_application_present(std::optional<bool> IsPresent);
// Forgets every path made so far, as a new process would.
void clear_cache();

}  // namespace qz::arrow_icons

namespace qz {

class ArrowIconFactory {
 public:
  ArrowIconFactory() = delete;

  // The absolute path of the arrow's PNG in the platform's own form, or an empty string when no
  // arrow can be made (unknown direction, a side of 0 or less, no GUI application yet, a token
  // that is not a plain name, or a cache folder that cannot be made or is not private). A token
  // missing from COLORS paints in `text_muted`. GUI thread only.
  static QString png_path(const QString& Direction, int WidthPx, int HeightPx,
                          const QString& ColorToken = QStringLiteral("text_muted"));
  // png_path with forward slashes only, ready to stand inside a style sheet's url("...").
  static QString url(const QString& Direction, int WidthPx, int HeightPx,
                     const QString& ColorToken = QStringLiteral("text_muted"));
  // The cache folder's path under the current temporary folder; creates nothing.
  static QString cache_dir();
};

}  // namespace qz
