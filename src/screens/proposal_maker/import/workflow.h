#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "models/grant_call.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/provider_source.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/queue.h"
#include "screens/proposal_maker/import/report.h"
#include "screens/proposal_maker/read_hand_over.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/generation.h"
#include "services/import/checks/output_check.h"
#include "services/import/plan/plan.h"

class QMenu;
class QPoint;
class QTextCursor;
class QTextDocument;
class QThread;
class QTimer;

class QWidget;

namespace qz {

struct ImportAnalysis;
struct ImportedProposal;
struct PreparedImport;
class MeaningChecker;
class ActionLine;
class AiModelManager;
class OpenProposal;
struct ImportWidgets;

// The import flow of the proposal maker screen: reading a file into a new proposal, writing its
// sections on the import queue, tidying the document while they are written, checking the result
// and rewriting what fails, the report, the context menu, and resuming the sections that wait for
// the model. Owned by the screen, handed the open proposal (which holds the plan and the
// stores) and the widgets it works on; the screen connects it to the parts that ask it to write
// the imported proposal again or tell it the model was checked, and to those that follow its
// signals.
class ImportWorkflow : public QObject {
  Q_OBJECT
 public:
  // Provider is where the sections' writing gets its model, shared with the section queue.
  ImportWorkflow(OpenProposal& Open, const ImportWidgets& Widgets, QWidget* Window, ActionLine& Line,
                 AiModelManager* Ai, const ProviderSource& Provider);
  ~ImportWorkflow() override;

  // Asks for a DOCX, DOC or PDF and reads it on a worker into a new proposal; true when the
  // reading started.
  bool import_existing_proposal();
  // True while a file is being read for an import, or its built document handed to the editor
  // (not while its sections are written).
  bool is_importing() const {
    return is_import_worker_running() || document_reading_.is_active() || is_handing_over();
  }
  // True from the turn the reading's result is taken in until the turn after the built document's
  // plan is stored with its save, its sections' writing started (the worker that reads the built
  // document aside):
  // the hand-over is spread over turns of the event loop. Public for the tests alone (the screen
  // reads is_importing()): they wait for the hand-over's last turn, which says nothing when it
  // ends, and check a step taken in the middle of it.
  bool is_handing_over() const {
    return is_opening_import_ || document_reading_.is_handed_over() || storing_ != nullptr;
  }
  // Whether a finished pass's check, or the tidy and save that follow it, is queued and has not
  // run yet. Public because a test waits for the end of a pass that way: the writer sees it only
  // as the sections staying locked until then.
  bool is_finish_queued() const;
  // The model manager's state changed: the chip follows, and a ready model resumes the waiting
  // sections.
  void on_ai_state_changed_for_import(const QString& State);
  // Resumes the waiting sections on the next turn of the event loop.
  void schedule_resume();
  // A version is about to replace the editor's text: what its sections hold now is kept for
  // follow_restored_text (nothing while the text is held in the record, unread).
  void note_text_before_restore();
  // The editor holds a restored version's text: the plan's markers follow what its sections
  // now hold, the chips show it, and the sections empty again wait for the model.
  void follow_restored_text();

  // ---- The import's section writing.
  void stop_import_progress();
  // What the section queue says of its batch; its end resumes the sections still waiting.
  void note_section_queue_running(bool IsRunning);
  // The run that writes the import's sections, null when none. Public only because a test reaches
  // it: the progress and the chips show that sections are being written, never which run writes
  // them, so whether a resume started a second run or a quit left the first one running shows
  // nowhere else.
  ImportGenerationController* import_generation() const { return import_generation_.data(); }
  void retire_import_generation();
  // Drops what a pass queued for the next turns of the text it wrote (the sections' pictures, the
  // pass's check and tidy): another text goes into the editor.
  void drop_queued_steps();
  // Cancels every writing run and joins their workers.
  void quit_import_generation();
  // Makes the review markers over the editor on first use, then asks them to repaint.
  void ensure_review_markers();
  ReviewMarkerPainter* review_markers() const { return review_markers_.data(); }

  // Writes each section's page number into the rebuilt Contents table; how many cells changed.
  int refresh_import_contents();

  // Closes the report that is open and shows a new one over the plan; nothing without a plan.
  void open_import_report();
  // The reading worker while a file is being read; null otherwise.
  QThread* import_worker() const { return import_worker_.data(); }

