/*
 * Pins the exact look of the shared buttons and chip labels, each chosen by a kind string, and the
 * short palette names that stand for theme colours. The tables pair a kind with its whole expected
 * style sheet, and a loop builds one widget per row and compares the strings, so even a changed
 * space or rule order fails. Unknown kinds are rows too: a button then gets no sheet of its own, a
 * chip gets the default one. The factories return widgets without a parent, which the tests own
 * through unique_ptr.
 */
#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace qz {
namespace {

using widgets_common::make_button;
using widgets_common::make_chip_label;
using widgets_common::PALETTE;

// Takes a theme token, not a palette name: the warning colour is "warning" here and "warn" in
// PALETTE().
QString c(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

TEST(WidgetsCommonTest, PaletteNamesElevenThemeColours) {
  // Each pair is a palette name and the theme token it must resolve to, so "panel" has to give the
  // colour of "surface". The rows stand in the order names() must return.
  const std::vector<std::pair<const char*, const char*>> Expected = {
      {"bg", "window"}, {"panel", "surface"}, {"border", "border"},  {"accent", "accent"},
      {"accent_soft", "accent_soft"},        {"text", "text"},       {"muted", "text_muted"},
      {"ok", "success"}, {"warn", "warning"}, {"danger", "danger"},  {"chip", "surface_alt"},
  };
  // Comparing sizes first catches a palette name added without a row here, which the loop alone
  // would not notice.
  ASSERT_EQ(PALETTE().size(), qsizetype(Expected.size()));
  QStringList Names;
  for (const auto& [Key, Token] : Expected) {
    Names << QString::fromLatin1(Key);
    EXPECT_EQ(PALETTE().at(QString::fromLatin1(Key)), c(Token)) << Key;
  }
  EXPECT_EQ(PALETTE().names(), Names);
  // "warning" is a valid theme token but no palette name, so this shows that the palette does not
  // pass unknown names on to the theme.
  EXPECT_THROW(PALETTE().at(QStringLiteral("warning")), UnknownColourTokenError);
}

TEST(WidgetsCommonTest, ButtonKindsCarryTheirOwnSheetAndFocusRule) {
  // Padding and border add up to the same in both states: 1 + 14 px at rest and 2 + 13 px with
  // focus at the sides, 1 + 6 and 2 + 5 above and below. Changing one without the other makes a
  // button grow or shrink as it takes focus.
  const QString Shape = QStringLiteral("border-radius:8px; padding:6px 14px;");
  const QString Focus = QStringLiteral("QPushButton:focus{border:2px solid ") + c("focus_ring") +
                        QStringLiteral("; padding:5px 13px;}");
  // A disabled button of any coloured kind takes the application's disabled look.
  const QString DisabledRule = QStringLiteral("QPushButton:disabled {background-color:") + c("surface_sunken") +
                           QStringLiteral(";color:") + c("text_disabled") + QStringLiteral(";border-color:") + c("border") +
                           QStringLiteral(";}");
  struct Case {
    const char* Kind;
    QString Sheet;
    Qt::CursorShape Cursor;
  };
  // The primary kind has a focus ring colour of its own, as its ground is the accent colour. Where
  // the shared disabled rule is used it comes last, since of equally specific rules the later one
  // wins. The "disabled" kind has neither that rule nor a hover rule, its resting look being the
  // greyed one already. The link kind carries a transparent 2 px border at rest, so its focus ring
  // appears without moving the text.
  const std::vector<Case> Cases = {
      {"primary",
       QStringLiteral("QPushButton{background-color:") + c("accent") + QStringLiteral("; color:") + c("on_accent") +
           QStringLiteral("; border:1px solid ") + c("accent") + QStringLiteral("; ") + Shape +
           QStringLiteral("}QPushButton:hover{background-color:") + c("accent_hover") +
           QStringLiteral("; border-color:") + c("accent_hover") +
           QStringLiteral(";}QPushButton:pressed{background-color:") + c("accent_pressed") +
           QStringLiteral("; border-color:") + c("accent_pressed") +
           QStringLiteral(";}QPushButton:focus{border:2px solid ") + c("focus_ring_on_accent") +
           QStringLiteral("; padding:5px 13px;}") + DisabledRule,
       Qt::PointingHandCursor},
      {"ghost",
       QStringLiteral("QPushButton{background-color:") + c("surface") + QStringLiteral("; color:") + c("text_muted") +
           QStringLiteral("; border:1px solid ") + c("border") + QStringLiteral("; ") + Shape +
           QStringLiteral("}QPushButton:hover{background-color:") + c("surface_alt") +
           QStringLiteral("; border-color:") + c("border_strong") + QStringLiteral(";}") + Focus + DisabledRule,
       Qt::PointingHandCursor},
      {"secondary",
       QStringLiteral("QPushButton{background-color:") + c("surface") + QStringLiteral("; color:") + c("accent") +
           QStringLiteral("; border:1px solid ") + c("border") + QStringLiteral("; ") + Shape +
           QStringLiteral("}QPushButton:hover{background-color:") + c("accent_soft") +
           QStringLiteral("; border-color:") + c("accent") + QStringLiteral(";}") + Focus + DisabledRule,
       Qt::PointingHandCursor},
      // The danger border stays on hover: only the ground changes.
      {"danger",
       QStringLiteral("QPushButton{background-color:") + c("surface") + QStringLiteral("; color:") + c("danger") +
           QStringLiteral("; border:1px solid ") + c("danger") + QStringLiteral("; ") + Shape +
           QStringLiteral("}QPushButton:hover{background-color:") + c("danger_soft") + QStringLiteral(";}") + Focus + DisabledRule,
       Qt::PointingHandCursor},
      {"disabled",
       QStringLiteral("QPushButton{background-color:") + c("surface_sunken") + QStringLiteral("; color:") +
           c("text_disabled") + QStringLiteral("; border:1px solid ") + c("border") + QStringLiteral("; ") + Shape +
           QStringLiteral("}") + Focus,
       Qt::ForbiddenCursor},
      {"link",
       QStringLiteral("QPushButton{background:transparent; color:") + c("accent") +
           QStringLiteral("; border:2px solid transparent; border-radius:4px; padding:0px 2px; text-align:left;}"
                          "QPushButton:hover{text-decoration:underline;}QPushButton:focus{border:2px solid ") +
           c("focus_ring") + QStringLiteral("; padding:0px 2px;}QPushButton:disabled{color:") + c("text_disabled") +
           QStringLiteral(";}"),
       Qt::PointingHandCursor},
      // Kinds match exactly: anything else keeps the application's look.
      {"Primary", QString(), Qt::PointingHandCursor},
      {"", QString(), Qt::PointingHandCursor},
  };
  for (const Case& C : Cases) {
    std::unique_ptr<QPushButton> Button(make_button(QStringLiteral("&Save"), QString::fromLatin1(C.Kind)));
    // The ampersand goes through untouched, so a caller can give the button a mnemonic.
    EXPECT_EQ(Button->text(), QStringLiteral("&Save")) << C.Kind;
    EXPECT_EQ(Button->styleSheet(), C.Sheet) << C.Kind;
    // The pointing hand does not depend on a known kind: the rows without a sheet expect it too.
    EXPECT_EQ(Button->cursor().shape(), C.Cursor) << C.Kind;
    // Wrapping the kind in QByteArray compares characters; two plain char pointers would compare
    // addresses.
    EXPECT_EQ(Button->isFlat(), QByteArray(C.Kind) == "link") << C.Kind;
    EXPECT_EQ(Button->parent(), nullptr);
    // With no accessible name set, Qt offers the button's own text to assistive tools.
    EXPECT_TRUE(Button->accessibleName().isEmpty());
  }
  // Leaving the kind out means primary, while passing an empty kind gives no sheet at all.
  std::unique_ptr<QPushButton> Default(make_button(QStringLiteral("Save")));
  std::unique_ptr<QPushButton> Primary(make_button(QStringLiteral("Save"), QStringLiteral("primary")));
  EXPECT_EQ(Default->styleSheet(), Primary->styleSheet());

  // The disabled kind is a look only: the button is enabled and still clicks.
  std::unique_ptr<QPushButton> Disabled(make_button(QStringLiteral("Later"), QStringLiteral("disabled")));
  int Clicked = 0;
  // The direct connection runs the handler inside click(), so the counter can be read on the next
  // line without an event loop.
  qz::connect(Disabled.get(), &QPushButton::clicked, Disabled.get(), [&] { ++Clicked; }, Qt::DirectConnection);
  EXPECT_TRUE(Disabled->isEnabled());
  // QAbstractButton::click() does nothing on a disabled button, so a count of 1 confirms that only
  // the look is disabled.
  Disabled->click();
  EXPECT_EQ(Clicked, 1);
}

TEST(WidgetsCommonTest, ChipKindsPickGroundBorderAndText) {
  const int Small = font_manager::FONTS().at(QStringLiteral("small"));
  // Builds the one sheet that all chip kinds share, with ground, border and text colour as the
  // only differences. The return type is spelled out because, where + makes a QStringBuilder, a
  // deduced one would not be QString.
  auto sheet = [Small](const QString& Ground, const QString& Border, const QString& Ink) -> QString {
    return QStringLiteral("QLabel{background-color:") + Ground + QStringLiteral("; border:1px solid ") + Border +
           QStringLiteral("; color:") + Ink + QStringLiteral("; border-radius:10px; padding:2px 9px; font-size:") +
           QString::number(Small) + QStringLiteral("px;}");
  };
  const QString Default = sheet(c("surface_alt"), c("border"), c("text"));
  // The "on", "sdg" and "danger" kinds use one strong colour for border and text over its soft
  // tint. Matching is exact, so "DANGER" falls back to the default look just as an unknown or
  // empty kind does.
  const std::vector<std::pair<const char*, QString>> Cases = {
      {"default", Default},
      {"on", sheet(c("accent_soft"), c("accent"), c("accent"))},
      {"sdg", sheet(c("success_soft"), c("success"), c("success"))},
      {"danger", sheet(c("danger_soft"), c("danger"), c("danger"))},
      {"gold", Default},
      {"", Default},
      {"DANGER", Default},
  };
  for (const auto& [Kind, Sheet] : Cases) {
    std::unique_ptr<QLabel> Chip(make_chip_label(QStringLiteral("＋ Budget added"), QString::fromLatin1(Kind)));
    EXPECT_EQ(Chip->text(), QStringLiteral("＋ Budget added"));
    EXPECT_EQ(Chip->styleSheet(), Sheet) << Kind;
    EXPECT_EQ(Chip->parent(), nullptr);
  }
  // Unlike a button, a chip made without a kind looks the same as one given an empty or unknown
  // kind.
  std::unique_ptr<QLabel> NoKind(make_chip_label(QStringLiteral("x")));
  EXPECT_EQ(NoKind->styleSheet(), Default);
}

}  // namespace
}  // namespace qz
