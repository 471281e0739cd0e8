/*
 * Sends wheel events to boxes inside and outside a scroll area while the filter is installed on
 * the application. Inside the page, a box without the focus must keep its value and let the page
 * scroll, and with the focus it must step. Outside a page the wheel works as usual.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "widgets/event_wait.h"
#include "widgets/wheel_focus.h"

namespace qz {
namespace {

// One notch of the wheel over the middle of Box, delivered as the window system would.
void wheel_down(QWidget* Box) {
  // A delta of -120 is one notch towards the user: it lowers a spin box by one step or scrolls a
  // page down.
  const QPointF Centre = QPointF(Box->rect().center());
  QWheelEvent Event(Centre, Box->mapToGlobal(Centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Box, &Event);
}

class WheelFocusTest : public ::testing::Test {
 protected:
  // Installed on the application before the test creates its widgets, so the filter sees their
  // events from the start.
  void SetUp() override { qApp->installEventFilter(&Filter); }
  void TearDown() override { qApp->removeEventFilter(&Filter); }
  WheelFocusFilter Filter;
};

TEST_F(WheelFocusTest, ABoxInAScrollingPageTakesTheWheelOnlyWithTheFocus) {
  QWidget Window;
  auto* Layout = new QVBoxLayout(&Window);
  auto* Page = new QScrollArea;
  Layout->addWidget(Page);
  auto* Form = new QWidget;
  auto* FormLayout = new QVBoxLayout(Form);
  auto* Amount = new QSpinBox;
  Amount->setRange(0, 100);
  Amount->setValue(50);
  auto* Currency = new QComboBox;
  Currency->addItems({"EUR", "KES", "USD"});
  Currency->setCurrentIndex(1);
  FormLayout->addWidget(Amount);
  FormLayout->addWidget(Currency);
  FormLayout->addSpacing(3000);  // a page taller than its window
  Page->setWidget(Form);
  auto* Outside = new QSpinBox;  // not inside any scrolling page
  Outside->setValue(5);
  Layout->addWidget(Outside);
  Window.resize(400, 300);
  Window.show();
  ASSERT_TRUE(test::wait_until([&] { return Window.isVisible(); }, 10000));
  // Qt gives spin boxes WheelFocus by default, so StrongFocus here is the filter's work.
  EXPECT_EQ(Amount->focusPolicy(), Qt::StrongFocus) << "the wheel never hands such a box the focus";
  Window.setFocus();

  QScrollBar* Bar = Page->verticalScrollBar();
  // Without a scroll range the bar would stay at 0 whatever the filter did.
  ASSERT_GT(Bar->maximum(), 0);
  wheel_down(Amount);
  EXPECT_EQ(Amount->value(), 50);
  EXPECT_GT(Bar->value(), 0) << "the page scrolled instead";
  // Back to the top, so the combo box has to scroll the page by itself.
  Bar->setValue(0);
  wheel_down(Currency);
  EXPECT_EQ(Currency->currentIndex(), 1);
  EXPECT_GT(Bar->value(), 0);

  Amount->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(test::wait_until([&] { return Amount->hasFocus(); }, 10000));
  wheel_down(Amount);
  EXPECT_EQ(Amount->value(), 49) << "with the focus the wheel changes the value";

  Outside->setFocus(Qt::TabFocusReason);
  // Outside gives the focus up again before the wheel turns, so its step from 5 to 4 happens
  // without it.
  Window.setFocus();
  wheel_down(Outside);
  EXPECT_EQ(Outside->value(), 4) << "outside a scrolling page nothing changes about the wheel";
}

}  // namespace
}  // namespace qz
