#pragma once

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The one place where the interface animates. Every fade is short, functional and skipped
// when the operating system asks for reduced motion.
namespace qz::motion {

// Upper bound of every animation's duration.
inline constexpr int MAX_DURATION_MS = 200;
// Default duration of fade_in and fade_out: a toast's arrival and departure.
inline constexpr int TOAST_FADE_MS = 140;
// Each row's fade in stagger_in, the delay between two rows' starts, and how many rows fade.
inline constexpr int ROW_FADE_MS = 140;
inline constexpr int ROW_STAGGER_MS = 18;
inline constexpr int ROW_STAGGER_LIMIT = 10;

}  // namespace qz::motion

namespace qz {

class MotionFactory {
 public:
  MotionFactory() = delete;

  // Whether animations may run now: false when the system asks for reduced motion or when
  // set_reduced_motion(true) overrides it. The system setting is read once and cached.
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

 private:
  static int clamp(int DurationMs);
  static void fade(QWidget* Widget, double Start, double End, int DurationMs, int DelayMs,
                   std::function<void()> OnFinished, bool IsKeepingEffect);
  static bool read_os_reduce_motion();

  static std::optional<bool> IsReducedMotion;
};

}  // namespace qz
