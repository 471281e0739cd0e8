/*
 * Builds the navigation buttons' icons from a built-in table of SVG shapes, looked up by button
 * name. outline_icon takes the shape and a theme colour, renders it once per checked state with
 * that state's stroke width, and collects the pixmaps in one QIcon. Document building, rasterising
 * and the pixel ratio are delegated to outline_icon_rendering.
 */
#include "widgets/nav_icons.h"

#include "core/theme.h"
#include "widgets/outline_icon_rendering.h"

#include <QHash>

namespace qz {
namespace {

// Shapes after the Lucide outline icon set (ISC licence, see THIRD_PARTY_NOTICES.md). Each body
// carries geometry only; the root element's stroke attributes apply to every shape.
const QHash<QString, QString>& glyphs() {
  // Built on first use and then shared by has_glyph and outline_icon, so both agree on which names
  // exist. Keys must match the button name exactly, including case. Shapes use the icon set's
  // 24-unit grid, and a new body has to keep to it to match the others in size and position.
  static const QHash<QString, QString> Glyphs{
      {QStringLiteral("toolButton"),
       QStringLiteral(R"(<rect x="3" y="3" width="7" height="9" rx="1"/><rect x="14" y="3" width="7" height="5" rx="1"/><rect x="14" y="12" width="7" height="9" rx="1"/><rect x="3" y="16" width="7" height="5" rx="1"/>)")},
      {QStringLiteral("toolButton_5"),
       QStringLiteral(R"(<path d="M6 22V4a2 2 0 0 1 2-2h8a2 2 0 0 1 2 2v18Z"/><path d="M6 12H4a2 2 0 0 0-2 2v6a2 2 0 0 0 2 2h2"/><path d="M18 9h2a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2h-2"/><path d="M10 6h4"/><path d="M10 10h4"/><path d="M10 14h4"/><path d="M10 18h4"/>)")},
      {QStringLiteral("toolButton_4"),
       QStringLiteral(R"(<rect x="8" y="2" width="8" height="4" rx="1"/><path d="M16 4h2a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2"/><path d="M12 11h4"/><path d="M12 16h4"/><path d="M8 11h.01"/><path d="M8 16h.01"/>)")},
      {QStringLiteral("toolButton_3"),
       QStringLiteral(R"(<path d="M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V7Z"/><path d="M14 2v4a2 2 0 0 0 2 2h4"/><path d="M10 9H8"/><path d="M16 13H8"/><path d="M16 17H8"/>)")},
      {QStringLiteral("toolButtonFunders"),
       QStringLiteral(R"(<path d="M3 22h18"/><path d="M6 18v-7"/><path d="M10 18v-7"/><path d="M14 18v-7"/><path d="M18 18v-7"/><path d="M12 2 20 7H4Z"/>)")},
      {QStringLiteral("toolButton_2"),
       QStringLiteral(R"(<path d="M21 12c.552 0 1.005-.449.95-.998a10 10 0 0 0-8.953-8.951c-.55-.055-.998.398-.998.95v8a1 1 0 0 0 1 1z"/><path d="M21.21 15.89A10 10 0 1 1 8 2.83"/>)")},
      {QStringLiteral("toolButton_6"),
       QStringLiteral(R"(<path d="M12.22 2h-.44a2 2 0 0 0-2 2v.18a2 2 0 0 1-1 1.73l-.43.25a2 2 0 0 1-2 0l-.15-.08a2 2 0 0 0-2.73.73l-.22.38a2 2 0 0 0 .73 2.73l.15.1a2 2 0 0 1 1 1.72v.51a2 2 0 0 1-1 1.74l-.15.09a2 2 0 0 0-.73 2.73l.22.38a2 2 0 0 0 2.73.73l.15-.08a2 2 0 0 1 2 0l.43.25a2 2 0 0 1 1 1.73V20a2 2 0 0 0 2 2h.44a2 2 0 0 0 2-2v-.18a2 2 0 0 1 1-1.73l.43-.25a2 2 0 0 1 2 0l.15.08a2 2 0 0 0 2.73-.73l.22-.39a2 2 0 0 0-.73-2.73l-.15-.08a2 2 0 0 1-1-1.74v-.5a2 2 0 0 1 1-1.74l.15-.09a2 2 0 0 0 .73-2.73l-.22-.38a2 2 0 0 0-2.73-.73l-.15.08a2 2 0 0 1-2 0l-.43-.25a2 2 0 0 1-1-1.73V4a2 2 0 0 0-2-2z"/><circle cx="12" cy="12" r="3"/>)")},
      {QStringLiteral("toolButton_7"),
       QStringLiteral(R"(<path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4"/><path d="M16 17l5-5-5-5"/><path d="M21 12H9"/>)")},
  };
  return Glyphs;
}

}  // namespace

bool NavIconFactory::has_glyph(const QString& ButtonName) { return glyphs().contains(ButtonName); }

// An unknown name gives a null QIcon, before any colour is looked up. The colour is resolved here
// and baked into the pixels, so a theme change shows only after the icon is built again.
QIcon NavIconFactory::outline_icon(const QString& ButtonName, int SizePx, const QString& ColorToken,
                                   bool IsEmphasized) {
  const auto Found = glyphs().constFind(ButtonName);
  if (Found == glyphs().constEnd()) return QIcon();
  const QString ColorHex = ThemeManager::color(ColorToken);
  QIcon Icon;
  for (const auto& [State, StrokePx] : state_strokes(IsEmphasized)) {
    const QPixmap Pixmap = render(*Found, ColorHex, StrokePx, SizePx);
    // The same pixmap is registered for three modes so that hovering or selecting does not make Qt
    // derive a tinted variant. With two states that makes six entries from two renderings.
    // Disabled is left out, so Qt derives that look from the Normal pixmap.
    for (const QIcon::Mode Mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) Icon.addPixmap(Pixmap, Mode, State);
  }
  return Icon;
}

QString NavIconFactory::svg_markup(const QString& Body, const QString& ColorHex, double StrokePx, int SizePx) {
  return outline_icon_rendering::svg_document(Body, ColorHex, StrokePx, SizePx);
}

// Emphasis changes only the unchecked weight: with IsEmphasized true, Off goes from STROKE_IDLE_PX
// to STROKE_BOLD_PX, while On stays at STROKE_CHECKED_PX. Each state must appear once, since
// outline_icon renders one pixmap per pair.
std::vector<std::pair<QIcon::State, double>> NavIconFactory::state_strokes(bool IsEmphasized) {
  return {{QIcon::Off, IsEmphasized ? nav_icons::STROKE_BOLD_PX : nav_icons::STROKE_IDLE_PX},
          {QIcon::On, nav_icons::STROKE_CHECKED_PX}};
}

QPixmap NavIconFactory::render(const QString& Body, const QString& ColorHex, double StrokePx, int SizePx) {
  // The ratio is read anew for each pixmap and passed beside SizePx, which stays the same number
  // in the markup and in the render call.
  const double Ratio = device_pixel_ratio();
  return outline_icon_rendering::render_svg(svg_markup(Body, ColorHex, StrokePx, SizePx), SizePx, Ratio);
}

double NavIconFactory::device_pixel_ratio() { return outline_icon_rendering::device_pixel_ratio(); }

}  // namespace qz
