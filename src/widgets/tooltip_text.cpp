#include "widgets/tooltip_text.h"

#include "utils/html.h"

namespace qz::tooltip_text {

QString from_plain(const QString& Plain) {
  if (Plain.isEmpty()) return {};
  return QStringLiteral("<p style=\"white-space:pre\">") + html::escape(Plain) + QStringLiteral("</p>");
}

}  // namespace qz::tooltip_text
