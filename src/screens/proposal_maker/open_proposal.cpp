#include "screens/proposal_maker/open_proposal.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/store_failure.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/background_save.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/cover_fit.h"
#include "services/document/print_layout.h"
#include "services/document/section_move.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "services/templates/document.h"
#include "services/templates/section_visuals.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"
#include "utils/dates.h"
#include "utils/text.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace qz {

using namespace proposal_maker_screen;

namespace {

// Existing followed by each name of Added that is not the same section as one already listed.
// Two names are the same section when their key sets meet, so a name is known when one of its
// keys is among the keys of the names listed.
QStringList merged_custom_names(const QStringList& Existing, const QStringList& Added) {
  QStringList Out = Existing;
  QSet<QString> ListedKeys;
  for (const QString& Listed : Existing) ListedKeys.unite(proposal_sections::section_keys(Listed));
  for (const QString& Name : Added) {
    const QSet<QString> Keys = proposal_sections::section_keys(Name);
    if (Keys.intersects(ListedKeys)) continue;
    Out << Name;
    ListedKeys.unite(Keys);
  }
  return Out;
}

// Runs Write, which writes to the database on this thread, waiting only a moment for a database
// another program holds: the window must never freeze for the stores' whole wait. What fails is
// kept and written by the next save that succeeds.
template <class Fn>
decltype(auto) briefly(Fn&& Write) {
  const db::BusyTimeoutLimit Brief(db::INTERFACE_BUSY_TIMEOUT_MS);
  return std::forward<Fn>(Write)();
}

}  // namespace

OpenProposal::Stores OpenProposal::data_folder_stores() {
  return {std::make_unique<NGOProfileRepository>(), std::make_unique<GrantCallRepository>(),
          std::make_unique<ProposalRepository>(), std::make_unique<BudgetRepository>(),
          std::make_unique<VisualStore>()};
}

OpenProposal::OpenProposal(Stores Given, QObject* Parent)
    : QObject(Parent),
      profiles_(std::move(Given.Profiles)),
      grant_calls_(std::move(Given.GrantCalls)),
      proposals_(std::move(Given.Proposals)),
      budgets_(std::move(Given.Budgets)),
      visuals_(std::move(Given.Visuals)),
      organization_id_(QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)),
      clock_([] { return QDateTime::currentDateTime(); }) {
  save_timer_ = new QTimer(this);
  save_timer_->setSingleShot(true);
  // The saves of the timers write on a worker: a disk that other programs keep busy must not
  // freeze the window while a batch writes or the writer types. A failure is said by SaveFailed;
  // the next tick tries again.
  auto TimedSave = [this] { queue_background_save(); };
  qz::connect(save_timer_, &QTimer::timeout, this, TimedSave);
  forced_save_timer_ = new QTimer(this);
  // The forced save stores what is not stored yet: with nothing changed it writes nothing, so a
  // proposal that is only read (in a data folder that takes no change, say) never fails a save.
  qz::connect(forced_save_timer_, &QTimer::timeout, this, [this] {
    if (has_unsaved_changes()) {
      queue_background_save();
    } else if (is_save_failing_) {
      // A failure with nothing left to store is over: the banner and the status say what waits.
      is_save_failing_ = false;
      save_failure_.clear();
      Q_EMIT Saved();
    }
  });
  forced_save_timer_->start(FORCED_AUTOSAVE_INTERVAL_MS);
}

OpenProposal::~OpenProposal() {
  // A running thread is never destroyed and none outlives its proposal: each is cancelled and
  // joined.
  release_workers();
  // A version asked for is kept even when the screen goes without its close, quietly: what
  // listens may be gone already.
  blockSignals(true);
  // A save under way is waited for; one still waiting for a database another program holds
  // gives up at once, so the window never waits out the other program. What it would have
  // stored stays unsaved, and the log says so.
  give_up_background_save();
  // Each waits a moment for a held database; once one could not be kept, neither can the others.
  std::vector<WaitingVersion> Versions = std::exchange(unkept_versions_, {});
  for (WaitingVersion& Version : std::exchange(waiting_versions_, {})) Versions.push_back(std::move(Version));
  for (const WaitingVersion& Version : Versions)
    if (!store_waiting_version(Version)) break;
}

void OpenProposal::give_up_background_save() {
  if (!background_save_) return;
  const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
  Ending->give_up();
  take_save_result(Ending->record_id(), Ending->wait());
}

void OpenProposal::attach_document(QTextDocument& Document, HtmlMakerSource Html) {
  document_ = &Document;
  html_ = std::move(Html);
}

// ---- The record and what it is written for -------------------------------------------------

void OpenProposal::change_record(const std::function<void(Proposal&)>& Change) {
  if (!record_) return;
  Change(*record_);
  note_changed();
  Q_EMIT RecordChanged();
}

void OpenProposal::note_changed() {
  // What a load does to the record is read again at every opening: it is no change to store.
  if (!is_loading_) ++change_count_;
}

