/*
 * Builds the application's Qt style sheet as text, filling theme colours and shared sizes into
 * rules for windows, buttons, inputs, popups, menus, tooltips and tabs. Most rules pass through
 * rule(), with token() supplying colours and px() lengths; arrow images come from ArrowIconFactory
 * and drop out when there is no usable path. app_stylesheet() joins the sections into one sheet.
 * Order carries meaning: between selectors of equal weight Qt lets the later rule win, so state
 * rules are placed after those they must override. Colours are read while the text is built, so a
 * finished string does not follow a later theme change.
 */
#include "core/stylesheet.h"

#include "core/arrow_icons.h"
#include "core/theme.h"

#include <initializer_list>
#include <utility>

namespace qz::stylesheet {
namespace {

// Size of an arrow pointing up or down; scroll_arrow_rule() swaps the two for left and right.
constexpr int SCROLL_ARROW_WIDTH_PX = 8;
constexpr int SCROLL_ARROW_HEIGHT_PX = 5;

using Declaration = std::pair<const char*, QString>;

// "Selector {name:value;name:value;}"
QString rule(const QString& Selector, std::initializer_list<Declaration> Declarations) {
  // Joins text without escaping or checking it, so values must arrive as finished style-sheet text
  // with their units. A selector "QMenu::separator" with height "1px" gives "QMenu::separator
  // {height:1px;}".
  QString Out = Selector + QStringLiteral(" {");
  for (const auto& [Name, Value] : Declarations) {
    Out += QLatin1String(Name) + u':' + Value + u';';
  }
  Out += u'}';
  return Out;
}

// The name must be a key of the theme's colour table; no substitute colour is supplied here for a
// misspelt one.
QString token(const char* Name) { return theme::COLORS().at(QLatin1String(Name)); }

// Style-sheet lengths carry a unit, so px(3) gives "3px".
QString px(int Value) { return QString::number(Value) + QStringLiteral("px"); }

// "<Width> solid <colour>"
QString solid(int Width, const char* Token) { return px(Width) + QStringLiteral(" solid ") + token(Token); }

// The path stands inside url("..."); a quote or a line break in it would end the value early
// and turn the rest of the path into style-sheet text.
bool fits_in_quoted_url(const QString& Path) {
  // Refuses the double quote, the control characters below 0x20 (tab and line breaks among them)
  // and 0x7f. Spaces and non-Latin letters pass, since the value is quoted. An empty path passes
  // too, which is why callers test for that themselves.
  for (const QChar C : Path) {
    if (C == u'"' || C.unicode() < 0x20 || C.unicode() == 0x7f) return false;
  }
  return true;
}

// One image rule for a scroll-bar arrow button, or an empty string when the image cannot be
// made: the sheet still parses and the button is merely blank.
QString scroll_arrow_rule(const QString& SubControl, const QString& Direction) {
  // The same 8 and 5 are passed for all four directions; the swap for sideways arrows is made
  // below, for the sizes written into the rule.
  const QString Url = ArrowIconFactory::url(Direction, SCROLL_ARROW_WIDTH_PX, SCROLL_ARROW_HEIGHT_PX);
  if (Url.isEmpty() || !fits_in_quoted_url(Url)) return {};
  // An "up" arrow is written as 8px wide and 5px high, a "left" one as 5px wide and 8px high.
  const bool IsSideways = Direction == u"left" || Direction == u"right";
  const int Width = IsSideways ? SCROLL_ARROW_HEIGHT_PX : SCROLL_ARROW_WIDTH_PX;
  const int Height = IsSideways ? SCROLL_ARROW_WIDTH_PX : SCROLL_ARROW_HEIGHT_PX;
  return QStringLiteral("QScrollBar::") + SubControl + QStringLiteral("{image:url(\"") + Url +
         QStringLiteral("\"); width:") + QString::number(Width) + QStringLiteral("px; height:") +
         QString::number(Height) + QStringLiteral("px;}");
}

// The image rule of a combo box's arrow in the colour Token, or an empty string when the image
// cannot be made.
QString combo_arrow_rule(const QString& Selector, const QString& Token) {
  // Token goes on as a colour name, not as a colour looked up with token(). The arrow points down,
  // so width and height need no swap.
  const QString Url = ArrowIconFactory::url(QStringLiteral("down"), DROP_DOWN_ARROW_WIDTH_PX, DROP_DOWN_ARROW_HEIGHT_PX, Token);
  if (Url.isEmpty() || !fits_in_quoted_url(Url)) return {};
  return Selector + QStringLiteral("{image:url(\"") + Url + QStringLiteral("\"); width:") +
         QString::number(DROP_DOWN_ARROW_WIDTH_PX) + QStringLiteral("px; height:") +
         QString::number(DROP_DOWN_ARROW_HEIGHT_PX) + QStringLiteral("px;}");
}

// The arrow button at one end of a scroll bar; it sits in the margin the bar reserves.
QString scroll_line_rule(const char* Selector, const char* Position, const char* LengthProperty) {
  // LengthProperty is the button's size along the bar: "height" on a vertical bar, "width" on a
  // horizontal one. It has to equal the margin chrome_stylesheet() reserves; a larger button would
  // reach into the track, a smaller one would leave a gap.
  return rule(QLatin1String(Selector), {{"subcontrol-origin", QStringLiteral("margin")},
                                        {"subcontrol-position", QLatin1String(Position)},
                                        {LengthProperty, px(SCROLL_BUTTON_PX)},
                                        {"background", QStringLiteral("transparent")},
                                        {"border", QStringLiteral("none")},
                                        {"border-radius", QStringLiteral("3px")}});
}

}  // namespace

QString app_stylesheet() {
  // The focus rings follow the button rules on purpose: "QPushButton:hover" and
  // "QPushButton:focus" weigh the same, so on a button in both states the later ring replaces the
  // hover border. Moving sections around can change such outcomes.
  return chrome_stylesheet() + button_stylesheet() + text_input_stylesheet() + dropdown_stylesheet() +
         menu_stylesheet() + focus_ring_stylesheet() + tooltip_stylesheet() + tab_stylesheet() +
         clickable_text_stylesheet();
}

QString chrome_stylesheet() {
  // Margins are written in the order top, right, bottom, left. The vertical bar therefore keeps
  // this length free at its top and bottom, the horizontal one at its right and left, where the
  // arrow buttons go.
  const QString Button = px(SCROLL_BUTTON_PX);
  const QString None = QStringLiteral("0px");
  QString Out;
  Out += rule(QStringLiteral("QMainWindow, QDialog"), {{"background-color", token("window")}});
  Out += rule(QStringLiteral("QScrollBar:vertical"),
              {{"background", QStringLiteral("transparent")},
               {"width", px(SCROLL_BAR_THICKNESS_PX)},
               {"margin", Button + u' ' + None + u' ' + Button + u' ' + None}});
  Out += rule(QStringLiteral("QScrollBar:horizontal"),
              {{"background", QStringLiteral("transparent")},
               {"height", px(SCROLL_BAR_THICKNESS_PX)},
               {"margin", None + u' ' + Button + u' ' + None + u' ' + Button}});
  // The minimum lengths stop the handle from shrinking to a sliver when the content is very long:
  // min-height serves the vertical bar, min-width the horizontal one.
  Out += rule(QStringLiteral("QScrollBar::handle:vertical, QScrollBar::handle:horizontal"),
              {{"background", token("border")},
               {"border-radius", QStringLiteral("3px")},
               {"min-height", QStringLiteral("24px")},
               {"min-width", QStringLiteral("24px")},
               {"margin", QStringLiteral("1px")}});
  Out += rule(QStringLiteral("QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover"),
              {{"background", token("border_strong")}});
  // In Qt's terms sub-line is the button that steps back (top or left) and add-line the one that
  // steps forward (bottom or right).
  Out += scroll_line_rule("QScrollBar::sub-line:vertical", "top", "height");
  Out += scroll_line_rule("QScrollBar::add-line:vertical", "bottom", "height");
  Out += scroll_line_rule("QScrollBar::sub-line:horizontal", "left", "width");
  Out += scroll_line_rule("QScrollBar::add-line:horizontal", "right", "width");
  // Must follow the four button rules above. ":hover" weighs as much as ":vertical" or
  // ":horizontal", so placed earlier it would lose to their transparent background.
  Out += rule(QStringLiteral("QScrollBar::sub-line:hover, QScrollBar::add-line:hover"),
              {{"background", token("accent_soft")}});
  // Comes after hover because a button being pressed normally has the pointer over it as well, and
  // both rules then apply.
  Out += rule(QStringLiteral("QScrollBar::sub-line:pressed, QScrollBar::add-line:pressed"),
              {{"background", token("surface_sunken")}});
  // The orientation belongs to the sub-control's name, while the second argument picks the image.
  // Either may come back as an empty string, which adds nothing to the sheet.
  Out += scroll_arrow_rule(QStringLiteral("up-arrow:vertical"), QStringLiteral("up"));
  Out += scroll_arrow_rule(QStringLiteral("down-arrow:vertical"), QStringLiteral("down"));
  Out += scroll_arrow_rule(QStringLiteral("left-arrow:horizontal"), QStringLiteral("left"));
  Out += scroll_arrow_rule(QStringLiteral("right-arrow:horizontal"), QStringLiteral("right"));
  // These are the stretches of track on either side of the handle; clear fills let the bar's own
  // transparent background show there.
  Out += rule(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"),
              {{"background", QStringLiteral("transparent")}});
  return Out;
}

QString button_stylesheet() {
  QString Out;
  Out += rule(QStringLiteral("QPushButton"), {{"background-color", token("surface")},
                                              {"color", token("text")},
                                              {"border", solid(1, "border")},
                                              {"border-radius", px(RADIUS_CONTROL)},
                                              {"padding", QStringLiteral("5px 12px")}});
  // Recolours the border without touching its width, so the button keeps its size under the
  // pointer.
  Out += rule(QStringLiteral("QPushButton:hover"),
              {{"background-color", token("surface_alt")}, {"border-color", token("border_strong")}});
  // Sets the fill alone; while the pointer stays on the button, the stronger hover border remains.
  Out += rule(QStringLiteral("QPushButton:pressed"), {{"background-color", token("surface_sunken")}});
  // Placed last so that the disabled colours prevail over the states before it.
  Out += disabled_button_rule();
  return Out;
}

// Expects a single selector, since ":disabled" is appended once at the end: "A, B" would become
// "A, B:disabled" and grey A at all times. It recolours a border but draws none, so the border
// itself has to come from another rule.
QString disabled_button_rule(const QString& Selector) {
  return rule(Selector + QStringLiteral(":disabled"), {{"background-color", token("surface_sunken")},
                                                      {"color", token("text_disabled")},
                                                      {"border-color", token("border")}});
}

QString text_input_stylesheet() {
  QString Out;
  // The resting border and padding add up to the same inset as the focused ones below: 1 + 4 = 2 +
  // 3 vertically and 1 + 8 = 2 + 7 horizontally. Change one pair and the text shifts when the
  // field gains focus, unless the other pair follows.
  Out += rule(QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit"), {{"background-color", token("surface")},
                                                                       {"color", token("text")},
                                                                       {"border", solid(1, "border_input")},
                                                                       {"border-radius", px(RADIUS_CONTROL)},
                                                                       {"padding", QStringLiteral("4px 8px")}});
  // Stands ahead of the focus rule, which weighs the same; the other way round, pointing at a
  // focused field would recolour its ring.
  Out += rule(QStringLiteral("QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover"),
              {{"border-color", token("text_muted")}});
  // One pixel less padding per side than at rest, as the ring is one pixel wider.
  Out += rule(QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus"),
              {{"border", solid(FOCUS_RING_WIDTH, "focus_ring")}, {"padding", QStringLiteral("3px 7px")}});
  Out += rule(QStringLiteral("QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled"),
              {{"background-color", token("surface_sunken")}, {"color", token("text_disabled")}});
  // Matches on the widget's readOnly property, which Qt evaluates when it applies the style, so a
  // field switched later needs its style applied again to change its look. It weighs as much as
  // ":disabled" and comes later, so a line edit in both states takes this fill and keeps the
  // disabled text colour.
  Out += rule(QStringLiteral("QLineEdit[readOnly=\"true\"]"), {{"background-color", token("surface_alt")}});
  return Out;
}

