/*
 * Checks how the flow layout measures and places items in wrapping rows, and how toolbar groups
 * hide their separator at the start of a row. The layout tests use Bar, which calls setGeometry
 * itself and needs no event loop. The bar tests use GroupBar, a shown window where Qt runs the
 * layout, so settle() must run after each change before geometry is read. Expected numbers rest on
 * the default margins, 8 px left and right and 4 px top and bottom, and on default gaps of 4 px
 * between items and between rows.
 */
#include "widgets/flow_layout.h"

#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace qz {
namespace {

using widgets::FlowLayout;

// A fixed size makes the widget's size independent of font and style, so the tests can compare
// exact pixels.
QWidget* fixed(int Width, int Height) {
  auto* Widget = new QWidget();
  Widget->setFixedSize(Width, Height);
  return Widget;
}

// A bar widget carrying a flow layout; items are added by the test. Never shown: placing is
// driven through setGeometry directly.
struct Bar {
  // The layout is built on Host.get(), so Host has to stay declared before Layout: members are
  // initialised in declaration order.
  explicit Bar(const QMargins& Margins = widgets::DEFAULT_BAR_MARGINS, int ItemSpacing = widgets::DEFAULT_ITEM_SPACING,
               int RowSpacing = widgets::DEFAULT_ROW_SPACING, bool IsLastRight = false)
      : Host(std::make_unique<QWidget>()), Layout(new FlowLayout(Host.get(), Margins, ItemSpacing, RowSpacing, IsLastRight)) {}
  QWidget* add(int Width, int Height) {
    QWidget* Widget = fixed(Width, Height);
    Layout->addWidget(Widget);
    return Widget;
  }
  // The height of 200 is more than the rows in these tests need; only the width decides where they
  // wrap.
  void place(int Width) { Layout->setGeometry(QRect(0, 0, Width, 200)); }

