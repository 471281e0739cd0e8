// The font manager's operations on widgets. They live apart from the rest of the font manager
// because the non-widget library never links Qt Widgets.
#include "core/font_manager.h"

#include <QWidget>

namespace qz {

QFont FontManager::own_font_or_blank(const QWidget* Widget) {
  return Widget->testAttribute(Qt::WA_SetFont) ? Widget->font() : QFont();
}

void FontManager::apply_tabular_figures(QWidget* Widget) {
  if (Widget == nullptr) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  QFont Font = own_font_or_blank(Widget);
  Font.setFeature(QFont::Tag("tnum"), 1);
  Widget->setFont(Font);
#else
  // Font features arrived in Qt 6.7. Setting the blank font anyway would only mark an
  // inheriting widget as having a font of its own, so the widget is left alone.
#endif
}

void FontManager::apply_small_caps_label(QWidget* Widget) {
  if (Widget == nullptr) return;
  QFont Font = own_font_or_blank(Widget);
  Font.setCapitalization(QFont::AllUppercase);
  Font.setLetterSpacing(QFont::PercentageSpacing, font_manager::CAPS_LETTER_SPACING_PERCENT);
  Widget->setFont(Font);
}

}  // namespace qz
