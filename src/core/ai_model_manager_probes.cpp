// The machine as the local model sees it: memory, disk, the model choice, and the error log.
#include "core/ai_model_manager.h"
#include "core/crash_logger.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "core/ollama_server_process.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qz::ai_model_manager {
namespace {

// Measures memory and free disk per platform, chooses a model tag from the configured choice and
// total memory, and maps tags to display names. The public probes go through one helper that
// prefers an installed override to the real measurement and turns a failure into an empty
// optional, which the sizing functions treat as a weak machine or too little space. Parsers of
// command and /proc text are kept apart from the calls that fetch it. Overrides and check hosts
// share one mutex, while the chosen tag is fixed on its first request.
constexpr qint64 BYTES_PER_MB = 1048576;

// Guards both stored_hosts() and stored_readings(), whose returned references may only be used
// while this lock is held. Being function-local statics, all three are built on first use and do
// not depend on static initialisation order.
std::mutex& settings_mutex() {
  static std::mutex Mutex;
  return Mutex;
}
CheckHosts& stored_hosts() {
  static CheckHosts Hosts;
  return Hosts;
}
MachineReadings& stored_readings() {
  static MachineReadings Readings;
  return Readings;
}

// Accepts only a whole non-negative decimal number. Empty text, a trailing unit or full stop, and
// a value beyond qint64 give nullopt, so callers must cut the number out first.
std::optional<qint64> to_count(const QString& Text) {
  bool Ok = false;
  const qint64 Value = Text.toLongLong(&Ok);
  if (!Ok || Value < 0) return std::nullopt;
  return Value;
}

// Output of a program started directly, or nothing when it cannot start, fails or runs long.
[[maybe_unused]] std::optional<QString> command_output(const QString& Program, const QStringList& Arguments,
                                                       int TimeoutMs) {
  return ollama_server_process::run_for_output(QStringList{Program} + Arguments, TimeoutMs);
}

[[maybe_unused]] std::optional<QString> read_text_file(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads to the end of the file and not by its size, because /proc files report a size of 0.
  return QString::fromUtf8(File.readAll());
}

std::optional<qint64> measured_total_ram_mb() {
#if defined(Q_OS_MACOS)
  const auto Out = command_output(QStringLiteral("sysctl"), {QStringLiteral("-n"), QStringLiteral("hw.memsize")}, 3000);
  if (!Out) return std::nullopt;
  const auto Bytes = to_count(text::strip(*Out));
  return Bytes ? std::optional<qint64>(*Bytes / BYTES_PER_MB) : std::nullopt;
#elif defined(Q_OS_WIN)
  MEMORYSTATUSEX Status{};
  // Windows requires the structure's size to be set before the call, which otherwise fails.
  Status.dwLength = sizeof(Status);
  if (GlobalMemoryStatusEx(&Status) == 0) return std::nullopt;
  return static_cast<qint64>(Status.ullTotalPhys / BYTES_PER_MB);
#else
  const auto Text = read_text_file(QStringLiteral("/proc/meminfo"));
  return Text ? meminfo_mb(*Text, QStringLiteral("MemTotal:")) : std::nullopt;
#endif
}

std::optional<qint64> measured_available_ram_mb() {
#if defined(Q_OS_MACOS)
  const auto Out = command_output(QStringLiteral("vm_stat"), {}, 3000);
  return Out ? vm_stat_available_mb(*Out) : std::nullopt;
#elif defined(Q_OS_WIN)
  const auto Out = command_output(
      QStringLiteral("wmic"), {QStringLiteral("OS"), QStringLiteral("get"), QStringLiteral("FreePhysicalMemory"), QStringLiteral("/Value")},
      5000);
  return Out ? wmic_free_mb(*Out) : std::nullopt;
#elif defined(Q_OS_LINUX)
  const auto Text = read_text_file(QStringLiteral("/proc/meminfo"));
  return Text ? meminfo_mb(*Text, QStringLiteral("MemAvailable:")) : std::nullopt;
#else
  return std::nullopt;
#endif
}

std::optional<qint64> measured_free_disk_mb() {
  const QString Folder = MODEL_DATA_DIR();
  // The folder has to exist before QStorageInfo can tell which volume holds it, so asking for free
  // space creates it as a side effect.
  if (!QDir().mkpath(Folder)) return std::nullopt;
  const QStorageInfo Storage(Folder);
  if (!Storage.isValid() || !Storage.isReady()) return std::nullopt;
  // Counts the bytes this user may still write, which can be fewer than the volume's free bytes; a
  // negative value means unknown.
  const qint64 Free = Storage.bytesAvailable();
  if (Free < 0) return std::nullopt;
  return Free / BYTES_PER_MB;
}

template <typename Member>
std::optional<qint64> reading(Member Which, std::optional<qint64> (*Measure)()) {
  std::function<std::optional<qint64>()> Override;
  {
    // The override is copied under the lock and called after its release, so a slow reading blocks
    // nobody and an override may itself use the settings functions without deadlock.
    std::lock_guard Lock(settings_mutex());
    Override = stored_readings().*Which;
  }
  try {
    // An empty override means the real measurement. Whatever either one throws is logged below and
    // reported as an unknown value.
    return Override ? Override() : Measure();
  } catch (...) {
    log_current_exception(QStringLiteral("ai_model_manager_probes: reading"));
    return std::nullopt;
  }
}

}  // namespace

