#pragma once

#include "services/fund_catalog.h"
#include "utils/json_text.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

// The Funders screen's two file caches, in one folder: one JSON file per fund with the record
// read from its call page, and "_open_funds.json" with the open funds last read from the
// listings and the time they were read. Both are written through "<name>.json.tmp" and moved
// over the target, so a reader never meets a half-written file. Neither class holds anything
// but its fields: every operation goes to the disk.
namespace qz::fund_call_cache {

inline const QString FEED_FILE_NAME = QStringLiteral("_open_funds.json");
inline constexpr std::chrono::seconds FEED_MAX_AGE{6 * 60 * 60};

}  // namespace qz::fund_call_cache

namespace qz {

class FundCallCache {
 public:
  explicit FundCallCache(const std::filesystem::path& Folder) : Directory(Folder) {}
  explicit FundCallCache(const QString& Folder) : Directory(Folder.toStdU16String()) {}

  std::filesystem::path Directory;

  // The fund's saved record; nothing when the file is missing, unreadable, not a JSON object
  // or holds another fund's record (its "fund_id" set and different).
  std::optional<json_text::Json> load(const QString& FundId) const;
  // Replaces the fund's file with Record. Throws OsError when the folder, the write or the move
  // fails; the previous file then stays as it was.
  void save(const QString& FundId, const json_text::Json& Record) const;
  // The ".json" entries directly in the folder: every saved record plus the open-funds list.
  int count() const;
  // Removes every ".json" entry, then every ".json.tmp" one; an entry that will not go stays
  // and is not counted. Returns how many went.
  int clear() const;
  // The file that holds the fund's record.
  std::filesystem::path path(const QString& FundId) const;
};

class FundFeedCache {
 public:
  explicit FundFeedCache(const std::filesystem::path& Folder,
                         std::chrono::seconds MaxAge = fund_call_cache::FEED_MAX_AGE)
      : Directory(Folder), MaxAge(MaxAge) {}
  explicit FundFeedCache(const QString& Folder, std::chrono::seconds MaxAge = fund_call_cache::FEED_MAX_AGE)
      : FundFeedCache(std::filesystem::path(Folder.toStdU16String()), MaxAge) {}

  std::filesystem::path Directory;
  std::chrono::seconds MaxAge;

  std::filesystem::path Path() const;

  // The saved rows, whatever their age, and the local time they were read; an empty list and
  // nothing when the file is missing or any part of it is unusable. Rows that are not usable
  // are dropped one by one.
  std::pair<std::vector<FundCall>, std::optional<QDateTime>> load() const;
  // No usable list, or one read more than MaxAge before Now (the local clock when absent).
  bool is_stale(const std::optional<QDateTime>& Now = std::nullopt) const;
  // Replaces the list with Funds read at Now (the local clock when absent). Throws OsError.
  void save(const std::vector<FundCall>& Funds, const std::optional<QDateTime>& Now = std::nullopt) const;
};

}  // namespace qz

namespace qz::fund_call_cache::detail {
// One stored element of "funds" as a record, or nothing when it is not usable.
std::optional<FundCall> fund_from_dict(const json_text::Json& Row);
// The text a cache file holds for Value.
QByteArray file_text(const json_text::Json& Value);
}  // namespace qz::fund_call_cache::detail
