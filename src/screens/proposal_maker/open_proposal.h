#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/background_save.h"
#include "services/document/first_change_watch.h"
#include "services/document/proposal_sections.h"
#include "services/visuals/store.h"
#include "utils/json_text.h"

class QTextDocument;
class QThread;
class QTimer;

namespace qz {

class BudgetRepository;
class GrantCallRepository;
class NGOProfileRepository;
class ProposalRepository;
class VisualStore;
struct ImportPlan;
struct OrgOutline;
struct OutlineNode;
struct PlanItem;
struct ProposalTemplate;
struct TemplateBuild;

// The proposal open in the proposal maker, with what belongs to it: its record, the grant call
// and organisation it is written for, its budget and import plan, the saving of its text and the
// workers that run for it. It has no widget: the screen and its parts show it, change it through
// its functions and follow it through its signals.
//
// Its text lives in a document it is handed once (the editor's, whose page layout is bound to
// it); a save takes that document's HTML through the maker it is given, so that the editor's own
// additions (its page metrics, written as the root style) are stored too.
class OpenProposal : public QObject {
  Q_OBJECT
 public:
  // What makes the HTML of the document as it is now, later and on any thread.
  using HtmlMakerSource = std::function<std::function<QString()>()>;

  // The stores it reads and writes and the clock of its saved times, handed in by whoever makes
  // it: the screen's are those of the data folder and the system's clock; a test gives its own.
  struct Stores {
    std::unique_ptr<NGOProfileRepository> Profiles;
    std::unique_ptr<GrantCallRepository> GrantCalls;
    std::unique_ptr<ProposalRepository> Proposals;
    std::unique_ptr<BudgetRepository> Budgets;
    // Where the charts of the proposal are kept.
    std::unique_ptr<VisualStore> Visuals;
    // Where "now" comes from for the saved time; none: the system's clock.
    std::function<QDateTime()> Now;
  };

  // The stores of the data folder and the system's clock, as the screen hands them in.
  static Stores data_folder_stores();

  explicit OpenProposal(Stores Given, QObject* Parent = nullptr);
  // Ends every worker first and takes in the running save: one still waiting for a database
  // another program holds gives up at once.
  ~OpenProposal() override;
  OpenProposal(const OpenProposal&) = delete;
  OpenProposal& operator=(const OpenProposal&) = delete;

  // The document that holds the open record's text, for the life of this object. Without Html, a
  // save stores the document's own HTML. Until a document is attached, a save stores the record
  // as it stands.
  void attach_document(QTextDocument& Document, HtmlMakerSource Html = {});
  QTextDocument* document() const { return document_; }

  // ---- The record and what it is written for.
  const std::optional<Proposal>& record() const { return record_; }
  bool is_open() const { return record_.has_value(); }
  // The row of the open record; nullopt when nothing is open or it is not stored yet.
  std::optional<std::int64_t> id() const { return record_ ? record_->Id : std::nullopt; }
  // Each of these changes the open record (nothing without one) and says so by RecordChanged;
  // the change is stored by the next save.
  void retitle(const QString& Title);
  void set_header_footer(const QString& Header, const QString& Footer, bool ShowPageNumbers);
  // Whether the text keeps the look of the file it was imported from rather than the theme's.
  void keep_source_formatting(bool Keep);
  // The theme Name, with its page margins.
  void set_theme(const QString& Name, const PageMargins& Margins);
  // A template applied to the record: its theme and margins, the text no longer in the source's
  // look, page numbers shown, Header and Footer where the record has none of its own, and
  // CustomSectionNames as the record's custom sections from here on.
  void apply_template(const QString& TemplateId, const QString& ThemeName, const PageMargins& Margins,
                      const QString& Header, const QString& Footer, const QStringList& CustomSectionNames);
  void add_custom_section(const QString& Name);
  // What the record was imported as (a proposal, a template, an outline).
  void set_import_kind(const QString& Kind);
  // The record's text, when it must hold the editor's text without a save.
  void set_text_html(const QString& Html);
  const std::optional<GrantCall>& grant_call() const { return grant_call_; }
  // The stored grant call Record links to, if any.
  std::optional<GrantCall> linked_call_of(const Proposal& Record) const;
  // Links the open record to the call with CallId (none for nullopt): the call is read, the
  // record takes its donor, and the link is saved at once. False when that save failed.
  bool link_grant_call(std::optional<std::int64_t> CallId);
  const NGOProfile& profile() const { return profile_; }
  const QString& organization_id() const { return organization_id_; }
  // Makes OrganizationId's profile (made when missing) the one the proposal is written from.
  void select_organization(const QString& OrganizationId);
  // Reads the selected organisation's profile again.
  void reload_profile();
  // The same, and the linked call too. Says ContextReread.
  void reload_context();
  // Reads the profile again when its name is still blank: it may have been saved since. True when
  // it has a name; says ProfileReread when the new read gave it one.
  bool ensure_profile_named();

