#include "core/config.h"

#include "core/atomic_file.h"

#include "core/app_paths.h"
#include "errors.h"
#include "utils/json_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace qz {
namespace {

using json_text::Json;

// The size defaults of files written before the size tiers existed.
constexpr std::array<double, 3> PRE_MIGRATION_DEFAULT_SIZES{12, 14, 16};

const QString& config_file_name() {
  static const QString Name = QStringLiteral("config.json");
  return Name;
}

// The allowed size nearest to Value; a tie goes to the larger size.
int snap_to_allowed_size(double Value) {
  int Best = config::ALLOWED_FONT_SIZES.front();
  double BestDistance = std::numeric_limits<double>::infinity();
  for (const int Size : config::ALLOWED_FONT_SIZES) {
    const double Distance = std::fabs(Size - Value);
    if (Distance < BestDistance || (Distance == BestDistance && Size > Best)) {
      Best = Size;
      BestDistance = Distance;
    }
  }
  return Best;
}

void keep_if_allowed(QString& Value, std::initializer_list<const char*> Allowed, const char* Default) {
  for (const char* Choice : Allowed)
    if (Value == QLatin1String(Choice)) return;
  Value = QString::fromLatin1(Default);
}

QString default_db_path(const QString& Dir) { return QDir(Dir).filePath(QStringLiteral("proposals.db")); }

// Every save of the process reads, merges and writes under this one lock, so two records saved
// at the same time from different threads both land (the second merges onto the first).
std::mutex& save_mutex() {
  static std::mutex M;
  return M;
}

QString default_resources_path() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
}

Json values_of(const AppConfig& Config) { return record_json::to_json_safe(Config); }

QString file_text(Json Values) {
  for (const char* Key : {"db_path", "resources_path"}) {
    Values[Key] = QDir::toNativeSeparators(Values[Key].get<QString>());
  }
  return json_text::dumps_q(Values, json_text::Layout::indented(4));
}

// A stored number as a whole value the field can hold; the range checks of the
// normalisation have already been applied to the stored number itself.
int whole(double Value) { return static_cast<int>(std::trunc(std::clamp(Value, -1e6, 1e6))); }

struct FileState {
  enum Kind { Missing, Unreadable, Readable } State = Missing;
  std::optional<QByteArray> Bytes;  // what was read; nothing when the file could not be opened
  std::optional<AppConfig> Config;  // when Readable, its database path resolved
  QString StoredDbPath;             // when Readable: the database path as the file holds it
};

// Fills Config from the object; false when the object makes the file unreadable (a path that
// is not text, a number field that is not a number). Texts and booleans of another kind keep
// their defaults, except that a number reads into a boolean as its truth value.
bool read_members(const Json& Object, const QString& Dir, AppConfig& Config) {
  bool Readable = true;
  std::map<std::string, double> Numbers;
  record_json::for_each_field<AppConfig>([&](const auto& Field) {
    const auto Member = Object.find(Field.Name);
    if (Member == Object.end()) return;
    auto& Value = Config.*(Field.Pointer);
    using T = std::remove_cvref_t<decltype(Value)>;
    if constexpr (std::is_same_v<T, QString>) {
      const bool IsPath = std::string_view(Field.Name) == "db_path" || std::string_view(Field.Name) == "resources_path";
      if (Member->is_string()) {
        Value = Member->template get<QString>();
      } else if (IsPath) {
        Readable = false;
      }
    } else if constexpr (std::is_same_v<T, bool>) {
      if (Member->is_boolean()) {
        Value = Member->template get<bool>();
      } else if (Member->is_number()) {
        Value = Member->template get<double>() != 0.0;
      }
    } else {
      static_assert(std::is_same_v<T, int>);
      if (Member->is_number()) {
        Numbers[Field.Name] = Member->template get<double>();
      } else {
        Readable = false;
      }
    }
  });
  if (!Readable) return false;
  if (!Object.contains("db_path")) Config.db_path = default_db_path(Dir);

  const auto Number = [&](const char* Key, double Default) {
    const auto It = Numbers.find(Key);
    return It == Numbers.end() ? Default : It->second;
  };
  std::array<double, 3> Sizes{Number("font_small", 12), Number("font_medium", 16), Number("font_large", 18)};
  if (!Object.contains("base_font_tier") && Sizes == PRE_MIGRATION_DEFAULT_SIZES) Sizes = {12, 16, 18};
  Config.font_small = snap_to_allowed_size(Sizes[0]);
  Config.font_medium = snap_to_allowed_size(Sizes[1]);
  Config.font_large = snap_to_allowed_size(Sizes[2]);

  const double Decimals = Number("currency_decimals", 2);
  Config.currency_decimals = std::isnan(Decimals) ? 2 : whole(std::clamp(Decimals, 0.0, 3.0));
  const double Month = Number("fiscal_year_start_month", 1);
  Config.fiscal_year_start_month = Month >= 1 && Month <= 12 ? whole(Month) : 1;
  return true;
}

