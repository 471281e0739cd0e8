/*
 * Writes a section's text by prompting, checking, fixing and asking again until a draft has no
 * complaints or the retries run out, and keeps the best draft. begin sets up the calling thread's
 * state for a section, write_one runs the loop, and end_section clears that state. What sections
 * share is guarded: lock_ covers the fix state and the sentences of other sections, and the retry
 * budget has its own lock. Accepted sentences are remembered, so later text in the same section
 * can be checked for repeats.
 */
#include "services/import/writing/generation.h"
#include "core/crash_logger.h"

#include <QHash>

#include <atomic>

#include "services/rules/house_rules.h"
#include "services/rules/sentence_meaning.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_generation {

namespace oc = import_output_check;
namespace hr = proposal_house_rules;

namespace {

const QRegularExpression& BLANK_LINE() {
  // Spaces between the two line ends are allowed, so a line that merely looks empty also separates
  // paragraphs.
  static const QRegularExpression Pattern = regex::make(QStringLiteral("\n") + regex::WS + QStringLiteral("*\n"));
  return Pattern;
}

// A list reply as the checks rebuild it: every non-blank line is a "- " item.
bool is_list_text(const QString& Text) {
  bool HasItem = false;
  for (const QString& Line : text::split_lines(Text)) {
    if (text::is_blank(Line)) continue;
    // A single line without "- " makes the whole text count as paragraphs. Empty text isn't a list
    // either, as HasItem stays false.
    if (!text::lstrip(Line).startsWith(QStringLiteral("- "))) return false;
    HasItem = true;
  }
  return HasItem;
}

grantsmanship::FactMap as_lint_facts(const FactMap& Facts) {
  grantsmanship::FactMap Map;
  for (const auto& [Key, Value] : Facts) Map.insert(Key, Value);
  return Map;
}

void add_once(QStringList& Lines, const QStringList& More) {
  for (const QString& Line : More)
    if (!Lines.contains(Line)) Lines << Line;
}

int retry_count(const QList<grantsmanship::LintIssue>& Issues) {
  int Count = 0;
  for (const auto& Issue : Issues)
    if (Issue.Handling == grantsmanship::FIX_RETRY) ++Count;
  return Count;
}

quint64 next_serial() {
  // Atomic because writers may be created on different threads. Numbers start at 1 and identify a
  // writer where its address could not, since memory may be used again after a writer is gone.
  static std::atomic<quint64> Last{0};
  return ++Last;
}

}  // namespace

bool has_blank_line(const QString& Text) { return BLANK_LINE().match(Text).hasMatch(); }

QStringList paragraph_pieces(const QString& Text) {
  QStringList Pieces;
  // Pieces keep their outer white space; blank_line_pieces is the variant that strips it.
  for (const QString& Piece : regex::split(BLANK_LINE(), Text))
    if (!text::is_blank(Piece)) Pieces << Piece;
  return Pieces;
}

QStringList blank_line_pieces(const QString& Text) {
  QStringList Pieces = paragraph_pieces(Text);
  for (QString& Piece : Pieces) Piece = text::strip(Piece);
  return Pieces;
}

// Parameters share their names with members, so the names inside the initialisers mean the
// parameters. A null or empty hash set becomes an empty one, which the validator takes as no copy
// check. Without a meaning checker, the factory supplies one.
ImportSectionWriter::ImportSectionWriter(std::optional<Complete> CompleteFn, AllowedFacts Allowed,
                                         QStringList ForeignNames, std::shared_ptr<const QSet<quint64>> SourceHashes,
                                         std::optional<AIWritingPreferences> Preferences, QStringList GrantCallTerms,
                                         QString SkillText, QString OrgName,
                                         std::shared_ptr<qz::MeaningChecker> MeaningChecker)
    : CompleteFn(std::move(CompleteFn)),
      OrgName(std::move(OrgName)),
      Allowed(std::move(Allowed)),
      ForeignNames(std::move(ForeignNames)),
      SourceHashes(SourceHashes && !SourceHashes->isEmpty() ? std::move(SourceHashes)
                                                            : std::make_shared<const QSet<quint64>>()),
      Preferences(std::move(Preferences)),
      GrantCallTerms(std::move(GrantCallTerms)),
      SkillText(std::move(SkillText)),
      Meaning(MeaningChecker ? std::move(MeaningChecker) : MeaningCheckerFactory::create()),
      serial_(next_serial()) {}

// Reaches the state of the destroying thread alone. State left on other threads carries this
// writer's serial, so another writer won't take it for its own.
ImportSectionWriter::~ImportSectionWriter() { end_section(); }

const ImportSectionWriter::Local* ImportSectionWriter::local() const {
  if (!local_state_.hasLocalData()) return nullptr;
  const Local* State = local_state_.localData();
  // State with a different Owner was left by another writer on this thread and is treated as
  // absent, which is why the getters below have defaults.
  return State && State->Owner == serial_ ? State : nullptr;
}

