// The import's length limit and the refusal that names it.
#include "services/import/readers/import_size.h"

#include "utils/numbers.h"

namespace qz::import_size {

bool is_past(const Limit& Bound, qint64 Words, qint64 Paragraphs) {
  return Words > Bound.Words || Paragraphs > Bound.Paragraphs;
}

QString refusal_text(const Reached& Counted, const Limit& Bound, const QString& FileName) {
  const bool IsWords = Counted.Words > Bound.Words;
  const QString Words = numbers::group_int(Bound.Words);
  const QString Paragraphs = numbers::group_int(Bound.Paragraphs);
  // The document's own count as far as it was read: a writer finds the same in a word processor.
  QString Found;
  if (Counted.PageCount > 0 && IsWords)
    Found = QStringLiteral("the first %1 of its %2 pages hold more than %3 words")
                .arg(numbers::group_int(Counted.PagesRead), numbers::group_int(Counted.PageCount), Words);
  else if (Counted.PageCount > 0)
    Found = QStringLiteral("its %1 pages hold %2 paragraphs")
                .arg(numbers::group_int(Counted.PageCount), numbers::group_int(Counted.Paragraphs));
  else if (IsWords)
    Found = QStringLiteral("its first %1 paragraphs hold more than %2 words")
                .arg(numbers::group_int(Counted.Paragraphs), Words);
  else
    Found = QStringLiteral("it has more than %1 paragraphs").arg(Paragraphs);
  return QStringLiteral(u"“") + FileName + QStringLiteral(u"” is too large to open in the editor: ") + Found +
         QStringLiteral(". The editor takes in at most %1 words and %2 paragraphs at once, counted as a word processor "
                        "counts them. Nothing was imported.")
             .arg(Words, Paragraphs) +
         QStringLiteral(u"\n\nSave a shorter copy of it — for example the proposal without its annexes — or split it "
                        u"into parts, and import that.");
}

}  // namespace qz::import_size
