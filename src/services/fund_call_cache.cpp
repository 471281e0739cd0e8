/*
 * Stores fund records as JSON files named after the fund's id, and the list of open funds under
 * one fixed name. Saving runs through file_text and write_replacing and reports trouble as
 * OsError. Loading runs through is_file, read_bytes and json_text::loads, and a step that fails
 * there ends in an empty result, so a damaged cache looks like a missing one. fund_from_dict turns
 * stored rows back into FundCall values, so its key names must match those FundFeedCache::save
 * writes.
 */
#include "services/fund_call_cache.h"

#include "errors.h"

#include <QFile>

#include <cerrno>
#include <system_error>

namespace qz {
namespace fs = std::filesystem;
using json_text::Json;

namespace {

const QString JSON_SUFFIX = QStringLiteral(".json");
// Does not end in ".json", so count() passes over a leftover temporary file and clear() needs a
// second search for it.
const QString TMP_SUFFIX = QStringLiteral(".json.tmp");

// Goes through UTF-16, so names outside ASCII do not depend on the platform's narrow path
// encoding.
QString as_text(const fs::path& Path) { return QString::fromStdU16String(Path.u16string()); }

// The error_code overload does not throw for a missing or unreadable path; such a path simply
// reads as no folder.
bool is_folder(const fs::path& Path) {
  std::error_code Failure;
  return fs::is_directory(Path, Failure);
}

bool is_file(const fs::path& Path) {
  std::error_code Failure;
  return fs::is_regular_file(Path, Failure);
}

// Names end in Suffix; on Windows without regard to letter case, as the file system does.
bool has_suffix(const QString& Name, const QString& Suffix) {
#ifdef Q_OS_WIN
  return Name.endsWith(Suffix, Qt::CaseInsensitive);
#else
  return Name.endsWith(Suffix);
#endif
}

// Looks at names only, so a subfolder called "x.json" is found too, though nothing inside it is. A
// folder that cannot be opened, or an error halfway, ends the walk and returns what was found up
// to then.
std::vector<fs::path> entries_ending(const fs::path& Folder, const QString& Suffix) {
  std::vector<fs::path> Found;
  std::error_code Failure;
  for (fs::directory_iterator It(Folder, Failure), End; !Failure && It != End; It.increment(Failure)) {
    const QString Name = QString::fromStdU16String(It->path().filename().u16string());
    if (has_suffix(Name, Suffix)) Found.push_back(It->path());
  }
  return Found;
}

std::optional<QByteArray> read_bytes(const fs::path& Path) {
  QFile File(as_text(Path));
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  return File.readAll();
}

// The folder with its parents, the content into "<name>.json.tmp", then one move over Target.
void write_replacing(const fs::path& Target, const QByteArray& Content) {
  std::error_code Failure;
  // A folder that already exists is no failure here.
  fs::create_directories(Target.parent_path(), Failure);
  if (Failure) {
    throw OsError(os_failure_message(QStringLiteral("Could not create the folder"), as_text(Target.parent_path()),
                                     Failure.value()),
                  Failure.value());
  }
  QString Name = QString::fromStdU16String(Target.filename().u16string());
  // Target must end in ".json", because the chop takes five characters unseen: "abc.json" becomes
  // "abc", then "abc.json.tmp" in the same folder, which keeps the rename within one volume.
  Name.chop(JSON_SUFFIX.size());
  const fs::path Temporary = Target.parent_path() / QString(Name + TMP_SUFFIX).toStdU16String();
  {
    // The inner block closes the file before the rename; Windows does not let a file held open
    // like this be moved.
    QFile File(as_text(Temporary));
    // Cleared so that a failure which sets no errno reports 0 and not a code left by an earlier
    // call.
    errno = 0;
    // The flush brings out a full disk here, where it can still be reported and the target has not
    // been touched.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Content) != Content.size() || !File.flush()) {
      const int Errno = errno;
      throw OsError(os_failure_message(QStringLiteral("Could not write"), as_text(Temporary), Errno), Errno);
    }
  }
  fs::rename(Temporary, Target, Failure);
  if (Failure) {
    throw OsError(os_failure_message(QStringLiteral("Could not replace"), as_text(Target), Failure.value()),
                  Failure.value());
  }
}

// The saved time: the written form, a date alone (midnight), fractions of a second or an
// offset (converted to local time).
std::optional<QDateTime> read_time(const Json& Value) {
  if (!Value.is_string()) return std::nullopt;
  const QString Text = QString::fromStdString(Value.get<std::string>());
  // Ten characters are taken as a date alone: "2026-11-01" gives that day at 00:00 local time.
  if (Text.size() == 10) {
    const QDate Day = QDate::fromString(Text, Qt::ISODate);
    if (!Day.isValid()) return std::nullopt;
    return QDateTime(Day, QTime(0, 0));
  }
  // 19 is the length of "2026-11-01T08:30:00", with the "T" at index 10. Testing the length first
  // keeps at(10) in range.
  if (Text.size() < 19 || Text.at(10) != QLatin1Char('T')) return std::nullopt;
  const QDateTime Time = QDateTime::fromString(Text, Qt::ISODateWithMs);
  if (!Time.isValid()) return std::nullopt;
  // Text without an offset parses as local time and passes through; one with "Z" or "+05:30" is
  // converted.
  return Time.timeSpec() == Qt::LocalTime ? Time : Time.toLocalTime();
}

QDateTime local_now(const std::optional<QDateTime>& Now) { return Now ? *Now : QDateTime::currentDateTime(); }

}  // namespace

