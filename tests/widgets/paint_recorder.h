#pragma once

// A paint device that records what a widget paints (filled rectangles, ellipses, lines and text,
// each with the brush or pen colour in effect), so painting can be checked shape by shape instead of
// pixel by pixel through antialiasing.

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <memory>
#include <vector>

namespace qz::test {

struct PaintedShape {
  enum Kind { Rect, Ellipse, Text, Line } Shape;
  QRectF Box;     // rectangles and ellipses; a line from Box.topLeft() to Box.bottomRight()
  QPointF Origin; // text baseline origin
  QString String; // text
  QColor Color;   // the brush for shapes, the pen for text and lines
};

class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& State) override {
    if (State.state() & QPaintEngine::DirtyBrush) Brush = State.brush().color();
    if (State.state() & QPaintEngine::DirtyPen) Pen = State.pen().color();
  }
  void drawRects(const QRectF* Rects, int Count) override {
    for (int I = 0; I < Count; ++I) Shapes.push_back({PaintedShape::Rect, Rects[I], {}, {}, Brush});
  }
  void drawRects(const QRect* Rects, int Count) override {
    for (int I = 0; I < Count; ++I) Shapes.push_back({PaintedShape::Rect, QRectF(Rects[I]), {}, {}, Brush});
  }
  void drawLines(const QLineF* Lines, int Count) override {
    for (int I = 0; I < Count; ++I) Shapes.push_back({PaintedShape::Line, QRectF(Lines[I].p1(), Lines[I].p2()), {}, {}, Pen});
  }
  void drawLines(const QLine* Lines, int Count) override {
    for (int I = 0; I < Count; ++I) {
      Shapes.push_back({PaintedShape::Line, QRectF(QPointF(Lines[I].p1()), QPointF(Lines[I].p2())), {}, {}, Pen});
    }
  }
  void drawEllipse(const QRectF& Box) override { Shapes.push_back({PaintedShape::Ellipse, Box, {}, {}, Brush}); }
  void drawTextItem(const QPointF& Origin, const QTextItem& Item) override {
    Shapes.push_back({PaintedShape::Text, {}, Origin, Item.text(), Pen});
    TextFonts.push_back(Item.font());
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  Type type() const override { return QPaintEngine::User; }

  QColor Brush;
  QColor Pen;
  std::vector<PaintedShape> Shapes;
  std::vector<QFont> TextFonts;  // the font of each text shape, in order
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

// What Widget paints of itself (no window background, no children).
inline std::vector<PaintedShape> record_painting(QWidget& Widget, QString* Text = nullptr) {
  RecordingDevice Device(Widget.width(), Widget.height());
  Widget.render(&Device, QPoint(), QRegion(), QWidget::RenderFlags());
  if (Text != nullptr) *Text = Device.text();
  return Device.shapes();
}

}  // namespace qz::test