  // ---- Regenerating and resuming.
  // Writes the sections that wait for the model once it is ready; true when a run was started.
  bool resume_import_if_model_ready(bool IsAfterCheck = false);
  // The source ids of the plan's waiting sections, in plan order.
  QStringList waiting_import_sections() const;
  // Writes every section of the imported proposal again: on the import's own queue when the plan
  // keeps the outline it was read with, otherwise on the section queue.
  void regenerate_whole_import();

  // Closes the open report; its plan is about to stop being the open proposal's.
  void close_import_report();
  // The proposal the built document is being read for is about to be replaced or closed: the
  // reading is asked to stop, its result is dropped (or the hand-over of a document already in
  // stops where it stands), and its hold on the editor ends now (the proposal opened next holds
  // the editor with its own). The plan's storing after the hand-over stops too: the save made
  // before the text is replaced stores it. Nothing when no document is being read or handed over.
  void drop_document_reading();

  // ---- Public only because a test reaches them: nothing the writer sees or the store keeps
  // shows a job's slot list, the writer's skill text and names, the order in which sections wait
  // for their visuals, or a check's time limit.
  // The jobs the queue would be given for Plan's sections (OnlyIds, or all), written by Writer.
  std::vector<ImportJob> import_jobs(const ImportPlan& Plan, const import_flow::SlotLists& Slots,
                                     const json_text::Json* Requirements, const json_text::Json* OutlineJson,
                                     const std::shared_ptr<import_generation::ImportSectionWriter>& Writer,
                                     const std::optional<QSet<QString>>& OnlyIds = std::nullopt) const;
  // The writer of the open record's sections, told ForeignNames and the source's SourceHashes.
  std::shared_ptr<import_generation::ImportSectionWriter> import_writer(
      const QStringList& ForeignNames, std::shared_ptr<const QSet<quint64>> SourceHashes);
  // Keeps the section for the next run of the visuals timer and (re)starts it at 0 ms.
  void queue_import_section_visuals(const QString& SourceId);
  const QStringList& pending_import_visuals() const { return pending_import_visuals_; }
  // Seconds one check may take; checks shorten it to reach the deadline.
  void set_import_check_limit_s(double Seconds) { import_check_limit_s_ = Seconds; }

 Q_SIGNALS:
  // The writer confirmed writing ProposalId's imported sections again: the regenerate question
  // need not be asked for it again.
  void RegenerateWarned(std::int64_t ProposalId);
  // Whether the import writes into the document changed: IsWriting is what it does now.
  void WritingChanged(bool IsWriting);
  // The sections SectionNames are to be written on the section queue.
  void GenerationWanted(const QStringList& SectionNames);
  // The model's readiness is to be checked, unless a check runs.
  void ModelCheckWanted();
  // An import's proposal is about to be built.
  void ImportStarted();
  // The import's new proposal Record (IsNew: not stored yet) is to be opened with Call and Plan,
  // whose JSON the record's ImportPlanJson holds already; once this returns, the open proposal's adopted_count() has moved when it opened, and the
  // record has its row when it was stored. IsTextToFollow: the built document is put in once it
  // is read, and the editor shows none of the record's text until then.
  void OpenWanted(const Proposal& Record, const std::optional<GrantCall>& Call, bool IsNew,
                  const std::shared_ptr<ImportPlan>& Plan, bool IsTextToFollow);
  // The import stopped before its built document was put in: the open record's own text, which
  // the editor did not show meanwhile, is to be shown as when the record is opened.
  void StoredTextWanted();

 private:
  // ---- The steps of the import's work, run by its own timers, menus, report and queue.
  // The import stops before its built document is in: the editor shows the untouched import as
  // it was stored, and the writer is told.
  void stop_before_install();
  // The progress layer over the editor, made on first use and again when it was destroyed.
  ImportProgressOverlay* import_progress_overlay();
  // The queue's progress: the sections being written now, how many are done, of how many.
  void on_import_progress(const QStringList& ActiveIds, int Done, int Total);
  // What an import leaves for the writer to know (a missing grant call among it): held in the
  // status line for its whole time, the writing's progress line waiting behind it.
  void show_import_warnings(const QString& Message);
  // Writes the plan's sections (OnlyIds, or all) on the queue, or marks them waiting for the
  // model when it cannot write yet. Dropped while a run is going on.
  void start_import_generation(const import_flow::SlotLists& Slots, const json_text::Json* Requirements,
                               const json_text::Json* OutlineJson, const QStringList& ForeignNames,
                               std::shared_ptr<const QSet<quint64>> SourceHashes,
                               const std::optional<QSet<QString>>& OnlyIds = std::nullopt,
                               const std::optional<import_output_check::SectionLines>& Feedback = std::nullopt);
  int import_parallelism() const;
  bool can_rewrite_automatically() const;
  // The import entries of the editor's context menu.
  void extend_editor_context_menu(QMenu* Menu, const QPoint& ViewportPoint);
  // Fills the frame Cursor selects with a picture of the writer's, then autosaves.
  void import_image_into_frame(const QTextCursor& Cursor);