void OpenProposal::retitle(const QString& Title) {
  change_record([&](Proposal& Record) { Record.Title = Title; });
}

void OpenProposal::set_header_footer(const QString& Header, const QString& Footer, bool ShowPageNumbers) {
  change_record([&](Proposal& Record) {
    Record.HeaderText = Header;
    Record.FooterText = Footer;
    Record.ShowPageNumbers = ShowPageNumbers;
  });
}

void OpenProposal::keep_source_formatting(bool Keep) {
  change_record([&](Proposal& Record) { Record.PreserveSourceFormatting = Keep; });
}

void OpenProposal::set_theme(const QString& Name, const PageMargins& Margins) {
  change_record([&](Proposal& Record) {
    Record.ThemeName = Name;
    copy_group<PageMargins>(Record, Margins);
  });
}

void OpenProposal::apply_template(const QString& TemplateId, const QString& ThemeName, const PageMargins& Margins,
                                  const QString& Header, const QString& Footer,
                                  const QStringList& CustomSectionNames) {
  change_record([&](Proposal& Record) {
    Record.PreserveSourceFormatting = false;
    Record.ThemeName = ThemeName;
    copy_group<PageMargins>(Record, Margins);
    if (Record.HeaderText.isEmpty()) Record.HeaderText = Header;
    if (Record.FooterText.isEmpty()) Record.FooterText = Footer;
    Record.ShowPageNumbers = true;
    Record.TemplateId = TemplateId;
    Record.CustomSectionNames = CustomSectionNames;
  });
}

void OpenProposal::add_custom_section(const QString& Name) {
  change_record([&](Proposal& Record) { Record.CustomSectionNames << Name; });
}

void OpenProposal::set_import_kind(const QString& Kind) {
  change_record([&](Proposal& Record) { Record.ImportKind = Kind; });
}

void OpenProposal::set_text_html(const QString& Html) {
  change_record([&](Proposal& Record) { Record.ContentHtml = Html; });
}

std::optional<GrantCall> OpenProposal::linked_call_of(const Proposal& Record) const {
  if (!Record.GrantCallId || *Record.GrantCallId == 0) return std::nullopt;
  return grant_calls_->get_by_id(*Record.GrantCallId);
}

bool OpenProposal::link_grant_call(std::optional<std::int64_t> CallId) {
  grant_call_ = CallId ? grant_calls_->get_by_id(*CallId) : std::nullopt;
  if (!record_) return true;
  record_->GrantCallId = CallId;
  if (grant_call_ && !grant_call_->DonorName.isEmpty()) record_->DonorName = grant_call_->DonorName;
  note_changed();
  Q_EMIT RecordChanged();
  return save();
}

void OpenProposal::select_organization(const QString& OrganizationId) {
  organization_id_ = OrganizationId;
  profile_ = briefly([&] { return profiles_->get_or_create(OrganizationId); });
}

void OpenProposal::reload_profile() {
  profile_ = briefly([&] { return profiles_->get_or_create(organization_id_); });
}

void OpenProposal::reload_context() {
  reload_profile();
  if (record_ && record_->GrantCallId) grant_call_ = grant_calls_->get_by_id(*record_->GrantCallId);
  Q_EMIT ContextReread();
}

bool OpenProposal::ensure_profile_named() {
  if (!text::strip(profile_.NGOName).isEmpty()) return true;
  if (organization_id_.isEmpty()) return false;
  profile_ = briefly([&] { return profiles_->get_or_create(organization_id_); });
  if (text::strip(profile_.NGOName).isEmpty()) return false;
  Q_EMIT ProfileReread();
  return true;
}

// ---- Opening and closing --------------------------------------------------------------------

std::optional<Proposal> OpenProposal::prepare_to_replace(Proposal Next, bool IsNew) {
  // A reopen of the open proposal while its save is pending: the caller read the stored row
  // before this flush, so the record is read again after it and the newest text is what shows.
  const bool IsReopen = !IsNew && record_ && record_->Id && Next.Id == record_->Id;
  // The save that follows writes everything still unsaved: the one that waited is not needed.
  finish_background_save(false);
  if (!has_unsaved_changes()) return Next;
  save_timer_->stop();
  if (!save()) {
    // The banner says why the other proposal did not open, beside what keeps this one open.
    const QString Title = text::strip(Next.Title).isEmpty() ? QStringLiteral("The other proposal")
                                                              : QStringLiteral("\u201c") + Next.Title + QStringLiteral("\u201d");
    save_failure_ += QStringLiteral(" ") + Title +
                     QStringLiteral(" was not opened, so that nothing of this one is lost: open it again once this one "
                                    "is saved.");
    Q_EMIT SaveFailed(save_failure_);
    return std::nullopt;
  }
  if (IsReopen) {
    if (std::optional<Proposal> Fresh = proposals_->get_by_id(*Next.Id)) Next = std::move(*Fresh);
  }
  return Next;
}

