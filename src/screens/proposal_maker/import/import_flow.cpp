// The import flow's own state and the writing of an imported proposal's sections: the jobs and
// their queue, the wait for the model, the progress layer, the status line and the plan's saving;
// and the screen's import operations, each handed to the flow.
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "core/background_task.h"
#include "core/ai_model_manager.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/open_proposal.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "core/app_paths.h"
#include "screens/proposal_maker/import/frames.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/queue.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/ai/skills.h"
#include "services/ai/text_provider.h"
#include "services/import/plan/fact_check.h"
#include "services/rules/grantsmanship.h"
#include "services/import/writing/generation.h"
#include "services/import/plan/outline.h"
#include "services/import/plan/section_map.h"
#include "services/import/plan/template.h"
#include "services/rules/sentence_meaning.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {

using proposal_maker_screen::IMPORT_WARNINGS_HOLD_MS;

ImportWorkflow::ImportWorkflow(OpenProposal& Open, const ImportWidgets& Widgets, QWidget* Window,
                               ActionLine& Line, AiModelManager* Ai, const ProviderSource& Provider)
    : open_(Open), widgets_(Widgets), window_(Window), line_(Line), ai_manager_(Ai), provider_source_(Provider) {
  // The timers are children of this object and go with it. Starting one that already runs sets its
  // wait back instead of adding a second call, so several requests for the same step end in one
  // run of it.
  auto SingleShot = [this] {
    auto* Timer = new QTimer(this);
    Timer->setSingleShot(true);
    return Timer;
  };
  // The import's own timers fire nothing until the import is built; they exist so its slots
  // have their timers from the start.
  import_finish_timer_ = SingleShot();
  // Named so that tests find them among this object's children.
  import_finish_timer_->setObjectName(QStringLiteral("ImportFinishTimer"));
  import_tidy_timer_ = SingleShot();
  import_tidy_timer_->setObjectName(QStringLiteral("ImportTidyTimer"));
  import_check_watchdog_ = SingleShot();
  import_check_watchdog_->setObjectName(QStringLiteral("ImportCheckWatchdog"));
  import_resume_timer_ = SingleShot();
  qz::connect(import_finish_timer_, &QTimer::timeout, this, &ImportWorkflow::finish_import_generation);
  qz::connect(import_tidy_timer_, &QTimer::timeout, this, &ImportWorkflow::tidy_finished_import);
  qz::connect(import_check_watchdog_, &QTimer::timeout, this, &ImportWorkflow::on_import_check_overdue);
  // A lambda stands in for the slot because the timeout signal has no argument to pass on.
  qz::connect(import_resume_timer_, &QTimer::timeout, this, [this] { resume_import_if_model_ready(false); });
  import_visuals_timer_ = SingleShot();
  qz::connect(import_visuals_timer_, &QTimer::timeout, this, &ImportWorkflow::insert_pending_import_visuals);
}

// The report is closed before the open proposal takes the new plan, so one opened on the old plan
// does not stay up beside it.
void ImportWorkflow::set_import_plan(std::optional<ImportPlan> Plan) {
  close_import_report();
  open_.set_import_plan(std::move(Plan));
}

// A wait of zero runs the resume from the event loop, after the current call has returned; several
// calls in one turn give one resume.
void ImportWorkflow::schedule_resume() { import_resume_timer_->start(0); }

// A single-shot timer is already inactive when its slot runs, so a step that is being carried out
// no longer counts as queued. The tidy counts too, because it still changes the document after the
// check has ended.
bool ImportWorkflow::is_finish_queued() const {
  return (import_finish_timer_ != nullptr && import_finish_timer_->isActive()) ||
         (import_tidy_timer_ != nullptr && import_tidy_timer_->isActive());
}

bool ImportWorkflow::is_writing() const {
  // The import writes into its sections in a first pass and again in the rewrite rounds of its
  // check; between a pass's end and the check that may start the next round its finish is queued,
  // and a section moved then would be written into at the wrong place.
  return is_import_writing() || is_finish_queued();
}