QString dropdown_stylesheet() {
  QString Out;
  // With any application sheet set, Qt paints the hovered popup row's text in the palette's
  // highlighted-text colour (white) without reliably filling the row; the two selection
  // properties write both colours into the view's palette.
  Out += rule(QStringLiteral("QComboBox QAbstractItemView"), {{"background-color", token("surface")},
                                                              {"color", token("text")},
                                                              {"border", solid(POPUP_BORDER_PX, "border")},
                                                              {"border-radius", px(RADIUS_MENU)},
                                                              {"padding", px(POPUP_PADDING_PX)},
                                                              {"outline", QStringLiteral("none")},
                                                              {"selection-background-color", token("accent_soft")},
                                                              {"selection-color", token("text")}});
  Out += rule(QStringLiteral("QComboBox QAbstractItemView::item"), {{"color", token("text")},
                                                                    {"padding", QStringLiteral("4px 8px")},
                                                                    {"min-height", QStringLiteral("24px")},
                                                                    {"border-radius", px(RADIUS_INNER)}});
  Out += rule(QStringLiteral("QComboBox QAbstractItemView::item:hover"),
              {{"background-color", token("accent_soft")}, {"color", token("text")}});
  // Same colours as hover, so a row reached by keyboard looks like one under the pointer.
  Out += rule(QStringLiteral("QComboBox QAbstractItemView::item:selected"),
              {{"background-color", token("accent_soft")}, {"color", token("text")}});
  // Later than hover and selected, so a row that cannot be chosen gets no highlight; its clear
  // background shows the popup's own fill.
  Out += rule(QStringLiteral("QComboBox QAbstractItemView::item:disabled"),
              {{"color", token("text_disabled")}, {"background-color", QStringLiteral("transparent")}});
  // A date edit opens its calendar from the same corner: it wears the combo box's look.
  Out += rule(QStringLiteral("QComboBox, QDateEdit"), {{"background-color", token("surface")},
                                                       {"color", token("text")},
                                                       {"border", solid(1, "border_input")},
                                                       {"border-radius", px(RADIUS_CONTROL)},
                                                       {"padding", QStringLiteral("3px 8px")}});
  Out += rule(QStringLiteral("QComboBox:hover, QDateEdit:hover"), {{"border-color", token("text_muted")}});
  // One pixel less padding on each side makes up for the wider ring: 1 + 3 = 2 + 2 vertically, 1 +
  // 8 = 2 + 7 horizontally.
  Out += rule(QStringLiteral("QComboBox:focus, QDateEdit:focus"),
              {{"border", solid(FOCUS_RING_WIDTH, "focus_ring")}, {"padding", QStringLiteral("2px 7px")}});
  Out += rule(QStringLiteral("QComboBox:disabled, QDateEdit:disabled"),
              {{"background-color", token("surface_sunken")}, {"color", token("text_disabled")}});
  // The arrow's corner lies inside the box's rounded border, on the box's own fill: left alone,
  // the platform style paints a dark square button over the curve.
  Out += rule(QStringLiteral("QComboBox::drop-down, QDateEdit::drop-down"),
              {{"subcontrol-origin", QStringLiteral("padding")},
               {"subcontrol-position", QStringLiteral("center right")},
               {"width", px(DROP_DOWN_WIDTH_PX)},
               {"border", QStringLiteral("none")},
               {"background", QStringLiteral("transparent")}});
  // Styling the corner hands the arrow to the style-sheet engine, which draws it only from an
  // image: the theme's muted arrow, greyed on a disabled box. Without an image the rules are left
  // out and the corner is merely blank.
  Out += combo_arrow_rule(QStringLiteral("QComboBox::down-arrow, QDateEdit::down-arrow"), QStringLiteral("text_muted"));
  // Independent of the rule before it: if just this image cannot be made, a disabled box goes on
  // showing the muted arrow.
  Out += combo_arrow_rule(QStringLiteral("QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled"),
                          QStringLiteral("text_disabled"));
  return Out;
}

