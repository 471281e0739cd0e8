/*
 * Drafts a batch of proposal sections one after another and places each draft in the open
 * document. start gets a provider on a worker; process_next then takes the head of queue_,
 * announces it and arms the timer, whose firing starts the draft on another worker. The draft
 * comes back through on_draft_ready, which places it and calls process_next again until queue_ is
 * empty and finish_queue says so. Visuals are drawn on a worker of their own meanwhile, and a
 * draft that overtakes them waits in held_draft_. Workers are given copies of what they need,
 * while the queue, the flags and the document are handled in the controller's own callbacks.
 */
#include "screens/proposal_maker/generation/queue.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/background_task.h"
#include "core/qt_connect.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/ai/text_provider.h"
#include "services/visuals/document_visuals.h"

namespace qz {

using namespace generation_queue;

namespace generation_queue {

QStringList canonical_section_order() {
  QStringList Order;
  for (const SectionDefinition& Section : proposal::STANDARD_SECTIONS()) {
    Order << Section.Name;
    for (const QString& Sub : Section.SubSections) Order << Sub;
  }
  return Order;
}

QStringList ordered_batch(const QStringList& SectionNames) {
  const QStringList Canonical = canonical_section_order();
  QStringList Unique;
  for (const QString& Name : SectionNames)
    if (!Unique.contains(Name)) Unique << Name;
  // A name outside the standard order sorts by the list's size: with 10 standard names its key is
  // 10, behind the keys 0 to 9. Unknown names thus share one key, and the stable sort leaves them
  // in the order given.
  const auto SortKey = [&Canonical](const QString& Name) {
    const qsizetype Index = Canonical.indexOf(Name);
    return Index < 0 ? Canonical.size() : Index;
  };
  std::stable_sort(Unique.begin(), Unique.end(),
                   [&SortKey](const QString& A, const QString& B) { return SortKey(A) < SortKey(B); });
  return Unique;
}

QString join_skill_text(const QString& SkillText, const QString& Hint) {
  if (SkillText.isEmpty()) return Hint;
  if (Hint.isEmpty()) return SkillText;
  return SkillText + QStringLiteral("\n\n") + Hint;
}

QStringList other_sections_text(const QTextDocument& Document, const std::vector<SectionStatus>& Sections,
                                const QString& SectionName) {
  std::vector<std::pair<int, QString>> Written;
  for (const SectionStatus& Row : proposal_sections::flatten_sections(Sections)) {
    if (!Row.IsPresent || !Row.HeadingBlock || Row.Name == SectionName) continue;
    const std::optional<std::pair<int, int>> Range = proposal_sections::section_range(Document, Row, Sections);
    if (!Range) continue;
    // The body starts after the heading's whole block. A block's length counts its paragraph
    // separator, so a heading of 12 characters at position 40 has length 13 and its body begins at
    // 53.
    const QTextBlock Heading = Document.findBlock(Range->first);
    const QString Text = proposal_sections::written_text(
        proposal_sections::text_between(Document, Heading.position() + Heading.length(), Range->second));
    if (!Text.isEmpty()) Written.emplace_back(Range->first, Text);
  }
  // The rows come in checklist order, which may differ from the order the writer has given the
  // sections in the document, so the texts are sorted by where they start.
  std::sort(Written.begin(), Written.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  QStringList Texts;
  for (const auto& Entry : Written) Texts << Entry.second;
  return Texts;
}

}  // namespace generation_queue

// ---- The workers' work -------------------------------------------------------------------------

namespace {

// Each runs on a worker, on what it was given.

// The batch's provider, obtained first, since that can take seconds while the model server is
// probed or started, then asked to warm up once; none when the source gave none or failed.
std::shared_ptr<AiTextProvider> warm_up(const ProviderSource& Source) {
  std::shared_ptr<AiTextProvider> Provider;
  try {
    if (Source) Provider = Source();
  } catch (const background::CancelledError&) {
    // A cancellation is passed on instead of being logged as a provider failure; this clause must
    // stand before the one for std::exception, which might otherwise take it.
    throw;
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("generation provider"), E);
    Provider.reset();
  } catch (...) {
    log_exception(QStringLiteral("generation provider"), QStringLiteral("unknown error"));
    Provider.reset();
  }
  // A failed warm-up never holds the batch up: the first draft loads the model instead.
  try {
    if (Provider) Provider->warm_up();
  } catch (const background::CancelledError&) {
    throw;
  } catch (...) {
    log_current_exception(QStringLiteral("generation warm-up"));
  }
  return Provider;
}

// One section's draft; none when it failed (the queue only needs to know which section failed,
// never the error).
struct SectionDraft {
  std::optional<QString> Text;
  // The provider's offline draft stood in for the model's.
  bool IsOffline = false;
};

// All that one draft needs, held by value, so that the worker reads neither the controller's
// fields nor the document. The shared pointer keeps the provider alive for as long as the draft
// runs.
struct SectionDraftRequest {
  std::shared_ptr<AiTextProvider> Provider;
  QString SectionName;
  NGOProfile NgoProfile;
  std::optional<GrantCall> LinkedGrantCall;
  bool IsRegenerate = false;
  QString SkillText;
  QStringList Earlier;
};

// Turns every failure except a cancellation into a result without text, which the controller takes
// as a failed draft. A missing provider is raised as an error inside the try so that it ends the
// same way.
SectionDraft draft_section(const SectionDraftRequest& Request) {
  SectionDraft Drafted;
  try {
    if (!Request.Provider) throw std::runtime_error("no writing provider");
    // The provider gives only a running count of its offline drafts, so the count is compared
    // before and after: 2 before and 3 after means this draft is an offline one. That holds
    // because the queue does not run two drafts side by side.
    const int StandInsBefore = Request.Provider->offline_stand_ins();
    Drafted.Text = Request.Provider->generate_section(Request.SectionName, Request.NgoProfile, Request.LinkedGrantCall,
                                                      Request.IsRegenerate, Request.SkillText, Request.Earlier);
    Drafted.IsOffline = Request.Provider->offline_stand_ins() > StandInsBefore;
  } catch (const background::CancelledError&) {
    throw;
  } catch (...) {
    log_current_exception(QStringLiteral("section draft"));
    return {};
  }
  return Drafted;
}

}  // namespace

// ---- Controller ------------------------------------------------------------------------------

GenerationQueueController::GenerationQueueController(ProposalEditor* Editor, NGOProfile NgoProfile,
                                                     std::optional<GrantCall> LinkedGrantCall, QString SkillText,
                                                     QObject* Parent)
    : QObject(Parent),
      editor_(Editor),
      ngo_profile_(std::move(NgoProfile)),
      grant_call_(std::move(LinkedGrantCall)),
      skill_text_(std::move(SkillText)) {
  timer_ = new QTimer(this);
  // Each step arms the timer anew; a repeating timer would fire again while the draft it started
  // is still under way.
  timer_->setSingleShot(true);
  qz::connect(timer_, &QTimer::timeout, this, &GenerationQueueController::on_timer_fired);
  // The process does not end under a draft still in flight: it is cancelled and joined.
  if (QCoreApplication* App = QCoreApplication::instance())
    qz::connect(App, &QCoreApplication::aboutToQuit, this, [this] { background::cancel_and_join(workers_); });
}

GenerationQueueController::~GenerationQueueController() {
  for (const QPointer<QThread>& Worker : workers_) background::release(Worker.data());
}

// The editor may be destroyed while a worker or the timer is pending. The QPointer then turns null
// by itself, so callbacks ask here before they touch the editor.
bool GenerationQueueController::is_alive() const { return !editor_.isNull(); }

void GenerationQueueController::keep_worker(QThread* Worker) {
  // Threads that have been deleted leave null pointers behind; they are dropped here so that the
  // list does not grow with every section drafted.
  std::erase_if(workers_, [](const QPointer<QThread>& W) { return W.isNull(); });
  workers_.emplace_back(Worker);
}

void GenerationQueueController::start(const QStringList& SectionNames) {
  // Its destructor compares the running state on every way out of the function, early returns
  // included. When steps nest, the inner one speaks first and the outer one finds nothing new to
  // say.
  const SaysRunning Says{*this};
  queue_ = ordered_batch(SectionNames);
  total_ = int(queue_.size());
  is_paused_ = false;
  is_cancelled_ = false;
  retry_counts_.clear();
  regenerate_flags_.clear();
  // Remembered so that on_draft_ready can tell whether the editor has moved to another proposal
  // since. Without the callback it stays empty and that check is skipped.
  batch_proposal_id_ = get_open_proposal_id_ ? get_open_proposal_id_() : std::nullopt;
  say_running();
  Q_EMIT WarmingUp();
  // The warm-up and the drafts are the application's workers, not this controller's: a cancel
  // lets them end on their own and drops what they bring; this controller's end and the quit
  // cancel and join them (keep_worker).
  QThread* Worker = background::run<std::shared_ptr<AiTextProvider>>(
      this, QStringLiteral("generation warm-up"), [Source = provider_source_] { return warm_up(Source); },
      [this](std::shared_ptr<AiTextProvider> Provider) {
        if (!is_alive()) return;
        provider_ = std::move(Provider);
        on_warm_up_finished();
      },
      {}, background::Lifetime::APPLICATION);
  keep_worker(Worker);
  // From here the warm-up counts as running and keeps is_idle_for_step false, so a resume or retry
  // during it does not start a section before there is a provider.
  warm_up_worker_ = Worker;
}

void GenerationQueueController::on_warm_up_finished() {
  if (!is_alive()) return;
  const SaysRunning Says{*this};
  // Cleared by hand because the thread object can outlive its result, and a pointer still set
  // would make the queue look busy.
  warm_up_worker_.clear();
  try {
    // cancel has already announced the end of the batch, so a late provider is simply not used.
    if (is_cancelled_) return;
    if (!provider_) {
      end_without_provider();
      return;
    }
    process_next();
  } catch (...) {
    log_current_exception(QStringLiteral("GenerationQueueController::on_warm_up_finished"));
  }
}

void GenerationQueueController::end_without_provider() {
  log_exception(QStringLiteral("section generation"),
                QStringLiteral("no writing provider could be obtained; the batch ends with nothing drafted"));
  // Emptied before finish_queue, so that is_running is already false there and RunningChanged goes
  // out ahead of QueueFinished.
  queue_.clear();
  pending_section_.reset();
  pending_is_generate_step_ = false;
  timer_->stop();
  finish_queue();
}

// True when nothing is under way that would call process_next by itself later. Starting a step
// without this check could put two drafts in flight at once.
bool GenerationQueueController::is_idle_for_step() const {
  return !timer_->isActive() && warm_up_worker_.isNull() && active_worker_.isNull() && !held_draft_;
}

void GenerationQueueController::pause() {
  const SaysRunning Says{*this};
  // Only the flag is set. A section already announced is still drafted and placed, since the timer
  // and the draft callbacks do not look at it; the batch stops at the next process_next.
  is_paused_ = true;
}

void GenerationQueueController::resume() {
  const SaysRunning Says{*this};
  if (!is_paused_) return;
  is_paused_ = false;
  // When a timer, worker or held draft is still pending, its own completion carries the batch on,
  // and a call here would start a second step beside it.
  if (is_idle_for_step()) process_next();
}

void GenerationQueueController::cancel() {
  const SaysRunning Says{*this};
  // Set first, so that is_running turns false at once and a draft still on its way is dropped by
  // on_draft_ready when it arrives.
  is_cancelled_ = true;
  held_draft_.reset();
  // Without an entry here, on_extras_drawn ignores a drawing that comes in late.
  prepared_extras_.clear();
  // Visuals still being drawn are not waited for: their results are dropped.
  background::cancel(this);
  queue_.clear();
  timer_->stop();
  pending_section_.reset();
  pending_is_generate_step_ = false;
  finish_queue();
}

void GenerationQueueController::say_running() {
  const bool IsRunning = is_running();
  if (IsRunning == is_said_running_) return;
  // Stored before the signal goes out, so that a slot calling back into the controller does not
  // cause the same state to be said twice.
  is_said_running_ = IsRunning;
  Q_EMIT RunningChanged(IsRunning);
}

bool GenerationQueueController::is_running() const {
  if (is_cancelled_) return false;
  // A paused batch with names left counts as running. The short delay after a put-back needs no
  // term of its own, because the name is in queue_ again by then.
  return !queue_.isEmpty() || !active_worker_.isNull() || !warm_up_worker_.isNull() || pending_is_generate_step_ ||
         held_draft_.has_value();
}

void GenerationQueueController::retry(const QString& SectionName) {
  const SaysRunning Says{*this};
  if (!queue_.contains(SectionName)) {
    // The total grows with the added name: after a finished batch of 3, a retry makes it 4 and the
    // section is announced as 4 of 4. retry_counts_ is left as it is, so a section that has used
    // its silent retry reports SectionFailed at its next failure.
    queue_.prepend(SectionName);
    ++total_;
  }
  if (!is_paused_ && is_idle_for_step()) process_next();
}

void GenerationQueueController::process_next() {
  if (!is_alive()) return;
  try {
    process_next_inner();
  } catch (...) {
    log_current_exception(QStringLiteral("GenerationQueueController::process_next"));
    // After an exception there may be no timer or worker left to carry the batch on, so its end is
    // announced instead of leaving listeners waiting.
    if (is_alive()) finish_queue();
  }
}

std::vector<SectionStatus> GenerationQueueController::flat_sections() const {
  if (!get_sections) return {};
  return proposal_sections::flatten_sections(get_sections());
}

// A section reaches from its heading up to the next heading present in the document. With headings
// at 0, 120 and 300, the one at 120 holds the caret from 120 to 299, while 300 already belongs to
// the next. The last section has no upper end.
bool GenerationQueueController::cursor_within_section(const SectionStatus& Target,
                                                       const std::vector<SectionStatus>& AllSections) const {
  if (!Target.IsPresent || !Target.HeadingBlock) return false;
  std::vector<int> Starts;
  for (const SectionStatus& Row : AllSections)
    if (Row.IsPresent && Row.HeadingBlock) Starts.push_back(Row.HeadingBlock->StartPosition);
  std::sort(Starts.begin(), Starts.end());
  const int Start = Target.HeadingBlock->StartPosition;
  std::optional<int> Next;
  for (int S : Starts) {
    if (S > Start) {
      Next = S;
      break;
    }
  }
  const int Cursor = editor_->cursor_position();
  if (!Next) return Cursor >= Start;
  return Start <= Cursor && Cursor < *Next;
}

void GenerationQueueController::process_next_inner() {
  if (is_cancelled_ || is_paused_) return;
  if (queue_.isEmpty()) {
    finish_queue();
    return;
  }
  const QString SectionName = queue_.takeFirst();
  const std::vector<SectionStatus> Flat = flat_sections();
  std::optional<SectionStatus> Target;
  for (const SectionStatus& Row : Flat) {
    if (Row.Name == SectionName) {
      Target = Row;
      break;
    }
  }
  // The last name left is drafted even with the caret in it, otherwise it would be put back
  // without end. With A and B queued and the caret in A, the order becomes B, A; B is drafted, and
  // then A is taken wherever the caret is.
  if (Target && Target->IsPresent && !queue_.isEmpty() && cursor_within_section(*Target, Flat)) {
    queue_.append(SectionName);
    pending_is_generate_step_ = false;
    // With no generate step pending, the firing leads back to process_next, which takes the next
    // name.
    timer_->start(SKIP_RECHECK_DELAY_MS);
    return;
  }
  // This value only tells the provider what kind of draft to write. Placement looks at the
  // document again, since the writer may have added or removed text in the meantime.
  regenerate_flags_[SectionName] = Target && Target->IsPresent && Target->HasBodyContent;
  // With 3 names, taking the first leaves 2, so 3 - 2 - 1 = 0 are done and the section is
  // announced as 1 of 3. A name put back or retried returns to queue_ without changing total_, so
  // the number does not run ahead.
  const int CompletedSoFar = total_ - int(queue_.size()) - 1;
  say_running();
  Q_EMIT ProgressChanged(CompletedSoFar + 1, total_, SectionName);
  // Slots of the signal may run at once and close the editor.
  if (!is_alive()) return;
  pending_section_ = SectionName;
  pending_is_generate_step_ = true;
  timer_->start(STEP_DELAY_MS);
  prepare_extras(SectionName);
}

void GenerationQueueController::prepare_extras(const QString& SectionName) {
  // A section announced again after a failed draft keeps the visuals drawn for it.
  if (!prepare_section_extras_ || prepared_extras_.contains(SectionName)) return;
  std::optional<SectionExtrasJob> Job;
  try {
    if (get_sections) {
      const std::vector<SectionStatus> Sections = get_sections();
      for (const SectionStatus& Row : proposal_sections::flatten_sections(Sections)) {
        if (Row.Name != SectionName) continue;
        if (Row.IsPresent && Row.HeadingBlock) {
          const std::optional<std::pair<int, int>> Range =
              proposal_sections::section_range(*editor_->document(), Row, Sections);
          if (Range && editor_->section_has_pinned_content(Row.HeadingBlock->StartPosition, Range->second)) return;
        }
        break;
      }
    }
    Job = prepare_section_extras_(SectionName);
  } catch (...) {
    // Placement draws the visuals itself then.
    log_current_exception(QStringLiteral("GenerationQueueController::prepare_extras"));
    return;
  }
  // No entry is made for an incomplete job, so the draft does not wait for a drawing that will not
  // come.
  if (!Job || !Job->Draw || !Job->IsCurrent) return;
  const int Serial = ++extras_serial_;
  // Entered before the drawing starts and with nothing drawn yet, which is what tells
  // on_draft_ready to hold the draft back.
  prepared_extras_.insert(SectionName, PreparedExtras{Serial, std::move(Job->IsCurrent), std::nullopt});
  const QString Context = QStringLiteral("drawing the visuals of a section");
  background::run<SectionVisualsResult>(
      this, Context, std::move(Job->Draw),
      [this, SectionName, Serial](SectionVisualsResult Drawn) { on_extras_drawn(SectionName, Serial, std::move(Drawn)); },
      [this, SectionName, Serial, Context](std::exception_ptr Error) {
        // As at placement, visuals that cannot be drawn never cost the writer the draft.
        log_exception(Context, Error);
        // An empty result still counts as drawn, so a draft held for these visuals is released.
        on_extras_drawn(SectionName, Serial, SectionVisualsResult());
      });
}

void GenerationQueueController::on_extras_drawn(const QString& SectionName, int Serial, SectionVisualsResult Drawn) {
  if (!is_alive()) return;
  const SaysRunning Says{*this};
  const auto It = prepared_extras_.find(SectionName);
  // The entry may have been removed, or replaced by a later drawing of the same section: a result
  // with serial 4 is dropped when the entry now carries 5.
  if (It == prepared_extras_.end() || It->Serial != Serial) return;
  It->Drawn = std::move(Drawn);
  if (!held_draft_ || held_draft_->first != SectionName) return;
  // Name and text are copied out before the reset, which would destroy them. on_draft_ready then
  // repeats its checks, as the batch may have been cancelled or the proposal switched during the
  // wait.
  const auto [Name, Text] = *held_draft_;
  held_draft_.reset();
  on_draft_ready(Name, Text);
}

void GenerationQueueController::on_timer_fired() {
  if (!is_alive()) return;
  const SaysRunning Says{*this};
  // The one timer serves two waits: the pause between announcing a section and drafting it, and
  // the recheck after a put-back. The pending flag tells which of them has ended.
  if (pending_is_generate_step_ && pending_section_ && !pending_section_->isEmpty()) {
    const QString Name = *pending_section_;
    // Cleared before the draft starts, because a failure below can reach process_next, which
    // records the next pending section; clearing afterwards would wipe that out.
    pending_section_.reset();
    pending_is_generate_step_ = false;
    try {
      generate_one(Name);
    } catch (const std::exception& E) {
      // A draft that cannot be started goes the way of a failed draft, so the batch moves on.
      log_exception(QStringLiteral("starting a section draft"), E);
      handle_failure(Name);
    } catch (...) {
      log_current_exception(QStringLiteral("GenerationQueueController::on_timer_fired"));
      handle_failure(Name);
    }
    return;
  }
  process_next();
}

void GenerationQueueController::generate_one(const QString& SectionName) {
  if (!provider_) {
    end_without_provider();
    return;
  }
  const bool IsRegenerate = regenerate_flags_.value(SectionName, false);
  QString Hint;
  if (get_section_hint) {
    try {
      Hint = get_section_hint(SectionName);
    } catch (...) {
      log_current_exception(QStringLiteral("GenerationQueueController::generate_one"));
      // The hint is optional, so the draft goes ahead without it.
      Hint.clear();
    }
  }
  // Read on this thread, from the document as it stands when the draft starts.
  QStringList Earlier;
  try {
    if (editor_ && editor_->document() && get_sections)
      Earlier = other_sections_text(*editor_->document(), get_sections(), SectionName);
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("reading the sections already written"), E);
    Earlier.clear();
  }
  QThread* Worker = background::run<SectionDraft>(
      this, QStringLiteral("section draft"),
      [Request = SectionDraftRequest{provider_, SectionName, ngo_profile_, grant_call_, IsRegenerate,
                                     join_skill_text(skill_text_, Hint), std::move(Earlier)}] {
        return draft_section(Request);
      },
      [this, SectionName](SectionDraft Drafted) {
        if (!Drafted.Text) {
          on_draft_failed(SectionName);
          return;
        }
        // Kept by name until placement, since the draft may first have to wait for its visuals.
        if (Drafted.IsOffline) offline_sections_.insert(SectionName);
        on_draft_ready(SectionName, *Drafted.Text);
      },
      {}, background::Lifetime::APPLICATION);
  keep_worker(Worker);
  active_worker_ = Worker;
}

