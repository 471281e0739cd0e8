/*
 * Builds whole PNG files in memory in two ways that meet in one last step. encode puts each row
 * behind a zero filter byte, un-premultiplies it where there is alpha, and deflates the rows one
 * after another; wrap_predicted inflates a ready zlib stream only to check it, then reuses its
 * bytes untouched. Both hand a finished zlib stream to assemble, which writes the signature and
 * the chunks through add_chunk. A failure in either comes back as an empty QByteArray.
 */
#include "services/import/readers/pdf_png.h"

#include "core/crash_logger.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qz::pdf_png {
namespace {

// PNG stores its numbers high byte first, so the shifts fix the order whatever the machine's own
// is: 300 becomes 0, 0, 1, 44.
void put32(unsigned char* At, std::uint32_t Value) {
  At[0] = static_cast<unsigned char>(Value >> 24);
  At[1] = static_cast<unsigned char>(Value >> 16);
  At[2] = static_cast<unsigned char>(Value >> 8);
  At[3] = static_cast<unsigned char>(Value);
}

// Appends a chunk of Type with Length bytes of Data, its length and CRC around them.
void add_chunk(QByteArray& Out, const char* Type, const unsigned char* Data, std::uint32_t Length) {
  unsigned char Head[8];
  put32(Head, Length);
  std::memcpy(Head + 4, Type, 4);
  Out.append(reinterpret_cast<const char*>(Head), 8);
  // The CRC covers the type and the data but not the length, so it starts four bytes into Head.
  uLong Crc = crc32(0L, Head + 4, 4);
  // IEND comes with null Data. zlib's crc32 answers a null buffer with its start value, which
  // would lose the CRC of the type.
  if (Length > 0) {
    Out.append(reinterpret_cast<const char*>(Data), qsizetype(Length));
    Crc = crc32(Crc, Data, Length);
  }
  unsigned char Tail[4];
  put32(Tail, std::uint32_t(Crc));
  Out.append(reinterpret_cast<const char*>(Tail), 4);
}

int channels_of(Samples Kind) {
  switch (Kind) {
    case Samples::Gray1:
    case Samples::Gray8:
      return 1;
    case Samples::GrayAlpha8:
      return 2;
    case Samples::Rgb8:
      return 3;
    case Samples::RgbAlpha8:
      return 4;
  }
  return 1;
}

// One row of Channels-byte pixels, the last byte alpha, with its colour divided by its alpha.
void straighten_row(unsigned char* Out, const unsigned char* In, int Width, int Channels) {
  const int Colours = Channels - 1;
  for (int X = 0; X < Width; ++X, In += Channels, Out += Channels) {
    const unsigned Alpha = In[Colours];
    for (int C = 0; C < Colours; ++C) Out[C] = Alpha == 255 ? In[C] : straight_sample(In[C], Alpha);
    Out[Colours] = static_cast<unsigned char>(Alpha);
  }
}

// An inch is 0.0254 m, and adding 127, half of 254, rounds to the nearest: 300 dpi gives 11811.
// The product is taken in 64 bits because Dpi x 10000 can pass the range of an int.
std::uint32_t dots_per_metre(int Dpi) { return std::uint32_t((std::int64_t(Dpi) * 10000 + 127) / 254); }

// The PNG of Width x Height pixels of Kind whose zlib-wrapped, filtered rows are the Size bytes
// at Data.
QByteArray assemble(int Width, int Height, Samples Kind, int XDpi, int YDpi, const unsigned char* Data, std::size_t Size) {
  QByteArray Out;
  Out.reserve(qsizetype(Size) + 64);
  Out.append("\x89PNG\r\n\x1a\n", 8);
  unsigned char Header[13];
  put32(Header, std::uint32_t(Width));
  put32(Header + 4, std::uint32_t(Height));
  Header[8] = Kind == Samples::Gray1 ? 1 : 8;
  // PNG colour types: 0 grey, 2 RGB, 4 grey with alpha, 6 RGB with alpha. Both grey kinds fall
  // through to 0 and differ only in the bit depth above.
  Header[9] = Kind == Samples::Rgb8 ? 2 : Kind == Samples::GrayAlpha8 ? 4 : Kind == Samples::RgbAlpha8 ? 6 : 0;
  Header[10] = Header[11] = Header[12] = 0;
  add_chunk(Out, "IHDR", Header, 13);
  if (XDpi > 0 && YDpi > 0) {
    unsigned char Phys[9];
    put32(Phys, dots_per_metre(XDpi));
    put32(Phys + 4, dots_per_metre(YDpi));
    // Unit 1 says the two densities are per metre.
    Phys[8] = 1;
    add_chunk(Out, "pHYs", Phys, 9);
  }
  add_chunk(Out, "IDAT", Data, std::uint32_t(Size));
  add_chunk(Out, "IEND", nullptr, 0);
  return Out;
}

}  // namespace

