#include "core/background_task.h"

#include "core/crash_logger.h"
#include "core/qt_connect.h"

#include <QCoreApplication>

#include <algorithm>
#include <mutex>
#include <vector>

namespace qz::background {
namespace {

// The child an owner gets for its workers: destroyed with the owner, it cancels and joins them.
const char* const TIE_NAME = "qz_background_workers";

struct Entry {
  QPointer<QThread> Thread;
  // The owner's tie; nullptr for the application's workers and for tracked ones.
  const QObject* Tie = nullptr;
  bool IsOwned = false;
};

std::mutex RegistryMutex;

// A worker's last step (as it emits finished, on the worker) and what the GUI thread does once
// that worker has ended (a join's return, the deletion that frees what the worker last wrote to
// its members) meet under this lock. Qt orders the two as well, but inside its own wait and
// deferred deletion, with locks that nothing here can see or rely on.
std::mutex EndMutex;
void pass_end() { const std::lock_guard<std::mutex> Lock(EndMutex); }
std::vector<Entry>& registry() {
  static std::vector<Entry> Entries;
  return Entries;
}

// Gone workers, and tracked ones that have ended. An owned worker stays until it is deleted, so
// its owner's end (or the last join) deletes it if its own deletion has not run yet.
void prune_locked() {
  std::erase_if(registry(), [](const Entry& E) { return E.Thread.isNull() || (!E.IsOwned && E.Thread->isFinished()); });
}

bool is_running(const Entry& E) { return E.Thread && E.Thread->isRunning(); }

void ask_to_stop(QThread* Thread) {
  if (auto* Task = dynamic_cast<detail::TaskThread*>(Thread)) Task->mark_cancelled();
  Thread->requestInterruption();
  // A worker that runs an event loop leaves it too.
  Thread->quit();
}

// What a note about a worker calls it: its task's context, its object name or its class.
QString worker_name(const QThread* Thread) {
  if (const auto* Task = dynamic_cast<const detail::TaskThread*>(Thread)) return Task->context();
  if (!Thread->objectName().isEmpty()) return Thread->objectName();
  return QString::fromLatin1(Thread->metaObject()->className());
}

// A running QThread is never destroyed, so the join itself has no limit; work that checks its
// stop ends well within the first wait, and one that does not is named in the log while the
// join goes on waiting.
void join(QThread* Thread) {
  if (Thread == QThread::currentThread()) return;
  ask_to_stop(Thread);
  if (!Thread->wait(SLOW_JOIN_NOTE_MS)) {
    log_exception(QStringLiteral("joining a worker"),
                  QStringLiteral("The worker \"%1\" has not stopped %2 s after it was asked to; waiting for it to end.")
                      .arg(worker_name(Thread))
                      .arg(SLOW_JOIN_NOTE_MS / 1000));
    Thread->wait();
  }
  pass_end();
}

// The registered workers matching Keep, taken out of the registry when Take is set.
std::vector<Entry> select(const std::function<bool(const Entry&)>& Keep, bool Take) {
  std::lock_guard Lock(RegistryMutex);
  prune_locked();
  std::vector<Entry> Out;
  for (const Entry& E : registry())
    if (Keep(E)) Out.push_back(E);
  if (Take) std::erase_if(registry(), Keep);
  return Out;
}

void join_and_delete(const std::vector<Entry>& Entries) {
  for (const Entry& E : Entries)
    if (is_running(E)) ask_to_stop(E.Thread);
  for (const Entry& E : Entries) {
    if (!E.Thread) continue;
    join(E.Thread);
    // Ended now: its pending deletion, if any, goes with it. Only on the thread it lives in.
    if (E.IsOwned && E.Thread && E.Thread->parent() == nullptr && !E.Thread->isRunning() &&
        E.Thread->thread() == QThread::currentThread())
      delete E.Thread.data();
  }
}

class OwnerTie : public QObject {
 public:
  explicit OwnerTie(QObject* Owner) : QObject(Owner) { setObjectName(QString::fromLatin1(TIE_NAME)); }
  ~OwnerTie() override {
    const QObject* Self = this;
    join_and_delete(select([Self](const Entry& E) { return E.Tie == Self; }, true));
  }
};

OwnerTie* tie_of(QObject* Owner, bool Create) {
  if (Owner == nullptr) return nullptr;
  for (QObject* Child : Owner->children()) {
    if (Child->objectName() == QLatin1String(TIE_NAME))
      if (auto* Tie = dynamic_cast<OwnerTie*>(Child)) return Tie;
  }
  return Create ? new OwnerTie(Owner) : nullptr;
}

void watch_quit() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    if (QCoreApplication* App = QCoreApplication::instance())
      qz::connect(App, &QCoreApplication::aboutToQuit, App, [] { cancel_and_join_all(); },
                  QStringLiteral("joining the workers at quit"), Qt::DirectConnection);
  });
}

