#pragma once

#include <QString>

namespace qz::html {

// Text made safe for HTML: "&" first (so the entities written are not escaped again), then "<"
// and ">", and with Quote also '"' as "&quot;" and "'" as "&#x27;". Every other character, line
// breaks included, is kept. QString::toHtmlEscaped leaves "'" alone and is not used for this.
QString escape(const QString& Text, bool Quote = true);

// Character references decoded as HTML defines them: the named references of the full table
// (legacy names also without ";", the longest known name winning), decimal and hexadecimal
// references (with or without ";"), where 0, surrogates and values past U+10FFFF give U+FFFD,
// 0x80-0x9F read as Windows-1252, and other control characters and non-characters give nothing.
// Anything that is no reference stays as written.
QString unescape(const QString& Text);

}  // namespace qz::html