  // ---- Opening and closing.
  // Before the open record is replaced by Next (IsNew: not stored yet): a save still running is
  // taken in, and a pending or failing save is made. False when that save failed: the record
  // stays open then, with its text: none is returned, and the failing save's message says that
  // Next was not opened. Otherwise Next is returned, read again after that save when it is the
  // open record again.
  std::optional<Proposal> prepare_to_replace(Proposal Next, bool IsNew);
  // Makes Record the open proposal with Call, the profile of the selected organisation and the
  // import plan Record holds; a stored record counts as saved when its row was. Says Opened.
  // With Plan, the record opens with that plan, not with the one it holds: a plan at hand is not
  // written out and read back. The record's ImportPlanJson is then Plan's JSON, made by the
  // caller (the import makes it on its reading's worker), or empty for it to be written from Plan.
  // The caller loads the record's text into the document (within a Loading scope), then, for a
  // record not stored yet, calls store_new().
  void adopt(Proposal Record, std::optional<GrantCall> Call, bool IsNew, std::shared_ptr<ImportPlan> Plan = nullptr);
  // How many records were adopted so far: a part that asked for a record to be opened tells by
  // this whether it was (an open refused by a failing save adopts nothing).
  std::uint64_t adopted_count() const { return adopted_count_; }
  // The open record as a version restored it: the same proposal with the version's text, saved
  // now. The caller loads that text into the document within a Loading scope.
  void take_restored(Proposal Record);
  // Stores the document's text (when anything of the record is unsaved), then makes the stored
  // version VersionId the record's text, the text it replaces kept as a version, on a worker:
  // the window answers while a long text is written. Its end is said once by RestoreEnded, with
  // the restored record for take_restored, or none when nothing changed and what the user is
  // told: a record that could not be stored is said as a failing save too; a restore that could
  // not be made with nothing else pending (a held database, a version whose snapshot cannot be
  // read) is said only there. A restore waits only a moment for a database another program
  // holds, as the user waits for it. False, with nothing started or said, without a stored
  // record or while another restore runs. The saves asked for meanwhile follow it.
  bool restore_version(std::int64_t VersionId);
  bool is_restoring() const { return running_restore_.has_value(); }
  // Stores a record that has no row yet, as it stands; a failure is said as a failing save, and
  // the next save stores it.
  void store_new();
  // Closes the record without saving it (every proposal is gone): a save still running ends
  // first, and none follows it; its import plan and budget go with it. Says Closed.
  void close_without_saving();
  // The open record's text is not in the document yet, which is empty meanwhile: an import's
  // built document comes in a moment, so its untouched import is never laid out. Until
  // take_text_from_document (or another record opens, or it closes), every save and version
  // takes the record's own text.
  void keep_text_in_record();
  // The document holds the open record's text again (an import's built document was put in).
  void take_text_from_document() { is_text_in_record_ = false; }
  bool is_text_in_record() const { return is_text_in_record_ && record_.has_value(); }

  // While a scope holds one, changes to the document are the load of a record, not edits.
  class Loading {
   public:
    explicit Loading(OpenProposal& Open);
    ~Loading();
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;

   private:
    OpenProposal& open_;
    bool was_loading_;
  };
  bool is_loading() const { return is_loading_; }

