#include "widgets/spinbox_arrows.h"

#include "core/arrow_icons.h"
#include "core/theme.h"

namespace qz::spinbox_arrows {
namespace {

QString token(const char* Name) { return theme::COLORS().at(QLatin1String(Name)); }

QString num(int Value) { return QString::number(Value); }

QString arrow_png(const QString& Direction) {
  return ArrowIconFactory::png_path(Direction, SPIN_ARROW_WIDTH_PX, SPIN_ARROW_HEIGHT_PX);
}

// A style-sheet url takes forward slashes; a quote or control character would end the quoted
// value early and turn the rest of the path into style-sheet text, so such a path is left out.
QString url_path(const QString& Direction) {
  QString Path = arrow_png(Direction);
  Path.replace(u'\\', u'/');
  for (const QChar C : Path) {
    if (C == u'"' || C.unicode() < 0x20 || C.unicode() == 0x7f) return {};
  }
  return Path;
}

}  // namespace

QString large_spinbox_stylesheet(const QString& Selector) {
  const QString& S = Selector;
  const QString Up = url_path(QStringLiteral("up"));
  const QString Down = url_path(QStringLiteral("down"));
  const QString Border = token("border");
  QString Out;
  Out += S + QStringLiteral("{font-size:") + num(SPIN_BOX_FONT_PX) + QStringLiteral("px; min-height:") +
         num(SPIN_BOX_MIN_HEIGHT_PX) + QStringLiteral("px; padding:0px ") + num(SPIN_BUTTON_WIDTH_PX + 4) +
         QStringLiteral("px 0px 6px; border:1px solid ") + Border + QStringLiteral("; border-radius:4px; background:") +
         token("surface") + QStringLiteral("; color:") + token("text") + QStringLiteral(";}");
  Out += S + QStringLiteral("::up-button{subcontrol-origin:border; subcontrol-position:top right; width:") +
         num(SPIN_BUTTON_WIDTH_PX) + QStringLiteral("px; border-left:1px solid ") + Border +
         QStringLiteral("; border-bottom:1px solid ") + Border +
         QStringLiteral("; border-top-right-radius:4px; background:") + token("surface_alt") + QStringLiteral(";}");
  Out += S + QStringLiteral("::down-button{subcontrol-origin:border; subcontrol-position:bottom right; width:") +
         num(SPIN_BUTTON_WIDTH_PX) + QStringLiteral("px; border-left:1px solid ") + Border +
         QStringLiteral("; border-bottom-right-radius:4px; background:") + token("surface_alt") + QStringLiteral(";}");
  Out += S + QStringLiteral("::up-button:hover, ") + S + QStringLiteral("::down-button:hover{background:") +
         token("accent_soft") + QStringLiteral(";}");
  Out += S + QStringLiteral("::up-arrow{image:url(\"") + Up + QStringLiteral("\"); width:") +
         num(SPIN_ARROW_WIDTH_PX) + QStringLiteral("px; height:") + num(SPIN_ARROW_HEIGHT_PX) + QStringLiteral("px;}");
  Out += S + QStringLiteral("::down-arrow{image:url(\"") + Down + QStringLiteral("\"); width:") +
         num(SPIN_ARROW_WIDTH_PX) + QStringLiteral("px; height:") + num(SPIN_ARROW_HEIGHT_PX) + QStringLiteral("px;}");
  return Out;
}

}  // namespace qz::spinbox_arrows
