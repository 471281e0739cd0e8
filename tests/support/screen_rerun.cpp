/*
 * Runs the current gtest test again in a child process of the same binary, whose offscreen
 * platform reads its screen size from a temporary JSON file. An environment variable marks the
 * child, and is_screen_rerun reads that mark back. ExitCode keeps its initial -1 unless the child
 * ends normally in time, so an early return also counts as a failure, with the reason in Output.
 */
#include "support/screen_rerun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace qz::test {
namespace {

constexpr char RERUN_VARIABLE[] = "QZ_TEST_SCREEN_RERUN";

}  // namespace

bool is_screen_rerun() { return qEnvironmentVariableIsSet(RERUN_VARIABLE); }

ScreenRun rerun_on_screen(int Width, int Height, int TimeoutMs) {
  ScreenRun Run;
  const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (Test == nullptr) {
    Run.Output = QStringLiteral("no test is running");
    return Run;
  }
  // Must outlive the child, which reads its screen from here; the folder is deleted on return.
  QTemporaryDir Folder;
  const QString Config = Folder.filePath(QStringLiteral("screen.json"));
  QFile File(Config);
  const QJsonObject Screen{{QStringLiteral("name"), QStringLiteral("Screen")},
                           {QStringLiteral("x"), 0},
                           {QStringLiteral("y"), 0},
                           {QStringLiteral("width"), Width},
                           {QStringLiteral("height"), Height}};
  if (!Folder.isValid() || !File.open(QIODevice::WriteOnly) ||
      File.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{Screen}}}).toJson()) < 0) {
    Run.Output = QStringLiteral("the screen's settings could not be written to ") + Config;
    return Run;
  }
  // Flushes the buffered JSON to disk before the child opens it.
  File.close();

  QProcess Child;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  // Only the variable's presence is tested, not its value.
  Environment.insert(QString::fromLatin1(RERUN_VARIABLE), QStringLiteral("1"));
  Child.setProcessEnvironment(Environment);
  Child.setProcessChannelMode(QProcess::MergedChannels);
  // The -platform argument takes precedence over QT_QPA_PLATFORM, which the child inherits.
  Child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + QString::fromUtf8(Test->test_suite_name()) + QLatin1Char('.') +
                   QString::fromUtf8(Test->name()),
               QStringLiteral("-platform"), QStringLiteral("offscreen:configfile=") + Config});
  const bool IsDone = Child.waitForStarted(TimeoutMs) && Child.waitForFinished(TimeoutMs);
  if (!IsDone) {
    Child.kill();
    Child.waitForFinished(TimeoutMs);
  }
  Run.Output = QString::fromUtf8(Child.readAll());
  // After a crash exitCode() means nothing, so -1 stays.
  if (IsDone && Child.exitStatus() == QProcess::NormalExit) Run.ExitCode = Child.exitCode();
  return Run;
}

}  // namespace qz::test
