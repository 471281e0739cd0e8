/*
 * Checks the decorative art and the photo pictures by recording the shapes that are painted and by
 * comparing finished images. The art depends on the seed, the style and the rectangle, and it
 * takes its random numbers from one generator in a fixed order. An added or dropped draw therefore
 * shifts everything painted after it, which is why the tests count draws as well as shapes. The
 * photo tests check the crop and the fallback to the art.
 */
#include "services/visuals/fixture.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <random>

namespace qz {
namespace {

using namespace document_visuals;
using namespace document_visuals::detail;
using test::PaintedShape;

// Encodes the image in memory, so that two pictures can be compared as plain byte arrays.
QByteArray png(const QImage& Image) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes;
}

VisualSpec art(const QString& Kind, std::int64_t Seed) {
  VisualSpec Spec;
  Spec.Kind = Kind;
  Spec.Seed = Seed;
  return Spec;
}

// A null Style keeps the theme's own; an empty string that is not null replaces it with an empty
// style name.
ThemeDefinition themed(const QString& Name, const QString& Style = {}) {
  ThemeDefinition Theme = proposal::lookup_theme(Name);
  if (!Style.isNull()) Theme.ArtStyle = Style;
  return Theme;
}

TEST(ArtRandomTest, DrawsTheTopFiftyThreeBitsOfTheStandardEngine) {
  // The standard fixes the 10000th output of a default-seeded 64-bit Mersenne Twister.
  ArtRandom Random(5489);
  // This makes 9999 draws, so the next one is the 10000th.
  for (int I = 1; I < 10000; ++I) Random.next();
  // Shifting right by 11 leaves the top 53 of 64 bits, as many as a double holds exactly.
  // Multiplied by 2^-53 they give a value from 0 up to but not including 1.
  EXPECT_EQ(Random.next(), static_cast<double>(9981545732273789042ULL >> 11) * 0x1.0p-53);
  EXPECT_EQ(Random.draws(), 10000);
  ArtRandom A(0), B(0);
  for (int I = 0; I < 50; ++I) {
    const double U = A.next();
    EXPECT_EQ(U, B.next());
    EXPECT_GE(U, 0.0);
    EXPECT_LT(U, 1.0);
  }
}

TEST(ArtTest, DrawCountsFollowTheStyleAndTheRectangle) {
  const QList<QColor> Palette = palette(proposal::lookup_theme(QStringLiteral("Classic")));
  // Paints one style on a recording device with a fixed seed and returns the number of draws
  // together with the shapes in painting order.
  const auto Draws = [&](auto Style, const QRectF& Rect) {
    test::RecordingDevice Device(580, 400);
    QPainter Painter(&Device);
    ArtRandom Random(11);
    Style(Painter, Rect, Palette, Random);
    return std::make_pair(Random.draws(), Device.shapes());
  };
  const QRectF Cover(1, 1, 578, 328), Band(1, 1, 578, 94);
  // The orbits need fewer draws on the low band than on the cover, while the waves take 82 on
  // both.
  EXPECT_EQ(Draws(&draw_orbits, Cover).first, 325);
  EXPECT_EQ(Draws(&draw_orbits, Band).first, 145);
  EXPECT_EQ(Draws(&draw_waves, Cover).first, 82);
  EXPECT_EQ(Draws(&draw_waves, Band).first, 82);
  const auto [StrataDraws, Strata] = Draws(&draw_strata, Cover);
  // Strata takes its random numbers in groups of three, so the total must divide evenly.
  EXPECT_EQ(StrataDraws % 3, 0);
  // The opaque gold bar is drawn last.
  EXPECT_TRUE(test::near(Strata.back().Box, QRectF(1 + 0.06 * 578, 1 + 0.14 * 328, 4, 0.32 * 328)));
  EXPECT_EQ(Strata.back().Color, test::hex("#f2a33a"));

  const std::vector<PaintedShape> Waves = Draws(&draw_waves, Cover).second;
  const std::vector<PaintedShape> Bands =
      test::only(Waves, PaintedShape::Path, [](const PaintedShape& S) { return S.Brush.style() != Qt::NoBrush; });
  ASSERT_EQ(Bands.size(), 14u);
  // The start, 74 points of the curve, the two bottom corners and the closing line.
  EXPECT_EQ(Bands[0].Outline.elementCount(), 1 + 74 + 2 + 1);
  // Element 0 is the start, so 74 is the last point of the curve. It lies beyond the right edge at
  // 1 + 578 = 579, so the wave leaves no gap there.
  EXPECT_EQ(Bands[0].Outline.elementAt(74).x, 585);
  EXPECT_EQ(test::only(Waves, PaintedShape::Ellipse).size(), 18u);
  const std::vector<PaintedShape> Orbits = Draws(&draw_orbits, Cover).second;
  EXPECT_EQ(Orbits.back().Shape, PaintedShape::Path);  // the pale wave lies on top
}

TEST(ArtTest, SameSeedSamePicturesAndStylesByExactName) {
  const ThemeDefinition Classic = themed(QStringLiteral("Classic"));
  const QByteArray First = png(render_image(art(QStringLiteral("art_cover"), 7), Classic));
  EXPECT_EQ(png(render_image(art(QStringLiteral("art_cover"), 7), Classic)), First);
  EXPECT_NE(png(render_image(art(QStringLiteral("art_cover"), 8), Classic)), First);
  // Style names are matched with their exact case. "Waves" is unknown and, like the empty name,
  // gives the picture Classic has by default; "waves" is known and gives another.
  EXPECT_EQ(png(render_image(art(QStringLiteral("art_cover"), 7), themed(QStringLiteral("Classic"), QStringLiteral("Waves")))), First);
  EXPECT_EQ(png(render_image(art(QStringLiteral("art_cover"), 7), themed(QStringLiteral("Classic"), QString(""))) ), First);
  EXPECT_NE(png(render_image(art(QStringLiteral("art_cover"), 7), themed(QStringLiteral("Classic"), QStringLiteral("waves")))), First);
  EXPECT_NE(png(render_image(art(QStringLiteral("art_cover"), 7), themed(QStringLiteral("Classic"), QStringLiteral("strata")))), First);
  EXPECT_EQ(png(render_image(art(QStringLiteral("art_band"), 0), Classic)),
            png(render_image(art(QStringLiteral("art_band"), 0), Classic)));

  const QImage Cover = render_image(art(QStringLiteral("art_cover"), 7), themed(QStringLiteral("Formal Tender")));
  // Pictures are rendered at three times their layout size: 580 x 330 becomes 1740 x 990, and the
  // band's 96 becomes 288.
  EXPECT_EQ(Cover.size(), QSize(1740, 990));
  EXPECT_EQ(Cover.pixel(3, 3), qRgb(255, 255, 255));  // outside the rounded corner
  EXPECT_NE(Cover.pixel(870, 495), qRgb(255, 255, 255));
  EXPECT_EQ(render_image(art(QStringLiteral("art_band"), 7), Classic).height(), 3 * 96);
}

TEST(ArtTest, PainterStateIsRestoredAfterTheArt) {
  QImage Image(600, 400, QImage::Format_ARGB32);
  QPainter Painter(&Image);
  // A pen and brush unlike the defaults, so that a style which leaves its own settings behind is
  // noticed.
  Painter.setPen(QPen(Qt::red, 3));
  Painter.setBrush(Qt::green);
  for (const char* Style : {"orbits", "waves", "strata"}) {
    CoverArtRenderer().draw(Painter, QRectF(1, 1, 578, 328), art(QStringLiteral("art_cover"), 3),
                            themed(QStringLiteral("Classic"), QString::fromLatin1(Style)));
    EXPECT_EQ(Painter.pen(), QPen(Qt::red, 3)) << Style;
    EXPECT_EQ(Painter.brush(), QBrush(Qt::green)) << Style;
    EXPECT_FALSE(Painter.hasClipping()) << Style;
  }
  ThemeDefinition Short = themed(QStringLiteral("Formal Tender"));
  // Two colours are too few for the art, which must refuse them with an exception.
  Short.VisualPalette = {QStringLiteral("#111111"), QStringLiteral("#222222")};
  EXPECT_THROW(CoverArtRenderer().draw(Painter, QRectF(1, 1, 578, 328), art(QStringLiteral("art_cover"), 3), Short),
               VisualDataError);
  // The clip must be gone after the exception as well, or later drawing with the same painter
  // would be cut off.
  EXPECT_FALSE(Painter.hasClipping());
}

// Writes real image files into a temporary folder and reads back where the renderer places them.
class PhotoTest : public test::TempDirTest {
 protected:
  QString photo(int Width, int Height) {
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Qt::darkGreen);
    const QString Path = path(QStringLiteral("photo-%1x%2.jpg").arg(Width).arg(Height));
    Image.save(Path, "JPG");
    return Path;
  }
  // Returns the box of the one image painted, or an empty rectangle if there was none or more than
  // one. A sample's frame starts 24 lower, at 25 instead of 1.
  QRectF drawn(const QString& Path, bool IsSample = false) {
    VisualSpec Spec = art(QStringLiteral("photo"), 1);
    Spec.PhotoPath = Path;
    Spec.IsSample = IsSample;
    const std::vector<PaintedShape> Images =
        test::only(test::record(Spec, Theme, QRectF(1, IsSample ? 25 : 1, 578, 248)), PaintedShape::Image);
    return Images.size() == 1 ? Images.front().Box : QRectF();
  }