void OpenProposal::adopt(Proposal Record, std::optional<GrantCall> Call, bool IsNew, std::shared_ptr<ImportPlan> Plan) {
  profile_ = profiles_->get_or_create(organization_id_);
  grant_call_ = std::move(Call);
  record_ = std::move(Record);
  is_text_in_record_ = false;
  said_sections_.reset();
  // A stored proposal was last saved when its row was: its age is told from there.
  last_saved_at_ = IsNew ? std::nullopt : dates::parse_iso_datetime(record_->UpdatedAt);
  if (Plan) {
    import_plan_ = std::move(Plan);
    record_->ImportPlanJson = import_plan_->to_json();
  } else {
    std::optional<ImportPlan> Held = load_plan(record_->ImportPlanJson);
    import_plan_ = Held ? std::make_shared<ImportPlan>(std::move(*Held)) : nullptr;
  }
  ++adopted_count_;
  // What the record held when it was read is what is stored; a record not stored yet is stored
  // by store_new.
  stored_change_count_ = change_count_;
  is_plan_json_behind_ = is_plan_row_behind_ = is_budget_row_behind_ = false;
  Q_EMIT PlanChanged();
  Q_EMIT Opened();
}

void OpenProposal::take_restored(Proposal Record) {
  record_ = std::move(Record);
  is_text_in_record_ = false;
  // The restore stored the record as it now is.
  stored_change_count_ = change_count_;
  Q_EMIT RecordChanged();
}

std::optional<Proposal> OpenProposal::restore_version(std::int64_t VersionId, QString* Failure) {
  if (!record_ || !record_->Id) return std::nullopt;
  // The text in the editor is stored first: the restore keeps the stored text as a version. A
  // row that holds everything already is not written again.
  if (has_unsaved_changes()) {
    try {
      store_now();
    } catch (const std::exception& Error) {
      note_save_failure(Error);
      if (Failure != nullptr) *Failure = save_failure_;
      return std::nullopt;
    }
    note_saved();
  }
  try {
    return briefly([&] { return proposals_->restore_version(*record_->Id, VersionId, QString::fromUtf8(CREATED_BY)); });
  } catch (const db::DbError& Error) {
    // Nothing is pending: the banner, which speaks of what waits to be saved, stays as it is;
    // the caller says that the restore was not made.
    log_exception(QStringLiteral("restore version"), Error);
    if (Failure != nullptr)
      *Failure = store_failure::message(QStringLiteral("Quillora cannot restore the version in"), Error,
                                        QStringLiteral("Nothing was changed; try again in a moment."),
                                        proposals_->DbPath);
    return std::nullopt;
  }
}

void OpenProposal::store_new() {
  if (!record_) return;
  // A first store that fails leaves the record open without a row: the next save inserts it.
  try {
    store_now();
  } catch (const std::exception& Error) {
    note_save_failure(Error);
  }
}

void OpenProposal::close_without_saving() {
  save_timer_->stop();
  finish_background_save(false);
  waiting_versions_.clear();
  unkept_versions_.clear();
  record_.reset();
  is_text_in_record_ = false;
  grant_call_.reset();
  last_saved_at_.reset();
  is_save_failing_ = false;
  save_failure_.clear();
  // A part that asks only for the plan or the budget must not find the closed record's.
  import_plan_.reset();
  budget_.reset();
  is_plan_json_behind_ = is_plan_row_behind_ = is_budget_row_behind_ = false;
  stored_change_count_ = change_count_;
  Q_EMIT PlanChanged();
  Q_EMIT BudgetChanged();
  Q_EMIT Closed();
}

void OpenProposal::keep_text_in_record() {
  if (record_) is_text_in_record_ = true;
}

OpenProposal::Loading::Loading(OpenProposal& Open) : open_(Open), was_loading_(Open.is_loading_) {
  open_.is_loading_ = true;
}

OpenProposal::Loading::~Loading() { open_.is_loading_ = was_loading_; }

// ---- Saving ---------------------------------------------------------------------------------

std::function<QString()> OpenProposal::html_maker() const {
  if (is_text_in_record()) return [Html = record_->ContentHtml] { return Html; };
  if (html_) return html_();
  if (document_ == nullptr) return [Html = record_ ? record_->ContentHtml : QString()] { return Html; };
  return [Html = document_->toHtml()] { return Html; };
}

bool OpenProposal::has_unsaved_changes() const {
  if (!record_) return false;
  return !record_->Id || change_count_ != stored_change_count_ || is_plan_row_behind_ || is_budget_row_behind_ ||
         !waiting_versions_.empty() || !unkept_versions_.empty() || running_version_.has_value() ||
         (background_save_ != nullptr && !background_save_->has_ended()) || is_background_save_waiting_;
}

bool OpenProposal::is_save_pending() const {
  // A background write that has ended is stored, even before its result is taken in.
  return save_timer_->isActive() || (background_save_ != nullptr && !background_save_->has_ended()) ||
         is_background_save_waiting_ || !waiting_versions_.empty();
}


