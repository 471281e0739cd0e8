/*
 * Checks the sentence that os_failure_message builds from an action, a path, an errno value and an
 * optional next step. The table passes the error numbers in directly, so no disk has to be full or
 * read-only.
 */
#include "errors.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>

namespace qz {
namespace {

TEST(OsFailureMessageTest, SaysWhatWhereWhyAndWhatToDo) {
  const QString Home = QDir::homePath();
  struct Case {
    const char* Name;
    QString Path;
    int Errno;
    QString Afterwards;
    QString Expected;
  };
  // The parts come in a fixed order: action, path, system reason, advice for that errno, then the
  // caller's own sentence. The home folder is shortened only as a whole path part: with /home/ann
  // as home, /home/ann2/x stays as it is and does not become ~2/x. An errno of 0 drops the colon,
  // the reason and the advice together.
  const Case Cases[] = {
      {"no permission, home shown as ~", Home + QStringLiteral("/Quillora_Data/backups"), EACCES, QString(),
       QStringLiteral("Could not create the folder ~/Quillora_Data/backups: Permission denied. Give your account "
                      "permission to write there.")},
      {"a file in the way, then the caller's next step", Home + QStringLiteral("/Quillora_Data"), EEXIST,
       QStringLiteral("Then start Quillora again."),
       QStringLiteral("Could not create the folder ~/Quillora_Data: File exists. A file is in the way: move or rename "
                      "it. Then start Quillora again.")},
      {"disk full", QStringLiteral("/media/usb/proposals.db"), ENOSPC, QString(),
       QStringLiteral("Could not create the folder /media/usb/proposals.db: No space left on device. Free some space "
                      "on the disk.")},
      {"a folder that merely starts like the home", Home + QStringLiteral("2/x"), EROFS, QString(),
       QStringLiteral("Could not create the folder ") + Home +
           QStringLiteral("2/x: Read-only file system. That disk is read-only: make it writable or use another "
                          "disk.")},
      {"no system reason", Home + QStringLiteral("/a.db"), 0, QStringLiteral("Nothing was lost."),
       QStringLiteral("Could not create the folder ~/a.db. Nothing was lost.")},
  };
  for (const Case& C : Cases) {
    const QString Message = os_failure_message(QStringLiteral("Could not create the folder"), C.Path, C.Errno, C.Afterwards);
    EXPECT_EQ(Message, C.Expected) << C.Name;
    // The number's label must not reach the user; the reason is given in words.
    EXPECT_FALSE(Message.contains(QStringLiteral("Errno"))) << C.Name;
  }
}

}  // namespace
}  // namespace qz
