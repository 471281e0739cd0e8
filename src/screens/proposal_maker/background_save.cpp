#include "screens/proposal_maker/background_save.h"

#include "core/background_task.h"
#include "core/db.h"


namespace qz {

std::shared_ptr<BackgroundSave> BackgroundSave::start(QObject* Owner, const ProposalRepository& Store,
                                                      Proposal Record, std::function<void(const Result&)> OnEnded,
                                                      std::function<QString()> MakeHtml,
                                                      std::optional<BackgroundVersion> Version,
                                                      std::optional<BackgroundBudget> Budget) {
  std::shared_ptr<BackgroundSave> Save(new BackgroundSave(Record.Id.value_or(0)));
  background::run<bool>(
      Owner, QStringLiteral("saving the proposal"),
      [Save, Store, Record = std::move(Record), MakeHtml = std::move(MakeHtml), Version = std::move(Version),
       BudgetStore = Budget ? std::make_optional(Budget->Store) : std::nullopt,
       Budget = Budget ? std::make_optional(Budget->Budget) : std::nullopt]() mutable {
        Result Ended;
        bool IsStored = false;
        const db::BusyWaitStop Stoppable(Save->stop_);
        try {
          if (MakeHtml) {
            Record.ContentHtml = MakeHtml();
            Ended.ContentHtml = Record.ContentHtml;
          }
          Ended.Id = Store.save(Record, &Ended.Saved);
          IsStored = true;
          if (Budget && BudgetStore) {
            // A budget that cannot be stored waits for the next save; the version is kept all the same.
            try {
              Budget->ProposalId = Ended.Id;
              BudgetStore->save_budget(*Budget);
              Ended.StoredBudget = std::move(*Budget);
            } catch (const db::DbError& E) {
              // A wait given up for the newer save is no failure: that save writes the budget.
              if (!db::is_busy(E) || !Save->is_superseded_.load(std::memory_order_acquire))
                Ended.BudgetError = std::current_exception();
            } catch (...) {
              // no-log: the screen takes the failure in on the GUI thread, and its save banner logs it.
              Ended.BudgetError = std::current_exception();
            }
          }
          if (Version) {
            Record.Id = Ended.Id;
            Store.create_version(Record, Version->Label, Version->Trigger, Version->CreatedBy, Version->IsManual,
                                 Version->IsPinned);
          }
        } catch (const db::DbError& E) {
          (IsStored ? Ended.VersionError : Ended.Error) = std::current_exception();
          Ended.IsSuperseded = !IsStored && db::is_busy(E) && Save->is_superseded_.load(std::memory_order_acquire);
        } catch (...) {
          // no-log: the screen takes the failure in on the GUI thread, and its save banner logs it.
          (IsStored ? Ended.VersionError : Ended.Error) = std::current_exception();
        }
        Save->finish(std::move(Ended));
        return true;
      },
      [Save, OnEnded = std::move(OnEnded)](bool) {
        if (Save->take() && OnEnded) OnEnded(Save->result_);
      });
  return Save;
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
