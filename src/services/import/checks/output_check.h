#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/import/plan/fact_check.h"

namespace qz {
struct ImportPlan;
class MeaningChecker;
}  // namespace qz
namespace qz::import_template {
struct Requirement;
}

// The named problems with which generated text is judged, and the acceptance test of one model
// reply. The problem texts are told to the model when it is asked again and shown to the user
// as the reason of a review marker, so they are exact. Pure functions; any thread.
namespace qz::import_output_check {

inline constexpr QStringView P_META = u"talks about the task instead of writing it (no 'Here is', 'As an AI', 'Note:')";
inline constexpr QStringView P_UNFINISHED = u"ends mid-sentence";
inline constexpr QStringView P_REPEATED = u"repeats a sentence";
inline constexpr QStringView P_PLACEHOLDER = u"leaves a placeholder or blank to fill";
inline constexpr QStringView P_LANGUAGE = u"not written in English";
inline constexpr QStringView P_MARKDOWN = u"contains formatting symbols";
inline constexpr QStringView P_TOO_SHORT = u"too short to be a paragraph";
inline constexpr QStringView P_MISSING = u"the text did not reach the document";
inline constexpr QStringView P_DUPLICATE = u"repeats another section";
inline constexpr QStringView P_FOREIGN = u"mentions the source organisation";
inline constexpr QStringView P_COPY = u"copies the source's wording";
inline constexpr QStringView P_OVER_LIMIT = u"over the donor's limit";
inline constexpr QStringView P_HEADING = u"a heading is missing or out of order";
inline constexpr QStringView P_GRANT_META = u"talks about the grant call or application instead of the project";
inline constexpr QStringView P_PLAN_LABEL = u"starts a sentence with a label such as 'Context' or 'Claim'";
inline constexpr QStringView P_NAME_REPEATED =
    u"names the organisation more than once (name it once, then write 'we' and 'our')";
inline constexpr QStringView P_REPEATS_EARLIER = u"repeats a sentence from an earlier section";
inline constexpr QStringView P_SAME_MEANING = u"two sentences say the same thing \u2014 make every sentence a new point";

// A draft with one of these problems is unusable however good it is otherwise.
inline constexpr QStringView UNUSABLE_PROBLEMS[] = {P_META, P_PLACEHOLDER, P_LANGUAGE};

// Retries one section may take in all, over its pieces and every pass of the import; a piece
// gets at most one more reply than that, and the written document is rewritten at most as often.
inline constexpr int MAX_RETRIES = 5;
inline constexpr int MAX_ATTEMPTS = MAX_RETRIES + 1;
inline constexpr int MAX_RECHECK_ROUNDS = MAX_RETRIES;

// A section shares at least this part of its word runs with another: it repeats it.
inline constexpr double DUPLICATE_SHARE = 0.5;
inline constexpr int SHINGLE_WORDS = 8;
// The key of the whole document's own problems beside the section keys.
inline constexpr QStringView DOCUMENT_KEY = u"__document__";
// Seconds the whole-document check may run on the interface thread.
inline constexpr double CHECK_TIME_LIMIT_S = 15.0;

// A paragraph with fewer words is too short.
inline constexpr int MIN_PARAGRAPH_WORDS = 8;

// Share of non-Latin letters above which a text is not English.
inline constexpr double NON_LATIN_SHARE = 0.15;

// The problems of one model reply, empty when it is acceptable. The trimmed empty text gives
// P_MISSING alone; otherwise, in this order, each at most once: talk about the task, a placeholder
// left to fill, formatting symbols, a text not in English, talk about the grant paperwork, a plan
// label opening a sentence, a repeated sentence of four words or more; and only for the Kind
// "paragraph": a text that ends mid-sentence, then one of fewer than MIN_PARAGRAPH_WORDS words.
QStringList output_problems(const QString& Text, const QString& Kind = QStringLiteral("paragraph"));

// The text cut after every full stop, question or exclamation mark followed by white space;
// pieces stripped, empty ones dropped.
QStringList sentences(const QString& Text);
// The text's words, lower-cased and joined by single blanks: the key of a repeated sentence.
QString normal(const QString& Text);

// The share of the text's letters (Unicode letter categories) above U+024F; 0 without letters.
double non_latin_share(const QString& Text);

// Section id to the retries it has used.
using BudgetMap = QHash<QString, int>;

// How many more times the section may be written again: MAX_RETRIES less what it used, never
// below 0.
int retries_left(const BudgetMap& Budget, const QString& SourceId);

// The lines that tell the model what to fix in a section the document check failed: each
// problem once, at its first place.
QStringList feedback_lines(const QStringList& Problems);

// Seconds on the steady clock; a check's deadline is a reading of it.
double monotonic_s();

// Section id to lines, in the order the ids were first added; a replaced entry keeps its place.
using SectionLines = std::vector<std::pair<QString, QStringList>>;
const QStringList* find_lines(const SectionLines& Lines, const QString& SourceId);
void put_lines(SectionLines& Lines, const QString& SourceId, const QStringList& Value);

// What one written section must satisfy.
struct SectionExpectation {
  QString SourceId;
  QString Heading{};
  bool IsWritten = false;
  bool IsExpectedText = false;
  QString LimitUnit{};
  int LimitMax = 0;
  QString Kind = QStringLiteral("paragraph");
};

// The problems found in the written document, per section and under DOCUMENT_KEY.
struct DocumentCheck {
  SectionLines Problems{};
  bool IsTimedOut = false;

