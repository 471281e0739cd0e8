#pragma once

// The proposal maker's chrome: its sizes and the style sheets of its bars, buttons and chips.
#include <QString>

class QPushButton;
class QWidget;

namespace qz::proposal_maker_screen {

inline constexpr int CHROME_ROW_GAP_PX = 1;
inline constexpr int RIGHT_RAIL_TOGGLE_ICON_PX = 22;
extern const int TOOL_RADIUS_PX;
extern const int BUTTON_RADIUS_PX;
extern const int CHIP_RADIUS_PX;
inline constexpr int CARD_RADIUS_PX = 12;
inline constexpr int LABEL_WEIGHT = 500;
inline constexpr int STRONG_WEIGHT = 600;
inline constexpr int HEADER_CONTROL_HEIGHT_PX = 26;
inline constexpr int HEADER_COMBO_MAX_WIDTH = 240;
inline constexpr int CHROME_BAR_VERTICAL_MARGIN_PX = 3;
inline constexpr int RIBBON_BUTTON_HEIGHT_PX = 26;
inline constexpr int RIBBON_ICON_BUTTON_HEIGHT_PX = 26;
inline constexpr int RIBBON_FONT_FAMILY_WIDTH_PX = 130;
inline constexpr int RIBBON_FONT_SIZE_WIDTH_PX = 56;
inline constexpr int EDITOR_PANE_MIN_WIDTH = 640;
inline constexpr int RIGHT_PANEL_MIN_WIDTH = 380;
inline constexpr int RIGHT_PANEL_DEFAULT_WIDTH = 420;
inline constexpr int RIGHT_PANEL_DRAG_MIN_WIDTH = 100;
inline constexpr int RIGHT_PANEL_SHARE_PERCENT = 30;
inline constexpr int RIGHT_PANEL_TOGGLE_BUTTON_PX = 32;
inline constexpr int RIGHT_PANEL_TOGGLE_ICON_PX = 24;
inline constexpr int ZOOM_SLIDER_WIDTH_PX = 110;
inline constexpr int ZOOM_LABEL_MIN_WIDTH_PX = 48;
inline constexpr const char* TAB_ATTENTION_DOT = "•";
// Fixed width of the collapsed right panel's rail; the expand button above it is this size square.
inline constexpr int RAIL_WIDTH_PX = 28;

// ---- Chrome look: every sheet is built at call time from the theme's colour tokens, the
// interface text sizes and the stylesheet's radii, so nothing holds a colour of its own.

// Fixes Widget's height to Height (minimum and maximum) and gives the same widget back.
QWidget* compact(QWidget* Widget, int Height);
template <typename W>
W* compact(W* Widget, int Height) {
  compact(static_cast<QWidget*>(Widget), Height);
  return Widget;
}
// The flat ground of the chrome bar named ObjectName: Background (token `surface` when empty),
// no corners, and either no border or, with HasTopRule, a 1 px top rule.
QString command_strip_stylesheet(const QString& ObjectName, const QString& Background = {}, bool HasTopRule = false);
// A square tool: borderless at rest, a grey tile on hover, a tinted tile when checked.
QString ribbon_icon_stylesheet();
// A labelled chrome button in one of three weights: accent (wins), outlined or quiet.
QString ribbon_text_stylesheet(bool IsAccent = false, bool IsOutlined = false);
// A 14 px outline glyph before Button's label in Token's colour, heavier while hovered.
void add_leading_icon(QPushButton* Button, const QString& Glyph, const QString& Token = QStringLiteral("text"));
// A soft status pill on a label, from ready colour texts.
QString status_chip_stylesheet(const QString& Background, const QString& Border, const QString& TextColor);
// A muted, small caption or status text that never looks like a control.
QString muted_label_stylesheet();

}  // namespace qz::proposal_maker_screen
