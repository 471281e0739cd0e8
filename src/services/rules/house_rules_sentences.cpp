/*
 * Cuts text into sentences and measures how many words two sentences share. Splitting scans for
 * white-space runs and tests the characters on either side of each run to decide whether to cut
 * there. The comparison first reduces both sentences to sets of lower-cased content words, so word
 * order and repetition do not count. Apart from a constant word list, nothing is kept between
 * calls.
 */
#include "services/rules/house_rules.h"

#include "utils/text.h"

namespace qz::proposal_house_rules {

namespace {

bool is_sentence_end(QChar C) { return C == u'.' || C == u'!' || C == u'?'; }

bool is_closing_quote(QChar C) { return C == u'"' || C == u'\u201D' || C == u'\u2019' || C == u'\''; }

bool opens_sentence(QChar C) {
  return C == u'"' || C == u'\u201C' || C == u'\'' || C == u'(' || (C >= u'A' && C <= u'Z') ||
         (C >= u'0' && C <= u'9');
}

// In 'He said "Go." Then' the character before the run is the quote, so the full stop is looked
// for one place further back. One closing quote is stepped over, not two.
bool ends_sentence_before(const QString& Text, qsizetype RunStart) {
  if (RunStart >= 1 && is_sentence_end(Text[RunStart - 1])) return true;
  return RunStart >= 2 && is_closing_quote(Text[RunStart - 1]) && is_sentence_end(Text[RunStart - 2]);
}

const QSet<QString>& stop_words() {
  static const QSet<QString> Words{
      "a",    "also", "an",      "and",   "are",          "as",           "at",    "be",    "been", "by",
      "can",  "for",  "foundation", "from", "has",        "have",         "in",    "into",  "is",   "it",
      "its",  "of",   "on",      "or",    "organisation", "organization", "our",   "society", "that", "the",
      "their", "these", "they",  "this",  "those",        "through",      "to",    "trust", "us",   "was",
      "we",   "were", "which",   "who",   "will",         "with"};
  return Words;
}

}  // namespace

QStringList split_sentences(const QString& Text) {
  QStringList Pieces;
  qsizetype PieceStart = 0;
  qsizetype At = 0;
  const qsizetype Size = Text.size();
  while (At < Size) {
    // Every white-space character of the set is in the BMP, so one UTF-16 unit is one character.
    if (!text::is_space(Text[At])) {
      ++At;
      continue;
    }
    const qsizetype RunStart = At;
    while (At < Size && text::is_space(Text[At])) ++At;
    // The bounds test comes first because a run at the end of the text leaves At equal to Size. A
    // lower-case letter after the run keeps the sentence whole, as in "etc. and".
    if (At < Size && ends_sentence_before(Text, RunStart) && opens_sentence(Text[At])) {
      Pieces << Text.mid(PieceStart, RunStart - PieceStart);
      PieceStart = At;
    }
  }
  Pieces << Text.mid(PieceStart);
  QStringList Kept;
  for (const QString& Piece : Pieces)
    if (!text::strip(Piece).isEmpty()) Kept << Piece;
  return Kept;
}

QSet<QString> content_words(const QString& Sentence) {
  QSet<QString> Words;
  const QString Lowered = Sentence.toLower();
  QString Word;
  const auto keep = [&Words, &Word] {
    // Any character outside a-z and 0-9 ends a word, so "don't" gives "don" and a "t" that is
    // dropped for its length.
    if (Word.size() >= 2 && !stop_words().contains(Word)) Words.insert(Word);
    Word.clear();
  };
  for (const QChar C : Lowered) {
    if ((C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9'))
      Word += C;
    else
      keep();
  }
  // The last word has no separator behind it and would be lost without this call.
  keep();
  return Words;
}

bool is_near_duplicate(const QString& Sentence, const QString& Other, double Share) {
  const QSet<QString> A = content_words(Sentence);
  const QSet<QString> B = content_words(Other);
  if (A.size() < MIN_DUPLICATE_WORDS || B.size() < MIN_DUPLICATE_WORDS) return false;
  const qsizetype Shared = QSet<QString>(A).intersect(B).size();
  // Shared words sit in both sizes, so they are subtracted once: 8 and 7 words with 6 in common
  // give 9, a share of 0.67.
  const qsizetype Union = A.size() + B.size() - Shared;
  return static_cast<double>(Shared) / static_cast<double>(Union) >= Share;
}

}  // namespace qz::proposal_house_rules
