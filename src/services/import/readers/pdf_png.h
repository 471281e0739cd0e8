#pragma once

#include <QByteArray>

#include <cstddef>

// The PNG writer of the PDF reader's pictures: rows of samples as the reader decodes them, written
// with no row filter and a fast deflate level. A picture is decoded once per import and written
// once, so the writing speed counts, not the last tenth of its size.
namespace qz::pdf_png {

// zlib's level 2: about a tenth larger than its default level on scans and page pictures, in a
// third of the time.
inline constexpr int FAST_LEVEL = 2;

// The colour types written.
enum class Samples {
  Gray1,       // one bit a pixel, 1 white, the first pixel in the high bit
  Gray8,       // one byte a pixel
  Rgb8,        // three bytes a pixel
  GrayAlpha8,  // grey and alpha, a byte each, the grey premultiplied by the alpha
  RgbAlpha8,   // red, green, blue and alpha, a byte each, the colour premultiplied by the alpha
};

// Width x Height pixels of Kind whose rows start Stride bytes apart at Rows, as a PNG with a
// pHYs chunk of XDpi x YDpi when both are positive; empty when the sizes are not positive or
// memory runs out. A PNG holds its colour apart from its alpha: premultiplied samples are divided
// by their alpha on the way (straight_sample). Never throws.
QByteArray encode(const unsigned char* Rows, int Width, int Height, std::ptrdiff_t Stride, Samples Kind, int XDpi = 0,
                  int YDpi = 0, int Level = FAST_LEVEL) noexcept;

// The straight colour sample of a Premultiplied one under Alpha: 0 under no alpha, else
// Premultiplied x (65280 / Alpha, a whole division) rounded to a 256th and kept to its low byte,
// so that a sample under full alpha comes back as it is and the pictures of an import keep the
// pixels they have always been given.
constexpr unsigned char straight_sample(unsigned Premultiplied, unsigned Alpha) noexcept {
  return Alpha == 0 ? 0 : static_cast<unsigned char>((Premultiplied * (255U * 256U / Alpha) + 128U) >> 8);
}

// A PDF picture stored as a zlib stream of rows that each begin with a PNG filter byte (the
// "PNG predictors") already is a PNG's image data: the PNG around those bytes as they are, with no
// decoding or deflating, when the stream inflates to exactly Height rows of Width pixels of Kind
// (Gray8 or Rgb8) with known filter bytes and its checksum holds; empty otherwise. Never throws.
QByteArray wrap_predicted(const unsigned char* Stream, std::size_t Size, int Width, int Height, Samples Kind,
                          int XDpi = 0, int YDpi = 0) noexcept;

}  // namespace qz::pdf_png
