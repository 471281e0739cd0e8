#pragma once

#include <QString>

// Spin boxes with up and down buttons big enough to hit. Styling the button sub-controls hands
// their drawing to the style-sheet engine, which then needs arrow images; the arrows are painted
// once per process from the theme and referenced by file.
namespace qz::spinbox_arrows {

inline constexpr int SPIN_ARROW_WIDTH_PX = 10;
inline constexpr int SPIN_ARROW_HEIGHT_PX = 6;
inline constexpr int SPIN_BUTTON_WIDTH_PX = 22;
inline constexpr int SPIN_BOX_MIN_HEIGHT_PX = 32;
inline constexpr int SPIN_BOX_FONT_PX = 14;

// The style sheet for spin boxes matched by Selector, with the colour tokens current now. Before
// the application object exists the arrow urls are empty and only the arrows are missing.
QString large_spinbox_stylesheet(const QString& Selector = QStringLiteral("QAbstractSpinBox"));

}  // namespace qz::spinbox_arrows
