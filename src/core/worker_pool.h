#pragma once

// A few threads that do plain work for a thread that goes on meanwhile (the PDF import writes
// its pictures on them while it reads on). Each task owns what it works on (it holds nothing of a
// document nor of a QObject), so the tasks share nothing but the queue. Threads start as tasks
// come, up to a few; the pool's end drops the tasks not started and waits for the running ones,
// so no thread outlives it. Without a thread (a machine of one core, or none could be started) a
// task runs at once on the caller's thread. Its value, or what it threw, comes back through its future.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qz::worker_pool {

// The threads a pool starts at most: four, and one fewer than the machine's cores.
unsigned default_threads();

class Pool {
 public:
  explicit Pool(unsigned MaxThreads = default_threads());
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // How many tasks the workers have finished so far; each is counted once its future is ready.
  unsigned long long finished();
  // Waits until the workers have finished more than Count tasks. Only while a task is queued or
  // running: without one it would never return.
  void wait_past(unsigned long long Count);

  // Work's value, made on a worker, or at once on this thread when no worker can be started.
  template <class Fn>
  std::future<std::invoke_result_t<Fn&>> run(Fn&& Work) {
    using Value = std::invoke_result_t<Fn&>;
    auto Task = std::make_shared<std::packaged_task<Value()>>(std::forward<Fn>(Work));
    std::future<Value> Result = Task->get_future();
    if (!queue([Task] { (*Task)(); })) (*Task)();
    return Result;
  }

 private:
  // False, with nothing queued, when no worker could be started.
  bool queue(std::function<void()> Task);
  void work() noexcept;

  unsigned max_threads_ = 0;
  std::mutex lock_;
  std::condition_variable ready_;     // a task was queued, or the pool ends
  std::condition_variable finished_;  // a task was finished
  unsigned long long finished_count_ = 0;
  std::deque<std::function<void()>> tasks_;
  unsigned idle_ = 0;
  bool is_ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qz::worker_pool
