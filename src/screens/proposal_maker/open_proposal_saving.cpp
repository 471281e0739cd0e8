#include "screens/proposal_maker/open_proposal.h"

#include <QTextDocument>
#include <QTimer>

#include "core/crash_logger.h"
#include "core/db.h"
#include "core/store_failure.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/background_save.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/stored_html.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

// The save pipeline of the open proposal: the saves at once and on a worker, the versions kept
// with them, and what a save that stored or failed tells.

namespace qz {

using namespace proposal_maker_screen;
using store_failure::briefly;

// ---- Saving ---------------------------------------------------------------------------------

void OpenProposal::give_up_background_save() {
  if (!background_save_) return;
  const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
  Ending->give_up();
  take_save_result(Ending->record_id(), Ending->wait());
}

std::function<QString()> OpenProposal::html_maker() const {
  if (is_text_in_record()) return [Html = record_->ContentHtml] { return Html; };
  if (html_) return html_();
  if (document_ == nullptr) return [Html = record_ ? record_->ContentHtml : QString()] { return Html; };
  return [Html = stored_html::write(*document_)] { return Html; };
}

bool OpenProposal::has_unsaved_changes() const {
  if (!record_) return false;
  return !record_->Id || change_count_ != stored_change_count_ || is_plan_row_behind_ || is_budget_row_behind_ ||
         !waiting_versions_.empty() || !unkept_versions_.empty() || running_version_.has_value() ||
         (background_save_ != nullptr && !background_save_->has_ended()) || is_background_save_waiting_;
}

void OpenProposal::cancel_pending_save() {
  save_timer_->stop();
  is_timed_save_owed_ = false;
}

OpenProposal::TimedSaveHold::TimedSaveHold(OpenProposal& Open) : open_(&Open) { ++Open.timed_save_holds_; }

OpenProposal::TimedSaveHold::TimedSaveHold(TimedSaveHold&& Other) noexcept : open_(std::exchange(Other.open_, nullptr)) {}

OpenProposal::TimedSaveHold& OpenProposal::TimedSaveHold::operator=(TimedSaveHold&& Other) noexcept {
  if (this != &Other) {
    end();
    open_ = std::exchange(Other.open_, nullptr);
  }
  return *this;
}

void OpenProposal::TimedSaveHold::end() noexcept {
  const QPointer<OpenProposal> Open = std::exchange(open_, nullptr);
  if (Open.isNull() || --Open->timed_save_holds_ > 0) return;
  // The save that waited follows the pause, as after an edit: a save asked for at once meanwhile
  // (the import's own at its end) cancels it, and then it never writes the same row again.
  if (std::exchange(Open->is_timed_save_owed_, false) && Open->has_unsaved_changes())
    Open->save_timer_->start(proposal_maker_screen::AUTOSAVE_DEBOUNCE_MS);
}

void OpenProposal::note_edited() {
  if (is_loading_ || !record_) return;
  note_changed();
  save_timer_->start(AUTOSAVE_DEBOUNCE_MS);
}

void OpenProposal::store_now() {
  // This save writes the newest text itself: the one that waited for the background save is
  // not needed, and one still waiting for the database gives way to it.
  finish_background_save();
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

void OpenProposal::queue_timed_save() {
  if (timed_save_holds_ > 0) {
    is_timed_save_owed_ = true;
    return;
  }
  // While a save writes, a timer's save follows it only for what that save does not carry: on a
  // slow disk every tick would otherwise write the same row once more after it. One save queued
  // already is the one that follows.
  const bool IsSaveWriting = background_save_ != nullptr && !background_save_->has_ended();
  if (IsSaveWriting && !has_changes_since_running_save()) return;
  queue_background_save();
}

bool OpenProposal::has_changes_since_running_save() const {
  // A plan or budget change the running save took its copy of is written by it; a version it
  // could not keep before waits for the next save.
  return change_count_ != running_change_count_ ||
         (is_plan_row_behind_ && plan_change_count_ != running_plan_change_count_) ||
         (is_budget_row_behind_ && running_budget_change_count_ != budget_change_count_) || !unkept_versions_.empty();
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

void OpenProposal::write_what_was_held(const BackgroundSaveResult& Ended) {
  // A record the database did not take (another program holds it, the folder takes no writes):
  // a write here would wait for it on the interface thread. What waits is written by the next
  // save, on its worker: the plan with the record's row, the budget right after it.
  if (Ended.Error) return;
  // What changed while the save wrote was held back so as not to be written over by that save's
  // older copy of the row; it is written now, after it. A budget the worker could not store
  // waits for the next save too.
  if (is_plan_row_behind_ && plan_batches_ == 0) store_import_plan();
  if (is_budget_row_behind_ && !Ended.BudgetError) store_budget();
}

BackgroundSave::Writes OpenProposal::background_writes(std::function<QString()> Html, const WaitingVersion* Version) {
  BackgroundSave::Writes What;
  What.MakeHtml = std::move(Html);
  if (Version) What.Version = BackgroundVersion{Version->Label, Version->Trigger, QString::fromUtf8(CREATED_BY)};
  // The HTML is made on the save's worker, from a copy of the document taken when it was asked
  // for; the record takes it when the save's result comes in.
  saved_html_before_ = record_->ContentHtml;
  // The row is written with the plan as it is now; a change made while it writes is held back
  // and written after it. The plan's JSON is made on the worker from a copy of the plan taken
  // here, and the record takes it when the save's result comes in.
  What.MakePlanJson = plan_json_maker();
  running_change_count_ = change_count_;
  running_plan_change_count_ = plan_change_count_;
  if (Version) running_version_ = *Version;
  // A budget whose own write failed is written by this save's worker, right after the record.
  running_budget_change_count_.reset();
  if (is_budget_row_behind_ && budget_) {
    What.Budget.emplace(BackgroundBudget{*budgets_, *budget_});
    running_budget_change_count_ = budget_change_count_;
  }
  return What;
}

std::function<void(const BackgroundSaveResult&)> OpenProposal::background_save_ended() {
  return [this](const BackgroundSave::Result& Ended) {
    if (!background_save_) return;
    const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
    const bool IsRestore = running_restore_.has_value();
    const bool IsStored = take_save_result(Ending->record_id(), Ended);
    write_what_was_held(Ended);
    // After a failure the next save is made by the forced timer or the user, not at once: a
    // database another program holds would keep a worker waiting on it without a pause. A
    // restore said its failure in its own box: what waited behind it follows.
    if (IsStored || IsRestore) start_what_waits();
  };
}

void OpenProposal::start_background_save(std::function<QString()> Html, const WaitingVersion* Version) {
  BackgroundSave::Writes What = background_writes(std::move(Html), Version);
  background_save_ = BackgroundSave::start(this, *proposals_, *record_, background_save_ended(), std::move(What));
}

std::vector<BackgroundEarlierVersion> OpenProposal::take_what_waits() {
  take_ended_background_save();
  finish_background_save();
  ask_unkept_versions_again();
  running_earlier_ = std::exchange(waiting_versions_, {});
  std::vector<BackgroundEarlierVersion> Earlier;
  for (const WaitingVersion& Version : running_earlier_)
    Earlier.push_back({BackgroundVersion{Version.Label, Version.Trigger, QString::fromUtf8(CREATED_BY)}, Version.Html});
  return Earlier;
}

std::optional<BackgroundSave::Lent> OpenProposal::version_on_worker(const QString& Label, const QString& Trigger) {
  if (!record_) return std::nullopt;
  // A record not stored yet gets its row at once, as every save gives it: the saves after it
  // name that row.
  if (!record_->Id) save();
  std::vector<BackgroundEarlierVersion> Earlier = take_what_waits();
  // The exporter reads a copy of the record taken now, the plan's JSON with it.
  settle_plan_json();
  BackgroundSave::Writes What = background_writes(html_maker(), nullptr);
  What.Earlier = std::move(Earlier);
  What.Version = BackgroundVersion{Label, Trigger, QString::fromUtf8(CREATED_BY)};
  What.BusyTimeoutMs = db::INTERFACE_BUSY_TIMEOUT_MS;
  is_running_version_said_by_caller_ = true;
  auto [Save, Lent] = BackgroundSave::lend(this, *proposals_, *record_, background_save_ended(), std::move(What));
  background_save_ = std::move(Save);
  return std::move(Lent);
}

void OpenProposal::take_ended_background_save() {
  // A result whose hand-over to this thread was dropped or is still queued is taken in here; what
  // waits is started by the caller.
  if (!background_save_ || !background_save_->has_ended()) return;
  const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
  const BackgroundSaveResult Ended = Ending->wait();
  take_save_result(Ending->record_id(), Ended);
  write_what_was_held(Ended);
}

void OpenProposal::finish_background_save() {
  is_background_save_waiting_ = false;
  if (!background_save_) return;
  const std::shared_ptr<BackgroundSave> Ending = std::move(background_save_);
  // The interface thread waits here: a write still waiting for a database another program
  // holds gives way, and the save that follows writes the newest text in its place.
  Ending->supersede();
  take_save_result(Ending->record_id(), Ending->wait());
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
  const std::optional<BackgroundRestore> Restore = std::exchange(running_restore_, std::nullopt);
  bool IsStored = true;
  if (!Restore || Restore->IsRecordStoredFirst) {
    IsStored = take_stored_record(RecordId, Ended);
  } else {
    // The row held everything: nothing of the record was written.
    saved_html_before_.clear();
    running_budget_change_count_.reset();
  }
  if (Restore) say_restore_ended(*Restore, Ended);
  return IsStored;
}

bool OpenProposal::take_stored_record(std::int64_t RecordId, const BackgroundSaveResult& Ended) {
  // The record holds the HTML the worker made, unless the record was replaced (a version
  // restored, another proposal opened) while the save ran.
  const bool IsSameRecord = record_ && record_->Id.value_or(0) == RecordId;
  if (!Ended.ContentHtml.isNull() && IsSameRecord && record_->ContentHtml == saved_html_before_)
    record_->ContentHtml = Ended.ContentHtml;
  // And the plan's JSON the worker made, stored or not, while the plan is still the one it was
  // made from.
  if (!Ended.ImportPlanJson.isNull() && IsSameRecord && is_plan_json_behind_ &&
      plan_change_count_ == running_plan_change_count_) {
    record_->ImportPlanJson = Ended.ImportPlanJson;
    is_plan_json_behind_ = false;
  }
  saved_html_before_.clear();
  std::optional<WaitingVersion> Version = std::exchange(running_version_, std::nullopt);
  std::vector<WaitingVersion> Earlier = std::exchange(running_earlier_, {});
  const bool IsVersionSaidByCaller = std::exchange(is_running_version_said_by_caller_, false);
  const std::optional<std::uint64_t> BudgetCount = std::exchange(running_budget_change_count_, std::nullopt);
  // The earlier versions the save could not keep are kept by the next save, ahead of the others.
  if (IsSameRecord && Ended.EarlierKept < Earlier.size())
    unkept_versions_.insert(unkept_versions_.begin(),
                            std::make_move_iterator(Earlier.begin() + std::ptrdiff_t(Ended.EarlierKept)),
                            std::make_move_iterator(Earlier.end()));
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
  // The row holds the budget the save took; one changed since is still to be written.
  if (Ended.StoredBudget && budget_ && BudgetCount == budget_change_count_) {
    budget_ = *Ended.StoredBudget;
    is_budget_row_behind_ = false;
  }
  note_saved();
  if (Ended.EarlierError) note_save_failure_of(Ended.EarlierError);
  if (Ended.BudgetError) note_save_failure_of(Ended.BudgetError);
  if (Ended.VersionError && !IsVersionSaidByCaller) note_save_failure_of(Ended.VersionError);
  return true;
}

void OpenProposal::say_restore_ended(const BackgroundRestore& Restore, const BackgroundSaveResult& Ended) {
  std::optional<Proposal> Restored;
  QString Failure;
  if (Restore.IsRecordStoredFirst && Ended.Error) {
    // The text in the editor could not be stored: nothing was restored, and the failing save
    // says why.
    Failure = save_failure_;
  } else if (Ended.Restored) {
    Restored = Ended.Restored;
  } else if (Ended.RestoreError) {
    try {
      std::rethrow_exception(Ended.RestoreError);
    } catch (const VersionDamagedError& Error) {
      // The store refuses a snapshot it cannot read and changes nothing; its text says what to do.
      Failure = Error.message();
    } catch (const db::DbError& Error) {
      // Nothing else is pending: the banner, which speaks of what waits to be saved, stays as it
      // is; the restore's own box says that it was not made.
      log_exception(QStringLiteral("restore version"), Error);
      Failure = store_failure::message(QStringLiteral("Quillora cannot restore the version in"), Error,
                                       QStringLiteral("Nothing was changed; try again in a moment."),
                                       proposals_->DbPath);
    } catch (const std::exception& Error) {
      log_exception(QStringLiteral("restore version"), Error);
    } catch (...) {
      log_exception(QStringLiteral("restore version"), QStringLiteral("unknown error"));
    }
  }
  // The quit and the proposal's end drop it: what would take it in is going.
  if (!is_ending_) Q_EMIT RestoreEnded(Restored, Failure);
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
  // What waits is named: the text only when the record's row does not hold it, the budget and the
  // imported sections' review marks (a section marked as checked) when their rows do not.
  const bool IsRecordBehind = record_ && (!record_->Id || change_count_ != stored_change_count_ ||
                                          !waiting_versions_.empty() || !unkept_versions_.empty());
  QStringList Kept;
  if (is_budget_row_behind_) Kept << QStringLiteral("your budget change");
  if (is_plan_row_behind_) Kept << QStringLiteral("your review marks on the imported sections");
  if (Kept.isEmpty()) return QStringLiteral("Your text is still in the editor, and Quillora keeps trying to save it.");
  const bool IsOne = Kept.size() == 1 && is_budget_row_behind_;
  const QString KeptHere = Kept.join(QStringLiteral(" and ")) + (IsOne ? QStringLiteral(" is") : QStringLiteral(" are")) +
                           QStringLiteral(" kept here");
  if (IsRecordBehind)
    return QStringLiteral("Your text is still in the editor and ") + KeptHere +
           QStringLiteral("; Quillora keeps trying to save them.");
  QString Sentence = KeptHere + QStringLiteral(", and Quillora keeps trying to save ") +
                     (IsOne ? QStringLiteral("it.") : QStringLiteral("them."));
  Sentence[0] = Sentence[0].toUpper();
  return Sentence;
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

// ---- Versions --------------------------------------------------------------------------------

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

}  // namespace qz
