#pragma once

#include <QString>

class QWidget;

namespace qz::accessibility {

// Gives Widget the accessible name Name and, when not empty, the description Description, and
// marks the name as chosen by hand so the policies that derive names leave it alone. Returns
// Widget.
QWidget* name_control(QWidget* Widget, const QString& Name, const QString& Description = {});

// The property that marks a name as set by hand.
inline constexpr const char* EXPLICIT_NAME_PROPERTY = "qzExplicitAccessibleName";

}  // namespace qz::accessibility
