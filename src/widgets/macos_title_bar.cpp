/*
 * Replaces the centred title of a macOS window with a text field placed beside the zoom button,
 * driving AppKit through Objective-C runtime functions looked up with dlopen and dlsym. A call to
 * set_left_aligned_title finds the native window behind the widget, then makes or reuses its
 * label, fits it and hides the drawn title. Labels live in one registry shared by the whole
 * process, keyed by widget address, where each entry owns one retained reference. Off macOS only
 * the frame arithmetic, the platform check and the registry are compiled beside stubs that return
 * false.
 */
#include "widgets/macos_title_bar.h"
#include "core/crash_logger.h"

#include "core/qt_connect.h"

#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <algorithm>

#if defined(Q_OS_MACOS)
#include <dlfcn.h>
#endif

namespace qz::macos_title_bar {
namespace detail {

// With the zoom button at X 50, Y 6, 14 wide and 16 high, Left is 50 + 14 + 12 = 76, and a label
// 18 high gets Top 6 + (16 - 18) / 2 = 5. In a title bar 400 wide, MaxWidth is 400 - 76 - 16 =
// 308, so a fitted width of 500 becomes 308. A bar 80 wide would give -12, which is raised to 0.
Rect title_label_frame(const Rect& ZoomFrame, double FittedWidth, double LabelHeight, double TitlebarWidth) {
  const double Left = ZoomFrame.X + ZoomFrame.Width + TITLE_LEFT_GAP_PT;
  const double Top = ZoomFrame.Y + (ZoomFrame.Height - LabelHeight) / 2.0;
  const double MaxWidth = std::max(TitlebarWidth - Left - TITLE_RIGHT_GAP_PT, 0.0);
  return Rect{Left, Top, std::min(FittedWidth, MaxWidth), LabelHeight};
}

bool is_cocoa_platform(const QString& PlatformName) { return PlatformName == QLatin1String("cocoa"); }

TitleLabels::TitleLabels(Release Fn) : release_(std::move(Fn)), guard_(std::make_unique<QObject>()) {}

TitleLabels::~TitleLabels() = default;

void* TitleLabels::find(const QObject* Window) const {
  for (const Entry& E : entries_)
    if (E.Key == Window) return E.Label;
  return nullptr;
}

void TitleLabels::store(QObject* Window, void* Label) {
  // Dropping the old entry first keeps one entry per window, which find and remove rely on when
  // they stop at the first match.
  remove(Window);
  entries_.push_back(Entry{Window, Label});
  // The handler captures the bare address and only compares it, because the window is already
  // being destroyed when the signal arrives. Storing a second label for a window adds a second
  // connection, whose remove then finds nothing and does nothing.
  const void* Key = Window;
  qz::connect(Window, &QObject::destroyed, guard_.get(), [this, Key] { remove(Key); });
}

void TitleLabels::remove(const void* Key) {
  for (auto It = entries_.begin(); It != entries_.end(); ++It) {
    if (It->Key != Key) continue;
    void* Label = It->Label;
    // The entry leaves the list before the release callback runs, so the callback never sees a
    // registry that still holds the label. Erasing invalidates the iterator, hence the return
    // straight after.
    entries_.erase(It);
    if (release_) release_(Label);
    return;
  }
}

std::size_t TitleLabels::size() const { return entries_.size(); }

}  // namespace detail

bool is_native_title_centred() {
#if defined(Q_OS_MACOS)
  return true;
#else
  return false;
#endif
}

#if defined(Q_OS_MACOS)
namespace {

using detail::Rect;

// The Objective-C runtime, reached at run time so that the program loads and runs without it.
// AppKit itself is already loaded by the cocoa platform plugin.
class ObjcBridge {
 public:
  // The library is opened once, on the first call; if anything failed to load, every later call
  // returns null as well.
  static const ObjcBridge* get() {
    static const ObjcBridge Bridge;
    return Bridge.is_loaded_ ? &Bridge : nullptr;
  }

  void* cls(const char* Name) const { return get_class_(Name); }
  void* sel(const char* Name) const { return register_name_(Name); }

  template <class R, class... A>
  R send(void* Receiver, const char* Selector, A... Args) const {
    using Fn = R (*)(void*, void*, A...);
    // objc_msgSend has to be called through a pointer of the target method's exact type, so R and
    // the argument types given by the caller decide which registers are used. A CGFloat argument
    // must be passed as 0.0, not 0, and integer constants need the width of the AppKit type.
    return reinterpret_cast<Fn>(msg_send_)(Receiver, sel(Selector), Args...);
  }
  bool responds(void* Receiver, const char* Selector) const {
    return Receiver != nullptr && send<signed char>(Receiver, "respondsToSelector:", sel(Selector)) != 0;
  }
  // A message whose answer is an NSRect, returned in memory on x86_64.
  Rect send_rect(void* Receiver, const char* Selector) const {
    struct NsRect {
      double X, Y, W, H;
    } Answer{};
#if defined(__x86_64__)
    using Fn = void (*)(NsRect*, void*, void*);
    // On x86_64 a struct of four doubles comes back through a hidden pointer and needs the stret
    // entry point; on arm64 it comes back in registers through the ordinary one.
    reinterpret_cast<Fn>(msg_send_stret_)(&Answer, Receiver, sel(Selector));
#else
    using Fn = NsRect (*)(void*, void*);
    Answer = reinterpret_cast<Fn>(msg_send_)(Receiver, sel(Selector));
#endif
    return Rect{Answer.X, Answer.Y, Answer.W, Answer.H};
  }
  void set_frame(void* Receiver, const Rect& Frame) const {
    struct NsRect {
      double X, Y, W, H;
    };
    send<void>(Receiver, "setFrame:", NsRect{Frame.X, Frame.Y, Frame.Width, Frame.Height});
  }
  void* ns_string(const QString& Text) const {
    return send<void*>(cls("NSString"), "stringWithUTF8String:", Text.toUtf8().constData());
  }

