#include "utils/html.h"

namespace qz::html {

QString escape(const QString& Text, bool Quote) {
  QString Out;
  Out.reserve(Text.size() + Text.size() / 8);
  for (const QChar Char : Text) {
    switch (Char.unicode()) {
      case u'&': Out += QLatin1String("&amp;"); break;
      case u'<': Out += QLatin1String("&lt;"); break;
      case u'>': Out += QLatin1String("&gt;"); break;
      case u'"':
        if (Quote) {
          Out += QLatin1String("&quot;");
        } else {
          Out += Char;
        }
        break;
      case u'\'':
        if (Quote) {
          Out += QLatin1String("&#x27;");
        } else {
          Out += Char;
        }
        break;
      default: Out += Char; break;
    }
  }
  return Out;
}

}  // namespace qz::html