QString menu_stylesheet() {
  QString Out;
  Out += rule(QStringLiteral("QMenu"), {{"background-color", token("surface")},
                                        {"color", token("text")},
                                        {"border", solid(POPUP_BORDER_PX, "border")},
                                        {"border-radius", px(RADIUS_MENU)},
                                        {"padding", px(POPUP_PADDING_PX)}});
  // The padding reads top, right, bottom, left: 12px before the text and 24px after it.
  Out += rule(QStringLiteral("QMenu::item"), {{"background-color", QStringLiteral("transparent")},
                                              {"color", token("text")},
                                              {"padding", QStringLiteral("6px 24px 6px 12px")},
                                              {"border-radius", px(RADIUS_INNER)}});
  // For a menu, Qt's selected state is the entry currently highlighted by pointer or keyboard, not
  // a checked one.
  Out += rule(QStringLiteral("QMenu::item:selected"),
              {{"background-color", token("accent_soft")}, {"color", token("text")}});
  // Must stay below the selected rule of equal weight, so that a greyed entry is not highlighted
  // when the pointer reaches it.
  Out += rule(QStringLiteral("QMenu::item:disabled"),
              {{"color", token("text_disabled")}, {"background-color", QStringLiteral("transparent")}});
  // A separator is a filled strip: its height is the thickness of the line and its margin the
  // space around it.
  Out += rule(QStringLiteral("QMenu::separator"), {{"height", QStringLiteral("1px")},
                                                   {"background-color", token("border")},
                                                   {"margin", QStringLiteral("4px 8px")}});
  return Out;
}

