#pragma once

#include <QString>

class QWidget;

namespace qz::accessibility {

// Gives Widget the accessible name Name and, when not empty, the description Description, and
// marks the name as chosen by hand so the policies that derive names leave it alone. Returns
// Widget.
QWidget* name_control(QWidget* Widget, const QString& Name, const QString& Description = {});

// Text with every "&" removed and the surrounding white space trimmed; then, while it starts
// with a character that is neither a letter or digit nor "(", "[", a double quote or an
// apostrophe, that character and the white space after it go; last, trailing colons, then
// trailing asterisks, then surrounding white space are removed. "⚡ Polish:" gives "Polish".
QString strip_decoration(const QString& Text);

// The boolean property of a button whose bold hover label already has room: the interaction
// polish raises no minimum width on a button that carries it as true.
inline constexpr const char* BUTTON_BOLD_WIDTH_RESERVED_PROPERTY = "HasReservedBoldLabelWidth";

// The property that marks a name as set by hand.
inline constexpr const char* EXPLICIT_NAME_PROPERTY = "qzExplicitAccessibleName";

}  // namespace qz::accessibility
