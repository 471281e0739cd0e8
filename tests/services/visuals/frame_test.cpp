/*
 * Checks the parts that visuals share, namely picture size, sample strip, title row, colours,
 * fonts and elision, and also the key-figure tiles. Geometry is given in the renderer's own
 * pixels, where a picture is 580 wide, while render_image delivers three image pixels for each of
 * them. record_frame goes through paint_visual and so includes the sample strip, whereas
 * test::record calls the renderer directly and leaves it out. Many checks pick shapes by index and
 * therefore depend on the order of painting.
 */
#include "services/visuals/fixture.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace qz {
namespace {

using namespace document_visuals;
using namespace document_visuals::detail;
using test::PaintedShape;

// What paint_visual draws for Spec, with the painter's scale applied by the engine state.
std::vector<PaintedShape> record_frame(const VisualSpec& Spec, const ThemeDefinition& Theme) {
  const std::unique_ptr<VisualRenderer> Renderer = VisualRendererFactory::create(Spec.Kind);
  // The width is 3 x 580, yet recorded boxes come back unscaled: the first tile is expected at (1,
  // 1) and 578 wide.
  test::RecordingDevice Device(1740, 2000);
  QPainter Painter(&Device);
  paint_visual(Painter, *Renderer, Spec, Theme, visual_height(Spec));
  Painter.end();
  return Device.shapes();
}

class VisualFrameTest : public ::testing::Test {
 protected:
  ThemeDefinition Theme = test::dejavu_theme();
};

TEST_F(VisualFrameTest, PictureSizeAndTheRectangleTheRendererGets) {
  VisualSpec Kpi = test::visual(QStringLiteral("kpi"), {{"12", "villages"}});
  // A tile row is 82 high with one free pixel above and below, so 84, and 3 x 84 gives the 252
  // image rows.
  EXPECT_EQ(visual_height(Kpi), 84);
  QImage Image = render_image(Kpi, Theme);
  EXPECT_EQ(Image.size(), QSize(1740, 252));
  EXPECT_EQ(Image.format(), QImage::Format_ARGB32);
  // The tile starts at 1, so the corner pixel shows the background, which has to be opaque white.
  EXPECT_EQ(Image.pixel(0, 0), qRgba(255, 255, 255, 255));
  std::vector<PaintedShape> Paths = test::only(record_frame(Kpi, Theme), PaintedShape::Path);
  ASSERT_FALSE(Paths.empty());
  EXPECT_TRUE(test::near(Paths.front().Box, QRectF(1, 1, 578, 82)));

  // The sample strip adds 24 pixels on top: 84 + 24 = 108, or 324 in the image. The tile moves
  // from y 1 to y 25 and keeps its size.
  Kpi.IsSample = true;
  EXPECT_EQ(visual_height(Kpi), 108);
  Image = render_image(Kpi, Theme);
  EXPECT_EQ(Image.size(), QSize(1740, 324));
  const std::vector<PaintedShape> Shapes = record_frame(Kpi, Theme);
  Paths = test::only(Shapes, PaintedShape::Path);
  ASSERT_GE(Paths.size(), 2u);
  // The pill of the sample tag in the strip, then the first tile below it.
  EXPECT_DOUBLE_EQ(Paths[0].Box.top(), 3);
  EXPECT_DOUBLE_EQ(Paths[0].Box.bottom(), 21);
  EXPECT_DOUBLE_EQ(Paths[0].Box.right(), 577);
  EXPECT_EQ(Paths[0].Brush.color(), test::hex("#fff4d6"));
  EXPECT_TRUE(test::near(Paths[1].Box, QRectF(1, 25, 578, 82)));
  ASSERT_NE(test::find_text(Shapes, SAMPLE_TAG_TEXT.toString()), nullptr);
  EXPECT_EQ(test::find_text(Shapes, SAMPLE_TAG_TEXT.toString())->Color, test::hex("#7a5200"));
  // The pill is painted in the image too: pale amber inside, white outside.
  EXPECT_EQ(QColor(Image.pixel(3 * 574, 3 * 12)), test::hex("#fff4d6"));
  // y 23 lies between the pill's bottom at 21 and the tile's top at 25, so nothing but background
  // can show there.
  EXPECT_EQ(QColor(Image.pixel(3 * 574, 3 * 23)).name(), QStringLiteral("#ffffff"));
}

TEST_F(VisualFrameTest, UnknownKindsFail) {
  // The lookup is exact: KPI fails although kpi is a known kind. ADD_FAILURE is reached only when
  // create returns without throwing.
  for (const char* Kind : {"chart", "", "KPI"}) {
    try {
      VisualRendererFactory::create(QString::fromLatin1(Kind));
      ADD_FAILURE() << Kind;
    } catch (const VisualKindError& E) {
      EXPECT_EQ(E.message(), QStringLiteral("Unknown visual kind: ") + QString::fromLatin1(Kind));
    }
  }
  EXPECT_THROW(render_image(test::visual(QStringLiteral("chart")), Theme), VisualKindError);
  const QStringList Kinds = VisualRendererFactory::kinds();
  // This order differs from KIND_LABELS, which starts with kpi and ends with art_band.
  EXPECT_EQ(Kinds.front(), QStringLiteral("art_cover"));
  EXPECT_EQ(Kinds.back(), QStringLiteral("photo"));
  for (const QString& Kind : Kinds) EXPECT_NE(VisualRendererFactory::create(Kind), nullptr);
}

TEST_F(VisualFrameTest, TitleRowTakesTwentyFourPixelsAndElidesBeforeTheRightEdge) {
  test::RecordingDevice Device(580, 300);
  QPainter Painter(&Device);
  const QRectF Rect(1, 1, 578, 200);
  // Without a title nothing is painted and the rectangle comes back unchanged. With one, 24 pixels
  // go from the height to the top: 1 + 24 = 25 and 200 - 24 = 176.
  EXPECT_EQ(VisualRenderer::title_area(Painter, Rect, test::visual(QStringLiteral("bar")), Theme), Rect);
  EXPECT_TRUE(Device.shapes().empty());
  EXPECT_EQ(VisualRenderer::title_area(Painter, Rect, test::visual(QStringLiteral("bar"), {}, QStringLiteral("Reach")), Theme),
            QRectF(1, 25, 578, 176));
  const QString Long = QStringLiteral("A title long enough to run well into the right-hand part of the row ").repeated(2);
  VisualRenderer::title_area(Painter, Rect, test::visual(QStringLiteral("bar"), {}, Long), Theme);
  Painter.end();
  // Both titled calls painted on the same device, so index 0 is the short title and index 1 the
  // elided one.
  const std::vector<PaintedShape> Texts = test::texts(Device.shapes());
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_EQ(Texts[0].String, QStringLiteral("Reach"));
  EXPECT_DOUBLE_EQ(Texts[0].Origin.x(), 1);
  EXPECT_EQ(Texts[0].Color, test::hex("#5a6576"));
  EXPECT_TRUE(Texts[1].String.endsWith(QChar(0x2026)));
  // The last 190 pixels of the row stay free of title text, which leaves 388.
  EXPECT_LE(QFontMetricsF(Texts[1].Font).horizontalAdvance(Texts[1].String), 578 - 190);
  EXPECT_EQ(Texts[1].Font.pixelSize(), 13);
  EXPECT_TRUE(Texts[1].Font.bold());
}

TEST_F(VisualFrameTest, SeriesColoursFontsAndElision) {
  // A count of 0 still gives one colour, so data without series has something to be drawn in.
  const QList<QColor> One = series_colours(Theme, 0);
  ASSERT_EQ(One.size(), 1);
  EXPECT_EQ(One[0], test::hex("#2f6fed"));
  QStringList Seven;
  // The cycle is five colours long, so the sixth and seventh repeat the first two.
  for (const QColor& C : series_colours(Theme, 7)) Seven.append(C.name());
  EXPECT_EQ(Seven, (QStringList{"#2f6fed", "#9db8f7", "#f2a33a", "#0d2a6b", "#9aa6b8", "#2f6fed", "#9db8f7"}));

  // Pixels are points times 96/72, rounded: 9.5 gives 12.67 and so 13. The 4 point case would
  // round to 5 but comes out as 6, so tiny sizes are held up.
  const struct {
    double Points;
    int Pixels;
  } Sizes[] = {{4, 6}, {7.5, 10}, {8, 11}, {8.5, 11}, {9.5, 13}, {17, 23}, {13, 17}, {20, 27}};
  for (const auto& S : Sizes) EXPECT_EQ(font(Theme, S.Points).pixelSize(), S.Pixels) << S.Points;
  EXPECT_TRUE(font(Theme, 9.5, true).bold());
  EXPECT_FALSE(font(Theme, 9.5).bold());
  EXPECT_EQ(font(Theme, 9.5).family(), Theme.BodyFontFamily);

  // A palette that is too short is an error and is not cycled over its own length.
  ThemeDefinition Short = Theme;
  Short.VisualPalette = {QStringLiteral("#000000")};
  EXPECT_THROW(series_colours(Short, 2), VisualDataError);

  test::RecordingDevice Device(100, 100);
  QPainter Painter(&Device);
  Painter.setFont(font(Theme, 8));
  EXPECT_EQ(elide(Painter, QStringLiteral("Fits"), 200), QStringLiteral("Fits"));
  // A negative width, as can be left over in a narrow space, acts like a tiny positive one: the
  // text is cut and not returned whole.
  EXPECT_EQ(elide(Painter, QStringLiteral("Does not fit at all"), -20), elide(Painter, QStringLiteral("Does not fit at all"), 4));
  EXPECT_NE(elide(Painter, QStringLiteral("Does not fit at all"), -20), QStringLiteral("Does not fit at all"));
}

TEST_F(VisualFrameTest, KeyFiguresLayOutUpToFiveTiles) {
  // A tile is painted as two paths, the tinted area and a 4 pixel bar at its left edge. The width
  // filter drops the bars so that the tiles can be counted.
  const auto Tiles = [&](const VisualSpec& Spec) {
    return test::only(test::record(Spec, Theme), PaintedShape::Path,
                      [](const PaintedShape& S) { return S.Box.width() > 4; });
  };
  const std::vector<PaintedShape> Shapes =
      test::record(test::visual(QStringLiteral("kpi"), {{"1,200", "Families"}, {"45%", "Girls"}, {"12", "Villages"}}), Theme);
  const std::vector<PaintedShape> Paths = test::only(Shapes, PaintedShape::Path);
  ASSERT_EQ(Paths.size(), 6u);
  QColor Tint = test::hex("#2f6fed");
  Tint.setAlphaF(0.1);
  // With 10 pixel gaps a tile is (578 - 2 x 10) / 3 = 186 wide and starts 196 after the one
  // before. Even indexes are tiles, odd ones their bars.
  for (int I = 0; I < 3; ++I) {
    EXPECT_TRUE(test::near(Paths[2 * I].Box, QRectF(1 + I * 196, 1, 186, 82))) << I;
    EXPECT_EQ(Paths[2 * I].Brush.color(), Tint);
    EXPECT_TRUE(test::near(Paths[2 * I + 1].Box, QRectF(1 + I * 196, 1, 4, 82))) << I;
  }
  const test::PaintedShape* Figure = test::find_text(Shapes, QStringLiteral("45%"));
  ASSERT_NE(Figure, nullptr);
  // Text starts 14 pixels inside its tile: 1 + 196 + 14 = 211 here, and 1 + 392 + 14 = 407 in the
  // third tile.
  EXPECT_DOUBLE_EQ(Figure->Origin.x(), 211);
  EXPECT_EQ(Figure->Color, test::hex("#2f6fed").darker(115));
  EXPECT_EQ(Figure->Font.pixelSize(), 23);
  const test::PaintedShape* Description = test::find_text(Shapes, QStringLiteral("Villages"));
  ASSERT_NE(Description, nullptr);
  EXPECT_DOUBLE_EQ(Description->Origin.x(), 407);
  EXPECT_GT(Description->Origin.y(), 43);
  EXPECT_EQ(Description->Color, test::hex("#1f2733"));

  QList<QStringList> Seven;
  for (int I = 0; I < 7; ++I) Seven.append({QString::number(I), QStringLiteral("x")});
  // Eight rows, one of them blank, give five tiles; cutting to five first and dropping the blank
  // one afterwards would leave four. Each is (578 - 4 x 10) / 5 = 107.6 wide.
  Seven.insert(1, {QStringLiteral("  "), QStringLiteral("\t")});
  const std::vector<PaintedShape> Five = Tiles(test::visual(QStringLiteral("kpi"), Seven));
  ASSERT_EQ(Five.size(), 5u);
  EXPECT_NEAR(Five[4].Box.left(), 1 + 4 * 117.6, 0.01);
  EXPECT_NEAR(Five[4].Box.width(), 107.6, 0.01);

  const std::vector<PaintedShape> Empty = test::record(test::visual(QStringLiteral("kpi"), {{" ", ""}}), Theme);
  // Having no rows still paints one tile over the full width.
  EXPECT_EQ(Tiles(test::visual(QStringLiteral("kpi"))).size(), 1u);
  EXPECT_TRUE(test::near(Tiles(test::visual(QStringLiteral("kpi")))[0].Box, QRectF(1, 1, 578, 82)));
  EXPECT_TRUE(test::texts(Empty).empty());

  const VisualSpec Titled = test::visual(QStringLiteral("kpi"), {{QStringLiteral("1234567890123456789012345"), "x"}},
                                       QStringLiteral("Reach"));
  // The title row is added to the height, 84 + 24, so the tile moves down without shrinking.
  EXPECT_EQ(KpiRenderer().height(Titled), 108);
  const std::vector<PaintedShape> TitledShapes = test::record(Titled, Theme);
  EXPECT_TRUE(test::near(Tiles(Titled)[0].Box, QRectF(1, 25, 578, 82)));
  EXPECT_TRUE(test::texts(TitledShapes)[1].String.size() <= 25);
}

TEST_F(VisualFrameTest, KeyFigureWiderThanItsTileEndsInAnEllipsis) {
  // Five rows give the narrowest tiles, too small for fourteen characters at 23 pixels. There is
  // no title, so the first text painted is the first figure.
  const std::vector<PaintedShape> Shapes = test::record(
      test::visual(QStringLiteral("kpi"), {{QStringLiteral("12,345,678,901"), "a"}, {"1", "b"}, {"2", "c"}, {"3", "d"}, {"4", "e"}}),
      Theme);
  const QString Figure = test::texts(Shapes).front().String;
  EXPECT_TRUE(Figure.endsWith(QChar(0x2026))) << Figure.toStdString();
}

}  // namespace
}  // namespace qz