  // Actions on an imported proposal's sections.
  // Empties every slot of the section back to its placeholder in one undo step; false when the
  // plan keeps no slots for it or its heading is gone.
  bool reset_import_section(const QString& SourceId);
  // Saves a version, empties the section and writes it again; asks first unless IsConfirmed.
  void regenerate_import_section(const QString& SourceId, bool IsConfirmed = false);
  // Saves a version, empties every section the model writes and writes them all again, after a
  // warning. Nothing while a writing run is going on.
  void regenerate_all_import_sections();
  // Gives the body text after the cover one size (the dominant one when none); 0.0 on failure.
  double unify_import_body_size(std::optional<double> SizePt = std::nullopt);
  // After each section the queue wrote: the Contents numbers, the plan and the proposal saved,
  // the review markers repainted.
  void on_import_section_written();
  // The name the section's visuals are planned by: its heading or its profile key; "" for none.
  QString import_visuals_name(const PlanItem& Item) const;
  // The end of an import: check and rewrite rounds.
  // Checks the written document, writes the failing sections again or records what remains,
  // then scores, saves and tells the writer. The finish timer's slot.
  void finish_import_generation();
  // The check of finish_import_generation, which then says whether the import still writes.
  void check_finished_pass();
  // The end of a pass whose check started no round, on the turn after the check: the body at one
  // size, the Contents numbers, the score, the save and the toast. The tidy timer's slot.
  void tidy_finished_import();
  // One time-limited check of the document as it now stands; notes a deadline that passed.
  import_output_check::DocumentCheck check_import_output();
  void mark_import_section_checked(const QString& SourceId);
  // The kept copy of the imported file, or none.
  std::optional<QString> import_source_copy() const;
  // Reads the kept copy again as Kind and rebuilds the open proposal; true when the read started.
  bool reread_import_as(const QString& Kind);
  // The open proposal's plan; a new one closes the report shown over the old one first.
  std::shared_ptr<const ImportPlan> import_plan() const;
  void set_import_plan(std::optional<ImportPlan> Plan);
  // Puts the cursor on the section's heading and scrolls to it; nothing when it is gone.
  void jump_to_import_section(const QString& SourceId);
  // Disables (or enables again) both import buttons while an import runs.
  void set_import_busy(bool IsBusy, const QString& FileName = {});
  // The import writing's progress line: shown at once, or once the import's warnings have had
  // their time.
  void show_import_progress_line(const QString& Message);
  // Whether the import's writing queue is writing sections now.
  bool is_import_writing() const;
  // Reads the source heading as the section Key, stores the choice and writes the section again.
  void change_import_match(const QString& SourceId, const QString& Key);
  // Appends the visuals of every section queued before the timer fired, in queue order.
  void insert_pending_import_visuals();
  // True when a rewrite round was started; otherwise the problems are on the plan.
  bool recheck_import_output();
  // The watchdog's slot: ends a checking display that is still showing.
  void on_import_check_overdue();
  // Turns a finished reading into the proposal the writer works on: a new one (Ready, made on the
  // reading's worker), or with IsReread the open one rebuilt from Analysis as ForcedKind. A
  // re-read whose proposal (RereadProposalId) is no longer open is dropped.
  struct ReadyImport;
  void on_import_ready(std::shared_ptr<ImportAnalysis> Analysis, std::shared_ptr<ReadyImport> Ready,
                       const QString& SourcePath, const QString& ForcedKind = {}, bool IsReread = false,
                       std::optional<std::int64_t> RereadProposalId = std::nullopt);
  // Ends the reading and shows Message in the "Import Proposal" warning.
  void on_import_failed(const QString& Message);
  bool is_import_worker_running() const;
  // Asks first; tells when no section is recognised; nothing while a section queue runs.
  void regenerate_imported_proposal();

  // The organisation context frozen at the click: the profile and grant call, the outline
  // built from them, and the selected grant call's id (empty without one).
  struct ImportContext;

