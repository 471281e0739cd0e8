#include "core/app_paths.h"
#include "core/crash_logger.h"

#include "core/crash_logger.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qz::app_paths {
namespace {

std::atomic<bool> MigrationChecked{false};
std::optional<QString> MigratedFrom;
std::mutex MigratedFromMutex;
// The former folder this process keeps using because its move failed; its own mutex, since
// data_dir_path() is asked while the move holds the other one.
std::optional<QString> KeptFormer;
std::mutex KeptFormerMutex;
std::atomic<RenameFunction> RenameOverride{nullptr};

constexpr mode_t OWNER_ONLY_FOLDER = 0700;
constexpr mode_t GROUP_AND_OTHER = 077;

bool exists_at(const QString& Path) {
  struct stat St {};
  return ::lstat(QFile::encodeName(Path).constData(), &St) == 0;
}

void make_folder(const QString& Path) {
  const QFileInfo Info(Path);
  if (Info.isDir()) return;
  if (Info.exists()) {
    throw OsError(os_failure_message(QStringLiteral("Could not create the folder"), Path, EEXIST), EEXIST);
  }
  std::error_code Error;
  const std::filesystem::path Native = QFile::encodeName(Path).toStdString();
  // The missing parents first, as the system makes them; the folder itself is owner-only.
  if (Native.has_parent_path()) std::filesystem::create_directories(Native.parent_path(), Error);
  if (!Error && ::mkdir(Native.c_str(), OWNER_ONLY_FOLDER) != 0 && errno != EEXIST) {
    Error = std::error_code(errno, std::generic_category());
  }
  if (!Error && !QFileInfo(Path).isDir()) Error = std::error_code(EEXIST, std::generic_category());
  if (Error) {
    const int Err = Error.value() != 0 ? Error.value() : EACCES;
    throw OsError(os_failure_message(QStringLiteral("Could not create the folder"), Path, Err), Err);
  }
}

// The account database's home folder for the effective user; empty when it has none.
QString account_home() {
  long Size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (Size <= 0) Size = 16384;
  std::vector<char> Buffer(static_cast<size_t>(Size));
  struct passwd Entry {};
  struct passwd* Found = nullptr;
  if (::getpwuid_r(::geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) != 0 || Found == nullptr ||
      Found->pw_dir == nullptr) {
    return {};
  }
  return QFile::decodeName(Found->pw_dir);
}

bool is_data_dir_name(const QString& Name) {
  return Name == QLatin1String(DATA_DIR_NAME) || LEGACY_DATA_DIR_NAMES().contains(Name);
}

}  // namespace

QString home_dir() {
  const QByteArray FromEnvironment = qgetenv("HOME");
  if (!FromEnvironment.isEmpty()) return QDir::cleanPath(QFile::decodeName(FromEnvironment));
  const QString FromAccount = account_home();
  return FromAccount.isEmpty() ? QDir::rootPath() : QDir::cleanPath(FromAccount);
}

QString data_dir_path() {
  {
    std::lock_guard Lock(KeptFormerMutex);
    if (KeptFormer) return *KeptFormer;
  }
  return QDir(home_dir()).filePath(QString::fromLatin1(DATA_DIR_NAME));
}

QStringList legacy_data_dir_paths() {
  QStringList Paths;
  const QDir Home(home_dir());
  for (const QString& Name : LEGACY_DATA_DIR_NAMES()) Paths << Home.filePath(Name);
  return Paths;
}