// Tells listeners about a change of is_writing and stays silent otherwise, so it can be called
// after any step that might have changed it. When a queue ends and the finish timer is started
// before this call, the answer is still true and no signal goes out.
void ImportWorkflow::say_writing() {
  const bool IsWriting = is_writing();
  if (IsWriting == is_said_writing_) return;
  // Stored before the signal, so a slot that leads back here finds the new value and does not set
  // off the same signal again.
  is_said_writing_ = IsWriting;
  Q_EMIT WritingChanged(IsWriting);
}

// Made at first use, and made again if the earlier overlay is gone. Callers that must not bring
// one up test import_progress_ themselves.
ImportProgressOverlay* ImportWorkflow::import_progress_overlay() {
  if (import_progress_.isNull()) import_progress_ = new ImportProgressOverlay(widgets_.editor);
  return import_progress_.data();
}

void ImportWorkflow::on_import_progress(const QStringList& ActiveIds, int Done, int Total) {
  if (open_.is_ending() || ActiveIds.isEmpty()) return;
  QStringList Headings;
  for (const QString& Id : ActiveIds) {
    const PlanItem* Item = open_.import_plan() ? open_.import_plan()->item(Id) : nullptr;
    // An id the plan does not hold gets an empty heading instead of being skipped, which keeps
    // Headings in step with ActiveIds.
    Headings << (Item ? Item->Heading : QString());
  }
  // The round counter rises before a rewrite round starts, so a value above zero tells a rewrite
  // from the first pass.
  const bool IsRechecking = import_recheck_round_ > 0;
  import_progress_overlay()->show_writing_many(ActiveIds, Done, Total, Headings, IsRechecking);
  const QString Sections = ActiveIds.size() == 1 ? QStringLiteral("a section")
                                                 : QString::number(ActiveIds.size()) + QStringLiteral(" sections at once");
  show_import_progress_line((IsRechecking ? QStringLiteral("Rewriting ") : QStringLiteral("Writing ")) + Sections +
                            QStringLiteral(" from \"") + open_.profile().NGOName + QStringLiteral("\" — ") +
                            QString::number(Done) + QStringLiteral(" of ") + QString::number(Total) +
                            QStringLiteral(" done…"));
}

// The status line is cleared only while it still shows the last progress message; a warning or
// note that has taken its place since stays readable.
void ImportWorkflow::stop_import_progress() {
  if (!import_progress_.isNull()) import_progress_->finish();
  // Left standing, the line would say that sections are being written when none is.
  if (!import_progress_line_.isEmpty() && line_.is_showing(import_progress_line_)) line_.clear();
}

void ImportWorkflow::show_import_warnings(const QString& Message) { line_.show_warning(Message, IMPORT_WARNINGS_HOLD_MS); }

void ImportWorkflow::show_import_progress_line(const QString& Message) {
  if (open_.is_ending()) return;
  // Kept so that stop_import_progress can recognise this message on the line later.
  import_progress_line_ = Message;
  line_.show_progress(Message);
}

// Builds the marker painter once and hooks the editor's context menu along with it; later calls
// just ask for a repaint. The painter fetches the plan through its callback, so a replaced plan
// needs no new painter. Both callbacks hold a QPointer because the editor side may still call them
// after this object is gone.
void ImportWorkflow::ensure_review_markers() {
  if (review_markers_.isNull()) {
    review_markers_ = new ReviewMarkerPainter(widgets_.editor, [Self = QPointer<ImportWorkflow>(this)] {
      return Self ? std::shared_ptr<const ImportPlan>(Self->import_plan()) : nullptr;
    });
    widgets_.editor->context_menu_extender = [Self = QPointer<ImportWorkflow>(this)](QMenu* Menu, const QPoint& At) {
      if (Self) Self->extend_editor_context_menu(Menu, At);
    };
  }
  review_markers_->schedule_repaint();
}

