#pragma once

// Pixel checks shared by the tests of painted icons.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdlib>

namespace qz::test {

// The pixmap an icon holds for Mode and State, fetched at its own device size and ratio 1 so
// that QIcon hands back the stored pixels unscaled.
inline QImage icon_image(const QIcon& Icon, int SidePx, QIcon::Mode Mode = QIcon::Normal,
                         QIcon::State State = QIcon::Off) {
  return Icon.pixmap(QSize(SidePx, SidePx), 1.0, Mode, State).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Number of pixels carrying any ink.
inline int ink_count(const QImage& Image) {
  int Count = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) Count += qAlpha(Image.pixel(X, Y)) > 0 ? 1 : 0;
  return Count;
}

// True when the image has ink and every pixel at least half covered is Colour (antialiased
// pixels may drift by a unit or two per channel once their alpha is divided out).
inline bool painted_in(const QImage& Image, const QColor& Colour) {
  const QImage Argb = Image.convertToFormat(QImage::Format_ARGB32);
  bool Any = false;
  for (int Y = 0; Y < Argb.height(); ++Y) {
    for (int X = 0; X < Argb.width(); ++X) {
      const QRgb P = Argb.pixel(X, Y);
      if (qAlpha(P) < 128) continue;
      Any = true;
      if (std::abs(qRed(P) - Colour.red()) > 3 || std::abs(qGreen(P) - Colour.green()) > 3 ||
          std::abs(qBlue(P) - Colour.blue()) > 3)
        return false;
    }
  }
  return Any;
}

}  // namespace qz::test