std::optional<QString> migrate_legacy_data_dir() {
  // The flag is set before any test so the first outcome, a failure included, holds
  // for the rest of the process.
  if (MigrationChecked.exchange(true)) {
    std::lock_guard Lock(MigratedFromMutex);
    return MigratedFrom;
  }
  QString Failure;
  {
    std::lock_guard Lock(MigratedFromMutex);
    const QString Current = data_dir_path();
    if (exists_at(Current)) return std::nullopt;
    for (const QString& Former : legacy_data_dir_paths()) {
      const QFileInfo Info(Former);
      if (!Info.isDir()) continue;
      // A rename, never a copy: half an organisation in each folder is worse than either.
      const RenameFunction Rename = RenameOverride.load();
      if ((Rename != nullptr ? Rename : &std::rename)(QFile::encodeName(Former).constData(),
                                                      QFile::encodeName(Current).constData()) != 0) {
        const int Err = errno != 0 ? errno : EIO;
        {
          std::lock_guard KeepLock(KeptFormerMutex);
          KeptFormer = Former;
        }
        Failure = os_failure_message(QStringLiteral("Could not rename the former data folder"), Former, Err,
                                     QStringLiteral("Quillora keeps using it as it is and tries the rename to ") +
                                         shown_path(Current) + QStringLiteral(" again at the next start.")) +
                  QLatin1Char('\n');
        break;
      }
      MigratedFrom = Former;
      return MigratedFrom;
    }
  }
  // Logged once the move's lock is released: the log lives in the data folder.
  if (!Failure.isEmpty()) log_exception(QStringLiteral("moving the data folder"), Failure);
  return std::nullopt;
}

QString data_dir() {
  migrate_legacy_data_dir();
  const QString Path = data_dir_path();
  make_folder(Path);
  return Path;
}

QString data_subdir(std::initializer_list<QString> Parts) {
  QString Path = data_dir();
  // Level by level, so a file in the way is named itself.
  for (const QString& Part : Parts) {
    Path = QDir(Path).filePath(Part);
    make_folder(Path);
  }
  return Path;
}

QString data_subdir(const QString& Part) { return data_subdir({Part}); }

namespace {

// What refused the data folder: the entry at its path when there is one (a folder that takes no
// file, a file in its place), else the nearest folder above it that exists, together with the
// folder that could not be made in it.
struct Refusal {
  QString Entry;
  QString Missing;
};

Refusal refusal_for(const QString& DataDir) {
  Refusal Found{QDir::cleanPath(DataDir), QString()};
  while (!exists_at(Found.Entry)) {
    const QString Up = QFileInfo(Found.Entry).path();
    if (Up == Found.Entry) break;
    Found.Missing = Found.Entry;
    Found.Entry = Up;
  }
  return Found;
}

QString system_account(const QString& Operation, const QString& Path, int Errno) {
  return Operation + QLatin1Char(' ') + QDir::toNativeSeparators(Path) + QStringLiteral(": ") +
         QString::fromStdString(std::error_code(Errno, std::generic_category()).message()) +
         QStringLiteral(" (errno ") + QString::number(Errno) + QLatin1Char(')');
}

}  // namespace

DataDirCheck check_data_dir() {
  const QString Path = data_dir_path();
  const QString Afterwards = QStringLiteral("Then start Quillora again.");
  // The data folder itself refused: it takes no file, or something else is in its place.
  const auto refused_itself = [&](int Errno, const QString& Operation, const QString& Target) {
    return DataDirCheck{false,
                        os_failure_message(QStringLiteral("Quillora cannot keep its files in the folder"), Path, Errno,
                                           Afterwards),
                        Errno, Path, system_account(Operation, Target, Errno)};
  };
  const auto not_made = [&](int Errno) {
    const Refusal Found = refusal_for(Path);
    if (Found.Missing.isEmpty()) return refused_itself(Errno, QStringLiteral("Creating the folder"), Path);
    // The data folder does not exist yet: the folder it would be made in is the one to name.
    const bool IsHome = Found.Entry == QDir::cleanPath(home_dir());
    const QString WhatFailed = QStringLiteral("Quillora cannot create its data folder ") + shown_path(Path) +
                               (IsHome ? QStringLiteral(" in your home folder") : QStringLiteral(" in the folder"));
    return DataDirCheck{false, os_failure_message(WhatFailed, Found.Entry, Errno, Afterwards), Errno, Found.Entry,
                        system_account(QStringLiteral("Creating the folder"), Found.Missing, Errno)};
  };
  try {
    data_dir();
  } catch (const OsError& E) {
    return not_made(E.error_number() != 0 ? E.error_number() : EACCES);
  } catch (...) {
    log_current_exception(QStringLiteral("app_paths: check_data_dir"));
    return not_made(EIO);
  }
  // Only a real write tells: permissions, a read-only mount and a full disk all end here.
  const QString ProbePath = QDir(Path).filePath(QStringLiteral(".write-check-") + QString::number(::getpid()));
  const QByteArray Probe = QFile::encodeName(ProbePath);
  const QString Writing = QStringLiteral("Writing the test file");
  const int Fd = ::open(Probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Fd < 0) return refused_itself(errno, Writing, ProbePath);
  const bool IsWritten = ::write(Fd, "x", 1) == 1;
  const int WriteErrno = errno;
  const bool IsClosed = ::close(Fd) == 0;
  const int CloseErrno = errno;
  ::unlink(Probe.constData());
  if (!IsWritten) return refused_itself(WriteErrno != 0 ? WriteErrno : EIO, Writing, ProbePath);
  if (!IsClosed) return refused_itself(CloseErrno != 0 ? CloseErrno : EIO, Writing, ProbePath);
  return {};
}