void ImportWorkflow::import_image_into_frame(const QTextCursor& Cursor) {
  const QString Folder = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("imported_images"));
  // The proposal is saved only after a picture was placed; a cancelled or failed import changes
  // nothing and saves nothing.
  if (import_frames::import_image_into_frame(widgets_.editor, Cursor, Folder, window_)) open_.save();
}

std::shared_ptr<const ImportPlan> ImportWorkflow::import_plan() const { return open_.import_plan(); }

// Builds the writer that the jobs of one pass share. Its CompleteFn stays empty when the model is
// not ready, or when there is no provider of the expected type; start_import_generation tests for
// that and lets the sections wait.
std::shared_ptr<import_generation::ImportSectionWriter> ImportWorkflow::import_writer(
    const QStringList& ForeignNames, std::shared_ptr<const QSet<quint64>> SourceHashes) {
  // Comes first because the outline, the preferences and the grant call terms below are read from
  // the reloaded context.
  open_.reload_context();
  std::optional<Complete> CompleteFn;
  std::shared_ptr<AiTextProvider> Provider;
  if (ai_manager_ != nullptr && ai_manager_->state() == AiModelState::READY) {
    Provider = provider_source_ ? provider_source_() : nullptr;
    if (dynamic_cast<QwenTextProvider*>(Provider.get()) != nullptr) {
      // The lambda holds a share of the provider, which keeps it alive for as long as the writer
      // can still call it.
      CompleteFn = [Provider](const QString& System, const QString& User, int NumPredict, double Temperature) {
        return Provider->complete(System, User, NumPredict, Temperature);
      };
    }
  }
  // The word-based checker kept while the model was away gives way to the embedding one as soon
  // as the model can write; otherwise the kept checker goes on with what it has cached.
  if (!import_meaning_ || (CompleteFn && dynamic_cast<EmbeddingMeaningChecker*>(import_meaning_.get()) == nullptr)) {
    // Without a model Embed stays empty. An embedding checker that is already kept is not
    // replaced, so it goes on with the provider it was made with.
    sentence_meaning::EmbedFn Embed;
    if (CompleteFn) Embed = [Provider](const QStringList& Texts) { return Provider->embed(Texts); };
    import_meaning_ = MeaningCheckerFactory::create(Embed);
  }
  const OrgOutline Outline = build_org_outline(OrgContext{open_.profile(), open_.grant_call(), std::nullopt});
  QStringList FactTexts;
  for (const auto& [Field, Fact] : Outline.AllFacts) FactTexts << Fact;
  // The source's names are what the writer must keep out, never what it may state; and only a
  // proposal read from another organisation is written with the skill that says so: a donor's
  // template and an outline are this organisation's own text.
  return std::make_shared<import_generation::ImportSectionWriter>(
      CompleteFn, import_fact_check::build_allowed_facts(FactTexts), ForeignNames, std::move(SourceHashes),
      open_.profile().AIPreferences,
      grantsmanship::grant_call_terms(open_.grant_call() ? &*open_.grant_call() : nullptr),
      ai_skills::skill_text_for_proposal(open_.record()), Outline.NgoName, import_meaning_);
}