QString focus_ring_stylesheet() {
  const QString Ring = solid(FOCUS_RING_WIDTH, "focus_ring");
  QString Out;
  // Replaces the whole border, width included, since a push button rests on a 1px border of
  // another colour.
  Out += rule(QStringLiteral("QPushButton:focus, QToolButton:focus"), {{"border", Ring}});
  // A transparent border of the ring's width at rest, so gaining focus changes only its colour.
  Out += rule(QStringLiteral("QCheckBox, QRadioButton"),
              {{"border", px(FOCUS_RING_WIDTH) + QStringLiteral(" solid transparent")},
               {"border-radius", px(RADIUS_INNER)},
               {"padding", QStringLiteral("1px")}});
  Out += rule(QStringLiteral("QCheckBox:focus, QRadioButton:focus"), {{"border", Ring}});
  // One pixel, unlike the other rings here. A state outweighs a type name, so this also beats the
  // border that dropdown_stylesheet() gives a combo box's popup list while that list has focus.
  Out += rule(QStringLiteral("QAbstractItemView:focus"), {{"border", solid(1, "focus_ring")}});
  Out += rule(QStringLiteral("QTabBar::tab:focus"), {{"border", Ring}});
  return Out;
}

QString tooltip_stylesheet() {
  return rule(QStringLiteral("QToolTip"), {{"background-color", token("surface")},
                                           {"color", token("text")},
                                           {"border", solid(1, "border")},
                                           {"border-radius", px(RADIUS_INNER)},
                                           {"padding", QStringLiteral("4px 8px")}});
}