void add(QThread* Thread, const QObject* Tie, bool IsOwned) {
  if (Thread == nullptr) return;
  watch_quit();
  qz::connect(Thread, &QThread::finished, Thread, [] { pass_end(); }, QStringLiteral("worker_end"),
              Qt::DirectConnection);
  std::lock_guard Lock(RegistryMutex);
  prune_locked();
  registry().push_back({Thread, Tie, IsOwned});
}

}  // namespace

bool is_cancel_requested() noexcept {
  QThread* Current = QThread::currentThread();
  return Current != nullptr && Current->isInterruptionRequested();
}

void throw_if_cancel_requested() {
  if (is_cancel_requested()) throw CancelledError(QStringLiteral("cancelled"));
}

void track(QThread* Thread) { add(Thread, nullptr, false); }

void adopt(QObject* Owner, QThread* Thread) {
  if (Thread == nullptr) return;
  add(Thread, tie_of(Owner, true), true);
  // Queued to the GUI thread, so the deletion counts from that thread's event loop; connected
  // after the worker's own end step, so it follows it.
  qz::connect(
      Thread, &QThread::finished, Thread,
      [Thread] {
        pass_end();
        Thread->deleteLater();
      },
      QStringLiteral("worker_gone"));
}

void cancel(QObject* Owner) {
  const QObject* Tie = tie_of(Owner, false);
  if (Tie == nullptr) return;
  for (const Entry& E : select([Tie](const Entry& Each) { return Each.Tie == Tie; }, false))
    if (is_running(E)) ask_to_stop(E.Thread);
}

void cancel_worker(QThread* Thread) {
  if (Thread != nullptr && Thread->isRunning()) ask_to_stop(Thread);
}

void cancel_and_join(QObject* Owner) {
  const QObject* Tie = tie_of(Owner, false);
  if (Tie == nullptr) return;
  join_and_delete(select([Tie](const Entry& Each) { return Each.Tie == Tie; }, true));
}

void cancel_and_join(QThread* Thread) {
  if (Thread == nullptr) return;
  if (Thread->isRunning())
    join(Thread);
  else if (Thread->isFinished())
    pass_end();  // its owner may delete it next
}

void release(QThread* Worker) {
  if (Worker == nullptr) return;
  cancel_and_join(Worker);
  if (!Worker->isRunning()) delete Worker;
}

void cancel_and_join(const std::vector<QPointer<QThread>>& Workers) {
  for (const QPointer<QThread>& Worker : Workers)
    if (Worker) Worker->requestInterruption();
  for (const QPointer<QThread>& Worker : Workers)
    if (Worker) cancel_and_join(Worker.data());
}

void cancel_and_join_all() {
  // A worker's end may register another (a finished download runs a check): until none is left.
  for (;;) {
    const std::vector<Entry> Live = select(&is_running, false);
    if (Live.empty()) break;
    for (const Entry& E : Live)
      if (is_running(E)) ask_to_stop(E.Thread);
    for (const Entry& E : Live)
      if (E.Thread) join(E.Thread);
  }
  // The application's own workers that ended with no event loop left to delete them. Those of an
  // owner still alive stay with it.
  join_and_delete(select([](const Entry& E) { return E.IsOwned && E.Tie == nullptr && E.Thread->isFinished(); }, true));
}

int running_count() { return static_cast<int>(select(&is_running, false).size()); }

int running_count(QObject* Owner) {
  const QObject* Tie = tie_of(Owner, false);
  if (Tie == nullptr) return 0;
  return static_cast<int>(select([Tie](const Entry& E) { return E.Tie == Tie && is_running(E); }, false).size());
}

namespace detail {

TaskThread::TaskThread(QString Context, std::function<void()> Work)
    : QThread(nullptr), context_(std::move(Context)), work_(std::move(Work)) {}

void TaskThread::run() {
  guarded(context_, [this] {
    try {
      work_();
    } catch (const CancelledError&) {
      // Asked to stop: the work ends here and its result is dropped.
      mark_cancelled();
    }
  });
  if (isInterruptionRequested()) mark_cancelled();
}

QThread* make_task(QObject* Owner, QObject* Receiver, const QString& Context, std::function<void()> Work,
                   std::function<void()> Deliver) {
  auto* Task = new TaskThread(Context, std::move(Work));
  const QPointer<QThread> Watched(Task);
  if (Receiver != nullptr) {
    // Queued to the receiver: dropped with it, and after a cancel (the worker is then either
    // interrupted or already deleted by its join).
    qz::connect(
        Task, &QThread::finished, Receiver,
        [Watched, Deliver = std::move(Deliver)] {
          const auto* Task = static_cast<const TaskThread*>(Watched.data());
          if (Task == nullptr || Task->was_cancelled()) return;
          Deliver();
        },
        Context, Qt::QueuedConnection);
  }
  adopt(Owner, Task);
  return Task;
}

void start_task(QThread* Task) { Task->start(); }

}  // namespace detail

}  // namespace qz::background