bool is_inside_data_dir(const QString& Path) {
  const QString Clean = QDir::cleanPath(QDir::fromNativeSeparators(Path));
  return Clean.startsWith(data_dir_path() + QLatin1Char('/'));
}

QString resolve_stored_path(const QString& Path) {
  const QString Clean = QDir::cleanPath(QDir::fromNativeSeparators(Path));
  if (Path.isEmpty() || QDir::isRelativePath(Clean) || is_inside_data_dir(Clean)) return Path;
  const QStringList Parts = Clean.split(QLatin1Char('/'));
  // From the innermost folder out: a data folder holds files, never another data folder, so the
  // innermost folder with such a name is the one the file was kept in.
  for (qsizetype I = Parts.size() - 2; I >= 0; --I) {
    if (!is_data_dir_name(Parts[I])) continue;
    const QString Rebased = QDir(data_dir_path()).filePath(Parts.mid(I + 1).join(QLatin1Char('/')));
    if (QFileInfo::exists(Rebased) || !QFileInfo::exists(Clean)) return Rebased;
    return Path;
  }
  return Path;
}

void reset_legacy_move_decision() {
  std::lock_guard Lock(MigratedFromMutex);
  MigrationChecked = false;
  MigratedFrom.reset();
  std::lock_guard KeepLock(KeptFormerMutex);
  KeptFormer.reset();
}

void set_rename_function(RenameFunction Rename) { RenameOverride.store(Rename); }

namespace {
std::atomic<int> MaskBeforePrivate{-1};
}  // namespace

void keep_new_files_private() {
  const mode_t Before = ::umask(GROUP_AND_OTHER);
  int Unset = -1;
  // Only the first call sees the session's own mask; later ones would see the private one.
  MaskBeforePrivate.compare_exchange_strong(Unset, static_cast<int>(Before));
}

unsigned user_file_creation_mask() {
  const int Before = MaskBeforePrivate.load();
  if (Before >= 0) return static_cast<unsigned>(Before);
  const mode_t Current = ::umask(GROUP_AND_OTHER);
  ::umask(Current);
  return static_cast<unsigned>(Current);
}

namespace {

// Takes group and other rights from Path and, for a folder, from everything below it. Symbolic
// links are neither changed nor followed. The paths that could not be changed go to Failures.
void tighten_entry(const std::string& Path, QStringList& Failures) {
  struct stat St {};
  if (::lstat(Path.c_str(), &St) != 0 || S_ISLNK(St.st_mode)) return;
  if ((St.st_mode & GROUP_AND_OTHER) != 0 && ::chmod(Path.c_str(), St.st_mode & 07700) != 0) {
    Failures << os_failure_message(QStringLiteral("Could not make private"), QFile::decodeName(Path.c_str()), errno);
  }
  if (!S_ISDIR(St.st_mode)) return;
  DIR* Folder = ::opendir(Path.c_str());
  if (Folder == nullptr) return;
  std::vector<std::string> Children;
  while (const dirent* Entry = ::readdir(Folder)) {
    const std::string Name = Entry->d_name;
    if (Name != "." && Name != "..") Children.push_back(Path + '/' + Name);
  }
  ::closedir(Folder);
  for (const std::string& Child : Children) tighten_entry(Child, Failures);
}

}  // namespace

