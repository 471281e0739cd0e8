#pragma once

class QWidget;

// The font manager's operations on widgets. They sit apart from core/font_manager.h because
// the libraries below the interface never compile a Qt Widgets header.
namespace qz::font_manager {

// Digits of one shared width, for amounts that line up or change in place. A widget without
// a font of its own keeps inheriting family and size from its parent. The feature needs
// Qt 6.7; on older Qt the widget's font is left as it was. A null widget is ignored.
void apply_tabular_figures(QWidget* Widget);
// Draws the widget's text in capitals with CAPS_LETTER_SPACING_PERCENT tracking; the text
// itself (what the user typed, what a screen reader reads) keeps its case, and size and
// weight are left where the widget's own font or style sheet put them. A null widget is
// ignored.
void apply_small_caps_label(QWidget* Widget);

}  // namespace qz::font_manager