const QStringList& MODEL_CHOICES() {
  static const QStringList Choices{QString::fromLatin1(MODEL_CHOICE_AUTO), QString::fromLatin1(MODEL_CHOICE_LARGE),
                                   QString::fromLatin1(MODEL_CHOICE_SMALL)};
  return Choices;
}

// The small profile must stay first, since model_profile() returns the front entry for a tag it
// does not know.
const std::vector<ModelProfile>& MODEL_PROFILES() {
  static const std::vector<ModelProfile> Profiles{
      {QString::fromLatin1(MODEL_TAG_SMALL), QStringLiteral("Faster / lighter (0.5B)"), 400, 700, 1.0, 2200,
       QStringLiteral("Verbanel Lite")},
      {QString::fromLatin1(MODEL_TAG_LARGE), QStringLiteral("Better quality (1.5B)"), 1000, 1500, 3.0, 3200,
       QStringLiteral("Verbanel Plus")},
  };
  return Profiles;
}

bool can_run_large_model(std::optional<qint64> TotalRamMb) {
  return TotalRamMb.has_value() && *TotalRamMb >= LARGE_MODEL_MIN_TOTAL_RAM_MB;
}

// Only the small choice is taken unconditionally. Automatic and large both depend on total memory,
// so an explicit large choice still yields the small tag when memory is too low or unknown.
QString resolve_model_tag(const QString& Choice, std::optional<qint64> TotalRamMb) {
  if (Choice == QLatin1String(MODEL_CHOICE_SMALL)) return QString::fromLatin1(MODEL_TAG_SMALL);
  return QString::fromLatin1(can_run_large_model(TotalRamMb) ? MODEL_TAG_LARGE : MODEL_TAG_SMALL);
}

QString configured_model_choice() {
  try {
    const QString Value = AppConfig::load().ai_model_choice;
    // A stored value outside MODEL_CHOICES() counts as automatic, as does a configuration that
    // cannot be loaded.
    return MODEL_CHOICES().contains(Value) ? Value : QString::fromLatin1(MODEL_CHOICE_AUTO);
  } catch (...) {
    log_current_exception(QStringLiteral("ai_model_manager_probes: configured_model_choice"));
    return QString::fromLatin1(MODEL_CHOICE_AUTO);
  }
}

ModelProfile model_profile(const QString& Tag) {
  for (const ModelProfile& Profile : MODEL_PROFILES()) {
    if (Profile.Tag == Tag) return Profile;
  }
  return MODEL_PROFILES().front();
}

QString public_model_name(const QString& Tag) {
  for (const ModelProfile& Profile : MODEL_PROFILES()) {
    if (Profile.Tag == Tag && !Profile.PublicName.isEmpty()) return Profile.PublicName;
  }
  return QString::fromUtf8(AI_ASSISTANT_PUBLIC_NAME);
}

