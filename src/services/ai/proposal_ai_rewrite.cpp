/*
 * Rewrites text offline by swapping fixed phrases for others. rewrite_wording() trims the text,
 * sends it through two tables, adds a third for the "paraphrase" mode and hands the result to
 * polish_wording(). Each table goes through replace_map(), which builds one pattern from its
 * phrases and replaces the matches in a single pass. The passes run in a set order because a later
 * table can match words that an earlier one wrote.
 */
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "services/ai/proposal_ai.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::proposal_ai {

namespace detail {

// Keys use the straight apostrophe; replace_map() makes the curly one match too.
const PhraseTable& contractions() {
  static const PhraseTable Table{
      {"don't", "do not"},       {"doesn't", "does not"},   {"didn't", "did not"},
      {"can't", "cannot"},       {"won't", "will not"},     {"isn't", "is not"},
      {"aren't", "are not"},     {"wasn't", "was not"},     {"weren't", "were not"},
      {"we're", "we are"},       {"we've", "we have"},      {"we'll", "we will"},
      {"it's", "it is"},         {"they're", "they are"},   {"there's", "there is"},
      {"hasn't", "has not"},     {"haven't", "have not"},   {"shouldn't", "should not"},
      {"couldn't", "could not"}, {"wouldn't", "would not"}, {"let's", "let us"},
      {"i'm", "I am"},           {"you're", "you are"},     {"that's", "that is"},
  };
  return Table;
}

// Variants need rows of their own, since a phrase matches as a whole: "utilize" covers neither
// "utilise" nor "utilized".
const PhraseTable& wordiness() {
  static const PhraseTable Table{
      {"in order to", "to"},
      {"due to the fact that", "because"},
      {"in the event that", "if"},
      {"at this point in time", "now"},
      {"a large number of", "many"},
      {"a number of", "several"},
      {"the majority of", "most"},
      {"make use of", "use"},
      {"utilize", "use"},
      {"utilise", "use"},
      {"in spite of the fact that", "although"},
      {"with regard to", "regarding"},
      {"in the near future", "soon"},
      {"has the ability to", "can"},
      {"is able to", "can"},
      {"are able to", "can"},
      {"aims to", "will"},
      {"seeks to", "will"},
      {"endeavours to", "will"},
      {"endeavors to", "will"},
      {"very important", "critical"},
      {"very large", "substantial"},
  };
  return Table;
}

const PhraseTable& paraphrase_connectives() {
  // The first two swap with each other; the single pass keeps them from swapping back.
  static const PhraseTable Table{
      {"furthermore", "in addition"},  {"in addition", "furthermore"},  {"however", "nevertheless"},
      {"moreover", "beyond this"},     {"therefore", "as a result"},    {"additionally", "alongside this"},
      {"thus", "consequently"},        {"for example", "for instance"}, {"in conclusion", "to conclude"},
  };
  return Table;
}

QString replace_map(const QString& Text, const PhraseTable& Mapping) {
  if (Mapping.empty() || Text.isEmpty()) return Text;

  // Longest phrase first, so that at any position the longest phrase wins; equal lengths keep
  // their table order.
  std::vector<std::size_t> Order(Mapping.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
    return text::code_point_length(Mapping[A].first) > text::code_point_length(Mapping[B].first);
  });

  // One capturing group per phrase, in that order, so the group that took part names the entry.
  QStringList Alternatives;
  for (const std::size_t I : Order) {
    QStringList Pieces;
    // Splitting at the apostrophe lets the pieces be escaped separately and rejoined with a class
    // for both apostrophe forms: "don't" becomes don['’]t.
    for (const QString& Piece : Mapping[I].first.split(u'\''))
      Pieces << QRegularExpression::escape(Piece);
    Alternatives << QStringLiteral("(") + Pieces.join(QStringLiteral("['\u2019]")) + QStringLiteral(")");
  }
  // The word boundaries keep "thus" from matching inside "enthusiasm". The outer group must stay
  // non-capturing, so that group 1 belongs to Order[0]; the callback relies on that offset of one.
  const QRegularExpression Pattern =
      regex::make(QStringLiteral("\\b(?:") + Alternatives.join(u'|') + QStringLiteral(")\\b"),
                  QRegularExpression::CaseInsensitiveOption);

  return regex::replace(Pattern, Text, [&](const QRegularExpressionMatch& Match) -> QString {
    for (int Group = 1; Group <= static_cast<int>(Order.size()); ++Group) {
      // A group that took no part in the match has the start -1.
      if (Match.capturedStart(Group) < 0) continue;
      const QString& Replacement = Mapping[Order[static_cast<std::size_t>(Group - 1)]].second;
      const QString Matched = Match.captured(Group);
      const char32_t First = Matched.isEmpty() ? 0 : Matched.toUcs4().front();
      return QChar::isUpper(First) ? text::upper_first(Replacement) : Replacement;
    }
    return Match.captured(0);
  });
}

}  // namespace detail

QString rewrite_wording(const QString& Text, const QString& Mode,
                        const std::optional<AIWritingPreferences>& Preferences) {
  QString Result = text::strip(Text);
  if (Result.isEmpty()) return {};
  // Contractions must be opened first, because the wordiness phrases are spelled in full: "we're
  // able to" becomes "we are able to", and the next pass finds "are able to" and leaves "we can".
  Result = detail::replace_map(Result, detail::contractions());
  Result = detail::replace_map(Result, detail::wordiness());
  // Offline there is no way to change the tone, so every other mode is a plain rewrite.
  if (Mode == QStringLiteral("paraphrase")) Result = detail::replace_map(Result, detail::paraphrase_connectives());
  return polish_wording(Result, Preferences);
}

}  // namespace qz::proposal_ai
