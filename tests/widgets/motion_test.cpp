/*
 * Checks that fades start, finish, give way to each other and can be switched off. MotionFactory
 * puts an opacity effect and an animation on a widget, and the tests look for these two on the
 * widget itself. Time passes only while the event loop runs, so whatever is read straight after a
 * call is the starting state, and later states are waited for. The reduced-motion override is
 * shared by the whole process, hence each test sets it first and the fixture resets it. The last
 * tests cover the stacked widget, which fades a picture of the old page over the new one.
 */
#include "widgets/motion.h"

#include "event_wait.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <memory>
#include <vector>

namespace qz {
namespace {

using test::spin;
using test::wait_until;

// Longer than a cross-fade, for checks that nothing fires afterwards.
constexpr int SCREEN_FADE_WAIT_MS = motion::SCREEN_FADE_MS + 50;

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // While this variable is set no fade runs, whatever the override says, so it has to be removed
    // for the fixture's tests to see any motion.
    Env.set(motion::UNIT_TEST_PROCESS_VARIABLE, std::nullopt);
    Widget.resize(100, 40);
    Widget.show();
  }
  void TearDown() override { MotionFactory::set_reduced_motion(std::nullopt); }

  // Null when the widget has no effect, which is how the tests recognise a finished fade-in.
  QGraphicsOpacityEffect* effect() { return qobject_cast<QGraphicsOpacityEffect*>(Widget.graphicsEffect()); }
  QPropertyAnimation* animation() { return Widget.findChild<QPropertyAnimation*>(); }

  test::ScopedEnv Env;
  QWidget Widget;
};

TEST_F(MotionTest, ReducedMotionChangesNothingAndFinishesAtOnce) {
  MotionFactory::set_reduced_motion(true);
  EXPECT_FALSE(MotionFactory::is_enabled());
  MotionFactory::fade_in(&Widget);
  EXPECT_EQ(Widget.graphicsEffect(), nullptr);
  int Calls = 0;
  MotionFactory::fade_out(&Widget, [&] { ++Calls; });
  EXPECT_EQ(Calls, 1);  // before fade_out returned
  EXPECT_EQ(Widget.graphicsEffect(), nullptr);
  EXPECT_EQ(animation(), nullptr);
}

TEST_F(MotionTest, NullWidgetNeverCallsOnFinished) {
  for (bool IsReduced : {true, false}) {
    MotionFactory::set_reduced_motion(IsReduced);
    int Calls = 0;
    MotionFactory::fade_in(nullptr);
    MotionFactory::fade_out(nullptr, [&] { ++Calls; });
    // Leaves time for a callback that might come late, as the one of a running fade-out would.
    spin(20);
    EXPECT_EQ(Calls, 0) << IsReduced;
  }
}

TEST_F(MotionTest, OverrideAndSystemSetting) {
  MotionFactory::set_reduced_motion(false);
  EXPECT_TRUE(MotionFactory::is_enabled());
  MotionFactory::set_reduced_motion(true);
  EXPECT_FALSE(MotionFactory::is_enabled());
  // Forgetting the override reads the system again; this platform never asks for less motion.
  MotionFactory::set_reduced_motion(std::nullopt);
  EXPECT_TRUE(MotionFactory::is_enabled());
}

TEST_F(MotionTest, FadeInStartsTransparentAndLeavesNoEffect) {
  MotionFactory::set_reduced_motion(false);
  MotionFactory::fade_in(&Widget, 40);
  ASSERT_NE(effect(), nullptr);
  // Transparent as soon as the call returns, so the widget is not painted opaque for a moment
  // before the fade begins.
  EXPECT_DOUBLE_EQ(effect()->opacity(), 0.0);
  ASSERT_NE(animation(), nullptr);
  EXPECT_EQ(animation()->duration(), 40);
  EXPECT_EQ(animation()->easingCurve().type(), QEasingCurve::OutCubic);
  EXPECT_TRUE(wait_until([&] { return Widget.graphicsEffect() == nullptr; }));
  EXPECT_FALSE(Widget.property("_MotionAnimation").isValid());
}

TEST_F(MotionTest, DurationsAreClampedToTheLongestAnimation) {
  MotionFactory::set_reduced_motion(false);
  // The range is 0 to 200: -5 becomes 0 and 1000 becomes 200, while values within it stay as
  // asked.
  const struct {
    int Asked;
    int Runs;
  } Cases[] = {{-5, 0}, {0, 0}, {150, 150}, {200, 200}, {1000, 200}};
  for (const auto& Case : Cases) {
    QWidget Target;
    MotionFactory::fade_in(&Target, Case.Asked);
    auto* Animation = Target.findChild<QPropertyAnimation*>();
    ASSERT_NE(Animation, nullptr);
    EXPECT_EQ(Animation->duration(), Case.Runs) << Case.Asked;
  }
}

