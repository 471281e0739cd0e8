#pragma once

#include <QString>

// Formatting of generated section text into section HTML. Only the marker of a template's
// guidance line is here so far.
namespace qz::proposal_text_format {

// The start of a template's editor-only guidance line: the clipboard pictograph U+1F4CB, one
// space, "Guide". A line that begins with it, once trimmed, is not written text.
inline const QString& TEMPLATE_GUIDE_PREFIX() {
  static const QString Prefix = QStringLiteral("\U0001F4CB Guide");
  return Prefix;
}

}  // namespace qz::proposal_text_format