namespace fund_call_cache::detail {

QByteArray file_text(const Json& Value) {
  QByteArray Text = QByteArray::fromStdString(json_text::dumps(Value, json_text::Layout::indented(2).with_ensure_ascii(false)));
#ifdef Q_OS_WIN
  // JSON escapes a line break inside a string, so this changes only the breaks of the layout
  // itself.
  Text.replace("\n", "\r\n");
#endif
  return Text;
}

std::optional<FundCall> fund_from_dict(const Json& Row) {
  if (!Row.is_object()) return std::nullopt;
  FundCall::Fields F;
  // A member of the wrong JSON type rejects the row: only hand-edited files have one.
  auto Text = [&Row](const char* Name, QString& Into, bool IsRequired) {
    const auto It = Row.find(Name);
    // A missing optional key leaves the field empty, while a missing required one rejects the row.
    // A key that is present with null fails the string test below in both cases.
    if (It == Row.end()) return !IsRequired;
    if (!It->is_string()) return false;
    Into = QString::fromStdString(It->get<std::string>());
    return true;
  };
  if (!Text("Id", F.Id, true) || !Text("FundName", F.FundName, true) || !Text("FunderName", F.FunderName, true) ||
      !Text("DetailUrl", F.DetailUrl, true) || !Text("Kind", F.Kind, true) || !Text("Summary", F.Summary, true) ||
      !Text("OpenedOn", F.OpenedOn, false) || !Text("Deadline", F.Deadline, false) ||
      !Text("Duration", F.Duration, false) || !Text("SourceName", F.SourceName, false) ||
      !Text("ListedOn", F.ListedOn, false)) {
    return std::nullopt;
  }
  if (const auto It = Row.find("EligibleCountries"); It != Row.end() && !It->is_null()) {
    if (!It->is_array()) return std::nullopt;
    for (const Json& Code : *It) {
      // One code that is not a string rejects the whole row, not just that code.
      if (!Code.is_string()) return std::nullopt;
      F.EligibleCountries.append(QString::fromStdString(Code.get<std::string>()));
    }
  }
  if (const auto It = Row.find("DurationDays"); It != Row.end() && !It->is_null()) {
    // A whole number written as 240.0 is a floating-point value in JSON terms and is refused.
    if (!It->is_number_integer()) return std::nullopt;
    F.DurationDays = It->get<long long>();
  }
  // These three must also hold text; the other required fields, such as Summary, may be present
  // and empty.
  if (F.Id.isEmpty() || F.FundName.isEmpty() || F.DetailUrl.isEmpty()) return std::nullopt;
  return FundCall(std::move(F));
}

}  // namespace fund_call_cache::detail

// --- FundCallCache ---------------------------------------------------------------------------

fs::path FundCallCache::path(const QString& FundId) const {
  // Ids are reduced to letters, digits, "-" and "_", so separators and dots never reach the file
  // name: "a/b.c" becomes "a-b-c.json". Different ids can therefore share a name, which is why
  // load() compares "fund_id".
  const QString Id = FundId.isEmpty() ? QStringLiteral("fund") : FundId;
  QString Safe;
  Safe.reserve(Id.size());
  // One character out per code point (a lone surrogate reads as U+FFFD, so it becomes "-" too).
  for (const char32_t Point : Id.toUcs4()) {
    if (QChar::isLetterOrNumber(Point) || Point == U'-' || Point == U'_') {
      Safe.append(QString::fromUcs4(&Point, 1));
    } else {
      Safe.append(QLatin1Char('-'));
    }
  }
  return Directory / QString(Safe + JSON_SUFFIX).toStdU16String();
}

std::optional<Json> FundCallCache::load(const QString& FundId) const {
  const fs::path File = path(FundId);
  if (!is_file(File)) return std::nullopt;
  const auto Bytes = read_bytes(File);
  if (!Bytes) return std::nullopt;
  auto Value = json_text::loads(*Bytes);
  if (!Value || !Value->is_object()) return std::nullopt;
  const auto Stored = Value->find("fund_id");
  // A record that names no owner is accepted for whichever id led to this file.
  if (Stored == Value->end() || Stored->is_null() || (Stored->is_string() && Stored->get<std::string>().empty())) {
    return Value;
  }
  if (Stored->is_string() && QString::fromStdString(Stored->get<std::string>()) == FundId) return Value;
  return std::nullopt;
}

