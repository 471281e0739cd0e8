#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <utility>

#include "models/grant_call.h"
#include "models/ngo_profile.h"

// The quality bar every imported proposal is written to. What the small writing model cannot be
// trusted to do is done here in code (the fixes); what code cannot repair is named as lint
// issues, to be retried by the model or shown to the writer as coaching; and a section is scored
// on five criteria. Pure text processing apart from the one-time read of the lexicon file; any
// thread.
namespace qz::grantsmanship {

// ---- lexicon, blueprints, phrase matching and code fixes ----

// One phrase of a lexicon map and the text that takes its place.
using PhraseMap = QList<std::pair<QString, QString>>;

// The lexicon file's lists and maps, entries in file order. A member that is missing, null, or
// of another type than expected is empty.
struct Lexicon {
  PhraseMap DignityMap{};
  PhraseMap Cliches{};
  PhraseMap SpellingIse{};
  QStringList VagueQuantifiers{};
  QStringList Hedges{};
  QStringList Superlatives{};
  QStringList ActivityVerbs{};

  bool operator==(const Lexicon&) const = default;
};

// "<program folder>/resources/config/grantsmanship_lexicon.json"; when the file is not beside
// the program (a test binary) the source tree's copy is used. Known at first use, once the
// application object exists.
const QString& LEXICON_PATH();

// The lexicon file at Path: a file that is missing, unreadable, not UTF-8 (a byte-order mark
// included) or not JSON, or whose top level is not an object, gives the empty lexicon.
Lexicon load_lexicon(const QString& Path);

// The lexicon of LEXICON_PATH, read at the first call and kept for the life of the process; a
// failed read is not retried.
const Lexicon& lexicon();

// The expanded glossary acronyms of one document, carried from block to block so that an
// acronym is written out at its first use in the document only.
struct FixState {
  QSet<QString> ExpandedAcronyms{};
};

struct SectionBlueprint {
  QString Key;
  QString Purpose;
  QStringList Checklist;
};

// The 19 standard sections: what each must do and its checklist of cue words, in order.
extern const QList<SectionBlueprint> SECTION_BLUEPRINTS;
extern const QString DEFAULT_PURPOSE;
extern const QString CRAFT_RULES;

// The blueprint purpose of SectionKey (exact key), else a sentence built from Heading, else
// DEFAULT_PURPOSE.
QString purpose_for(const QString& SectionKey, const QString& Heading = QString());

// Drops sentences naming a do-not-mention term (Preferences' and the caller's), replaces banned
// terms, dignity language, clichés and -ize spellings (when -ise is preferred), writes out each
// glossary acronym at its first use in the document, collapses white space and capitalises the
// first letter. Returns the text and notes on what changed, in order; updates State.
std::pair<QString, QStringList> apply_code_fixes(const QString& Text,
                                                 const AIWritingPreferences* Preferences = nullptr,
                                                 FixState* State = nullptr,
                                                 const QStringList& DoNotMention = {});

// ---- lint ----

// How an issue is handled: repaired by the code fixes, written again by the model with the
// issue's Message as instruction, or shown to the writer as its Coaching line.
inline constexpr QStringView FIX_CODE = u"code";
inline constexpr QStringView FIX_RETRY = u"retry";
inline constexpr QStringView FIX_MARK = u"mark";

struct LintIssue {
  QString Rule;
  QString Handling;
  QString Message;
  QString Coaching;

  // {"rule", "handling", "message", "coaching"}, in that order.
  nlohmann::ordered_json to_json() const;

  bool operator==(const LintIssue&) const = default;
};

// The organisation's facts by name ("ProofPoints", "Budget.Lines", ...), each rendered as text;
// a fact is present when its text is not empty.
using FactMap = QHash<QString, QString>;

// At most one issue per rule, in rule order: vague quantifiers, hedging, unsupported
// superlatives, passive voice, long sentences, then the section rules (organisation-centred
// need, activity as outcome, donor alignment), then undefined acronyms. An empty SectionKey
// turns the section rules off.
QList<LintIssue> grantsmanship_lint(const QString& Text, const QString& SectionKey = QString(),
                                    const AIWritingPreferences* Preferences = nullptr,
                                    const QStringList& GrantCallTerms = {}, const FactMap& Facts = {},
                                    const QSet<QString>& ExpandedAcronyms = {});

// ---- scoring ----

// "need and evidence", "logic", "alignment", "feasibility and credibility", "clarity".
extern const QStringList SCORE_CRITERIA;

struct SectionScore {
  QString SourceId;
  QString Heading;
  // Criterion name and its score (0.0 to 5.0, one decimal), in the order of SCORE_CRITERIA.
  QList<std::pair<QString, double>> Scores{};
  QStringList Coaching{};

  // The mean of Scores rounded to one decimal (0.0 without scores).
  double Average() const;
  // The score of Criterion, 0.0 when it has none.
  double score(const QString& Criterion) const;
};

// The donor's own vocabulary: the call's focus areas, then the first three long words of each
// key-point phrase, repeats dropped, at most 10. No call gives none.
QStringList grant_call_terms(const GrantCall* Call);

SectionScore score_section(const QString& SourceId, const QString& Heading, const QString& SectionKey,
                           const QString& Text, const FactMap& Facts, const QList<LintIssue>& Issues,
                           const QStringList& GrantCallTerms = {});

// The mean of the scored sections' averages (one decimal) and the raise lines of the two
// weakest sections that have coaching.
std::pair<double, QStringList> score_proposal(const QList<SectionScore>& Scores);

namespace detail {

// The phrase, literally and without regard to case, where no ASCII letter stands right before
// or right after it.
QRegularExpression word_pattern(const QString& Phrase);
// The phrases that occur in Text, in the order of Phrases and as written there.
QStringList find_any(const QString& Text, const QStringList& Phrases);
// Replacement with the first letter upper-cased when Source begins with a capital.
QString preserve_case(const QString& Source, const QString& Replacement);
// Every occurrence replaced (case kept), then white space before , . ; : removed, runs of white
// space made one space and the ends trimmed.
QString replace_phrase(const QString& Text, const QString& Phrase, const QString& Replacement);

// The fixes and the lint over a given lexicon instead of the program's one.
std::pair<QString, QStringList> apply_code_fixes(const Lexicon& Words, const QString& Text,
                                                 const AIWritingPreferences* Preferences, FixState* State,
                                                 const QStringList& DoNotMention);
QList<LintIssue> grantsmanship_lint(const Lexicon& Words, const QString& Text, const QString& SectionKey,
                                    const AIWritingPreferences* Preferences, const QStringList& GrantCallTerms,
                                    const FactMap& Facts, const QSet<QString>& ExpandedAcronyms);

}  // namespace detail
}  // namespace qz::grantsmanship
