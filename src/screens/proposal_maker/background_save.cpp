#include "screens/proposal_maker/background_save.h"

#include "core/background_task.h"
#include "core/db.h"
#include "core/guarded.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace qz {

namespace {

// The deliveries of saves made on a lent worker, handed to the interface thread under a lock of
// our own: the call posted to take them in carries nothing across threads.
std::mutex DeliveriesMutex;
std::vector<std::function<void()>> Deliveries;

void take_in_deliveries() {
  std::vector<std::function<void()>> Ready;
  {
    const std::lock_guard<std::mutex> Lock(DeliveriesMutex);
    Ready.swap(Deliveries);
  }
  for (const std::function<void()>& Deliver : Ready)
    guarded(QStringLiteral("taking in the save made before the export"), Deliver);
}

}  // namespace

struct BackgroundSave::Work {
  // The worker's copies of the open proposal's stores: a store holds nothing but its path.
  std::optional<ProposalRepository> Store;
  Proposal Record;
  std::function<QString()> MakeHtml;
  std::function<QString()> MakePlanJson;
  std::vector<BackgroundEarlierVersion> Earlier;
  std::optional<BackgroundVersion> Version;
  std::optional<BudgetRepository> BudgetStore;
  std::optional<ProposalBudget> Budget;
  std::optional<BackgroundRestore> Restore;
  std::optional<int> BusyTimeoutMs;
};

BackgroundSave::Work BackgroundSave::work_of(const ProposalRepository& Store, Proposal Record, Writes What) {
  Work Job{Store,
           std::move(Record),
           std::move(What.MakeHtml),
           std::move(What.MakePlanJson),
           std::move(What.Earlier),
           std::move(What.Version),
           std::nullopt,
           std::nullopt,
           std::move(What.Restore),
           What.BusyTimeoutMs};
  if (What.Budget) {
    Job.BudgetStore.emplace(What.Budget->Store);
    Job.Budget.emplace(std::move(What.Budget->Budget));
  }
  return Job;
}

BackgroundSave::Result BackgroundSave::write_on_this_thread(Work& Job) const {
  Result Ended;
  bool IsStored = false;
  const db::BusyWaitStop Stoppable(stop_);
  std::optional<db::BusyTimeoutLimit> Brief;
  if (Job.BusyTimeoutMs) Brief.emplace(*Job.BusyTimeoutMs);
  Proposal& Record = Job.Record;
  // The plan's JSON of a large import is a long wait: made here, from the plan's copy.
  if (Job.MakePlanJson) {
    try {
      Record.ImportPlanJson = Job.MakePlanJson();
      Ended.ImportPlanJson = Record.ImportPlanJson;
    } catch (...) {
      // no-log: the open proposal takes the failure in on the GUI thread, and its save banner logs it.
      Ended.Error = std::current_exception();
      return Ended;
    }
  }
  // Each with the record as it was stored last and the text of its moment; one that cannot be
  // kept stops the others, which wait with it for the next save. The record is stored all the same.
  for (; Ended.EarlierKept < Job.Earlier.size() && Record.Id; ++Ended.EarlierKept) {
    const BackgroundEarlierVersion& Earlier = Job.Earlier[Ended.EarlierKept];
    try {
      Proposal Kept = Record;
      Kept.ContentHtml = Earlier.Html();
      Job.Store->create_version(Kept, Earlier.Version.Label, Earlier.Version.Trigger, Earlier.Version.CreatedBy,
                               Earlier.Version.IsManual, Earlier.Version.IsPinned);
    } catch (...) {
      // no-log: the open proposal takes the failure in on the GUI thread, and its save banner logs it.
      Ended.EarlierError = std::current_exception();
      break;
    }
  }
  if (!Record.Id) Ended.EarlierKept = Job.Earlier.size();
  try {
    if (!Job.Restore || Job.Restore->IsRecordStoredFirst) {
      if (Job.MakeHtml) {
        Record.ContentHtml = Job.MakeHtml();
        Ended.ContentHtml = Record.ContentHtml;
      }
      Ended.Id = Job.Store->save(Record, &Ended.Saved);
    } else {
      Ended.Id = Record.Id.value_or(0);
    }
    IsStored = true;
    if (Job.Budget && Job.BudgetStore) {
      // A budget that cannot be stored waits for the next save; the version is kept all the same.
      try {
        Job.Budget->ProposalId = Ended.Id;
        Job.BudgetStore->save_budget(*Job.Budget);
        Ended.StoredBudget = std::move(*Job.Budget);
      } catch (const db::DbError& E) {
        // A wait given up for the newer save is no failure: that save writes the budget.
        if (!db::is_busy(E) || !is_superseded_.load(std::memory_order_acquire))
          Ended.BudgetError = std::current_exception();
      } catch (...) {
        // no-log: the screen takes the failure in on the GUI thread, and its save banner logs it.
        Ended.BudgetError = std::current_exception();
      }
    }
    if (Job.Version) {
      Record.Id = Ended.Id;
      Job.Store->create_version(Record, Job.Version->Label, Job.Version->Trigger, Job.Version->CreatedBy,
                               Job.Version->IsManual, Job.Version->IsPinned);
    }
  } catch (const db::DbError& E) {
    (IsStored ? Ended.VersionError : Ended.Error) = std::current_exception();
    Ended.IsSuperseded = !IsStored && db::is_busy(E) && is_superseded_.load(std::memory_order_acquire);
  } catch (...) {
    // no-log: the screen takes the failure in on the GUI thread, and its save banner logs it.
    (IsStored ? Ended.VersionError : Ended.Error) = std::current_exception();
  }
  // The version is made the record's text only once what the record held is stored: the restore
  // keeps that text as its own version first.
  if (Job.Restore && IsStored) {
    try {
      Ended.Restored = Job.Store->restore_version(Ended.Id, Job.Restore->VersionId, Job.Restore->CreatedBy);
    } catch (...) {
      // no-log: the open proposal takes the failure in on the GUI thread, where it is logged and said.
      Ended.RestoreError = std::current_exception();
    }
  }
  return Ended;
}