  // ---- Saving. A save that fails is logged (once per failure) and said by SaveFailed; the text
  // stays in the document and the next save tries again. A save asked for at once (save,
  // save_in_background) ends what changed the document: it then says SectionsChanged when the
  // sections read from the document differ from those it last said (the first such save of a
  // record always does). The saves of the pause and of the forced timer say nothing: typing is
  // followed by the screen's own refresh after a pause, and is never read section by section.
  // The document changed: a save follows after a pause of typing, unless a record is loading.
  void note_edited();
  // Saves now; false when it failed.
  bool save();
  // The same save, whose failure reaches the caller (it is also said by SaveFailed).
  void save_or_throw();
  // Saves with the database write on a worker, one at a time: asked while one runs, the next
  // follows it with the newest text. Every other save waits for it first. The pause of typing and
  // the forced save save so, as a batch does after each section: the interface thread never
  // waits for the disk for them.
  void save_in_background();
  // Its two halves, for a caller that takes each on a turn of its own (on a large document, the
  // copy the save takes and the reading of the sections are each a wait of the window): the
  // save, which says nothing of the sections (as the timers' saves), then SectionsChanged when
  // the sections differ from those said last (or none were said for the open record).
  void queue_background_save();
  void say_sections_if_changed();
  // The same save, after which the stored record is kept as a version (Label, Trigger) with the
  // document's text as it is now, even when the save waits behind another one; a version that
  // cannot be kept is said by SaveFailed. Saves of a record not stored yet are made at once.
  void create_version_in_background(const QString& Label, const QString& Trigger);
  // Something of the open record is not stored yet: the text or a field changed since the last
  // save that stored it, a plan or budget change whose write is held back or failed, a version
  // not kept yet, or a record with no row.
  bool has_unsaved_changes() const;
  // Stops the save that waits for the pause of typing.
  void cancel_pending_save();
  // While one is held (a read text on its way into an editor that takes no typing meanwhile), the
  // saves of the pause and of the forced timer wait: their copy of the text being laid out would
  // be a long wait of the window, and the text is stored by the save at the hand-over's end. One
  // that came due meanwhile is asked for again, after the pause, once the last hold ends and
  // something is still unsaved. Holds may overlap and end in any order.
  class TimedSaveHold {
   public:
    // Holds nothing.
    TimedSaveHold() = default;
    explicit TimedSaveHold(OpenProposal& Open);
    TimedSaveHold(const TimedSaveHold&) = delete;
    TimedSaveHold& operator=(const TimedSaveHold&) = delete;
    TimedSaveHold(TimedSaveHold&& Other) noexcept;
    // Ends the hold this one had, then takes Other's.
    TimedSaveHold& operator=(TimedSaveHold&& Other) noexcept;
    ~TimedSaveHold() { end(); }
    // Ends the hold; nothing when it holds nothing. The interface thread only.
    void end() noexcept;

   private:
    QPointer<OpenProposal> open_;
  };
  [[nodiscard]] TimedSaveHold hold_timed_saves() { return TimedSaveHold(*this); }
  bool are_timed_saves_held() const { return timed_save_holds_ > 0; }
  // Whether the last save failed; what the user is told about it is said by SaveFailed.
  bool is_save_failing() const { return is_save_failing_; }
  const std::optional<QDateTime>& last_saved_at() const { return last_saved_at_; }
  // "Now" for the saved time.
  QDateTime now() const { return clock_(); }

  // ---- The budget of the open record.
  const std::optional<ProposalBudget>& budget() const { return budget_; }
  // Reads the open record's budget; a record without one gets WhenNone. None without a stored
  // record. Says BudgetChanged.
  void load_budget(ProposalBudget WhenNone);
  // The budget as the user edited it. Says BudgetChanged, then stores it at once as the open
  // record's (not without a stored record). A write that fails is said as a failing save; the
  // budget stays as changed, and the next save that succeeds stores it.
  void replace_budget(ProposalBudget Budget);
  // The budget's rows scaled so that they add up to Total, rounded to Decimals (nothing without a
  // budget). Says BudgetChanged and stores it the same way.
  void rescale_budget_to_total(double Total, int Decimals);

