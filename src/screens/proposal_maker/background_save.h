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
  // Set when the record was stored but the version asked for after it could not be kept.
  std::exception_ptr VersionError;
  // The budget written after the record, as stored (its ids set), when one was given and stored;
  // BudgetError when it was given and the record was stored but the budget was not.
  std::optional<ProposalBudget> StoredBudget;
  std::exception_ptr BudgetError;
  // The write gave up waiting for a database another program holds because a newer save took
  // its place (BackgroundSave::supersede): nothing was stored, and no failure is to be said.
  bool IsSuperseded = false;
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

class BackgroundSave {
 public:
  using Result = BackgroundSaveResult;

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
