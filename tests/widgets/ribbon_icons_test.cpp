/*
 * Checks the pixmaps inside the icons that RibbonIconFactory::icon builds: their sizes, their
 * colour in each mode, and the stroke width in each state. Expected images come from the same SVG
 * renderer the tests call directly, so whole images can be compared. The renderer's device pixel
 * ratio is shared state, which the fixture pins before each test and releases afterwards.
 */
#include "widgets/ribbon_icons.h"

#include "core/theme.h"
#include "support/icon_pixels.h"
#include "widgets/outline_icon_rendering.h"

#include <gtest/gtest.h>

#include <QColor>

namespace qz {
namespace {

namespace r = outline_icon_rendering;

const char* const GLYPHS[] = {"align-left", "align-center",    "align-right", "undo",     "redo",     "image",
                              "table",      "heading-1",       "heading-2",   "heading-3", "list",    "list-ordered",
                              "plus",       "upload",          "download",    "layout-template", "file-plus",
                              "sparkles",   "eye",             "history",     "bookmark"};
const QIcon::Mode MODES[] = {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled};

class RibbonIconsTest : public ::testing::Test {
 protected:
  // At a ratio of 1.0 a 14 px icon is a 14x14 image, whatever screen the tests run on.
  void SetUp() override { r::set_device_pixel_ratio(1.0); }
  void TearDown() override { r::set_device_pixel_ratio(std::nullopt); }
};

QColor token(const char* Name) { return QColor(ThemeManager::color(QString::fromLatin1(Name))); }

TEST_F(RibbonIconsTest, EveryGlyphFillsEveryModeAndStateDisabledInItsOwnColour) {
  for (const char* Token : {"text", "accent", "on_accent"}) {
    for (const char* Name : GLYPHS) {
      SCOPED_TRACE(testing::Message() << Name << " in " << Token);
      const QIcon Icon = RibbonIconFactory::icon(QString::fromLatin1(Name), 14, QString::fromLatin1(Token));
      ASSERT_FALSE(Icon.isNull());
      for (const QIcon::Mode Mode : MODES) {
        for (const QIcon::State State : {QIcon::Off, QIcon::On}) {
          // Exactly one size for each mode and state; a combination without a pixmap of its own
          // would give another list.
          EXPECT_EQ(Icon.availableSizes(Mode, State), QList<QSize>{QSize(14, 14)});
          const QImage Image = test::icon_image(Icon, 14, Mode, State);
          // Disabled ignores the requested token: an "accent" icon is still painted in
          // "text_disabled".
          EXPECT_TRUE(test::painted_in(Image, token(Mode == QIcon::Disabled ? "text_disabled" : Token)));
          // The bottom right corner has to stay fully transparent, which shows that no background
          // is painted behind the glyph.
          EXPECT_EQ(qAlpha(Image.pixel(13, 13)), 0);
        }
      }
    }
  }
}

TEST_F(RibbonIconsTest, DefaultsAndStrokesFollowTheLabelWeight) {
  // Has to draw the same shape as the factory's "plus" glyph, or the image comparisons below fail.
  const QString Body = QStringLiteral(R"(<path d="M5 12h14"/><path d="M12 5v14"/>)");
  const auto expected = [&](const char* Token, double StrokePx) {
    const QString Document = r::svg_document(Body, ThemeManager::color(QString::fromLatin1(Token)), StrokePx, 16);
    return r::render_svg(Document, 16, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  // Makes sure the two stroke widths give different images; otherwise the comparisons below could
  // not tell them apart.
  ASSERT_LT(test::ink_count(expected("text", 1.5)), test::ink_count(expected("text", 2.5)));

  // Relies on the defaults: 16 px, "text", not emphasized. Its stroke goes from 1.5 when off to
  // 2.5 when on, while the emphasized icon has 2.5 in both states.
  const QIcon Resting = RibbonIconFactory::icon(QStringLiteral("plus"));
  const QIcon Emphasized = RibbonIconFactory::icon(QStringLiteral("plus"), 16, QStringLiteral("text"), true);
  for (const QIcon::Mode Mode : MODES) {
    const char* Token = Mode == QIcon::Disabled ? "text_disabled" : "text";
    EXPECT_EQ(test::icon_image(Resting, 16, Mode, QIcon::Off), expected(Token, 1.5)) << Mode;
    EXPECT_EQ(test::icon_image(Resting, 16, Mode, QIcon::On), expected(Token, 2.5)) << Mode;
    EXPECT_EQ(test::icon_image(Emphasized, 16, Mode, QIcon::Off), expected(Token, 2.5)) << Mode;
    EXPECT_EQ(test::icon_image(Emphasized, 16, Mode, QIcon::On), expected(Token, 2.5)) << Mode;
  }
}

TEST_F(RibbonIconsTest, UnknownNamesGiveANullIconAndUnknownTokensRaise) {
  // Both arguments are unknown, yet nothing is thrown: the name is judged before the token. Names
  // are case-sensitive, since "undo" exists.
  EXPECT_TRUE(RibbonIconFactory::icon(QStringLiteral("Undo"), 16, QStringLiteral("no_such_token")).isNull());
  EXPECT_TRUE(RibbonIconFactory::icon(QStringLiteral("bold")).isNull());
  EXPECT_THROW(RibbonIconFactory::icon(QStringLiteral("undo"), 16, QStringLiteral("no_such_token")),
               UnknownColourTokenError);
}

TEST_F(RibbonIconsTest, PixmapsFollowTheScreenRatio) {
  struct Case {
    double Ratio;
    int SizePx, Side;
  };
  // The side is size times ratio, with halves going to the even number: 14 * 1.25 = 17.5 gives 18,
  // but 14 * 1.75 = 24.5 gives 24. A size of -1 still gives 1 px.
  for (const Case& C : {Case{1.25, 14, 18}, Case{1.25, 16, 20}, Case{1.75, 14, 24}, Case{1.0, 16, 16}, Case{1.0, -1, 1}}) {
    r::set_device_pixel_ratio(C.Ratio);
    const QIcon Icon = RibbonIconFactory::icon(QStringLiteral("undo"), C.SizePx);
    for (const QIcon::Mode Mode : MODES)
      EXPECT_EQ(Icon.availableSizes(Mode, QIcon::Off), QList<QSize>{QSize(C.Side, C.Side)}) << C.Ratio << " " << C.SizePx;
  }
}

}  // namespace
}  // namespace qz
