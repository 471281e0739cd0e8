#pragma once

#include <QString>

// The application's name in the macOS menu bar. macOS reads it once, when it builds the
// application menu, so start-up sets it before the application object exists.
namespace qz::macos_app_name {

// Sets CFBundleName of the running bundle's information dictionary to Name; true when the name
// was applied. On every other platform it changes nothing and gives false. Never throws.
bool set_macos_menu_bar_name(const QString& Name) noexcept;

}  // namespace qz::macos_app_name