// Makes the jobs in plan order, leaving out items that OnlyIds does not name, that have no slot to
// write into, or whose action is not AI writing. Each job captures its item, node and numbers by
// value, because it runs after this call has returned and its locals are gone.
std::vector<ImportJob> ImportWorkflow::import_jobs(
    const ImportPlan& Plan, const import_flow::SlotLists& Slots, const json_text::Json* Requirements,
    const json_text::Json* OutlineJson, const std::shared_ptr<import_generation::ImportSectionWriter>& Writer,
    const std::optional<QSet<QString>>& OnlyIds) const {
  using import_template::Requirement;
  // NodesById holds pointers into Nodes, so Nodes has to stay a named local for as long as the
  // index is used.
  const import_outline::NodeMap Nodes = import_outline::nodes_by_id(OutlineJson);
  const QHash<QString, const OutlineNode*> NodesById = import_flow::index_entries(Nodes);
  const AIWritingPreferences& Prefs = open_.profile().AIPreferences;
  const int TargetWords = Prefs.TargetWords > 0 ? Prefs.TargetWords : 300;
  // An unset preference counts as 3, and the result is held between 2 and 4: a stored 1 gives 2, a
  // stored 9 gives 4.
  const int Paragraphs = std::clamp(Prefs.MinParagraphs > 0 ? Prefs.MinParagraphs : 3, 2, 4);
  const QHash<QString, const std::vector<SlotInfo>*> SlotsById = import_flow::index_entries(Slots);
  std::vector<ImportJob> Jobs;
  for (const PlanItem& Item : Plan.Items) {
    if (OnlyIds && !OnlyIds->contains(Item.SourceId)) continue;
    const std::vector<SlotInfo>* Found = SlotsById.value(Item.SourceId, nullptr);
    if (Found == nullptr || Found->empty()) continue;
    const OutlineNode* Node = NodesById.value(Item.SourceId, nullptr);
    std::function<import_generation::SectionResult()> Job;
    // Tested before the action, so a cover letter with slots is written whatever its action says,
    // with 3 paragraphs and 180 words in place of the writer's preferences.
    if (Item.OrgKey && *Item.OrgKey == QLatin1String("cover letter")) {
      Job = [Writer, Item] { return Writer->write_from_blueprint(Item, QStringLiteral("Cover Letter"), 3, 180); };
    } else if (Item.Action != QLatin1String(import_plan::ACTION_FILL_AI)) {
      continue;
    } else if (Plan.Kind == QLatin1String(import_plan::KIND_TEMPLATE)) {
      // A template section answers its stored requirement. When the entry is missing, empty or no
      // object, the section's heading serves as the question.
      std::optional<Requirement> Question;
      if (Requirements && Requirements->is_object()) {
        const auto Entry = Requirements->find(Item.SourceId.toStdString());
        if (Entry != Requirements->end() && Entry->is_object() && !Entry->empty())
          Question = Requirement::from_json(*Entry);
      }
      if (!Question) {
        Question = Requirement{};
        Question->SourceId = Item.SourceId;
        Question->Question = Item.Heading;
      }
      Job = [Writer, Item, Question = *Question, TargetWords] {
        return Writer->write_answer(Item, Question, TargetWords);
      };
    } else if (Plan.Kind == QLatin1String("proposal") && Node != nullptr) {
      // Writing from the pattern needs the source's outline node. A proposal section without one
      // falls through to the blueprint below, under the plan's own heading.
      Job = [Writer, Item, Node = *Node] { return Writer->write_from_pattern(Item, Node); };
    } else {
      const QString Heading = Node != nullptr ? Node->Heading : Item.Heading;
      Job = [Writer, Item, Heading, Paragraphs, TargetWords] {
        return Writer->write_from_blueprint(Item, Heading, Paragraphs, TargetWords);
      };
    }
    Jobs.push_back(ImportJob{Item, std::move(Job), *Found});
  }
  return Jobs;
}

// At least one job runs at a time: no manager, a count below 1 and a failed query each give 1.
int ImportWorkflow::import_parallelism() const {
  try {
    return ai_manager_ != nullptr ? std::max(1, ai_manager_->parallel_slots()) : 1;
  } catch (...) {
    log_current_exception(QStringLiteral("ImportWorkflow::import_parallelism"));
    return 1;
  }
}

bool ImportWorkflow::is_import_writing() const {
  return !import_generation_.isNull() && import_generation_->is_running();
}

// recheck_import_output asks this before it empties failing sections, since without a ready model
// nothing would fill them again.
bool ImportWorkflow::can_rewrite_automatically() const {
  return ai_manager_ != nullptr && ai_manager_->state() == AiModelState::READY;
}

