/*
 * Cuts text into sentences and supplies the patterns and word list for dates, numbers and
 * capitalised words. The larger patterns are assembled from text fragments for currency marks,
 * digits and months, with the program's own white-space class inserted. Each finished pattern is a
 * function-local static, so it is compiled at the first call and shared by later ones.
 */
#include "services/import_outline.h"

#include <QRegularExpression>

#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_outline {

QStringList split_sentences(const QString& Text) {
  // The look-behind and look-ahead consume only the white space, so the closing mark and the next
  // capital stay in their sentences. "3.5" is not cut because no space follows the point, nor
  // "e.g. rice" because a small letter follows.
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

namespace {

const QString& CURRENCY() {
  static const QString Text = QStringLiteral("(?:\u20B9|\\$|\u20AC|\u00A3|Rs\\.?|INR|USD|EUR|GBP)");
  return Text;
}

// The grouped form stands first because the first alternative that matches wins: with the plain
// form first, "1,50,000" would stop at "1". Groups of two or three digits admit both "1,50,000"
// and "150,000". The "|" is not enclosed here, so a caller must put the text inside a group.
QString number_core() {
  return QStringLiteral("\\d{1,3}(?:[,") + regex::WS_CHARS + QStringLiteral("]\\d{2,3})+(?:\\.\\d+)?|\\d+(?:\\.\\d+)?");
}

const QString& MONTHS() {
  static const QString Text = QStringLiteral(
      "(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|Jun(?:e)?|Jul(?:y)?|Aug(?:ust)?|Sep(?:t(?:ember)?)?|"
      "Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)");
  return Text;
}

// The order of the alternatives matters where two can start at the same place. The ISO date
// precedes the year range, which would otherwise take "2023-04" out of "2023-04-05", and the bare
// year comes last so that "2019/2020" is matched whole.
QString date_pattern_text() {
  const QString S = regex::WS.toString();
  return QStringLiteral("\\b\\d{1,2}[/.-]\\d{1,2}[/.-]\\d{2,4}\\b|\\b\\d{4}-\\d{2}-\\d{2}\\b|\\b\\d{1,2}(?:st|nd|rd|th)?") + S +
         QStringLiteral("+") + MONTHS() + QStringLiteral(",?") + S + QStringLiteral("+\\d{4}\\b|\\b") + MONTHS() + S +
         QStringLiteral("+\\d{1,2}(?:st|nd|rd|th)?,") + S + QStringLiteral("+\\d{4}\\b|\\b") + MONTHS() +
         QStringLiteral(",?") + S + QStringLiteral("+\\d{4}\\b|\\b(?:FY") + S + QStringLiteral("*)?(?:19|20)\\d{2}") + S +
         QStringLiteral("*[-\u2013/]") + S + QStringLiteral("*(?:19|20)?\\d{2}\\b|\\b(?:19|20)\\d{2}\\b");
}

}  // namespace

const QRegularExpression& DATE_PATTERN() {
  static const QRegularExpression Pattern =
      regex::make(date_pattern_text(), QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// The short magnitudes "k", "m" and "mn" count only behind a currency mark: "$5 m" is matched
// whole, while in a bare "5 m" the letter stays outside the match.
const QRegularExpression& NUMBER_TOKEN_PATTERN() {
  const QString S = QStringLiteral("[") + regex::WS_CHARS + QStringLiteral("]?");
  static const QRegularExpression Pattern = regex::make(
      CURRENCY() + S + QStringLiteral("(?:") + number_core() + QStringLiteral(")(?:") + S +
          QStringLiteral("(?:lakh|lakhs|crore|crores|k|m|mn|million|billion))?|(?:") + number_core() +
          QStringLiteral(")") + S + QStringLiteral("(?:%|percent|lakh|lakhs|crore|crores|million|billion)?"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// Lookup is by exact spelling, which is why "COVID" and "Covid" are both listed; a new word needs
// an entry for each form that should be found.
const QSet<QString>& COMMON_CAPITALISED() {
  static const QSet<QString> Words{
      "A",        "An",       "And",      "Annexure", "April",     "As",        "At",       "August",   "But",
      "By",       "COVID",    "CSR",      "Covid",    "December",  "District",  "English",  "February", "Figure",
      "For",      "Friday",   "From",     "Goal",     "Government", "Hindi",    "If",       "In",       "India",
      "Indian",   "It",       "Its",      "January",  "July",      "June",      "March",    "May",      "Monday",
      "NGO",      "November", "Objective", "Objectives", "October", "Of",       "On",       "Or",       "Our",
      "Outcome",  "Output",   "Phase",    "Program",  "Programme", "Project",   "SDG",      "SDGs",     "Saturday",
      "Section",  "September", "State",   "Sunday",   "Table",     "That",      "The",      "Their",    "There",
      "These",    "They",     "This",     "Those",    "Thursday",  "To",        "Total",    "Tuesday",  "We",
      "Wednesday", "With",    "Year"};
  return Words;
}

}  // namespace qz::import_outline
