#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The house rules: what every generated section must obey (the organisation named once, no
// writing-plan labels, no talk about the grant paperwork, no repeated sentence, no conclusion
// where the section must run on), stated to the model and enforced again in code. Every rule
// takes text and returns text, keeps headings, list lines and blank lines in place, reports no
// error and runs on any thread.
namespace qz::proposal_house_rules {

inline constexpr double NEAR_DUPLICATE_SHARE = 0.6;
inline constexpr int MIN_DUPLICATE_WORDS = 4;

inline constexpr QStringView VOICE_WE = u"we";
inline constexpr QStringView VOICE_THIRD = u"third-person";

// The sentences of Text, cut at runs of white space after ".", "!" or "?" (optionally followed
// by one closing quote) and before an opening quote or bracket, an ASCII capital or a digit.
// Nothing is trimmed; white-space-only pieces are dropped. A line break is ordinary white space.
QStringList split_sentences(const QString& Text);

// Runs of [a-z0-9] in the lower-cased sentence, at least two characters long, not stop words.
QSet<QString> content_words(const QString& Sentence);

// Intersection over union of the content words is at least Share; never true when either
// sentence has fewer than MIN_DUPLICATE_WORDS content words.
bool is_near_duplicate(const QString& Sentence, const QString& Other, double Share = NEAR_DUPLICATE_SHARE);

// The house rules as one instruction for the model, appended after one space to the system
// prompt of every section draft.
extern const QString HOUSE_RULES;

// Writing-plan labels, paperwork sentences and repeats (also of Earlier) removed, the
// organisation named at most once and later mentions written in Voice, runs of spaces reduced.
QString apply_house_rules(const QString& Text, const QString& OrgName = QString(),
                          const QString& Voice = VOICE_WE.toString(), bool IsAlreadyNamed = false,
                          const QStringList& Earlier = {});

// The section without closing headings, concluding sentences and courtesy lines; letters and
// the conclusion itself untouched; never empties the text unless IsEmptyAllowed.
QString strip_closing_anywhere(const QString& Text, const QString& SectionName = QString(),
                               bool IsEmptyAllowed = false);

// The end of the section only: a closing heading opening the last block goes with its block,
// trailing concluding and courtesy sentences go; list items are never cut. Same guards as above.
QString strip_trailing_closing(const QString& Text, const QString& SectionName = QString(),
                               bool IsEmptyAllowed = false);

// The writing-plan labels, lower case, in the order the label pattern tries them.
const QStringList& PLAN_LABELS();

// A writing-plan label ("Context:", "Step 2 -") at the start of a sentence removed, repeatedly,
// so a chain of labels goes too. A bare label stays unless the next word can begin a sentence.
// A null text comes back null.
QString strip_plan_labels(const QString& Text);
// True when strip_plan_labels would change the text.
bool plan_label_in(const QString& Text);

// True when the text talks about the grant paperwork instead of the project.
bool grant_meta_in(const QString& Text);
// Line by line, the sentences about the grant paperwork dropped; a line made only of such
// sentences keeps them with the paperwork words replaced by "this project".
QString drop_grant_meta(const QString& Text);
// Line by line, every sentence that nearly repeats one written before it (in Earlier, or
// earlier in Text) dropped; a line always keeps at least its first sentence.
QString drop_repeated_sentences(const QString& Text, const QStringList& Earlier = {});

// Every spelling of the organisation's name (any case, optional leading "the", optional
// possessive), or none when the name without "the" and punctuation is shorter than three
// characters.
std::optional<QRegularExpression> name_pattern(const QString& Name);

int count_name_mentions(const QString& Text, const QString& Name);

// (text, is_named): the first mention kept in the profile spelling (unless IsAlreadyNamed), later
// ones in Voice.
std::pair<QString, bool> limit_name_mentions(const QString& Text, const QString& Name,
                                             const QString& Voice = VOICE_WE.toString(),
                                             bool IsAlreadyNamed = false);

}  // namespace qz::proposal_house_rules