FileState read_config_file(const QString& Dir) {
  FileState Result;
  const QString Path = QDir(Dir).filePath(config_file_name());
  const QFileInfo Info(Path);
  if (!Info.exists()) return Result;
  Result.State = FileState::Unreadable;
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return Result;
  Result.Bytes = File.readAll();
  if (File.error() != QFileDevice::NoError) {
    Result.Bytes.reset();
    return Result;
  }
  // A byte-order mark, bytes that are not UTF-8 and an empty file all fail here.
  const std::optional<Json> Parsed = json_text::loads(*Result.Bytes);
  if (!Parsed || !Parsed->is_object()) return Result;
  AppConfig Config(QString(), default_resources_path());
  if (!read_members(*Parsed, Dir, Config)) return Result;
  Config.normalize();
  // A path written before the data folder was renamed or moved to another home names a file
  // that is no longer there; the record carries the file as it is now.
  Result.StoredDbPath = Config.db_path;
  Config.db_path = app_paths::resolve_stored_path(Config.db_path);
  Result.State = FileState::Readable;
  Result.Config = std::move(Config);
  return Result;
}

}  // namespace

namespace config {
QString default_db_path() { return qz::default_db_path(app_paths::data_dir_path()); }
}  // namespace config

AppConfig::AppConfig(QString DbPath, QString ResourcesPath)
    : db_path(std::move(DbPath)), resources_path(std::move(ResourcesPath)) {
  normalize();
}

void AppConfig::normalize() {
  font_small = snap_to_allowed_size(font_small);
  font_medium = std::max(snap_to_allowed_size(font_medium), font_small);
  font_large = std::max(snap_to_allowed_size(font_large), font_medium);
  keep_if_allowed(base_font_tier, {"small", "medium", "large"}, "medium");
  keep_if_allowed(currency_symbol_position, {"before", "after"}, "before");
  currency_decimals = std::clamp(currency_decimals, 0, 3);
  keep_if_allowed(number_format, {"US", "EU", "SPACE", "INDIAN"}, "US");
  keep_if_allowed(date_format, {"DMY", "MDY", "ISO", "LONG"}, "MDY");
  keep_if_allowed(paper_size, {"A4", "Letter"}, "A4");
  if (fiscal_year_start_month < 1 || fiscal_year_start_month > 12) fiscal_year_start_month = 1;
  keep_if_allowed(measurement_unit, {"cm", "inch"}, "cm");
  keep_if_allowed(dashboard_hero, {"deadlines", "resume"}, "deadlines");
}

AppConfig AppConfig::load() {
  const QString Dir = app_paths::data_dir();
  FileState File = read_config_file(Dir);
  if (File.State == FileState::Readable) {
    AppConfig Config = std::move(*File.Config);
    Config.synced_ = values_of(Config);
    // Recorded as the file has it, so the next save writes the resolved path.
    (*Config.synced_)["db_path"] = File.StoredDbPath;
    return Config;
  }
  // Nothing of an unreadable file is used, a custom database path included; save() keeps a
  // copy of it before replacing it.
  AppConfig Config(default_db_path(Dir), default_resources_path());
  Config.synced_ = values_of(Config);
  if (File.State == FileState::Missing) Config.save();
  return Config;
}

void AppConfig::save() {
  const std::lock_guard Lock(save_mutex());
  const QString Dir = app_paths::data_dir();
  const QString Path = QDir(Dir).filePath(config_file_name());
  const FileState Current = read_config_file(Dir);
  const Json Mine = values_of(*this);
  Json Out = Mine;
  if (Current.State == FileState::Readable && synced_) {
    const Json Theirs = values_of(*Current.Config);
    for (auto It = Out.begin(); It != Out.end(); ++It) {
      if (Mine[It.key()] == (*synced_)[It.key()]) It.value() = Theirs[It.key()];
    }
  }
  if (Current.State == FileState::Unreadable) {
    // The damaged file may hold the only record of a custom database path.
    const QString Copy = Path + QStringLiteral(".damaged");
    if (!Current.Bytes) {
      throw OsError(QStringLiteral("Could not keep a copy of the unreadable '%1'; it was not replaced")
                        .arg(QDir::toNativeSeparators(Path)));
    }
    atomic_file::write(Copy, *Current.Bytes);
  }
  atomic_file::write(Path, file_text(Out).toUtf8());
  synced_ = Mine;
}

}  // namespace qz
