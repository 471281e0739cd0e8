#pragma once

// Work off the GUI thread, and the lifetime of every worker thread of the program.
//
// A worker is a QThread; asking it to stop is its interruption request. Long work checks
// is_cancel_requested() between steps, and every network transfer checks it on its own, so a
// cancelled worker ends within a fraction of a second. Workers are registered here: the owner's
// destruction cancels and joins its own, the application's quit cancels and joins all of them,
// and main joins whatever is still registered before it returns, so no worker outlives main (the
// TLS library's exit clean-up would pull its state from under a thread still inside a TLS call).
// A running QThread is never destroyed. Everything here is called on the GUI thread, except
// is_cancel_requested() and track(), which any thread may call.

#include "core/guarded.h"
#include "errors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qz::background {

// True on a worker thread whose stop was asked; false elsewhere (the GUI thread included).
bool is_cancel_requested() noexcept;

// What long work throws between two of its steps once its worker was asked to stop: the work is
// abandoned and its result dropped. A stop is asked for, so it is no failure: nothing logs it
// as an error, and a catch that turns errors into a message for the user lets it pass.
QZ_DECLARE_ERROR(CancelledError, Error);
// Throws CancelledError on a worker whose stop was asked; does nothing elsewhere.
void throw_if_cancel_requested();
// Whether a join that takes longer than this is noted in the crash log, naming the worker, so a
// quit held up by work that ignores its stop can be traced.
inline constexpr int SLOW_JOIN_NOTE_MS = 2000;

// Registers a worker for the application's quit and for cancel_and_join_all(); whoever made it
// still deletes it. Call before its start.
void track(QThread* Thread);
// Registers a parentless worker and takes it over: it is deleted once finished, and Owner's
// destruction cancels and joins it first. Owner nullptr: the application owns it. Call before
// its start.
void adopt(QObject* Owner, QThread* Thread);

// Asks Owner's workers to stop and returns at once; their late results are dropped.
void cancel(QObject* Owner);
// The same for one worker, if it still runs; its join stays with its owner.
void cancel_worker(QThread* Thread);
// Asks Owner's workers to stop, waits until each has ended and deletes them. An owner whose
// workers read its members calls this first thing in its destructor.
void cancel_and_join(QObject* Owner);
// The same for one worker; its deletion stays with its owner. Does nothing on the worker itself.
void cancel_and_join(QThread* Thread);
// Every registered worker of the process: asked to stop, then waited for. The quit and main.
void cancel_and_join_all();
// Lets go of a parentless worker its owner is done with: a running one is asked to stop and
// joined, then it is deleted, so a running thread is never destroyed and none outlives its owner.
void release(QThread* Worker);
// Asks every still running one of Workers to stop, then joins them all (the quit).
void cancel_and_join(const std::vector<QPointer<QThread>>& Workers);
// Registered workers that have not ended: all of them, or Owner's.
int running_count();
int running_count(QObject* Owner);

namespace detail {

// The worker under run(): Work runs on it inside the guarded boundary.
class TaskThread : public QThread {
 public:
  TaskThread(QString Context, std::function<void()> Work);
  // Set by a cancel; read on the GUI thread before the result is handed over.
  void mark_cancelled() { is_cancelled_.store(true); }
  bool was_cancelled() const { return is_cancelled_.load(); }
  const QString& context() const { return context_; }

 protected:
  void run() override;

 private:
  QString context_;
  std::function<void()> work_;
  std::atomic<bool> is_cancelled_{false};
};

// A worker, not started yet, whose Deliver runs on the GUI thread once Work has returned, only
// while Receiver exists and the worker was not cancelled. Its lifetime is Owner's (nullptr: the
// application's).
QThread* make_task(QObject* Owner, QObject* Receiver, const QString& Context, std::function<void()> Work,
                   std::function<void()> Deliver);
void start_task(QThread* Task);

}  // namespace detail

// Whose end cancels and joins a worker of run().
enum class Lifetime {
  OWNER,        // the owner's destruction, or the quit
  APPLICATION,  // only the quit (and main): for work that must not be cut short by a closed page
};

// A value a worker hands to the GUI thread: the worker puts it in before it reports, the GUI
// thread takes it out when the report arrives. Both meet under the box's own lock, so the value
// is whole when it is read, however the report travelled (a queued signal's own copies are made
// on the worker and read on the GUI thread with nothing of ours between them). Any thread.
template <class T>
class Handover {
 public:
  Handover() = default;
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;
  // A value nobody took is freed after the worker's last write to it, on whichever thread lets
  // the box go.
  ~Handover() { const std::lock_guard<std::mutex> Lock(mutex_); }

  void put(T Value) {
    const std::lock_guard<std::mutex> Lock(mutex_);
    value_.emplace(std::move(Value));
  }
  // The value put in, once; nothing before it was put or after it was taken.
  std::optional<T> take() {
    const std::lock_guard<std::mutex> Lock(mutex_);
    std::optional<T> Taken = std::move(value_);
    value_.reset();
    return Taken;
  }

 private:
  std::mutex mutex_;
  std::optional<T> value_;
};

// Runs Work on a new worker and hands its value to OnResult on the GUI thread, always after this
// returns. When Work throws, OnError gets the exception; without OnError it is logged through
// log_exception. Neither runs once Owner is gone or the worker was cancelled. Owner's
// destruction (with Lifetime::OWNER) and the quit cancel and join it. Work must hold nothing of
// Owner it cannot share across threads. Returns the worker (for looking at only; it deletes
// itself).
template <class T>
QThread* run(QObject* Owner, const QString& Context, std::function<T()> Work, std::function<void(T)> OnResult,
             std::function<void(std::exception_ptr)> OnError = {}, Lifetime Life = Lifetime::OWNER) {
  struct Outcome {
    std::optional<T> Value;
    std::exception_ptr Error;
  };
  auto Shared = std::make_shared<Handover<Outcome>>();
  QThread* Task = detail::make_task(
      Life == Lifetime::OWNER ? Owner : nullptr, Owner, Context,
      [Shared, Context, Work = std::move(Work), HasOnError = bool(OnError)] {
        Outcome Ended;
        try {
          Ended.Value.emplace(Work());
        } catch (const CancelledError&) {
          Ended.Error = std::current_exception();
        } catch (const std::exception& Failure) {
          if (!HasOnError) log_exception(Context, Failure);
          Ended.Error = std::current_exception();
        } catch (...) {
          if (!HasOnError) log_exception(Context, QStringLiteral("unknown error"));
          Ended.Error = std::current_exception();
        }
        Shared->put(std::move(Ended));
      },
      [Shared, OnResult = std::move(OnResult), OnError = std::move(OnError)] {
        std::optional<Outcome> Ended = Shared->take();
        if (!Ended) return;
        if (Ended->Value) {
          if (OnResult) OnResult(std::move(*Ended->Value));
        } else if (Ended->Error && OnError) {
          OnError(Ended->Error);
        }
      });
  detail::start_task(Task);
  return Task;
}

}  // namespace qz::background
