#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The folders the program makes in the system's temporary folder for one task (a
// conversion of a legacy Word file, a funder's page read from a file). Each holds a copy of a
// document from outside, so none may stay behind: its holder removes it when the work ends, and a
// folder left by a run that ended without that (a crash, a kill) is removed at the next start.
// Another running copy of the program (of this account or another) is never robbed of its folder:
// a folder names the process that made it ("qz_doc_4711-Ab3dE9"), and that process keeps a lock on
// it, which the system lets go when the process ends, however it ends.
namespace qz::temp_work_folder {

// The name prefixes of the program's own work folders, one per kind of work.
inline constexpr const char* DOC_CONVERSION_PREFIX = "qz_doc_";
inline constexpr const char* FUND_PAGE_PREFIX = "qz_fund_";
// Every prefix remove_leftovers looks for.
QStringList PREFIXES();

// One work folder, made only this account can enter, marked as this process's for as long as the
// holder lives, and removed with everything in it by the holder's destructor (what cannot be
// removed is logged and named).
class WorkFolder {
 public:
  // A new folder "<Prefix><pid>-XXXXXX" in TempRoot (the system's temporary folder when empty).
  // Throws OsError naming the folder and what to do, with AfterFailure as the last sentence.
  static std::unique_ptr<WorkFolder> make(const char* Prefix, const QString& AfterFailure,
                                          const QString& TempRoot = QString());
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const QString& path() const { return path_; }
  QString filePath(const QString& Name) const;

 private:
  WorkFolder(QString Path, int LockFd) : path_(std::move(Path)), lock_fd_(LockFd) {}

  QString path_;
  // The open folder its lock is held on; -1 where the system has no such lock.
  int lock_fd_ = -1;
};

// Removes from TempRoot (the system's temporary folder when empty) the work folders that runs of
// this program left behind and no running process uses: only an entry that is a folder (never a
// link), owned by this account, named as this program names them, whose maker is no longer running
// and whose lock nobody holds. Anything else is left as it is. Gives the folders removed. Never
// throws; a folder that cannot be removed is logged and tried again at the next start.
QStringList remove_leftovers(const QString& TempRoot = QString()) noexcept;

}  // namespace qz::temp_work_folder
