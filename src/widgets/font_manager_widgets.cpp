#include "widgets/font_manager_widgets.h"

#include "core/font_manager.h"

#include <QFont>
#include <QWidget>

namespace qz::font_manager {
namespace {

// A copy of the widget's own font, or a blank font that resolves nothing, so that what the
// widget inherits keeps coming from its parent.
QFont own_font_or_blank(const QWidget* Widget) {
  return Widget->testAttribute(Qt::WA_SetFont) ? Widget->font() : QFont();
}

}  // namespace

void apply_tabular_figures(QWidget* Widget) {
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

void apply_small_caps_label(QWidget* Widget) {
  if (Widget == nullptr) return;
  QFont Font = own_font_or_blank(Widget);
  Font.setCapitalization(QFont::AllUppercase);
  Font.setLetterSpacing(QFont::PercentageSpacing, CAPS_LETTER_SPACING_PERCENT);
  Widget->setFont(Font);
}

}  // namespace qz::font_manager
