#include "core/qt_connect.h"

#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStringListModel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace qz {
namespace {

// Derives from std::exception alone, so nothing but the base class describes it.
struct PlainFailure : std::exception {
  const char* what() const noexcept override { return "the plain failure"; }
};

QString read_log() {
  QFile F(crash_logger::LOG_FILE());
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

struct Report {
  QString Context;
  QString Description;
};

// A receiver whose member functions serve as slots (no moc needed for the function-pointer form).
class Receiver : public QObject {
 public:
  std::vector<QString> Names;
  void on_name(const QString& Name) {
    Names.push_back(Name);
    if (Name == QLatin1String("bad")) throw UserError(QStringLiteral("The name is not allowed."));
  }
  int Calls = 0;
  void on_anything() { ++Calls; }
};

class QtConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(app_paths::data_dir_path()).removeRecursively();
    set_unexpected_error_handler([this](const QString& Context, const QString& Description) {
      Reports.push_back({Context, Description});
    });
  }
  void TearDown() override { set_unexpected_error_handler({}); }

  // Runs the event loop until the events posted so far and one posted after them are handled:
  // the last one quitting the loop proves that the loop went on past the ones before.
  static bool run_posted_events() {
    QEventLoop Loop;
    bool IsNextEventHandled = false;
    QTimer::singleShot(0, &Loop, [&] {
      guarded(QStringLiteral("test"), [&] {
        IsNextEventHandled = true;
        Loop.quit();
      });
    });
    QTimer::singleShot(5000, &Loop, [&] { guarded(QStringLiteral("test"), [&] { Loop.quit(); }); });
    Loop.exec();
    return IsNextEventHandled;
  }

  std::vector<Report> Reports;
};

TEST_F(QtConnectTest, QueuedSlotThatThrowsIsLoggedReportedAndTheLoopGoesOn) {
  struct Case {
    const char* Name;
    std::function<void()> Throw;
    QString LoggedTrace;
    QString Reported;
  };
  const std::vector<Case> Cases = {
      {"user error", [] { throw UserError(QStringLiteral("The proposal could not be saved.")); },
       QStringLiteral("UserError: The proposal could not be saved.\n"), QStringLiteral("The proposal could not be saved.")},
      {"plain std::exception", [] { throw PlainFailure(); }, QStringLiteral("std::exception: the plain failure\n"),
       QStringLiteral("the plain failure")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reports.clear();
    QDir(app_paths::data_dir_path()).removeRecursively();
    QObject Sender;
    QObject Context;
    QString Seen;
    qz::connect(
        &Sender, &QObject::objectNameChanged, &Context,
        [&](const QString& Name) {
          Seen = Name;
          C.Throw();
        },
        QStringLiteral("renaming"), Qt::QueuedConnection);
    Sender.setObjectName(QStringLiteral("first"));
    EXPECT_TRUE(Seen.isEmpty()) << "a queued slot runs from the event loop, not inside the emit";

    EXPECT_TRUE(run_posted_events());
    EXPECT_EQ(Seen, QStringLiteral("first"));
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Context, QStringLiteral("renaming"));
    EXPECT_EQ(Reports[0].Description, C.Reported);
    const QString Log = read_log();
    EXPECT_TRUE(Log.contains(QStringLiteral("] renaming\n") + C.LoggedTrace + QLatin1Char('\n'))) << Log.toStdString();

    // The connection survives its failure: the next emission is delivered as well.
    Sender.setObjectName(QStringLiteral("second"));
    EXPECT_TRUE(run_posted_events());
    EXPECT_EQ(Seen, QStringLiteral("second"));
    EXPECT_EQ(Reports.size(), 2u);
  }
}

TEST_F(QtConnectTest, DirectMemberSlotThatThrowsReturnsToTheEmitter) {
  QObject Sender;
  Receiver To;
  qz::connect(&Sender, &QObject::objectNameChanged, &To, &Receiver::on_name);
  EXPECT_NO_THROW(Sender.setObjectName(QStringLiteral("bad")));
  EXPECT_NO_THROW(Sender.setObjectName(QStringLiteral("good")));
  EXPECT_EQ(To.Names, (std::vector<QString>{QStringLiteral("bad"), QStringLiteral("good")}));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Description, QStringLiteral("The name is not allowed."));
  // Without a name of its own, the entry names the function that made the connection.
  EXPECT_TRUE(Reports[0].Context.contains(QStringLiteral("DirectMemberSlotThatThrowsReturnsToTheEmitter"))) << Reports[0].Context.toStdString();
  EXPECT_TRUE(Reports[0].Context.contains(QStringLiteral("qt_connect_test.cpp:"))) << Reports[0].Context.toStdString();
  EXPECT_TRUE(read_log().contains(Reports[0].Context + QStringLiteral("\nUserError: The name is not allowed.\n")));
}

// dataChanged carries three arguments; slots that take the first one or none get only those.
TEST_F(QtConnectTest, SlotsMayTakeFewerArgumentsThanTheSignal) {
  QStringListModel Model(QStringList{QStringLiteral("a"), QStringLiteral("b")});
  Receiver To;
  int Row = -1;
  int Bare = 0;
  qz::connect(&Model, &QAbstractItemModel::dataChanged, &To, [&](const QModelIndex& TopLeft) { Row = TopLeft.row(); });
  qz::connect(&Model, &QAbstractItemModel::dataChanged, &To, [&] { ++Bare; });
  qz::connect(&Model, &QAbstractItemModel::dataChanged, &To, &Receiver::on_anything);
  Model.setData(Model.index(1, 0), QStringLiteral("c"));
  EXPECT_EQ(Row, 1);
  EXPECT_EQ(Bare, 1);
  EXPECT_EQ(To.Calls, 1);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(QtConnectTest, ConnectionEndsWithItsContextOrWhenDisconnected) {
  QObject Sender;
  int Calls = 0;
  auto Context = std::make_unique<QObject>();
  qz::connect(&Sender, &QObject::objectNameChanged, Context.get(), [&] { ++Calls; });
  QObject Kept;
  const QMetaObject::Connection Handle = qz::connect(&Sender, &QObject::objectNameChanged, &Kept, [&] { Calls += 10; });
  ASSERT_TRUE(Handle);
  Sender.setObjectName(QStringLiteral("one"));
  EXPECT_EQ(Calls, 11);

  Context.reset();
  EXPECT_TRUE(QObject::disconnect(Handle));
  Sender.setObjectName(QStringLiteral("two"));
  EXPECT_EQ(Calls, 11);
}

// As with QObject::connect, the context's thread is where an automatic connection runs the slot.
TEST_F(QtConnectTest, AutomaticConnectionRunsTheSlotOnTheContextsThread) {
  QThread Worker;
  QObject Context;
  Context.moveToThread(&Worker);
  QObject Sender;
  // Written on the worker, read here after its join.
  std::atomic<QThread*> RanOn{nullptr};
  QEventLoop Loop;
  qz::connect(&Sender, &QObject::objectNameChanged, &Context, [&] {
    RanOn = QThread::currentThread();
    QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Started once the connection is made, so the worker sees the slot whole.
  Worker.start();
  Sender.setObjectName(QStringLiteral("across"));
  QTimer::singleShot(5000, &Loop, [&] { guarded(QStringLiteral("test"), [&] { Loop.quit(); }); });
  Loop.exec();
  Worker.quit();
  Worker.wait();
  EXPECT_EQ(RanOn.load(), &Worker);
}

}  // namespace
}  // namespace qz
