#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::test {

// A folder that takes no new file for as long as this lives: its permissions say so, and for an
// account that permissions do not stop (root) it is marked unchangeable as well. is_locked()
// tells whether this machine could make it so; a test skips when it could not.
class LockedFolder {
 public:
  explicit LockedFolder(const QString& Path) : path_(QFile::encodeName(Path)) {
    ::chmod(path_.constData(), 0555);
    if (!takes_a_file()) return;
    is_marked_ = set_unchangeable(true);
  }
  ~LockedFolder() { unlock(); }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool is_locked() const { return !takes_a_file(); }

  void unlock() {
    if (is_marked_) set_unchangeable(false);
    is_marked_ = false;
    ::chmod(path_.constData(), 0755);
  }

 private:
  bool takes_a_file() const {
    const QByteArray Probe = path_ + "/.probe";
    const int Fd = ::open(Probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (Fd < 0) return false;
    ::close(Fd);
    ::unlink(Probe.constData());
    return true;
  }

  bool set_unchangeable(bool IsOn) const {
    const int Fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  bool is_marked_ = false;
};

}  // namespace qz::test
