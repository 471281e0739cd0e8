#pragma once

#include <QString>
#include <QStringList>

#include <QSet>

#include <QThreadStorage>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "services/ai/text_provider.h"
#include "services/rules/grantsmanship.h"
#include "services/import/plan/fact_check.h"
#include "services/import/plan/outline.h"
#include "services/import/checks/output_check.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"

namespace qz {
class MeaningChecker;
}

// The imported section writer: the facts each paragraph is given, the prompts and the code check
// of every model reply, the limit trimming every text written for a donor's question goes
// through, the profile's own words placed when no draft survived, and the writer that turns a
// plan item into a section result through the local model. The free functions are pure and the
// tables fixed at load; the writer is shared by the section workers of one writing pass.
namespace qz::import_generation {

// Brings Text within a donor's limit of Maximum Unit ("words", "characters" counted as code
// points, "sentences"; any other non-empty unit counts words). Text comes back unchanged with
// false when there is no limit (Maximum 0 or Unit empty), when it already fits, or when Unit is
// "pages" or "lines". Otherwise the leading sentences of each paragraph (paragraphs split at blank
// lines) are kept for as long as the whole kept text fits, stopping at the first sentence that
// does not; when not even the first fits, the text's start is cut at a word boundary and closed
// with ".". A list ("- ", "* " or "• " on every non-blank line) loses whole items from its end
// instead, its lines kept; only a first item too long by itself is cut. The result never
// measures more than Maximum.
std::pair<QString, bool> trim_to_limit(const QString& Text, const QString& Unit, int Maximum);

// Field name to value, in the order the plan placed the facts.
using FactMap = std::vector<std::pair<QString, QString>>;

// How the reason of a section that waits for the local model begins.
inline constexpr QStringView WAITING_REASON_PREFIX = u"Waiting for the AI model";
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
  std::tuple<int, int, int> Score() const;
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

// Text holds a blank line: two line breaks with nothing but white space between them.
bool has_blank_line(const QString& Text);
// The non-blank pieces of Text cut at its blank lines, as they stand, in order.
QStringList paragraph_pieces(const QString& Text);
// The same pieces, each stripped.
QStringList blank_line_pieces(const QString& Text);

// ---- records of a written section ----

// One written piece of a section: the text for one source paragraph or list (SlotIndex its body
// position), or one paragraph of an answer or blueprint section (SlotIndex -1). A list's text
// holds one "- " line per item; profile text always has the kind "paragraph".
struct GeneratedBlock {
  int SlotIndex;
  QString Kind;
  QString Text{};
  bool IsEmpty = false;
  QString Reason{};
  QStringList Notes{};
  QStringList Soft{};
  QStringList Hard{};
};

// The outcome of writing one section, with its review marker.
struct SectionResult {
  QString SourceId;
  std::vector<GeneratedBlock> Blocks{};
  QString Marker = QString::fromLatin1(import_plan::MARKER_FILLED);
  QString Reason{};
  QStringList Notes{};
  QList<grantsmanship::LintIssue> Lint{};
  bool IsModelUnavailable = false;

  // The blocks' non-empty texts, in block order, one blank line between them.
  QString Text() const;
};

using import_template::Requirement;

// ---- prompts ----

inline constexpr int MIN_NUM_PREDICT = 120;
inline constexpr int MAX_NUM_PREDICT = 900;

// Fact key to the label the brief shows it under.
const FactMap& FIELD_LABELS();
// The job a new sentence takes over from the source sentence's label ("adds a detail" for one
// the table lacks), and a paragraph's job from its role ("explains the work").
QString sentence_job(const QString& Label);
QString role_job(const QString& Role);

// Persona, craft rules, house rules, the facts rule, the skill text and the safety request, each
// stripped, joined by single blanks.
QString system_prompt(const QString& SkillText = QString());
// "Tone: <stance>, <register>, <voice>."
QString tone_line(const ParagraphPattern& Pattern);
// The tone line without its label and final full stop.
QString tone_text(const ParagraphPattern& Pattern);
// The reply length in tokens for a text of Words words: Words × 1.4 × 1.3 + 40, within 120-900.
int num_predict_for(int Words);

struct PromptTriple {
  QString System;
  QString User;
  int NumPredict = 0;
};

PromptTriple build_pattern_prompt(const QString& Heading, const std::optional<QString>& SectionKey,
                                  const ParagraphPattern& Pattern, const FactMap& Facts,
                                  const QString& Kind = QStringLiteral("paragraph"), int Items = 0, int WordsPerItem = 0,
                                  const QStringList& FailedChecks = {}, const QString& SkillText = QString(),
                                  const QStringList& AlreadySaid = {});
PromptTriple build_requirement_prompt(const Requirement& Question, const std::optional<QString>& SectionKey,
                                      const FactMap& Facts, const QStringList& FailedChecks = {},
                                      const QString& SkillText = QString(), int TargetWords = 0,
                                      const QStringList& AlreadySaid = {});
PromptTriple build_blueprint_prompt(const QString& Heading, const std::optional<QString>& SectionKey,
                                    const FactMap& Facts, int Paragraphs, int Words, const QStringList& Parts,
                                    const QStringList& FailedChecks = {}, const QString& SkillText = QString(),
                                    const QStringList& AlreadySaid = {});

// ---- the writer ----

// The retries each section used over the whole import. The import screen keeps one for the
// import and shares it with every pass's writer; Lock guards Used for both.
struct RetryBudget {
  std::mutex Lock;
  import_output_check::BudgetMap Used;
};

// Writes the sections of one imported document through the local model, one writing pass per
// writer. Section workers call the three scenario operations at the same time, each for its own
// section: what a thread writes for its section lives in its own state; the code-fix state and
// the finished sections' sentences are shared under one mutex, which is never held while the
// model, the meaning checker or the house rules run. Every outcome is a SectionResult; only an
// error of the checks, fixes, lint or meaning checker passes up.
class ImportSectionWriter {
 public:
  ImportSectionWriter(std::optional<Complete> CompleteFn, AllowedFacts Allowed, QStringList ForeignNames = {},
                      std::shared_ptr<const QSet<quint64>> SourceHashes = nullptr,
                      std::optional<AIWritingPreferences> Preferences = std::nullopt, QStringList GrantCallTerms = {},
                      QString SkillText = QString(), QString OrgName = QString(),
                      std::shared_ptr<MeaningChecker> MeaningChecker = nullptr);

