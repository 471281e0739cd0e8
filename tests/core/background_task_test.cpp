// Workers off the GUI thread: results handed over on the GUI thread, an owner's end and the
// process's end cancelling and joining them, and every network transfer ending soon after its
// worker was asked to stop, also while it waits on a server that never answers.
#include "core/background_task.h"

#include "core/ai_model_manager.h"
#include "core/crash_logger.h"
#include "core/loopback_http.h"
#include "core/qt_connect.h"
#include "core/secure_http.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>

#include "support/wait.h"
#include "widgets/event_wait.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qz::background {
namespace {

// Runs the event loop until Done holds, so the deliveries the workers post reach the GUI thread.
bool settle(const std::function<bool()>& Done) { return test::wait_until(Done, test::GENEROUS_WAIT_MS); }

// Work that runs until its worker is asked to stop (or, as a safety net, 30 s).
int until_cancelled(std::atomic<bool>& SawCancel) {
  if (!test::poll_until([] { return is_cancel_requested(); }, 30000)) return 0;
  SawCancel = true;
  return 1;
}

TEST(BackgroundTaskTest, HandsTheValueOrTheErrorOverOnTheGuiThreadAfterReturning) {
  struct Case {
    const char* Name;
    bool IsThrowing;
  };
  for (const Case C : {Case{"value", false}, Case{"error", true}}) {
    QObject Owner;
    std::optional<int> Value;
    QString Error;
    QThread* DeliveredOn = nullptr;
    const bool IsThrowing = C.IsThrowing;
    run<int>(
        &Owner, QStringLiteral("test task"),
        [IsThrowing]() -> int {
          if (IsThrowing) throw std::runtime_error("boom");
          return 7;
        },
        [&](int V) {
          Value = V;
          DeliveredOn = QThread::currentThread();
        },
        [&](std::exception_ptr E) {
          DeliveredOn = QThread::currentThread();
          try {
            std::rethrow_exception(E);
          } catch (const std::exception& Failure) {
            Error = QString::fromUtf8(Failure.what());
          }
        });
    EXPECT_EQ(DeliveredOn, nullptr) << C.Name << ": never inside the call";
    ASSERT_TRUE(settle([&] { return DeliveredOn != nullptr; })) << C.Name;
    EXPECT_EQ(DeliveredOn, QCoreApplication::instance()->thread()) << C.Name;
    EXPECT_EQ(Value, IsThrowing ? std::nullopt : std::optional<int>(7)) << C.Name;
    EXPECT_EQ(Error, IsThrowing ? QStringLiteral("boom") : QString()) << C.Name;
    EXPECT_TRUE(settle([&] { return running_count(&Owner) == 0; })) << C.Name;
  }
}

TEST(BackgroundTaskTest, AnOwnerGoingAwayCancelsAndJoinsItsWorkerAndGetsNothing) {
  std::atomic<bool> SawCancel{false};
  std::atomic<bool> IsStarted{false};
  bool IsDelivered = false;
  QPointer<QThread> Worker;
  {
    QObject Owner;
    Worker = run<int>(
        &Owner, QStringLiteral("test task"),
        [&] {
          IsStarted = true;
          return until_cancelled(SawCancel);
        },
        [&](int) { IsDelivered = true; });
    ASSERT_TRUE(settle([&] { return IsStarted.load(); }));
  }  // the owner's end: the worker is cancelled, joined and deleted before this returns
  EXPECT_TRUE(SawCancel.load()) << "the join waited for the work's own end";
  EXPECT_TRUE(Worker.isNull()) << "joined and deleted with its owner";
  EXPECT_EQ(running_count(), 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(IsDelivered);
}

TEST(BackgroundTaskTest, TheLastJoinEndsEveryRegisteredWorker) {
  std::atomic<bool> AppTaskSawCancel{false};
  std::atomic<bool> TrackedSawCancel{false};
  std::atomic<int> Started{0};
  QObject Receiver;
  QThread* AppTask = detail::make_task(nullptr, &Receiver, QStringLiteral("test task"),
                                       [&] {
                                         ++Started;
                                         until_cancelled(AppTaskSawCancel);
                                       },
                                       [] {});
  detail::start_task(AppTask);
  std::unique_ptr<QThread> Tracked(QThread::create([&] {
    ++Started;
    until_cancelled(TrackedSawCancel);
  }));
  track(Tracked.get());
  Tracked->start();
  ASSERT_TRUE(settle([&] { return Started.load() == 2; }));
  EXPECT_EQ(running_count(), 2);
  cancel_and_join_all();
  EXPECT_EQ(running_count(), 0);
  EXPECT_TRUE(AppTaskSawCancel.load());
  EXPECT_TRUE(TrackedSawCancel.load());
  EXPECT_TRUE(Tracked->isFinished());
}

QByteArray crash_log() {
  QFile File(crash_logger::LOG_FILE());
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Work that stops as asked throws CancelledError between its steps: the task ends at once, hands
// nothing over, and no error is logged, whether or not it has an error handler.
TEST(BackgroundTaskTest, AStoppedTaskEndsQuietlyWithNothingHandedOver) {
  for (const bool HasOnError : {false, true}) {
    const QByteArray Before = crash_log();
    std::atomic<bool> IsStarted{false};
    std::atomic<bool> SawStop{false};
    bool IsHandedOver = false;
    {
      QObject Owner;
      std::function<void(std::exception_ptr)> OnError;
      if (HasOnError) OnError = [&](std::exception_ptr) { IsHandedOver = true; };
      run<int>(
          &Owner, QStringLiteral("stopping task"),
          [&] {
            IsStarted = true;
            // Work until the stop, bounded as a safety net.
            SawStop = test::poll_until([] { return is_cancel_requested(); }, 30000);
            throw_if_cancel_requested();
            return 1;
          },
          [&](int) { IsHandedOver = true; }, OnError);
      ASSERT_TRUE(settle([&] { return IsStarted.load(); }));
    }
    EXPECT_TRUE(SawStop.load()) << HasOnError << ": the join waited for the work's own end";
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsHandedOver) << HasOnError;
    EXPECT_EQ(crash_log(), Before) << HasOnError;
  }
  // Off a worker nothing is stopped.
  EXPECT_NO_THROW(throw_if_cancel_requested());
}

// A worker that ignores its stop still holds its join (a running thread is never destroyed), and
// the log names it, so a quit that hangs can be traced to its work.
TEST(BackgroundTaskTest, AJoinThatWaitsLongNamesTheWorkerInTheLog) {
  const QByteArray Before = crash_log();
  std::atomic<bool> IsStarted{false};
  std::atomic<bool> IsDone{false};
  {
    QObject Owner;
    run<int>(
        &Owner, QStringLiteral("deaf task"),
        [&] {
          IsStarted = true;
          // Deaf to the stop: it ends only once the join has named it in the log.
          const QByteArray LogBefore = Before;
          test::poll_until([&LogBefore] { return crash_log().mid(LogBefore.size()).contains("\"deaf task\""); });
          IsDone = true;
          return 1;
        },
        [](int) {});
    ASSERT_TRUE(settle([&] { return IsStarted.load(); }));
  }
  EXPECT_TRUE(IsDone.load()) << "joined before it ended";
  const QByteArray Added = crash_log().mid(Before.size());
  EXPECT_TRUE(Added.contains("The worker \"deaf task\" has not stopped 2 s after it was asked to; waiting for it to end."))
      << Added.toStdString();
}

// ---- transfers ---------------------------------------------------------------------------------

// One transfer against a server that accepts the connection and never answers, with a 30 s
// time-out, run on its own worker; the test asks the worker to stop once the transfer waits.
class CancelledTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.set("no_proxy", "*");
    Env.set("NO_PROXY", "*");
  }
  test::ScopedEnv Env;
  test::SilentPort Silent;
  QString http_url() const { return QString::fromStdString(Silent.base_url()) + QStringLiteral("/x"); }
};