ImportSectionWriter::Local& ImportSectionWriter::own_local() {
  // The thread storage owns the pointer and deletes the value it replaces. The returned reference
  // therefore ends with the next end_section on this thread.
  if (!local()) local_state_.setLocalData(new Local{serial_});
  return *local_state_.localData();
}

void ImportSectionWriter::end_section() {
  if (local_state_.hasLocalData()) local_state_.setLocalData(nullptr);
}

QString ImportSectionWriter::current_id() const { return local() ? local()->SourceId : QString(); }

QStringList ImportSectionWriter::current_feedback() const { return local() ? local()->Feedback : QStringList(); }

QString ImportSectionWriter::current_voice() const { return local() ? local()->Voice : hr::VOICE_WE.toString(); }

QStringList ImportSectionWriter::section_so_far() const { return local() ? local()->SectionSoFar : QStringList(); }

// Has to run on the thread that will call write_one, because the state is kept per thread. Without
// it, write_one works with an empty id and no feedback.
void ImportSectionWriter::begin(const PlanItem& Item, const QString& Voice) {
  Local& State = own_local();
  State.Voice = Voice;
  State.SourceId = Item.SourceId;
  const QStringList* Lines = oc::find_lines(Feedback, Item.SourceId);
  State.Feedback = Lines ? *Lines : QStringList();
  // Sentences of the section written before on this thread must not count as this section's own.
  State.SectionSoFar.clear();
}

oc::SectionLines ImportSectionWriter::other_sections() const {
  const QString Own = current_id();
  // The lists are copied under the lock, so callers can go through them after it is released.
  // Leaving out empty lists is also what lets already_said call first() on each one.
  const std::scoped_lock Guard(lock_);
  oc::SectionLines Others;
  for (const auto& [Id, Sentences] : written_by_section_)
    if (Id != Own && !Sentences.isEmpty()) Others.emplace_back(Id, Sentences);
  return Others;
}

QStringList ImportSectionWriter::already_said() const {
  QStringList Points;
  const QStringList SoFar = section_so_far();
  if (!SoFar.isEmpty()) Points << SoFar.first();
  const oc::SectionLines Others = other_sections();
  // Runs backwards through the stored order: with sections A and B stored, the points are this
  // section's opening sentence, then B's, then A's.
  for (auto It = Others.rbegin(); It != Others.rend(); ++It) Points << It->second.first();
  return Points;
}

QStringList ImportSectionWriter::earlier_sentences() const {
  QStringList Sentences;
  for (const auto& [Id, List] : other_sections()) Sentences << List;
  return Sentences << section_so_far();
}

void ImportSectionWriter::drop_same_meaning(Validation& Result) const {
  const QStringList Earlier = earlier_sentences();
  // The draft's sentences and the earlier ones are prepared together, ahead of the comparison in
  // drop_repeats.
  Meaning->prepare(hr::split_sentences(Result.Text) + Earlier);
  auto [Text, Removed] = Meaning->drop_repeats(Result.Text, Earlier);
  if (Removed.isEmpty()) return;
  Result.Text = text::strip(Text);
  Result.Removed << Removed;
  // Has the same form as the validator's output entries, so has_unusable_output can recognise it.
  const QString Line = SOFT_OUTPUT.toString() + u": " + oc::P_SAME_MEANING.toString();
  if (!Result.Soft.contains(Line)) Result.Soft << Line;
}

std::optional<QString> ImportSectionWriter::ask(const QString& System, const QString& User, int NumPredict,
                                                int Attempt) const {
  // The optional may be set and still hold an empty function, so both are tested. No function and
  // a failed call give the same result, which leaves write_one one case to handle.
  if (!CompleteFn || !*CompleteFn) return std::nullopt;
  try {
    return (*CompleteFn)(System, User, NumPredict, Attempt == 0 ? 0.3 : 0.45);
  } catch (...) {
    log_current_exception(QStringLiteral("ImportSectionWriter::ask"));
    // A completion function that fails counts as one that gave no reply.
    return std::nullopt;
  }
}

ImportSectionWriter::Finished ImportSectionWriter::finish(const Validation& Draft, const std::optional<QString>& SectionKey,
                                                          const FactMap& Facts) {
  // Held through fixing and linting, because the fixes change fix_state_ and the lint reads its
  // acronyms. finish_locked relies on the caller holding it.
  const std::scoped_lock Guard(lock_);
  return finish_locked(Draft, SectionKey, Facts);
}