std::shared_ptr<BackgroundSave> BackgroundSave::start(QObject* Owner, const ProposalRepository& Store,
                                                      Proposal Record, std::function<void(const Result&)> OnEnded,
                                                      std::function<QString()> MakeHtml,
                                                      std::optional<BackgroundVersion> Version,
                                                      std::optional<BackgroundBudget> Budget) {
  return start(Owner, Store, std::move(Record), std::move(OnEnded),
               Writes{std::move(MakeHtml), {}, {}, std::move(Version), std::move(Budget), std::nullopt, std::nullopt});
}

std::shared_ptr<BackgroundSave> BackgroundSave::start(QObject* Owner, const ProposalRepository& Store,
                                                      Proposal Record, std::function<void(const Result&)> OnEnded,
                                                      Writes What) {
  std::shared_ptr<BackgroundSave> Save(new BackgroundSave(Record.Id.value_or(0)));
  auto Job = std::make_shared<Work>(work_of(Store, std::move(Record), std::move(What)));
  background::run<bool>(
      Owner, QStringLiteral("saving the proposal"),
      [Save, Job] {
        Save->finish(Save->write_on_this_thread(*Job));
        return true;
      },
      [Save, OnEnded = std::move(OnEnded)](bool) {
        if (Save->take() && OnEnded) OnEnded(Save->result_);
      });
  return Save;
}

struct BackgroundSave::Lent::State {
  State(std::shared_ptr<BackgroundSave> Made, Work Writes, std::function<void()> OnOwnersThread)
      : Save(std::move(Made)), Job(std::move(Writes)), Deliver(std::move(OnOwnersThread)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  std::shared_ptr<BackgroundSave> Save;
  Work Job;
  // Made on Owner's thread, run there once the worker has written.
  std::function<void()> Deliver;
  std::atomic<bool> IsWritten{false};

  ~State() {
    // A save no worker made must still end: whoever waits for it would wait for ever.
    if (!IsWritten.load(std::memory_order_acquire)) {
      Result NotMade;
      NotMade.Error = std::make_exception_ptr(std::runtime_error("the save was not made: its worker did not run"));
      Save->finish(std::move(NotMade));
    }
  }
};

std::pair<std::shared_ptr<BackgroundSave>, BackgroundSave::Lent> BackgroundSave::lend(
    QObject* Owner, const ProposalRepository& Store, Proposal Record, std::function<void(const Result&)> OnEnded,
    Writes What) {
  std::shared_ptr<BackgroundSave> Save(new BackgroundSave(Record.Id.value_or(0)));
  // Owner is read on its own thread only, when the result arrives there.
  std::function<void()> Deliver = [Save, Owner = QPointer<QObject>(Owner), OnEnded = std::move(OnEnded)] {
    if (!Owner.isNull() && Save->take() && OnEnded) OnEnded(Save->result_);
  };
  return {Save, Lent(std::make_shared<Lent::State>(Save, work_of(Store, std::move(Record), std::move(What)),
                                                   std::move(Deliver)))};
}

BackgroundSave::Result BackgroundSave::Lent::write() const {
  State& Lending = *state_;
  Lending.IsWritten.store(true, std::memory_order_release);
  Result Ended = Lending.Save->write_on_this_thread(Lending.Job);
  Lending.Save->finish(Ended);
  // The application object outlives every worker (main joins them first); the result's receiver
  // may have gone meanwhile, which the delivery tells on its own thread.
  {
    const std::lock_guard<std::mutex> Lock(DeliveriesMutex);
    Deliveries.push_back(Lending.Deliver);
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { guarded(QStringLiteral("taking in saves"), take_in_deliveries); },
      Qt::QueuedConnection);
  return Ended;
}

void BackgroundSave::finish(Result Ended) {
  {
    const std::lock_guard<std::mutex> Lock(mutex_);
    result_ = std::move(Ended);
    is_ended_ = true;
  }
  ended_.notify_all();
}

bool BackgroundSave::take() {
  const std::lock_guard<std::mutex> Lock(mutex_);
  if (is_taken_) return false;
  is_taken_ = true;
  return true;
}

bool BackgroundSave::has_ended() const {
  const std::lock_guard<std::mutex> Lock(mutex_);
  return is_ended_;
}

BackgroundSave::Result BackgroundSave::wait() {
  std::unique_lock<std::mutex> Lock(mutex_);
  ended_.wait(Lock, [this] { return is_ended_; });
  is_taken_ = true;
  return result_;
}

}  // namespace qz