void OpenProposal::cancel_pending_save() { save_timer_->stop(); }

void OpenProposal::note_edited() {
  if (is_loading_ || !record_) return;
  note_changed();
  save_timer_->start(AUTOSAVE_DEBOUNCE_MS);
}

void OpenProposal::store_now() {
  // This save writes the newest text itself: the one that waited for the background save is
  // not needed, and one still waiting for the database gives way to it.
  finish_background_save(false);
  if (!record_) return;
  // Versions asked for before keep the text of their moment, ahead of the newest.
  store_waiting_versions();
  const std::uint64_t Stored = change_count_;
  record_->ContentHtml = html_maker()();
  settle_plan_json();
  // On the interface thread: a database that another program holds fails the save at once, and
  // the text waits in the editor for the next one. What was stored goes back into the record:
  // the next save then tells a row that another window, copy or program changed since from one
  // saved here.
  briefly([&] { proposals_->save_in_place(*record_); });
  // The whole row holds the plan as it is now.
  is_plan_row_behind_ = false;
  stored_change_count_ = Stored;
  // A budget change that could not be stored is stored with the save that succeeds.
  if (is_budget_row_behind_) store_budget_or_throw();
}

void OpenProposal::save_or_throw() {
  if (is_loading_ || !record_) return;
  try {
    store_now();
  } catch (const std::exception& E) {
    note_save_failure(E);
    throw;
  }
  note_saved();
}

bool OpenProposal::save() {
  bool IsSaved = true;
  try {
    save_or_throw();
  } catch (const std::exception&) {
    IsSaved = false;  // no-log: note_save_failure logged it and said it
  }
  if (!is_loading_) say_sections_if_changed();
  return IsSaved;
}

void OpenProposal::save_in_background() {
  queue_background_save();
  if (!is_loading_) say_sections_if_changed();
}

void OpenProposal::queue_background_save() {
  if (is_loading_ || !record_) return;
  take_ended_background_save();
  // A record not stored yet gets its row at once: every later save must name it.
  if (!record_->Id) {
    try {
      save_or_throw();
    } catch (const std::exception&) {
      // no-log: note_save_failure logged it and said it
    }
    return;
  }
  is_background_save_waiting_ = true;
  ask_unkept_versions_again();
  if (!background_save_) start_what_waits();
}

void OpenProposal::create_version_in_background(const QString& Label, const QString& Trigger) {
  if (!record_) return;
  if (!record_->Id) {
    create_version(Label, Trigger);
    return;
  }
  take_ended_background_save();
  // The text is taken now: the save it follows may still run while the document moves on.
  waiting_versions_.push_back({Label, Trigger, html_maker()});
  if (!background_save_) start_what_waits();
}

void OpenProposal::start_what_waits() {
  if (background_save_ || !record_ || !record_->Id) return;
  if (!waiting_versions_.empty()) {
    WaitingVersion Next = std::move(waiting_versions_.front());
    waiting_versions_.erase(waiting_versions_.begin());
    // The version keeps its text maker: it is asked for again should the save not keep it.
    start_background_save(Next.Html, &Next);
  } else if (std::exchange(is_background_save_waiting_, false)) {
    start_background_save(html_maker());
  }
}

void OpenProposal::write_what_was_held() {
  // What changed while the save wrote was held back so as not to be written over by that save's
  // older copy of the row; it is written now, after it.
  if (is_plan_row_behind_ && plan_batches_ == 0) store_import_plan();
  if (is_budget_row_behind_) store_budget();
}

void OpenProposal::start_background_save(std::function<QString()> Html, const WaitingVersion* Version) {
  std::optional<BackgroundVersion> Kept;
  if (Version) Kept = BackgroundVersion{Version->Label, Version->Trigger, QString::fromUtf8(CREATED_BY)};
  // The HTML is made on the save's worker, from a copy of the document taken when it was asked
  // for; the record takes it when the save's result comes in.
  saved_html_before_ = record_->ContentHtml;
  // The row is written with the plan as it is now; a change made while it writes is held back
  // and written after it.
  settle_plan_json();
  running_change_count_ = change_count_;
  running_plan_change_count_ = plan_change_count_;
  if (Version) running_version_ = *Version;
  background_save_ = BackgroundSave::start(
      this, *proposals_, *record_,
      [this](const BackgroundSave::Result& Ended) {
        if (!background_save_) return;
        const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
        const bool IsStored = take_save_result(Ending->record_id(), Ended);
        write_what_was_held();
        // After a failure the next save is made by the forced timer or the user, not at once: a
        // database another program holds would keep a worker waiting on it without a pause.
        if (IsStored) start_what_waits();
      },
      std::move(Html), std::move(Kept));
}

void OpenProposal::take_ended_background_save() {
  // A result whose hand-over to this thread was dropped or is still queued is taken in here; what
  // waits is started by the caller.
  if (!background_save_ || !background_save_->has_ended()) return;
  const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
  take_save_result(Ending->record_id(), Ending->wait());
  write_what_was_held();
}

