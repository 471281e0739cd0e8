/*
 * Turns theme colours into style-sheet text for buttons and chips. A button's kind selects a base
 * rule in button_style_sheet, which then appends the focus and disabled rules; make_button puts
 * the result on a button from make_sheetless_button, while a list can hold the same sheet once for
 * many buttons. Colours are written into the text as it is built, so a finished sheet does not
 * follow a later change of theme.
 */
#include "screens/ngo_profile/widgets_common.h"

#include "core/font_manager.h"
#include "core/stylesheet.h"

#include <QLabel>
#include <QPushButton>

namespace qz::widgets_common {
namespace {

QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// Border plus padding must add up to the same size with and without focus: 1+6 becomes 2+5
// vertically and 1+14 becomes 2+13 horizontally. A change to the ring width therefore needs a
// matching change to the focus padding. No background is set, so the kind's own ground stays.
QString focus_rule(const char* RingToken = "focus_ring", const QString& Padding = QString::fromLatin1(BUTTON_FOCUS_PADDING)) {
  return QStringLiteral("QPushButton:focus{border:%1px solid %2; padding:%3;}")
      .arg(stylesheet::FOCUS_RING_WIDTH)
      .arg(colour(RingToken), Padding);
}

}  // namespace

// Filled on the first call and kept until the program ends, whereas colour() asks the theme each
// time.
const ColorTable& PALETTE() {
  static const ColorTable Palette = [] {
    // Each pair is the short key, then the theme token it reads: "panel" gives the colour of
    // "surface". A token the theme lacks makes the first call throw.
    static const std::pair<const char*, const char*> Keys[] = {
        {"bg", "window"},   {"panel", "surface"},  {"border", "border"},   {"accent", "accent"},
        {"accent_soft", "accent_soft"},             {"text", "text"},       {"muted", "text_muted"},
        {"ok", "success"},  {"warn", "warning"},   {"danger", "danger"},   {"chip", "surface_alt"},
    };
    std::vector<ColorTable::Entry> Entries;
    for (const auto& [Key, Token] : Keys) Entries.emplace_back(QString::fromLatin1(Key), colour(Token));
    return ColorTable(std::move(Entries));
  }();
  return Palette;
}

// Rule order matters: for rules of equal weight the later one wins. Pressed follows hover because
// a pressed button is usually hovered as well, and focus follows both so that its ring replaces
// their border colour.
QString button_style_sheet(const QString& Kind, const QString& Selector) {
  const QString Shape = QStringLiteral("border-radius:%1px; padding:%2;")
                            .arg(stylesheet::RADIUS_CONTROL)
                            .arg(QString::fromLatin1(BUTTON_PADDING));
  QString Sheet;
  if (Kind == QLatin1String("primary")) {
    // %1 colours both ground and border, so the border is invisible but still takes its pixel,
    // which the focus padding counts on.
    Sheet = QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %1; %3}"
                           "QPushButton:hover{background-color:%4; border-color:%4;}"
                           "QPushButton:pressed{background-color:%5; border-color:%5;}")
                .arg(colour("accent"), colour("on_accent"), Shape, colour("accent_hover"), colour("accent_pressed")) +
            focus_rule("focus_ring_on_accent");
  } else if (Kind == QLatin1String("secondary")) {
    Sheet = QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %3; %4}"
                           "QPushButton:hover{background-color:%5; border-color:%2;}")
                .arg(colour("surface"), colour("accent"), colour("border"), Shape, colour("accent_soft")) +
            focus_rule();
  } else if (Kind == QLatin1String("ghost")) {
    Sheet = QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %3; %4}"
                           "QPushButton:hover{background-color:%5; border-color:%6;}")
                .arg(colour("surface"), colour("text_muted"), colour("border"), Shape, colour("surface_alt"),
                     colour("border_strong")) +
            focus_rule();
  } else if (Kind == QLatin1String("disabled")) {
    // There is no hover rule, so the button does not react to the mouse, yet it keeps a focus ring
    // because it can still take the keyboard focus.
    Sheet = QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %3; %4}")
                .arg(colour("surface_sunken"), colour("text_disabled"), colour("border"), Shape) +
            focus_rule();
  } else if (Kind == QLatin1String("danger")) {
    Sheet = QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %2; %3}"
                           "QPushButton:hover{background-color:%4;}")
                .arg(colour("surface"), colour("danger"), Shape, colour("danger_soft")) +
            focus_rule();
  } else if (Kind == QLatin1String("link")) {
    // The transparent border already has the ring's width, so focus only colours it. The padding
    // passed to focus_rule repeats this rule's 0px 2px; the default 5px 13px would make a focused
    // link jump.
    Sheet = QStringLiteral("QPushButton{background:transparent; color:%1; border:%2px solid transparent; "
                           "border-radius:%3px; padding:0px 2px; text-align:left;}"
                           "QPushButton:hover{text-decoration:underline;}")
                .arg(colour("accent"))
                .arg(stylesheet::FOCUS_RING_WIDTH)
                .arg(LINK_FOCUS_RADIUS_PX) +
            focus_rule("focus_ring", QStringLiteral("0px 2px"));
  }
  // A disabled button looks disabled whatever its kind; the disabled kind is that look already,
  // and a link keeps its bare ground.
  if (Kind == QLatin1String("link")) {
    Sheet += QStringLiteral("QPushButton:disabled{color:%1;}").arg(colour("text_disabled"));
  } else if (!Sheet.isEmpty() && Kind != QLatin1String("disabled")) {
    // An unknown kind has left Sheet empty and must stay that way, since make_button takes empty
    // to mean no sheet of its own.
    Sheet += stylesheet::disabled_button_rule();
  }
  // Plain text replacement, so "QPushButton#row" turns the hover rule into
  // "QPushButton#row:hover{...}". Selector must be a single selector: with "A, B" the state would
  // attach to B alone and A would take the hover look permanently.
  if (Selector != QLatin1String("QPushButton")) Sheet.replace(QStringLiteral("QPushButton"), Selector);
  return Sheet;
}

