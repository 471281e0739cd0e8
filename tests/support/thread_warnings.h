#pragma once

// Qt's warnings that an object was used from a thread it does not belong to fail the test that
// was running: such a fault prints one line and carries on, and would otherwise pass unseen (a
// frame made on a worker for a document of the interface thread has no parent, and leaks).
//
// The test main installs the message handler, which passes every message on to the handler that
// was there before and records the thread warnings among them. One raised on the thread that runs
// the tests fails the running test at once; one raised on another thread is reported from the
// tests' thread when the running test ends (gtest attributes failures to a test only safely from
// there), or when a test calls report_thread_warnings(). One raised outside the test program's run
// (the application's deletion after the last test) fails the whole run.

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace qz::test {

// Whether Qt's message is one of its thread warnings: an object made for, moved from or used by a
// thread it does not belong to, or a timer, socket notifier or pixmap used where it must not be.
bool is_thread_warning(QtMsgType Type, const QString& Message);

// Installs the handler; called once by the test main, on the thread that runs the tests.
void install_thread_warning_handler();

// Fails the running test once for every thread warning recorded since the last report, naming
// the thread that raised it. Called on the tests' thread.
void report_thread_warnings();

// Prints the thread warnings recorded outside the test program's run (before its start, after its
// end: the application's deletion) and not reported yet, and returns how many there were; the
// test main fails the run when there are any.
int report_thread_warnings_after_the_tests();

// Reports, at each test's end, the thread warnings other threads raised while it ran.
class ThreadWarningListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest& Tests) override;
  void OnTestProgramEnd(const ::testing::UnitTest& Tests) override;
  void OnTestStart(const ::testing::TestInfo& Test) override;
  void OnTestEnd(const ::testing::TestInfo& Test) override;
};

}  // namespace qz::test
