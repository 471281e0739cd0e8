#include "services/import/readers/pdf_png.h"

#include <gtest/gtest.h>

#include <QImage>

#include <zlib.h>

#include <tuple>
#include <vector>

namespace qz {
namespace {

using pdf_png::Samples;

// The grey level or RGB colour the sample rows give pixel (X, Y).
QRgb expected_pixel(const std::vector<unsigned char>& Rows, std::ptrdiff_t Stride, Samples Kind, int X, int Y) {
  const unsigned char* Row = Rows.data() + Y * Stride;
  switch (Kind) {
    case Samples::Gray1: {
      const int Level = (Row[X / 8] >> (7 - X % 8)) & 1 ? 255 : 0;
      return qRgb(Level, Level, Level);
    }
    case Samples::Gray8:
      return qRgb(Row[X], Row[X], Row[X]);
    case Samples::Rgb8:
      return qRgb(Row[3 * X], Row[3 * X + 1], Row[3 * X + 2]);
    case Samples::GrayAlpha8:
    case Samples::RgbAlpha8:
      break;  // premultiplied: see PremultipliedSamplesAreDividedByTheirAlpha
  }
  return 0;
}

TEST(PdfPng, EverySampleComesBackAsItsPixel) {
  // (kind, width, height, padding at each row's end): widths that fill no whole byte of bits,
  // rows with bytes past their end, one row.
  const std::vector<std::tuple<Samples, int, int, int>> Cases{
      {Samples::Gray1, 19, 3, 0}, {Samples::Gray1, 64, 2, 5}, {Samples::Gray8, 7, 5, 3},
      {Samples::Gray8, 300, 1, 0}, {Samples::Rgb8, 5, 4, 1}, {Samples::Rgb8, 129, 33, 0}};
  for (const auto& [Kind, Width, Height, Padding] : Cases) {
    SCOPED_TRACE(testing::Message() << int(Kind) << " " << Width << "x" << Height);
    const std::ptrdiff_t RowBytes = Kind == Samples::Gray1 ? (Width + 7) / 8 : Kind == Samples::Rgb8 ? 3 * Width : Width;
    const std::ptrdiff_t Stride = RowBytes + Padding;
    std::vector<unsigned char> Rows(std::size_t(Stride * Height));
    for (std::size_t I = 0; I < Rows.size(); ++I) Rows[I] = static_cast<unsigned char>(I * 97 + I / 7);
    const QByteArray Png = pdf_png::encode(Rows.data(), Width, Height, Stride, Kind, 150, 150);
    QImage Image;
    ASSERT_TRUE(Image.loadFromData(Png, "PNG"));
    ASSERT_EQ(Image.size(), QSize(Width, Height));
    EXPECT_EQ(Image.depth(), Kind == Samples::Gray1 ? 1 : Kind == Samples::Gray8 ? 8 : 32);
    EXPECT_EQ(Image.dotsPerMeterX(), 5906);
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X)
        ASSERT_EQ(Image.pixel(X, Y), expected_pixel(Rows, Stride, Kind, X, Y)) << X << "," << Y;
  }
}

// Premultiplied colour comes back divided by its alpha, rounded as pictures with alpha have
// always been written: the roundings at small alphas, no colour under no alpha, a sample under
// full alpha as it is, and a sample larger than its alpha (which no premultiplied picture holds)
// kept to its low byte.
TEST(PdfPng, PremultipliedSamplesAreDividedByTheirAlpha) {
  // (premultiplied sample, alpha, straight sample)
  const std::vector<std::tuple<int, int, int>> Pairs{
      {0, 0, 0},     {7, 0, 0},     {1, 2, 128},   {2, 2, 255}, {1, 4, 64},    {3, 6, 128},   {5, 6, 213},
      {2, 7, 73},    {4, 7, 146},   {6, 7, 219},   {7, 7, 255}, {100, 200, 127}, {200, 255, 200}, {255, 255, 255},
      {2, 1, 254},   {0, 128, 0}};
  for (const Samples Kind : {Samples::GrayAlpha8, Samples::RgbAlpha8}) {
    SCOPED_TRACE(int(Kind));
    const int Channels = Kind == Samples::RgbAlpha8 ? 4 : 2;
    std::vector<unsigned char> Row;
    for (const auto& [Sample, Alpha, Straight] : Pairs) {
      for (int C = 0; C + 1 < Channels; ++C) Row.push_back(static_cast<unsigned char>(Sample));
      Row.push_back(static_cast<unsigned char>(Alpha));
    }
    // The same row twice, the second a pixel to the right in a wider stride.
    const int Width = int(Pairs.size());
    std::vector<unsigned char> Rows(Row);
    Rows.push_back(9);
    Rows.insert(Rows.end(), Row.begin(), Row.end());
    Rows.push_back(9);
    const QByteArray Png = pdf_png::encode(Rows.data(), Width, 2, std::ptrdiff_t(Row.size()) + 1, Kind);
    QImage Image;
    ASSERT_TRUE(Image.loadFromData(Png, "PNG"));
    ASSERT_TRUE(Image.hasAlphaChannel());
    Image = Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < 2; ++Y)
      for (int X = 0; X < Width; ++X) {
        const auto& [Sample, Alpha, Straight] = Pairs[std::size_t(X)];
        const QRgb Pixel = Image.pixel(X, Y);
        EXPECT_EQ(qAlpha(Pixel), Alpha) << Sample << "/" << Alpha;
        if (Alpha == 0) continue;  // a clear pixel keeps no colour to compare
        EXPECT_EQ(qRed(Pixel), Straight) << Sample << "/" << Alpha;
        EXPECT_EQ(qBlue(Pixel), Straight) << Sample << "/" << Alpha;
      }
  }
  EXPECT_EQ(pdf_png::straight_sample(7, 0), 0);
}

