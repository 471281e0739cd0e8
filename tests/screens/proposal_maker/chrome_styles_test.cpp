/*
 * Checks the style sheets and small widget helpers of the proposal screen's tool strips. The sheet
 * builders are compared as whole strings, because in Qt a later rule wins over an earlier one of
 * equal weight, so the order of the rules is part of the result. The height and icon helpers are
 * run on real widgets instead, with hover events sent by hand.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "core/font_manager.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

namespace pms = proposal_maker_screen;

// Read from the font table, so a change of the small size there does not break the expected
// sheets.
QString small_px() { return QString::number(font_manager::FONTS().at(QStringLiteral("small"))) + "px"; }

TEST(ChromeStylesTest, CommandStripGroundAndRule) {
  // An empty background falls back to white. The top rule takes the place of "border:none" rather
  // than following it. The name in the selector keeps the style on the strip itself and off the
  // frames inside it.
  struct Case {
    QString Background;
    bool HasTopRule;
    QString Expected;
  };
  const std::vector<Case> Cases{
      {"", false, "QFrame#Bar{background:#ffffff; border:none; border-radius:0px;}"},
      {"#f2f2f2", false, "QFrame#Bar{background:#f2f2f2; border:none; border-radius:0px;}"},
      {"", true, "QFrame#Bar{background:#ffffff; border-top:1px solid #e5e5e5; border-radius:0px;}"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(pms::command_strip_stylesheet("Bar", C.Background, C.HasTopRule), C.Expected) << C.Background.toStdString();
}

// Checked stands after hover and pressed, so a checked button keeps its blue ground under the
// pointer. Focus stands last, so its 2px border shows over the checked one. The transparent border
// at rest holds the space that the coloured hover border later fills, so the content does not
// shift.
TEST(ChromeStylesTest, SquareToolSheet) {
  EXPECT_EQ(pms::ribbon_icon_stylesheet(),
            "QPushButton{background:transparent; color:#171717; border:1px solid transparent; border-radius:6px; "
            "padding:0px; font-weight:500;}"
            "QPushButton:hover{background:#f2f2f2; border-color:#e5e5e5;}"
            "QPushButton:pressed{background:#ebebeb;}"
            "QPushButton:checked{background:#eff6ff; border-color:#155dfc; font-weight:bold;}"
            "QPushButton:disabled{color:#a1a1a1; background:transparent; border-color:transparent;}"
            "QPushButton:focus{border:2px solid #155dfc;}");
}

// The three weights, and both flags together: the accent rest rules win, the disabled rule
// follows the outline.
TEST(ChromeStylesTest, LabelledButtonWeights) {
  // At rest the border has the colour of the ground and cannot be seen; hover brings it out.
  const QString Accent =
      "QPushButton{background:#eff6ff; color:#155dfc; border:1px solid #eff6ff; border-radius:8px; padding:0px 10px; "
      "font-weight:600;}"
      "QPushButton:hover{background:#ffffff; border-color:#155dfc;}"
      "QPushButton:pressed{background:#eff6ff; border-color:#193cb8;}";
  const QString Outlined =
      "QPushButton{background:#ffffff; color:#171717; border:1px solid #e5e5e5; border-radius:8px; padding:0px 10px; "
      "font-weight:500;}"
      "QPushButton:hover{background:#f2f2f2; border-color:#a1a1a1;}"
      "QPushButton:pressed{background:#ebebeb;}";
  const QString Quiet =
      "QPushButton{background:transparent; color:#171717; border:1px solid transparent; border-radius:8px; "
      "padding:0px 8px; font-weight:500;}"
      "QPushButton:hover{background:#f2f2f2; border-color:#e5e5e5;}"
      "QPushButton:pressed{background:#ebebeb;}";
  const QString PlainDisabled = "QPushButton:disabled{color:#a1a1a1; background:transparent; border-color:transparent;}";
  const QString OutlinedDisabled = "QPushButton:disabled{color:#a1a1a1; background:#ffffff; border-color:#e5e5e5;}";
  const QString Focus = "QPushButton:focus{border:2px solid #155dfc;}";
  // Each sheet is rest rules, then the disabled rule, then focus. The first flag picks the accent
  // and the second the outline.
  EXPECT_EQ(pms::ribbon_text_stylesheet(), Quiet + PlainDisabled + Focus);
  EXPECT_EQ(pms::ribbon_text_stylesheet(false, true), Outlined + OutlinedDisabled + Focus);
  EXPECT_EQ(pms::ribbon_text_stylesheet(true, false), Accent + PlainDisabled + Focus);
  EXPECT_EQ(pms::ribbon_text_stylesheet(true, true), Accent + OutlinedDisabled + Focus);
}

TEST(ChromeStylesTest, ChipAndMutedLabelUseTheSmallTextSize) {
  // Three different colours, so that two swapped arguments would show in the result.
  EXPECT_EQ(pms::status_chip_stylesheet("#000001", "#000002", "#000003"),
            "QLabel{background-color:#000001; border:1px solid #000002; color:#000003; border-radius:6px; "
            "padding:2px 8px; font-size:" +
                small_px() + "; font-weight:500;}");
  EXPECT_EQ(pms::muted_label_stylesheet(),
            "QLabel{color:#666666; font-size:" + small_px() + "; font-weight:500; background:transparent;}");
}

TEST(ChromeStylesTest, CompactFixesTheHeightOfTheSameWidget) {
  QLabel Label;
  QLabel* Same = pms::compact(&Label, 26);
  // The same pointer comes back, so the call can be nested in another that takes the widget.
  EXPECT_EQ(Same, &Label);
  EXPECT_EQ(Label.minimumHeight(), 26);
  EXPECT_EQ(Label.maximumHeight(), 26);
}

// QIcon has no comparison of its own, so the drawn pixels are compared. The pixmap is asked for in
// its normal mode, so the greying of a disabled button does not enter into it.
QImage icon_image(const QPushButton& Button) { return Button.icon().pixmap(QSize(14, 14)).toImage(); }

// The heavier glyph shows only while the pointer is over an enabled button, and a second
// install replaces the first swap instead of stacking another one.
TEST(ChromeStylesTest, LeadingIconSwapsToTheHeavierGlyphOnHover) {
  QPushButton Button("History");
  pms::add_leading_icon(&Button, "history");
  EXPECT_EQ(Button.iconSize(), QSize(14, 14));
  const QImage Rest = icon_image(Button);
  ASSERT_FALSE(Rest.isNull());

  QEnterEvent Enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // sendEvent delivers before it returns, so the icon can be read at once without an event loop or
  // a shown window.
  QCoreApplication::sendEvent(&Button, &Enter);
  const QImage Hover = icon_image(Button);
  EXPECT_NE(Hover, Rest);
  QEvent Leave(QEvent::Leave);
  QCoreApplication::sendEvent(&Button, &Leave);
  EXPECT_EQ(icon_image(Button), Rest);

  Button.setEnabled(false);
  QCoreApplication::sendEvent(&Button, &Enter);
  EXPECT_EQ(icon_image(Button), Rest);
  Button.setEnabled(true);

  pms::add_leading_icon(&Button, "eye");
  const QImage EyeRest = icon_image(Button);
  EXPECT_NE(EyeRest, Rest);
  QCoreApplication::sendEvent(&Button, &Enter);
  QCoreApplication::sendEvent(&Button, &Leave);
  // Were the first swap still installed, the pointer's leaving could bring back the "history"
  // glyph.
  EXPECT_EQ(icon_image(Button), EyeRest);
}

}  // namespace
}  // namespace qz