QString hide_vendor_names(const QString& Text) {
  if (Text.isEmpty()) return Text;
  // Compiled once and only read afterwards, so the download thread and the interface share it.
  static const std::vector<std::pair<QRegularExpression, QString>> TagPatterns = [] {
    std::vector<std::pair<QRegularExpression, QString>> Patterns;
    for (const ModelProfile& Profile : MODEL_PROFILES()) {
      // The tag is escaped so its punctuation matches literally and not as regex syntax.
      Patterns.emplace_back(regex::make(QRegularExpression::escape(Profile.Tag), QRegularExpression::CaseInsensitiveOption),
                            Profile.PublicName.isEmpty() ? QString::fromUtf8(AI_ASSISTANT_PUBLIC_NAME) : Profile.PublicName);
    }
    return Patterns;
  }();
  // Catches names that are not exact tags. The repeated group also takes in numbers set apart by
  // whitespace, so a name followed by "2.5 1.5B" becomes one replacement and leaves no stray
  // version or size behind.
  static const QRegularExpression VendorPattern =
      regex::make(QStringLiteral("qwen[\\w.:\\-]*(?:") + regex::WS.toString() + QStringLiteral("+\\d+(?:\\.\\d+)*b?\\b)*"),
                  QRegularExpression::CaseInsensitiveOption);
  QString Result = Text;
  // Exact tags go first: the broader pattern would swallow them and lose the specific public name
  // of each profile.
  for (const auto& [Pattern, Name] : TagPatterns) Result = regex::replace(Pattern, Result, Name);
  return regex::replace(VendorPattern, Result, QString::fromUtf8(AI_ASSISTANT_PUBLIC_NAME));
}

const QString& MODEL_TAG() {
  // Evaluated once per process, so a later change of the configured choice or of the readings does
  // not alter the tag, and the returned reference stays valid.
  static const QString Tag = resolve_model_tag(configured_model_choice(), total_ram_mb());
  return Tag;
}

QString MODEL_DATA_DIR() { return QDir(app_paths::data_dir_path()).filePath(QStringLiteral("ai_model")); }

CheckHosts check_hosts() {
  // Returns a copy, so the caller holds no reference into the shared value once the lock is
  // released.
  std::lock_guard Lock(settings_mutex());
  return stored_hosts();
}

void set_check_hosts(const CheckHosts& Hosts) {
  std::lock_guard Lock(settings_mutex());
  stored_hosts() = Hosts;
}

// Replaces all overrides together; a member left empty goes back to the real measurement.
void set_machine_readings(MachineReadings Readings) {
  std::lock_guard Lock(settings_mutex());
  stored_readings() = std::move(Readings);
}

RamProfile ram_profile_for(std::optional<qint64> AvailableMb) {
  // The ceiling itself belongs to the reduced profile, as does an unknown amount.
  if (AvailableMb && *AvailableMb > REDUCED_CTX_CEILING_MB) return RamProfile{2048, false};
  return RamProfile{1024, true};
}

int parallel_slots(std::optional<qint64> TotalRamMb, std::optional<qint64> AvailableMb) {
  if (!TotalRamMb) return 1;
  // Scarce available memory forces one slot whatever the total. An unknown available amount does
  // not, unlike in ram_profile_for(), and the total alone then decides.
  if (AvailableMb && *AvailableMb <= REDUCED_CTX_CEILING_MB) return 1;
  for (const auto& [LowestTotal, Slots] : PARALLEL_SLOTS_BY_TOTAL_RAM_MB) {
    // The first row whose bound is met wins, so the table must run from the highest total to the
    // lowest.
    if (*TotalRamMb >= LowestTotal) return Slots;
  }
  return 1;
}

std::optional<qint64> total_ram_mb() { return reading(&MachineReadings::TotalRamMb, &measured_total_ram_mb); }
std::optional<qint64> available_ram_mb() {
  return reading(&MachineReadings::AvailableRamMb, &measured_available_ram_mb);
}
std::optional<qint64> free_disk_mb() { return reading(&MachineReadings::FreeDiskMb, &measured_free_disk_mb); }

