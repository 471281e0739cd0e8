#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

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

class QTextDocument;
class QThread;
class QTimer;

namespace qz {

class BackgroundSave;
struct BackgroundSaveResult;
class BudgetRepository;
class GrantCallRepository;
class NGOProfileRepository;
class ProposalRepository;
class VisualStore;
struct ImportPlan;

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

  // Reads and writes the stores of the data folder.
  explicit OpenProposal(QObject* Parent = nullptr);
  // Waits for the running save and ends every worker first.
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
  // Changes the open record (nothing without one) and says so by RecordChanged. The change is
  // stored by the next save.
  void update(const std::function<void(Proposal&)>& Change);
  const std::optional<GrantCall>& grant_call() const { return grant_call_; }
  void set_grant_call(std::optional<GrantCall> Call) { grant_call_ = std::move(Call); }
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
  // stays open then, with its text. When Next is the open record again, it is read again after
  // that save.
  bool prepare_to_replace(Proposal& Next, bool IsNew);
  // Makes Record the open proposal with Call, the profile of the selected organisation and the
  // import plan Record holds; a stored record counts as saved when its row was. Says Opened.
  // The caller loads the record's text into the document (within a Loading scope), then, for a
  // record not stored yet, calls store_new().
  void adopt(Proposal Record, std::optional<GrantCall> Call, bool IsNew);
  // The open record as a version restored it: the same proposal with the version's text. The
  // caller loads that text into the document within a Loading scope.
  void take_restored(Proposal Record);
  // Stores a record that has no row yet, as it stands.
  void store_new();
  // Closes the record without saving it (every proposal is gone): a save still running ends
  // first, and none follows it. Says Closed.
  void close_without_saving();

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
  // stays in the document and the next save tries again.
  // The document changed: a save follows after a pause of typing, unless a record is loading.
  void note_edited();
  // Saves now; false when it failed.
  bool save();
  // The same save, whose failure reaches the caller (it is also said by SaveFailed).
  void save_or_throw();
  // Stores the record with the document's text now, whatever loads, and says nothing of it: a
  // failure only reaches the caller. A save that waited for the background one is not made.
  void store_now();
  // Saves with the database write on a worker, one at a time: asked while one runs, the next
  // follows it with the newest text. Every other save waits for it first.
  void save_in_background();
  // Waits for the running background save and takes its result in; then, when SavesWhatWaits,
  // makes the save that was waiting for it.
  void finish_background_save(bool SavesWhatWaits = true);
  // A save is due after the pause of typing, or one runs or waits on a worker.
  bool is_save_pending() const;
  // Stops the save that waits for the pause of typing.
  void cancel_pending_save();
  bool is_save_due() const;
  // Whether the last save failed, and what the user is told about it.
  bool is_save_failing() const { return is_save_failing_; }
  const QString& save_failure() const { return save_failure_; }
  const std::optional<QDateTime>& last_saved_at() const { return last_saved_at_; }
  // Where "now" comes from for the saved time; tests move the clock.
  void set_clock(std::function<QDateTime()> Clock) { clock_ = std::move(Clock); }
  QDateTime now() const { return clock_(); }

  // ---- The budget of the open record.
  const std::optional<ProposalBudget>& budget() const { return budget_; }
  // Reads the open record's budget; a record without one gets WhenNone. None without a stored
  // record. Says BudgetChanged.
  void load_budget(ProposalBudget WhenNone);
  void set_budget(std::optional<ProposalBudget> Budget);
  // Changes the budget in place (nothing without one). Says BudgetChanged.
  void update_budget(const std::function<void(ProposalBudget&)>& Change);
  // Stores the budget as the open record's; nothing without a budget or a stored record.
  void store_budget();

  // ---- The import plan: held in the record (ImportPlanJson), read once into the plan here.
  const std::shared_ptr<ImportPlan>& import_plan() const { return import_plan_; }
  // Replaces the plan, in the record too. Says PlanChanged.
  void set_import_plan(std::optional<ImportPlan> Plan);
  // The plan was changed in place: the record takes it, and its row at once.
  void store_import_plan();

  // ---- The end: the application quits or the screen goes.
  // From here on, late results are dropped (stop_workers then joins what still runs).
  void end() { is_ending_ = true; }
  bool is_ending() const { return is_ending_; }

  // ---- Versions.
  // Stores the record with the document's text, then keeps it as a version (store_now's failure
  // reaches the caller).
  void create_version(const QString& Label, const QString& Trigger, bool IsManual = false, bool IsPinned = false);

  // ---- The workers that run for the open proposal.
  // Keeps Worker (a started or starting thread) until it ends; close and the end of this object
  // cancel and join it.
  void keep_worker(QThread* Worker);
  // Asks every worker to stop and waits for each (the application quits).
  void stop_workers();
  // Cancels, joins and deletes every worker (the screen goes).
  void release_workers();
  bool has_running_workers() const;

  // ---- The stores.
  ProposalRepository& proposals() const { return *proposals_; }
  GrantCallRepository& grant_calls() const { return *grant_calls_; }
  NGOProfileRepository& profiles() const { return *profiles_; }
  BudgetRepository& budgets() const { return *budgets_; }
  // Where the charts of the proposal are kept.
  VisualStore& visuals() const { return *visuals_; }
  // Keeps the charts in Store from here on (tests give it a folder of their own).
  void set_visuals(std::unique_ptr<VisualStore> Store);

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

 private:
  void take_save_result(std::int64_t RecordId, const BackgroundSaveResult& Ended);
  void note_saved();
  void note_save_failure(const std::exception& Error);
  std::function<QString()> html_maker() const;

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

  bool is_loading_ = false;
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
  std::function<QDateTime()> clock_;
  QTimer* save_timer_ = nullptr;
  QTimer* forced_save_timer_ = nullptr;

  std::vector<QPointer<QThread>> workers_;
};

}  // namespace qz
