/*
 * Turns a glyph name into a QIcon by finding its SVG body in a fixed table and drawing that body
 * once for each pairing of icon mode and on/off state. The lookup picks the geometry, the theme
 * gives the colour and the state gives the stroke width; the shared outline renderer then makes
 * the pixmap. The table is the sole state kept here, so finished icons are not cached.
 */
#include "widgets/ribbon_icons.h"

#include "core/theme.h"
#include "widgets/outline_icon_rendering.h"

#include <QHash>

#include <utility>

namespace qz {
namespace {

// Shapes after the Lucide outline icon set (ISC licence, see THIRD_PARTY_NOTICES.md). Each body
// carries geometry only; the root element's stroke attributes apply to every shape.
const QHash<QString, QString>& glyphs() {
  // Built on the first call and never changed afterwards, so references and iterators into it stay
  // valid between calls. Were a name listed twice, the later body would win. Bodies share Lucide's
  // 24-unit grid: the top line of "align-left" runs from x=21 to x=3. The bullets of "list" are
  // strokes just 0.01 long, so their visible size comes from the stroke width.
  static const QHash<QString, QString> Glyphs{
      {QStringLiteral("align-left"),
       QStringLiteral(R"(<path d="M21 6H3"/><path d="M15 12H3"/><path d="M17 18H3"/>)")},
      {QStringLiteral("align-center"),
       QStringLiteral(R"(<path d="M21 6H3"/><path d="M17 12H7"/><path d="M19 18H5"/>)")},
      {QStringLiteral("align-right"),
       QStringLiteral(R"(<path d="M21 6H3"/><path d="M21 12H9"/><path d="M21 18H7"/>)")},
      {QStringLiteral("undo"),
       QStringLiteral(R"(<path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 5.5 5.5a5.5 5.5 0 0 1-5.5 5.5H11"/>)")},
      {QStringLiteral("redo"),
       QStringLiteral(R"(<path d="m15 14 5-5-5-5"/><path d="M20 9H9.5A5.5 5.5 0 0 0 4 14.5A5.5 5.5 0 0 0 9.5 20H13"/>)")},
      {QStringLiteral("image"),
       QStringLiteral(R"(<rect x="3" y="3" width="18" height="18" rx="2"/><circle cx="9" cy="9" r="2"/><path d="m21 15-3.086-3.086a2 2 0 0 0-2.828 0L6 21"/>)")},
      {QStringLiteral("table"),
       QStringLiteral(R"(<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M3 9h18"/><path d="M3 15h18"/><path d="M12 3v18"/>)")},
      {QStringLiteral("heading-1"),
       QStringLiteral(R"(<path d="M4 12h8"/><path d="M4 18V6"/><path d="M12 18V6"/><path d="m17 12 3-2v8"/>)")},
      {QStringLiteral("heading-2"),
       QStringLiteral(R"(<path d="M4 12h8"/><path d="M4 18V6"/><path d="M12 18V6"/><path d="M21 18h-4c0-4 4-3 4-6 0-1.5-2-2.5-4-1"/>)")},
      {QStringLiteral("heading-3"),
       QStringLiteral(R"(<path d="M4 12h8"/><path d="M4 18V6"/><path d="M12 18V6"/><path d="M17.5 10.5c1.7-1 3.5 0 3.5 1.5a2 2 0 0 1-2 2"/><path d="M17 17.5c2 1.5 4 .3 4-1.5a2 2 0 0 0-2-2"/>)")},
      {QStringLiteral("list"),
       QStringLiteral(R"(<path d="M3 6h.01"/><path d="M3 12h.01"/><path d="M3 18h.01"/><path d="M8 6h13"/><path d="M8 12h13"/><path d="M8 18h13"/>)")},
      {QStringLiteral("list-ordered"),
       QStringLiteral(R"(<path d="M10 6h11"/><path d="M10 12h11"/><path d="M10 18h11"/><path d="M4 6h1v4"/><path d="M4 10h2"/><path d="M6 18H4c0-1 2-2 2-3s-1-1.5-2-1"/>)")},
      {QStringLiteral("plus"),
       QStringLiteral(R"(<path d="M5 12h14"/><path d="M12 5v14"/>)")},
      {QStringLiteral("upload"),
       QStringLiteral(R"(<path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><path d="m17 8-5-5-5 5"/><path d="M12 3v12"/>)")},
      {QStringLiteral("download"),
       QStringLiteral(R"(<path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><path d="m7 10 5 5 5-5"/><path d="M12 15V3"/>)")},
      {QStringLiteral("layout-template"),
       QStringLiteral(R"(<rect x="3" y="3" width="18" height="7" rx="1"/><rect x="3" y="14" width="9" height="7" rx="1"/><rect x="16" y="14" width="5" height="7" rx="1"/>)")},
      {QStringLiteral("file-plus"),
       QStringLiteral(R"(<path d="M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V7Z"/><path d="M14 2v4a2 2 0 0 0 2 2h4"/><path d="M9 15h6"/><path d="M12 12v6"/>)")},
      {QStringLiteral("sparkles"),
       QStringLiteral(R"(<path d="M9.937 15.5A2 2 0 0 0 8.5 14.063l-6.135-1.582a.5.5 0 0 1 0-.962L8.5 9.936A2 2 0 0 0 9.937 8.5l1.582-6.135a.5.5 0 0 1 .963 0L14.063 8.5A2 2 0 0 0 15.5 9.937l6.135 1.581a.5.5 0 0 1 0 .964L15.5 14.063a2 2 0 0 0-1.437 1.437l-1.582 6.135a.5.5 0 0 1-.963 0z"/><path d="M20 3v4"/><path d="M22 5h-4"/>)")},
      {QStringLiteral("eye"),
       QStringLiteral(R"(<path d="M2.062 12.348a1 1 0 0 1 0-.696 10.75 10.75 0 0 1 19.876 0 1 1 0 0 1 0 .696 10.75 10.75 0 0 1-19.876 0"/><circle cx="12" cy="12" r="3"/>)")},
      {QStringLiteral("history"),
       QStringLiteral(R"(<path d="M3 12a9 9 0 1 0 9-9 9.75 9.75 0 0 0-6.74 2.74L3 8"/><path d="M3 3v5h5"/><path d="M12 7v5l4 2"/>)")},
      {QStringLiteral("bookmark"),
       QStringLiteral(R"(<path d="m19 21-7-4-7 4V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v16z"/>)")},
  };
  return Glyphs;
}

}  // namespace

// Each call draws eight pixmaps, four modes by two states, with colour and pixel ratio fixed at
// that moment. An icon already handed out keeps its old colours after a theme change until the
// caller asks for a new one.
QIcon RibbonIconFactory::icon(const QString& Name, int SizePx, const QString& Token, bool IsEmphasized) {
  const auto Found = glyphs().constFind(Name);
  // Both iterators come from the same static table, which makes this comparison valid.
  if (Found == glyphs().constEnd()) return QIcon();
  // Just the Off state varies: 1.5 normally, 2.5 when emphasised, and then Off and On look the
  // same.
  const double OffStrokePx = IsEmphasized ? ribbon_icons::STROKE_BOLD_PX : ribbon_icons::STROKE_REGULAR_PX;
  // Token comes first, so a name the theme lacks fails on the first pass, before anything is
  // drawn. Giving Disabled its own entry also keeps Qt from deriving a greyed pixmap from the
  // Normal one.
  const std::pair<QIcon::Mode, QString> ModeTokens[] = {
      {QIcon::Normal, Token},
      {QIcon::Active, Token},
      {QIcon::Selected, Token},
      {QIcon::Disabled, QStringLiteral("text_disabled")},
  };
  QIcon Icon;
  for (const auto& [Mode, ModeToken] : ModeTokens) {
    const QString ColorHex = ThemeManager::color(ModeToken);
    Icon.addPixmap(render(*Found, ColorHex, SizePx, OffStrokePx), Mode, QIcon::Off);
    Icon.addPixmap(render(*Found, ColorHex, SizePx, ribbon_icons::STROKE_BOLD_PX), Mode, QIcon::On);
  }
  return Icon;
}

QPixmap RibbonIconFactory::render(const QString& Body, const QString& ColorHex, int SizePx, double StrokePx) {
  // Stroke and size go in here in the opposite order from this method's own parameters; both are
  // plain numbers, so take care when editing the call.
  const QString Document = outline_icon_rendering::svg_document(Body, ColorHex, StrokePx, SizePx);
  return outline_icon_rendering::render_svg(Document, SizePx, device_pixel_ratio());
}

// The namespace qualifier is needed: a bare call would find this member first and recurse without
// end.
double RibbonIconFactory::device_pixel_ratio() { return outline_icon_rendering::device_pixel_ratio(); }

}  // namespace qz