  void schedule_import_finish();
  void release_retired_import_generations();
  void rewrite_import_sections(const QSet<QString>& Ids,
                               const std::optional<import_output_check::SectionLines>& Feedback = std::nullopt);
  // Starts the automatic rewrite rounds over: no round counted, and the retries used by SourceId
  // (by every section without one) forgotten.
  void forget_import_retries(const std::optional<QString>& SourceId = std::nullopt);
  // The plan's "score_line" from the sections' scores; "" when nothing scores.
  QString score_line_of(const ImportPlan& Plan) const;
  // Shows FileName as being read and reads Path on a new worker; the result goes to
  // on_import_ready with ForcedKind and, for a re-read, the open proposal's id.
  void start_import_reading(const QString& Path, const QString& FileName, const QString& ForcedKind,
                            std::optional<std::int64_t> RereadProposalId);
  // What the hand-over carries from the handled reading to the built document's installing.
  struct BuiltImport {
    std::shared_ptr<ImportAnalysis> Analysis;
    std::shared_ptr<PreparedImport> Prepared;
    QString FileName;
    QString ShortLabel;
    bool HasGrantCall = false;
    // The proposal the document is built for.
    std::optional<std::int64_t> ProposalId;
    // The proposal opened with the import's plan (a new one): Prepared's plan was handed over
    // then. A re-read's plan reaches the record with the built document.
    bool IsPlanOpen = false;
    // The body text's size the reading gave the document (0 when it could not).
    double BodySizePt = 0.0;
  };
  // What a reading's worker hands over: the analysis and, for a new import, what it was made
  // into; or the text for the user when the file could not be imported.
  struct ImportReading;
  // What a re-read takes of the open proposal when its result comes in.
  struct RereadOf {
    QString Title;
    QString ImportedFrom;
  };
  // The analysis of a file read from SourcePath made into a proposal's kind, title, plan and built
  // document, with the organisation context Frozen at the click: plain data, on any thread (the
  // reading's worker for a new import). Reread: the open proposal read again as ForcedKind. The
  // fonts are left unresolved (BuiltHtml, UntouchedHtml empty). Throws ImportGateError.
  static std::shared_ptr<ReadyImport> make_ready_import(std::shared_ptr<ImportAnalysis> Analysis,
                                                        std::shared_ptr<ImportContext> Frozen,
                                                        const QString& SourcePath, const QString& ForcedKind,
                                                        const std::optional<RereadOf>& Reread);
  // On the reading's worker: Reading's analysis of the file at FilePath made into its new
  // proposal (make_ready_import), or the text for the user when that fails.
  static void prepare_new_import(ImportReading& Reading, std::shared_ptr<ImportContext> Frozen, const QString& FilePath);
  // What a handled reading carries to the turn that opens its proposal.
  struct ReadyImport {
    std::shared_ptr<ImportAnalysis> Analysis;
    std::shared_ptr<PreparedImport> Prepared;
    std::shared_ptr<ImportContext> Frozen;
    QString Kind;
    QString ShortLabel;
    QString FileName;
    QString Title;
    QString DonorName;
    QString UntouchedHtml;
    QString BuiltHtml;
    // The plan's JSON as the new proposal is stored with it; empty for a re-read.
    QString PlanJson;
    bool IsReread = false;
    std::optional<std::int64_t> RereadProposalId;
  };
  // Opens the new proposal (or keeps the re-read one's version), then starts reading the built
  // document.
  void open_imported_proposal(ReadyImport& Ready);
  // True, and logged, when a re-read's proposal is no longer the open one: its result is dropped.
  bool is_reread_dropped(bool IsReread, std::optional<std::int64_t> RereadProposalId) const;
  // Reads BuiltHtml into a document on a new worker, laid out there with the editor's page
  // rules, and hands it to the editor: put in and tidied, the worker's pages taken over when they
  // still hold, laid out in turns; the turns that follow read the pages, then store the plan, tell
  // the writer and start the sections' writing (continue_hand_over).
  void start_document_reading(BuiltImport Built, const QString& BuiltHtml);
  // The hand-over's next step, unless the reading of Generation was dropped.
  enum class HandOverStep { Pages, Plan };
  void continue_hand_over(std::uint64_t Generation, HandOverStep Step);
  // The step on a later turn.
  void schedule_hand_over(HandOverStep Step);
  // The pages of the built document as it now stands.
  void lay_out_built_pages();
  // The plan changed as the import leaves it, the writer told and the sections' writing started,
  // all on one turn; the turns after it store the plan (continue_storing).
  void store_built_plan(BuiltImport& Built);
  // The steps that follow store_built_plan, each on a turn of its own: the save that writes the
  // plan with the text (its JSON made on the save's worker), the sections said as the save left
  // them, the review markers. Dropped, with nothing left to do, once another proposal opened or
  // this one closed (whose open says its own sections).
  enum class StoringStep { Save, Sections, Markers };
  struct StoringPlan;
  void schedule_storing(StoringStep Step);
  void continue_storing(const std::shared_ptr<StoringPlan>& Storing, StoringStep Step);
  // The source id of the imported section whose range holds the block under ViewportPoint, or "".
  QString import_section_at(const QPoint& ViewportPoint) const;
  // The names of the present checklist rows that have a heading, each row followed by its
  // sub-rows: what "✨ AI Polish All" rewrites on an imported proposal without an outline.
  QStringList recognised_imported_section_names() const;
  // Saves a version, keeps the regenerate warning from showing again for this proposal and
  // writes the named sections again on the ordinary section queue.
  void run_imported_regenerate(const QStringList& SectionNames);
  // When the model is ready but the writer was handed no model to write with (the offline
  // drafter), the sections rest until the model manager reports again: the Settings → AI message
  // shows and no status check is started, since it would only end the same way. True when so.
  bool rest_import_until_state_changes();
  // Whether the import writes into the document: its queue writes, or a pass's finish is queued.
  bool is_writing() const;
  // Says WritingChanged when is_writing() is no longer what was said last.
  void say_writing();

