/*
 * Runs temp_work_folder against a real directory with real processes, file modes and locks. A
 * WorkFolder is made in the fixture's own folder, looked at from outside while its holder lives,
 * and looked for again once the holder is gone. The sweep for leftovers is then given a folder
 * full of near misses, and both its returned list and what is left on disk are checked. The
 * process numbers put into the folder names come from children the tests start themselves, so
 * whether a maker still runs is known and not assumed.
 */
#include "core/temp_work_folder.h"

#include "errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {

using temp_work_folder::WorkFolder;

class TempWorkFolderTest : public test::TempDirTest {
 protected:
  // The number of a process that has ended (and been reaped): no process runs under it.
  static qint64 ended_pid() {
    QProcess Done;
    Done.start(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(Done.waitForStarted(30000));
    // Read between start and finish: QProcess gives 0 as the number once the child has ended, and
    // no folder name could be built from that.
    const qint64 Pid = Done.processId();
    EXPECT_TRUE(Done.waitForFinished(30000));
    return Pid;
  }
  QString at(const QString& Name) const { return QDir(path()).filePath(Name); }
  // The file inside makes the folder non-empty, so a plain rmdir would not remove it. A failed
  // ASSERT here leaves only this helper; the test that called it goes on.
  void make_folder_with_a_copy(const QString& Name) const {
    ASSERT_TRUE(QDir().mkpath(at(Name)));
    QFile Copy(QDir(at(Name)).filePath(QStringLiteral("call.doc")));
    ASSERT_TRUE(Copy.open(QIODevice::WriteOnly));
    Copy.write("a copy of a user's document");
  }
};

TEST_F(TempWorkFolderTest, AWorkFolderIsPrivateNamesItsMakerAndGoesWithItsHolder) {
  QString Made;
  {
    // The last argument puts the folder under the fixture's path, not in the system's temporary
    // place, so the sweep below sees nothing but this test's folders.
    const auto Folder = WorkFolder::make(temp_work_folder::DOC_CONVERSION_PREFIX, QString(), path());
    Made = Folder->path();
    // For process 4321 a name such as qz_doc_4321-Ab12Cd matches. The anchored pattern refuses
    // anything before or after it, a seventh character included.
    const QString Expected = QStringLiteral("qz_doc_") + QString::number(QCoreApplication::applicationPid()) +
                             QStringLiteral("-[A-Za-z0-9]{6}");
    const QRegularExpression Name(QRegularExpression::anchoredPattern(Expected));
    EXPECT_TRUE(Name.match(QFileInfo(Made).fileName()).hasMatch()) << Made.toStdString();
    struct stat Info {};
    ASSERT_EQ(::stat(QFile::encodeName(Made).constData(), &Info), 0);
    // The mask drops the file type bits that st_mode also carries; what is left must be access for
    // the owner and nobody else.
    EXPECT_EQ(Info.st_mode & 0777, 0700u);
    QFile Inside(Folder->filePath(QStringLiteral("call.doc")));
    ASSERT_TRUE(Inside.open(QIODevice::WriteOnly));
    // Closed but left in place, so the holder has to delete a folder with content when the scope
    // ends.
    Inside.close();
    // A start of another copy meanwhile leaves it to this one.
    EXPECT_EQ(temp_work_folder::remove_leftovers(path()), QStringList());
    EXPECT_TRUE(QFileInfo(Made).isDir());
  }
  EXPECT_FALSE(QFileInfo::exists(Made)) << "the holder took it along";
}

TEST_F(TempWorkFolderTest, AFolderThatCannotBeMadeSaysWhereAndWhatToDo) {
  const QString Missing = at(QStringLiteral("gone"));
  try {
    // The parent folder was never created, which gives a dependable ENOENT even for the superuser,
    // whom a permission test would not stop.
    WorkFolder::make(temp_work_folder::DOC_CONVERSION_PREFIX, QStringLiteral("Then try the import again."), Missing);
    ADD_FAILURE() << "no error";
  } catch (const OsError& E) {
    EXPECT_EQ(E.error_number(), ENOENT);
    // The system's own reason stands between this start and the end checked below. Its words are
    // not compared, since they depend on the system.
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("Could not create a working folder in ") + shown_path(Missing) +
                                       QStringLiteral(": ")))
        << E.message().toStdString();
    EXPECT_TRUE(E.message().endsWith(QStringLiteral(" Then try the import again."))) << E.message().toStdString();
  }
}

