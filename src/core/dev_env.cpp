/*
 * Locates a settings file in the program's root folder, parses its KEY=VALUE lines and hands them
 * back only when the file itself switches development mode on. load_dev_env drives that path: root
 * lookup, parsing, prefix bridging, then the switch test. Variables of the process environment are
 * read separately by env_with_legacy and are not merged with the file's values. The root override
 * is the only shared state, guarded by its mutex, and it affects only loads that start after it is
 * set.
 */
#include "core/dev_env.h"

#include "utils/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::dev_env {
namespace {

std::mutex RootOverrideMutex;
std::optional<QString> RootOverride;

bool looks_like_project_root(const QDir& Folder) {
  return Folder.exists(QStringLiteral("CMakeLists.txt")) && QFileInfo(Folder.filePath(QStringLiteral("src/core"))).isDir();
}

// The folder that holds the program's module folders: in a development tree the project root
// (the binaries sit in build/ or build/tests/ below it), otherwise the program's own folder.
std::optional<QString> program_root() {
  {
    std::lock_guard Lock(RootOverrideMutex);
    if (RootOverride) return RootOverride;
  }
  // applicationDirPath needs the application object; before it exists there is no root, and
  // load_dev_env returns no values.
  if (QCoreApplication::instance() == nullptr) return std::nullopt;
  const QString ProgramDir = QCoreApplication::applicationDirPath();
  QDir Folder(ProgramDir);
  // Looks at the program's folder and at most two parents: from build/tests that is build/tests,
  // build, then the project root.
  for (int Level = 0; Level < 3; ++Level) {
    if (looks_like_project_root(Folder)) return Folder.absolutePath();
    if (!Folder.cdUp()) break;
  }
  return ProgramDir;
}

[[noreturn]] void throw_os_error(int Err, const QString& Path) {
  throw OsError(os_read_failure_message(QStringLiteral("Could not read the settings file"), Path, Err), Err);
}

QByteArray read_all(const QString& Path) {
  const QByteArray Native = QFile::encodeName(Path);
  const int Fd = ::open(Native.constData(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw_os_error(errno, Path);
  QByteArray Bytes;
  char Buffer[8192];
  for (;;) {
    const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
    if (N < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close may overwrite errno.
      const int Err = errno;
      ::close(Fd);
      throw_os_error(Err, Path);
    }
    if (N == 0) break;
    Bytes.append(Buffer, N);
  }
  ::close(Fd);
  return Bytes;
}

// Former-prefix keys also appear under the current prefix, unless the file set that key itself.
DotEnvValues& bridge_legacy_prefix(DotEnvValues& Values) {
  const QString Legacy = QString::fromLatin1(LEGACY_ENV_PREFIX);
  const QString Current = QString::fromLatin1(ENV_PREFIX);
  // The loop walks a copy because it inserts into Values.
  const DotEnvValues Snapshot = Values;
  for (const auto& [Key, Value] : Snapshot) {
    if (!Key.startsWith(Legacy)) continue;
    const QString CurrentKey = Current + Key.mid(Legacy.size());
    if (Values.find(CurrentKey) == Values.end()) Values[CurrentKey] = Value;
  }
  return Values;
}

}  // namespace

QString env_with_legacy(const QString& Name, const QString& Default) {
  for (const char* Prefix : {ENV_PREFIX, LEGACY_ENV_PREFIX}) {
    const QString Value = qEnvironmentVariable((QString::fromLatin1(Prefix) + Name).toLocal8Bit().constData());
    // A variable set to an empty string counts as unset, so the former prefix and then Default get
    // their turn.
    if (!Value.isEmpty()) return Value;
  }
  return Default;
}

DotEnvValues parse_dotenv(const QString& Path_) {
  const QByteArray Bytes = read_all(Path_);
  // A byte-order mark stays in the text (and so in the first key), as any other character would.
  QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  const QString Text = Decoder.decode(Bytes);
  if (Decoder.hasError()) throw DotEnvDecodeError(QStringLiteral("'%1' is not valid UTF-8 text").arg(Path_));

  DotEnvValues Values;
  qsizetype Start = 0;
  // Ends for every input: without a final newline, End is the text's size and Start moves one past
  // it.
  while (Start <= Text.size()) {
    qsizetype End = Start;
    while (End < Text.size() && Text[End] != QLatin1Char('\n') && Text[End] != QLatin1Char('\r')) ++End;
    const QString Line = text::strip(QStringView(Text).mid(Start, End - Start).toString());
    qsizetype Next = End + 1;
    // Takes CR LF as one break: in "A=1\r\nB=2" End is 3 and the next line starts at 5.
    if (End + 1 < Text.size() && Text[End] == QLatin1Char('\r') && Text[End + 1] == QLatin1Char('\n')) ++Next;
    Start = Next;

    if (Line.isEmpty() || Line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype Equals = Line.indexOf(QLatin1Char('='));
    if (Equals < 0) continue;
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c"; a repeated key keeps
    // its last value.
    Values[text::strip(Line.left(Equals))] = text::strip(Line.mid(Equals + 1));
  }
  return Values;
}

DotEnvValues load_dev_env() {
  const std::optional<QString> Root = program_root();
  if (!Root) return {};
  const QString Path = QDir(*Root).filePath(QString::fromLatin1(DEV_ENV_FILE_NAME));
  struct stat St {};
  // A failed stat means no settings, but a file that is there and cannot be read or decoded
  // throws.
  if (::stat(QFile::encodeName(Path).constData(), &St) != 0) return {};

  DotEnvValues Values = parse_dotenv(Path);
  // Runs before the switch test, so the switch also works under the former prefix.
  bridge_legacy_prefix(Values);
  const auto Dev = Values.find(QString::fromLatin1(ENV_PREFIX) + QStringLiteral("DEV"));
  if (Dev == Values.end() || Dev->second != QStringLiteral("1")) return {};
  return Values;
}

// Passing no folder brings the search from the program's folder back.
void set_program_root(std::optional<QString> Folder) {
  std::lock_guard Lock(RootOverrideMutex);
  RootOverride = std::move(Folder);
}

}  // namespace qz::dev_env