TEST_F(MotionTest, DelayedFadeIsTransparentUntilItStarts) {
  MotionFactory::set_reduced_motion(false);
  // Runs for 20 ms after a wait of 40. The effect is in place during the wait although the
  // animation is still stopped; without it the widget would show, vanish and fade in.
  MotionFactory::fade_in(&Widget, 20, 40);
  ASSERT_NE(effect(), nullptr);
  EXPECT_DOUBLE_EQ(effect()->opacity(), 0.0);
  EXPECT_EQ(animation()->state(), QAbstractAnimation::Stopped);
  EXPECT_TRUE(wait_until([&] { return Widget.graphicsEffect() == nullptr; }));
}

TEST_F(MotionTest, FadeOutKeepsTheEffectAndFinishesOnce) {
  MotionFactory::set_reduced_motion(false);
  int Calls = 0;
  MotionFactory::fade_out(&Widget, [&] { ++Calls; }, 30);
  EXPECT_EQ(Calls, 0);
  EXPECT_TRUE(wait_until([&] { return Calls > 0; }));
  // Waits on after the first call, so that a second one would be counted.
  spin(20);
  EXPECT_EQ(Calls, 1);
  // Unlike a fade-in, a fade-out leaves its effect on: removing it would make the widget visible
  // again.
  ASSERT_NE(effect(), nullptr);
  EXPECT_DOUBLE_EQ(effect()->opacity(), 0.0);
}

TEST_F(MotionTest, NewerFadeStopsTheRunningOne) {
  MotionFactory::set_reduced_motion(false);
  int OutCalls = 0;
  MotionFactory::fade_out(&Widget, [&] { ++OutCalls; }, 60);
  MotionFactory::fade_in(&Widget, 20);
  // The fade-out was stopped before its end, so its OnFinished never runs.
  EXPECT_TRUE(wait_until([&] { return Widget.graphicsEffect() == nullptr; }));
  // Longer than the 60 ms of the fade-out, so its callback would have come by now if it were still
  // running.
  spin(80);
  EXPECT_EQ(OutCalls, 0);
}

TEST_F(MotionTest, WidgetDestroyedDuringFadeNeverFinishes) {
  MotionFactory::set_reduced_motion(false);
  int Calls = 0;
  // Made on the heap so that it can be deleted in the middle of its fade.
  auto* Target = new QWidget;
  MotionFactory::fade_out(Target, [&] { ++Calls; }, 30);
  delete Target;
  spin(60);
  EXPECT_EQ(Calls, 0);
}


TEST_F(MotionTest, UnderTheTestRunnerNothingMovesWhateverTheOverride) {
  test::ScopedEnv Runner;
  // Puts back the variable that the fixture removed. It outranks the override set next, which asks
  // for full motion.
  Runner.set(motion::UNIT_TEST_PROCESS_VARIABLE, "1");
  MotionFactory::set_reduced_motion(false);
  EXPECT_FALSE(MotionFactory::is_enabled());
  int Calls = 0;
  MotionFactory::fade_out(&Widget, [&] { ++Calls; });
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Widget.graphicsEffect(), nullptr);
}

// Rows 0-9 wait 18 ms more each and are transparent until their turn; rows 10-24 show at once.
TEST_F(MotionTest, StaggerFadesOnlyTheFirstTenRows) {
  MotionFactory::set_reduced_motion(false);
  std::vector<std::unique_ptr<QWidget>> Rows;
  std::vector<QWidget*> Raw;
  for (int I = 0; I < 25; ++I) {
    Rows.push_back(std::make_unique<QWidget>());
    Raw.push_back(Rows.back().get());
  }
  // Row 9 starts after 9 * 18 = 162 ms, so directly after this call just row 0 is running while
  // the other nine stand transparent.
  MotionFactory::stagger_in(Raw);
  for (int I = 0; I < 25; ++I) {
    auto* Effect = qobject_cast<QGraphicsOpacityEffect*>(Raw[I]->graphicsEffect());
    auto* Animation = Raw[I]->findChild<QPropertyAnimation*>();
    if (I >= motion::ROW_STAGGER_LIMIT) {
      EXPECT_EQ(Effect, nullptr) << I;
      EXPECT_EQ(Animation, nullptr) << I;
      continue;
    }
    ASSERT_NE(Effect, nullptr) << I;
    EXPECT_DOUBLE_EQ(Effect->opacity(), 0.0) << I;
    EXPECT_EQ(Animation->duration(), motion::ROW_FADE_MS);
    EXPECT_EQ(Animation->state() == QAbstractAnimation::Running, I == 0) << I;
  }
  // Row 9 is the last to start, so the end of its fade closes the whole sequence.
  EXPECT_TRUE(wait_until([&] { return Raw[9]->graphicsEffect() == nullptr; }));
  MotionFactory::set_reduced_motion(true);
  MotionFactory::stagger_in(Raw);
  for (QWidget* Row : Raw) EXPECT_EQ(Row->graphicsEffect(), nullptr);
  // An empty list is accepted and does nothing.
  MotionFactory::stagger_in({});
}