  ThemeDefinition Theme = themed(QStringLiteral("Classic"));
};

TEST_F(PhotoTest, PhotoIsCroppedToFillTheFrame) {
  // The larger of the two scales is used so that the frame is filled: 578 / 1200 beats 248 / 800.
  // The picture becomes about 385 high and is centred on the frame's middle, 1 + 124 = 125.
  EXPECT_TRUE(test::near(drawn(photo(1200, 800)), QRectF(1, 125 - 800 * (578 / 1200.0) / 2, 578, 800 * 578 / 1200.0)));
  // Here the height decides: 248 / 500 makes the width 1488, and centred on 290 it starts at 290 -
  // 744 = -454.
  EXPECT_TRUE(test::near(drawn(photo(3000, 500)), QRectF(-454, 1, 1488, 248)));
  EXPECT_TRUE(test::near(drawn(photo(578, 248)), QRectF(1, 1, 578, 248)));
  EXPECT_TRUE(test::near(drawn(photo(1200, 800), true), QRectF(1, 149 - 800 * (578 / 1200.0) / 2, 578, 800 * 578 / 1200.0)));
}

TEST_F(PhotoTest, WithoutAUsablePhotoTheThemesArtStandsIn) {
  write_file(QStringLiteral("not-a-photo.jpg"), "plain text");
  VisualSpec Spec = art(QStringLiteral("photo"), 5);
  Spec.Title = QStringLiteral("Ignored");
  EXPECT_EQ(PhotoRenderer().height(Spec), 250);
  // The lambda changes a copy, so Spec itself stays an ordinary picture. Being a sample adds 24 to
  // the height of 250.
  EXPECT_EQ(visual_height([&] { VisualSpec S = Spec; S.IsSample = true; return S; }()), 274);
  const QByteArray Art = png(render_image(Spec, Theme));
  // No path, a bare path(), a missing file and a file that is not an image must all give the same
  // art, byte for byte, without an error.
  for (const QString& Path : {QString(), path(), path(QStringLiteral("missing.jpg")), path(QStringLiteral("not-a-photo.jpg"))}) {
    Spec.PhotoPath = Path;
    EXPECT_EQ(png(render_image(Spec, Theme)), Art) << Path.toStdString();
  }
  Spec.PhotoPath = photo(800, 600);
  EXPECT_NE(png(render_image(Spec, Theme)), Art);
}

}  // namespace
}  // namespace qz