void GenerationQueueController::on_draft_failed(const QString& SectionName) {
  if (!is_alive()) return;
  const SaysRunning Says{*this};
  active_worker_.clear();
  try {
    handle_failure(SectionName);
  } catch (...) {
    log_current_exception(QStringLiteral("GenerationQueueController::on_draft_failed"));
  }
}

// Serves drafts that failed and drafts that could not be placed, with one count for both. With a
// limit of 1, the first failure finds 0 attempts and puts the name back at the head; the second
// finds 1 and emits SectionFailed. Either way the batch moves on.
void GenerationQueueController::handle_failure(const QString& SectionName) {
  if (!is_alive()) return;
  const int Attempts = retry_counts_.value(SectionName, 0);
  if (Attempts < MAX_AUTO_RETRIES_PER_SECTION && !is_cancelled_) {
    retry_counts_[SectionName] = Attempts + 1;
    queue_.prepend(SectionName);
  } else {
    say_running();
    Q_EMIT SectionFailed(SectionName);
  }
  process_next();
}

void GenerationQueueController::finish_queue() {
  if (!is_alive()) return;
  // The provider is told that the batch is over but is kept, so a later retry can draft without
  // another warm-up.
  if (provider_) {
    try {
      // A failed unload comes back as a value; it is logged like a raised one.
      if (const auto Failure = provider_->end_batch())
        log_exception(QStringLiteral("ending a generation batch"),
                      QStringLiteral("the model unload failed: ") + ai_text_provider::failure_word(Failure->Kind));
    } catch (const std::exception& E) {
      // The batch has ended all the same: the screen must leave its generating look.
      log_exception(QStringLiteral("ending a generation batch"), E);
    } catch (...) {
      log_exception(QStringLiteral("ending a generation batch"), QStringLiteral("unknown error"));
    }
  }
  say_running();
  Q_EMIT QueueFinished();
}

