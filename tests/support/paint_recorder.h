#pragma once

// A paint device that records what is painted on it (filled rectangles, ellipses, lines, paths,
// images and text, each with the pen, brush and font in effect), so painting can be checked
// shape by shape instead of pixel by pixel through antialiasing. Coordinates are those the
// painter was given, before its transform.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextItem>

#include <vector>

namespace qz::test {

struct PaintedShape {
  enum Kind { Rect, Ellipse, Text, Line, Path, Image } Shape;
  QRectF Box;      // rectangles, ellipses, images and the bounds of a path; a line from Box.topLeft() to Box.bottomRight()
  QPointF Origin;  // text baseline origin
  QString String;  // text
  QColor Color;    // the brush for shapes, the pen for text and lines
  QPen Pen{};      // the pen in effect
  QBrush Brush{};  // the brush in effect
  QPainterPath Outline{};  // paths (rounded rectangles, pies and fills of paths are paths)
  QFont Font{};    // text
};

class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& State) override {
    if (State.state() & QPaintEngine::DirtyBrush) {
      BrushInUse = State.brush();
      Brush = BrushInUse.color();
    }
    if (State.state() & QPaintEngine::DirtyPen) {
      PenInUse = State.pen();
      Pen = PenInUse.color();
    }
  }
  void drawRects(const QRectF* Rects, int Count) override {
    for (int I = 0; I < Count; ++I) add({PaintedShape::Rect, Rects[I], {}, {}, Brush});
  }
  void drawRects(const QRect* Rects, int Count) override {
    for (int I = 0; I < Count; ++I) add({PaintedShape::Rect, QRectF(Rects[I]), {}, {}, Brush});
  }
  void drawLines(const QLineF* Lines, int Count) override {
    for (int I = 0; I < Count; ++I) add({PaintedShape::Line, QRectF(Lines[I].p1(), Lines[I].p2()), {}, {}, Pen});
  }
  void drawLines(const QLine* Lines, int Count) override {
    for (int I = 0; I < Count; ++I) {
      add({PaintedShape::Line, QRectF(QPointF(Lines[I].p1()), QPointF(Lines[I].p2())), {}, {}, Pen});
    }
  }
  void drawEllipse(const QRectF& Box) override { add({PaintedShape::Ellipse, Box, {}, {}, Brush}); }
  void drawPath(const QPainterPath& Outline) override {
    PaintedShape S{PaintedShape::Path, Outline.boundingRect(), {}, {}, Brush};
    S.Outline = Outline;
    add(S);
  }
  void drawTextItem(const QPointF& Origin, const QTextItem& Item) override {
    PaintedShape S{PaintedShape::Text, {}, Origin, Item.text(), Pen};
    S.Font = Item.font();
    add(S);
    TextFonts.push_back(Item.font());
  }
  void drawImage(const QRectF& Box, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    add({PaintedShape::Image, Box, {}, {}, Brush});
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  Type type() const override { return QPaintEngine::User; }

  QColor Brush;
  QColor Pen;
  QBrush BrushInUse;
  QPen PenInUse;
  std::vector<PaintedShape> Shapes;
  std::vector<QFont> TextFonts;  // the font of each text shape, in order

 private:
  void add(PaintedShape S) {
    S.Pen = PenInUse;
    S.Brush = BrushInUse;
    Shapes.push_back(std::move(S));
  }
};

class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice(int Width, int Height) : Width_(Width), Height_(Height) {}
  ~RecordingDevice() override = default;
  QPaintEngine* paintEngine() const override { return &Engine_; }
  const std::vector<PaintedShape>& shapes() const { return Engine_.Shapes; }
  const std::vector<QFont>& text_fonts() const { return Engine_.TextFonts; }
  // All text painted, in order.
  QString text() const {
    QString All;
    for (const PaintedShape& S : Engine_.Shapes) {
      if (S.Shape == PaintedShape::Text) All += S.String;
    }
    return All;
  }

 protected:
  int metric(PaintDeviceMetric Metric) const override {
    switch (Metric) {
      case PdmWidth: return Width_;
      case PdmHeight: return Height_;
      case PdmWidthMM: return Width_ * 254 / 960;
      case PdmHeightMM: return Height_ * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int Width_;
  int Height_;
  mutable RecordingEngine Engine_;
};

}  // namespace qz::test
