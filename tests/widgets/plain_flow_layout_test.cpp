/*
 * Checks FlowLayout, which sets items side by side and starts a new row when the next one would
 * not fit. Most tests use spacer items of a known size, so positions and heights can be worked out
 * by hand; real widgets appear where visibility or ownership matters. heightForWidth() and
 * setGeometry() have to agree on the rows, though only the second moves items. The remaining tests
 * cover margins, spacing and who deletes what.
 */
#include "widgets/plain_flow_layout.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>

#include <vector>

namespace qz {
namespace {

using plain_flow::FlowLayout;

// An item of a fixed size hint that records its own deletion.
class Probe : public QSpacerItem {
 public:
  // Deleted may be null; otherwise the counter must outlive the probe, whose destructor writes to
  // it.
  Probe(QSize Size, int* Deleted = nullptr)
      : QSpacerItem(Size.width(), Size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed), Deleted_(Deleted) {}
  ~Probe() override {
    if (Deleted_ != nullptr) ++*Deleted_;
  }

 private:
  int* Deleted_;
};

// An item wraps when its end passes QRect::right(), which is x + width - 1, and the row already
// has some height. At width 100, right() is 99: after a 47 wide item the next starts at 53, so 46
// ends on 99 and stays while 47 ends on 100 and wraps. The height condition keeps an oversized
// first item on its row, and also lets a wide item stay behind one of zero height.
TEST(FlowLayout, PlacesItemsInRowsAndReportsTheirHeight) {
  struct Case {
    const char* Name;
    QRect Rect;
    int Spacing;
    std::vector<QSize> Items;
    std::vector<QPoint> Positions;
    int Height;
  };
  const Case Cases[] = {
      {"no items", {0, 0, 100, 0}, 6, {}, {}, 0},
      {"exact fit shares the row", {0, 0, 100, 0}, 6, {{47, 10}, {46, 10}}, {{0, 0}, {53, 0}}, 10},
      {"ending on right() wraps", {0, 0, 100, 0}, 6, {{47, 10}, {47, 10}}, {{0, 0}, {0, 16}}, 26},
      {"wrap against an offset rectangle", {10, 20, 100, 0}, 6, {{47, 10}, {46, 10}, {1, 4}},
       {{10, 20}, {63, 20}, {10, 36}}, 20},
      {"wider than the rectangle", {0, 0, 50, 0}, 6, {{80, 10}, {20, 12}}, {{0, 0}, {0, 16}}, 28},
      {"a row is as tall as its tallest item", {0, 0, 70, 0}, 6, {{30, 10}, {30, 20}, {30, 15}},
       {{0, 0}, {36, 0}, {0, 26}}, 41},
      {"zero width stacks every item", {0, 0, 0, 0}, 4, {{10, 10}, {10, 20}, {10, 5}},
       {{0, 0}, {0, 14}, {0, 38}}, 43},
      {"zero-height items keep the next one on the row", {0, 0, 50, 0}, 6, {{40, 0}, {40, 10}},
       {{0, 0}, {46, 0}}, 10},
      {"an empty item mid-row adds one gap", {0, 0, 200, 0}, 6, {{60, 10}, {0, 0}, {30, 10}},
       {{0, 0}, {66, 0}, {72, 0}}, 10},
      {"an empty item opens a row of zero height", {0, 0, 60, 0}, 6, {{55, 10}, {0, 0}, {60, 10}},
       {{0, 0}, {0, 16}, {6, 16}}, 26},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FlowLayout Layout(nullptr, 0, C.Spacing);
    for (const QSize& S : C.Items) Layout.addItem(new Probe(S));
    EXPECT_EQ(Layout.heightForWidth(C.Rect.width()), C.Height);
    // Measuring moves nothing.
    for (int I = 0; I < Layout.count(); ++I) EXPECT_EQ(Layout.itemAt(I)->geometry(), QRect());
    // The rectangles have height 0, so this also shows that rows are placed without regard to the
    // height given.
    Layout.setGeometry(C.Rect);
    EXPECT_EQ(Layout.geometry(), C.Rect);
    for (int I = 0; I < Layout.count(); ++I)
      EXPECT_EQ(Layout.itemAt(I)->geometry(), QRect(C.Positions[size_t(I)], C.Items[size_t(I)])) << I;
  }
}

TEST(FlowLayout, MarginsCountOnlyInTheMinimumSize) {
  QWidget Parent;
  auto* Layout = new FlowLayout(&Parent, 10, 6);
  EXPECT_EQ(Layout->contentsMargins(), QMargins(10, 10, 10, 10));
  EXPECT_EQ(Layout->minimumSize(), QSize(19, 19));  // starts from the invalid size (-1, -1)
  Layout->addItem(new Probe({30, 10}));
  Layout->addItem(new Probe({50, 5}));
  // Width is 50 + 10 + 10 = 70 and height 10 + 10 + 10 = 30.
  EXPECT_EQ(Layout->minimumSize(), QSize(70, 30));  // widest and tallest single item, never a sum
  EXPECT_EQ(Layout->sizeHint(), QSize(70, 30));
  // 30 + 6 + 50 = 86 fits in one row, and its height of 10 includes no margin.
  EXPECT_EQ(Layout->heightForWidth(100), 10);
  Layout->setGeometry(QRect(5, 7, 100, 50));
  // The first item starts at the rectangle's own corner, not 10 further in.
  EXPECT_EQ(Layout->itemAt(0)->geometry().topLeft(), QPoint(5, 7));
  EXPECT_EQ(Layout->expandingDirections(), Qt::Orientations());
  EXPECT_TRUE(Layout->hasHeightForWidth());

  QWidget Bare;
  // Without a margin argument nothing is added to the invalid size.
  EXPECT_EQ(FlowLayout(&Bare).minimumSize(), QSize(-1, -1));
}

TEST(FlowLayout, WithoutAParentOnlyTheSpacingIsApplied) {
  FlowLayout Layout(nullptr, 17, 3);
  EXPECT_EQ(Layout.spacing(), 3);
  // The default margins depend on the style, so they are read from another layout without a parent
  // instead of written as numbers.
  EXPECT_EQ(Layout.contentsMargins(), QHBoxLayout().contentsMargins());
  EXPECT_NE(Layout.contentsMargins(), QMargins(17, 17, 17, 17));
}

TEST(FlowLayout, HiddenWidgetsTakePartWithNoSize) {
  QWidget Parent;
  auto* Layout = new FlowLayout(&Parent, 0, 6);
  std::vector<QWidget*> Children;
  for (int I = 0; I < 3; ++I) {
    auto* Child = new QWidget;
    Child->setFixedSize(40, 20);
    Layout->addWidget(Child);
    Children.push_back(Child);
  }
  // Children of a window that isn't shown are not visible either, so the parent is shown first and
  // then one child hidden.
  Parent.show();
  Children[1]->hide();
  EXPECT_EQ(Layout->minimumSize(), QSize(40, 20));
  Layout->setGeometry(QRect(0, 0, 300, 100));
  EXPECT_EQ(Children[0]->geometry(), QRect(0, 0, 40, 20));
  // 40 + 6 + 0 + 6 = 52.
  EXPECT_EQ(Children[2]->geometry(), QRect(52, 0, 40, 20));  // two gaps: the hidden one keeps its place
}

TEST(FlowLayout, ItemListIsAPlainOrderedListThatOwnsItsItems) {
  int Deleted = 0;
  // Declared outside the blocks so that it can still be asked after Parent is gone; QPointer turns
  // null when its widget is destroyed.
  QPointer<QWidget> Child;
  Probe* First = nullptr;
  {
    QWidget Parent;
    {
      FlowLayout Layout(nullptr, 0, 6);
      First = new Probe({1, 1}, &Deleted);
      Layout.addItem(First);
      auto* Second = new Probe({2, 2}, &Deleted);
      Layout.addItem(Second);
      Layout.addItem(new Probe({3, 3}, &Deleted));
      EXPECT_EQ(Layout.count(), 3);
      // An index outside the list gives null and changes nothing, as the unchanged count below
      // confirms.
      EXPECT_EQ(Layout.itemAt(-1), nullptr);
      EXPECT_EQ(Layout.itemAt(3), nullptr);
      EXPECT_EQ(Layout.takeAt(3), nullptr);
      EXPECT_EQ(Layout.takeAt(-1), nullptr);
      EXPECT_EQ(Layout.count(), 3);
      // takeAt() hands the item over to the caller and moves the later ones down by one, so Second
      // is now at index 0.
      EXPECT_EQ(Layout.takeAt(0), First);
      EXPECT_EQ(Layout.itemAt(0), Second);
      EXPECT_EQ(Layout.count(), 2);
    }
    EXPECT_EQ(Deleted, 2);  // the two still in the list; the taken one is the caller's
    // Still valid after the layout is gone, because the item was taken out first.
    delete First;

    auto* Layout = new FlowLayout(&Parent);
    Child = new QWidget;
    Layout->addWidget(Child);
    delete Layout;
    EXPECT_FALSE(Child.isNull());  // destroying the layout leaves the widgets to their parent
    EXPECT_EQ(Child->parentWidget(), &Parent);
  }
  // Parent has been destroyed by now and took the child with it.
  EXPECT_TRUE(Child.isNull());
}

}  // namespace
}  // namespace qz
