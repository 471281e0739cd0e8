#include "core/temp_work_folder.h"

#include "core/crash_logger.h"
#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qz::temp_work_folder {
namespace {

QString root_or_default(const QString& TempRoot) { return TempRoot.isEmpty() ? QDir::tempPath() : TempRoot; }

QString name_start(const char* Prefix) {
  return QString::fromLatin1(Prefix) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
}

// The part that makes a name unique: six letters or digits, as the folder's maker draws them.
constexpr int UNIQUE_PART_LENGTH = 6;

bool is_unique_part(QStringView Part) {
  if (Part.size() != UNIQUE_PART_LENGTH) return false;
  for (const QChar C : Part) {
    const char16_t U = C.unicode();
    if (!((U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') || (U >= u'0' && U <= u'9'))) return false;
  }
  return true;
}

// The process that made a folder of Name, when Name is one this program gives its work folders.
std::optional<qint64> maker_of(const QString& Name) {
  for (const QString& Prefix : PREFIXES()) {
    if (!Name.startsWith(Prefix)) continue;
    const QStringView Rest = QStringView(Name).mid(Prefix.size());
    const qsizetype Dash = Rest.indexOf(QLatin1Char('-'));
    if (Dash <= 0 || !is_unique_part(Rest.mid(Dash + 1))) return std::nullopt;
    const QStringView Digits = Rest.left(Dash);
    for (const QChar C : Digits) {
      if (C < QLatin1Char('0') || C > QLatin1Char('9')) return std::nullopt;
    }
    bool IsNumber = false;
    const qint64 Pid = Digits.toLongLong(&IsNumber);
    if (!IsNumber || Pid <= 0 || Pid > INT_MAX) return std::nullopt;
    return Pid;
  }
  return std::nullopt;
}

void remove_tree(const QString& Path, const QString& Context, const QString& IfLeft) {
  std::error_code Error;
  std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(Path).toStdString()), Error);
  if (Error) {
    log_exception(Context, os_failure_message(QStringLiteral("Could not remove the temporary folder"), Path,
                                              Error.value(), IfLeft));
  }
}

}  // namespace

QStringList PREFIXES() {
  return {QString::fromLatin1(DOC_CONVERSION_PREFIX), QString::fromLatin1(FUND_PAGE_PREFIX)};
}

std::unique_ptr<WorkFolder> WorkFolder::make(const char* Prefix, const QString& AfterFailure, const QString& TempRoot) {
  const QString Root = root_or_default(TempRoot);
  const auto failed = [&](int Errno) {
    return OsError(os_failure_message(QStringLiteral("Could not create a working folder in"), Root, Errno, AfterFailure),
                   Errno);
  };
#ifdef Q_OS_UNIX
  QByteArray Template = QFile::encodeName(QDir(Root).filePath(name_start(Prefix) + QStringLiteral("XXXXXX")));
  if (::mkdtemp(Template.data()) == nullptr) throw failed(errno);
  // Held until the holder goes, and let go by the system when this process ends however it ends:
  // until then no start of another copy takes the folder for a leftover. Never inherited by a
  // program the work runs.
  const int Fd = ::open(Template.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0 || ::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    const int Errno = errno != 0 ? errno : EIO;
    if (Fd >= 0) ::close(Fd);
    ::rmdir(Template.constData());
    throw failed(Errno);
  }
  return std::unique_ptr<WorkFolder>(new WorkFolder(QFile::decodeName(Template), Fd));
#else
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    QString Unique;
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int I = 0; I < UNIQUE_PART_LENGTH; ++I) {
      Unique += QLatin1Char(Alphabet[QRandomGenerator::global()->bounded(int(sizeof(Alphabet) - 1))]);
    }
    const QString Path = QDir(Root).filePath(name_start(Prefix) + Unique);
    if (QDir().mkdir(Path)) return std::unique_ptr<WorkFolder>(new WorkFolder(Path, -1));
  }
  throw failed(0);
#endif
}

WorkFolder::~WorkFolder() {
  // Removed while still locked, so that no other start sees it free and half gone.
  remove_tree(path_, QStringLiteral("temp_work_folder: removing a work folder"),
              QStringLiteral("Delete it by hand; it holds a copy of a document."));
#ifdef Q_OS_UNIX
  if (lock_fd_ >= 0) ::close(lock_fd_);
#endif
}

QString WorkFolder::filePath(const QString& Name) const { return QDir(path_).filePath(Name); }

QStringList remove_leftovers(const QString& TempRoot) noexcept {
  QStringList Removed;
#ifdef Q_OS_UNIX
  try {
    const QDir Root(root_or_default(TempRoot));
    const QStringList Names = Root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& Name : Names) {
      const std::optional<qint64> Maker = maker_of(Name);
      if (!Maker) continue;
      // Its maker, or a process that took over its number, still runs: never taken from it.
      if (::kill(pid_t(*Maker), 0) == 0 || errno == EPERM) continue;
      const QString Path = Root.filePath(Name);
      const QByteArray Native = QFile::encodeName(Path);
      // A link of that name is not ours to follow, nor a folder of another account.
      const int Fd = ::open(Native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (Fd < 0) continue;
      struct stat Info {};
      const bool IsOurs = ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == ::geteuid();
      // A lock still held is a process that uses it, one this system shows under another number
      // (another container on the same temporary folder).
      if (IsOurs && ::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
        remove_tree(Path, QStringLiteral("removing a work folder left by an earlier run"),
                    QStringLiteral("Quillora tries again at its next start."));
        if (!QFileInfo::exists(Path)) Removed << Path;
      }
      ::close(Fd);
    }
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("removing work folders left by an earlier run"), E);
  } catch (...) {
    log_current_exception(QStringLiteral("removing work folders left by an earlier run"));
  }
#else
  Q_UNUSED(TempRoot);
#endif
  return Removed;
}

}  // namespace qz::temp_work_folder
