/*
 * Checks the left-aligned window title where no Mac window is needed: the calls that do nothing on
 * other platforms, the test for the platform plugin, the arithmetic of the label's frame and the
 * table that keeps one label for each window. That table handles labels as bare pointers and lets
 * them go through a callback, so addresses of local integers can stand in for native views.
 */
#include "widgets/macos_title_bar.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

namespace qz::macos_title_bar {
namespace {

using detail::Rect;

TEST(MacosTitleBarTest, NothingOffMacos) {
  EXPECT_FALSE(is_native_title_centred());
  QWidget Window;
  Window.setWindowTitle(QStringLiteral("Quillora"));
  Window.show();
  EXPECT_FALSE(set_left_aligned_title(&Window, QStringLiteral("Quillora")));
  EXPECT_FALSE(set_left_aligned_title(&Window, QString()));
  EXPECT_EQ(Window.windowTitle(), QStringLiteral("Quillora"));  // never changed here
}

TEST(MacosTitleBarTest, OnlyTheCocoaPluginHandsOutViews) {
  EXPECT_TRUE(detail::is_cocoa_platform(QStringLiteral("cocoa")));
  // The comparison is exact, so a capital letter or an empty name is refused.
  for (const char* Name : {"offscreen", "minimal", "xcb", "windows", "Cocoa", ""}) {
    EXPECT_FALSE(detail::is_cocoa_platform(QString::fromLatin1(Name))) << Name;
  }
}

TEST(MacosTitleBarTest, LabelFrameTable) {
  // The zoom button of a standard title bar: 14 x 16 points at x 47, y 6.
  const Rect Zoom{47, 6, 14, 16};
  struct Case {
    const char* Name;
    double FittedWidth;
    double LabelHeight;
    double TitlebarWidth;
    Rect Expected;
  };
  // The left edge is 47 + 14 plus a gap of 12, which is 73. A label 17 high is centred on the
  // button at 6 + (16 - 17) / 2 = 5.5. The width may reach 800 - 73 - 16 = 711; in a bar of 80
  // that sum is -9, which becomes 0.
  const Case Cases[] = {
      {"fits", 120, 16, 800, Rect{73, 6, 120, 16}},
      {"taller label, centred with a half point", 120, 17, 800, Rect{73, 5.5, 120, 17}},
      {"cut to the room left", 900, 16, 800, Rect{73, 6, 800 - 73 - 16, 16}},
      {"empty title", 4, 16, 800, Rect{73, 6, 4, 16}},
      {"bar narrower than the gap", 120, 16, 80, Rect{73, 6, 0, 16}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(detail::title_label_frame(Zoom, C.FittedWidth, C.LabelHeight, C.TitlebarWidth), C.Expected) << C.Name;
  }
}

TEST(MacosTitleBarTest, OneLabelPerWindowUntilItIsDestroyed) {
  std::vector<void*> Released;
  detail::TitleLabels Labels([&Released](void* Label) { Released.push_back(Label); });
  int A = 0, B = 0, C = 0;
  auto Window = std::make_unique<QWidget>();
  QWidget Other;
  EXPECT_EQ(Labels.find(Window.get()), nullptr);
  Labels.store(Window.get(), &A);
  Labels.store(&Other, &C);
  EXPECT_EQ(Labels.find(Window.get()), &A);
  Labels.store(Window.get(), &B);  // made again after AppKit dropped it: the old one is let go
  EXPECT_EQ(Labels.find(Window.get()), &B);
  EXPECT_EQ(Labels.size(), 2u);
  EXPECT_EQ(Released, std::vector<void*>{&A});

  // Kept as a lookup key for after the window is gone; it must not be dereferenced then.
  const void* Address = Window.get();
  Window.reset();  // both destroyed handlers run; the second finds nothing
  EXPECT_EQ(Labels.size(), 1u);
  EXPECT_EQ(Released, (std::vector<void*>{&A, &B}));
  EXPECT_EQ(Labels.find(static_cast<const QObject*>(Address)), nullptr);
  EXPECT_EQ(Labels.find(&Other), &C);
}

}  // namespace
}  // namespace qz::macos_title_bar
