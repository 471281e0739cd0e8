#pragma once

#include <QString>

namespace qz::html {

// Text made safe for HTML: "&" first (so the entities written are not escaped again), then "<"
// and ">", and with Quote also '"' as "&quot;" and "'" as "&#x27;". Every other character, line
// breaks included, is kept. QString::toHtmlEscaped leaves "'" alone and is not used for this.
QString escape(const QString& Text, bool Quote = true);

}  // namespace qz::html