  // Appends Problem to SourceId's list unless it is there already.
  void add(const QString& SourceId, const QString& Problem);
  bool IsPassed() const { return Problems.empty(); }
  // The keys other than DOCUMENT_KEY, in key order.
  QStringList failing_sections() const;
};

// A donor question as stored in the plan (its JSON object) or as its record.
using RequirementJson = nlohmann::ordered_json;

// One expectation per plan item, in plan order: written when the item has slots, is given to the
// model or is the cover letter; text expected when written and not marked "EMPTY"; the donor's
// limit from the item's requirement ("limit": {"unit", "max"}, "max" a number or digits).
std::vector<SectionExpectation> expectations_from_plan(
    const ImportPlan& Plan, const std::vector<std::pair<QString, RequirementJson>>& Requirements,
    const QSet<QString>& Slots = {});
std::vector<SectionExpectation> expectations_from_plan(
    const ImportPlan& Plan, const std::vector<std::pair<QString, import_template::Requirement>>& Requirements,
    const QSet<QString>& Slots = {});
// The ids of a slot map (id to its slots) whose slots are not empty: the Slots above.
template <class SlotMap>
QSet<QString> slotted_ids(const SlotMap& Slots) {
  QSet<QString> Ids;
  for (const auto& [Id, Entries] : Slots)
    if (!Entries.empty()) Ids.insert(Id);
  return Ids;
}

struct DocumentInputs {
  QStringList ForeignNames{};
  QSet<quint64> SourceHashes{};
  const AllowedFacts* Allowed = nullptr;
  // A reading of monotonic_s() after which no further section is checked.
  std::optional<double> Deadline{};
  QString OrgName{};
  std::shared_ptr<const MeaningChecker> Meaning{};
};

// The written document judged as a whole, in code: the planned headings in order, then for each
// written section in plan order (until the deadline passes) its paragraphs' reply problems, the
// source organisation, copied wording, the donor's limit, the organisation named twice, a
// sentence of an earlier section repeated, and a section that largely repeats another. Reads
// only what the meaning checker has cached; never changes anything.
DocumentCheck check_written_document(const SectionLines& Sections, const std::vector<SectionExpectation>& Expectations,
                                     const QStringList& HeadingOrder, const DocumentInputs& Inputs = {});

// The distinct runs of Size words of the text's normal form.
QSet<QString> shingles(const QString& Text, int Size = SHINGLE_WORDS);
// The text's size in Unit: code points for "characters", sentences for "sentences", else words.
int size_in(const QString& Text, const QString& Unit);

}  // namespace qz::import_output_check
