#include "support/test_paths.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace qz {
namespace {

// The thread-sanitizer build starts children as plain forks (tools/sanitizers): a thread that
// started children, while other threads came and went, is still checked afterwards, and the
// runtime neither crashed nor stopped on its own check meanwhile.
TEST(SanitizerChildStartTest, ThreadThatStartedChildrenIsStillChecked) {
#ifndef __SANITIZE_THREAD__
  GTEST_SKIP() << "only the thread-sanitizer build checks threads";
#else
  QProcess Probe;
  Probe.start(QString::fromUtf8(test::stand_in_bin_dir()) + QStringLiteral("/qz_child_start_race_probe"), {});
  ASSERT_TRUE(Probe.waitForFinished(test::GENEROUS_WAIT_MS * 3));
  const QString Errors = QString::fromUtf8(Probe.readAllStandardError());
  const std::string Shown = Errors.toStdString();
  EXPECT_FALSE(Errors.contains(QStringLiteral("CHECK failed"))) << Shown;
  EXPECT_FALSE(Errors.contains(QStringLiteral("DEADLYSIGNAL"))) << Shown;
  ASSERT_EQ(Probe.exitStatus(), QProcess::NormalExit) << Shown;
  EXPECT_NE(Probe.exitCode(), 2) << "a child or the racing thread did not run";
  EXPECT_TRUE(Errors.contains(QStringLiteral("WARNING: ThreadSanitizer: data race"))) << Shown;
  EXPECT_TRUE(Errors.contains(QStringLiteral("write_shared_unordered"))) << Shown;
  EXPECT_NE(Probe.exitCode(), 0) << Shown;
#endif
}

}  // namespace
}  // namespace qz