void OpenProposal::finish_background_save(bool SavesWhatWaits) {
  bool IsWaiting = std::exchange(is_background_save_waiting_, false);
  if (background_save_) {
    const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
    // The interface thread waits here: a write still waiting for a database another program
    // holds gives way, and the save that follows writes the newest text in its place.
    Ending->supersede();
    const BackgroundSaveResult Ended = Ending->wait();
    IsWaiting = !take_save_result(Ending->record_id(), Ended) || IsWaiting;
  }
  const bool HasVersions = !waiting_versions_.empty();
  if (!SavesWhatWaits) return;
  // A version's text may be older than the document's: the newest follows it, with what was held
  // back while the save wrote.
  if (IsWaiting || HasVersions || is_plan_row_behind_ || is_budget_row_behind_) {
    save();
  }
}

void OpenProposal::ask_unkept_versions_again() {
  // Asked for before the others, so each keeps its place in the order.
  waiting_versions_.insert(waiting_versions_.begin(), std::make_move_iterator(unkept_versions_.begin()),
                           std::make_move_iterator(unkept_versions_.end()));
  unkept_versions_.clear();
}

void OpenProposal::store_waiting_versions() {
  // In the order asked for, those a save could not keep first; one that cannot be kept stays,
  // with those after it, for the next save.
  ask_unkept_versions_again();
  while (!waiting_versions_.empty()) {
    if (!store_waiting_version(waiting_versions_.front())) break;
    waiting_versions_.erase(waiting_versions_.begin());
  }
  unkept_versions_ = std::exchange(waiting_versions_, {});
}

bool OpenProposal::store_waiting_version(const WaitingVersion& Version) {
  if (!record_ || !record_->Id) return true;
  settle_plan_json();
  Proposal Kept = *record_;
  try {
    Kept.ContentHtml = Version.Html();
    briefly([&] { proposals_->create_version(Kept, Version.Label, Version.Trigger, QString::fromUtf8(CREATED_BY)); });
  } catch (const std::exception& Error) {
    note_save_failure(Error);
    return false;
  }
  return true;
}

bool OpenProposal::take_save_result(std::int64_t RecordId, const BackgroundSaveResult& Ended) {
  // The record holds the HTML the worker made, unless the record was replaced (a version
  // restored, another proposal opened) while the save ran.
  const bool IsSameRecord = record_ && record_->Id.value_or(0) == RecordId;
  if (!Ended.ContentHtml.isNull() && IsSameRecord && record_->ContentHtml == saved_html_before_)
    record_->ContentHtml = Ended.ContentHtml;
  saved_html_before_.clear();
  std::optional<WaitingVersion> Version = std::exchange(running_version_, std::nullopt);
  // A version the save did not keep is kept by the next save, before the text it writes.
  if ((Ended.Error || Ended.VersionError) && Version && IsSameRecord) unkept_versions_.push_back(std::move(*Version));
  if (Ended.Error) {
    // A save that gave way to a newer one failed at nothing: that one says how it went.
    if (!Ended.IsSuperseded) note_save_failure_of(Ended.Error);
    return false;
  }
  // The open proposal may have changed since; only the record saved takes the stored time.
  if (!IsSameRecord) return true;
  record_->UpdatedAt = Ended.Saved.UpdatedAt;
  record_->StoredContentDigest = Ended.Saved.ContentDigest;
  stored_change_count_ = std::max(stored_change_count_, running_change_count_);
  // The row holds the plan as it was when the save began: a change since is still to be written.
  if (plan_change_count_ == running_plan_change_count_) is_plan_row_behind_ = false;
  note_saved();
  if (Ended.VersionError) note_save_failure_of(Ended.VersionError);
  return true;
}

void OpenProposal::note_saved() {
  is_save_failing_ = false;
  save_failure_.clear();
  last_saved_at_ = clock_();
  Q_EMIT Saved();
}

void OpenProposal::note_save_failure_of(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& E) {
    note_save_failure(E);
  } catch (...) {
    note_save_failure(std::runtime_error("unknown error"));
  }
}

QString OpenProposal::what_waits_text() const {
  // The budget alone waits when the record's row holds the rest.
  const bool IsRecordBehind = record_ && (!record_->Id || change_count_ != stored_change_count_ ||
                                          !waiting_versions_.empty() || !unkept_versions_.empty());
  if (is_budget_row_behind_ && !IsRecordBehind)
    return QStringLiteral("Your budget change is kept here, and Quillora keeps trying to save it.");
  if (is_budget_row_behind_)
    return QStringLiteral("Your text is still in the editor and your budget change is kept here; Quillora keeps "
                          "trying to save them.");
  return QStringLiteral("Your text is still in the editor, and Quillora keeps trying to save it.");
}