  OpenProposal& open_;
  const ImportWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  ActionLine& line_;
  AiModelManager* const ai_manager_;
  const ProviderSource& provider_source_;

  bool is_resuming_import_ = false;
  bool is_said_writing_ = false;
  // What the section queue said last of its batch.
  bool is_section_queue_running_ = false;
  QPointer<ImportGenerationController> import_generation_;
  std::vector<QPointer<ImportGenerationController>> retired_import_generations_;
  int import_recheck_round_ = 0;
  // The sections the run being written or checked was asked to write, kept through its rewrite
  // rounds; none for every section (the import's first pass, everything written again). Its check
  // judges those alone: a run that writes some sections only (those that waited for the model,
  // one written again) leaves the others as the writer has them, where a round would empty them.
  std::optional<QSet<QString>> checked_ids_;
  // Shared with every run's writer; its own mutex guards the screen's changes too.
  std::shared_ptr<import_generation::RetryBudget> import_retries_ = std::make_shared<import_generation::RetryBudget>();
  std::shared_ptr<const QSet<quint64>> import_source_hashes_;
  // What the sections held before the text a restore replaced (note_text_before_restore).
  std::optional<import_flow::SectionTexts> text_before_restore_;
  std::shared_ptr<MeaningChecker> import_meaning_;
  QPointer<ImportProgressOverlay> import_progress_;
  // The writing's progress line shown last: it goes from the status line when the writing stops.
  QString import_progress_line_;
  QPointer<ReviewMarkerPainter> review_markers_;
  // What the status line holds for the writer to know, and the progress line waiting behind it.
  // Sections waiting for their visuals, each once, in the order they were written.
  QStringList pending_import_visuals_;
  double import_check_limit_s_ = import_output_check::CHECK_TIME_LIMIT_S;
  QPointer<ImportReportDialog> import_report_dialog_;
  QPointer<QThread> import_worker_;
  std::shared_ptr<ImportContext> import_context_;
  // The built document being read on a worker, then handed to the editor over turns of the event
  // loop. Another text put into the editor (another proposal opened, a version restored) or the
  // proposal closed ends it: the steps left find their generation gone, the editor takes typing
  // again and the import buttons are enabled.
  ReadHandOver document_reading_{*this};
  // What the hand-over carries once the document is in: the import, and the open proposal's
  // adoptions when its document went in.
  struct HandOver {
    std::shared_ptr<BuiltImport> Built;
    std::uint64_t Adopted = 0;
  };
  HandOver hand_over_;
  // The plan being stored after the hand-over; null otherwise.
  std::shared_ptr<StoringPlan> storing_;
  // The pass whose check ended and whose tidy waits for its turn: the plan it was checked with,
  // and the open proposal's adoptions then (another proposal opened meanwhile drops the tidy).
  struct Finishing {
    std::shared_ptr<const ImportPlan> Plan;
    std::uint64_t Adopted = 0;
  };
  std::optional<Finishing> finishing_;
  // A handled reading waits for the next turn to open its proposal.
  bool is_opening_import_ = false;

  // Timers, all parented to this object; they fire nothing until an import is built.
  QTimer* import_finish_timer_ = nullptr;
  QTimer* import_tidy_timer_ = nullptr;
  QTimer* import_check_watchdog_ = nullptr;
  QTimer* import_resume_timer_ = nullptr;
  QTimer* import_visuals_timer_ = nullptr;
};

}  // namespace qz
