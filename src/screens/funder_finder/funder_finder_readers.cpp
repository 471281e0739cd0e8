#include "screens/funder_finder/funder_finder_screen.h"
#include "core/background_task.h"
#include "core/crash_logger.h"

#include "core/qt_connect.h"
#include "utils/text.h"

namespace qz {

using funder_finder_screen::fill;

// --- the workers -----------------------------------------------------------------------------

TerritoryDetectThread::TerritoryDetectThread(std::function<std::optional<QString>()> Detect)
    : QThread(nullptr), detect_(std::move(Detect)) {}

void TerritoryDetectThread::run() {
  guarded(QStringLiteral("TerritoryDetectThread.run"), [this] {
    DetectedTerritory Result;
    try {
      Result.Code = detect_();
    } catch (...) {
      log_current_exception(QStringLiteral("TerritoryDetectThread::run"));
      Result.Code.reset();
    }
    outcome_->put(std::move(Result));
    Q_EMIT Detected();
  });
}

FundFeedThread::FundFeedThread(int Generation, std::vector<FeedSource> Sources, Fetch FetchPage)
    : QThread(nullptr), generation_(Generation), sources_(std::move(Sources)), fetch_(std::move(FetchPage)) {}

void FundFeedThread::run() {
  guarded(QStringLiteral("FundFeedThread.run"), [this] {
    FeedResult Result;
    try {
      Result = fund_feed::fetch_feed_funds(sources_, fetch_);
    } catch (...) {
      log_current_exception(QStringLiteral("FundFeedThread::run"));
      Result = FeedResult();
      for (const FeedSource& Source : sources_) Result.FailedSources.append(Source.Name());
    }
    outcome_->put(std::move(Result));
    Q_EMIT Finished(generation_);
  });
}

FundScrapeThread::FundScrapeThread(int Generation, std::vector<FundCall> Funds, Fetch FetchPage)
    : QThread(nullptr), generation_(Generation), funds_(std::move(Funds)), fetch_(std::move(FetchPage)) {}

void FundScrapeThread::run() {
  guarded(QStringLiteral("FundScrapeThread.run"), [this] {
    PageReadResults Results;
    // A read whose screen is closing or whose program quits ends at once; the transfer the stop
    // cut short is no failure to log.
    for (const FundCall& Fund : funds_) {
      if (background::is_cancel_requested()) break;
      try {
        Results.push_back({Fund.Id(), fund_scrape::scrape_fund(Fund, fetch_), QString()});
      } catch (const FundPageError& Failure) {
        if (background::is_cancel_requested()) break;
        Results.push_back({Fund.Id(), std::nullopt, Failure.Reason});
      } catch (...) {
        if (background::is_cancel_requested()) break;
        log_current_exception(QStringLiteral("FundScrapeThread::run"));
        Results.push_back({Fund.Id(), std::nullopt, fund_scrape::UNREADABLE});
      }
    }
    outcome_->put(std::move(Results));
    Q_EMIT Finished(generation_);
  });
}

// --- the screen's side -----------------------------------------------------------------------

void FunderFinderScreen::start_detection() {
  if (is_detecting_) return;
  is_detecting_ = true;
  const int Generation = ++detect_generation_;
  auto* Thread = new TerritoryDetectThread(detect_territory);
  qz::connect(
      Thread, &TerritoryDetectThread::Detected, this,
      [this, Generation, Answer = Thread->outcome()] {
        on_territory_detected(Generation, Answer->take().value_or(DetectedTerritory()).Code);
      },
      Qt::QueuedConnection);
  detect_thread_ = Thread;
  keep_alive(Thread);
  Thread->start();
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
  if (feed_sources_.empty() || !fetch_page) return;
  if (!is_feed_forced_ && !feed_cache_.is_stale()) return;
  has_tried_feed_ = true;
  is_feed_forced_ = false;
  is_loading_feed_ = true;
  const int Generation = ++feed_generation_;
  auto* Thread = new FundFeedThread(Generation, feed_sources_, fetch_page);
  qz::connect(
      Thread, &FundFeedThread::Finished, this,
      [this, Outcome = Thread->outcome()](int Reported) {
        on_feed_finished(Reported, Outcome->take().value_or(FeedResult()));
      },
      Qt::QueuedConnection);
  feed_thread_ = Thread;
  keep_alive(Thread);
  Thread->start();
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
