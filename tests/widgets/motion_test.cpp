#include "widgets/motion.h"

#include "event_wait.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <memory>
#include <vector>

namespace qz {
namespace {

using test::spin;
using test::wait_until;

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override { Widget.resize(100, 40); Widget.show(); }
  void TearDown() override { MotionFactory::set_reduced_motion(std::nullopt); }

  QGraphicsOpacityEffect* effect() { return qobject_cast<QGraphicsOpacityEffect*>(Widget.graphicsEffect()); }
  QPropertyAnimation* animation() { return Widget.findChild<QPropertyAnimation*>(); }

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
  EXPECT_DOUBLE_EQ(effect()->opacity(), 0.0);
  ASSERT_NE(animation(), nullptr);
  EXPECT_EQ(animation()->duration(), 40);
  EXPECT_EQ(animation()->easingCurve().type(), QEasingCurve::OutCubic);
  EXPECT_TRUE(wait_until([&] { return Widget.graphicsEffect() == nullptr; }));
  EXPECT_FALSE(Widget.property("_MotionAnimation").isValid());
}

TEST_F(MotionTest, DurationsAreClampedToTheLongestAnimation) {
  MotionFactory::set_reduced_motion(false);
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
  spin(20);
  EXPECT_EQ(Calls, 1);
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
  spin(80);
  EXPECT_EQ(OutCalls, 0);
}

TEST_F(MotionTest, WidgetDestroyedDuringFadeNeverFinishes) {
  MotionFactory::set_reduced_motion(false);
  int Calls = 0;
  auto* Target = new QWidget;
  MotionFactory::fade_out(Target, [&] { ++Calls; }, 30);
  delete Target;
  spin(60);
  EXPECT_EQ(Calls, 0);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(MotionStagger, OnlyTheFirstTenRowsFadeEachLaterThanTheLast) {
  MotionFactory::set_reduced_motion(false);
  std::vector<std::unique_ptr<QWidget>> Rows;
  std::vector<QWidget*> Raw;
  for (int I = 0; I < 12; ++I) {
    Rows.push_back(std::make_unique<QWidget>());
    Raw.push_back(Rows.back().get());
  }
  MotionFactory::stagger_in(Raw);
  for (int I = 0; I < 12; ++I) {
    auto* Effect = qobject_cast<QGraphicsOpacityEffect*>(Raw[I]->graphicsEffect());
    auto* Animation = Raw[I]->findChild<QPropertyAnimation*>();
    if (I >= motion::ROW_STAGGER_LIMIT) {
      EXPECT_EQ(Effect, nullptr) << I;
      continue;
    }
    ASSERT_NE(Effect, nullptr) << I;
    EXPECT_DOUBLE_EQ(Effect->opacity(), 0.0) << I;
    EXPECT_EQ(Animation->duration(), motion::ROW_FADE_MS);
    // Row 0 starts at once; every later one waits its turn.
    EXPECT_EQ(Animation->state() == QAbstractAnimation::Running, I == 0) << I;
  }
  EXPECT_TRUE(test::wait_until([&] { return Raw[9]->graphicsEffect() == nullptr; }));
  MotionFactory::set_reduced_motion(true);
  MotionFactory::stagger_in(Raw);
  for (QWidget* Row : Raw) EXPECT_EQ(Row->graphicsEffect(), nullptr);
  MotionFactory::stagger_in({});
  MotionFactory::set_reduced_motion(std::nullopt);
}

}  // namespace
}  // namespace qz
