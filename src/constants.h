#pragma once

// The application's fixed identity. The four support contacts differ per deployment: they are
// build settings (QZ_SUPPORT_EMAIL, QZ_SUPPORT_PHONE, QZ_CONTACT_PAGE_URL, QZ_HOW_TO_URL when
// configuring) and are defined in constants.cpp so that changing one rebuilds one file.
namespace qz::constants {

inline constexpr const char* APP_DISPLAY_NAME = "Quillora";
inline constexpr const char* APP_NAME = "Quillora - Scrivanta";
inline constexpr const char* APP_VERSION = "1.0.0";
inline constexpr const char* APP_TAGLINE = "Offline-first grant proposals";
inline constexpr const char* VENDOR_NAME = "Orvessa Foundation";
// One line, shown muted in the About dialog.
inline constexpr const char* APP_COPYRIGHT = "Copyright \u00A9 2025 Orvessa Foundation";
// The settings store's names; the organisation is the display name on purpose.
inline constexpr const char* ORGANIZATION_NAME = APP_DISPLAY_NAME;
inline constexpr const char* APPLICATION_NAME = "Scrivanta";

extern const char* const SUPPORT_EMAIL;
extern const char* const SUPPORT_PHONE;
// HTTPS address of the maker's contact page; its path is "/contact/".
extern const char* const CONTACT_PAGE_URL;
// HTTPS address of the product's how-to page; its path is "/how-to".
extern const char* const HOW_TO_URL;

}  // namespace qz::constants
