/*
 * Checks the icons that PanelToggleIconFactory draws for opening and closing a panel. state_icon()
 * holds a single glyph, menu bars for true and a cross for false, while dock_toggle_icon() puts
 * the cross in the Off state and the bars in the On state of one icon. The tests read pixels at
 * known places of each glyph and compare their colour with theme tokens. The fixture holds the
 * device pixel ratio at 1.0, and the size test sets its own ratios before it builds each icon.
 */
#include "widgets/panel_toggle_icons.h"

#include "core/theme.h"
#include "support/icon_pixels.h"
#include "widgets/outline_icon_rendering.h"

#include <gtest/gtest.h>

#include <QColor>

namespace qz {
namespace {

namespace r = outline_icon_rendering;

class PanelToggleIconsTest : public ::testing::Test {
 protected:
  // At ratio 1.0 a 24 pixel icon has one pixel per grid unit, so the row numbers below can be read
  // as grid rows.
  void SetUp() override { r::set_device_pixel_ratio(1.0); }
  void TearDown() override { r::set_device_pixel_ratio(std::nullopt); }
};

// Expected colours are looked up in the theme, so a changed palette needs no change here.
QColor token(const char* Name) { return QColor(ThemeManager::color(QString::fromLatin1(Name))); }

// Even a faint antialiased pixel makes a row count as not empty.
bool row_empty(const QImage& Image, int Y) {
  for (int X = 0; X < Image.width(); ++X)
    if (qAlpha(Image.pixel(X, Y)) != 0) return false;
  return true;
}

// Expects a square image: the last column index serves as the last row index too.
bool corners_empty(const QImage& Image) {
  const int M = Image.width() - 1;
  return qAlpha(Image.pixel(0, 0)) == 0 && qAlpha(Image.pixel(M, 0)) == 0 && qAlpha(Image.pixel(0, M)) == 0 &&
         qAlpha(Image.pixel(M, M)) == 0;
}

TEST_F(PanelToggleIconsTest, MenuBarsCoverTwoRowsEachAndNothingElse) {
  const QIcon Icon = PanelToggleIconFactory::state_icon(24, true);
  EXPECT_EQ(Icon.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(24, 24)});
  // state_icon() fills the Off state alone; an icon that switches by state comes from
  // dock_toggle_icon().
  EXPECT_TRUE(Icon.availableSizes(QIcon::Normal, QIcon::On).isEmpty());
  const QImage Image = test::icon_image(Icon, 24);
  EXPECT_TRUE(test::painted_in(Image, token("panel_collapsed")));
  // Full opacity in both rows means each bar starts and ends on a pixel boundary; a bar shifted by
  // half a pixel would fail here.
  for (const int Row : {3, 4, 11, 12, 19, 20}) EXPECT_EQ(qAlpha(Image.pixel(12, Row)), 255) << Row;
  for (const int Row : {0, 6, 7, 8, 9, 14, 15, 16, 17, 23}) EXPECT_TRUE(row_empty(Image, Row)) << Row;
  EXPECT_TRUE(corners_empty(Image));
}

TEST_F(PanelToggleIconsTest, CrossMeetsAtTheCentreAndLeavesTheEdgesEmpty) {
  const QIcon Icon = PanelToggleIconFactory::state_icon(24, false);
  const QImage Image = test::icon_image(Icon, 24);
  const QColor Expanded = token("panel_expanded");
  // The centre of an even-sided image is the corner shared by these four pixels. rgb() carries
  // alpha 255, so the comparison demands full opacity as well as the colour.
  for (const QPoint P : {QPoint(11, 11), QPoint(12, 11), QPoint(11, 12), QPoint(12, 12)})
    EXPECT_EQ(Image.pixel(P), Expanded.rgb()) << P.x() << "," << P.y();
  for (const QPoint P : {QPoint(12, 0), QPoint(0, 12), QPoint(23, 12), QPoint(12, 23)})
    EXPECT_EQ(qAlpha(Image.pixel(P)), 0) << P.x() << "," << P.y();
  EXPECT_TRUE(corners_empty(Image));
}

TEST_F(PanelToggleIconsTest, DockToggleDrawsEachStateInItsToken) {
  struct Case {
    const char* Expanded;
    const char* Collapsed;
  };
  for (const Case& C : {Case{"panel_expanded", "panel_collapsed"}, Case{"accent", "text"}}) {
    SCOPED_TRACE(C.Expanded);
    // The first case leaves the tokens out, which pins the default arguments; the second passes
    // both. string_view compares the characters, not the pointers.
    const QIcon Icon = C.Expanded == std::string_view("panel_expanded")
                           ? PanelToggleIconFactory::dock_toggle_icon(26)
                           : PanelToggleIconFactory::dock_toggle_icon(26, QString::fromLatin1(C.Expanded),
                                                                      QString::fromLatin1(C.Collapsed));
    for (const QIcon::Mode Mode : {QIcon::Active, QIcon::Selected, QIcon::Disabled})
      EXPECT_TRUE(Icon.availableSizes(Mode, QIcon::Off).isEmpty() && Icon.availableSizes(Mode, QIcon::On).isEmpty());
    // Off stands for the expanded panel and On for the collapsed one, so swapping the states would
    // show up as swapped colours.
    const QImage Cross = test::icon_image(Icon, 26, QIcon::Normal, QIcon::Off);
    const QImage Menu = test::icon_image(Icon, 26, QIcon::Normal, QIcon::On);
    EXPECT_TRUE(test::painted_in(Cross, token(C.Expanded)));
    EXPECT_TRUE(test::painted_in(Menu, token(C.Collapsed)));
    EXPECT_EQ(qAlpha(Cross.pixel(13, 13)), 255);  // the diagonals cross at the centre
    EXPECT_EQ(qAlpha(Menu.pixel(13, 13)), 255);   // the middle bar
    // Row 8 of 26 covers about 7.4 to 8.3 in units of the 24 pixel drawing, inside the gap at rows
    // 6 to 9.
    EXPECT_EQ(qAlpha(Menu.pixel(13, 8)), 0);      // between two bars
  }
}

TEST_F(PanelToggleIconsTest, PixmapSideAndRatioFollowTheScreen) {
  struct Case {
    double Ratio;
    int SizePx, Side;
  };
  // Halves go to the even side: 26 * 1.25 = 32.5 gives 32, 22 * 1.25 = 27.5 gives 28. Size 0 gives
  // one pixel.
  const Case Cases[] = {{2.0, 24, 48}, {1.25, 26, 32}, {1.25, 22, 28}, {1.5, 22, 33},
                        {1.5, 24, 36}, {1.5, 26, 39},  {1.0, 24, 24},  {1.0, 0, 1}};
  for (const Case& C : Cases) {
    r::set_device_pixel_ratio(C.Ratio);
    const QIcon Icon = PanelToggleIconFactory::dock_toggle_icon(C.SizePx);
    for (const QIcon::State State : {QIcon::Off, QIcon::On})
      EXPECT_EQ(Icon.availableSizes(QIcon::Normal, State), QList<QSize>{QSize(C.Side, C.Side)})
          << C.Ratio << " " << C.SizePx;
  }
  // At ratio 2 the pixmap keeps a logical size of 24 and the glyph spans the whole of it.
  r::set_device_pixel_ratio(2.0);
  const QPixmap Pixmap = PanelToggleIconFactory::state_icon(24, true).pixmap(QSize(24, 24), 2.0);
  EXPECT_EQ(Pixmap.size(), QSize(48, 48));
  EXPECT_EQ(Pixmap.devicePixelRatio(), 2.0);
  const QImage Image = Pixmap.toImage();
  // Rows double at ratio 2: the first bar moves from rows 3 and 4 to 6 to 9, the last from 19 and
  // 20 to 38 to 41, and row 16 matches the empty row 8.
  EXPECT_EQ(qAlpha(Image.pixel(24, 7)), 255);
  EXPECT_EQ(qAlpha(Image.pixel(24, 40)), 255);
  EXPECT_EQ(qAlpha(Image.pixel(24, 16)), 0);
}

TEST_F(PanelToggleIconsTest, TokensTheThemeLacksRaise) {
  EXPECT_THROW(PanelToggleIconFactory::dock_toggle_icon(26, QStringLiteral("no_such_token")), UnknownColourTokenError);
  // The first token is valid here, so the error comes from the second: both are looked up while
  // the icon is built, and a colour literal is no token.
  EXPECT_THROW(PanelToggleIconFactory::dock_toggle_icon(26, QStringLiteral("panel_expanded"), QStringLiteral("#155dfc")),
               UnknownColourTokenError);
}

}  // namespace
}  // namespace qz