// The fixes collapse all white space, so they run on each paragraph or list item by itself
// (sharing the document's fix state) and the pieces are joined again as they stood.
ImportSectionWriter::Finished ImportSectionWriter::finish_locked(const Validation& Draft,
                                                                 const std::optional<QString>& SectionKey,
                                                                 const FactMap& Facts) {
  const AIWritingPreferences* Prefs = Preferences ? &*Preferences : nullptr;
  Finished Out;
  const auto Fix = [&](const QString& Piece) {
    auto [Fixed, Notes] = grantsmanship::apply_code_fixes(Piece, Prefs, &fix_state_);
    Out.Notes << Notes;
    return Fixed;
  };
  QStringList Pieces;
  if (is_list_text(Draft.Text)) {
    for (const QString& Line : text::split_lines(Draft.Text)) {
      if (text::is_blank(Line)) continue;
      // The marker is cut off before the fix and put back afterwards, so the fixes see plain item
      // text. An item that ends up empty is dropped.
      const QString Item = Fix(text::lstrip(Line).mid(2));
      if (!Item.isEmpty()) Pieces << QStringLiteral("- ") + Item;
    }
    Out.Text = Pieces.join(u'\n');
  } else {
    for (const QString& Paragraph : blank_line_pieces(Draft.Text)) {
      const QString Fixed = Fix(Paragraph);
      if (!Fixed.isEmpty()) Pieces << Fixed;
    }
    Out.Text = Pieces.join(QStringLiteral("\n\n"));
  }
  // Linting comes after the fixes, so faults already mended in code don't cost a retry.
  Out.Issues = grantsmanship::grantsmanship_lint(Out.Text, SectionKey.value_or(QString()), Prefs, GrantCallTerms,
                                                 as_lint_facts(Facts), fix_state_.ExpandedAcronyms);
  return Out;
}

ImportSectionWriter::Written ImportSectionWriter::write_one(const PromptFn& Prompt, const CheckFn& Check,
                                                            const std::optional<QString>& SectionKey,
                                                            const FactMap& Facts) {
  Written Out;
  // Feedback loaded by begin goes into the first prompt, so even attempt 0 can answer earlier
  // complaints.
  QStringList Failed = current_feedback();
  const QString Id = current_id();
  for (int Attempt = 0; Attempt < oc::MAX_ATTEMPTS; ++Attempt) {
    if (Attempt > 0) {
      // Test and increment share one lock, so two threads can't both take a section's last retry.
      // The lock ends with this block and isn't held during the slow request. The first attempt is
      // free.
      const std::scoped_lock Guard(RetryBudget->Lock);
      if (oc::retries_left(RetryBudget->Used, Id) <= 0) break;
      RetryBudget->Used[Id] += 1;
    }
    const PromptTriple Asked = Prompt(Failed);
    const std::optional<QString> Raw = ask(Asked.System, Asked.User, Asked.NumPredict, Attempt);
    if (!Raw) {
      // A missing reply ends the loop. It counts as unavailable just when no earlier attempt left
      // a draft.
      Out.IsUnavailable = !Out.Best.has_value();
      return Out;
    }
    Validation Result = Check(*Raw);
    QList<grantsmanship::LintIssue> Issues;
    // Discarded drafts skip this, so their text never reaches the shared fix state.
    if (!Result.IsDiscarded) {
      Finished Done = finish(Result, SectionKey, Facts);
      Result.Text = Done.Text;
      Issues = Done.Issues;
      drop_same_meaning(Result);
    }
    QStringList Retryable;
    for (const auto& Issue : Issues)
      if (Issue.Handling == grantsmanship::FIX_RETRY && !Issue.Message.isEmpty()) Retryable << Issue.Message;
    // The score decides first and retryable lint issues break ties. A draft scoring (0, 0, 1)
    // beats one at (0, 0, 2) whatever the lint says. The comparison is strict, so on a full tie
    // the earlier draft stays.
    if (!Out.Best ||
        std::make_pair(Result.Score(), int(Retryable.size())) <
            std::make_pair(Out.Best->Score(), retry_count(Out.Issues))) {
      Out.Best = Result;
      Out.Issues = Issues;
    }
    if (!Result.IsDiscarded && Result.Hard.isEmpty() && Result.Soft.isEmpty() && Retryable.isEmpty()) break;
    QStringList Next;
    add_once(Next, Result.Hard);
    add_once(Next, Result.Soft);
    add_once(Next, Retryable);
    // Replaces the old list: the next prompt hears about the latest attempt, not about complaints
    // already settled. add_once matters because a list check may repeat one Hard entry per item.
    Failed = Next;
  }
  // Decided after the loop, so an unusable draft can still be replaced by a better attempt and is
  // discarded only if it remains the best.
  if (Out.Best && !Out.Best->IsDiscarded && has_unusable_output(*Out.Best)) Out.Best->IsDiscarded = true;
  // The next write_one of this section reads these through earlier_sentences and avoids saying
  // them again.
  if (Out.Best && !Out.Best->IsDiscarded) own_local().SectionSoFar << hr::split_sentences(Out.Best->Text);
  return Out;
}

}  // namespace qz::import_generation
