#pragma once

#include "services/ai/text_provider.h"
#include "services/import/plan/fact_check.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Expand: lengthens a passage the writer selected by at least EXPAND_MIN_NEW_WORDS new words,
// appended after it. The words come first from the model (only new sentences, each checked in
// code), then from the organisation's own profile prose, then from neutral sentences that state
// no facts. The writer's own words are never changed. A pure function of its arguments: it
// reaches the model only through the completion function it is given, keeps no state, touches
// no file and starts no thread.
namespace qz::selection_expand {

inline constexpr int EXPAND_MIN_NEW_WORDS = 100;
inline constexpr int EXPAND_ASK_WORDS = 140;
inline constexpr int EXPAND_NUM_PREDICT = 360;
inline constexpr double EXPAND_TEMPERATURE = 0.55;
inline constexpr int MAX_MODEL_ATTEMPTS = 3;

// The keys of the facts whose text may top up an expansion, in the order they are used.
const QStringList& PROFILE_PROSE_FIELDS();
// The last-resort sentences, in order (320 words together).
const QStringList& NEUTRAL_SENTENCES();

// Field name to text, in the outline's order.
using FactMap = std::vector<std::pair<QString, QString>>;

// The passage (trailing white space removed), one blank, and the new sentences. CompleteFn
// empty: the profile prose and the neutral sentences alone. Allowed absent: the model's sentences
// are not fact-checked. Reports no error of its own; errors of the text checks reach the caller.
QString expand_passage(const QString& Passage, const Complete& CompleteFn = {}, const FactMap& Facts = {},
                       const std::optional<AllowedFacts>& Allowed = std::nullopt,
                       int MinNewWords = EXPAND_MIN_NEW_WORDS);

// (system prompt, user prompt) asking for new sentences that follow on from Passage, showing up
// to twelve non-empty facts and, when given, the checks the previous answer failed.
std::pair<QString, QString> build_expand_prompt(const QString& Passage, const FactMap& Facts,
                                                const QStringList& Failed = {});

// Runs of A-Z, a-z, 0-9, U+00C0-U+024F and the apostrophe: the count the editor reports as the
// words an expansion added.
int word_count(const QString& Text);

namespace detail {
// Split after ".", "!" or "?" followed by white space; pieces trimmed, empty ones dropped.
QStringList sentences(const QString& Text);
// The lower-cased sentence's runs of a-z and 0-9 joined by single blanks.
QString key(const QString& Sentence);
// A reply as one plain paragraph: no backticks, lead-in, heading marks, bold marks or quotes.
QString clean(const QString& Raw);
// The sentences of a cleaned reply that may be added, in reply order.
QStringList accept(const QString& Candidate, const QString& Passage, const QStringList& Have,
                   const std::optional<AllowedFacts>& Allowed);
// Profile prose first, then neutral sentences, until Needed words are added.
QStringList top_up(const QString& Passage, const QStringList& Have, const FactMap& Facts, int Needed);
}  // namespace detail

}  // namespace qz::selection_expand