TEST(PdfPng, NoPictureOfNoPixels) {
  const unsigned char Byte = 0;
  EXPECT_TRUE(pdf_png::encode(&Byte, 0, 1, 1, Samples::Gray8).isEmpty());
  EXPECT_TRUE(pdf_png::encode(&Byte, 1, 0, 1, Samples::Gray8).isEmpty());
  EXPECT_TRUE(pdf_png::encode(nullptr, 1, 1, 1, Samples::Gray8).isEmpty());
}

// Rows of Width RGB pixels, each behind the filter byte Filter ("Sub": each byte the difference
// from the one a pixel to its left), zlib-compressed as a PDF stores them.
QByteArray predicted_stream(int Width, int Height, unsigned char Filter, const std::vector<unsigned char>& Pixels) {
  std::vector<unsigned char> Rows;
  for (int Y = 0; Y < Height; ++Y) {
    Rows.push_back(Filter);
    for (int X = 0; X < 3 * Width; ++X) {
      const unsigned char Value = Pixels[std::size_t(Y * 3 * Width + X)];
      const unsigned char Left = X >= 3 ? Pixels[std::size_t(Y * 3 * Width + X - 3)] : 0;
      Rows.push_back(Filter == 1 ? static_cast<unsigned char>(Value - Left) : Value);
    }
  }
  uLongf Size = compressBound(uLong(Rows.size()));
  QByteArray Out(qsizetype(Size), '\0');
  compress(reinterpret_cast<Bytef*>(Out.data()), &Size, Rows.data(), uLong(Rows.size()));
  Out.resize(qsizetype(Size));
  return Out;
}

TEST(PdfPng, AStreamOfFilteredRowsIsKeptAsItsImageDataOnlyWhenItHoldsExactlyThePicture) {
  const int Width = 6, Height = 4;
  std::vector<unsigned char> Pixels(std::size_t(3 * Width * Height));
  for (std::size_t I = 0; I < Pixels.size(); ++I) Pixels[I] = static_cast<unsigned char>(I * 41 + 7);
  const QByteArray None = predicted_stream(Width, Height, 0, Pixels), Sub = predicted_stream(Width, Height, 1, Pixels);
  const QByteArray Unknown = predicted_stream(Width, Height, 7, Pixels);
  // (stream, rows it is taken to hold, whether it is kept)
  const std::vector<std::tuple<QByteArray, int, bool>> Cases{
      {None, Height, true},
      {Sub, Height, true},
      {Sub, Height + 1, false},     // a row short
      {Sub, Height - 1, false},     // a row too many
      {Sub.left(Sub.size() - 3), Height, false},  // cut off inside its checksum
      {Sub.mid(2), Height, false},  // deflate data without its zlib header
      {Unknown, Height, false}};    // a filter byte no PNG knows
  int Ordinal = 0;
  for (const auto& [Stream, Rows, Kept] : Cases) {
    SCOPED_TRACE(++Ordinal);
    const QByteArray Png = pdf_png::wrap_predicted(reinterpret_cast<const unsigned char*>(Stream.constData()),
                                                   std::size_t(Stream.size()), Width, Rows, Samples::Rgb8);
    ASSERT_EQ(!Png.isEmpty(), Kept);
    if (!Kept) continue;
    EXPECT_TRUE(Png.contains(Stream));  // the stored bytes themselves, never deflated again
    QImage Image;
    ASSERT_TRUE(Image.loadFromData(Png, "PNG"));
    ASSERT_EQ(Image.size(), QSize(Width, Height));
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X)
        ASSERT_EQ(Image.pixel(X, Y), expected_pixel(Pixels, 3 * Width, Samples::Rgb8, X, Y)) << X << "," << Y;
  }
}

}  // namespace
}  // namespace qz