QString tab_stylesheet() {
  QString Out;
  // The clear 1px border holds the place for the one a selected tab colours in. Just the top
  // corners are rounded. A style sheet's min-height covers the content alone, with padding and
  // border added outside it; the value written is 16 less than the constant, so 40 would give
  // "24px".
  Out += rule(QStringLiteral("QTabBar::tab"), {{"color", token("text")},
                                               {"background", QStringLiteral("transparent")},
                                               {"border", QStringLiteral("1px solid transparent")},
                                               {"border-top-left-radius", px(RADIUS_CONTROL)},
                                               {"border-top-right-radius", px(RADIUS_CONTROL)},
                                               {"padding", QLatin1String(TAB_PADDING)},
                                               {"margin-right", QStringLiteral("2px")},
                                               {"min-height", px(TAB_MIN_HEIGHT_PX - 16)}});
  Out += rule(QStringLiteral("QTabBar::tab:hover"), {{"color", token("text")},
                                                     {"background", token("surface_sunken")},
                                                     {"font-weight", QStringLiteral("bold")}});
  // Later than hover, so the selected tab keeps its own fill under the pointer. Within the rule
  // border-color sets all four sides, so border-bottom has to come after it or the accent line
  // would be recoloured.
  Out += rule(QStringLiteral("QTabBar::tab:selected"), {{"color", token("text")},
                                                        {"background", token("surface")},
                                                        {"border-color", token("border")},
                                                        {"border-bottom", solid(2, "accent")},
                                                        {"font-weight", QStringLiteral("bold")}});
  // Changes the text colour alone and comes last, so it also holds for a disabled tab that is
  // selected.
  Out += rule(QStringLiteral("QTabBar::tab:disabled"), {{"color", token("text_disabled")}});
  return Out;
}

QString clickable_text_stylesheet() {
  // Uses no theme colours, so the text is fixed. The last rule names two states and therefore
  // outweighs the plain hover and checked rules: a disabled button does not turn bold under the
  // pointer.
  return QStringLiteral(
      "QPushButton:hover, QToolButton:hover {font-weight:bold;}"
      "QPushButton:checked, QToolButton:checked {font-weight:bold;}"
      "QPushButton:disabled:hover, QToolButton:disabled:hover {font-weight:normal;}");
}

// Not part of app_stylesheet(); it styles whatever widget bears this object name, and an object
// name outweighs type selectors. The name goes in unescaped, so it must be a valid identifier.
// "Band" with a radius of 6 gives "#Band
// {background-color:...;border:none;border-top-left-radius:6px;border-top-right-radius:6px;}".
QString accent_band_stylesheet(const QString& ObjectName, int TopRadius) {
  QString Out = QStringLiteral("#") + ObjectName + QStringLiteral(" {background-color:") + token("accent_soft") +
                QStringLiteral(";border:none;");
  // Zero leaves the radius properties out altogether; the bottom corners are not set in either
  // case.
  if (TopRadius != 0) {
    Out += QStringLiteral("border-top-left-radius:") + px(TopRadius) + QStringLiteral(";border-top-right-radius:") +
           px(TopRadius) + u';';
  }
  Out += u'}';
  return Out;
}

}  // namespace qz::stylesheet