bool has_sufficient_disk(qint64 MinimumMb) {
  const auto Free = free_disk_mb();
  // Unknown free space counts as insufficient.
  return Free.has_value() && *Free >= MinimumMb;
}

std::optional<qint64> meminfo_mb(const QString& Text, const QString& Key) {
  for (const QString& Line : text::split_lines(Text)) {
    if (!Line.startsWith(Key)) continue;
    const QStringList Fields = text::split(Line);
    if (Fields.size() < 2) return std::nullopt;
    const auto Kb = to_count(Fields.at(1));
    // The field is in kB: "MemTotal: 16384000 kB" gives 16384000 / 1024 = 16000 MB.
    return Kb ? std::optional<qint64>(*Kb / 1024) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<qint64> vm_stat_available_mb(const QString& Text) {
  // Used only when the header names no page size; the size differs between Macs, so the header
  // takes precedence.
  qint64 PageSize = 4096;
  static const QRegularExpression PageSizePattern = regex::make(QStringLiteral("page size of (\\d+) bytes"));
  const QRegularExpressionMatch Header = PageSizePattern.match(Text);
  if (Header.hasMatch()) {
    const auto Size = to_count(Header.captured(1));
    if (!Size) return std::nullopt;
    PageSize = *Size;
  }
  qint64 Free = 0;
  qint64 Inactive = 0;
  for (const QString& Line : text::split_lines(Text)) {
    const bool IsFree = Line.startsWith(QLatin1String("Pages free:"));
    if (!IsFree && !Line.startsWith(QLatin1String("Pages inactive:"))) continue;
    QString Value = text::strip(Line.mid(Line.indexOf(QLatin1Char(':')) + 1));
    while (Value.endsWith(QLatin1Char('.'))) Value.chop(1);
    const auto Count = to_count(Value);
    // A malformed count makes the whole reading unknown, whereas a line that is absent leaves its
    // count at 0.
    if (!Count) return std::nullopt;
    (IsFree ? Free : Inactive) = *Count;
  }
  // With 16384-byte pages, 10000 free and 54000 inactive give 64000 * 16384 / 1048576 = 1000 MB.
  // Multiplying before dividing keeps the fraction of a megabyte that each page stands for.
  return (Free + Inactive) * PageSize / BYTES_PER_MB;
}

std::optional<qint64> wmic_free_mb(const QString& Text) {
  for (const QString& Raw : text::split_lines(Text)) {
    const QString Line = text::strip(Raw);
    if (!Line.startsWith(QLatin1String("FreePhysicalMemory="))) continue;
    // sizeof counts the literal's terminating null, hence the minus one: 20 - 1 skips the 19
    // characters of the key. The rest is in kB, so 8388608 gives 8192 MB.
    const auto Kb = to_count(text::strip(Line.mid(int(sizeof("FreePhysicalMemory=")) - 1)));
    return Kb ? std::optional<qint64>(*Kb / 1024) : std::nullopt;
  }
  return std::nullopt;
}

QString LOG_FILE() {
  return QDir(app_paths::data_dir_path()).filePath(QStringLiteral("logs/ai_errors.log"));
}

// Must not throw, because it is called from error handling. A folder or file that cannot be made
// or opened ends it silently.
void log_ai_error(const QString& ErrorCode) noexcept {
  try {
    if (!QDir().mkpath(QFileInfo(LOG_FILE()).absolutePath())) return;
    const QString Line = QStringLiteral("[") + dates::strftime(QDateTime::currentDateTime(), QStringLiteral("%Y-%m-%d %H:%M:%S")) +
                         QStringLiteral("] ") + ErrorCode + QLatin1Char('\n');
    QFile File(LOG_FILE());
    // Text mode writes the platform's line ending; unbuffered, the whole line is one write, so
    // entries from several threads never interleave.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) return;
    File.write(Line.toUtf8());
    File.close();
  } catch (...) {
    // no-log: this is the AI log's own writer; a line it cannot write is lost and the caller's
    // own handling goes on (the crash log sits on the same disk).
  }
}

}  // namespace qz::ai_model_manager