  ~ImportSectionWriter();
  ImportSectionWriter(const ImportSectionWriter&) = delete;
  ImportSectionWriter& operator=(const ImportSectionWriter&) = delete;

  // One new paragraph or list per source paragraph or list with a pattern, in body order; a
  // section without such slots is written from its blueprint (2 paragraphs, 150 words).
  SectionResult write_from_pattern(const PlanItem& Item, const OutlineNode& Node);
  // The answer to a donor's question, within the donor's limit.
  SectionResult write_answer(const PlanItem& Item, const Requirement& Question, int TargetWords = 0);
  // A section of a headings-only outline, asked for whole and cut into paragraphs.
  SectionResult write_from_blueprint(const PlanItem& Item, const QString& Heading, int Paragraphs = 3,
                                     int Words = 300);

  const std::optional<Complete> CompleteFn;
  const QString OrgName;
  const AllowedFacts Allowed;
  const QStringList ForeignNames;
  const std::shared_ptr<const QSet<quint64>> SourceHashes;
  const std::optional<AIWritingPreferences> Preferences;
  const QStringList GrantCallTerms;
  const QString SkillText;
  const std::shared_ptr<MeaningChecker> Meaning;
  // Set by the import screen before any worker starts; only read during the pass.
  import_output_check::SectionLines Feedback{};
  std::shared_ptr<qz::import_generation::RetryBudget> RetryBudget = std::make_shared<qz::import_generation::RetryBudget>();

 protected:
  using PromptFn = std::function<PromptTriple(const QStringList& Failed)>;
  using CheckFn = std::function<Validation(const QString& Raw)>;
  struct Written {
    std::optional<Validation> Best;
    QList<grantsmanship::LintIssue> Issues;
    bool IsUnavailable = false;
  };
  struct Finished {
    QString Text;
    QList<grantsmanship::LintIssue> Issues;
    QStringList Notes;
  };

  QString current_id() const;
  QStringList current_feedback() const;
  QString current_voice() const;
  QStringList section_so_far() const;
  void begin(const PlanItem& Item, const QString& Voice = QStringLiteral("we"));
  import_output_check::SectionLines other_sections() const;
  QStringList already_said() const;
  QStringList earlier_sentences() const;
  void drop_same_meaning(Validation& Result) const;
  std::optional<QString> ask(const QString& System, const QString& User, int NumPredict, int Attempt) const;
  Finished finish(const Validation& Draft, const std::optional<QString>& SectionKey, const FactMap& Facts);
  Finished finish_locked(const Validation& Draft, const std::optional<QString>& SectionKey, const FactMap& Facts);
  Written write_one(const PromptFn& Prompt, const CheckFn& Check, const std::optional<QString>& SectionKey,
                    const FactMap& Facts);
  void apply_house_rules(SectionResult& Section, const PlanItem& Item);
  GeneratedBlock fallback_block(int Index, const QString& Kind, const FactMap& Facts, const QString& EmptyReason) const;
  SectionResult& section_marker(SectionResult& Section, const PlanItem& Item, bool AnySoft);
  ValidationOptions check_options(const QString& Kind) const;

  grantsmanship::FixState fix_state_{};
  mutable std::mutex lock_;
  import_output_check::SectionLines written_by_section_{};

 private:
  // A thread's entry is removed when its section is finished (and the destroying thread's when
  // the writer goes): an entry left behind would outlive this storage, whose slot the next
  // thread storage of the process reuses with a type of its own. Each entry also carries the
  // serial of the writer it belongs to.
  struct Local {
    quint64 Owner = 0;
    QString SourceId{};
    QStringList Feedback{};
    QString Voice = QStringLiteral("we");
    QStringList SectionSoFar{};
  };
  const Local* local() const;
  Local& own_local();
  void end_section();
  struct SectionScope;
  const quint64 serial_;
  mutable QThreadStorage<Local*> local_state_;
};

}  // namespace qz::import_generation