void OpenProposal::note_save_failure(const std::exception& Error) {
  const QString Message =
      store_failure::message(QStringLiteral("Quillora cannot save to"), Error, what_waits_text(), proposals_->DbPath);
  // The forced save retries every few seconds: one log entry per failure, not one per retry.
  if (!is_save_failing_ || Message != save_failure_) log_exception(QStringLiteral("proposal autosave"), Error);
  is_save_failing_ = true;
  save_failure_ = Message;
  Q_EMIT SaveFailed(Message);
}

// ---- The budget -----------------------------------------------------------------------------

void OpenProposal::load_budget(ProposalBudget WhenNone) {
  // A change whose write failed is newer than the stored budget: it stays until it is stored.
  if (is_budget_row_behind_ && budget_) {
    Q_EMIT BudgetChanged();
    return;
  }
  if (!record_ || !record_->Id) {
    budget_.reset();
  } else {
    budget_ = budgets_->get_budget_for_proposal(*record_->Id);
    if (!budget_) {
      WhenNone.ProposalId = *record_->Id;
      budget_ = std::move(WhenNone);
    }
  }
  Q_EMIT BudgetChanged();
}

void OpenProposal::replace_budget(ProposalBudget Budget) {
  budget_ = std::move(Budget);
  Q_EMIT BudgetChanged();
  store_budget();
}

void OpenProposal::rescale_budget_to_total(double Total, int Decimals) {
  if (!budget_) return;
  budget::rescale_to_total(*budget_, Total, Decimals);
  Q_EMIT BudgetChanged();
  store_budget();
}

void OpenProposal::store_budget() {
  try {
    store_budget_or_throw();
  } catch (const std::exception& Error) {
    note_save_failure(Error);
  }
}

void OpenProposal::store_budget_or_throw() {
  if (!budget_ || !record_ || !record_->Id) {
    is_budget_row_behind_ = false;
    return;
  }
  // The change is kept whatever the write does: marked until it is stored, it is written by the
  // next save that succeeds.
  is_budget_row_behind_ = true;
  budget_->ProposalId = *record_->Id;
  briefly([&] { budgets_->save_budget(*budget_); });
  is_budget_row_behind_ = false;
}

// ---- The import plan ------------------------------------------------------------------------

void OpenProposal::set_import_plan(std::optional<ImportPlan> Plan) {
  import_plan_ = Plan ? std::make_shared<ImportPlan>(std::move(*Plan)) : nullptr;
  keep_import_plan();
}

void OpenProposal::change_import_plan(const std::function<void(ImportPlan&)>& Change) {
  if (!import_plan_) return;
  Change(*import_plan_);
  keep_import_plan();
}

void OpenProposal::add_plan_note(const QString& Note) {
  change_import_plan([&](ImportPlan& Plan) { Plan.Notes << Note; });
}

void OpenProposal::set_plan_extra(const QString& Key, json_text::Json Value) {
  change_import_plan([&](ImportPlan& Plan) { Plan.set_extra(Key, std::move(Value)); });
}

void OpenProposal::set_plan_score_line(const QString& Line) {
  change_import_plan([&](ImportPlan& Plan) {
    if (!Line.isEmpty()) Plan.set_extra(QStringLiteral("score_line"), Line.toStdString());
  });
}

void OpenProposal::set_plan_item_checked(const QString& SourceId, bool IsChecked) {
  change_import_plan([&](ImportPlan& Plan) {
    if (PlanItem* Item = Plan.item(SourceId)) Item->IsChecked = IsChecked;
  });
}

void OpenProposal::mark_plan_items(const QStringList& SourceIds, const QString& Marker, const QString& Reason) {
  change_import_plan([&](ImportPlan& Plan) {
    for (const QString& SourceId : SourceIds)
      if (PlanItem* Item = Plan.item(SourceId)) Item->set_marker(Marker, Reason);
  });
}

void OpenProposal::note_check_problems(const QStringList& PlanLines,
                                       const std::vector<std::pair<QString, QString>>& ItemLines) {
  change_import_plan([&](ImportPlan& Plan) {
    for (const QString& Line : PlanLines)
      if (!Plan.Notes.contains(Line)) Plan.Notes << Line;
    for (const auto& [SourceId, Line] : ItemLines) {
      PlanItem* Item = Plan.item(SourceId);
      if (Item == nullptr) continue;
      if (Item->Marker != QLatin1String(import_plan::MARKER_EMPTY))
        Item->Marker = QString::fromLatin1(import_plan::MARKER_REVIEW);
      Item->Reason = Line;
      if (!Item->Notes.contains(Line)) Item->Notes << Line;
    }
  });
}

bool OpenProposal::accept_plan_match(const QString& SourceId, const QString& Key, const OutlineNode& Node,
                                     const OrgOutline& Org) {
  bool IsAccepted = false;
  change_import_plan([&](ImportPlan& Plan) {
    IsAccepted = import_plan::accept_match(Plan, SourceId, Key, Node, Org).has_value();
  });
  return IsAccepted;
}

