#include "core/macos_app_name.h"
#include "core/crash_logger.h"

#ifdef Q_OS_MACOS
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace qz::macos_app_name {

bool set_macos_menu_bar_name(const QString& Name) noexcept {
#ifdef Q_OS_MACOS
  try {
    CFBundleRef Bundle = CFBundleGetMainBundle();
    if (Bundle == nullptr) return false;
    // The dictionary the bundle hands out is its live, mutable copy; a packaged bundle already
    // carries its own name, and setting it again there changes nothing visible.
    auto Info = const_cast<CFMutableDictionaryRef>(CFBundleGetInfoDictionary(Bundle));
    if (Info == nullptr) return false;
    const QByteArray Utf8 = Name.toUtf8();
    CFStringRef Value = CFStringCreateWithCString(kCFAllocatorDefault, Utf8.constData(), kCFStringEncodingUTF8);
    if (Value == nullptr) return false;
    CFDictionarySetValue(Info, CFSTR("CFBundleName"), Value);
    CFRelease(Value);
    return true;
  } catch (...) {
    log_current_exception(QStringLiteral("macos_app_name: set_macos_menu_bar_name"));
    return false;
  }
#else
  (void)Name;
  return false;
#endif
}

}  // namespace qz::macos_app_name