// Starts one pass over the sections, or over those in OnlyIds. It does nothing without a plan or
// while another pass runs. The pass ends in schedule_import_finish, whether the queue ran through
// or there was no job at all.
void ImportWorkflow::start_import_generation(const import_flow::SlotLists& Slots, const json_text::Json* Requirements,
                                             const json_text::Json* OutlineJson, const QStringList& ForeignNames,
                                             std::shared_ptr<const QSet<quint64>> SourceHashes,
                                             const std::optional<QSet<QString>>& OnlyIds,
                                             const std::optional<import_output_check::SectionLines>& Feedback) {
  if (!open_.import_plan()) return;
  if (is_import_writing()) return;
  // A caller that has no hashes, or an empty set, gets the ones kept from the import.
  if (!SourceHashes || SourceHashes->isEmpty()) SourceHashes = import_source_hashes_;
  std::shared_ptr<import_generation::ImportSectionWriter> Writer = import_writer(ForeignNames, SourceHashes);
  Writer->Feedback = Feedback.value_or(import_output_check::SectionLines{});
  // The same budget object that recheck_import_output counts in under its lock, so tries are
  // counted per section across the rounds and not anew for each writer.
  Writer->RetryBudget = import_retries_;
  std::vector<ImportJob> Jobs = import_jobs(*open_.import_plan(), Slots, Requirements, OutlineJson, Writer, OnlyIds);
  // Nothing to write: the pass ends at once, on its own turn, after the one that asked for it.
  if (Jobs.empty()) {
    schedule_import_finish();
    return;
  }
  // No model to write with: the sections are marked as empty with the waiting reason, and no queue
  // is made.
  if (!Writer->CompleteFn) {
    stop_import_progress();
    QStringList Waiting;
    for (const ImportJob& Job : Jobs) Waiting << Job.Item.SourceId;
    open_.mark_plan_items(Waiting, QString::fromLatin1(import_plan::MARKER_EMPTY),
                          QString::fromUtf8(proposal_maker_screen::WAITING_FOR_MODEL_REASON));
    ensure_review_markers();
    if (ai_manager_ != nullptr && ai_manager_->state() == AiModelState::DOWNLOADING) {
      line_.show(
          QStringLiteral("The AI model is downloading — the sections will be written as soon as it is ready."), 12000);
      return;
    }
    if (rest_import_until_state_changes()) return;
    import_progress_overlay()->show_waiting();
    show_import_progress_line(QStringLiteral("Starting the AI model to write the sections…"));
    // Emitted last, so a slot that runs at once finds the markers, the overlay and the status line
    // already in place.
    Q_EMIT ModelCheckWanted();
    return;
  }
  // The previous queue has stopped running but may still exist or have threads that are winding
  // down. It is handed over here, before import_generation_ is pointed at the new one.
  retire_import_generation();
  // The run writes into the plan it started with: once the open proposal holds another one, a
  // late answer changes nothing.
  const auto StartedPlan = [Open = QPointer<OpenProposal>(&open_),
                            Started = std::weak_ptr<const ImportPlan>(open_.import_plan())]()
      -> std::shared_ptr<const ImportPlan> {
    // The plans are compared as objects, not by content, so an equal copy counts as another plan.
    // The weak pointer keeps this test from holding the old plan in memory.
    std::shared_ptr<const ImportPlan> Plan = Started.lock();
    return Open && Plan && Open->import_plan() == Plan ? Plan : nullptr;
  };
  auto WriteItem = [Open = QPointer<OpenProposal>(&open_), StartedPlan](const PlanItem& Item) {
    if (StartedPlan()) Open->replace_plan_item(Item);
  };
  auto* Queue = new ImportGenerationController(
      widgets_.editor, StartedPlan, std::move(WriteItem), std::move(Jobs),
      [Self = QPointer<ImportWorkflow>(this)] {
        if (!Self) return;
        Self->on_import_section_written();
      },
      window_, import_parallelism());
  import_generation_ = Queue;
  // Connected before start, so a signal sent while the queue is starting is not lost.
  qz::connect(Queue, &ImportGenerationController::ProgressChanged, this, &ImportWorkflow::on_import_progress);
  qz::connect(Queue, &ImportGenerationController::SectionDone, this, &ImportWorkflow::queue_import_section_visuals);
  qz::connect(Queue, &ImportGenerationController::QueueFinished, this, &ImportWorkflow::schedule_import_finish);
  Queue->start();
  // Comes after start because is_writing asks the queue whether it is running.
  say_writing();
}

