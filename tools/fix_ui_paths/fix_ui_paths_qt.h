#pragma once

#include <QString>

#include <iostream>

// A developer tool, not part of the running program: points a Designer form's images at the
// compiled image resources and its resource-file references at the project's resource
// collection, so that Qt Designer shows the images.
namespace qz::fix_ui_paths_qt {

inline constexpr const char* IMAGE_RESOURCE_PREFIX = ":/resources/images/";
inline constexpr const char* RESOURCE_COLLECTION = "resources/qrc/resources.qrc";

// Every <pixmap>…</pixmap> (its text may be empty or span lines) becomes
// <pixmap>:/resources/images/<text after its last "/"></pixmap>, every resource="..." becomes
// resource="resources/qrc/resources.qrc". True when the form changed and was written in place,
// printing "✅ Updated for Qt Designer: <name>" to Out; false, printing nothing, otherwise.
// Throws OsError and UiFormDecodeError; catches nothing.
bool fix_ui_for_designer(const QString& UiPath, std::ostream& Out = std::cout);

}  // namespace qz::fix_ui_paths_qt