void tighten_data_dir() {
  QStringList Failures;
  try {
    // The folder itself may be a link the user made (to another disk, a synced folder): its
    // target is the data folder. Only the folder's own path is resolved; below it, links are
    // still neither changed nor followed.
    std::string Path = QFile::encodeName(data_dir_path()).toStdString();
    if (char* Resolved = ::realpath(Path.c_str(), nullptr)) {
      Path = Resolved;
      std::free(Resolved);
    }
    tighten_entry(Path, Failures);
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("making the data folder private"), E);
    return;
  }
  if (!Failures.isEmpty()) {
    log_exception(QStringLiteral("making the data folder private"), Failures.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }
}

QString lock_file_path() { return QDir(data_dir_path()).filePath(QStringLiteral("quillora.lock")); }

DataDirLock::DataDirLock() = default;
DataDirLock::DataDirLock(DataDirLock&&) noexcept = default;
DataDirLock& DataDirLock::operator=(DataDirLock&&) noexcept = default;
DataDirLock::~DataDirLock() = default;

bool DataDirLock::is_held() const { return File && File->isLocked(); }

namespace {

// What the lock file says of the copy that holds it, by this program's rule: a lock is this
// computer's when it names this host (or no host) and, when it gives one, this machine's id.
// QLockFile's own test of a stale lock trusts the machine's id alone, so it would take a lock
// that names another computer as this one's and remove it without a word; the program's rule is
// applied before QLockFile's.
struct LockHolder {
  bool IsReadable = false;
  bool IsThisComputer = false;
  QString Host;
};

LockHolder lock_holder_now(const QLockFile& File, const QString& Path) {
  LockHolder Holder;
  qint64 Pid = 0;
  QString App;
  Holder.IsReadable = File.getLockInfo(&Pid, &Holder.Host, &App);
  if (!Holder.IsReadable) {
    Holder.Host.clear();
    return Holder;
  }
  // The lines are the process id, the program, the host name, then (from the lock files of Qt 5.10
  // on) the machine's id.
  QByteArray MachineId;
  QFile Lines(Path);
  if (Lines.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> Parts = Lines.read(4096).split('\n');
    if (Parts.size() > 3) MachineId = Parts[3].trimmed();
  }
  const QByteArray ThisMachine = QSysInfo::machineUniqueId();
  Holder.IsThisComputer = (Holder.Host.isEmpty() || Holder.Host == QSysInfo::machineHostName()) &&
                          (MachineId.isEmpty() || ThisMachine.isEmpty() || MachineId == ThisMachine);
  return Holder;
}

// The same, once QLockFile refused the lock: a copy starting at this moment may not have written
// its lines yet, so it gets a moment's grace.
LockHolder read_lock_holder(const QLockFile& File, const QString& Path) {
  LockHolder Holder;
  for (int Attempt = 0; Attempt < 10 && !Holder.IsReadable; ++Attempt) {
    if (Attempt > 0) QThread::msleep(50);
    Holder = lock_holder_now(File, Path);
  }
  return Holder;
}

bool entry_exists(const QByteArray& Name) {
  struct stat Info {};
  return ::lstat(Name.constData(), &Info) == 0;
}

// Removes the lock file that the user chose to open the folder over. QLockFile's removal comes
// first: it refuses while a process still holds the file's native lock (as a copy on another
// computer may, over a network home). That removal must open the file for writing; a file this
// account cannot open at all (no right to it, a link that leads nowhere) has no native lock it
// could check, and is removed by its path. What failed, for the user; empty when the file is gone.
QString remove_lock_file(QLockFile& File, const QString& Path) {
  if (File.removeStaleLockFile()) return {};
  const QByteArray Name = QFile::encodeName(Path);
  if (!entry_exists(Name)) return {};
  const int Opened = ::open(Name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Opened >= 0) {
    ::close(Opened);
    return QStringLiteral("The lock file ") + shown_path(Path) +
           QStringLiteral(" could not be removed: a program still holds it, which may be Quillora on the other "
                          "computer. Close Quillora there, then start it here again.");
  }
  if (::unlink(Name.constData()) == 0 || errno == ENOENT) return {};
  return os_failure_message(QStringLiteral("Could not remove the lock file"), Path, errno,
                            QStringLiteral("Then start Quillora again."));
}

// lock_data_dir, and with IsTakingOver the removal of a lock this computer cannot check first.
DataDirLock take_data_dir_lock(bool IsTakingOver) {
  DataDirLock Result;
  try {
    const QString Path = lock_file_path();
    auto File = std::make_unique<QLockFile>(Path);
    // Only a holder that no longer runs leaves a stale lock: a long session is no reason to take
    // the lock from the copy that still has it.
    File->setStaleLockTime(0);
    if (!IsTakingOver) {
      const LockHolder Found = lock_holder_now(*File, Path);
      if (Found.IsReadable && !Found.IsThisComputer) {
        Result.IsHeldOnAnotherComputer = true;
        Result.HolderHost = Found.Host;
        return Result;
      }
    }
    bool IsTaken = File->tryLock(0);
    if (!IsTaken && File->error() == QLockFile::LockFailedError) {
      const LockHolder Holder = read_lock_holder(*File, Path);
      if (Holder.IsReadable && Holder.IsThisComputer) {
        Result.IsHeldElsewhere = true;
        return Result;
      }
      if (!IsTakingOver) {
        Result.IsHeldOnAnotherComputer = true;
        Result.HolderHost = Holder.Host;
        return Result;
      }
      Result.TakeOverProblem = remove_lock_file(*File, Path);
      if (!Result.TakeOverProblem.isEmpty()) {
        log_exception(QStringLiteral("locking the data folder"), Result.TakeOverProblem + QLatin1Char('\n'));
        return Result;
      }
      IsTaken = File->tryLock(0);
      // Another copy on this computer may have been quicker; it keeps the folder.
      if (!IsTaken && File->error() == QLockFile::LockFailedError) {
        const LockHolder Quicker = read_lock_holder(*File, Path);
        if (Quicker.IsReadable && Quicker.IsThisComputer) {
          Result.IsHeldElsewhere = true;
          return Result;
        }
      }
    }
    if (IsTaken) {
      QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      Result.File = std::move(File);
      tighten_data_dir();
      return Result;
    }
    // A start that found no lock goes on without one: that must not keep the user from their
    // work. One that took a lock over must hold it, or a second copy could open the folder.
    if (IsTakingOver) {
      Result.TakeOverProblem = QStringLiteral("The lock file ") + shown_path(Path) +
                               QStringLiteral(" could not be made again after the old one was removed. Check that "
                                              "your account can write to ") +
                               shown_path(data_dir_path()) + QStringLiteral(", then start Quillora again.");
    }
    log_exception(QStringLiteral("locking the data folder"),
                  QStringLiteral("The lock file ") + Path +
                      QStringLiteral(" could not be made (QLockFile error %1); %2\n")
                          .arg(int(File->error()))
                          .arg(IsTakingOver ? QStringLiteral("Quillora does not open the folder.")
                                            : QStringLiteral("Quillora runs without it.")));
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("locking the data folder"), E);
    if (IsTakingOver)
      Result.TakeOverProblem = QStringLiteral("The lock file ") + shown_path(lock_file_path()) +
                               QStringLiteral(" could not be taken over. Start Quillora again.");
  }
  return Result;
}

}  // namespace

DataDirLock lock_data_dir() { return take_data_dir_lock(false); }

DataDirLock take_over_data_dir_lock() { return take_data_dir_lock(true); }

}  // namespace qz::app_paths