  // ---- The import plan: held in the record (ImportPlanJson), read once into the plan here.
  // Everyone else only reads it; each change is made here, goes into the record and, once the
  // record has a row, into that row at once (right after a save that is writing the row when
  // the change is made: that save holds the older plan), and is said by PlanChanged. A row that
  // cannot be written is said as a failing save: the record keeps the plan, and the next save
  // stores it.
  // Null while the open record has no plan.
  std::shared_ptr<const ImportPlan> import_plan() const { return import_plan_; }
  // Replaces the plan by another one (none for nullopt).
  void set_import_plan(std::optional<ImportPlan> Plan);
  // Each of these changes the plan itself (nothing without one).
  void add_plan_note(const QString& Note);
  void set_plan_extra(const QString& Key, json_text::Json Value);
  // The line that tells the proposal's strength; "" (nothing could be scored) keeps the line the
  // plan has.
  void set_plan_score_line(const QString& Line);
  // The item of SourceId (if there is one) marked as checked by the user, or not.
  void set_plan_item_checked(const QString& SourceId, bool IsChecked);
  // Each of SourceIds' items that the plan holds takes Marker and Reason.
  void mark_plan_items(const QStringList& SourceIds, const QString& Marker, const QString& Reason);
  // What a check of the written document found: each of PlanLines joins the plan's notes once;
  // each item of ItemLines (source id, line) that is not empty is marked for review, with its
  // line as its reason and, once, among its notes.
  void note_check_problems(const QStringList& PlanLines, const std::vector<std::pair<QString, QString>>& ItemLines);
  // The user's reading of SourceId's heading (Node) as Key: its item decided afresh for Org.
  // False when the plan has no such item or Key is unknown; the plan is unchanged then.
  bool accept_plan_match(const QString& SourceId, const QString& Key, const OutlineNode& Node, const OrgOutline& Org);
  // The items put in the order their headings stand in HeadingOrder (the source ids as the
  // import's check reads them from the document); items without a heading keep their order,
  // after the others. Stored only when the order changed: a plan reopened in its old order would
  // have the check report the moved sections as missing or out of order.
  void order_plan_items(const QStringList& HeadingOrder);
  // The plan's item with Item's source id becomes Item (as a section's answer left it).
  void replace_plan_item(const PlanItem& Item);
  // While a scope holds one, the plan's changes are said at once but stored once, when the last
  // such scope ends: a turn that changes a large plan several times writes it out once. A save
  // made meanwhile stores the plan as it is then.
  class PlanBatch {
   public:
    explicit PlanBatch(OpenProposal& Open);
    ~PlanBatch();
    PlanBatch(const PlanBatch&) = delete;
    PlanBatch& operator=(const PlanBatch&) = delete;

   private:
    OpenProposal& open_;
  };

  // ---- The end: the application quits or the screen goes.
  // From here on, late results are dropped (stop_workers then joins what still runs).
  void end() { is_ending_ = true; }
  bool is_ending() const { return is_ending_; }

  // ---- Versions.
  // Stores the record with the document's text, then keeps it as a version (store_now's failure
  // reaches the caller).
  void create_version(const QString& Label, const QString& Trigger, bool IsManual = false, bool IsPinned = false);
  // The same, before a change that replaces text: false when the text or the version could not
  // be stored, which is said as a failing save; the change must then not be made.
  bool save_version(const QString& Label, const QString& Trigger, bool IsManual = false, bool IsPinned = false);
  // The record stored with the document's text as it is now and then kept as the version Label
  // (Trigger), both by the worker that writes the returned save first thing, before its own work
  // on the record written (the export's file, which so holds the version's text): its HTML is
  // made there from a copy taken now, and the interface thread waits for no write. The saves
  // asked for meanwhile follow it; its result is taken in here as the worker hands it over. A
  // version that cannot be kept is not asked for again: the caller says so, from the result. A
  // database another program holds is waited for only a moment. That worker must be one this
  // open proposal keeps (keep_worker). None without an open record.
  std::optional<BackgroundSave::Lent> version_on_worker(const QString& Label, const QString& Trigger);

  // ---- The workers that run for the open proposal.
  // Keeps Worker (a started or starting thread) until it ends; close and the end of this object
  // cancel and join it.
  void keep_worker(QThread* Worker);
  // Asks every worker to stop and waits for each (the application quits); a save waiting for a
  // held database gives up first, and is said as failing.
  void stop_workers();
  // Cancels, joins and deletes every worker (the screen goes).
  void release_workers();

