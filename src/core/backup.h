#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// Verified copies of the user's database, the only code that creates or deletes them. A copy is
// made with SQLite's online backup (safe while other connections hold the database open),
// checked before it counts, and kept in one folder per local date under "backups" in the data
// folder: the first copy of a date carries the database's own name ("proposals.db"), later
// ones the stem, "_", the local time HHMMSS and the suffix ("proposals_090507.db").
namespace qz::backup {

// Day folders kept by pruning (folders, not calendar days), besides today's.
inline constexpr int BACKUP_RETENTION_DAYS = 14;

// The backups folder; it and the data folder are created when missing. Throws OsError.
QString backups_dir();

// Whether today's folder holds an entry named <stem>*<suffix> ("proposals*.db").
bool has_backed_up_today(const QString& DbPath);

// The newest kept copy of the database at DbPath: in the newest day folder that holds one, the
// latest of the day ("proposals.db" is the day's first, "proposals_HHMMSS.db" the later ones).
// None when no copy of it has been kept yet. Only reads (creates no folder); never throws.
std::optional<QString> newest_backup(const QString& DbPath) noexcept;

// create_backup on the first call of a date; none afterwards that day.
std::optional<QString> backup_if_needed_today(const QString& DbPath);

// The path of a new, verified copy; none when the database file does not exist or the copy
// failed verification (the copy is then gone). A copy never replaces an existing file: it is
// written under a temporary name, verified and only then renamed to a free backup name, so a
// failed or interrupted copy never counts as the day's backup. Errors creating the folder or
// copying reach the caller (the partial copy is deleted first). Prunes after a good copy; a
// prune that fails is logged and costs nothing else (the verified copy is what matters).
std::optional<QString> create_backup(const QString& DbPath);

// What the start-up's daily copy came to.
struct DailyBackupResult {
  // Damaged: the copy failed its integrity check, so the database itself is damaged.
  enum Outcome { Made, AlreadyMade, NoDatabase, Unverified, Damaged, Failed };
  Outcome Result = NoDatabase;
  std::optional<QString> Path;  // Made: the new copy
  // Unverified, Damaged and Failed: what went wrong, where, and what to do, for the user.
  QString Problem;
};
// backup_if_needed_today for the start-up: never throws. A copy that could not be written or
// did not pass its check is logged to the crash log under "daily backup" and described in
// Problem; the start goes on either way. Only a copy that differs from its database or could
// not be written leaves the data unchanged; a damaged copy says that the database is damaged.
DailyBackupResult run_daily_backup(const QString& DbPath) noexcept;

// Replaces the clock that names the day folder and the time stamp; an empty function restores
// the system's local time. These hooks may be changed while a worker thread reads them.
void set_clock(std::function<QDateTime()> Now);
// Runs between the copy and its verification (a test stands in for a write that lands there).
void set_after_copy_hook(std::function<void()> Hook);
// Runs before old day folders are pruned (a test stands in for a prune that fails there).
void set_before_prune_hook(std::function<void()> Hook);

// Table name -> row count of every ordinary table (not views, indexes or sqlite_ tables).
std::map<QString, long long> table_row_counts(const QString& DbPath);
// Integrity "ok" and the same tables with the same row counts as the source.
bool verify_backup(const QString& SourcePath, const QString& BackupPath);

}  // namespace qz::backup
