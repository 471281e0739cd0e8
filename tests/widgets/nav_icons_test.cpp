/*
 * Checks the outline icons that NavIconFactory builds from a button name, a logical size and a
 * theme colour token. The tests ask the factory for a QIcon, turn one mode and state of it into an
 * image and look at single pixels, or compare the whole image with one rendered directly from SVG
 * markup. The fixture fixes the device pixel ratio at 1.0 so that a 22 pixel icon is 22 device
 * pixels wide; the last test replaces that ratio case by case.
 */
#include "widgets/nav_icons.h"

#include "core/theme.h"
#include "support/icon_pixels.h"
#include "widgets/outline_icon_rendering.h"

#include <gtest/gtest.h>

#include <QColor>

namespace qz {
namespace {

namespace r = outline_icon_rendering;

// Two tests loop over this list, so a name added here needs a glyph that also keeps its corner
// pixels empty.
const char* const BUTTONS[] = {"toolButton",   "toolButton_5", "toolButtonFunders", "toolButton_4",
                               "toolButton_3", "toolButton_2", "toolButton_6",      "toolButton_7"};

class NavIconsTest : public ::testing::Test {
 protected:
  void SetUp() override { r::set_device_pixel_ratio(1.0); }
  // The ratio override outlives a test, so it is cleared here; otherwise later tests would inherit
  // it.
  void TearDown() override { r::set_device_pixel_ratio(std::nullopt); }
};

TEST_F(NavIconsTest, GlyphsExistForExactlyTheEightButtons) {
  for (const char* Name : BUTTONS) EXPECT_TRUE(NavIconFactory::has_glyph(QString::fromLatin1(Name))) << Name;
  // Lookup is exact and case-sensitive: a capital T, a lowercase b, the next number up and the
  // empty string all miss.
  for (const char* Name : {"ToolButton", "toolbutton_5", "toolButton_8", "pushButton", "labelDashboard", ""})
    EXPECT_FALSE(NavIconFactory::has_glyph(QString::fromLatin1(Name))) << Name;
}

TEST_F(NavIconsTest, EveryGlyphIsAnOutlineInOneColourForEveryModeAndState) {
  const QString Token = QStringLiteral("nav_dashboard");
  const QColor Colour(ThemeManager::color(Token));
  for (const char* Name : BUTTONS) {
    SCOPED_TRACE(Name);
    const QIcon Icon = NavIconFactory::outline_icon(QString::fromLatin1(Name), 22, Token);
    ASSERT_FALSE(Icon.isNull());
    for (const QIcon::State State : {QIcon::Off, QIcon::On}) {
      // No pixmap is stored for Disabled, which leaves Qt to derive the greyed look from the
      // others.
      EXPECT_TRUE(Icon.availableSizes(QIcon::Disabled, State).isEmpty());
      for (const QIcon::Mode Mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
        EXPECT_EQ(Icon.availableSizes(Mode, State), QList<QSize>{QSize(22, 22)});
        const QImage Image = test::icon_image(Icon, 22, Mode, State);
        EXPECT_TRUE(test::painted_in(Image, Colour));
        EXPECT_EQ(qAlpha(Image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(Image.pixel(21, 21)), 0);
      }
    }
  }
}

TEST_F(NavIconsTest, StrokeFollowsTheLabelWeight) {
  // The institution glyph, drawn as the factory must draw it at each stroke width.
  const QString Body = QStringLiteral(
      R"(<path d="M3 22h18"/><path d="M6 18v-7"/><path d="M10 18v-7"/><path d="M14 18v-7"/><path d="M18 18v-7"/><path d="M12 2 20 7H4Z"/>)");
  const QString Hex = ThemeManager::color(QStringLiteral("nav_funders"));
  // The fixed ARGB32 format matters because QImage equality compares formats as well as pixels.
  const auto expected = [&](double StrokePx) {
    return r::render_svg(NavIconFactory::svg_markup(Body, Hex, StrokePx, 22), 22, 1.0)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
  };
  const QImage Thin = expected(1.5), Bold = expected(2.5);
  // If both widths drew the same amount of ink, the comparisons below could not tell the weights
  // apart.
  ASSERT_LT(test::ink_count(Thin), test::ink_count(Bold));

  const QString Name = QStringLiteral("toolButtonFunders"), Token = QStringLiteral("nav_funders");
  const QIcon Resting = NavIconFactory::outline_icon(Name, 22, Token);
  const QIcon Emphasized = NavIconFactory::outline_icon(Name, 22, Token, true);
  // A resting icon is thin when Off and bold when On; an emphasized one is bold in both states.
  EXPECT_EQ(test::icon_image(Resting, 22, QIcon::Normal, QIcon::Off), Thin);
  EXPECT_EQ(test::icon_image(Resting, 22, QIcon::Selected, QIcon::On), Bold);
  EXPECT_EQ(test::icon_image(Emphasized, 22, QIcon::Active, QIcon::Off), Bold);
  EXPECT_EQ(test::icon_image(Emphasized, 22, QIcon::Normal, QIcon::On), Bold);
}

TEST_F(NavIconsTest, DefaultTokenIsTextMuted) {
  const QIcon Icon = NavIconFactory::outline_icon(QStringLiteral("toolButton_6"), 22);
  EXPECT_TRUE(test::painted_in(test::icon_image(Icon, 22), QColor(ThemeManager::color(QStringLiteral("text_muted")))));
}

TEST_F(NavIconsTest, UnknownNamesGiveANullIconAndUnknownTokensRaise) {
  // The token is unknown here too, yet nothing is thrown: an unknown name gives the null icon
  // before the token matters.
  EXPECT_TRUE(NavIconFactory::outline_icon(QStringLiteral("labelDashboard"), 22, QStringLiteral("no_such_token")).isNull());
  EXPECT_THROW(NavIconFactory::outline_icon(QStringLiteral("toolButton"), 22, QStringLiteral("no_such_token")),
               UnknownColourTokenError);
  // A colour literal is refused even though QColor could parse it; only token names are accepted.
  EXPECT_THROW(NavIconFactory::outline_icon(QStringLiteral("toolButton"), 22, QStringLiteral("#6d28d9")),
               UnknownColourTokenError);
}

TEST_F(NavIconsTest, PixmapsFollowTheScreenRatio) {
  struct Case {
    double Ratio;
    int SizePx, Side;
  };
  // 22 * 1.25 = 27.5 becomes 28 but 22 * 1.75 = 38.5 becomes 38, as halves go to the even side.
  // Size 0 still gives one pixel.
  for (const Case& C : {Case{1.25, 22, 28}, Case{1.75, 22, 38}, Case{2.0, 22, 44}, Case{1.0, 0, 1}}) {
    r::set_device_pixel_ratio(C.Ratio);
    const QIcon Icon = NavIconFactory::outline_icon(QStringLiteral("toolButton"), C.SizePx, QStringLiteral("nav_dashboard"));
    EXPECT_EQ(Icon.availableSizes(QIcon::Normal, QIcon::On), QList<QSize>{QSize(C.Side, C.Side)}) << C.Ratio;
  }
}

}  // namespace
}  // namespace qz
