/*
 * Builds splitters whose handles are wide enough to grab but paint only a thin centred line, which
 * thickens and gains three grip dots while the handle is hovered or dragged. The splitter creates
 * the handles, and each handle keeps two flags that its mouse events set and clear. A change of
 * flag only requests a repaint; paintEvent then picks width, colour and grip from the flags.
 */
#include "widgets/hairline_splitter.h"

#include "core/guarded.h"
#include "core/theme.h"

#include <QColor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace qz {

namespace {

constexpr int HAIRLINE_WIDTH_PX = 1;
constexpr int ACTIVE_LINE_WIDTH_PX = 3;
constexpr int GRIP_DOT_COUNT = 3;
constexpr int GRIP_DOT_DIAMETER_PX = 3;
constexpr int GRIP_DOT_GAP_PX = 4;

// Read at every paint, so a handle follows the current table.
QColor token(const char* Name) { return QColor(theme::COLORS()[QString::fromLatin1(Name)]); }

}  // namespace

// Without a Parent the caller owns the splitter.
QSplitter* hairline_splitter::make_splitter(Qt::Orientation Orientation, QWidget* Parent) {
  return new HairlineSplitter(Orientation, Parent);
}

HairlineSplitter::HairlineSplitter(Qt::Orientation Orientation, QWidget* Parent) : QSplitter(Orientation, Parent) {
  setHandleWidth(hairline_splitter::SPLITTER_GRAB_WIDTH_PX);
}

// QSplitter calls this whenever it needs a handle, so overriding it is what puts the custom
// painting on each one.
QSplitterHandle* HairlineSplitter::createHandle() { return new HairlineSplitterHandle(orientation(), this); }

HairlineSplitterHandle::HairlineSplitterHandle(Qt::Orientation Orientation, QSplitter* Parent)
    : QSplitterHandle(Orientation, Parent) {
  setAttribute(Qt::WA_Hover);
  apply_cursor(Orientation);
}

void HairlineSplitterHandle::setOrientation(Qt::Orientation Orientation) {
  QSplitterHandle::setOrientation(Orientation);
  apply_cursor(Orientation);
}

// Two flags, because hover and drag overlap: releasing the button over the handle leaves it active
// through hover alone.
bool HairlineSplitterHandle::is_active() const { return is_hovered_ || is_pressed_; }

void HairlineSplitterHandle::apply_cursor(Qt::Orientation Orientation) {
  // The orientation is that of the panes: side by side, they are parted by an upright handle that
  // moves left and right.
  setCursor(Orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void HairlineSplitterHandle::enterEvent(QEnterEvent* Event) {
  guarded(QStringLiteral("splitter handle: hover"), [&] {
    is_hovered_ = true;
    update();
    QSplitterHandle::enterEvent(Event);
  });
}

void HairlineSplitterHandle::leaveEvent(QEvent* Event) {
  guarded(QStringLiteral("splitter handle: leave"), [&] {
    // A drag that carries the pointer off the handle keeps it active until the release.
    is_hovered_ = false;
    update();
    QSplitterHandle::leaveEvent(Event);
  });
}

void HairlineSplitterHandle::mousePressEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("splitter handle: press"), [&] {
    // Other buttons do not light the handle up, but still reach the base class below.
    if (Event->button() == Qt::LeftButton) {
      is_pressed_ = true;
      update();
    }
    QSplitterHandle::mousePressEvent(Event);
  });
}

void HairlineSplitterHandle::mouseReleaseEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("splitter handle: release"), [&] {
    if (is_pressed_) {
      is_pressed_ = false;
      update();
    }
    QSplitterHandle::mouseReleaseEvent(Event);
  });
}

void HairlineSplitterHandle::paintEvent(QPaintEvent* /*Event*/) {
  // The painter ends with this scope, also when a colour lookup throws inside the guard.
  QPainter Painter(this);
  guarded(QStringLiteral("painting a splitter handle"), [&] {
    // Needed for the round dots and for line edges that fall on half pixels.
    Painter.setRenderHint(QPainter::Antialiasing);
    // A pen would add an outline and make the line wider than LineWidth.
    Painter.setPen(Qt::NoPen);
    const bool IsHorizontal = orientation() == Qt::Horizontal;
    const bool IsActive = is_active();
    const int LineWidth = IsActive ? ACTIVE_LINE_WIDTH_PX : HAIRLINE_WIDTH_PX;
    Painter.setBrush(token(IsActive ? "accent" : "border"));
    const QRect Rect = rect();
    // Real division and no snapping: in an 8 px handle the resting line covers 3.5 to 4.5.
    if (IsHorizontal) {
      // An active line in an 8 px wide handle runs from 2.5 to 5.5.
      Painter.drawRect(QRectF((Rect.width() - LineWidth) / 2.0, 0, LineWidth, Rect.height()));
    } else {
      Painter.drawRect(QRectF(0, (Rect.height() - LineWidth) / 2.0, Rect.width(), LineWidth));
    }
    if (IsActive) paint_grip(Painter, IsHorizontal);
  });
}

void HairlineSplitterHandle::paint_grip(QPainter& Painter, bool IsHorizontal) const {
  // Three dots of 3 px and two gaps of 4 px give 17 px.
  constexpr int Span = GRIP_DOT_COUNT * GRIP_DOT_DIAMETER_PX + (GRIP_DOT_COUNT - 1) * GRIP_DOT_GAP_PX;
  constexpr double Radius = GRIP_DOT_DIAMETER_PX / 2.0;
  const QColor Accent = token("accent");
  const QColor Surface = token("surface");
  const int W = width();
  const int H = height();
  for (int Index = 0; Index < GRIP_DOT_COUNT; ++Index) {
    // Centres lie 1.5, 8.5 and 15.5 px into the span; along a 100 px handle the span starts at
    // 41.5, so they land on 43, 50 and 57.
    const double Offset = Index * (GRIP_DOT_DIAMETER_PX + GRIP_DOT_GAP_PX) + Radius;
    const QPointF Centre = IsHorizontal ? QPointF(W / 2.0, (H - Span) / 2.0 + Offset)
                                        : QPointF((W - Span) / 2.0 + Offset, H / 2.0);
    // An accent ring 5 px across around a 2 px surface-coloured centre.
    Painter.setBrush(Accent);
    // The larger disc goes first, as the smaller one painted over it leaves the ring.
    Painter.drawEllipse(Centre, Radius + 1, Radius + 1);
    Painter.setBrush(Surface);
    Painter.drawEllipse(Centre, Radius - 0.5, Radius - 0.5);
  }
}

}  // namespace qz
