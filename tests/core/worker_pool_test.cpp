#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qz {
namespace {

using worker_pool::Pool;

// Each task's value comes back through its own future, whatever order the workers finish in,
// made on the workers, never on the caller's thread; what a task throws comes back the same way.
TEST(WorkerPool, ValuesAndFailuresComeBackThroughTheirOwnFutures) {
  const std::thread::id Caller = std::this_thread::get_id();
  std::set<std::thread::id> Threads;
  std::mutex ThreadsLock;
  std::vector<std::future<QString>> Results;
  {
    Pool Workers(3);
    for (int I = 0; I < 40; ++I)
      Results.push_back(Workers.run([I, &Threads, &ThreadsLock] {
        {
          const std::lock_guard Hold(ThreadsLock);
          Threads.insert(std::this_thread::get_id());
        }
        if (I == 7) throw std::runtime_error("seven");
        return QString::number(I * I);
      }));
    for (int I = 0; I < 40; ++I) {
      if (I == 7) {
        EXPECT_THROW(Results[std::size_t(I)].get(), std::runtime_error);
        continue;
      }
      EXPECT_EQ(Results[std::size_t(I)].get(), QString::number(I * I));
    }
    // A future is ready a moment before its worker counts the task as finished.
    Workers.wait_past(39);
    EXPECT_EQ(Workers.finished(), 40u);
  }
  EXPECT_FALSE(Threads.count(Caller));
  EXPECT_GE(Threads.size(), 1u);
  EXPECT_LE(Threads.size(), 3u);
}

// Without workers every task runs at once on the caller's thread.
TEST(WorkerPool, WithoutWorkersATaskRunsOnTheCaller) {
  Pool Workers(0);
  std::thread::id Ran;
  std::future<int> Value = Workers.run([&Ran] {
    Ran = std::this_thread::get_id();
    return 5;
  });
  EXPECT_EQ(Value.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(Value.get(), 5);
  EXPECT_EQ(Ran, std::this_thread::get_id());
}

// The pool's end waits for the task its worker is running: nothing of it runs after.
TEST(WorkerPool, TheEndWaitsForTheRunningTask) {
  std::atomic<bool> IsDone{false};
  std::promise<void> Started, Release;
  std::future<void> ReleaseSeen = Release.get_future();
  std::thread Releaser;
  {
    Pool Workers(1);
    Workers.run([&] {
      Started.set_value();
      ReleaseSeen.wait();
      IsDone = true;
    });
    Started.get_future().wait();
    Releaser = std::thread([&] { Release.set_value(); });
  }
  EXPECT_TRUE(IsDone.load());
  Releaser.join();
}

// wait_past returns once another task has finished since the count it was given.
TEST(WorkerPool, WaitingForTheNextTaskToFinish) {
  Pool Workers(2);
  std::promise<void> Release;
  std::shared_future<void> ReleaseSeen = Release.get_future().share();
  const unsigned long long Before = Workers.finished();
  std::future<int> Value = Workers.run([ReleaseSeen] {
    ReleaseSeen.wait();
    return 1;
  });
  std::thread Releaser([&] { Release.set_value(); });
  Workers.wait_past(Before);
  EXPECT_EQ(Value.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  Releaser.join();
}

}  // namespace
}  // namespace qz
