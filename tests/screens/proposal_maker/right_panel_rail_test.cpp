/*
 * Checks the narrow strip of tabs that stands in for a collapsed side panel, and the event filter
 * that turns double clicks and long drags on a splitter handle into signals. Mouse and key events
 * are built by hand and sent straight to the widget, and the signals are connected directly, so
 * each result can be read as soon as the event has been sent. The rail tests cover labels, clicks
 * and fitting into a short height; the gesture tests use a small window with a real splitter.
 */
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace qz {
namespace {

namespace rpr = right_panel_rail;

// What a rail says to assistive tools until it is given its first labels.
const QString FIXED_DESCRIPTION = "Sections, Donor Reqs, Budget and Answers. Choose one to reopen the panel.";

TEST(RightPanelRailTest, ANewRailIsNarrowNamedAndEmptyAndPacksTabsAtTheTop) {
  RightPanelRail Rail;
  EXPECT_EQ(Rail.width(), proposal_maker_screen::RAIL_WIDTH_PX);
  EXPECT_EQ(Rail.maximumWidth(), 28);
  EXPECT_EQ(Rail.count(), 0);
  EXPECT_EQ(Rail.shape(), QTabBar::RoundedEast);
  EXPECT_EQ(Rail.accessibleName(), "Collapsed panel rail");
  EXPECT_EQ(Rail.accessibleDescription(), FIXED_DESCRIPTION);
  // Left alignment on a vertical bar packs the tabs at the top. The loop below makes sure that
  // other hints still come from the application's style.
  EXPECT_EQ(Rail.style()->styleHint(QStyle::SH_TabBar_Alignment, nullptr, &Rail), int(Qt::AlignLeft));
  for (const QStyle::StyleHint Hint : {QStyle::SH_TabBar_ElideMode, QStyle::SH_TabBar_PreferNoArrows,
                                       QStyle::SH_ToolTip_WakeUpDelay, QStyle::SH_Widget_ShareActivation})
    EXPECT_EQ(Rail.style()->styleHint(Hint, nullptr, &Rail), QApplication::style()->styleHint(Hint, nullptr, &Rail));
}

// Tabs are relabelled in place (so the current tab survives), trimmed from the end and
// appended; what is shown is verbatim while the accessible text is cleaned.
TEST(RightPanelRailTest, SetLabelsRelabelsTrimsAndAppends) {
  RightPanelRail Rail;
  Rail.set_labels({"Sections", "Donor Reqs (5/7)", "Budget ⚠", "Answers"});
  ASSERT_EQ(Rail.count(), 4);
  // Selects Budget, so that the next call can show that the selection survives relabelling.
  Rail.setCurrentIndex(2);
  EXPECT_EQ(Rail.accessibleDescription(), "Choose Sections, Donor Reqs (5/7), Budget ⚠, Answers to reopen the panel.");

  // Three labels for four tabs: the first three are renamed in place and the fourth is removed, so
  // index 2 stays current.
  Rail.set_labels({"&Sections", "⚡ Donor Reqs (7/7)", "Budget"});
  ASSERT_EQ(Rail.count(), 3);
  EXPECT_EQ(Rail.currentIndex(), 2);
  // The ampersand stays in the tab text, but the description and the tab data leave out both it
  // and the leading symbol.
  EXPECT_EQ(Rail.tabText(0), "&Sections");
  EXPECT_EQ(Rail.tabToolTip(1), "⚡ Donor Reqs (7/7)");
  EXPECT_EQ(Rail.tabData(1).toString(), "Donor Reqs (7/7)");
  EXPECT_EQ(Rail.accessibleDescription(), "Choose Sections, Donor Reqs (7/7), Budget to reopen the panel.");

  Rail.set_labels({"A", "B", "C", "D", "E"});
  EXPECT_EQ(Rail.count(), 5);
  EXPECT_EQ(Rail.tabText(4), "E");

  // Removing all tabs keeps the description of the last labels and doesn't return to the fixed
  // one.
  Rail.set_labels({});
  EXPECT_EQ(Rail.count(), 0);
  EXPECT_EQ(Rail.accessibleDescription(), "Choose A, B, C, D, E to reopen the panel.");
}

TEST(RightPanelRailTest, ClicksReportTheTabUnderThePointerAndKeysReportNothing) {
  RightPanelRail Rail;
  Rail.set_labels({"Sections", "Donor Reqs", "Budget", "Answers"});
  // Much taller than four tabs need, which leaves free space below them for the second press.
  Rail.resize(proposal_maker_screen::RAIL_WIDTH_PX, 900);
  Rail.show();
  std::vector<int> Activated;
  qz::connect(&Rail, &RightPanelRail::TabActivated, &Rail, [&](int Index) { Activated.push_back(Index); }, Qt::DirectConnection);
  const QPoint OnBudget = Rail.tabRect(2).center();
  QMouseEvent Press(QEvent::MouseButtonPress, OnBudget, Rail.mapToGlobal(OnBudget), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&Rail, &Press);
  EXPECT_EQ(Activated, std::vector<int>{2});
  EXPECT_EQ(Rail.currentIndex(), 2);

  // 40 px under the last tab; the assertion after it makes sure the point is still inside the
  // rail. Such a press is reported as -1.
  const QPoint Below(10, Rail.tabRect(3).bottom() + 40);
  ASSERT_LT(Below.y(), Rail.height());
  QMouseEvent PressBelow(QEvent::MouseButtonPress, Below, Rail.mapToGlobal(Below), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
  QApplication::sendEvent(&Rail, &PressBelow);
  EXPECT_EQ(Activated, (std::vector<int>{2, -1}));

  // The arrow key moves the current tab from 2 to 3, so a change of tab alone must not count as an
  // activation.
  QKeyEvent Down(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(&Rail, &Down);
  EXPECT_EQ(Rail.currentIndex(), 3);
  EXPECT_EQ(Activated.size(), 2U);
}

// A rail shorter than its tabs (a short window, a long state label) gives up the room around the
// labels first: every name, the last one too, reads whole inside the rail and none scrolls away.
// Tall enough, every label keeps its room.
TEST(RightPanelRailTest, AShortRailKeepsEveryNameWholeInsideIt) {
  RightPanelRail Rail;
  Rail.set_labels({"Sections", "Donor Reqs (12/14)", "Budget ⚠", "Answers"});
  // Settles the style and font first, because the size hint below is measured from them.
  Rail.ensurePolished();
  const int Tall = Rail.sizeHint().height();
  // The room one tab can give up, counted at both of its ends.
  const int Room = 2 * (rpr::RAIL_TAB_END_ROOM_PX - rpr::RAIL_TAB_END_PADDING_PX);
  const auto label_length = [&Rail](int I) {
    // The width of the text plus the tab's bold reserve, which has to fit as well.
    return Rail.fontMetrics().horizontalAdvance(Rail.tabText(I)) + Rail.bold_reserve(I);
  };
  // From ample height down to 1 px above the point where all four tabs have given up their room.
  // With a Tall of 400 and a Room of 10 the heights would be 500, 400, 390 and 361.
  for (const int Height : {Tall + 100, Tall, Tall - Room, Tall - 4 * Room + 1}) {
    SCOPED_TRACE(Height);
    Rail.resize(proposal_maker_screen::RAIL_WIDTH_PX, Height);
    Rail.show();
    QApplication::processEvents();
    // QTabBar shows its scroll buttons when the tabs don't fit, so a visible one means a name was
    // pushed out.
    for (QToolButton* Scroll : Rail.findChildren<QToolButton*>()) EXPECT_FALSE(Scroll->isVisible());
    for (int I = 0; I < Rail.count(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_GE(Rail.tabRect(I).top(), 0);
      // QRect::bottom() is the last pixel inside, hence Height - 1.
      EXPECT_LE(Rail.tabRect(I).bottom(), Height - 1);
      EXPECT_GE(Rail.tabRect(I).height(), label_length(I) + 2 * rpr::RAIL_TAB_END_PADDING_PX);
      if (Height >= Tall) {
        EXPECT_GE(Rail.tabRect(I).height(), label_length(I) + 2 * rpr::RAIL_TAB_END_ROOM_PX);
      }
    }
  }
}

// An editor beside a panel held at its floor, as the screen builds them.
struct SplitterFixture {
  QWidget Window;
  QSplitter* Splitter = nullptr;
  SplitterFixture() {
    auto* Layout = new QHBoxLayout(&Window);
    Splitter = new QSplitter(Qt::Horizontal);
    Layout->addWidget(Splitter);
    auto* Editor = new QWidget();
    auto* Panel = new QWidget();
    Panel->setMinimumWidth(300);
    Splitter->addWidget(Editor);
    Splitter->addWidget(Panel);
    // Together with the minimum width of 300 this stops the handle where the panel can't shrink
    // further, while the pointer can go on.
    Splitter->setChildrenCollapsible(false);
    Window.resize(1000, 400);
    Window.show();
    Splitter->setSizes({600, 400});
  }
  // Handle 0 of a QSplitter stays hidden; handle 1 lies between the editor and the panel.
  QSplitterHandle* handle() const { return Splitter->handle(1); }
  // Read afresh for each event, since a drag may have moved the handle.
  int left_x() const { return handle()->mapToGlobal(QPoint(0, 0)).x(); }
  // Takes a global x and derives the local position from it. Buttons is the state held during the
  // event, so a release or a hover passes NoButton.
  void send(QEvent::Type Type, int GlobalX, Qt::MouseButtons Buttons = Qt::LeftButton) {
    const QPoint Global(GlobalX, handle()->mapToGlobal(QPoint(0, 5)).y());
    QMouseEvent Event(Type, handle()->mapFromGlobal(Global), Global,
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(handle(), &Event);
  }
};

// Filters run newest first, so one installed before the gestures stands for the handle itself.
struct DoubleClickCounter : QObject {
  int Count = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonDblClick) ++Count;
    // Only counts and lets the event through, so it doesn't change what the handle does.
    return false;
  }
};

TEST(SplitterHandleGesturesTest, DoubleClickIsReportedAndConsumed) {
  SplitterFixture F;
  DoubleClickCounter Behind;
  F.handle()->installEventFilter(&Behind);
  // Has the window as parent but lives on the stack. It must be declared after the fixture, so
  // that it is destroyed first and the window doesn't delete it a second time.
  SplitterHandleGestures Gestures(F.handle(), 0, std::nullopt, &F.Window);
  int Double = 0;
  qz::connect(&Gestures, &SplitterHandleGestures::DoubleClicked, &Gestures, [&] { ++Double; }, Qt::DirectConnection);
  const QPoint Local(1, 5);
  QMouseEvent Event(QEvent::MouseButtonDblClick, Local, F.handle()->mapToGlobal(Local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(F.handle(), &Event);
  EXPECT_EQ(Double, 1);
  // Zero shows that the event was consumed before it got past the gestures.
  EXPECT_EQ(Behind.Count, 0);
  F.handle()->removeEventFilter(&Behind);
}

// The pointer, not the pinned panel, is measured: 79 px past the handle emits nothing, 80 px
// emits once per press, and moves without a press or towards the editor never emit.
TEST(SplitterHandleGesturesTest, DragPastThePinnedHandleFiresOncePerPress) {
  SplitterFixture F;
  SplitterHandleGestures Gestures(F.handle(), 0, std::nullopt, &F.Window);
  int Dragged = 0;
  qz::connect(&Gestures, &SplitterHandleGestures::DraggedPastThreshold, &Gestures, [&] { ++Dragged; }, Qt::DirectConnection);

  F.send(QEvent::MouseMove, F.left_x() + 200, Qt::NoButton);
  EXPECT_EQ(Dragged, 0);

  // One press covers the moves up to the release: 79 px is one short of the limit, 80 fires, and
  // 200 must not fire again.
  F.send(QEvent::MouseButtonPress, F.left_x() + 2);
  F.send(QEvent::MouseMove, F.left_x() - 150);
  F.send(QEvent::MouseMove, F.left_x() + 79);
  EXPECT_EQ(Dragged, 0);
  F.send(QEvent::MouseMove, F.left_x() + 80);
  EXPECT_EQ(Dragged, 1);
  F.send(QEvent::MouseMove, F.left_x() + 200);
  EXPECT_EQ(Dragged, 1);
  F.send(QEvent::MouseButtonRelease, F.left_x() + 200, Qt::NoButton);

  // A release without a drag ends the press, so the move after it is ignored.
  F.send(QEvent::MouseButtonPress, F.left_x() + 2);
  F.send(QEvent::MouseButtonRelease, F.left_x() + 2, Qt::NoButton);
  F.send(QEvent::MouseMove, F.left_x() + 200, Qt::NoButton);
  EXPECT_EQ(Dragged, 1);

  // A new press arms the signal again, and 120 px is beyond the limit of 80.
  F.send(QEvent::MouseButtonPress, F.left_x() + 2);
  F.send(QEvent::MouseMove, F.left_x() + 120);
  EXPECT_EQ(Dragged, 2);
}

TEST(SplitterHandleGesturesTest, OvershootFromThresholdOrDefault) {
  SplitterFixture F;
  struct Case {
    int Minimum;
    std::optional<int> Threshold;
    int Overshoot;
    int Expected;
  };
  // With a minimum and a threshold the distance is their difference, 420 - 200 = 220, and at least
  // 1, as 420 - 500 shows. Without a minimum or without a threshold the overshoot passed in is
  // used, again raised to at least 1.
  const std::vector<Case> Cases{
      {420, 200, rpr::RAIL_SNAP_OVERSHOOT_PX, 220},
      {420, 500, rpr::RAIL_SNAP_OVERSHOOT_PX, 1},
      {0, 200, rpr::RAIL_SNAP_OVERSHOOT_PX, 80},
      {420, std::nullopt, 0, 1},
      {0, std::nullopt, -5, 1},
  };
  for (const Case& C : Cases) {
    SplitterHandleGestures Gestures(F.handle(), C.Minimum, C.Threshold, &F.Window, C.Overshoot);
    EXPECT_EQ(Gestures.overshoot_px(), C.Expected) << C.Minimum;
  }
}

TEST(SplitterHandleGesturesTest, AFilterWithoutParentGoesWithItsHandle) {
  auto F = std::make_unique<SplitterFixture>();
  // Given no parent, the filter becomes a child of the handle, which then owns it.
  QPointer<SplitterHandleGestures> Gestures = new SplitterHandleGestures(F->handle());
  EXPECT_EQ(Gestures->parent(), F->handle());
  // Destroying the window takes the splitter, its handle and the filter along; the QPointer turns
  // null when that happens.
  F.reset();
  EXPECT_TRUE(Gestures.isNull());
}

}  // namespace
}  // namespace qz
