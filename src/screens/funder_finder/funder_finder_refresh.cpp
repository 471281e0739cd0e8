/*
 * Decides what the list shows: first the country, then its funds, then a row for each with its
 * call and saved page. A step that cannot go on puts up a message and returns. Region lookup and
 * listings read run in the background and call refresh again when they end, so one visit may pass
 * through here several times. The generation counters let invalidate_work disown answers still on
 * their way.
 */
#include "screens/funder_finder/funder_finder_screen.h"
#include "core/crash_logger.h"

#include "core/background_task.h"
#include "core/qt_connect.h"

namespace qz {

using funder_finder_screen::fill;

void FunderFinderScreen::refresh() {
  has_built_ = true;
  try {
    refresh_body();
  } catch (...) {
    log_current_exception(QStringLiteral("FunderFinderScreen::refresh"));
    show_message(tr("Couldn't load funds. Try again."), false);
  }
}

void FunderFinderScreen::refresh_body() {
  const QString ProfileCountry = profile_country();
  const auto [TerritoryCode, RegionSource] = settings_reader_();
  // has_finished_detection_ is set even when the lookup found nothing; without it, refresh and
  // lookup would start each other for ever.
  if (funder_match::needs_network_country(ProfileCountry, RegionSource) && !has_finished_detection_) {
    show_message(tr("Checking this computer's location…"), false, true);
    start_detection();
    // The message went up before the lookup began: the button follows the busy state now.
    sync_start_fresh_button();
    return;
  }
  // None means that no lookup has finished; an empty text means that one finished and found
  // nothing.
  const std::optional<QString> Detected =
      has_finished_detection_ ? std::optional<QString>(detected_territory_) : std::nullopt;
  const ResolvedCountry Resolved = funder_match::resolve_country(ProfileCountry, TerritoryCode, RegionSource, Detected);
  resolved_ = Resolved;
  if (Resolved.TerritoryCode().isEmpty()) {
    rows_.clear();
    show_message(unknown_country_text(Resolved), true);
    return;
  }
  // Comes before the funds are gathered, as it may set is_loading_feed_, which picks the message
  // below. It does not wait: funds already at hand are listed meanwhile.
  maybe_start_feed();
  const std::vector<FundCall> Funds = funder_match::funds_for_country(Resolved.TerritoryCode(), all_funds());
  if (Funds.empty()) {
    rows_.clear();
    const std::vector<std::pair<QString, QString>> Country{{QStringLiteral("{country}"), Resolved.CountryName()}};
    QString Text = is_loading_feed_ ? fill(tr("Looking for open funds for {country} online…"), Country)
                                 : fill(tr("No open funds are listed for {country} right now."), Country);
    // While a read is under way the note still speaks of the one before, so it is left out.
    if (!is_loading_feed_ && !feed_note_.isEmpty()) Text += QLatin1Char(' ') + feed_note_;
    show_message(Text, false, is_loading_feed_);
    return;
  }
  std::map<QString, json_text::Json> Records;
  for (const FundCall& Fund : Funds) Records.emplace(Fund.Id(), funder_match::merged_record(Fund, saved_page(Fund.Id())));
  rows_ = funder_match::ensure_fund_calls(Funds, Records, organization_id_, &calls_, false);
  // The rows are new objects, so the mark of a running read has to be put back.
  for (FundIntake& Row : rows_) Row.IsReading = reading_threads_.count(Row.Fund.Id()) > 0;
  render();
}

std::vector<FundCall> FunderFinderScreen::all_funds() const {
  const std::vector<FundCall>& Shipped = catalog_ ? *catalog_ : fund_catalog::catalog();
  return funder_match::merge_fund_lists(Shipped, feed_cache_.load().first);
}

// Spares reading the file again while its time and size stay as they were. Both are taken before
// the load, so a file rewritten in between no longer matches and is loaded next time.
std::optional<json_text::Json> FunderFinderScreen::saved_page(const QString& FundId) {
  const std::filesystem::path File = cache_.path(FundId);
  std::error_code Error;
  const auto Time = std::filesystem::last_write_time(File, Error);
  const std::uintmax_t Size = Error ? 0 : std::filesystem::file_size(File, Error);
  if (Error) {
    // No file (or none that can be looked at): the cache says what that means.
    saved_pages_.erase(FundId);
    return cache_.load(FundId);
  }
  if (const auto Found = saved_pages_.find(FundId);
      Found != saved_pages_.end() && Found->second.Time == Time && Found->second.Size == Size) {
    return Found->second.Record;
  }
  std::optional<json_text::Json> Record = cache_.load(FundId);
  saved_pages_.insert_or_assign(FundId, SavedPage{Time, Size, Record});
  return Record;
}

// Cancelling alone is not enough, since an answer may already be queued; raising the counters
// makes the handlers drop it. The next refresh may then look up the region again.
void FunderFinderScreen::invalidate_work() {
  // The work under way is dropped: its workers are asked to stop rather than read on.
  background::cancel(this);
  ++detect_generation_;
  ++feed_generation_;
  ++read_generation_;
  is_detecting_ = false;
  is_loading_feed_ = false;
  has_finished_detection_ = false;
  reading_threads_.clear();
}

// Both flags are needed: has_tried_feed_ would stop maybe_start_feed at once, and the forced flag
// passes its staleness check. Nothing is read until the next refresh.
void FunderFinderScreen::restart_reading() {
  is_feed_forced_ = true;
  has_tried_feed_ = false;
  invalidate_work();
}

}  // namespace qz