QByteArray encode(const unsigned char* Rows, int Width, int Height, std::ptrdiff_t Stride, Samples Kind, int XDpi,
                  int YDpi, int Level) noexcept {
  if (Rows == nullptr || Width <= 0 || Height <= 0) return {};
  try {
    const int Channels = channels_of(Kind);
    const bool HasAlpha = Kind == Samples::GrayAlpha8 || Kind == Samples::RgbAlpha8;
    // One-bit rows are padded to a whole byte: 10 pixels take (10 + 7) / 8 = 2 bytes.
    const std::size_t RowBytes =
        Kind == Samples::Gray1 ? (std::size_t(Width) + 7) / 8 : std::size_t(Width) * std::size_t(Channels);
    // Each row goes in behind its filter byte (0: none), so one deflate call takes one row.
    std::vector<unsigned char> Row(RowBytes + 1, 0);
    std::vector<unsigned char> Packed;
    z_stream Z;
    std::memset(&Z, 0, sizeof(Z));
    if (deflateInit(&Z, Level) != Z_OK) return {};
    int Result = Z_OK;
    // The outer handler cannot see Z, so a failed allocation has to release the deflate state
    // here.
    try {
      Packed.resize(deflateBound(&Z, uLong((RowBytes + 1) * std::size_t(Height))));
    } catch (...) {
      deflateEnd(&Z);
      static LogOnce Once;
      Once.log_current_exception(QStringLiteral("pdf_png: encode"));
      return {};
    }
    Z.next_out = Packed.data();
    Z.avail_out = uInt(Packed.size());
    for (int Y = 0; Y < Height && (Result == Z_OK); ++Y) {
      if (HasAlpha) straighten_row(Row.data() + 1, Rows + std::ptrdiff_t(Y) * Stride, Width, Channels);
      else std::memcpy(Row.data() + 1, Rows + std::ptrdiff_t(Y) * Stride, RowBytes);
      Z.next_in = Row.data();
      Z.avail_in = uInt(Row.size());
      Result = deflate(&Z, Y + 1 == Height ? Z_FINISH : Z_NO_FLUSH);
      // Input left over means the output is full; going on would point next_in at the next row and
      // lose the rest of this one.
      if (Result == Z_OK && Z.avail_in != 0) Result = Z_BUF_ERROR;
    }
    const std::size_t PackedSize = Packed.size() - Z.avail_out;
    deflateEnd(&Z);
    if (Result != Z_STREAM_END) return {};
    return assemble(Width, Height, Kind, XDpi, YDpi, Packed.data(), PackedSize);
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_png: encode"));
    return {};
  }
}

QByteArray wrap_predicted(const unsigned char* Stream, std::size_t Size, int Width, int Height, Samples Kind, int XDpi,
                          int YDpi) noexcept {
  if (Stream == nullptr || Size == 0 || Width <= 0 || Height <= 0 || (Kind != Samples::Gray8 && Kind != Samples::Rgb8))
    return {};
  try {
    const std::size_t RowBytes = std::size_t(Width) * (Kind == Samples::Rgb8 ? 3 : 1) + 1;
    std::vector<unsigned char> Row(RowBytes);
    z_stream Z;
    std::memset(&Z, 0, sizeof(Z));
    if (inflateInit(&Z) != Z_OK) return {};
    Z.next_in = const_cast<unsigned char*>(Stream);
    Z.avail_in = uInt(Size);
    int Result = Z_OK;
    bool IsSound = true;
    // Each row inflated into one buffer: its filter byte must be one a PNG knows (0 to 4).
    for (int Y = 0; Y < Height && IsSound; ++Y) {
      Z.next_out = Row.data();
      Z.avail_out = uInt(RowBytes);
      while (Z.avail_out > 0 && Result == Z_OK) Result = inflate(&Z, Z_NO_FLUSH);
      // A row must be filled completely, and the stream may end early only in the last row.
      IsSound = Z.avail_out == 0 && Row[0] <= 4 && (Result == Z_OK || (Result == Z_STREAM_END && Y + 1 == Height));
    }
    // Nothing more may come out: one byte of room shows whether the stream ends here.
    if (IsSound && Result == Z_OK) {
      unsigned char Extra = 0;
      Z.next_out = &Extra;
      Z.avail_out = 1;
      Result = inflate(&Z, Z_FINISH);
      // The spare byte must still be free: a stream with even one byte too many would have filled
      // it.
      IsSound = Result == Z_STREAM_END && Z.avail_out == 1;
    }
    // Bytes behind the end of the stream are left out of the IDAT chunk: 10 unread of 1000 give
    // 990.
    const std::size_t Used = Size - Z.avail_in;
    inflateEnd(&Z);
    if (!IsSound || Result != Z_STREAM_END) return {};
    return assemble(Width, Height, Kind, XDpi, YDpi, Stream, Used);
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_png: wrap_predicted"));
    return {};
  }
}

}  // namespace qz::pdf_png
