#pragma once

#include <QString>

namespace qz::tooltip_text {

// A tooltip that shows Plain exactly as written. Qt guesses per tooltip whether it is rich
// text, so a title holding markup would be rendered, and an escaped one would show "&amp;"
// literally; escaping every character and marking the whole as rich text (with white space and
// line breaks kept, no wrapping) avoids both. An empty Plain gives an empty tooltip.
QString from_plain(const QString& Plain);

}  // namespace qz::tooltip_text
