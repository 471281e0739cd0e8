#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/errors.h"
#include "core/guarded.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qz {
namespace {

QZ_DECLARE_ERROR(SampleFailureError, UserError);

QString read_log() {
  QFile F(crash_logger::log_file());
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

class CrashLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(app_paths::data_dir_path()).removeRecursively();
    set_unexpected_error_handler({});
  }
};

TEST_F(CrashLoggerTest, EntryHasTimeContextKindAndBlankLine) {
  log_exception(QStringLiteral("startup"), SampleFailureError(QStringLiteral("disk is full")));
  const QString Log = read_log();
  static const QRegularExpression Shape(
      QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] startup\nSampleFailureError: disk is full\n\n$"));
  EXPECT_TRUE(Shape.match(Log).hasMatch()) << Log.toStdString();
}

TEST_F(CrashLoggerTest, UnwritableFolderCostsOnlyTheEntry) {
  // A file where the data folder should be: nothing can be written, nothing is thrown.
  QFile F(app_paths::data_dir_path());
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.close();
  EXPECT_NO_THROW(log_exception(QStringLiteral("x"), std::runtime_error("boom")));
  QFile::remove(app_paths::data_dir_path());
}

TEST_F(CrashLoggerTest, GuardedLogsReportsAndReturnsNothing) {
  QString SeenContext, SeenText;
  set_unexpected_error_handler([&](const QString& C, const QString& D) {
    SeenContext = C;
    SeenText = D;
  });
  const auto Value = guarded(QStringLiteral("timer"), []() -> int { throw std::out_of_range("index 4"); });
  EXPECT_FALSE(Value.has_value());
  EXPECT_EQ(SeenContext, QStringLiteral("timer"));
  EXPECT_EQ(SeenText, QStringLiteral("index 4"));
  EXPECT_TRUE(read_log().contains(QStringLiteral("] timer\nIndexError: index 4\n")));

  EXPECT_EQ(guarded(QStringLiteral("ok"), [] { return 7; }), std::optional<int>(7));
  EXPECT_TRUE(guarded(QStringLiteral("ok"), [] {}));
  EXPECT_FALSE(guarded(QStringLiteral("odd"), [] { throw 42; }));
  EXPECT_TRUE(read_log().contains(QStringLiteral("] odd\nunknown error\n")));
}

}  // namespace
}  // namespace qz