void GenerationQueueController::on_draft_ready(const QString& SectionName, const QString& DraftText) {
  if (!is_alive()) return;
  const SaysRunning Says{*this};
  // A draft of a cancelled batch, or one that arrives while the editor shows another proposal,
  // must not land in the document shown now.
  const bool IsOtherProposal = batch_proposal_id_ && get_open_proposal_id_ && get_open_proposal_id_() != batch_proposal_id_;
  if (is_cancelled_ || IsOtherProposal) {
    active_worker_.clear();
    regenerate_flags_.remove(SectionName);
    offline_sections_.remove(SectionName);
    // The remaining names belong to the proposal that was left, so the whole batch ends. When it
    // is cancelled already, a second call would emit QueueFinished again.
    if (!is_cancelled_) cancel();
    return;
  }
  const auto Prepared = prepared_extras_.constFind(SectionName);
  if (Prepared != prepared_extras_.constEnd() && !Prepared->Drawn) {
    // Placed once its visuals are drawn; until then the batch counts as running.
    active_worker_.clear();
    held_draft_ = std::make_pair(SectionName, DraftText);
    return;
  }
  try {
    on_draft_ready_inner(SectionName, DraftText);
  } catch (...) {
    log_current_exception(QStringLiteral("GenerationQueueController::on_draft_ready"));
  }
}

