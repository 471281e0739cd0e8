#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTabBar>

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

}  // namespace
}  // namespace qz
