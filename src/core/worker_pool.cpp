#include "core/worker_pool.h"

#include "core/crash_logger.h"
#include "core/guarded.h"

#include <QString>

#include <algorithm>
#include <system_error>

namespace qz::worker_pool {

unsigned default_threads() {
  const unsigned Cores = std::thread::hardware_concurrency();
  return std::min(4U, Cores > 1 ? Cores - 1 : 0U);
}

Pool::Pool(unsigned MaxThreads) : max_threads_(MaxThreads) {}

Pool::~Pool() {
  std::deque<std::function<void()>> Dropped;
  {
    const std::lock_guard Hold(lock_);
    is_ending_ = true;
    Dropped.swap(tasks_);
  }
  ready_.notify_all();
  for (std::thread& Thread : threads_)
    if (Thread.joinable()) Thread.join();
  // Dropped here, after the workers: a task's future then tells its waiter it was never run.
}

bool Pool::queue(std::function<void()> Task) {
  std::unique_lock Hold(lock_);
  if (max_threads_ == 0 || is_ending_) return false;
  tasks_.push_back(std::move(Task));
  // Each task waiting beyond the idle workers gets a worker of its own, up to the limit.
  if (tasks_.size() > idle_ && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error& E) {
      // Fewer workers only make the pictures slower: the task still runs, on one or on the caller.
      log_exception(QStringLiteral("starting a worker thread"), E);
      if (threads_.empty()) {
        tasks_.pop_back();
        max_threads_ = 0;
        return false;
      }
    }
  }
  Hold.unlock();
  ready_.notify_one();
  return true;
}

unsigned long long Pool::finished() {
  const std::lock_guard Hold(lock_);
  return finished_count_;
}

void Pool::wait_past(unsigned long long Count) {
  std::unique_lock Hold(lock_);
  finished_.wait(Hold, [&] { return finished_count_ > Count; });
}

void Pool::work() noexcept {
  guarded(QStringLiteral("a worker thread"), [this] {
    std::unique_lock Hold(lock_);
    for (;;) {
      ++idle_;
      ready_.wait(Hold, [this] { return is_ending_ || !tasks_.empty(); });
      --idle_;
      if (is_ending_) return;
      std::function<void()> Task = std::move(tasks_.front());
      tasks_.pop_front();
      Hold.unlock();
      // A packaged task keeps what it throws for its future.
      Task();
      Task = nullptr;
      Hold.lock();
      ++finished_count_;
      finished_.notify_all();
    }
  });
}

}  // namespace qz::worker_pool
