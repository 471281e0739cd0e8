// The import's length limit and the refusal that names it.
#include "services/import/readers/import_size.h"

#include "utils/numbers.h"

namespace qz::import_size {

// Turns a reader's counts into the one message shown for a document over the limit. The tests run
// from words to paragraphs to all paragraphs, and the first limit passed is the only one named. A
// PageCount above 0 selects wording by pages, otherwise the text speaks of paragraphs alone.
// Nothing here checks that a limit was passed at all, so the caller must have decided that
// already.
QString refusal_text(const Reached& Counted, const Limit& Bound, const QString& FileName) {
  const QString Words = numbers::group_int(Bound.Words);
  const QString Paragraphs = numbers::group_int(Bound.Paragraphs);
  const QString AllParagraphs = numbers::group_int(Bound.AllParagraphs);
  // The document's own count as far as it was read: a writer finds the same in a word processor.
  QString Found;
  // The comparison is strict: with the default limit, 120000 words fall through to the paragraph
  // test and 120001 are reported here. The last branch has no test and takes whatever is left.
  if (Counted.Words > Bound.Words)
    Found = Counted.PageCount > 0 ? QStringLiteral("the first %1 of its %2 pages hold more than %3 words")
                                        .arg(numbers::group_int(Counted.PagesRead), numbers::group_int(Counted.PageCount), Words)
                                  : QStringLiteral("its first %1 paragraphs hold more than %2 words")
                                        .arg(numbers::group_int(Counted.Paragraphs), Words);
  else if (Counted.Paragraphs > Bound.Paragraphs)
    Found = Counted.PageCount > 0 ? QStringLiteral("its %1 pages hold %2 paragraphs")
                                        .arg(numbers::group_int(Counted.PageCount), numbers::group_int(Counted.Paragraphs))
                                  : QStringLiteral("it has more than %1 paragraphs").arg(Paragraphs);
  else
    Found = Counted.PageCount > 0 ? QStringLiteral("its %1 pages hold %2 paragraphs, pictures and empty ones included")
                                        .arg(numbers::group_int(Counted.PageCount), numbers::group_int(Counted.AllParagraphs))
                                  : QStringLiteral("it has more than %1 paragraphs, empty ones included").arg(AllParagraphs);
  // The name and Found are joined with +, and arg() binds only to the literal before it, so a file
  // called "50%1.pdf" keeps its %1.
  return QStringLiteral(u"“") + FileName + QStringLiteral(u"” is too large to open in the editor: ") + Found +
         QStringLiteral(". The editor takes in at most %1 words and %2 paragraphs at once, counted as a word processor "
                        "counts them (%3 paragraphs with the empty ones). Nothing was imported.")
             .arg(Words, Paragraphs, AllParagraphs) +
         QStringLiteral(u"\n\nSave a shorter copy of it — for example the proposal without its annexes — or split it "
                        u"into parts, and import that.");
}

}  // namespace qz::import_size