void OpenProposal::order_plan_items(const QStringList& HeadingOrder) {
  if (!import_plan_) return;
  // A heading left twice counts where its last copy stands.
  std::map<QString, int> Order;
  for (const QString& SourceId : HeadingOrder) Order.emplace(SourceId, int(Order.size()));
  const int Missing = int(Order.size());
  const std::vector<PlanItem>& Items = import_plan_->Items;
  std::vector<std::pair<std::pair<int, int>, PlanItem>> Keyed;
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const auto Found = Order.find(Items[I].SourceId);
    Keyed.push_back({{Found == Order.end() ? Missing : Found->second, int(I)}, Items[I]});
  }
  std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<PlanItem> Sorted;
  for (auto& [Key, Item] : Keyed) Sorted.push_back(std::move(Item));
  if (Sorted != Items) change_import_plan([&Sorted](ImportPlan& Plan) { Plan.Items = std::move(Sorted); });
}

void OpenProposal::replace_plan_item(const PlanItem& Item) {
  change_import_plan([&](ImportPlan& Plan) {
    if (PlanItem* Current = Plan.item(Item.SourceId)) *Current = Item;
  });
}

void OpenProposal::keep_import_plan() {
  is_plan_json_behind_ = is_plan_row_behind_ = true;
  ++plan_change_count_;
  if (plan_batches_ == 0) store_import_plan();
  Q_EMIT PlanChanged();
}

void OpenProposal::settle_plan_json() {
  if (!is_plan_json_behind_) return;
  is_plan_json_behind_ = false;
  if (record_) record_->ImportPlanJson = import_plan_ ? import_plan_->to_json() : QString();
}

void OpenProposal::store_import_plan() {
  if (!is_plan_row_behind_) return;
  settle_plan_json();
  if (!record_ || !record_->Id) {
    is_plan_row_behind_ = false;
    return;
  }
  // A save writing the row now holds the older plan: this one is written after it, never under it.
  if (background_save_ && !background_save_->has_ended()) return;
  try {
    // Only the plan's column is written: the text and every other field wait for their own save,
    // which writes this plan too, so a failed write here is mended by the next save.
    briefly([&] { proposals_->update_import_plan(*record_->Id, record_->ImportPlanJson); });
    is_plan_row_behind_ = false;
  } catch (const std::exception& Error) {
    note_save_failure(Error);
  }
}

OpenProposal::PlanBatch::PlanBatch(OpenProposal& Open) : open_(Open) { ++open_.plan_batches_; }

OpenProposal::PlanBatch::~PlanBatch() {
  if (--open_.plan_batches_ > 0) return;
  guarded(QStringLiteral("import plan store"), [this] { open_.store_import_plan(); });
}

// ---- The end and versions ----------------------------------------------------------------

void OpenProposal::create_version(const QString& Label, const QString& Trigger, bool IsManual, bool IsPinned) {
  store_now();
  if (record_)
    briefly([&] {
      proposals_->create_version(*record_, Label, Trigger, QString::fromUtf8(CREATED_BY), IsManual, IsPinned);
    });
}

bool OpenProposal::save_version(const QString& Label, const QString& Trigger, bool IsManual, bool IsPinned) {
  try {
    create_version(Label, Trigger, IsManual, IsPinned);
  } catch (const std::exception& Error) {
    note_save_failure(Error);
    return false;
  }
  note_saved();
  return true;
}

// ---- Workers --------------------------------------------------------------------------------

void OpenProposal::keep_worker(QThread* Worker) {
  std::erase_if(workers_, [](const QPointer<QThread>& W) { return W.isNull(); });
  workers_.emplace_back(Worker);
}

void OpenProposal::stop_workers() {
  // The quit ends the background save's wait for a held database as it ends every worker's: the
  // text it would have stored is said as not saved.
  give_up_background_save();
  background::cancel_and_join(workers_);
}

void OpenProposal::release_workers() {
  for (const QPointer<QThread>& Worker : workers_) background::release(Worker.data());
  workers_.clear();
}

bool OpenProposal::has_running_workers() const {
  return std::any_of(workers_.begin(), workers_.end(),
                     [](const QPointer<QThread>& W) { return !W.isNull() && W->isRunning(); });
}

// ---- Its sections ---------------------------------------------------------------------------

