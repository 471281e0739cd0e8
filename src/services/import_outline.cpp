#include "services/import_outline.h"

#include <QRegularExpression>

#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_outline {

QStringList split_sentences(const QString& Text) {
  static const QRegularExpression SentenceSplit =
      regex::make(QStringLiteral("(?<=[.!?])") + regex::WS + QStringLiteral("+(?=[\"'\u201C(]?[A-Z0-9])"));
  const QString Collapsed = text::split(Text).join(u' ');
  QStringList Sentences;
  if (Collapsed.isEmpty()) return Sentences;
  for (const QString& Piece : regex::split(SentenceSplit, Collapsed)) {
    const QString Trimmed = text::strip(Piece);
    if (!Trimmed.isEmpty()) Sentences << Trimmed;
  }
  return Sentences;
}

}  // namespace qz::import_outline