 private:
  ObjcBridge() {
    handle_ = ::dlopen("/usr/lib/libobjc.A.dylib", RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    get_class_ = reinterpret_cast<void* (*)(const char*)>(::dlsym(handle_, "objc_getClass"));
    register_name_ = reinterpret_cast<void* (*)(const char*)>(::dlsym(handle_, "sel_registerName"));
    msg_send_ = ::dlsym(handle_, "objc_msgSend");
#if defined(__x86_64__)
    msg_send_stret_ = ::dlsym(handle_, "objc_msgSend_stret");
    is_loaded_ = msg_send_stret_ != nullptr;
#else
    is_loaded_ = true;
#endif
    is_loaded_ = is_loaded_ && get_class_ != nullptr && register_name_ != nullptr && msg_send_ != nullptr;
  }

  void* handle_ = nullptr;
  void* (*get_class_)(const char*) = nullptr;
  void* (*register_name_)(const char*) = nullptr;
  void* msg_send_ = nullptr;
  void* msg_send_stret_ = nullptr;
  bool is_loaded_ = false;
};

detail::TitleLabels& title_labels() {
  static detail::TitleLabels Labels([](void* Label) {
    if (const ObjcBridge* Bridge = ObjcBridge::get()) Bridge->send<void>(Label, "release");
  });
  return Labels;
}

// Returns the NSWindow behind Window, or null when any step fails; Bridge is filled in only once
// the platform checks have passed.
void* ns_window(QWidget* Window, const ObjcBridge*& Bridge) {
  if (!is_native_title_centred()) return nullptr;
  if (!detail::is_cocoa_platform(QGuiApplication::platformName())) return nullptr;
  Bridge = ObjcBridge::get();
  // The windowHandle test comes before winId because winId would otherwise create a native window
  // as a side effect.
  if (Bridge == nullptr || Window == nullptr || Window->windowHandle() == nullptr) return nullptr;
  void* View = reinterpret_cast<void*>(Window->winId());
  if (!Bridge->responds(View, "window")) return nullptr;
  return Bridge->send<void*>(View, "window");
}

bool apply_title(QWidget* Window, void* NsWindow, const ObjcBridge& B, const QString& Text) {
  void* Zoom = B.send<void*>(NsWindow, "standardWindowButton:", detail::NS_WINDOW_ZOOM_BUTTON);
  void* TitlebarView = Zoom != nullptr ? B.send<void*>(Zoom, "superview") : nullptr;
  if (TitlebarView == nullptr) return false;

  void* Label = title_labels().find(Window);
  // A label without a superview has been taken out of its title bar, so a new one is built and
  // store releases the old one. The registry's own reference keeps the old pointer valid for this
  // question.
  if (Label == nullptr || B.send<void*>(Label, "superview") == nullptr) {
    Label = B.send<void*>(B.cls("NSTextField"), "labelWithString:", B.ns_string(Text));
    if (Label == nullptr) return false;
    B.send<void>(Label, "setFont:", B.send<void*>(B.cls("NSFont"), "titleBarFontOfSize:", 0.0));
    B.send<void>(Label, "setTextColor:", B.send<void*>(B.cls("NSColor"), "windowFrameTextColor"));
    B.send<void>(Label, "setLineBreakMode:", detail::NS_LINE_BREAK_BY_TRUNCATING_TAIL);
    // The flexible right and bottom margins keep the label at the top left while the window is
    // resized.
    B.send<void>(Label, "setAutoresizingMask:", detail::NS_VIEW_MAX_X_MARGIN | detail::NS_VIEW_MIN_Y_MARGIN);
    B.send<void>(TitlebarView, "addSubview:", Label);
    // labelWithString: returns an object the caller does not own, so the retain supplies the
    // reference that the registry later releases.
    title_labels().store(Window, B.send<void*>(Label, "retain"));
  }
  B.send<void>(Label, "setStringValue:", B.ns_string(Text));
  // Fitting must follow the text change, since the frame read next supplies the natural width and
  // height for the layout.
  B.send<void>(Label, "sizeToFit");

  const Rect Fitted = B.send_rect(Label, "frame");
  const Rect Frame = detail::title_label_frame(B.send_rect(Zoom, "frame"), Fitted.Width, Fitted.Height,
                                               B.send_rect(TitlebarView, "frame").Width);
  B.set_frame(Label, Frame);
  // Last, so that a failure before this point leaves the native title showing.
  B.send<void>(NsWindow, "setTitleVisibility:", NS_WINDOW_TITLE_HIDDEN);
  return true;
}

}  // namespace
#endif

bool set_left_aligned_title(QWidget* Window, const QString& Text) {
#if defined(Q_OS_MACOS)
  const ObjcBridge* Bridge = nullptr;
  void* NsWindow = ns_window(Window, Bridge);
  if (NsWindow == nullptr || Bridge == nullptr) return false;
  try {
    return apply_title(Window, NsWindow, *Bridge, Text);
  } catch (...) {
    log_current_exception(QStringLiteral("macos_title_bar: set_left_aligned_title"));
    return false;  // an Objective-C exception from AppKit: the title stays where macOS draws it
  }
#else
  Q_UNUSED(Window);
  Q_UNUSED(Text);
  return false;
#endif
}

}  // namespace qz::macos_title_bar
