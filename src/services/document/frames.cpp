/*
 * Draws a small picture pixel by pixel, encodes it as PNG with zlib and wraps it in a data URI
 * that is both the image and its identity. A pixel function feeds png, which joins the chunks, and
 * data_uri makes the text; frame_data_uri and blank_data_uri each cache one result. frame_img_html
 * writes the cached frame string, and is_frame_name and strip_editor_only_html look for it.
 * frame_ids reads the alt text instead, so it doesn't depend on the picture.
 */
#include "services/document/frames.h"

#include <QByteArray>
#include <QRegularExpression>

#include "utils/regex.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace qz::import_frames {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

void append_u32(QByteArray& Out, std::uint32_t Value) {
  // Most significant byte first, as PNG stores integers: 96 gives 00 00 00 60 in hexadecimal.
  Out.append(char((Value >> 24) & 0xFF));
  Out.append(char((Value >> 16) & 0xFF));
  Out.append(char((Value >> 8) & 0xFF));
  Out.append(char(Value & 0xFF));
}

QByteArray chunk(const char* Kind, const QByteArray& Data) {
  QByteArray Body(Kind, 4);
  Body.append(Data);
  QByteArray Out;
  append_u32(Out, std::uint32_t(Data.size()));
  Out.append(Body);
  // The checksum covers the kind and the data but not the length, so it is taken over Body.
  append_u32(Out, std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(Body.constData()), uInt(Body.size()))));
  return Out;
}

// An RGBA PNG with no filter and no chunk beyond IHDR, one IDAT and IEND, compressed at level 9:
// the same pixels always give the same bytes.
QByteArray png(int Width, int Height, const std::function<Rgba(int, int)>& PixelAt) {
  QByteArray Rows;
  // One filter byte and four bytes a pixel: a row 96 wide takes 385 bytes, 64 rows take 24640.
  Rows.reserve(Height * (1 + Width * 4));
  for (int Y = 0; Y < Height; ++Y) {
    Rows.append(char(0));
    for (int X = 0; X < Width; ++X) {
      for (const std::uint8_t Channel : PixelAt(X, Y)) Rows.append(char(Channel));
    }
  }
  uLongf Size = compressBound(uLong(Rows.size()));
  QByteArray Packed(int(Size), Qt::Uninitialized);
  compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size, reinterpret_cast<const Bytef*>(Rows.constData()),
            uLong(Rows.size()), 9);
  // compressBound gave the worst case and compress2 set Size to the bytes written, so the unused
  // tail is cut before it can reach IDAT.
  Packed.resize(int(Size));
  QByteArray Header;
  append_u32(Header, std::uint32_t(Width));
  append_u32(Header, std::uint32_t(Height));
  // Eight bits a channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  Header.append(char(8));
  Header.append(char(6));
  Header.append(char(0));
  Header.append(char(0));
  Header.append(char(0));
  QByteArray File("\x89PNG\r\n\x1a\n", 8);
  File.append(chunk("IHDR", Header));
  File.append(chunk("IDAT", Packed));
  File.append(chunk("IEND", QByteArray()));
  return File;
}

// A two-pixel dashed border (6 on, 6 off) around a small sun and mountain.
Rgba frame_pixel(int X, int Y) {
  const bool IsEdgeRow = Y == 0 || Y == 1 || Y == FRAME_HEIGHT - 2 || Y == FRAME_HEIGHT - 1;
  const bool IsBorder = X == 0 || X == 1 || X == FRAME_WIDTH - 2 || X == FRAME_WIDTH - 1 || IsEdgeRow;
  // The top and bottom rows dash along X, the sides along Y: 0 to 5 is on, 6 to 11 off. A gap
  // falls through to the background colour.
  const bool IsDash = IsEdgeRow ? (X / 6) % 2 == 0 : (Y / 6) % 2 == 0;
  if (IsBorder && IsDash) return {176, 186, 197, 255};
  const int CX = FRAME_WIDTH / 2;
  const int CY = FRAME_HEIGHT / 2;
  const int SunX = X - (CX + 10);
  const int SunY = Y - (CY - 8);
  if (SunX * SunX + SunY * SunY <= 16) return {200, 208, 216, 255};
  const int Spread = X > CX ? X - CX : CX - X;
  // The mountain widens by a pixel on each side per row, from 2 at Y 28 to the cap of 14 at Y 40,
  // kept to Y 42.
  if (CY - 4 <= Y && Y <= CY + 10 && Spread <= (Y - (CY - 4)) + 2 && Spread <= 14) return {210, 216, 223, 255};
  return {244, 246, 248, 255};
}

