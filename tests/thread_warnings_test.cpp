// The tests' message handler: a Qt warning that an object was used from a thread it does not
// belong to fails the running test, whichever thread raised it.
#include "support/thread_warnings.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <memory>
#include <thread>

namespace qz {
namespace {

TEST(ThreadWarnings, TellsQtsThreadWarningsFromOtherMessages) {
  struct Case {
    QtMsgType Type;
    const char* Message;
    bool IsThreadWarning;
  };
  const Case Cases[] = {
      {QtWarningMsg,
       "QObject: Cannot create children for a parent that is in a different thread.\n(Parent is "
       "QTextDocument(0x55bd), parent's thread is QThread(0x55be), current thread is QThread(0x55bf)",
       true},
      {QtWarningMsg, "QObject::setParent: Cannot set parent, new parent is in a different thread", true},
      {QtWarningMsg, "QCoreApplication::sendEvent: Cannot send events to objects owned by a different thread.", true},
      {QtWarningMsg, "QBasicTimer::start: Timers cannot be started from another thread", true},
      {QtWarningMsg, "QObject::killTimer: Timers cannot be stopped from another thread", true},
      {QtWarningMsg, "QObject::~QObject: Timers cannot be stopped from another thread", true},
      {QtWarningMsg, "QObject::startTimer: Timers can only be used with threads started with QThread", true},
      {QtWarningMsg, "QObject::startTimer: Timers cannot be started from another thread", true},
      {QtWarningMsg, "QSocketNotifier: Socket notifiers cannot be enabled or disabled from another thread", true},
      {QtWarningMsg, "QSocketNotifier: Can only be used with threads started with QThread", true},
      {QtWarningMsg,
       "QObject::moveToThread: Current thread (0x1) is not the object's thread (0x2).\nCannot move to target "
       "thread (0x3)",
       true},
      {QtWarningMsg, "QPixmap: It is not safe to use pixmaps outside the GUI thread", true},
      {QtCriticalMsg, "QObject: Cannot create children for a parent that is in a different thread.", true},
      // Not about threads.
      {QtWarningMsg, "QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0", false},
      {QtWarningMsg, "QTextCursor::setPosition: Position '12' out of range", false},
      {QtWarningMsg, "QThreadStorage: Thread 0x1 exited after QThreadStorage 2 destroyed", false},
      // Only warnings count: a debug line that quotes one is not a fault.
      {QtDebugMsg, "QObject: Cannot create children for a parent that is in a different thread.", false},
      {QtInfoMsg, "QBasicTimer::start: Timers cannot be started from another thread", false},
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(test::is_thread_warning(Each.Type, QString::fromUtf8(Each.Message)), Each.IsThreadWarning)
        << Each.Message;
  }
}

// A child made on a worker for a parent of this thread, as the print clone's copy once did.
void make_a_child_on_another_thread() {
  QObject Parent;
  std::thread([&Parent] { const std::unique_ptr<QObject> Child(new QObject(&Parent)); }).join();
}

void report_a_child_made_on_another_thread() {
  make_a_child_on_another_thread();
  test::report_thread_warnings();
}

TEST(ThreadWarnings, AWarningFromAnotherThreadFailsTheTestWhenReported) {
  EXPECT_NONFATAL_FAILURE(report_a_child_made_on_another_thread(), "Cannot create children");
}

// Raised on the tests' thread, the warning fails the test at once.
void move_an_object_of_another_thread() {
  QThread Other;
  QObject Moved;
  Moved.moveToThread(&Other);
  // Only the object's own thread may move it.
  Moved.moveToThread(QThread::currentThread());
}

TEST(ThreadWarnings, AWarningOnTheTestsThreadFailsTheTestAtOnce) {
  EXPECT_NONFATAL_FAILURE(move_an_object_of_another_thread(), "is not the object's thread");
}

// The listener reports at the test's end what other threads raised while it ran, naming the thread.
void end_a_test_after_a_warning_from_another_thread() {
  QObject Parent;
  std::thread([&Parent] {
    QThread::currentThread()->setObjectName(QStringLiteral("drafting"));
    const std::unique_ptr<QObject> Child(new QObject(&Parent));
  }).join();
  test::ThreadWarningListener().OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
}

TEST(ThreadWarnings, TheTestsEndReportsWhatOtherThreadsRaised) {
  EXPECT_NONFATAL_FAILURE(end_a_test_after_a_warning_from_another_thread(), "on the thread \"drafting\"");
  test::ThreadWarningListener().OnTestStart(*::testing::UnitTest::GetInstance()->current_test_info());
}

// Other warnings only print.
TEST(ThreadWarnings, OtherWarningsPassAsBefore) {
  qWarning("QTextCursor::setPosition: Position '12' out of range");
  test::report_thread_warnings();
}

}  // namespace
}  // namespace qz
