#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "widgets/event_wait.h"
#include "widgets/hover_bold_tab_widget.h"

namespace qz {
namespace {

int bold_extra(const QTabBar& Bar, const QString& Text) {
  QFont Bold = Bar.font();
  Bold.setBold(true);
  return QFontMetrics(Bold).horizontalAdvance(Text) - Bar.fontMetrics().horizontalAdvance(Text);
}

struct PlainBar : QTabBar {
  using QTabBar::minimumTabSizeHint;
  using QTabBar::tabSizeHint;
};
struct BoldBar : HoverBoldTabBar {
  using HoverBoldTabBar::minimumTabSizeHint;
  using HoverBoldTabBar::tabSizeHint;
};

// Every tab and the bar's own hint carry the bold reserve, along the bar's length.
TEST(HoverBoldTabBarTest, ReservesTheBoldWidthAlongTheBar) {
  const QStringList Labels{"Sections", "Donor Reqs (5/7)", "Budget", "Answers"};
  for (const QTabBar::Shape Shape : {QTabBar::RoundedNorth, QTabBar::RoundedEast}) {
    PlainBar Plain;
    BoldBar Bold;
    Plain.setShape(Shape);
    Bold.setShape(Shape);
    int Total = 0;
    for (const QString& Label : Labels) {
      Plain.addTab(Label);
      Bold.addTab(Label);
      Total += bold_extra(Bold, Label);
    }
    ASSERT_GT(Total, 0);
    const bool IsVertical = Shape == QTabBar::RoundedEast;
    for (int I = 0; I < Labels.size(); ++I) {
      const QSize P = Plain.tabSizeHint(I);
      const QSize B = Bold.tabSizeHint(I);
      EXPECT_EQ(IsVertical ? B.height() - P.height() : B.width() - P.width(), bold_extra(Bold, Labels[I]));
      EXPECT_EQ(IsVertical ? B.width() : B.height(), IsVertical ? P.width() : P.height());
      const QSize PMin = Plain.minimumTabSizeHint(I);
      const QSize BMin = Bold.minimumTabSizeHint(I);
      EXPECT_GT(IsVertical ? BMin.height() : BMin.width(), IsVertical ? PMin.height() : PMin.width());
    }
    const QSize P = Plain.sizeHint();
    const QSize B = Bold.sizeHint();
    EXPECT_EQ(IsVertical ? B.height() - P.height() : B.width() - P.width(), Total);
  }
}

TEST(HoverBoldTabBarTest, TabWidgetUsesTheBoldBar) {
  HoverBoldTabWidget Tabs;
  EXPECT_NE(dynamic_cast<HoverBoldTabBar*>(Tabs.tabBar()), nullptr);
}

// A label inside a page that changes its text asks the tab widget for a new layout: the page's
// own content is laid out and drawn again, but the bar and the widget's frame are not, nor the
// page around the label. A new tab text changes the bar's hint and does place and paint them.
TEST(HoverBoldTabWidgetTest, RepaintsTheBarOnlyWhenItsPlacementChanges) {
  struct Paints : QObject {
    QHash<const QObject*, int> Count;
    // Paints of the whole widget, not of a stretch under a child that changed.
    QHash<const QObject*, int> Whole;
    QHash<const QObject*, int> LayoutRequests;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
      if (Event->type() == QEvent::Paint) {
        ++Count[Watched];
        if (static_cast<QPaintEvent*>(Event)->rect() == static_cast<QWidget*>(Watched)->rect()) ++Whole[Watched];
      }
      if (Event->type() == QEvent::LayoutRequest) ++LayoutRequests[Watched];
      return false;
    }
  };
  QWidget Window;
  auto* Tabs = new HoverBoldTabWidget();
  auto* Page = new QWidget();
  auto* Label = new QLabel("1 of 14 sections present");
  auto* Other = new QLabel("Another line");
  auto* PageLayout = new QVBoxLayout(Page);
  PageLayout->addWidget(Label);
  PageLayout->addWidget(Other);
  PageLayout->addStretch(1);
  Tabs->addTab(Page, "Sections");
  Tabs->addTab(new QWidget(), "Donor Reqs");
  (new QVBoxLayout(&Window))->addWidget(Tabs);
  Window.resize(420, 300);
  Window.show();
  Paints Counter;
  for (QObject* Watched : {static_cast<QObject*>(Tabs), static_cast<QObject*>(Tabs->tabBar()),
                           static_cast<QObject*>(Label), static_cast<QObject*>(Other)})
    Watched->installEventFilter(&Counter);
  // Until Watched has been painted, then until the requests its change passed up have all been
  // handled.
  const auto settle = [&](const QObject* Watched) {
    const bool IsPainted = test::wait_until([&] { return Counter.Count.value(Watched) > 0; }, 20000);
    for (int I = 0; I < 8; ++I) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
    return IsPainted;
  };
  ASSERT_TRUE(settle(Tabs->tabBar()));
  const QRect BarPlace = Tabs->tabBar()->geometry();

  struct Case {
    const char* Name;
    std::function<void()> Change;
    bool IsBarPainted;
    // The label keeps its height: the page's other parts stay where they are.
    bool IsRestKept;
  };
  const std::vector<Case> Cases{
      {"a wider label text", [&] { Label->setText("10 of 14 sections present"); }, false, true},
      {"a label text on two lines", [&] { Label->setText("Line one\nLine two"); }, false, false},
      {"a new tab text", [&] { Tabs->setTabText(1, "Donor Reqs \u2022"); }, true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Counter.Count.clear();
    Counter.Whole.clear();
    Counter.LayoutRequests.clear();
    C.Change();
    ASSERT_TRUE(settle(C.IsBarPainted ? static_cast<QObject*>(Tabs->tabBar()) : static_cast<QObject*>(Label)));
    EXPECT_GT(Counter.LayoutRequests.value(Tabs), 0) << "the change never reached the tab widget";
    EXPECT_EQ(Counter.Count.value(Tabs->tabBar()) > 0, C.IsBarPainted);
    EXPECT_EQ(Counter.Whole.value(Tabs) > 0, C.IsBarPainted);
    if (C.IsRestKept) {
      EXPECT_EQ(Counter.Count.value(Other), 0) << "the rest of the page was painted again";
    }
  }
  EXPECT_EQ(Label->text(), "Line one\nLine two");
  EXPECT_GT(Tabs->tabBar()->geometry().width(), BarPlace.width()) << "the bar was placed for its new text";
  EXPECT_EQ(Tabs->tabBar()->tabRect(1).right(), Tabs->tabBar()->sizeHint().width() - 1);
}

}  // namespace
}  // namespace qz