  // ---- Its sections: as the document holds them, and what they carry besides their text.
  // The sections of the open document (none while nothing is open), read from it again only once
  // it has changed (or the custom names or origin hints they are read with): a batch reads them
  // several times for each section it places.
  const std::vector<SectionStatus>& sections() const;
  // The names of those sections that can be dragged: the document's top-level ones.
  const QSet<QString>& movable_section_names() const;
  // Adds the document's own top-level headings that have no checklist row to the record's
  // custom names; true when it added any.
  bool adopt_document_sections();
  // Where each section came from ("manual", "generated", ...), kept while the record is open and
  // read into each present section's Origin.
  void set_origin_hint(const QString& Section, const QString& Origin) { origin_hints_.insert(Section, Origin); }
  void forget_origin_hint(const QString& Section) { origin_hints_.remove(Section); }
  // The record is about to be replaced or closed: its sections' origins go with it.
  void forget_section_marks();
  // True when the record was imported as a proposal (not as a template or an outline).
  bool is_imported() const;
  // The section visuals (icon banner, tables, charts) of SectionName's plan, in the record's
  // theme; "" without a record.
  QString section_visuals_html(const QString& SectionName) const;

  // ---- The page: one printed page's text area in layout pixels for Record (the open record
  // when none, a new record's page while nothing is open): A4 less its margins and both strips.
  QSizeF page_content_size(const std::optional<Proposal>& Record = std::nullopt) const;

  // ---- The stores. Everyone else reads them through these views, which reach no write; each
  // write asked of them is one of the functions after them.
  ProposalReads proposals() const { return ProposalReads(*proposals_); }
  GrantCallReads grant_calls() const { return GrantCallReads(*grant_calls_); }
  NGOProfileReads profiles() const { return NGOProfileReads(*profiles_); }
  BudgetReads budgets() const { return BudgetReads(*budgets_); }
  // Where the charts of the proposal are kept.
  const VisualReads& visuals() const { return *visuals_; }
  // What the History dialog changes of the open proposal's versions: their labels, pins and
  // deletions; a restore is restore_version.
  ProposalVersionEdits version_edits() const { return ProposalVersionEdits(*proposals_); }
  // What a worker draws the open proposal's charts with, into their folder: a store of its own
  // (a store holds nothing but its folder), so no thread shares one.
  class ChartWriter {
   public:
    explicit ChartWriter(std::shared_ptr<const VisualStore> Store) : store_(std::move(Store)) {}
    const VisualStore& store() const { return *store_; }

   private:
    std::shared_ptr<const VisualStore> store_;
  };
  ChartWriter chart_writer() const;
  // The budget template TemplateId was used now (the most recently used come first). A store
  // that cannot take it (another program holds the database, the disk is full) is logged and
  // leaves the template where it was in the list: false then.
  bool mark_budget_template_used(std::int64_t TemplateId);
  // Draws Spec in Theme as the chart VisualId's next picture and gives that picture's path.
  // Throws OsError when the picture cannot be written, VisualIdError for an id of another form.
  QString redraw_chart(const QString& VisualId, const VisualSpec& Spec, const ThemeDefinition& Theme);
  // Draws every chart of Document again in Theme, as one undo step; how many were drawn.
  int redraw_charts(QTextDocument& Document, const ThemeDefinition& Theme);
  // The text of a new proposal from Template, for Profile and Call, titled Title in Theme, its
  // charts drawn into the charts' store. A chart that cannot be stored throws; nothing partial.
  TemplateBuild build_from_template(const ProposalTemplate& Template, const NGOProfile& Profile,
                                    const std::optional<GrantCall>& Call, const ThemeDefinition& Theme,
                                    const QString& Title);

 Q_SIGNALS:
  void Opened();
  void Closed();
  void RecordChanged();
  void Saved();
  void SaveFailed(const QString& Message);
  void PlanChanged();
  void BudgetChanged();
  void ProfileReread();
  void ContextReread();
  void SectionsChanged();
  // A restore (restore_version) ended: Restored is the record it made, for take_restored; none
  // when nothing was restored, with what the user is told in Failure ("" when there is nothing
  // more to say than that).
  void RestoreEnded(const std::optional<Proposal>& Restored, const QString& Failure);