  std::unique_ptr<QWidget> Host;
  // Not owned here: a layout installed on a widget is deleted with that widget, so it goes when
  // Host does.
  FlowLayout* Layout;
};

TEST(FlowLayout, InstallsItselfAndSizesFollowTheItems) {
  Bar Empty;
  EXPECT_EQ(Empty.Host->layout(), Empty.Layout);
  // With no items only the margins remain: 8 + 8 wide and 4 + 4 high, whatever width is asked for.
  EXPECT_EQ(Empty.Layout->sizeHint(), QSize(16, 8));
  EXPECT_EQ(Empty.Layout->minimumSize(), QSize(16, 8));
  EXPECT_EQ(Empty.Layout->heightForWidth(500), 8);
  EXPECT_EQ(Empty.Layout->expandingDirections(), Qt::Orientations());
  EXPECT_TRUE(Empty.Layout->hasHeightForWidth());

  Bar Three;
  for (int I = 0; I < 3; ++I) Three.add(100, 20);
  // The hint is all items in one row: 16 + 3 * 100 + 2 * 4 = 324. The minimum needs room for just
  // the widest item, 16 + 100 = 116.
  EXPECT_EQ(Three.Layout->sizeHint(), QSize(324, 28));
  EXPECT_EQ(Three.Layout->minimumSize(), QSize(116, 28));
  EXPECT_EQ(Three.Layout->heightForWidth(324), 28);
  EXPECT_EQ(Three.Layout->heightForWidth(323), 52);  // 4 + 20 + 4 + 20 + 4
}

TEST(FlowLayout, PlacesItemsAtTheirHintsAndWrapsBetweenThem) {
  struct Case {
    const char* Name;
    std::vector<QSize> Items;
    int Width;
    bool IsLastRight;
    int HiddenIndex;
    std::vector<QPoint> Expected;  // top-left of each visible item
  };
  // An item wraps when its right edge would pass the width less the right margin. At 324 the third
  // item ends at 216 + 100 = 316, exactly the limit, and stays; at 323 the limit is 315 and it
  // moves to y = 4 + 20 + 4 = 28. An item wider than the bar gets a row of its own and keeps its
  // size. A last item pushed right starts at 400 - 8 - 100 = 292.
  const std::vector<Case> Cases{
      {"one row", {{100, 20}, {100, 20}, {100, 20}}, 324, false, -1, {{8, 4}, {112, 4}, {216, 4}}},
      {"third wraps", {{100, 20}, {100, 20}, {100, 20}}, 323, false, -1, {{8, 4}, {112, 4}, {8, 28}}},
      {"too wide stays alone", {{50, 20}, {300, 20}, {50, 20}}, 200, false, -1, {{8, 4}, {8, 28}, {8, 52}}},
      {"tallest sets the row", {{50, 10}, {50, 30}, {150, 20}}, 200, false, -1, {{8, 4}, {62, 4}, {8, 38}}},
      {"hidden takes no room", {{100, 20}, {100, 20}, {100, 20}}, 324, false, 1, {{8, 4}, {112, 4}}},
      {"last pushed right", {{100, 20}, {100, 20}}, 400, true, -1, {{8, 4}, {292, 4}}},
      {"wrapped last stays left", {{100, 20}, {100, 20}}, 200, true, -1, {{8, 4}, {8, 28}}},
      {"last visible pushed right", {{100, 20}, {100, 20}, {100, 20}}, 400, true, 2, {{8, 4}, {292, 4}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bar B(widgets::DEFAULT_BAR_MARGINS, widgets::DEFAULT_ITEM_SPACING, widgets::DEFAULT_ROW_SPACING, C.IsLastRight);
    std::vector<QWidget*> Widgets;
    for (const QSize& Size : C.Items) Widgets.push_back(B.add(Size.width(), Size.height()));
    // Hidden before placing, so the layout has to skip the item. With the third of three hidden,
    // the second becomes the last visible one and is the item pushed right.
    if (C.HiddenIndex >= 0) Widgets[size_t(C.HiddenIndex)]->hide();
    B.place(C.Width);
    std::vector<QPoint> Placed;
    for (size_t I = 0; I < Widgets.size(); ++I) {
      // Expected has no entry for the hidden item, so its position must not be collected either.
      if (int(I) == C.HiddenIndex) continue;
      Placed.push_back(Widgets[I]->pos());
      EXPECT_EQ(Widgets[I]->size(), C.Items[I]);
    }
    EXPECT_EQ(Placed, C.Expected);
  }
}

TEST(FlowLayout, HiddenItemsStayInTheListAndInTheOneRowHint) {
  Bar B;
  B.add(100, 20);
  B.add(100, 20)->hide();
  B.add(100, 20);
  EXPECT_EQ(B.Layout->count(), 3);
  ASSERT_NE(B.Layout->itemAt(1), nullptr);
  // The hidden item adds no width, but the gaps on both sides of it are still counted, giving 224.
  // Placing drops one of those gaps too, so 220 is already enough for a single row.
  EXPECT_EQ(B.Layout->sizeHint(), QSize(16 + 100 + 4 + 0 + 4 + 100, 28));
  EXPECT_EQ(B.Layout->heightForWidth(16 + 204), 28);
}

TEST(FlowLayout, ZeroWidthFirstItemLeavesTheSecondAtTheRowStart) {
  // With no spacing, X still equals the left edge after a zero-width item, so the last item
  // counts as a row start and is not pushed right.
  Bar B(widgets::DEFAULT_BAR_MARGINS, 0, widgets::DEFAULT_ROW_SPACING, true);
  // A spacer item is used because it can be 0 px wide and still count as an item in the row.
  B.Layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
  QWidget* Second = B.add(100, 20);
  B.place(400);
  EXPECT_EQ(Second->pos(), QPoint(8, 4));
}

// A right-aligned last item that wraps onto a row of its own starts that row, unless it is asked
// to keep to the right edge alone too.
TEST(FlowLayout, ALastItemAloneOnItsRowKeepsToTheRightOnlyWhenAsked) {
  for (const bool IsAlone : {false, true}) {
    Bar B(widgets::DEFAULT_BAR_MARGINS, widgets::DEFAULT_ITEM_SPACING, widgets::DEFAULT_ROW_SPACING, true);
    B.Layout->set_last_item_right_aligned_alone(IsAlone);
    B.add(150, 20);
    QWidget* Last = B.add(100, 20);
    B.place(400);
    // At 400 both items share the row, so the flag makes no difference and the last one is at 292.
    EXPECT_EQ(Last->pos(), QPoint(400 - 8 - 100, 4)) << "beside another item: right " << IsAlone;
    B.place(200);
    // At 200 the second item would end at 162 + 100 = 262, past the limit of 192, so it wraps to y
    // = 28. There the flag decides between x = 92 and the left edge, 8.
    EXPECT_EQ(Last->pos(), QPoint(IsAlone ? 200 - 8 - 100 : 8, 28)) << IsAlone;
  }
}

TEST(FlowLayout, OutOfRangeIndicesGiveNullAndTakeAtHandsTheItemBack) {
  Bar B;
  QWidget* First = B.add(10, 10);
  B.add(20, 10);
  // The indices just outside the valid range of 0 to 1. The count checked after the loop shows
  // that a failed takeAt removes nothing.
  for (int Index : {-1, 2}) {
    EXPECT_EQ(B.Layout->itemAt(Index), nullptr);
    EXPECT_EQ(B.Layout->takeAt(Index), nullptr);
  }
  EXPECT_EQ(B.Layout->count(), 2);
  // The caller owns a taken item, hence the unique_ptr. Deleting the item does not delete its
  // widget, which remains a child of Host.
  std::unique_ptr<QLayoutItem> Taken(B.Layout->takeAt(0));
  ASSERT_NE(Taken, nullptr);
  EXPECT_EQ(Taken->widget(), First);
  EXPECT_EQ(B.Layout->count(), 1);
  EXPECT_EQ(B.Layout->itemAt(0)->widget()->width(), 20);
}

// ---- Toolbar groups ------------------------------------------------------------------------

TEST(ToolbarGroup, BuildsItsBoxWithAnOptionalHairline) {
  std::unique_ptr<ToolbarGroup> Plain(widgets::build_toolbar_group({fixed(30, 20), fixed(40, 20)}, {.Spacing = 8, .HasSeparator = false}));
  EXPECT_EQ(Plain->separator, nullptr);
  EXPECT_EQ(Plain->parentWidget(), nullptr);
  EXPECT_EQ(Plain->sizeHint(), QSize(78, 20));
  EXPECT_EQ(Plain->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(Plain->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  // Without a separator there is nothing to hide, so being at a row start leaves the size at 30 +
  // 8 + 40 = 78.
  Plain->set_is_row_start(true);
  EXPECT_EQ(Plain->sizeHint(), QSize(78, 20));
  EXPECT_EQ(Plain->size_hint_at(true), QSize(78, 20));

  std::unique_ptr<ToolbarGroup> Lined(widgets::build_toolbar_group({fixed(30, 20)}));
  ASSERT_NE(Lined->separator, nullptr);
  EXPECT_EQ(Lined->layout()->itemAt(0)->widget(), Lined->separator);
  EXPECT_EQ(Lined->separator->frameShape(), QFrame::VLine);
  EXPECT_EQ(Lined->separator->minimumWidth(), 1);
  EXPECT_EQ(Lined->separator->maximumWidth(), 1);
  EXPECT_EQ(Lined->separator->styleSheet(), QStringLiteral("QFrame{background:#e5e5e5; border:none;}"));
  EXPECT_EQ(Lined->separator->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_FALSE(Lined->separator->isHidden());
  // The separator shows until the group is told it starts a row: 1 + 4 + 30 = 35, with the default
  // spacing of 4.
  EXPECT_EQ(Lined->sizeHint(), QSize(35, 20));
}

TEST(ToolbarGroup, SizeAtAPlaceMatchesTheSizeOnceTheNoticeIsGiven) {
  struct Case {
    const char* Name;
    QList<QWidget*> Widgets;
  };
  std::vector<Case> Cases{{"widgets", {fixed(30, 20), fixed(40, 24)}}, {"no widgets", {}}};
  for (Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ToolbarGroup Group(C.Widgets);
    // The order covers a change in each direction and a repeated notice, which must change
    // nothing.
    for (bool Start : {true, false, false, true}) {
      // Both sizes are read before the notice is given, so they cannot come from the state it
      // sets. The layout relies on this when it measures a group for a place the group does not
      // have yet.
      const QSize Predicted = Group.size_hint_at(Start);
      const QSize Other = Group.size_hint_at(!Start);
      Group.set_is_row_start(Start);
      EXPECT_EQ(Group.sizeHint(), Predicted);
      EXPECT_EQ(Group.size_hint_at(Start), Predicted);
      EXPECT_EQ(Group.size_hint_at(!Start), Other);
    }
  }
}

// A bar of groups in a window, laid out by Qt as a screen would.
struct GroupBar {
  explicit GroupBar(int BarWidth) {
    auto* Column = new QVBoxLayout(&Window);
    Column->setContentsMargins(0, 0, 0, 0);
    Host = new QWidget();
    widgets::apply_flow_size_policy(Host);
    Layout = new Counting(Host);
    Column->addWidget(Host);
    // The stretch takes the spare height of the window, which leaves Host at the height its rows
    // need.
    Column->addStretch();
    Window.resize(BarWidth, 200);
  }
  // Counts placing passes, to see whether the bar settles.
  struct Counting : FlowLayout {
    using FlowLayout::FlowLayout;
    void setGeometry(const QRect& Rect) override {
      ++Passes;
      FlowLayout::setGeometry(Rect);
    }
    int Passes = 0;
  };
  ToolbarGroup* add(QList<QWidget*> Widgets, bool HasSeparator) {
    auto* Group = widgets::build_toolbar_group(Widgets, {.HasSeparator = HasSeparator});
    Layout->addWidget(Group);
    return Group;
  }
  // Runs for the whole time instead of stopping at the first idle moment, so a layout that keeps
  // requesting new passes shows up in the count. The body runs at least once.
  void settle(int Milliseconds) {
    QElapsedTimer Timer;
    Timer.start();
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (Timer.elapsed() < Milliseconds);
  }

  QWidget Window;
  QWidget* Host;
  Counting* Layout;
};

TEST(ToolbarGroup, SeparatorsShowOnlyBetweenGroupsSharingARow) {
  GroupBar B(400);
  ToolbarGroup* First = B.add({fixed(100, 20)}, true);
  ToolbarGroup* Second = B.add({fixed(100, 20)}, true);
  ToolbarGroup* Third = B.add({fixed(100, 20)}, true);
  B.Window.show();
  B.settle(20);
  EXPECT_TRUE(First->separator->isHidden());
  EXPECT_FALSE(Second->separator->isHidden());
  EXPECT_FALSE(Third->separator->isHidden());
  // The first group starts the row without its separator and ends at 108, so the second begins at
  // 112 and is 1 + 4 + 100 = 105 wide.
  EXPECT_EQ(Second->geometry(), QRect(112, 4, 105, 20));

  // Narrower: the third group wraps and starts its row without a separator.
  B.Window.resize(300, 200);
  B.settle(20);
  EXPECT_TRUE(Third->separator->isHidden());
  // Beside the second group the third would end at 221 + 105 = 326, past the limit of 292.
  EXPECT_EQ(Third->geometry(), QRect(8, 28, 100, 20));
  EXPECT_EQ(B.Host->height(), 52);

  // Wide again: it moves back up beside the second and shows its separator.
  B.Window.resize(400, 200);
  B.settle(20);
  EXPECT_FALSE(Third->separator->isHidden());
  EXPECT_EQ(Third->geometry().topLeft(), QPoint(221, 4));

  // Measuring never touches a separator.
  B.Layout->heightForWidth(150);
  EXPECT_FALSE(Second->separator->isHidden());
  EXPECT_FALSE(Third->separator->isHidden());

  // A hidden group is skipped; the next one decides by its own place.
  First->hide();
  B.settle(20);
  EXPECT_TRUE(Second->separator->isHidden());
  EXPECT_EQ(Second->geometry(), QRect(8, 4, 100, 20));
  EXPECT_FALSE(Third->separator->isHidden());
}

TEST(ToolbarGroup, BarSettlesWhereOnlyTheSeparatorDecidesTheWrap) {
  // Two 100 px groups, the second with a separator (105 px beside another group, 100 px at a
  // row start). Between 220 and 224 px the second fits only without its separator; a wrap
  // decided from the hint of the previous pass flipped it between the rows forever.
  struct Case {
    int Width;
    int SettleMs;
    bool IsWrapped;
  };
  // In one row the groups need 8 + 100 + 4 + 105 + 8 = 225 px, so 225 is the first width that does
  // not wrap. 220 would fit the second group exactly if it had no separator, and must still wrap.
  for (const Case& C : {Case{221, 200, true}, Case{224, 20, true}, Case{225, 20, false}, Case{220, 20, true}}) {
    SCOPED_TRACE(C.Width);
    GroupBar B(C.Width);
    B.add({fixed(100, 20)}, false);
    ToolbarGroup* Second = B.add({fixed(100, 20)}, true);
    B.Window.show();
    B.settle(C.SettleMs);
    const int Passes = B.Layout->Passes;
    // The bound leaves room for the few passes Qt makes while showing the window; the exact number
    // is not fixed. The equal count after a further settle is what proves the bar has come to
    // rest.
    EXPECT_LT(Passes, 12);
    B.settle(20);
    EXPECT_EQ(B.Layout->Passes, Passes) << "still laying out";
    EXPECT_EQ(Second->separator->isHidden(), C.IsWrapped);
    EXPECT_EQ(Second->geometry(), C.IsWrapped ? QRect(8, 28, 100, 20) : QRect(112, 4, 105, 20));
    EXPECT_EQ(B.Host->height(), C.IsWrapped ? 52 : 28);
  }
}

TEST(ToolbarGroup, BarHintsDoNotDependOnThePreviousPass) {
  GroupBar B(221);
  B.add({fixed(100, 20)}, false);
  B.add({fixed(100, 20)}, true);
  // Read before the window is shown, while no group has been placed, to compare with the hints
  // after a pass has hidden a separator.
  const QSize Hint = B.Layout->sizeHint();
  const QSize Minimum = B.Layout->minimumSize();
  EXPECT_EQ(Hint, QSize(16 + 100 + 4 + 105, 28));
  // The minimum uses the size at a row start, 16 + 100, since any group may end up alone on its
  // row.
  EXPECT_EQ(Minimum, QSize(116, 28));
  B.Window.show();
  B.settle(20);  // the second group now starts row two, its separator hidden
  EXPECT_EQ(B.Layout->sizeHint(), Hint);
  EXPECT_EQ(B.Layout->minimumSize(), Minimum);
  EXPECT_EQ(B.Layout->heightForWidth(225), 28);
  EXPECT_EQ(B.Layout->heightForWidth(224), 52);
}

}  // namespace
}  // namespace qz