QString data_uri(const QByteArray& Png) {
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png.toBase64());
}

// The frame picture as saved documents hold it. The writer above makes exactly these bytes; should
// a zlib release ever compress differently, the saved form still wins, since frames are found by
// exact comparison.
const char* const SAVED_FRAME_URI =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAGAAAABACAYAAADlNHIOAAABFklEQVR42u3cIQ7CQBAF0L3/adB4Ei"
    "RB1XEJQnCgMFASBO3+2T7x3ar/UtiZFNpuf3jM5Xq7z8b5/55vCgoB+HZAlsmrdwAAAADoCaCMvgEAAIAiAACQXgCuoeYAAAAAAF"
    "AKALsgMQcAGDXH0wSgV/HvAdCx/DQEAHZB65efgLCJOSD5CQAAYNu3oPIA5+nykUpzQGmAufJ/QbALWrj8agjl5oBfyq+G0EYsvx"
    "JCG7X8Kght5PIrILTRy09HiL2G/rP8RIToOWCJ8tMQYgGWLD8JIRJgjfJTEOIA1iw/AQFACsCWPvsTvwu8FwQAgCIAABC7IL8PEA"
    "AABAAA8V6QOUAAABAAAMQuyBwgawD4c+0+5wF0Pv8EQwXMXbyEbaMAAAAASUVORK5CYII=";

}  // namespace

const QString& frame_data_uri() {
  static const QString Uri = [] {
    const QString Made = data_uri(png(FRAME_WIDTH, FRAME_HEIGHT, frame_pixel));
    const QString Saved = QString::fromLatin1(SAVED_FRAME_URI);
    return Saved.isEmpty() || Made == Saved ? Made : Saved;
  }();
  return Uri;
}

const QString& blank_data_uri() {
  static const QString Uri = data_uri(png(2, 2, [](int, int) { return Rgba{255, 255, 255, 0}; }));
  return Uri;
}

QString frame_img_html(int WidthPx, int HeightPx, const QString& FrameId) {
  const int Width = std::max(60, std::min(620, WidthPx == 0 ? 240 : WidthPx));
  // Derived from the width already clamped: 0 by 0 gives 240 by 148, and 1000 by 0 gives 620 by
  // 384.
  const int Height = std::max(40, HeightPx == 0 ? static_cast<int>(Width * 0.62) : HeightPx);
  return QStringLiteral("<img src=\"") + frame_data_uri() + QStringLiteral("\" width=\"") + QString::number(Width) +
         QStringLiteral("\" height=\"") + QString::number(Height) + QStringLiteral("\" alt=\"qz-frame:") + FrameId +
         QStringLiteral("\" title=\"Image from the source removed \u2014 right-click to import an image\">");
}

bool is_frame_name(const QString& Name) { return Name == frame_data_uri(); }

QStringList frame_ids(const QString& Html) {
  static const QRegularExpression FrameAlt = regex::make(QStringLiteral("alt=\"qz-frame:([^\"]+)\""));
  QStringList Ids;
  for (auto It = FrameAlt.globalMatch(Html); It.hasNext();) Ids << It.next().captured(1);
  return Ids;
}

QString strip_editor_only_html(const QString& Html) {
  if (Html.isEmpty() || !Html.contains(frame_data_uri())) return Html;
  // The copy is needed because replace changes its string in place. Afterwards is_frame_name no
  // longer accepts these pictures, while frame_ids still finds them.
  return QString(Html).replace(frame_data_uri(), blank_data_uri());
}

}  // namespace qz::import_frames
