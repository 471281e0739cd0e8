/*
 * Builds the style sheet texts for the proposal maker's bars, buttons and labels, and fits buttons
 * with their icon and fixed height. Small private helpers look up a colour or text size, write one
 * declaration, and wrap declarations in a rule. The public functions join such rules into one
 * sheet and return it as plain text, so the caller sets it on a widget. Nothing is cached: a new
 * call reads the current theme, while a widget keeps the sheet it was given until another is set.
 * Within a sheet the order of rules matters, because among equally specific selectors Qt lets the
 * later one win.
 */
#include <QPushButton>
#include <QWidget>

#include "core/font_manager.h"
#include "core/theme.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "widgets/hover_icon.h"
#include "widgets/ribbon_icons.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz::proposal_maker_screen {

namespace {

QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

QString px(int Value) { return QString::number(Value) + QStringLiteral("px"); }

QString small_text_px() { return px(font_manager::FONTS().at(QStringLiteral("small"))); }

// One rule: the selector, then its declarations "property:value;" separated by one blank.
QString rule(const QString& Selector, const QStringList& Declarations) {
  // Each rule closes its own brace, so rules can be joined with a plain + and no separator. For
  // example, selector "QLabel" with "color:red;" and "padding:0px;" gives "QLabel{color:red;
  // padding:0px;}".
  return Selector + QLatin1Char('{') + Declarations.join(QLatin1Char(' ')) + QLatin1Char('}');
}

// The value is inserted as it stands, so a length must already carry its unit: decl("padding",
// "0px") gives "padding:0px;".
QString decl(const char* Property, const QString& Value) {
  return QString::fromLatin1(Property) + QLatin1Char(':') + Value + QLatin1Char(';');
}

QString decl(const char* Property, const char* Value) { return decl(Property, QString::fromLatin1(Value)); }

// The button sheets append this rule last, so its 2 px border replaces the border of a hovered,
// pressed or checked button that also has the focus.
QString focus_rule() {
  return rule(QStringLiteral("QPushButton:focus"), {decl("border", QStringLiteral("2px solid ") + color("focus_ring"))});
}

}  // namespace

// A null Widget is passed through untouched. The header's template casts to QWidget* and lands
// here, then hands back the caller's own pointer type.
QWidget* compact(QWidget* Widget, int Height) {
  if (Widget != nullptr) Widget->setFixedHeight(Height);
  return Widget;
}

QString command_strip_stylesheet(const QString& ObjectName, const QString& Background, bool HasTopRule) {
  const QString Ground = Background.isEmpty() ? color("surface") : Background;
  // The object name in the selector keeps the frame's look from spreading to child frames and
  // labels. It takes effect only on a QFrame whose objectName equals ObjectName.
  return rule(QStringLiteral("QFrame#") + ObjectName,
              {decl("background", Ground),
               HasTopRule ? decl("border-top", QStringLiteral("1px solid ") + color("border")) : decl("border", "none"),
               decl("border-radius", "0px")});
}

QString ribbon_icon_stylesheet() {
  // The transparent 1 px border at rest reserves the room that hover and checked then colour, so
  // the button's content does not shift. The checked rule stands after hover and pressed, so a
  // checked tool keeps its accent tile under the mouse; disabled follows and overrides all three.
  return rule(QStringLiteral("QPushButton"),
              {decl("background", "transparent"), decl("color", color("text")),
               decl("border", "1px solid transparent"), decl("border-radius", px(TOOL_RADIUS_PX)),
               decl("padding", "0px"), decl("font-weight", QString::number(LABEL_WEIGHT))}) +
         rule(QStringLiteral("QPushButton:hover"),
              {decl("background", color("surface_alt")), decl("border-color", color("border"))}) +
         rule(QStringLiteral("QPushButton:pressed"), {decl("background", color("surface_sunken"))}) +
         rule(QStringLiteral("QPushButton:checked"), {decl("background", color("accent_soft")),
                                                      decl("border-color", color("accent")),
                                                      decl("font-weight", "bold")}) +
         rule(QStringLiteral("QPushButton:disabled"), {decl("color", color("text_disabled")),
                                                       decl("background", "transparent"),
                                                       decl("border-color", "transparent")}) +
         focus_rule();
}

