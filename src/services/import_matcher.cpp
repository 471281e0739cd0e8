/*
 * Scores two headings over the same filtered word lists, once by character order and once by
 * shared words, and returns the better score. A small spelling difference or a changed word order
 * can therefore still score high. Nothing is lower-cased here: the stop words are in lower case,
 * so "The" stays a word unless the caller normalises first.
 */
#include "services/import_matcher.h"

#include <QSet>

#include "utils/sequence_match.h"
#include "utils/text.h"

namespace qz::import_matcher {
namespace {

const QSet<QString>& STOPWORDS() {
  static const QSet<QString> Words{
      QStringLiteral("a"),        QStringLiteral("an"),      QStringLiteral("and"),   QStringLiteral("are"),
      QStringLiteral("as"),       QStringLiteral("at"),      QStringLiteral("by"),    QStringLiteral("for"),
      QStringLiteral("in"),       QStringLiteral("is"),      QStringLiteral("its"),   QStringLiteral("of"),
      QStringLiteral("on"),       QStringLiteral("or"),      QStringLiteral("our"),   QStringLiteral("project"),
      QStringLiteral("proposed"), QStringLiteral("that"),    QStringLiteral("the"),   QStringLiteral("their"),
      QStringLiteral("this"),     QStringLiteral("to"),      QStringLiteral("with"),  QStringLiteral("your"),
  };
  return Words;
}

QStringList tokens(const QString& Text) {
  QStringList Kept;
  for (const QString& Word : text::split(Text))
    if (!STOPWORDS().contains(Word)) Kept << Word;
  return Kept;
}

}  // namespace

const QStringList& CONTENTS_HEADINGS() {
  static const QStringList Headings{
      QStringLiteral("contents"),          QStringLiteral("toc"),   QStringLiteral("list of contents"),
      QStringLiteral("table of contents"), QStringLiteral("index"), QStringLiteral("content"),
  };
  return Headings;
}

double similarity(const QString& A, const QString& B) {
  const QStringList TokensA = tokens(A);
  const QStringList TokensB = tokens(B);
  // A heading made only of stop words, such as "the project", scores 0 even against itself. This
  // return also keeps the union below from being empty, so the division is defined.
  if (TokensA.isEmpty() || TokensB.isEmpty()) return 0.0;
  const double Ratio = sequence_match::text_matcher(TokensA.join(u' '), TokensB.join(u' ')).ratio();
  const QSet<QString> SetA(TokensA.begin(), TokensA.end());
  const QSet<QString> SetB(TokensB.begin(), TokensB.end());
  // intersect and unite change the set they are called on, hence the copies. "budget summary" and
  // "summary of the budget" share 2 of 2 words and score 1.
  const double Jaccard = double(QSet<QString>(SetA).intersect(SetB).size()) / double(QSet<QString>(SetA).unite(SetB).size());
  return std::max(Ratio, Jaccard);
}

}  // namespace qz::import_matcher
