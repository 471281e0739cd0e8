#include "screens/funder_finder/funder_finder_screen.h"
#include "core/crash_logger.h"

#include "core/qt_connect.h"
#include "utils/text.h"

namespace qz {

using funder_finder_screen::fill;

// --- the workers -----------------------------------------------------------------------------

TerritoryDetectThread::TerritoryDetectThread(std::function<std::optional<QString>()> Detect)
    : QThread(nullptr), detect(std::move(Detect)) {}

void TerritoryDetectThread::run() {
  guarded(QStringLiteral("TerritoryDetectThread.run"), [this] {
    DetectedTerritory Result;
    try {
      Result.Code = detect();
    } catch (...) {
      log_current_exception(QStringLiteral("TerritoryDetectThread::run"));
      Result.Code.reset();
    }
    Q_EMIT Detected(Result);
  });
}

FundFeedThread::FundFeedThread(int Generation, std::vector<FeedSource> Sources, Fetch FetchPage)
    : QThread(nullptr), generation(Generation), sources(std::move(Sources)), fetch(std::move(FetchPage)) {}

void FundFeedThread::run() {
  guarded(QStringLiteral("FundFeedThread.run"), [this] {
    FeedResult Result;
    try {
      Result = fund_feed::fetch_feed_funds(sources, fetch);
    } catch (...) {
      log_current_exception(QStringLiteral("FundFeedThread::run"));
      Result = FeedResult();
      for (const FeedSource& Source : sources) Result.FailedSources.append(Source.Name());
    }
    Q_EMIT Finished(generation, Result);
  });
}

FundScrapeThread::FundScrapeThread(int Generation, std::vector<FundCall> Funds, Fetch FetchPage)
    : QThread(nullptr), generation(Generation), funds(std::move(Funds)), fetch(std::move(FetchPage)) {}

void FundScrapeThread::run() {
  guarded(QStringLiteral("FundScrapeThread.run"), [this] {
    PageReadResults Results;
    for (const FundCall& Fund : funds) {
      try {
        Results.push_back({Fund.Id(), fund_scrape::scrape_fund(Fund, fetch), QString()});
      } catch (const FundPageError& Failure) {
        Results.push_back({Fund.Id(), std::nullopt, Failure.Reason});
      } catch (...) {
        log_current_exception(QStringLiteral("FundScrapeThread::run"));
        Results.push_back({Fund.Id(), std::nullopt, fund_scrape::UNREADABLE});
      }
    }
    Q_EMIT Finished(generation, Results);
  });
}

// --- the screen's side -----------------------------------------------------------------------

void FunderFinderScreen::start_detection() {
  if (IsDetecting) return;
  IsDetecting = true;
  const int Generation = ++detect_generation;
  auto* Thread = new TerritoryDetectThread(detect_territory);
  qz::connect(
      Thread, &TerritoryDetectThread::Detected, this,
      [this, Generation](const DetectedTerritory& Answer) { on_territory_detected(Generation, Answer.Code); },
      Qt::QueuedConnection);
  detect_thread = Thread;
  keep_alive(Thread);
  Thread->start();
}

void FunderFinderScreen::on_territory_detected(int Generation, const std::optional<QString>& Code) {
  if (Generation != detect_generation) return;
  IsDetecting = false;
  HasFinishedDetection = true;
  detected_territory = Code ? text::strip(*Code).toUpper() : QString();
  refresh();
}

void FunderFinderScreen::maybe_start_feed() {
  if (IsLoadingFeed || HasTriedFeed) return;
  if (feed_sources.empty() || !fetch_page) return;
  if (!IsFeedForced && !feed_cache.is_stale()) return;
  HasTriedFeed = true;
  IsFeedForced = false;
  IsLoadingFeed = true;
  const int Generation = ++feed_generation;
  auto* Thread = new FundFeedThread(Generation, feed_sources, fetch_page);
  qz::connect(
      Thread, &FundFeedThread::Finished, this,
      [this](int Reported, const FeedResult& Result) { on_feed_finished(Reported, Result); }, Qt::QueuedConnection);
  feed_thread = Thread;
  keep_alive(Thread);
  Thread->start();
}

void FunderFinderScreen::on_feed_finished(int Generation, const FeedResult& Result) {
  if (Generation != feed_generation) return;
  IsLoadingFeed = false;
  if (Result.HasAnySource()) {
    try {
      feed_cache.save(Result.Funds);
    } catch (const OsError&) {
      // The rows saved before stay listed.
    }
  }
  feed_note = feed_note_for(Result);
  refresh();
}

QString FunderFinderScreen::feed_note_for(const FeedResult& Result) const {
  if (Result.HasAnySource() && Result.FailedSources.isEmpty()) return {};
  if (Result.HasAnySource()) return tr("Some fund listings could not be read this time.");
  const auto Saved = feed_cache.load().second;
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
