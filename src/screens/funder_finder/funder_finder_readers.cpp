#include "screens/funder_finder/funder_finder_screen.h"
#include "core/background_task.h"
#include "core/crash_logger.h"

#include "utils/text.h"

namespace qz {

using funder_finder_screen::fill;

// --- the workers' work --------------------------------------------------------------------------

namespace {

// Each runs on a worker, on copies of what it was given, and always has an answer for the screen.

// A territory code, or none when the lookup failed or found nothing.
std::optional<QString> detect_territory_code(const std::function<std::optional<QString>()>& Detect) {
  try {
    return Detect();
  } catch (...) {
    log_current_exception(QStringLiteral("Funders: region lookup"));
    return std::nullopt;
  }
}

FeedResult read_feeds(const std::vector<FeedSource>& Sources, const Fetch& FetchPage) {
  try {
    return fund_feed::fetch_feed_funds(Sources, FetchPage);
  } catch (...) {
    log_current_exception(QStringLiteral("Funders: listings read"));
    FeedResult Result;
    for (const FeedSource& Source : Sources) Result.FailedSources.append(Source.Name());
    return Result;
  }
}

// The page's record, or none with the reason; nothing at all once a stop was asked: a read whose
// screen is closing or whose program quits ends at once, and the transfer the stop cut short is
// no failure to log.
PageReadResults read_page(const FundCall& Fund, const Fetch& FetchPage) {
  if (background::is_cancel_requested()) return {};
  try {
    return {{Fund.Id(), fund_scrape::scrape_fund(Fund, FetchPage), QString()}};
  } catch (const FundPageError& Failure) {
    if (background::is_cancel_requested()) return {};
    return {{Fund.Id(), std::nullopt, Failure.Reason}};
  } catch (...) {
    if (background::is_cancel_requested()) return {};
    log_current_exception(QStringLiteral("Funders: page read"));
    return {{Fund.Id(), std::nullopt, fund_scrape::UNREADABLE}};
  }
}

}  // namespace

// --- the screen's side -----------------------------------------------------------------------

// Every worker belongs to the screen: its end and the quit cancel and join them, and
// invalidate_work asks them to stop, dropping what they would still hand over.

void FunderFinderScreen::start_detection() {
  if (is_detecting_) return;
  is_detecting_ = true;
  const int Generation = ++detect_generation_;
  background::run<std::optional<QString>>(
      this, QStringLiteral("Funders: region lookup"), [Detect = detect_territory_] { return detect_territory_code(Detect); },
      [this, Generation](std::optional<QString> Code) { on_territory_detected(Generation, Code); });
}

void FunderFinderScreen::start_page_read(const FundCall& Fund) {
  const int Generation = read_generation_;
  reading_threads_[Fund.Id()] = background::run<PageReadResults>(
      this, QStringLiteral("Funders: page read"),
      [Fund, FetchPage = fetch_page_] { return read_page(Fund, FetchPage); },
      [this, Generation](PageReadResults Results) { on_page_read(Generation, Results); });
}

void FunderFinderScreen::on_territory_detected(int Generation, const std::optional<QString>& Code) {
  if (Generation != detect_generation_) return;
  is_detecting_ = false;
  has_finished_detection_ = true;
  detected_territory_ = Code ? text::strip(*Code).toUpper() : QString();
  refresh();
}

void FunderFinderScreen::maybe_start_feed() {
  if (is_loading_feed_ || has_tried_feed_) return;
  if (feed_sources_.empty() || !fetch_page_) return;
  if (!is_feed_forced_ && !feed_cache_.is_stale()) return;
  has_tried_feed_ = true;
  is_feed_forced_ = false;
  is_loading_feed_ = true;
  const int Generation = ++feed_generation_;
  feed_thread_ = background::run<FeedResult>(
      this, QStringLiteral("Funders: listings read"),
      [Sources = feed_sources_, FetchPage = fetch_page_] { return read_feeds(Sources, FetchPage); },
      [this, Generation](FeedResult Result) { on_feed_finished(Generation, Result); });
}

void FunderFinderScreen::on_feed_finished(int Generation, const FeedResult& Result) {
  if (Generation != feed_generation_) return;
  is_loading_feed_ = false;
  if (Result.HasAnySource()) {
    try {
      feed_cache_.save(Result.Funds);
    } catch (const OsError&) {
      // The rows saved before stay listed.
    }
  }
  feed_note_ = feed_note_for(Result);
  refresh();
}

QString FunderFinderScreen::feed_note_for(const FeedResult& Result) const {
  if (Result.HasAnySource() && Result.FailedSources.isEmpty()) return {};
  if (Result.HasAnySource()) return tr("Some fund listings could not be read this time.");
  const auto Saved = feed_cache_.load().second;
  if (Saved) {
    const std::vector<std::pair<QString, QString>> Date{
        {QStringLiteral("{date}"), funder_match::format_call_date(Saved->date().toString(Qt::ISODate))}};
    return Result.IsOffline ? fill(tr("This computer is offline, so this is the list saved on {date}."), Date)
                            : fill(tr("The fund listings could not be read, so this is the list saved on {date}."), Date);
  }
  return Result.IsOffline ? tr("This computer is offline, so only the funds that ship with Quillora are listed.")
                          : tr("The fund listings could not be read, so only the funds that ship with Quillora are listed.");
}

}  // namespace qz