// IsAccent is tested first, so with both flags set the button takes the accent colours and
// IsOutlined only affects the disabled rule. The three branches differ in colours, padding and
// weight, but share the radius, the disabled rule and the focus rule.
QString ribbon_text_stylesheet(bool IsAccent, bool IsOutlined) {
  QString Sheet;
  const QString Radius = px(BUTTON_RADIUS_PX);
  if (IsAccent) {
    Sheet = rule(QStringLiteral("QPushButton"),
                 {decl("background", color("accent_soft")), decl("color", color("accent")),
                  decl("border", QStringLiteral("1px solid ") + color("accent_soft")), decl("border-radius", Radius),
                  decl("padding", "0px 10px"), decl("font-weight", QString::number(STRONG_WEIGHT))}) +
            rule(QStringLiteral("QPushButton:hover"),
                 {decl("background", color("surface")), decl("border-color", color("accent"))}) +
            rule(QStringLiteral("QPushButton:pressed"),
                 {decl("background", color("accent_soft")), decl("border-color", color("accent_pressed"))});
  } else if (IsOutlined) {
    Sheet = rule(QStringLiteral("QPushButton"),
                 {decl("background", color("surface")), decl("color", color("text")),
                  decl("border", QStringLiteral("1px solid ") + color("border")), decl("border-radius", Radius),
                  decl("padding", "0px 10px"), decl("font-weight", QString::number(LABEL_WEIGHT))}) +
            rule(QStringLiteral("QPushButton:hover"),
                 {decl("background", color("surface_alt")), decl("border-color", color("border_strong"))}) +
            rule(QStringLiteral("QPushButton:pressed"), {decl("background", color("surface_sunken"))});
  } else {
    // The quiet form hides its border by making it transparent instead of leaving it out, so that
    // hover needs to change only the colour.
    Sheet = rule(QStringLiteral("QPushButton"),
                 {decl("background", "transparent"), decl("color", color("text")),
                  decl("border", "1px solid transparent"), decl("border-radius", Radius), decl("padding", "0px 8px"),
                  decl("font-weight", QString::number(LABEL_WEIGHT))}) +
            rule(QStringLiteral("QPushButton:hover"),
                 {decl("background", color("surface_alt")), decl("border-color", color("border"))}) +
            rule(QStringLiteral("QPushButton:pressed"), {decl("background", color("surface_sunken"))});
  }
  // The disabled look follows the outline alone: an outlined accent button keeps its frame.
  Sheet += rule(QStringLiteral("QPushButton:disabled"),
                {decl("color", color("text_disabled")),
                 IsOutlined ? decl("background", color("surface")) : decl("background", "transparent"),
                 IsOutlined ? decl("border-color", color("border")) : decl("border-color", "transparent")});
  return Sheet + focus_rule();
}

// Does nothing for a null Button. Both glyphs are made here from Token's colour, so a later theme
// change needs another call to renew them.
void add_leading_icon(QPushButton* Button, const QString& Glyph, const QString& Token) {
  if (Button == nullptr) return;
  constexpr int GLYPH_PX = 14;
  const QIcon Rest = RibbonIconFactory::icon(Glyph, GLYPH_PX, Token);
  const QIcon Hover = RibbonIconFactory::icon(Glyph, GLYPH_PX, Token, true);
  hover_icon::install_hover_icon(Button, Button, Rest, Hover);
  // Matches the icon area to the 14 px glyph; otherwise the style's default icon size would decide
  // the space before the label.
  Button->setIconSize(QSize(GLYPH_PX, GLYPH_PX));
}

// The three colours go into the sheet unchanged, so callers pass finished colour values and not
// theme token names. The selector has no object name, so the rule covers the label it is set on
// and any label inside it.
QString status_chip_stylesheet(const QString& Background, const QString& Border, const QString& TextColor) {
  return rule(QStringLiteral("QLabel"),
              {decl("background-color", Background), decl("border", QStringLiteral("1px solid ") + Border),
               decl("color", TextColor), decl("border-radius", px(CHIP_RADIUS_PX)), decl("padding", "2px 8px"),
               decl("font-size", small_text_px()), decl("font-weight", QString::number(LABEL_WEIGHT))});
}

// The transparent background lets the ground of the bar behind the label show through.
QString muted_label_stylesheet() {
  return rule(QStringLiteral("QLabel"), {decl("color", color("text_muted")), decl("font-size", small_text_px()),
                                         decl("font-weight", QString::number(LABEL_WEIGHT)),
                                         decl("background", "transparent")});
}

}  // namespace qz::proposal_maker_screen
