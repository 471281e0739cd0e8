#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>

class QLockFile;

// The one place that knows the name and place of the per-user data folder. Every other part
// composes its locations from these functions and never spells the folder's name itself.
namespace qz::app_paths {

inline constexpr const char* DATA_DIR_NAME = "Quillora_Data";
// Former names, oldest product name first; a folder under one of them is renamed onto
// DATA_DIR_NAME once, by the first data_dir() call of a process.
inline const QStringList& LEGACY_DATA_DIR_NAMES() {
  static const QStringList Names{QStringLiteral("Tarnwell_Data")};
  return Names;
}

// The user's home folder: HOME, or the account database's entry for this user when the
// environment has none (a session started without HOME must not put the data folder at the
// root of the file system). The root only when neither knows one.
QString home_dir();
// The data folder's path; moves and creates nothing. The former folder's path when this
// process's move of it failed.
QString data_dir_path();
// The former folders' paths, in the order of LEGACY_DATA_DIR_NAMES.
QStringList legacy_data_dir_paths();
// The one-time move of a former folder; the former path when this process moved one. When the
// rename fails, the former folder stays the data folder of this process (data_dir_path() names
// it, the reason is logged) and the move is tried again at the next start: a new, empty folder
// beside it would open an empty workspace while the user's proposals sit in the former one.
std::optional<QString> migrate_legacy_data_dir();
// The data folder, after the one-time move, created with its parents. Throws OsError.
QString data_dir();
// The data folder joined with Parts, created with its parents. Throws OsError.
QString data_subdir(std::initializer_list<QString> Parts);
QString data_subdir(const QString& Part);

// Whether the program can keep its files: the data folder exists (after the one-time move;
// created when missing) and a file can be written and removed in it. Never throws.
struct DataDirCheck {
  bool IsUsable = true;
  // When not usable: what failed, where and what to do, for the user. It names the folder that
  // refused: the data folder when it exists (or a file is in its place), else the nearest folder
  // above it that exists, in which it could not be made (the home folder, most often).
  QString Problem;
  int Errno = 0;
  // When not usable: that folder (or the file in the data folder's place), which exists.
  QString RefusingPath;
  // When not usable: the system's own account, with full paths ("Creating the folder
  // /home/anna/Quillora_Data: Permission denied (errno 13)").
  QString Details;
};
DataDirCheck check_data_dir();

// Whether Path lies inside the current data folder (the folder itself excluded).
bool is_inside_data_dir(const QString& Path);

// A stored path as it applies now. A path inside a folder that carries the data folder's name
// or a former name, but is not the current data folder, was stored before the folder was
// renamed or copied to another home: it becomes the same file in the current data folder when
// that one holds it or when the stored file is gone (so a moved folder never opens a new,
// empty file at its old place). Every other path is returned as it is.
QString resolve_stored_path(const QString& Path);

// Forgets the one-time move decision, as a fresh process would start (tests use it).
void reset_legacy_move_decision();
// The rename the one-time move uses (the standard rename when Rename is null), so a test can
// make it fail.
using RenameFunction = int (*)(const char* From, const char* To);
void set_rename_function(RenameFunction Rename);

// Owner-only from here on: every folder and file this process (and any program it starts)
// creates gets no rights for group or others, whatever the session's file-creation mask. The
// data folder holds every proposal, the profile and the account's password and recovery hashes.
// Called first of all at start-up.
void keep_new_files_private();
// The session's file-creation mask as it was before keep_new_files_private tightened it (the
// current mask when it never ran). A document the user saves outside the data folder, an export,
// is made by that mask, as any other program of the session would make it.
unsigned user_file_creation_mask();
// Takes group and other rights from the data folder and everything in it, so a folder made by an
// earlier version is private as well. A data folder that is itself a symbolic link is tightened
// at its target; links inside it are left alone, never followed.
// Never throws; an entry that cannot be changed is logged and left.
void tighten_data_dir();

// "quillora.lock" in the data folder: held by the one running copy of the program.
QString lock_file_path();

// The data folder's lock, held while this lives. Two copies of the program on one data folder
// would each write their own older text over the other's newer work.
struct DataDirLock {
  // The held lock; none when it is held elsewhere or could not be taken.
  std::unique_ptr<QLockFile> File;
  // Another running copy of the program on this computer holds it.
  bool IsHeldElsewhere = false;
  // The lock file names a copy this computer cannot check: one on another computer (a data folder
  // on a network home, restored from a backup taken while the program ran, or a computer since
  // renamed), or it cannot be read at all. Such a copy may still run there, or may have ended
  // long ago; only the user can tell (take_over_data_dir_lock).
  bool IsHeldOnAnotherComputer = false;
  // The computer the lock file names, when IsHeldOnAnotherComputer; empty when it cannot be read.
  QString HolderHost;
  // take_over_data_dir_lock only: why the lock could not be taken over (the old lock file could
  // not be removed, or no new one made), for the user; the folder must then not be opened.
  QString TakeOverProblem;
  DataDirLock();
  DataDirLock(DataDirLock&&) noexcept;
  DataDirLock& operator=(DataDirLock&&) noexcept;
  ~DataDirLock();
  bool is_held() const;
};
// Takes the lock on the data folder (which must exist): the lock of a copy on this computer that
// is no longer running is taken over; a copy that still runs keeps it (IsHeldElsewhere); a lock
// this computer cannot check (one that names another host or another machine's id, or cannot be
// read) is left in place (IsHeldOnAnotherComputer). Any other failure to
// make the lock file is logged and leaves the lock untaken but not held elsewhere: it must not
// keep the user from their work. Once held, the data folder is tightened (tighten_data_dir).
// Never throws.
DataDirLock lock_data_dir();
// Once the user chose to open a folder whose lock this computer cannot check: removes that lock
// file (by its path when this account cannot open it) and takes the lock as lock_data_dir does.
// A copy on this computer that took the lock in the meantime keeps it (IsHeldElsewhere). A lock
// file that cannot be removed, or a lock that cannot be made after it, leaves the lock untaken
// with TakeOverProblem said: never a folder opened without its lock. Never throws.
DataDirLock take_over_data_dir_lock();

}  // namespace qz::app_paths