// The timer is started before say_writing, so is_writing stays true across the gap between the
// queue's end and the check. When the proposal is ending no finish is queued, and the call can
// report that the writing is over.
void ImportWorkflow::schedule_import_finish() {
  if (!open_.is_ending()) import_finish_timer_->start(proposal_maker_screen::INPUT_FIRST_MS);
  say_writing();
}

void ImportWorkflow::retire_import_generation() {
  QPointer<ImportGenerationController> Queue = import_generation_;
  // Cleared before cancel, so anything that cancel sets off already finds no current queue.
  import_generation_ = nullptr;
  if (Queue.isNull()) return;
  Queue->cancel();
  say_writing();
  const std::vector<QThread*> Running = Queue->running_workers();
  if (Running.empty()) {
    Queue->deleteLater();
    return;
  }
  // A queue whose threads still run cannot be deleted yet. It waits in this list, and each
  // thread's end triggers another look at it: with two threads the first call keeps the queue and
  // the second deletes it. The connection is queued so that the look happens on this object's
  // thread, not on the worker's.
  retired_import_generations_.emplace_back(Queue);
  for (QThread* Worker : Running)
    qz::connect(Worker, &QThread::finished, this, &ImportWorkflow::release_retired_import_generations,
                Qt::QueuedConnection);
}

// Forgets the steps that wait on timers: the visuals, the finish, the tidy and the check's time
// limit. A running queue is not cancelled here, and the resume timer keeps going.
void ImportWorkflow::drop_queued_steps() {
  import_visuals_timer_->stop();
  pending_import_visuals_.clear();
  import_finish_timer_->stop();
  import_tidy_timer_->stop();
  import_check_watchdog_->stop();
  // tidy_finished_import does nothing without this value, so no later call can tidy for the
  // dropped pass.
  finishing_.reset();
  say_writing();
}

// Rebuilds the list with the queues that still have running threads; the others are deleted from
// the event loop, and entries already gone drop out.
void ImportWorkflow::release_retired_import_generations() {
  std::vector<QPointer<ImportGenerationController>> Kept;
  for (const QPointer<ImportGenerationController>& Queue : retired_import_generations_) {
    if (Queue.isNull()) continue;
    if (Queue->has_running_workers())
      Kept.push_back(Queue);
    else
      Queue->deleteLater();
  }
  retired_import_generations_ = std::move(Kept);
}

// Cancels the current queue and gathers its threads together with those of the retired queues,
// which were cancelled when they were retired, so that one call ends and joins them all. The
// threads are held by QPointer because one may be deleted before its turn comes.
void ImportWorkflow::quit_import_generation() {
  std::vector<QPointer<QThread>> Workers;
  if (ImportGenerationController* Queue = import_generation_.data()) {
    Queue->cancel();
    say_writing();
    for (QThread* Worker : Queue->running_workers()) Workers.emplace_back(Worker);
  }
  for (const QPointer<ImportGenerationController>& Queue : retired_import_generations_)
    if (!Queue.isNull())
      for (QThread* Worker : Queue->running_workers()) Workers.emplace_back(Worker);
  background::cancel_and_join(Workers);
}

// ---- The screen's import operations -------------------------------------------------------

ImportWorkflow::~ImportWorkflow() = default;

}  // namespace qz
