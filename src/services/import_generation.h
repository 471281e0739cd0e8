#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The imported section writer: the facts each paragraph is given, the limit trimming every text
// written for a donor's question goes through, and the profile's own words placed when no draft
// survived. Pure; the constants are fixed at load; any thread.
namespace qz::import_generation {

// Brings Text within a donor's limit of Maximum Unit ("words", "characters" counted as code
// points, "sentences"; any other non-empty unit counts words). Text comes back unchanged with
// false when there is no limit (Maximum 0 or Unit empty), when it already fits, or when Unit is
// "pages" or "lines". Otherwise the leading sentences of each paragraph (paragraphs split at blank
// lines) are kept for as long as the whole kept text fits, stopping at the first sentence that
// does not; when not even the first fits, the text's start is cut at a word boundary and closed
// with ".". The result never measures more than Maximum.
std::pair<QString, bool> trim_to_limit(const QString& Text, const QString& Unit, int Maximum);

// Field name to value, in the order the plan placed the facts.
using FactMap = std::vector<std::pair<QString, QString>>;

inline constexpr int FACT_PACK_MAX_CHARS = 900;
// "Mission", "Vision", "VisionValues": offered only in sections about the organisation.
const QStringList& MISSION_FIELDS();
// The section keys about the organisation.
const QStringList& MISSION_SECTIONS();

// The facts that suit one paragraph's role, in the facts' order: the mission only in sections
// about the organisation and the programme title only in the cover letter; every fact when the
// role adds none of its own; each value clipped to 300 characters (before its last ";" when it
// has one) and the walk stopped at the first value that would pass 900 characters in all.
FactMap facts_for_role(const FactMap& Facts, const QString& Role, const std::optional<QString>& SectionKey = std::nullopt);

inline constexpr int FALLBACK_MAX_WORDS = 120;
const QStringList& FALLBACK_FIELDS();
// "the AI could not write this — your profile text is placed here; rewrite it"
QString FALLBACK_NOTE();

// The organisation's own sentences for a paragraph no draft of which survived: the preferred
// prose fields first, then every other fact of five words or more, each closed with a full stop
// and capitalised, up to 120 words (the first text always whole). Empty when nothing reads as a
// sentence.
QString profile_fallback_text(const FactMap& Facts);

// The items of a list reply: one per line with text left once a leading "-", "*", "•", "·" or
// "12." / "3)" marker is removed. A numeric marker counts only before white space or the line's
// end, so "12.5% of households" stays whole.
QStringList list_items_from(const QString& Text);
// Needle's entries occur in Haystack in order (not necessarily adjacent; repeats must repeat).
bool is_subsequence(const QStringList& Needle, const QStringList& Haystack);
// The draft keeps the source plan's informative steps (all but "context" and "claim") in order;
// one missing step is tolerated.
bool follows_sentence_plan(const QString& Draft, const QStringList& Plan);

}  // namespace qz::import_generation
