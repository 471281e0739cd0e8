#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;

// macOS draws a window's title centred and offers no way to align it. On macOS this hides the
// drawn title (the title string itself stays set, for the Dock, the Window menu and screen
// readers) and puts a plain label with the same text just right of the green zoom button.
// Everywhere else, and whenever the native pieces are out of reach, nothing is done. Purely
// cosmetic: failures change nothing, are never shown and never logged.
namespace qz::macos_title_bar {

// NSWindowTitleHidden, the title visibility that hides the drawn title.
inline constexpr long NS_WINDOW_TITLE_HIDDEN = 1;

// True where the system draws the title-bar text centred: on macOS.
bool is_native_title_centred();

// Shows Text at the left of Window's macOS title bar, creating the label on the first call and
// updating it on later ones. True when applied; false off macOS, under a platform plugin other
// than "cocoa", before the window has a native window, without the Objective-C runtime, and on
// any failure. GUI thread only.
bool set_left_aligned_title(QWidget* Window, const QString& Text);

// ---- The platform-independent parts, kept apart so they are tested everywhere -------------
namespace detail {

inline constexpr unsigned long NS_WINDOW_ZOOM_BUTTON = 2;
inline constexpr unsigned long NS_VIEW_MAX_X_MARGIN = 4;
inline constexpr unsigned long NS_VIEW_MIN_Y_MARGIN = 8;
inline constexpr unsigned long NS_LINE_BREAK_BY_TRUNCATING_TAIL = 4;
inline constexpr double TITLE_LEFT_GAP_PT = 12;
inline constexpr double TITLE_RIGHT_GAP_PT = 16;

// An AppKit rectangle in points (origin at the bottom left of the superview).
struct Rect {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  bool operator==(const Rect&) const = default;
};

// Where the label goes: TITLE_LEFT_GAP_PT right of the zoom button, its vertical centre on the
// button's, and never wider than the room left before TITLE_RIGHT_GAP_PT from the title bar's
// right edge (0 when there is none); a wider title is cut with an ellipsis by the label.
Rect title_label_frame(const Rect& ZoomFrame, double FittedWidth, double LabelHeight, double TitlebarWidth);

// Only under the cocoa plugin is a window's winId an NSView; any other handle used as a view
// crashes the process, so this is asked before the handle is touched.
bool is_cocoa_platform(const QString& PlatformName);

// The labels made so far, one per window, keyed by the window's address. An entry holds its
// own reference to the label (Release drops it) and goes when the window's destroyed signal
// fires, so a new window at the same address gets a fresh label.
class TitleLabels {
 public:
  using Release = std::function<void(void* Label)>;
  explicit TitleLabels(Release Fn);
  ~TitleLabels();
  TitleLabels(const TitleLabels&) = delete;
  TitleLabels& operator=(const TitleLabels&) = delete;

  void* find(const QObject* Window) const;
  // Keeps Label for Window (dropping a label kept before) and forgets it when Window is destroyed.
  void store(QObject* Window, void* Label);
  void remove(const void* Key);
  std::size_t size() const;

 private:
  struct Entry {
    const void* Key;
    void* Label;
  };
  Release release_;
  std::vector<Entry> entries_;
  // The receiver of the windows' destroyed signals: they stop reaching this registry with it.
  std::unique_ptr<QObject> guard_;
};

}  // namespace detail

}  // namespace qz::macos_title_bar