// A stack of two pages, the second holding a button that fills it.
struct TwoPages {
  TwoPages() {
    Stack.resize(200, 120);
    First = new QWidget;
    Second = new QPushButton(QStringLiteral("Open"));
    Stack.addWidget(First);
    Stack.addWidget(Second);
    // The stack has to be visible, since a hidden one changes pages without a picture. The page
    // added first is the current one.
    Stack.show();
  }
  // Searches by object name, so another label inside the stack would not be taken for the picture.
  QLabel* overlay() const { return Stack.findChild<QLabel*>(QStringLiteral("MotionCrossFade")); }
  CrossFadeStackedWidget Stack;
  QWidget* First;
  QPushButton* Second;
};

TEST_F(MotionTest, PageSwitchFadesAPictureOverTheNewPage) {
  MotionFactory::set_reduced_motion(false);
  TwoPages Pages;
  Pages.Stack.setCurrentIndex(1);
  EXPECT_EQ(Pages.Stack.currentIndex(), 1);
  QLabel* Overlay = Pages.overlay();
  ASSERT_NE(Overlay, nullptr);
  EXPECT_EQ(Overlay->geometry(), Pages.Stack.rect());
  EXPECT_TRUE(Overlay->isVisible());
  auto* Fx = qobject_cast<QGraphicsOpacityEffect*>(Overlay->graphicsEffect());
  ASSERT_NE(Fx, nullptr);
  EXPECT_DOUBLE_EQ(Fx->opacity(), 1.0);
  EXPECT_EQ(Overlay->findChild<QPropertyAnimation*>()->duration(), motion::SCREEN_FADE_MS);
  // The live page never carries an effect, and a click goes through the picture to it.
  EXPECT_EQ(Pages.Second->graphicsEffect(), nullptr);
  // childAt() passes over widgets that are transparent for the mouse, so finding the button here
  // shows that the picture lets clicks through.
  EXPECT_EQ(Pages.Stack.childAt(Pages.Stack.rect().center()), Pages.Second);
  EXPECT_TRUE(wait_until([&] { return Pages.overlay() == nullptr; }));

  // Switching by widget must fade just as switching by index does.
  Pages.Stack.setCurrentWidget(Pages.First);
  EXPECT_EQ(Pages.Stack.currentIndex(), 0);
  EXPECT_NE(Pages.overlay(), nullptr);
}

TEST_F(MotionTest, PageSwitchWithoutMotionOnlySwitches) {
  // Each case lacks one condition for a fade: motion allowed, stack visible, page different. The
  // switch itself must happen regardless, and without leaving a picture behind.
  const struct {
    const char* Case;
    bool IsReduced;
    bool IsShown;
    int Target;
  } Cases[] = {{"reduced motion", true, true, 1}, {"hidden stack", false, false, 1}, {"same page", false, true, 0}};
  for (const auto& Case : Cases) {
    MotionFactory::set_reduced_motion(Case.IsReduced);
    TwoPages Pages;
    if (!Case.IsShown) Pages.Stack.hide();
    Pages.Stack.setCurrentIndex(Case.Target);
    EXPECT_EQ(Pages.Stack.currentIndex(), Case.Target) << Case.Case;
    EXPECT_EQ(Pages.overlay(), nullptr) << Case.Case;
  }
  MotionFactory::set_reduced_motion(false);
  // A null picture has nothing to fade from, so no label is made even though motion is on.
  MotionFactory::cross_fade_from(&Widget, QPixmap());
  EXPECT_EQ(Widget.findChild<QLabel*>(), nullptr);
}

TEST_F(MotionTest, OverlayGoesWithItsHost) {
  MotionFactory::set_reduced_motion(false);
  auto Pages = std::make_unique<TwoPages>();
  Pages->Stack.setCurrentIndex(1);
  QPointer<QLabel> Overlay = Pages->overlay();
  ASSERT_FALSE(Overlay.isNull());
  Pages.reset();
  EXPECT_TRUE(Overlay.isNull());
  // Runs past the time the fade would have ended, so that a timer or callback still holding the
  // deleted stack would show itself here.
  spin(SCREEN_FADE_WAIT_MS);
}

}  // namespace
}  // namespace qz