const OpenProposal::ReadSections& OpenProposal::read_sections() const {
  const QStringList Custom = record_ ? record_->CustomSectionNames : QStringList();
  if (!record_ || document_ == nullptr) {
    read_sections_ = ReadSections{0, Custom, origin_hints_, {}, {}};
    return *read_sections_;
  }
  const QTextDocument& Document = *document_;
  // A change inside an edit block is told when the block ends; the revision moves at its first.
  const bool IsFollowed = !section_changes_.follow(Document);
  if (IsFollowed && read_sections_ && section_changes_.first_change() == FirstChangeWatch::NO_CHANGE &&
      read_sections_->Revision == Document.revision() && read_sections_->CustomSectionNames == Custom &&
      read_sections_->OriginHints == origin_hints_)
    return *read_sections_;
  section_changes_.mark_seen();
  QHash<QString, QString> Hints;
  for (auto It = origin_hints_.cbegin(); It != origin_hints_.cend(); ++It) Hints.insert(It.key(), It.value());
  std::vector<SectionStatus> Sections = proposal_sections::detect_sections(Document, Custom, Hints);
  QSet<int> Starts;
  for (const QTextBlock& Block : section_move::top_level_section_blocks(Document)) Starts.insert(Block.position());
  QSet<QString> Movable;
  for (const SectionStatus& Row : Sections)
    if (Row.IsPresent && Row.HeadingBlock && Starts.contains(Row.HeadingBlock->StartPosition)) Movable.insert(Row.Name);
  read_sections_ = ReadSections{Document.revision(), Custom, origin_hints_, std::move(Sections), std::move(Movable)};
  return *read_sections_;
}

const std::vector<SectionStatus>& OpenProposal::sections() const { return read_sections().Sections; }

const QSet<QString>& OpenProposal::movable_section_names() const { return read_sections().MovableNames; }

bool OpenProposal::adopt_document_sections() {
  if (!record_ || document_ == nullptr) return false;
  QStringList Found;
  try {
    Found = proposal_sections::document_custom_names(*document_, record_->CustomSectionNames);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("adopt document sections"), Error);
    return false;
  }
  if (Found.isEmpty()) return false;
  change_record([&](Proposal& Record) { Record.CustomSectionNames = merged_custom_names(Record.CustomSectionNames, Found); });
  return true;
}

void OpenProposal::forget_section_marks() { origin_hints_.clear(); }

void OpenProposal::say_sections_if_changed() {
  if (!record_) return;
  try {
    const std::vector<SectionStatus>& Now = sections();
    if (said_sections_ && *said_sections_ == Now) return;
    said_sections_ = Now;
  } catch (const std::exception& Error) {
    // The save itself is made; the Sections list is redrawn after the next pause.
    log_exception(QStringLiteral("read sections after a save"), Error);
    return;
  }
  Q_EMIT SectionsChanged();
}



bool OpenProposal::is_imported() const {
  if (!record_ || record_->ImportedFrom.isEmpty()) return false;
  // An import made before kinds were recorded has none and was a proposal.
  const QString Kind =
      record_->ImportKind.isEmpty() ? QString::fromLatin1(import_template::KIND_PROPOSAL) : record_->ImportKind;
  return Kind == QLatin1String(import_template::KIND_PROPOSAL);
}

QString OpenProposal::section_visuals_html(const QString& SectionName) const {
  if (!record_) return {};
  return section_visuals::build_section_visuals_html(SectionName, &profile_, grant_call_ ? &*grant_call_ : nullptr,
                                                     proposal::lookup_theme(record_->ThemeName), visuals_.get(),
                                                     budget_ ? &*budget_ : nullptr)
      .Html;
}

// ---- The page -------------------------------------------------------------------------------

QSizeF OpenProposal::page_content_size(const std::optional<Proposal>& Record) const {
  // Asked while nothing is open, the page is the one a new record gets.
  static const Proposal NEW_RECORD;
  const Proposal& Model = Record ? *Record : record_ ? *record_ : NEW_RECORD;
  return cover_fit::content_size_px(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Model.MarginLeftCm,
                                    Model.MarginRightCm, Model.MarginTopCm, Model.MarginBottomCm,
                                    print_layout::header_footer_height_cm(Model));
}

// ---- The stores' writes ---------------------------------------------------------------------

bool OpenProposal::mark_budget_template_used(std::int64_t TemplateId) {
  try {
    briefly([&] { budgets_->mark_template_used(TemplateId); });
    return true;
  } catch (const std::exception& Error) {
    // Only the template's place in the list is lost; the budget made from it is stored apart.
    log_exception(QStringLiteral("mark budget template used"), Error);
    return false;
  }
}

QString OpenProposal::redraw_chart(const QString& VisualId, const VisualSpec& Spec, const ThemeDefinition& Theme) {
  return visuals_->render(Spec, Theme, VisualId).second;
}

int OpenProposal::redraw_charts(QTextDocument& Document, const ThemeDefinition& Theme) {
  return document_visuals::rerender_document_visuals(Document, Theme, visuals_.get());
}

TemplateBuild OpenProposal::build_from_template(const ProposalTemplate& Template, const NGOProfile& Profile,
                                                const std::optional<GrantCall>& Call, const ThemeDefinition& Theme,
                                                const QString& Title) {
  return template_document::build_template_proposal(Template, Profile, Call ? &*Call : nullptr, Theme, Title, nullptr,
                                                    visuals_.get());
}

void OpenProposal::set_chart_folder(const QString& Folder) { *visuals_ = VisualStore(Folder); }

OpenProposal::ChartWriter OpenProposal::chart_writer() const {
  return ChartWriter(std::make_shared<const VisualStore>(visuals_->fixed_directory()));
}

}  // namespace qz