// Record is stored as given. "fund_id" is not added here, so load() can tell owners apart only if
// the caller has put it in.
void FundCallCache::save(const QString& FundId, const Json& Record) const {
  write_replacing(path(FundId), fund_call_cache::detail::file_text(Record));
}

int FundCallCache::count() const {
  if (!is_folder(Directory)) return 0;
  return int(entries_ending(Directory, JSON_SUFFIX).size());
}

int FundCallCache::clear() const {
  if (!is_folder(Directory)) return 0;
  // Both lists are complete before the first removal, so the folder is not changed while it is
  // being walked.
  std::vector<fs::path> Doomed = entries_ending(Directory, JSON_SUFFIX);
  const std::vector<fs::path> Temporary = entries_ending(Directory, TMP_SUFFIX);
  Doomed.insert(Doomed.end(), Temporary.begin(), Temporary.end());
  int Removed = 0;
  for (const fs::path& Entry : Doomed) {
    std::error_code Failure;
    // remove() also takes an empty folder; a folder so named that holds files stays.
    if (fs::is_directory(Entry, Failure)) continue;
    // remove() returns false without an error when the entry has already gone, and such an entry
    // is not counted.
    if (fs::remove(Entry, Failure) && !Failure) ++Removed;
  }
  return Removed;
}

// --- FundFeedCache ---------------------------------------------------------------------------

fs::path FundFeedCache::Path() const { return Directory / fund_call_cache::FEED_FILE_NAME.toStdU16String(); }

std::pair<std::vector<FundCall>, std::optional<QDateTime>> FundFeedCache::load() const {
  const std::pair<std::vector<FundCall>, std::optional<QDateTime>> Nothing;
  if (!is_file(Path())) return Nothing;
  const auto Bytes = read_bytes(Path());
  if (!Bytes) return Nothing;
  const auto Value = json_text::loads(*Bytes);
  if (!Value || !Value->is_object()) return Nothing;
  const auto Stamp = Value->find("fetched_at");
  // Rows without a time have no known age, so the whole file counts as unusable.
  if (Stamp == Value->end()) return Nothing;
  const auto FetchedAt = read_time(*Stamp);
  if (!FetchedAt) return Nothing;
  std::vector<FundCall> Rows;
  const auto Funds = Value->find("funds");
  if (Funds != Value->end()) {
    const Json& F = *Funds;
    // A non-zero number or true makes the file unusable; null, false, zero and empty hold no rows,
    // and a string or an object offers only characters or names, which no row reader accepts.
    if ((F.is_number() && F != 0) || (F.is_boolean() && F.get<bool>())) return Nothing;
    if (F.is_array()) {
      for (const Json& Row : F) {
        if (auto Fund = fund_call_cache::detail::fund_from_dict(Row)) Rows.push_back(std::move(*Fund));
      }
    }
  }
  // A file with a time but no "funds" gives an empty list with that time, so is_stale() still sees
  // when the last read took place.
  return {std::move(Rows), FetchedAt};
}

bool FundFeedCache::is_stale(const std::optional<QDateTime>& Now) const {
  const auto FetchedAt = load().second;
  if (!FetchedAt) return true;
  const qint64 AgeSeconds = FetchedAt->secsTo(local_now(Now));
  // The limit itself is still fresh: with the default of 21600 seconds, an age of 21600 is not
  // stale and 21601 is.
  return AgeSeconds > MaxAge.count();
}

void FundFeedCache::save(const std::vector<FundCall>& Funds, const std::optional<QDateTime>& Now) const {
  Json Rows = Json::array();
  for (const FundCall& Fund : Funds) {
    Json Row = Json::object();
    Row["Id"] = Fund.Id();
    Row["FundName"] = Fund.FundName();
    Row["FunderName"] = Fund.FunderName();
    Row["DetailUrl"] = Fund.DetailUrl();
    Json Countries = Json::array();
    for (const QString& Code : Fund.EligibleCountries()) Countries.push_back(Code);
    Row["EligibleCountries"] = std::move(Countries);
    Row["Kind"] = Fund.Kind();
    Row["Summary"] = Fund.Summary();
    Row["OpenedOn"] = Fund.OpenedOn();
    Row["Deadline"] = Fund.Deadline();
    Row["Duration"] = Fund.Duration();
    // null keeps "no duration known" apart from zero days; fund_from_dict leaves the field unset
    // for it.
    Row["DurationDays"] = Fund.DurationDays() ? Json(*Fund.DurationDays()) : Json(nullptr);
    Row["SourceName"] = Fund.SourceName();
    Row["ListedOn"] = Fund.ListedOn();
    Rows.push_back(std::move(Row));
  }
  Json Content = Json::object();
  // Local time without an offset, 19 characters long, which read_time takes back as local time.
  Content["fetched_at"] = local_now(Now).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
  Content["funds"] = std::move(Rows);
  write_replacing(Path(), fund_call_cache::detail::file_text(Content));
}

}  // namespace qz
