#pragma once

#include "models/budget.h"
#include "models/proposal.h"
#include "repositories/budget_repository.h"
#include "repositories/proposal_repository.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace qz {

// One save of a proposal record with its database write on a worker thread, so that the write
// costs the interface thread nothing. Its result reaches the interface thread once, either by
// OnEnded or by wait(), whichever comes first. A write under way is never cut short; a write
// still waiting for a database another program holds ends at once when a newer save takes its
// place, when its owner goes (give_up) or when the quit asks its worker to stop: nothing is
// stored then.
// What one save ended with.
struct BackgroundSaveResult {
  std::int64_t Id = 0;
  ProposalRepository::Saved Saved;  // what the row now holds, for the record's next save
  std::exception_ptr Error;  // set when the write failed; nothing was stored then
  QString ContentHtml;       // the HTML the worker made for the record (null when it was given)
  QString ImportPlanJson;    // the plan's JSON the worker made for the record (null when it was given)
  // Set when the record was stored but the version asked for after it could not be kept.
  std::exception_ptr VersionError;
  // The budget written after the record, as stored (its ids set), when one was given and stored;
  // BudgetError when it was given and the record was stored but the budget was not.
  std::optional<ProposalBudget> StoredBudget;
  std::exception_ptr BudgetError;
  // The write gave up waiting for a database another program holds because a newer save took
  // its place (BackgroundSave::supersede): nothing was stored, and no failure is to be said.
  bool IsSuperseded = false;
  // Of the earlier versions given (BackgroundSave::Writes::Earlier), how many were kept, in their
  // order; EarlierError when one could not be kept (those after it were not tried).
  std::size_t EarlierKept = 0;
  std::exception_ptr EarlierError;
  // The restore asked for after the record (BackgroundRestore): the record as the version made
  // it, or RestoreError when nothing was restored. A record whose own save failed is not
  // restored, and neither is set then.
  std::optional<Proposal> Restored;
  std::exception_ptr RestoreError;
};

// A budget whose own write failed, written on the save's worker right after its record: a
// database another program held is waited for there, never on the interface thread. Store is
// the open proposal's; the worker writes through a copy of it, as it writes the record.
struct BackgroundBudget {
  const BudgetRepository& Store;
  ProposalBudget Budget;
};

// A version of the record kept right after a save has stored it, with the text that save stored.
struct BackgroundVersion {
  QString Label;
  QString Trigger;
  QString CreatedBy;
  bool IsManual = false;
  bool IsPinned = false;
};

// A version asked for before the save, with the text of its own moment (made on the worker),
// kept ahead of the record's newer text.
struct BackgroundEarlierVersion {
  BackgroundVersion Version;
  std::function<QString()> Html;
};

// A stored version made the record's text, with the text it replaces kept as a version first
// (ProposalRepository::restore_version), on the save's worker once the record is stored; a
// record with nothing unsaved is not stored again first.
struct BackgroundRestore {
  std::int64_t VersionId = 0;
  QString CreatedBy;
  bool IsRecordStoredFirst = true;
};

class BackgroundSave {
 public:
  using Result = BackgroundSaveResult;

  // What a save writes besides the record's row, and how long it waits for a database another
  // program holds: the stores' own wait unless BusyTimeoutMs says less (a write the user waits
  // for, who is told at once that it could not be made).
  struct Writes {
    std::function<QString()> MakeHtml;
    // Makes the record's plan JSON on the worker, from a copy of the plan taken when the save
    // was asked for, before anything is written: the versions kept with the save hold it too.
    std::function<QString()> MakePlanJson;
    // Kept first, in this order, before the record is stored.
    std::vector<BackgroundEarlierVersion> Earlier;
    std::optional<BackgroundVersion> Version;
    std::optional<BackgroundBudget> Budget;
    std::optional<BackgroundRestore> Restore;
    std::optional<int> BusyTimeoutMs;
  };

  // The save of lend(), made by a worker of the caller's own before the work that follows it on
  // that worker (the export's file, written from the record this save stored), so that the
  // record, its version and that work keep their order without a second worker.
  class Lent {
   public:
    // On that worker, first and once: makes the HTML, writes what was asked and returns the
    // result, which is handed to Owner's thread at once too (OnEnded, unless wait() took it
    // first). A Lent that no worker writes ends its save as failed once the last copy goes.
    Result write() const;

    // What lend() hands over: only background_save.cpp knows what it holds.
    struct State;
    explicit Lent(std::shared_ptr<State> Lending) : state_(std::move(Lending)) {}

   private:
    std::shared_ptr<State> state_;
  };

  // Starts Store.save(Record) on a worker of Owner. OnEnded runs on the GUI thread with the
  // result while Owner exists, unless wait() took the result first. When MakeHtml is given, the
  // worker makes the record's HTML with it first, and the result hands that HTML over. With
  // Budget, that budget is written once the record is stored, and with Version the stored record
  // is then kept as that version too, in that order, on the same worker.
  static std::shared_ptr<BackgroundSave> start(QObject* Owner, const ProposalRepository& Store, Proposal Record,
                                               std::function<void(const Result&)> OnEnded,
                                               std::function<QString()> MakeHtml = {},
                                               std::optional<BackgroundVersion> Version = std::nullopt,
                                               std::optional<BackgroundBudget> Budget = std::nullopt);
  // The same save with What written in that order after the record: the budget, the version,
  // the restore.
  static std::shared_ptr<BackgroundSave> start(QObject* Owner, const ProposalRepository& Store, Proposal Record,
                                               std::function<void(const Result&)> OnEnded, Writes What);
  // The same save, not started: the worker that calls the Lent's write() makes it. Owner must
  // keep that worker and join it before it goes.
  static std::pair<std::shared_ptr<BackgroundSave>, Lent> lend(QObject* Owner, const ProposalRepository& Store,
                                                               Proposal Record,
                                                               std::function<void(const Result&)> OnEnded, Writes What);

  // Blocks until the write has ended and hands over its result; OnEnded then does not run. GUI
  // thread only, once.
  Result wait();

  // A save of newer text takes this one's place: a wait for a database another program holds
  // ends at once and the write stores nothing; a write that already holds its lock ends as usual.
  // Any thread.
  void supersede() {
    is_superseded_.store(true, std::memory_order_release);
    stop_->store(true, std::memory_order_release);
  }
  // The same end of the wait when nothing takes its place (the proposal goes, the program quits):
  // the write then fails as busy, and its result says so. Any thread.
  void give_up() { stop_->store(true, std::memory_order_release); }

  // Whether the write has ended (its result may not have been handed over yet).
  bool has_ended() const;

  // The row the record names; 0 for a record not stored yet.
  std::int64_t record_id() const { return record_id_; }

 private:
  explicit BackgroundSave(std::int64_t RecordId) : record_id_(RecordId) {}
  // What a worker writes, the stores it writes through copied for it.
  struct Work;
  static Work work_of(const ProposalRepository& Store, Proposal Record, Writes What);
  // The writes of Work on the calling thread; the result, not handed over yet.
  Result write_on_this_thread(Work& Job) const;
  void finish(Result Ended);
  // True the first time it is asked: the one hand-over of the result.
  bool take();

  const std::int64_t record_id_;
  const std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> is_superseded_{false};
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool is_ended_ = false;
  bool is_taken_ = false;
  Result result_;
};

}  // namespace qz
