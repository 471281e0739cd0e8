/*
 * Checks the drawing steps under the outline icons: a logical size and a ratio give a pixel side,
 * a stroke width in pixels becomes one in units of the 24-unit grid inside an SVG document, and
 * that document is rendered to a pixmap. Rendered pixmaps are kept and handed out again, so the
 * last test also checks what tells two drawings apart.
 */
#include "widgets/outline_icon_rendering.h"

#include <gtest/gtest.h>

#include <QImage>

namespace qz {
namespace {

namespace r = outline_icon_rendering;

// The products are exact in binary, so the halves are true ties: 14 * 1.25 = 17.5 gives 18, while
// 26 * 1.25 = 32.5 gives 32. 1 * 0.25 would round to 0 and is lifted to 1, as are zero and
// negative sizes.
TEST(OutlineIconRendering, PixelSideRoundsHalfToEvenAndNeverBelowOne) {
  struct Case {
    int SizePx;
    double Ratio;
    int Side;
  };
  const Case Cases[] = {
      {22, 1.0, 22}, {22, 1.25, 28}, {22, 1.75, 38}, {14, 1.25, 18}, {14, 1.75, 24}, {16, 1.25, 20},
      {26, 1.25, 32}, {22, 1.5, 33},  {24, 1.5, 36},  {26, 1.5, 39},  {24, 2.0, 48},  {0, 2.0, 1},
      {-5, 1.0, 1},   {1, 0.25, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.SizePx << " at " << C.Ratio);
    EXPECT_EQ(r::pixel_side(C.SizePx, C.Ratio), C.Side);
  }
}

TEST(OutlineIconRendering, NoScreenMeansRatioOne) { EXPECT_EQ(r::screen_ratio(nullptr), 1.0); }

TEST(OutlineIconRendering, DocumentWritesTheStrokeInGridUnits) {
  struct Case {
    double StrokePx;
    int SizePx;
    const char* Width;
  };
  // The width is StrokePx * 24 / SizePx with three decimals: 2.5 * 24 / 14 = 4.286. Sizes below 1
  // count as 1, so 1.5 gives 36.000 instead of a division by zero.
  const Case Cases[] = {
      {1.5, 22, "1.636"}, {2.5, 22, "2.727"}, {1.5, 24, "1.500"}, {1.5, 16, "2.250"}, {2.5, 16, "3.750"},
      {1.5, 14, "2.571"}, {2.5, 14, "4.286"}, {1.5, 0, "36.000"}, {1.5, -3, "36.000"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(r::svg_document(QStringLiteral("<path d=\"M5 12h14\"/>"), QStringLiteral("#171717"), C.StrokePx, C.SizePx),
              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                             "stroke=\"#171717\" stroke-width=\"") +
                  QLatin1String(C.Width) +
                  QStringLiteral("\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M5 12h14\"/></svg>"));
  }
}

TEST(OutlineIconRendering, RendersOverTheWholePixmapAtTheRatio) {
  // A square outline along the grid's edges shows the whole 24-unit grid fills the pixmap.
  const QString Document =
      r::svg_document(QStringLiteral("<rect x=\"2\" y=\"2\" width=\"20\" height=\"20\"/>"), QStringLiteral("#ff0000"), 1.5, 22);
  const QPixmap Pixmap = r::render_svg(Document, 22, 1.25);
  EXPECT_EQ(Pixmap.size(), QSize(28, 28));
  EXPECT_EQ(Pixmap.devicePixelRatio(), 1.25);
  const QImage Image = Pixmap.toImage();
  // Pixels are device pixels here. The top edge at unit 2 lands at 2 * 28 / 24 = 2.3, in row 2,
  // and the right edge at unit 22 lands at 25.7. Drawn at the logical 22 pixels, column 25 would
  // stay empty.
  EXPECT_GT(qAlpha(Image.pixel(14, 2)), 0);
  EXPECT_GT(qAlpha(Image.pixel(25, 14)), 0);
  EXPECT_EQ(qAlpha(Image.pixel(14, 14)), 0);  // never filled
  EXPECT_EQ(qAlpha(Image.pixel(0, 0)), 0);

  // Markup that can't be parsed still gives a pixmap of the requested size, fully transparent.
  const QPixmap Unreadable = r::render_svg(QStringLiteral("<svg"), 16, 1.0);
  EXPECT_EQ(Unreadable.size(), QSize(16, 16));
  EXPECT_TRUE(Unreadable.hasAlphaChannel());
  EXPECT_EQ(Unreadable.toImage().convertToFormat(QImage::Format_ARGB32).pixel(8, 8), qRgba(0, 0, 0, 0));
}

// A drawing asked for again is the one already drawn; a change of colour, size or ratio is
// drawn anew, never taken for an earlier one.
TEST(OutlineIconRendering, ARepeatedDrawingIsDrawnOnceAndEveryInputTellsDrawingsApart) {
  const QString Body = QStringLiteral("<path d=\"M5 12h14\"/>");
  const QString Red = r::svg_document(Body, QStringLiteral("#ff0000"), 1.5, 16);
  const QPixmap First = r::render_svg(Red, 16, 1.0);
  // Copies of one QPixmap share a cacheKey and separately drawn ones don't, so equal keys prove
  // the drawing was reused.
  EXPECT_EQ(r::render_svg(Red, 16, 1.0).cacheKey(), First.cacheKey());
  struct Case {
    const char* Name;
    QString Document;
    int SizePx;
    double Ratio;
    QSize Side;
  };
  // The size and ratio cases reuse the red document unchanged, so the markup alone can't serve as
  // the lookup key.
  const Case Cases[] = {
      {"colour", r::svg_document(Body, QStringLiteral("#0000ff"), 1.5, 16), 16, 1.0, {16, 16}},
      {"size", Red, 22, 1.0, {22, 22}},
      {"ratio", Red, 16, 2.0, {32, 32}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const QPixmap Other = r::render_svg(C.Document, C.SizePx, C.Ratio);
    EXPECT_NE(Other.cacheKey(), First.cacheKey());
    EXPECT_EQ(Other.size(), C.Side);
    EXPECT_EQ(Other.devicePixelRatio(), C.Ratio);
  }
  const QImage Blue = r::render_svg(Cases[0].Document, 16, 1.0).toImage();
  // The line at unit 12 of 24 falls at y = 8 in a 16 pixel image. Its 1.5 pixel stroke spans 7.25
  // to 8.75, so pixel (8, 8) is on it.
  const QRgb OnTheLine = Blue.pixel(8, 8);
  EXPECT_GT(qAlpha(OnTheLine), 0);
  EXPECT_GT(qBlue(OnTheLine), qRed(OnTheLine)) << "the blue line is drawn blue, not taken from the red one";
}

}  // namespace
}  // namespace qz