TEST_F(CancelledTransferTest, EndsWhenAskedToStopInsteadOfWaitingOutItsTimeOut) {
  const QString Http = http_url();
  const QString Https = QStringLiteral("https://127.0.0.1:%1/x").arg(Silent.port());
  struct Case {
    const char* Name;
    std::function<QString()> Transfer;  // what the transfer ended with
  };
  const auto opener = [](QString Url) {
    return [Url] {
      try {
        secure_http::urlopen(Url, 30);
        return QStringLiteral("answered");
      } catch (const UrlError& Failure) {
        return Failure.reason();
      }
    };
  };
  const std::vector<Case> Cases{
      {"https opener in the TLS hand-shake", opener(Https)},
      {"http opener waiting for the reply", opener(Http)},
      {"local model server", [Http] {
         const auto Outcome = loopback_http::exchange(Http, 30, QByteArray("{}"), loopback_http::TimeoutScope::EACH_WAIT);
         return Outcome.End == loopback_http::Ending::IO_FAILED ? QStringLiteral("cancelled") : QStringLiteral("other");
       }},
  };
  for (const Case& C : Cases) {
    QString Ending;
    std::unique_ptr<QThread> Worker(QThread::create([&] { Ending = C.Transfer(); }));
    Worker->start();
    EXPECT_FALSE(Worker->wait(300)) << C.Name << ": the transfer waits on the silent server";
    Worker->requestInterruption();
    // Well before the transfer's 30 s time-out, which would end it otherwise.
    const bool IsEnded = Worker->wait(test::GENEROUS_WAIT_MS);
    EXPECT_TRUE(IsEnded) << C.Name;
    if (!IsEnded) Worker->wait();  // never destroyed while it runs
    EXPECT_EQ(Ending, QStringLiteral("cancelled")) << C.Name;
  }
}

TEST_F(CancelledTransferTest, AModelDownloadEndsWhenItsThreadIsAskedToStop) {
  ModelDownloadWorker Worker(QStringLiteral("tiny"), QString::fromStdString(Silent.base_url()));
  QString Message;
  std::atomic<bool> IsFinished{false};
  qz::connect(
      &Worker, &ModelDownloadWorker::Finished, &Worker,
      [&](bool, const QString& Text) {
        Message = Text;
        IsFinished = true;
      },
      Qt::DirectConnection);
  Worker.start();
  EXPECT_FALSE(Worker.wait(300)) << "the pull waits on the silent server";
  Worker.requestInterruption();
  const bool IsEnded = Worker.wait(test::GENEROUS_WAIT_MS);
  EXPECT_TRUE(IsEnded);
  if (!IsEnded) {
    Worker.cancel();
    Worker.wait();
  }
  EXPECT_TRUE(IsFinished.load());
  EXPECT_EQ(Message, QStringLiteral("cancelled"));
}

}  // namespace
}  // namespace qz::background