// Only what a run of this program left and nothing still uses goes: a folder in use by a copy
// that runs (still before its lock, or one the system shows under another number) stays, and so
// does everything the program did not make: other names, links, files, another account's folder.
TEST_F(TempWorkFolderTest, TheNextStartRemovesOnlyWhatAnEndedRunLeft) {
  const QString Ended = QString::number(ended_pid());
  // Guards the cases below: with 0 in their names they would no longer speak of a run that has
  // ended.
  ASSERT_NE(Ended, QStringLiteral("0"));
  QProcess Running;
  // Sleeps far longer than the sweep takes, so its number belongs to a live process while the
  // leftovers are judged.
  Running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(Running.waitForStarted(30000));
  const QString Alive = QString::number(Running.processId());
  QTemporaryDir Elsewhere;
  const QString Outside = QDir(Elsewhere.path()).filePath(QStringLiteral("keep.txt"));
  // Kept outside the case's lambda because a flock lasts as long as its open descriptor. It stays
  // -1 if the open fails, so the close after the sweep can tell.
  int HeldFd = -1;

  struct Case {
    const char* What;
    QString Name;
    std::function<void(const QString& Path)> Make;
    bool IsRemoved;
  };
  // Cases get a full path while the helper wants a bare name that it joins to the test folder
  // itself, so the path is cut back to its last part.
  const auto folder = [this](const QString& Path) { make_folder_with_a_copy(QFileInfo(Path).fileName()); };
  const Case Cases[] = {
      {"a conversion's folder of an ended run", QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Ab12Cd"), folder,
       true},
      {"a funder page's folder of an ended run", QStringLiteral("qz_fund_") + Ended + QStringLiteral("-xY34zZ"), folder,
       true},
      {"a running copy's folder before its lock", QStringLiteral("qz_doc_") + Alive + QStringLiteral("-Qw12Er"), folder,
       false},
      {"a folder locked by a process under another number",
       QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Lk12Lk"),
       [&](const QString& Path) {
         folder(Path);
         // The name carries an ended process, so the lock alone shows that the folder is in use. A
         // flock belongs to the open description, so it also conflicts with a second open of the
         // folder in this same process.
         HeldFd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         ASSERT_GE(HeldFd, 0);
         ASSERT_EQ(::flock(HeldFd, LOCK_EX | LOCK_NB), 0);
       },
       false},
      {"another program's prefix", QStringLiteral("qz_docs_") + Ended + QStringLiteral("-Ab12Cd"), folder, false},
      {"a name with no maker", QStringLiteral("qz_doc_notes"), folder, false},
      {"an earlier version's name", QStringLiteral("qz_doc_Ab12Cd"), folder, false},
      {"a short unique part", QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Ab12"), folder, false},
      {"a link named as ours", QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Ln12Ln"),
       [&](const QString& Path) {
         QFile Kept(Outside);
         ASSERT_TRUE(Kept.open(QIODevice::WriteOnly));
         // The link leads to a folder with a file in it; a sweep that followed it would delete
         // keep.txt outside the swept folder.
         ASSERT_TRUE(QFile::link(Elsewhere.path(), Path));
       },
       false},
      {"a file named as ours", QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Fi12Le"),
       [](const QString& Path) {
         QFile File(Path);
         ASSERT_TRUE(File.open(QIODevice::WriteOnly));
       },
       false},
  };
  QStringList Expected;
  for (const Case& C : Cases) {
    C.Make(at(C.Name));
    if (C.IsRemoved) Expected << at(C.Name);
  }
  // The superuser can give a folder to another account; others cannot make one.
  const QString Foreign = at(QStringLiteral("qz_doc_") + Ended + QStringLiteral("-Ot12Hr"));
  const bool HasForeign = ::geteuid() == 0;
  if (HasForeign) {
    make_folder_with_a_copy(QFileInfo(Foreign).fileName());
    ASSERT_EQ(::chown(QFile::encodeName(Foreign).constData(), 65534, 65534), 0);
  }

  // Runs while the lock is held and the sleeping child lives; releasing either one earlier would
  // turn its case into an ordinary leftover.
  const QStringList Removed = temp_work_folder::remove_leftovers(path());
  if (HeldFd >= 0) ::close(HeldFd);
  Running.kill();
  Running.waitForFinished(30000);

  // Folder order is no part of the check, so both lists are sorted before they are compared.
  QStringList SortedRemoved = Removed;
  SortedRemoved.sort();
  Expected.sort();
  EXPECT_EQ(SortedRemoved, Expected);
  for (const Case& C : Cases) {
    // exists() follows links and answers for the target, so isSymLink() is asked too: a link that
    // is still there counts even if its target is gone.
    EXPECT_EQ(QFileInfo::exists(at(C.Name)) || QFileInfo(at(C.Name)).isSymLink(), !C.IsRemoved) << C.What;
  }
  EXPECT_TRUE(QFileInfo::exists(Outside)) << "what a link points at is never touched";
  if (HasForeign) {
    EXPECT_TRUE(QFileInfo(Foreign).isDir()) << "another account's folder stays";
  }
}

}  // namespace
}  // namespace qz
