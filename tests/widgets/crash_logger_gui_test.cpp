/*
 * Raises errors through crash_logger::handle() and guarded(), then checks the message box a user
 * would see and the entry left in the log. The fixture starts each test with no data folder and
 * with the global hook installed. A BoxCloser on the test's stack polls for the modal box, copies
 * its look and wording into Seen and closes it, and read_log() fetches the file for comparison.
 * The closer has to exist before the error is raised, because nothing else answers the box.
 */
#include "core/app_paths.h"
#include "core/qt_connect.h"
#include "core/crash_logger.h"
#include "widgets/crash_logger_widgets.h"
#include "core/db.h"
#include "errors.h"
#include "core/guarded.h"

#include "widgets/event_wait.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <thread>

namespace qz {
namespace {

QZ_DECLARE_ERROR(ButtonFailureError, Error);

// Copy of the last box's properties, kept because the box itself may be gone when the assertions
// run. Count tells a second box from the first one still being remembered.
struct SeenBox {
  int Count = 0;
  QString Title;
  QString Text;
  Qt::TextFormat Format = Qt::AutoText;
  QString Sheet;
};

// Closes every message box that opens while the test runs, remembering the last one.
class BoxCloser {
 public:
  BoxCloser() {
    // The timer fires inside the event loop that the modal box runs. That lets one thread both
    // open a box through handle() and answer it, so handle() can return to the test.
    qz::connect(&Poll, &QTimer::timeout, &Poll, [this] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A null result covers both no modal widget at all and a modal widget that is not a message
      // box; either way the next tick looks again.
      if (Box == nullptr) return;
      ++Seen.Count;
      Seen.Title = Box->windowTitle();
      Seen.Text = Box->text();
      Seen.Format = Box->textFormat();
      Seen.Sheet = Box->styleSheet();
      // Closing comes last, after every property has been copied. It also hides the box, so the
      // next tick does not count it again.
      Box->done(QMessageBox::Ok);
    }, Qt::DirectConnection);
    Poll.start(5);
  }
  SeenBox Seen;

 private:
  QTimer Poll;
};

// A log that cannot be opened reads as empty text, so a missing entry shows up as a failed
// contains() check.
QString read_log() {
  QFile F(crash_logger::LOG_FILE());
  return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

class UnexpectedErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Old log entries would satisfy the contains() checks of a later test, so each test begins
    // without the folder.
    QDir(app_paths::data_dir_path()).removeRecursively();
    crash_logger::install_global_excepthook();
  }
  void TearDown() override { set_unexpected_error_handler({}); }
};

TEST_F(UnexpectedErrorTest, UnhandledErrorIsLoggedAndShownAndTheProgramGoesOn) {
  BoxCloser Closer;
  crash_logger::handle(ButtonFailureError(QStringLiteral("the template list is empty")));
  // No wait is needed here: handle() called on the interface thread returns only after the box was
  // shown and closed.
  EXPECT_EQ(Closer.Seen.Count, 1);
  EXPECT_EQ(Closer.Seen.Title, QStringLiteral("Unexpected Error"));
  EXPECT_EQ(Closer.Seen.Text, QStringLiteral("Something went wrong and has been logged to:\n") +
                                  crash_logger::LOG_FILE() +
                                  QStringLiteral("\n\nYou can email this file for support.\n\nthe template list is empty"));
  EXPECT_TRUE(read_log().contains(
      QStringLiteral("] Unhandled exception\nButtonFailureError: the template list is empty\n\n")));
}

// The box wears the look of every other box of the program.
TEST_F(UnexpectedErrorTest, TheBoxWearsTheThemesLook) {
  QMessageBox Themed;
  prompter::style_message_box(Themed);
  // Without this check two empty sheets would compare equal below and the test would prove
  // nothing.
  ASSERT_FALSE(Themed.styleSheet().isEmpty());
  BoxCloser Closer;
  crash_logger::handle(ButtonFailureError(QStringLiteral("the template list is empty")));
  ASSERT_EQ(Closer.Seen.Count, 1);
  EXPECT_EQ(Closer.Seen.Sheet, Themed.styleSheet());
}

TEST_F(UnexpectedErrorTest, TheErrorsTextIsShownAsWritten) {
  // An error's text may quote a file name or what a user typed.
  BoxCloser Closer;
  crash_logger::handle(ButtonFailureError(QStringLiteral("could not open <b>x</b>.docx")));
  ASSERT_EQ(Closer.Seen.Count, 1);
  EXPECT_TRUE(Closer.Seen.Text.endsWith(QStringLiteral("could not open <b>x</b>.docx"))) << Closer.Seen.Text.toStdString();
  // With Qt::AutoText the tags could be taken for markup and vanish from the box, while text()
  // would still return them; hence the check of the format too.
  EXPECT_EQ(Closer.Seen.Format, Qt::PlainText);
}

