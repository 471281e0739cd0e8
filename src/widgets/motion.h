#pragma once

#include <QPixmap>
#include <QStackedWidget>

#include <functional>
#include <optional>
#include <vector>

class QPixmap;
class QWidget;

// The one place where the interface animates. Every fade is short, functional and skipped
// when the operating system asks for reduced motion.
namespace qz::motion {

// Upper bound of every animation's duration.
inline constexpr int MAX_DURATION_MS = 200;
// Duration of a page switch's cross-fade.
inline constexpr int SCREEN_FADE_MS = 150;
// Default duration of fade_in and fade_out: a toast's arrival and departure.
inline constexpr int TOAST_FADE_MS = 140;
// Each row's fade in stagger_in, the delay between two rows' starts, and how many rows fade.
inline constexpr int ROW_FADE_MS = 140;
inline constexpr int ROW_STAGGER_MS = 18;
inline constexpr int ROW_STAGGER_LIMIT = 10;

// Set (to any value) in a process run by the unit-test runner: nothing animates there, since the
// tests grab pixels and measure geometry straight after an action and must see its end state.
inline constexpr const char* UNIT_TEST_PROCESS_VARIABLE = "QZ_UNIT_TEST_PROCESS";

}  // namespace qz::motion

namespace qz {

class MotionFactory {
 public:
  MotionFactory() = delete;

  // Whether animations may run now: never in a unit-test process (asked anew at every call, before
  // any override); otherwise not when set_reduced_motion(true) overrides or the system asks for
  // reduced motion. The system setting is read once and cached.
  static bool is_enabled();
  // true or false overrides the system setting; nullopt makes the next is_enabled() read it again.
  static void set_reduced_motion(std::optional<bool> IsReduced);

  // Fades Widget from transparent to opaque and removes the effect at the end, so a resting
  // widget carries none. With motion off the widget is left as it is (fully opaque).
  static void fade_in(QWidget* Widget, int DurationMs = motion::TOAST_FADE_MS, int DelayMs = 0);
  // Fades Widget to transparent and leaves it so; OnFinished then runs once. With motion off
  // OnFinished runs before this returns. A null widget is ignored and OnFinished never runs.
  static void fade_out(QWidget* Widget, std::function<void()> OnFinished, int DurationMs = motion::TOAST_FADE_MS);
  // Fades freshly added rows in, top first: row i (from 0) starts i * ROW_STAGGER_MS after the
  // call and is transparent until then. Rows from the ROW_STAGGER_LIMIT-th on, and every row
  // with motion off, show at once.
  static void stagger_in(const std::vector<QWidget*>& Widgets);
  // Ends a fade of Widget where it stands: the fade, started or waiting, goes with its effect,
  // and the widget shows fully at once. A widget without a fade, or a null one, is left alone.
  static void settle(QWidget* Widget);
  // Lays Snapshot over Host (a label named "MotionCrossFade" that lets clicks through) and fades
  // it away, so a live page never carries an effect. No overlay with motion off or without a
  // picture.
  static void cross_fade_from(QWidget* Host, const QPixmap& Snapshot);

 private:
  static int clamp(int DurationMs);
  static void fade(QWidget* Widget, double Start, double End, int DurationMs, int DelayMs,
                   std::function<void()> OnFinished, bool IsKeepingEffect);
  static bool read_os_reduce_motion();
  static bool is_unit_test_process();

  static std::optional<bool> is_reduced_motion_;
};

// A page stack whose page switches cross-fade from a picture of the page being left. Its two
// switching operations hide QStackedWidget's (which are not virtual): call them through this type.
// With motion off it behaves exactly as a QStackedWidget.
class CrossFadeStackedWidget : public QStackedWidget {
  Q_OBJECT
 public:
  using QStackedWidget::QStackedWidget;

 public Q_SLOTS:
  void setCurrentIndex(int Index);
  void setCurrentWidget(QWidget* Widget);

 private:
  std::optional<QPixmap> snapshot() const;
};

}  // namespace qz
