#pragma once

#include <QString>
#include <QStringList>

#include <QSet>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "services/grantsmanship.h"
#include "services/import_fact_check.h"
#include "services/import_outline.h"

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

// A model reply cleaned before it is judged: surrounding white space and backticks, a courtesy
// opening ending in a colon, heading, quote and bold marks, surrounding double quotes, plan
// labels, grant-paperwork sentences and repeated sentences removed.
QString clean_draft(const QString& Raw);

// The answer addresses the donor's point: of the point's content words (runs of three or more
// letters a to z, stop words aside) at least half, rounded up, have their first five letters
// somewhere in the lower-cased text. A point without content words is always covered.
bool covers(const QString& Text, const QString& Point);

// The names of the checks. The writer names the failed ones, as they stand, to the model in its
// next brief and reads them back by their wording, so they are fixed.
inline constexpr QStringView HARD_PARAGRAPH = u"still one paragraph";
inline constexpr QStringView HARD_FACT = u"no invented numbers, dates or names";
inline constexpr QStringView HARD_FOREIGN = u"nothing from the source organisation";
inline constexpr QStringView HARD_SAFETY = u"safety";
inline constexpr QStringView HARD_LIMIT = u"within the donor's limit";
inline constexpr QStringView HARD_COPY = u"not copied from the source";
inline constexpr QStringView HARD_EMPTY = u"empty answer";
inline constexpr QStringView SOFT_LENGTH = u"length";
inline constexpr QStringView SOFT_PLAN = u"sentence order";
inline constexpr QStringView SOFT_CONNECTIVES = u"order of reasoning";
inline constexpr QStringView SOFT_STANCE = u"tone";
inline constexpr QStringView SOFT_VOICE = u"voice";
inline constexpr QStringView SOFT_MUST_COVER = u"covers every point the donor asked for";
inline constexpr QStringView SOFT_FORMAT = u"format";
inline constexpr QStringView SOFT_OUTPUT = u"acceptable output";

// The share of the source paragraph's word count by which a draft may differ.
inline constexpr double LENGTH_TOLERANCE = 0.15;

// The check of one model reply: the text that may be placed, and the checks that failed (hard
// ones repaired or the draft discarded, soft ones only named). Made new for every draft.
struct Validation {
  QString Text;
  QStringList Hard{};
  QStringList Soft{};
  QStringList Removed{};
  QList<grantsmanship::LintIssue> Lint{};
  bool IsDiscarded = false;
  bool WasTrimmed = false;

  // (discarded, hard entries, soft entries): smaller is better, compared element by element;
  // repeated entries count.
  std::array<int, 3> Score() const;
};

struct ValidationOptions {
  QStringList ForeignNames{};
  QString Kind = QStringLiteral("paragraph");
  int ExpectedItems = 0;
  QString LimitUnit{};
  int LimitMax = 0;
  std::optional<QSet<quint64>> SourceHashes{};
  QStringList MustCover{};
  bool AllowParagraphs = false;
};

// The code check of one model reply for an imported section. "bullet" and "number" take the list
// path (items fact-checked and foreign-checked one by one); every other kind the paragraph path
// (paragraph form, fact check, foreign names, copied wording, the donor's limit, then the
// pattern's, must-cover and reply-problem soft checks). Raises nothing: every outcome is in the
// record.
Validation validate_generated_paragraph(const QString& Draft, const std::optional<ParagraphPattern>& Pattern,
                                        const AllowedFacts& Allowed, const ValidationOptions& Options = {});

// Each paragraph (split at blank lines) fact-checked by itself; HARD_FACT added to Result once,
// removed sentences to its Removed; the kept paragraphs joined by one blank line.
QString fact_check_paragraphs(const QString& Text, const AllowedFacts& Allowed, Validation& Result);
// The reply problems of Result's Text added to its Soft as "acceptable output: <problem>", each
// entry once.
void add_output_problems(Validation& Result, const QString& Kind);
// Some Soft entry names a problem that makes a draft unusable.
bool has_unusable_output(const Validation& Result);

}  // namespace qz::import_generation
