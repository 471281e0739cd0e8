#pragma once

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The text of a funder's call read into the fields of a grant call, its requirement points and
// their checklist, offline and by fixed rules. Every function here is pure, raises nothing for
// any text and keeps nothing between calls; the patterns are compiled once, at first use.
namespace qz {

// The ten values a call's text yields, named and ordered as the GrantCall fields they fill.
struct GrantCallFields {
  QString Title{};
  QString DonorName{};
  QStringList FocusAreas{};
  QString MaxFunding{};                      // the first amount of the text, as the donor wrote it
  std::optional<double> MaxFundingAmount{};  // that amount read as a number, never converted
  QString MaxFundingCurrency{};              // the ISO 4217 code it was written in, or empty
  std::optional<QDate> Deadline{};
  QStringList RequiredDocuments{};
  QString KeyPoints{};  // one requirement point a line
  QString Description{};

  bool operator==(const GrantCallFields&) const = default;
};

// One point of a call's requirements checklist: a stripped, non-empty line and its category
// ("Deadline", "Budget", "Documents" or "Eligibility").
struct ChecklistPoint {
  QString Text{};
  QString Category{};

  bool operator==(const ChecklistPoint&) const = default;
};

namespace grant_call_extractor {

// Fewest words of a prose sentence that is used at all, fewest characters of a description
// sentence, and the most sentences and points kept.
inline constexpr int MIN_SENTENCE_WORDS = 4;
inline constexpr int MIN_PROSE_CHARS = 25;
inline constexpr int MAX_DESCRIPTION_SENTENCES = 8;
inline constexpr int MAX_REQUIREMENT_POINTS = 25;

// What a call's text and the fields taken from it may hold. A grant call is a few dozen pages:
// a text past MAX_CALL_TEXT_CHARS characters is no call, and the intake takes only its
// beginning. A field value is cut to what its box can show (the cut ends in "…"): a title,
// donor or focus area longer than MAX_FIELD_CHARS, a description past MAX_DESCRIPTION_CHARS or
// a key point past MAX_POINT_CHARS is a run of text the rules took whole, no value a call has.
inline constexpr qsizetype MAX_CALL_TEXT_CHARS = 500000;
inline constexpr qsizetype MAX_FIELD_CHARS = 300;
inline constexpr int MAX_FOCUS_AREAS = 20;
inline constexpr qsizetype MAX_DESCRIPTION_CHARS = 4000;
inline constexpr qsizetype MAX_POINT_CHARS = 1000;

// "12A", "80G", "CSR-1", "FCRA", "PAN", "Audit Report", ... in the order they are listed.
const QStringList& KNOWN_REQUIRED_DOCUMENTS();

// The fields of one call's text. NumberFormatKey ("US", "EU", "SPACE", "INDIAN") decides only
// how the digits of the funding amount are read.
GrantCallFields extract_grant_call_fields(const QString& RawText,
                                          const QString& NumberFormatKey = QStringLiteral("US"));

// The amount pattern: a currency token of the whole currency table with a number (and an
// optional scale word) on either side. A token that begins or ends with a letter never touches
// an ASCII letter on that side ("Ball 12" holds no amount), and an amount never runs across a
// line break.
const QRegularExpression& CURRENCY_PATTERN();
// The text of the first match of CURRENCY_PATTERN in Text, empty when it holds no amount; found
// in time that grows with the length of the text, however many figures stand in a row.
QString first_amount(const QString& Text);
// The ISO 4217 code written in an amount's text ("5 lakh inr" gives "INR", "₹" and "Rs." too);
// empty for a bare symbol such as "$", which names no one currency.
QString detect_currency_code(const QString& MatchText);

// The call's narrative prose (sentences joined by single spaces) and its requirement points
// (one a line, no final line feed). An absent text counts as empty.
std::pair<QString, QString> split_description_and_requirements(const std::optional<QString>& RawText);
// Whether the text holds a word that asks something of the applicant.
bool is_requirement_text(const std::optional<QString>& Text);

// One point per non-empty line of the key points, in line order, each with its category.
std::vector<ChecklistPoint> generate_checklist(const QString& KeyPointsText);

}  // namespace grant_call_extractor
}  // namespace qz