 private:
  // Stores the record with the document's text now, whatever loads, and says nothing of it: a
  // failure only reaches the caller. A save that waited for the background one is not made.
  void store_now();
  // Ends the running background save (one still waiting for a database another program holds
  // gives way) and takes its result in. The save that waited for it is not made: the caller
  // stores what waits itself, or drops it.
  void finish_background_save();
  // A version asked for while a background save ran: its text is the document's as it was then.
  struct WaitingVersion {
    QString Label;
    QString Trigger;
    std::function<QString()> Html;
  };
  // Starts the background save of the record with the HTML Html makes, kept as Version too when
  // one is given.
  void start_background_save(std::function<QString()> Html, const WaitingVersion* Version = nullptr);
  // What the save of the record with the HTML Html makes writes (Version after it when given),
  // the record's counts and held-back writes noted as the running save's.
  BackgroundSave::Writes background_writes(std::function<QString()> Html, const WaitingVersion* Version);
  // What takes a background save's result in on this thread, when its worker hands it over.
  std::function<void(const BackgroundSaveResult&)> background_save_ended();
  // Before a write that follows what waits (a version on a worker, a restore): the save under way
  // is taken in (one waiting for a database another program holds gives way, one writing is
  // waited for, as every save made at once waits for it), and the versions asked for before,
  // with those a save could not keep, are handed over to be kept first, on the worker.
  std::vector<BackgroundEarlierVersion> take_what_waits();
  // The record's part of a save's result (take_save_result without the restore).
  bool take_stored_record(std::int64_t RecordId, const BackgroundSaveResult& Ended);
  // The end of the running restore, said by RestoreEnded.
  void say_restore_ended(const BackgroundRestore& Restore, const BackgroundSaveResult& Ended);
  // After a background save: the next version that waits, else the save that waits, if any.
  void start_what_waits();
  // The save of a timer (the pause of typing, the forced save): queued as a background save,
  // except while one writes that carries every change made so far.
  void queue_timed_save();
  // Something is to be stored that the running background save does not carry: a change of the
  // record or its text, the plan or the budget since it took its copies, or a version not kept.
  bool has_changes_since_running_save() const;
  // Takes in the result of a background save that has ended but was not handed over yet.
  void take_ended_background_save();
  // Ends the running background save's wait for a held database, if it waits, and takes its
  // result in: a write given up so is said as a failing save, never as saved.
  void give_up_background_save();
  // Keeps a waiting version now, on this thread; false when it could not be kept.
  bool store_waiting_version(const WaitingVersion& Version);
  // The versions a save could not keep join the waiting ones, ahead of them.
  void ask_unkept_versions_again();
  // Keeps the versions a save could not keep and the waiting ones in order, up to the first that
  // cannot be kept: that one and those after it wait for the next save.
  void store_waiting_versions();
  // After a background save that stored its record (Ended): writes what changed while it wrote
  // (the plan, the budget). After one that did not, the database did not take it: what was held
  // back waits for the next save, whose worker writes it, so the interface thread never waits
  // for a database another program holds.
  void write_what_was_held(const BackgroundSaveResult& Ended);
  // A change of the record or its text, to be stored by the next save.
  void note_changed();
  // Changes the record (nothing without one), then says RecordChanged.
  void change_record(const std::function<void(Proposal&)>& Change);
  // Changes the plan (nothing without one), then keeps it.
  void change_import_plan(const std::function<void(ImportPlan&)>& Change);
  // False when nothing was stored.
  bool take_save_result(std::int64_t RecordId, const BackgroundSaveResult& Ended);
  // Stores the budget as the open record's; nothing without a budget or a stored record. A
  // failure is said as a failing save, and the budget is written by the next save. While a
  // background save writes an older copy of it, it is written after that save, never under it.
  void store_budget();
  void store_budget_or_throw();
  void note_saved();
  void note_save_failure(const std::exception& Error);
  // What a failing save's message says is kept and retried: the text, the budget change or both.
  QString what_waits_text() const;
  void note_save_failure_of(const std::exception_ptr& Error);
  std::function<QString()> html_maker() const;
  // The record takes the plan as it now is, its row too (at the end of a batch); then PlanChanged.
  void keep_import_plan();
  // The plan's JSON and row brought up to the plan; a row that cannot be written is said as a
  // failing save.
  void store_import_plan();
  // Makes the plan's JSON on a save's worker, from a copy of the plan taken now; none when the
  // record's JSON is the plan's already.
  std::function<QString()> plan_json_maker() const;
  // The record's JSON of the plan brought up to the plan, before the record is stored or copied.
  void settle_plan_json();

