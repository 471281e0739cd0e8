/*
 * Recognises the parts of a donor's template by pattern: labels waiting for an answer,
 * placeholders, instructions and length limits. The patterns are compiled once, at first use,
 * through one helper that sets the white-space class. Two predicates add a word count to their
 * pattern, so that a long passage which merely contains a match is not taken for a field or a
 * placeholder.
 */
#include "services/import_template.h"

#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_template {
namespace {

// The patterns are written with "\s" for readability; the program's white-space class stands in
// for it, so that every module agrees on what white space is.
QRegularExpression compile(QString Pattern, QRegularExpression::PatternOptions Options = {}) {
  // This is a plain text replacement, and "*" or "+" often follows directly, so the inserted class
  // must read as a single unit.
  Pattern.replace(QStringLiteral("\\s"), regex::WS.toString());
  return regex::make(Pattern, Options);
}

}  // namespace

// The match must reach the end of the text with nothing but blank marks or a bracket after the
// colon: "Name: ____" is a label, "Name: Asha" is already answered and is not.
const QRegularExpression& LABEL_FIELD_PATTERN() {
  static const QRegularExpression Pattern = compile(QStringLiteral(
      "^\\s*([A-Za-z][\\w /&().,'-]{1,60}?)\\s*[:\uFF1A]\\s*(?:_{2,}|\\.{3,}|\u2026+|\\[.*\\])?\\s*$"));
  return Pattern;
}

const QRegularExpression& PLACEHOLDER_PATTERN() {
  static const QRegularExpression Pattern = compile(
      QStringLiteral("\\[(?:insert|enter|add|type|name|date|amount|organi[sz]ation|project|ngo|your)[^\\]]{0,60}\\]"
                     "|<(?:insert|enter|add|type|name|date|amount|organi[sz]ation|project|ngo|your)[^>]{0,60}>"
                     "|\\{[^{}]{1,40}\\}|_{4,}|\\.{6,}|\u2026{2,}"
                     "|\\b(?:click|tap) (?:or tap )?here to enter text\\b|\\btype here\\b"
                     "|\\benter (?:text|details|name|date) here\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// The verbs count only at the start of the text, so "Describe the need" matches and "We describe
// the need" does not. The "should" and "must" phrases count anywhere.
const QRegularExpression& INSTRUCTION_PATTERN() {
  static const QRegularExpression Pattern = compile(
      QStringLiteral("^\\s*(?:\\(?\\s*)?(?:please\\s+)?(?:describe|provide|explain|list|attach|mention|give|state|"
                     "include|outline|specify|indicate|elaborate|enumerate|summari[sz]e|justify|detail|share)\\b"
                     "|\\bshould (?:include|cover|mention|describe|address)\\b|\\bmust (?:include|cover|describe)\\b"
                     "|^\\s*(?:guidance|note|instructions?|hint|tip)\\s*[:\uFF1A-]"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// Each wording has its own pair of groups for number and unit: 1 and 2 for "maximum 250 words", 3
// and 4 for "(250 words)", 5 and 6 for "250 words max". A reader of the match must find the pair
// that is set.
const QRegularExpression& LIMIT_PATTERN() {
  static const QRegularExpression Pattern = compile(
      QStringLiteral("\\b(?:not\\s+(?:more|exceeding)\\s+than|no\\s+more\\s+than|maximum(?:\\s+of)?|max\\.?|up\\s+to|"
                     "within|limit(?:ed)?\\s+to|not\\s+to\\s+exceed|in\\s+(?:about|around))\\s*(\\d{1,5})\\s*"
                     "(words?|characters?|chars?|pages?|lines?|sentences?)\\b"
                     "|\\((\\d{1,5})\\s*(words?|characters?|chars?|pages?)\\s*(?:max(?:imum)?|limit)?\\)"
                     "|\\b(\\d{1,5})\\s*(words?|characters?|chars?|pages?)\\s*(?:max(?:imum)?|limit)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

bool is_label_field(const QString& Text) {
  if (!regex::match_at_start(LABEL_FIELD_PATTERN(), Text)) return false;
  const qsizetype Colon = Text.indexOf(u':');
  // Only the words before the first ASCII colon are counted; without one the whole text is.
  return text::split(Colon < 0 ? Text : Text.left(Colon)).size() <= 8;
}

bool is_placeholder_text(const QString& Text) {
  const QString Stripped = text::strip(Text);
  if (Stripped.isEmpty() || !PLACEHOLDER_PATTERN().match(Stripped).hasMatch()) return false;
  // What remains beside the placeholders decides: "Project title: [insert title]" leaves "Project
  // title", two words, and passes; more than six words left make it ordinary text.
  const QString Rest = text::strip(regex::replace(PLACEHOLDER_PATTERN(), Stripped, QString()),
                                   QStringLiteral(" :-\u2013"));
  return text::split(Rest).size() <= 6;
}

}  // namespace qz::import_template
