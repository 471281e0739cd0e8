#pragma once

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace qz::test {

// A folder and what it holds directly made read-only for as long as this lives, the way a user
// or a disk makes them so (what its subfolders hold keeps its modes):
// - Permissions: the folder and its subfolders 0555 and its files 0444, as `chmod a-w Folder
//   Folder/*` leaves them. An
//   account that permissions do not stop (root, as the tests run) has that override taken away
//   on this thread, and on the threads it starts while this lives, so the system refuses it as
//   it refuses a user: a new file fails with EACCES and the database opens only for reading.
// - Unchangeable: the same entries marked unchangeable as well, as on a disk remounted
//   read-only: every change and every new file there fails with EPERM. Only an account allowed
//   to mark files can.
// Only what is in the folder when it is locked is locked. is_locked() tells whether this machine
// could make it so; a test skips when it could not. unlock() puts back every mode it changed.
class LockedFolder {
 public:
  enum class Kind { Permissions, Unchangeable };

  explicit LockedFolder(const QString& Path, Kind How = Kind::Permissions) : path_(QFile::encodeName(Path)) {
    lock_tree(Path);
    if (How == Kind::Permissions) {
      is_override_dropped_ = set_permission_override(false);
    } else if (takes_a_file()) {
      for (const auto& [Entry, Mode] : modes_) {
        if (set_unchangeable(Entry, true)) marked_.push_back(Entry);
      }
    }
  }
  ~LockedFolder() { unlock(); }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool is_locked() const { return !takes_a_file(); }

  void unlock() {
    if (is_override_dropped_) set_permission_override(true);
    is_override_dropped_ = false;
    for (const QByteArray& Entry : marked_) set_unchangeable(Entry, false);
    marked_.clear();
    // The folder last: its own mode never stops its owner's chmod.
    for (auto It = modes_.rbegin(); It != modes_.rend(); ++It) ::chmod(It->first.constData(), It->second);
    modes_.clear();
  }

 private:
  // The folder before what it holds, so unlock() can run the list backwards.
  void lock_tree(const QString& Path) {
    remember_and_lock(QFile::encodeName(Path), true);
    QDirIterator It(Path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (It.hasNext()) {
      const QFileInfo Entry(It.next());
      if (Entry.isSymLink()) continue;
      remember_and_lock(QFile::encodeName(Entry.filePath()), Entry.isDir());
    }
  }

  void remember_and_lock(const QByteArray& Entry, bool IsFolder) {
    struct stat Info {};
    if (::lstat(Entry.constData(), &Info) != 0) return;
    modes_.emplace_back(Entry, Info.st_mode & 07777);
    ::chmod(Entry.constData(), IsFolder ? 0555 : 0444);
  }

  bool takes_a_file() const {
    const QByteArray Probe = path_ + "/.probe";
    const int Fd = ::open(Probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (Fd < 0) return false;
    ::close(Fd);
    ::unlink(Probe.constData());
    return true;
  }

  // The calling thread's override of file permissions (CAP_DAC_OVERRIDE) on or off; false when
  // it has none to change. Capabilities belong to each thread, so the raw call changes this
  // thread's alone.
  static bool set_permission_override(bool IsOn) {
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Data[2] = {};
    if (::syscall(SYS_capget, &Header, Data) != 0) return false;
    constexpr unsigned BIT = 1u << CAP_DAC_OVERRIDE;
    if ((Data[0].permitted & BIT) == 0) return false;
    Data[0].effective = IsOn ? (Data[0].effective | BIT) : (Data[0].effective & ~BIT);
    return ::syscall(SYS_capset, &Header, Data) == 0;
  }

  static bool set_unchangeable(const QByteArray& Entry, bool IsOn) {
    const int Fd = ::open(Entry.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) return false;
    int Flags = 0;
    bool IsDone = ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
    if (IsDone) {
      Flags = IsOn ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
      IsDone = ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
    }
    ::close(Fd);
    return IsDone;
  }

  QByteArray path_;
  // Each entry locked, with the mode it had, in the order locked.
  std::vector<std::pair<QByteArray, mode_t>> modes_;
  std::vector<QByteArray> marked_;
  bool is_override_dropped_ = false;
};

}  // namespace qz::test
