#include "core/backup.h"

#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/store_failure.h"
#include "errors.h"
#include "utils/dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <tuple>
#include <vector>

namespace qz::backup {
namespace {

// Set by tests, read by whichever thread makes a backup (the start-up pipeline's worker).
template <class Fn>
using Hook = std::atomic<std::shared_ptr<const std::function<Fn>>>;

template <class Fn>
void store_hook(Hook<Fn>& Slot, std::function<Fn> Value) {
  Slot.store(Value ? std::make_shared<const std::function<Fn>>(std::move(Value)) : nullptr);
}

Hook<QDateTime()> ClockOverride;
Hook<void()> AfterCopyHook;
Hook<void()> BeforePruneHook;

void run_hook(const Hook<void()>& Slot) {
  if (const auto Current = Slot.load()) (*Current)();
}

QDateTime now() {
  const auto Override = ClockOverride.load();
  return Override ? (*Override)() : QDateTime::currentDateTime();
}

QString today_name() { return now().date().toString(Qt::ISODate); }

QString today_folder() { return QDir(backups_dir()).filePath(today_name()); }

// The file name split as "proposals" + ".db": the suffix starts at the last dot, unless that
// dot begins the name or ends it (".hidden" and "name." have no suffix).
struct NameParts {
  QString Stem;
  QString Suffix;
};

NameParts split_name(const QString& FileName) {
  const qsizetype Dot = FileName.lastIndexOf(QLatin1Char('.'));
  if (Dot <= 0 || Dot == FileName.size() - 1) return {FileName, QString()};
  return {FileName.left(Dot), FileName.mid(Dot)};
}

bool fits_pattern(const QString& Name, const NameParts& Parts) {
  return Name.size() >= Parts.Stem.size() + Parts.Suffix.size() && Name.startsWith(Parts.Stem) &&
         Name.endsWith(Parts.Suffix);
}

bool entry_exists(const QString& Path) {
  std::error_code Ignored;
  return std::filesystem::symlink_status(QFile::encodeName(Path).toStdString(), Ignored).type() !=
         std::filesystem::file_type::not_found;
}

// The database's own name when it is free, else "<stem>_HHMMSS<suffix>", else that stem with
// "_2", "_3", ...: a backup never lands on an existing file, even three within one second.
QString free_backup_name(const QDir& Folder, const QString& FileName) {
  if (!entry_exists(Folder.filePath(FileName))) return FileName;
  const NameParts Parts = split_name(FileName);
  const QString Stamped = Parts.Stem + QLatin1Char('_') + dates::strftime(now(), QStringLiteral("%H%M%S"));
  QString Candidate = Stamped + Parts.Suffix;
  for (int Number = 2; entry_exists(Folder.filePath(Candidate)); ++Number) {
    Candidate = Stamped + QLatin1Char('_') + QString::number(Number) + Parts.Suffix;
  }
  return Candidate;
}

// A copy's place among the copies of its day (free_backup_name): the day's first, then by its time
// stamp, then by the number of a later copy within the same second.
std::tuple<int, QString, int> copy_order(const QString& Name, const NameParts& Parts) {
  const QString Rest = Name.mid(Parts.Stem.size(), Name.size() - Parts.Stem.size() - Parts.Suffix.size());
  if (Rest.isEmpty()) return {0, QString(), 0};
  const QStringList Fields = Rest.mid(1).split(QLatin1Char('_'));
  return {1, Fields.value(0), Fields.size() > 1 ? Fields.at(1).toInt() : 1};
}

void remove_copy(const QString& Path) {
  QFile::remove(Path);
  QFile::remove(Path + QStringLiteral("-journal"));
}

void online_backup(const QString& SourcePath, const QString& DestinationPath) {
  db::OpenOptions SourceOptions;
  SourceOptions.CreateIfMissing = false;
  db::Connection Source(SourcePath, SourceOptions);
  db::Connection Destination(DestinationPath, db::OpenOptions{.Wal = false});
  db::copy_database(Source, Destination);
  // Destination closes first, then Source, on every path (reverse order of construction).
}

QString integrity_of(const QString& Path) {
  db::OpenOptions Options;
  Options.ReadOnly = true;
  db::Connection Conn(Path, Options);
  db::Statement S = Conn.prepare(QStringLiteral("PRAGMA integrity_check"));
  if (!S.step()) return {};
  return S.value_at(0).toString();
}

// What the check of a copy found: a sound copy of the source, a copy that differs from it (a write
// landed between the copy and the count), or a damaged copy. The copy is the source's pages as
// they were, so a damaged copy means that the database itself is damaged.
enum class Verdict { Sound, Differs, Damaged };

Verdict check_copy(const QString& SourcePath, const QString& BackupPath) {
  try {
    if (integrity_of(BackupPath) != QLatin1String("ok")) return Verdict::Damaged;
    const auto BackupCounts = table_row_counts(BackupPath);
    const auto SourceCounts = table_row_counts(SourcePath);
    return BackupCounts == SourceCounts ? Verdict::Sound : Verdict::Differs;
  } catch (const db::DbError& E) {
    return db::is_damage(E) ? Verdict::Damaged : Verdict::Differs;
  }
}

// create_backup, and why a copy was not kept.
struct Attempt {
  std::optional<QString> Path;
  Verdict Found = Verdict::Sound;
};

void prune_old_backups() {
  run_hook(BeforePruneHook);
  const QString Root = backups_dir();
  if (!QFileInfo(Root).isDir()) return;
  std::error_code Error;
  std::filesystem::directory_iterator It(QFile::encodeName(Root).toStdString(), Error);
  if (Error) {
    throw OsError(os_failure_message(QStringLiteral("Could not list the old backups in"), Root, Error.value()),
                  Error.value());
  }
  std::vector<QString> DatedFolders;
  for (const auto& Entry : It) {
    std::error_code Ignored;
    if (Entry.is_directory(Ignored)) DatedFolders.push_back(QFile::decodeName(Entry.path().filename().c_str()));
  }
  // Plain comparison of character codes, newest ISO date first.
  std::sort(DatedFolders.begin(), DatedFolders.end(), [](const QString& A, const QString& B) { return B < A; });
  const QString TodayName = today_name();
  for (size_t I = BACKUP_RETENTION_DAYS; I < DatedFolders.size(); ++I) {
    if (DatedFolders[I] == TodayName) continue;
    // Whatever cannot be removed (a file in use) stays; the rest goes.
    QDir(QDir(Root).filePath(DatedFolders[I])).removeRecursively();
  }
}

}  // namespace

QString backups_dir() { return app_paths::data_subdir(QStringLiteral("backups")); }

bool has_backed_up_today(const QString& DbPath) {
  const QDir Today(today_folder());
  if (!Today.exists()) return false;
  const NameParts Parts = split_name(QFileInfo(DbPath).fileName());
  const QStringList Names = Today.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  return std::any_of(Names.begin(), Names.end(), [&](const QString& Name) { return fits_pattern(Name, Parts); });
}

std::optional<QString> newest_backup(const QString& DbPath) noexcept {
  try {
    const QDir Root(QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups")));
    if (!Root.exists()) return std::nullopt;
    const NameParts Parts = split_name(QFileInfo(DbPath).fileName());
    QStringList Days = Root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    Days.erase(std::remove_if(Days.begin(), Days.end(),
                              [](const QString& Day) { return !QDate::fromString(Day, Qt::ISODate).isValid(); }),
               Days.end());
    // Plain comparison of character codes: the newest ISO date first.
    std::sort(Days.begin(), Days.end(), [](const QString& A, const QString& B) { return B < A; });
    for (const QString& Day : Days) {
      const QDir Folder(Root.filePath(Day));
      QStringList Copies;
      for (const QString& Name : Folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (fits_pattern(Name, Parts)) Copies << Name;
      }
      if (Copies.isEmpty()) continue;
      return Folder.filePath(*std::max_element(Copies.begin(), Copies.end(), [&](const QString& A, const QString& B) {
        return copy_order(A, Parts) < copy_order(B, Parts);
      }));
    }
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("looking for the newest backup"), E);
  } catch (...) {
    log_current_exception(QStringLiteral("looking for the newest backup"));
  }
  return std::nullopt;
}

std::optional<QString> backup_if_needed_today(const QString& DbPath) {
  if (has_backed_up_today(DbPath)) return std::nullopt;
  return create_backup(DbPath);
}

namespace {

Attempt make_backup(const QString& DbPath) {
  if (!QFileInfo::exists(DbPath)) return {};
  const QDir Today(app_paths::data_subdir({QStringLiteral("backups"), today_name()}));
  const QString FileName = QFileInfo(DbPath).fileName();
  // The copy is made under a name that does not fit "<stem>*<suffix>", so an interrupted copy
  // can never pass for the day's backup; it takes its backup name only once it is verified.
  const QString Partial = Today.filePath(QLatin1Char('.') + FileName + QStringLiteral(".partial"));
  remove_copy(Partial);
  try {
    online_backup(DbPath, Partial);
  } catch (...) {
    remove_copy(Partial);
    throw;
  }
  Verdict Found = Verdict::Sound;
  try {
    run_hook(AfterCopyHook);
    Found = check_copy(DbPath, Partial);
  } catch (...) {
    remove_copy(Partial);
    throw;
  }
  if (Found != Verdict::Sound) {
    remove_copy(Partial);
    return {std::nullopt, Found};
  }
  const QString Destination = Today.filePath(free_backup_name(Today, FileName));
  // QFile::rename never replaces an existing file.
  if (!QFile::rename(Partial, Destination)) {
    remove_copy(Partial);
    throw OsError(os_failure_message(QStringLiteral("Could not store the verified backup as"), Destination, 0));
  }
  try {
    prune_old_backups();
  } catch (const std::exception& E) {
    // Old copies stay a little longer; today's verified copy is in place.
    log_exception(QStringLiteral("backup prune"), E);
  } catch (...) {
    log_exception(QStringLiteral("backup prune"), QStringLiteral("unknown error\n"));
  }
  return {Destination, Verdict::Sound};
}

}  // namespace

std::optional<QString> create_backup(const QString& DbPath) { return make_backup(DbPath).Path; }

DailyBackupResult run_daily_backup(const QString& DbPath) noexcept {
  DailyBackupResult Out;
  const QString AfterProblem = QStringLiteral("Your data is unchanged; Quillora makes the backup at its next start.");
  QString CouldNotBeMade;
  // A copy that fails its integrity check is the database's own pages: the database is damaged,
  // and the user must hear that it is, never that their data is unchanged.
  const auto damaged = [&](const db::DbError& Found) {
    Out.Result = DailyBackupResult::Damaged;
    Out.Path.reset();
    Out.Problem = store_failure::message(QStringLiteral("Today's backup found a fault in"), Found, QString(), DbPath);
    log_exception(QStringLiteral("daily backup"), Found);
  };
  try {
    CouldNotBeMade = QStringLiteral("Today's backup of ") + shown_path(DbPath) +
                        QStringLiteral(" could not be made. ") + AfterProblem;
    if (!QFileInfo::exists(DbPath)) return Out;
    if (has_backed_up_today(DbPath)) {
      Out.Result = DailyBackupResult::AlreadyMade;
      return Out;
    }
    const Attempt Made = make_backup(DbPath);
    Out.Path = Made.Path;
    if (Out.Path) {
      Out.Result = DailyBackupResult::Made;
      return Out;
    }
    if (Made.Found == Verdict::Damaged) {
      damaged(db::damaged_file_error(DbPath, QStringLiteral("its copy failed the integrity check")));
      return Out;
    }
    Out.Result = DailyBackupResult::Unverified;
    Out.Problem = QStringLiteral("Today's backup of ") + shown_path(DbPath) +
                  QStringLiteral(" did not match the database when it was checked, so it was not kept. ") +
                  AfterProblem;
    log_exception(QStringLiteral("daily backup"),
                  QStringLiteral("The copy of ") + DbPath + QStringLiteral(" failed its verification and was deleted.\n"));
  } catch (const OsError& E) {
    const QString Folder = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("backups"));
    Out = {DailyBackupResult::Failed, std::nullopt,
           os_failure_message(QStringLiteral("Today's backup could not be written to"), Folder, E.error_number(),
                              AfterProblem)};
    log_exception(QStringLiteral("daily backup"), E);
  } catch (const db::DbError& E) {
    if (db::is_damage(E)) {
      damaged(E);
    } else {
      Out = {DailyBackupResult::Failed, std::nullopt, CouldNotBeMade};
      log_exception(QStringLiteral("daily backup"), E);
    }
  } catch (const std::exception& E) {
    Out = {DailyBackupResult::Failed, std::nullopt, CouldNotBeMade};
    log_exception(QStringLiteral("daily backup"), E);
  } catch (...) {
    Out = {DailyBackupResult::Failed, std::nullopt, CouldNotBeMade};
    log_exception(QStringLiteral("daily backup"), QStringLiteral("unknown error\n"));
  }
  return Out;
}

void set_clock(std::function<QDateTime()> Now) { store_hook(ClockOverride, std::move(Now)); }

void set_after_copy_hook(std::function<void()> Hook) { store_hook(AfterCopyHook, std::move(Hook)); }

void set_before_prune_hook(std::function<void()> Hook) { store_hook(BeforePruneHook, std::move(Hook)); }

std::map<QString, long long> table_row_counts(const QString& DbPath) {
  db::OpenOptions Options;
  Options.ReadOnly = true;
  db::Connection Conn(DbPath, Options);
  std::vector<QString> TableNames;
  {
    db::Statement S = Conn.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
    while (S.step()) TableNames.push_back(S.value_at(0).toString());
  }
  std::map<QString, long long> Counts;
  for (const QString& Name : TableNames) {
    db::Statement S = Conn.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + db::quote_identifier(Name));
    Counts[Name] = S.step() ? S.value_at(0).toLongLong() : 0;
  }
  return Counts;
}

bool verify_backup(const QString& SourcePath, const QString& BackupPath) {
  return check_copy(SourcePath, BackupPath) == Verdict::Sound;
}

}  // namespace qz::backup
