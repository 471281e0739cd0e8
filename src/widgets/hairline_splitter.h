#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class QEnterEvent;
class QEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;

// A splitter whose handles read as a 1 px hairline but are 8 px wide to grab. Setting a plain
// splitter's handle width to 1 px would give the same look with a single-pixel grab zone; this
// keeps the hit area and the painted line apart. While the pointer is on a handle, or it is
// being dragged, the line thickens in the accent colour and shows a grip of three rings.

namespace qz::hairline_splitter {

// Width of every handle across the split: the grab zone.
inline constexpr int SPLITTER_GRAB_WIDTH_PX = 8;

// The one way screens create a splitter.
QSplitter* make_splitter(Qt::Orientation Orientation = Qt::Horizontal, QWidget* Parent = nullptr);

}  // namespace qz::hairline_splitter

namespace qz {

class HairlineSplitter : public QSplitter {
  Q_OBJECT

 public:
  explicit HairlineSplitter(Qt::Orientation Orientation = Qt::Horizontal, QWidget* Parent = nullptr);

 protected:
  QSplitterHandle* createHandle() override;
};

// Every handler passes its event on to QSplitterHandle after its own bookkeeping, so Qt's own
// dragging of the split (and event filters that screens install) see the events unchanged.
class HairlineSplitterHandle : public QSplitterHandle {
  Q_OBJECT

 public:
  HairlineSplitterHandle(Qt::Orientation Orientation, QSplitter* Parent);

  // QSplitterHandle::setOrientation, then the matching split cursor.
  void setOrientation(Qt::Orientation Orientation);
  // Hovered or pressed.
  bool is_active() const;

 protected:
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  void apply_cursor(Qt::Orientation Orientation);
  void paint_grip(QPainter& Painter, bool IsHorizontal) const;

  bool is_hovered_ = false;
  bool is_pressed_ = false;
};

}  // namespace qz