QPushButton* make_sheetless_button(const QString& Text, const QString& Kind) {
  auto* Button = new QPushButton(Text);
  Button->setCursor(Qt::PointingHandCursor);
  if (Kind == QLatin1String("disabled")) {
    // Only the look and the cursor change: the button stays enabled and still clicks.
    Button->setCursor(Qt::ForbiddenCursor);
  } else if (Kind == QLatin1String("link")) {
    Button->setFlat(true);
  }
  return Button;
}

QPushButton* make_button(const QString& Text, const QString& Kind) {
  QPushButton* Button = make_sheetless_button(Text, Kind);
  const QString Sheet = button_style_sheet(Kind);
  // Left without its own sheet, a button of an unknown kind is styled only by what it inherits.
  if (!Sheet.isEmpty()) Button->setStyleSheet(Sheet);
  return Button;
}

QLabel* make_chip_label(const QString& Text, const QString& Kind) {
  const ColorTable& P = PALETTE();
  // These three are the default look; a known kind below overrides them all, and an unknown one
  // leaves them.
  QString Ground = P.at(QStringLiteral("chip"));
  QString Border = P.at(QStringLiteral("border"));
  QString Ink = P.at(QStringLiteral("text"));
  if (Kind == QLatin1String("on")) {
    Ground = P.at(QStringLiteral("accent_soft"));
    Border = Ink = P.at(QStringLiteral("accent"));
  } else if (Kind == QLatin1String("sdg")) {
    // The soft grounds of "sdg" and "danger" have no short key in PALETTE, so they are read by
    // theme token.
    Ground = colour("success_soft");
    Border = Ink = P.at(QStringLiteral("ok"));
  } else if (Kind == QLatin1String("danger")) {
    Ground = colour("danger_soft");
    Border = Ink = P.at(QStringLiteral("danger"));
  }
  auto* Label = new QLabel(Text);
  Label->setStyleSheet(QStringLiteral("QLabel{background-color:%1; border:1px solid %2; color:%3; "
                                      "border-radius:10px; padding:2px 9px; font-size:%4px;}")
                           .arg(Ground, Border, Ink)
                           .arg(font_manager::FONTS().at(QStringLiteral("small"))));
  return Label;
}

}  // namespace qz::widgets_common
