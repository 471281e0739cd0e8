/*
 * Judges a generated text by running it through a series of patterns and counts and collecting the
 * name of each problem found. The tests run on the stripped text, and an empty one ends the check
 * at once. Repeats are found by cutting the text into sentences and comparing their normalised
 * keys. The tests for a finished ending and a minimum length apply to paragraphs only.
 */
#include "services/import_output_check.h"

#include "services/proposal_house_rules.h"

#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>
#include <QSet>

namespace qz::import_output_check {
namespace {

// With the multiline option "^" holds at every line start, so "Note:" opening a third line is
// found, while "please note:" within a line is not. The phrases without "^", such as "as an ai",
// are found anywhere.
const QRegularExpression& META() {
  const QString S = regex::WS.toString();
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("^") + S +
          QStringLiteral("*(?:sure|certainly|of course|okay|ok|here(?:'s| is| are)|below is|i (?:have|will|can|cannot|"
                         "can't|am))\\b|\\bas an ai\\b|\\blanguage model\\b|^") +
          S + QStringLiteral("*(?:note|paragraph \\d+|output|answer|response|rewritten)") + S +
          QStringLiteral("*:|\\bi hope this helps\\b|\\blet me know\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  return Pattern;
}

// Square brackets need one of the listed words inside, so "[insert name]" matches and "[1]" does
// not; curly brackets match with any short content. Three full stops pass as an ellipsis, four
// count as a blank.
const QRegularExpression& PLACEHOLDER() {
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("\\[[^\\]\\n]{0,40}(?:insert|name|date|amount|xx+|tbd|enter|add)[^\\]\\n]{0,40}\\]|\\{[^}\\n]{1,40}\\}|"
                     "<[a-z][^>\\n]{0,40}>|_{3,}|\\.{4,}|\u2026{2,}|\\bX{3,}\\b|\\bTBD\\b|\\blorem ipsum\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& MARKDOWN() {
  const QString S = regex::WS.toString();
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("\\*\\*|__|```|^#{1,6}") + S + QStringLiteral("|^") + S + QStringLiteral("*>") + S,
                  QRegularExpression::MultilineOption);
  return Pattern;
}

// Closing quotes, brackets and "%" are accepted as endings too, so "grew by 40%" is finished.
// There is no multiline option here: "$" must stay the end of the whole text, not of a line.
const QRegularExpression& SENTENCE_END() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("[.!?:;)\\]\"'\u201D\u2019%]") + regex::WS.toString() + QStringLiteral("*$"));
  return Pattern;
}

// The straight apostrophe belongs to a word, the hyphen does not: "don't" is one word and
// "well-being" two. Both the length test and the repeat keys depend on this.
const QRegularExpression& WORD() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("[A-Za-z0-9\u00C0-\u024F']+"));
  return Pattern;
}

// Unlike the splitter in import_outline, this one does not look at what follows the space, so
// "approx. five" is cut in two here and stays whole there.
const QRegularExpression& SENTENCE_BREAK() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("(?<=[.!?])") + regex::WS.toString() + QStringLiteral("+"));
  return Pattern;
}

qsizetype word_count(const QString& Text) {
  qsizetype Count = 0;
  auto Matches = WORD().globalMatch(Text);
  while (Matches.hasNext()) {
    Matches.next();
    ++Count;
  }
  return Count;
}

}  // namespace

QStringList sentences(const QString& Text) {
  QStringList Pieces;
  for (const QString& Piece : regex::split(SENTENCE_BREAK(), Text)) {
    const QString Stripped = text::strip(Piece);
    if (!Stripped.isEmpty()) Pieces << Stripped;
  }
  return Pieces;
}

// Punctuation and case drop out, so "We train women farmers." and "we train women farmers!" share
// one key and count as a repeat.
QString normal(const QString& Text) {
  QStringList Words;
  auto Matches = WORD().globalMatch(Text.toLower());
  while (Matches.hasNext()) Words << Matches.next().captured(0);
  return Words.join(u' ');
}

double non_latin_share(const QString& Text) {
  qsizetype Letters = 0;
  qsizetype NonLatin = 0;
  // Whole code points are needed: in UTF-16 a letter beyond U+FFFF is two surrogates, neither of
  // which has a letter category, and it would go uncounted.
  for (const char32_t C : Text.toUcs4()) {
    switch (QChar::category(C)) {
      case QChar::Letter_Uppercase:
      case QChar::Letter_Lowercase:
      case QChar::Letter_Titlecase:
      case QChar::Letter_Modifier:
      case QChar::Letter_Other:
        ++Letters;
        if (C > 0x24F) ++NonLatin;
        break;
      default:
        break;
    }
  }
  return Letters == 0 ? 0.0 : static_cast<double>(NonLatin) / static_cast<double>(Letters);
}

QStringList output_problems(const QString& Text, const QString& Kind) {
  const QString Stripped = text::strip(Text);
  if (Stripped.isEmpty()) return {P_MISSING.toString()};
  QStringList Problems;
  if (META().match(Stripped).hasMatch()) Problems << P_META.toString();
  if (PLACEHOLDER().match(Stripped).hasMatch()) Problems << P_PLACEHOLDER.toString();
  if (MARKDOWN().match(Stripped).hasMatch()) Problems << P_MARKDOWN.toString();
  // The share must exceed the limit: 3 non-Latin letters among 20 give 0.15 and pass, 4 give 0.2
  // and are named.
  if (non_latin_share(Stripped) > NON_LATIN_SHARE) Problems << P_LANGUAGE.toString();
  if (proposal_house_rules::grant_meta_in(Stripped)) Problems << P_GRANT_META.toString();
  if (proposal_house_rules::plan_label_in(Stripped)) Problems << P_PLAN_LABEL.toString();
  QSet<QString> Seen;
  for (const QString& Sentence : sentences(Stripped)) {
    const QString Key = normal(Sentence);
    // Short sentences may repeat freely; only the first repeat of a longer one is named.
    if (text::split(Key).size() >= 4 && Seen.contains(Key)) {
      Problems << P_REPEATED.toString();
      break;
    }
    Seen.insert(Key);
  }
  if (Kind == u"paragraph") {
    if (!SENTENCE_END().match(Stripped).hasMatch()) Problems << P_UNFINISHED.toString();
    // Independent of the test above: the paragraph "Budget" is named both unfinished and too
    // short.
    if (word_count(Stripped) < MIN_PARAGRAPH_WORDS) Problems << P_TOO_SHORT.toString();
  }
  return Problems;
}

}  // namespace qz::import_output_check
