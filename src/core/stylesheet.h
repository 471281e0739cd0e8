#pragma once

#include <QString>

// The one application-level style sheet, composed from the colour tokens, and the corner and
// size constants screens use in their own sheets. Hover and selection never recolour text:
// they show as a soft fill and bold weight. The sheet sets no font family or size; those come
// from the application font and the font manager.
//
// Every fragment is one line: rules follow each other directly, each declaration ends with a
// semicolon, and colours are read from COLORS at every call.

namespace qz::stylesheet {

inline constexpr int FOCUS_RING_WIDTH = 2;
inline constexpr int RADIUS_CONTROL = 8;
// For screens' popup-like frames; no rule here uses it.
inline constexpr int RADIUS_POPUP = 10;
inline constexpr int RADIUS_INNER = 6;
inline constexpr int POPUP_PADDING_PX = 4;
inline constexpr int POPUP_BORDER_PX = 1;
// The row radius plus the padding and border between a row and the popup's edge, so the
// outer corner runs parallel to the rows' corners.
inline constexpr int RADIUS_MENU = RADIUS_INNER + POPUP_PADDING_PX + POPUP_BORDER_PX;
inline constexpr int SCROLL_BAR_THICKNESS_PX = 12;
// Width of a combo box's arrow corner, inside its padding at the right.
inline constexpr int DROP_DOWN_WIDTH_PX = 20;
inline constexpr int DROP_DOWN_ARROW_WIDTH_PX = 10;
inline constexpr int DROP_DOWN_ARROW_HEIGHT_PX = 6;
// Length of each scroll-bar arrow button, and the margin reserved for it at each end.
inline constexpr int SCROLL_BUTTON_PX = 12;
// Inserted into the tab rule unchanged.
inline constexpr char TAB_PADDING[] = "8px 14px";
// The tab rule states min-height as this less the 16 px of vertical padding.
inline constexpr int TAB_MIN_HEIGHT_PX = 34;

// chrome, button, text input, dropdown, menu, focus ring, tooltip, tab and clickable text, in
// this order (of two equal rules the later wins). Building it paints the four scroll-bar arrow
// images; without a GUI application, or when an image cannot be written, those four rules are
// left out and the buttons are blank. GUI thread only.
QString app_stylesheet();

// The window canvas and slim rounded scroll bars with an arrow button at each end.
QString chrome_stylesheet();
// The quiet default look of a push button nobody styled.
QString button_stylesheet();
// The look of a disabled push button: the sunken ground and the disabled ink, edged like a plain
// control, as "<Selector>:disabled {...}". The application's rule; a widget whose own sheet
// colours its buttons ends that sheet with it too, since a widget's own sheet wins over every
// application rule, the disabled one included.
QString disabled_button_rule(const QString& Selector = QStringLiteral("QPushButton"));
// Line edits and text edits, with a focus ring that does not move the text.
QString text_input_stylesheet();
// Combo boxes and every combo popup. Building it paints the combo arrow images as
// app_stylesheet does the scroll-bar ones; without them the two arrow rules are left out.
QString dropdown_stylesheet();
// Every menu.
QString menu_stylesheet();
// A visible focus indicator on everything else that can hold focus.
QString focus_ring_stylesheet();
QString tooltip_stylesheet();
QString tab_stylesheet();
// Push and tool buttons bold their label on hover and while checked; a fixed text.
QString clickable_text_stylesheet();
// One rule for the section-header band named ObjectName: the accent_soft ground edge to edge,
// with the top corners rounded by TopRadius px when it is not 0.
QString accent_band_stylesheet(const QString& ObjectName, int TopRadius = 0);

}  // namespace qz::stylesheet