TEST_F(UnexpectedErrorTest, ErrorOfAWorkerThreadIsShownOnTheInterfaceThread) {
  BoxCloser Closer;
  std::thread Worker([] {
    guarded(QStringLiteral("import worker"), [] { throw std::runtime_error("section 3 could not be read"); });
  });
  // Joining first means the worker has finished reporting, yet this thread has not run its event
  // loop since, so the count must still be 0.
  Worker.join();
  EXPECT_EQ(Closer.Seen.Count, 0);  // queued to the interface thread, not shown from the worker
  ASSERT_TRUE(test::wait_until([&] { return Closer.Seen.Count == 1; }));
  EXPECT_TRUE(Closer.Seen.Text.endsWith(QStringLiteral("\n\nsection 3 could not be read")));
  EXPECT_TRUE(read_log().contains(QStringLiteral("] import worker\nstd::runtime_error: section 3 could not be read\n")));
}

TEST_F(UnexpectedErrorTest, TheBoxPointsAtTheLogOnlyWhenTheEntryReachedIt) {
  // A file where the logs folder belongs: no entry can be written.
  ASSERT_TRUE(QDir().mkpath(app_paths::data_dir_path()));
  // Opening for writing creates an empty file under the folder's name, so a folder called logs
  // cannot be made there.
  QFile Blocker(QDir(app_paths::data_dir_path()).filePath(QStringLiteral("logs")));
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  BoxCloser Closer;
  guarded(QStringLiteral("button"), [] { throw std::runtime_error("the template list is empty"); });
  ASSERT_TRUE(test::wait_until([&] { return Closer.Seen.Count == 1; }));
  EXPECT_EQ(Closer.Seen.Text, QStringLiteral("Something went wrong, and it could not be written to the log:\n") +
                                  crash_logger::LOG_FILE() +
                                  QStringLiteral("\n\nCheck that the disk has free space and that your account can "
                                                 "write to that folder.\n\nthe template list is empty"));
  // A second error through the other entry point must again say that the log failed.
  crash_logger::handle(ButtonFailureError(QStringLiteral("again")));
  ASSERT_TRUE(test::wait_until([&] { return Closer.Seen.Count == 2; }));
  EXPECT_TRUE(Closer.Seen.Text.startsWith(QStringLiteral("Something went wrong, and it could not be written")));
  QFile::remove(Blocker.fileName());
}

TEST_F(UnexpectedErrorTest, AStoreErrorIsWordedFromItsCodeNotSqlitesText) {
  const QString Db = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("proposals.db"));
  // Swaps the home folder for a tilde: with a home of /home/u, 7 characters, /home/u/data becomes
  // ~/data. This needs a data folder that lies under the home folder.
  const QString Folder = QStringLiteral("~") + app_paths::data_dir_path().mid(QDir::homePath().size());
  BoxCloser Closer;
  // 13 is SQLite's code for a full database or disk, and 8 below is its code for a read-only one.
  guarded(QStringLiteral("button"), [&] { throw db::DbError(QStringLiteral("database or disk is full"), 13, Db); });
  ASSERT_TRUE(test::wait_until([&] { return Closer.Seen.Count == 1; }));
  EXPECT_TRUE(Closer.Seen.Text.endsWith(QStringLiteral("\n\nQuillora cannot use ") + Folder +
                                        QStringLiteral(": the disk is full. Free some space on that disk.")))
      << Closer.Seen.Text.toStdString();
  crash_logger::handle(db::DbError(QStringLiteral("attempt to write a readonly database"), 8, Db));
  ASSERT_TRUE(test::wait_until([&] { return Closer.Seen.Count == 2; }));
  // The box's own wording says "can only be read", so the word "readonly" could come only from
  // SQLite's text.
  EXPECT_FALSE(Closer.Seen.Text.contains(QStringLiteral("readonly"))) << Closer.Seen.Text.toStdString();
  EXPECT_TRUE(Closer.Seen.Text.contains(QStringLiteral(": the database file can only be read, not written.")));
  EXPECT_TRUE(read_log().contains(QStringLiteral("DbError: attempt to write a readonly database")))
      << "the log keeps SQLite's own text";
}

}  // namespace
}  // namespace qz
