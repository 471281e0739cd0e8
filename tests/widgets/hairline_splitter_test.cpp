/*
 * Checks a splitter's handles from three sides: their type, width and cursor, the shapes they
 * paint at rest and while active, and the events that switch the active state. Events are built by
 * hand and sent straight to the handle, so no real pointer is needed. Painting is captured as a
 * list of shapes and compared in drawing order with an expected list. The splitter has to be shown
 * and laid out first, because the expected coordinates depend on the handle's final size.
 */
#include "widgets/hairline_splitter.h"

#include "widgets/paint_recorder.h"
#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <vector>

namespace qz {
namespace {

using test::PaintedShape;

const QColor BORDER("#e5e5e5");
const QColor ACCENT("#155dfc");
const QColor SURFACE("#ffffff");

void send_enter(QWidget* W) {
  QEnterEvent Event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  // sendEvent delivers before it returns, so the event can live on the stack and the handle's
  // state can be checked straight afterwards.
  QCoreApplication::sendEvent(W, &Event);
}
void send_leave(QWidget* W) {
  QEvent Event(QEvent::Leave);
  QCoreApplication::sendEvent(W, &Event);
}
void send_button(QWidget* W, QEvent::Type Type, Qt::MouseButton Button) {
  // Qt reports the buttons held after the event: the button itself on a press, none on a release.
  const Qt::MouseButtons Held = Type == QEvent::MouseButtonPress ? Qt::MouseButtons(Button) : Qt::NoButton;
  QMouseEvent Event(Type, QPointF(2, 2), QPointF(2, 2), QPointF(2, 2), Button, Held, Qt::NoModifier);
  QCoreApplication::sendEvent(W, &Event);
}

// A shown splitter of two panes: a horizontal one 300 px high, a vertical one 400 px wide.
struct ShownSplitter {
  explicit ShownSplitter(Qt::Orientation Orientation) : Splitter(hairline_splitter::make_splitter(Orientation)) {
    // The splitter takes ownership of both panes.
    Splitter->addWidget(new QWidget());
    Splitter->addWidget(new QWidget());
    Splitter->resize(Orientation == Qt::Horizontal ? QSize(300, 300) : QSize(400, 300));
    Splitter->show();
    // Lets the layout settle, so that the handle has its real size before a test paints it.
    QCoreApplication::processEvents();
  }
  // Handle 0 is the one Qt keeps hidden; handle 1 sits between the two panes. The result is null
  // if the handle has another type.
  HairlineSplitterHandle* handle() const { return dynamic_cast<HairlineSplitterHandle*>(Splitter->handle(1)); }
  std::unique_ptr<QSplitter> Splitter;
};

TEST(HairlineSplitter, EveryHandleIsAnEightPixelHairlineHandle) {
  std::unique_ptr<QSplitter> Splitter(hairline_splitter::make_splitter(Qt::Horizontal));
  EXPECT_NE(dynamic_cast<HairlineSplitter*>(Splitter.get()), nullptr);
  EXPECT_EQ(Splitter->handleWidth(), 8);
  EXPECT_EQ(Splitter->orientation(), Qt::Horizontal);
  Splitter->addWidget(new QWidget());
  Splitter->addWidget(new QWidget());
  for (int Index : {0, 1}) {
    auto* Handle = dynamic_cast<HairlineSplitterHandle*>(Splitter->handle(Index));
    ASSERT_NE(Handle, nullptr);
    EXPECT_EQ(Handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_TRUE(Handle->testAttribute(Qt::WA_Hover));
    EXPECT_FALSE(Handle->is_active());
  }

  // The splitter is the parent of this stack object. Being declared later, the handle is destroyed
  // first and leaves the parent's child list, so it is not deleted twice.
  HairlineSplitterHandle Vertical(Qt::Vertical, Splitter.get());
  EXPECT_EQ(Vertical.cursor().shape(), Qt::SplitVCursor);
  Vertical.setOrientation(Qt::Horizontal);
  EXPECT_EQ(Vertical.cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(Vertical.orientation(), Qt::Horizontal);
}

TEST(HairlineSplitter, PaintsALineAndWhileActiveAGrip) {
  struct Case {
    const char* Name;
    Qt::Orientation Orientation;
    QSize Size;
    bool IsActive;
    std::vector<PaintedShape> Expected;
  };
  auto Rect = [](QRectF Box, QColor Color) { return PaintedShape{PaintedShape::Rect, Box, {}, {}, Color}; };
  // One grip dot: an accent disc of radius 2.5 under a surface disc of radius 1.
  auto Dot = [](QPointF Centre, std::vector<PaintedShape>& Out) {
    // For a centre of (4, 143) the accent box starts at (1.5, 140.5) and is 5 px wide and high;
    // the surface disc is pushed second because it is painted on top.
    Out.push_back({PaintedShape::Ellipse, QRectF(Centre - QPointF(2.5, 2.5), QSizeF(5, 5)), {}, {}, ACCENT});
    Out.push_back({PaintedShape::Ellipse, QRectF(Centre - QPointF(1, 1), QSizeF(2, 2)), {}, {}, SURFACE});
  };
  // The line is centred across the 8 px handle: (8 - 1) / 2 = 3.5 at rest and (8 - 3) / 2 = 2.5
  // while active.
  std::vector<Case> Cases{
      {"horizontal at rest", Qt::Horizontal, {8, 300}, false, {Rect({3.5, 0, 1, 300}, BORDER)}},
      {"horizontal hovered", Qt::Horizontal, {8, 300}, true, {Rect({2.5, 0, 3, 300}, ACCENT)}},
      {"vertical at rest", Qt::Vertical, {400, 8}, false, {Rect({0, 3.5, 400, 1}, BORDER)}},
      {"vertical hovered", Qt::Vertical, {400, 8}, true, {Rect({0, 2.5, 400, 3}, ACCENT)}},
  };
  // The dots lie 7 px apart around the middle of the handle, 300 / 2 = 150 here and 400 / 2 = 200
  // below. They follow the line, so an active handle paints 1 + 3 * 2 = 7 shapes.
  for (const QPointF& C : {QPointF(4, 143), QPointF(4, 150), QPointF(4, 157)}) Dot(C, Cases[1].Expected);
  for (const QPointF& C : {QPointF(193, 4), QPointF(200, 4), QPointF(207, 4)}) Dot(C, Cases[3].Expected);

  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ShownSplitter S(C.Orientation);
    HairlineSplitterHandle* Handle = S.handle();
    ASSERT_EQ(Handle->size(), C.Size);
    if (C.IsActive) send_enter(Handle);
    const std::vector<PaintedShape> Painted = test::record_painting(*Handle);
    // Fatal on purpose, since the loop below uses one index for both lists.
    ASSERT_EQ(Painted.size(), C.Expected.size());
    for (size_t I = 0; I < Painted.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Painted[I].Shape, C.Expected[I].Shape);
      EXPECT_EQ(Painted[I].Box, C.Expected[I].Box);
      EXPECT_EQ(Painted[I].Color, C.Expected[I].Color);
    }
  }

  // The orientation is read at every paint.
  ShownSplitter S(Qt::Vertical);
  S.handle()->setOrientation(Qt::Horizontal);
  const std::vector<PaintedShape> Painted = test::record_painting(*S.handle());
  ASSERT_EQ(Painted.size(), 1u);
  // The handle keeps its 400 by 8 size, so the upright line lands at (400 - 1) / 2 = 199.5 and is
  // 8 px high.
  EXPECT_EQ(Painted[0].Box, QRectF(199.5, 0, 1, 8));
}

TEST(HairlineSplitter, HoverAndLeftPressMakeTheHandleActive) {
  ShownSplitter S(Qt::Horizontal);
  HairlineSplitterHandle& Handle = *S.handle();
  struct Step {
    const char* Name;
    std::function<void()> Act;
    bool IsActive;
  };
  // The steps run in order, each from the state the last one left. A right press does not hold the
  // handle active, so leaving ends it; after a left press it stays active off the handle until a
  // button, here even the right one, is released.
  const std::vector<Step> Steps{
      {"enter", [&] { send_enter(&Handle); }, true},
      {"right press", [&] { send_button(&Handle, QEvent::MouseButtonPress, Qt::RightButton); }, true},
      {"leave after right press", [&] { send_leave(&Handle); }, false},
      {"enter again", [&] { send_enter(&Handle); }, true},
      {"left press", [&] { send_button(&Handle, QEvent::MouseButtonPress, Qt::LeftButton); }, true},
      {"dragged off", [&] { send_leave(&Handle); }, true},
      {"any release", [&] { send_button(&Handle, QEvent::MouseButtonRelease, Qt::RightButton); }, false},
  };
  for (const Step& S : Steps) {
    S.Act();
    EXPECT_EQ(Handle.is_active(), S.IsActive) << S.Name;
  }
}

}  // namespace
}  // namespace qz