  QTextDocument* document_ = nullptr;
  HtmlMakerSource html_;
  std::unique_ptr<NGOProfileRepository> profiles_;
  std::unique_ptr<GrantCallRepository> grant_calls_;
  std::unique_ptr<ProposalRepository> proposals_;
  std::unique_ptr<BudgetRepository> budgets_;
  std::unique_ptr<VisualStore> visuals_;

  std::optional<Proposal> record_;
  std::optional<GrantCall> grant_call_;
  QString organization_id_;
  NGOProfile profile_;
  std::optional<ProposalBudget> budget_;
  std::shared_ptr<ImportPlan> import_plan_;
  int plan_batches_ = 0;
  // Within a batch: the record's JSON of the plan, and the plan's row, are behind the plan.
  bool is_plan_json_behind_ = false;
  bool is_plan_row_behind_ = false;
  // The budget changed and its row was not written yet.
  bool is_budget_row_behind_ = false;
  // The budget's changes, counted; with the count when the running background save took its copy
  // of a budget to write after its record (none when it writes no budget).
  std::uint64_t budget_change_count_ = 0;
  std::optional<std::uint64_t> running_budget_change_count_;
  // Changes of the record and its text, and of the plan, counted; what the row holds is told by
  // the count at the last save that stored it.
  std::uint64_t change_count_ = 0;
  std::uint64_t stored_change_count_ = 0;
  std::uint64_t plan_change_count_ = 0;
  // The counts when the running background save took its copy of the record.
  std::uint64_t running_change_count_ = 0;
  std::uint64_t running_plan_change_count_ = 0;

  std::uint64_t adopted_count_ = 0;

  bool is_loading_ = false;
  bool is_text_in_record_ = false;
  bool is_ending_ = false;
  std::optional<QDateTime> last_saved_at_;
  bool is_save_failing_ = false;
  // What the user is told about the failing save; a failure is logged when this changes, not on
  // every retry.
  QString save_failure_;
  std::shared_ptr<BackgroundSave> background_save_;
  // The record's HTML when the running background save started: the HTML that save makes
  // replaces it only while the record still holds it.
  QString saved_html_before_;
  bool is_background_save_waiting_ = false;
  // In the order they were asked for; each goes before the save that waits.
  std::vector<WaitingVersion> waiting_versions_;
  // The version the running background save keeps after it: asked for again when it is not kept.
  std::optional<WaitingVersion> running_version_;
  // The versions asked for before that the running save keeps ahead of its record: those it could
  // not keep are asked for again.
  std::vector<WaitingVersion> running_earlier_;
  // The running save was lent to a caller's worker, which says the failure of its version itself.
  bool is_running_version_said_by_caller_ = false;
  // The restore the running save makes after its record.
  std::optional<BackgroundRestore> running_restore_;
  // Versions a save could not keep, in order: the next save keeps them before its text.
  std::vector<WaitingVersion> unkept_versions_;
  std::function<QDateTime()> clock_;
  QTimer* save_timer_ = nullptr;
  QTimer* forced_save_timer_ = nullptr;
  // The holds of the timers' saves, and whether one came due while they held.
  int timed_save_holds_ = 0;
  bool is_timed_save_owed_ = false;

  std::vector<QPointer<QThread>> workers_;

  // What the sections were last read as, and the document's changes since.
  struct ReadSections {
    int Revision = 0;
    QStringList CustomSectionNames;
    QMap<QString, QString> OriginHints;
    std::vector<SectionStatus> Sections;
    QSet<QString> MovableNames;
  };
  const ReadSections& read_sections() const;
  mutable FirstChangeWatch section_changes_;
  mutable std::optional<ReadSections> read_sections_;
  // The sections as SectionsChanged last said them for the open record.
  std::optional<std::vector<SectionStatus>> said_sections_;
  QMap<QString, QString> origin_hints_;
};

}  // namespace qz