SectionVisualsResult GenerationQueueController::section_extras(const QString& SectionName,
                                                               const std::optional<SectionStatus>& Target,
                                                               const std::optional<std::pair<int, int>>& Range) {
  // Taken out whatever happens next, so if placement fails, the section's next announcement
  // prepares its visuals afresh.
  std::optional<PreparedExtras> Prepared =
      prepared_extras_.contains(SectionName) ? std::optional(prepared_extras_.take(SectionName)) : std::nullopt;
  if (!build_section_extras && !Prepared) return {};
  try {
    if (Target && Target->HeadingBlock && Range &&
        editor_->section_has_pinned_content(Target->HeadingBlock->StartPosition, Range->second))
      return {};
    // Asked only now, as the inputs may have changed since the drawing began. Outdated visuals
    // fall through to being built here, which gives HTML without pictures.
    if (Prepared && Prepared->Drawn && Prepared->IsCurrent()) return std::move(*Prepared->Drawn);
    if (!build_section_extras) return {};
    SectionVisualsResult Here;
    Here.Html = build_section_extras(SectionName);
    return Here;
  } catch (...) {
    log_current_exception(QStringLiteral("GenerationQueueController::section_extras"));
    return {};
  }
}

void GenerationQueueController::on_draft_ready_inner(const QString& SectionName, const QString& DraftText) {
  active_worker_.clear();
  regenerate_flags_.remove(SectionName);
  const bool IsOffline = offline_sections_.remove(SectionName);
  bool IsRegenerate = false;
  try {
    QTextDocument& Document = *editor_->document();
    // Read again rather than carried over from the announcement, because edits made during the
    // draft move headings and change positions.
    const std::vector<SectionStatus> Sections = get_sections ? get_sections() : std::vector<SectionStatus>{};
    std::optional<SectionStatus> Target;
    for (const SectionStatus& Row : proposal_sections::flatten_sections(Sections)) {
      if (Row.Name == SectionName) {
        Target = Row;
        break;
      }
    }
    IsRegenerate = Target && Target->IsPresent && Target->HasBodyContent;
    if (Target && Target->IsPresent && Target->HeadingBlock) {
      const int HeadingStart = Target->HeadingBlock->StartPosition;
      const std::optional<std::pair<int, int>> Range = proposal_sections::section_range(Document, *Target, Sections);
      const SectionVisualsResult Extras = section_extras(SectionName, Target, Range);
      const QString& ExtraHtml = Extras.Html;
      // The pictures go into the document before the HTML that shows them is inserted.
      document_visuals::provide_pictures(Document, Extras.Pictures);
      bool Inserted = false;
      if (IsRegenerate) {
        // Without a known end there is no telling which text to replace, so the draft is treated
        // as failed and the existing body stays.
        if (!Range) throw std::runtime_error("could not resolve section range for regenerate");
        Inserted = editor_->replace_section_body(HeadingStart, Range->second, DraftText, true, ExtraHtml);
      } else {
        Inserted = editor_->insert_body_under_heading(HeadingStart, DraftText, true, ExtraHtml);
      }
      if (!Inserted) throw std::runtime_error("heading block vanished before the draft could be inserted");
    } else {
      const int Position = proposal_sections::find_insertion_position(Document, SectionName, Sections);
      const SectionVisualsResult Extras = section_extras(SectionName, std::nullopt, std::nullopt);
      // Asked before the insertion, while the position still describes the document without the
      // new heading.
      const bool IsPageBreakBefore = decide_page_break_before ? decide_page_break_before(Position) : false;
      document_visuals::provide_pictures(Document, Extras.Pictures);
      editor_->insert_heading_and_body(Position, SectionName, 1, DraftText, true, Extras.Html, IsPageBreakBefore);
    }
    if (on_section_inserted) on_section_inserted(SectionName);
  } catch (...) {
    log_current_exception(QStringLiteral("GenerationQueueController::on_draft_ready_inner"));
    // A failed placement uses the same silent retry as a failed draft, so the section is drafted
    // again and not merely inserted again.
    if (is_alive()) handle_failure(SectionName);
    return;
  }
  if (!is_alive()) return;
  say_running();
  if (IsOffline) Q_EMIT SectionWrittenOffline(SectionName);
  // A slot of the signal before may have closed the editor or changed the queue, so both the
  // editor and the running state are looked at again before the next signal.
  if (!is_alive()) return;
  say_running();
  if (IsRegenerate)
    Q_EMIT SectionRegenerated(SectionName);
  else
    Q_EMIT SectionCompleted(SectionName);
  // Called after the section's own signals, so that QueueFinished comes behind the last section's
  // completion.
  process_next();
}

}  // namespace qz
