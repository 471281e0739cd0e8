#pragma once

#include "services/funders/catalog.h"
#include "services/funders/scrape.h"

#include <QByteArray>
#include <QDate>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Open calls read from public listings: RSS feeds of open calls, web pages that list calls,
// and PDF or Word files that are each one call.
namespace qz::fund_feed {

inline const QString SOURCE_RSS = QStringLiteral("rss");
inline const QString SOURCE_PAGE = QStringLiteral("page");
inline const QString SOURCE_DOCUMENT = QStringLiteral("document");

// An undated item stays only while it was listed at most this many days before today.
inline constexpr int UNDATED_KEEP_DAYS = 45;
inline constexpr int MAX_ITEMS_PER_FEED = 200;

}  // namespace qz::fund_feed

namespace qz {

// One public listing of open calls. A value, compared and hashed by its four fields.
class FeedSource {
 public:
  struct Fields {
    QString Name;
    QStringList Urls;
    QString Kind = fund_feed::SOURCE_RSS;
    QStringList Countries{};
    bool operator==(const Fields&) const = default;
  };
  explicit FeedSource(Fields Values) : f_(std::move(Values)) {}
  const QString& Name() const { return f_.Name; }
  const QStringList& Urls() const { return f_.Urls; }
  const QString& Kind() const { return f_.Kind; }
  const QStringList& Countries() const { return f_.Countries; }
  bool operator==(const FeedSource& Other) const { return f_ == Other.f_; }

 private:
  Fields f_;
};

size_t qHash(const FeedSource& Source, size_t Seed = 0);

// What one pass over the listings produced.
struct FeedResult {
  std::vector<FundCall> Funds;
  QStringList ReadSources;
  QStringList FailedSources;
  bool IsOffline = false;
  bool HasAnySource() const { return !ReadSources.isEmpty(); }
};

}  // namespace qz

namespace qz::fund_feed {

// The four listings read by default; the one place where listings are added or removed.
std::vector<FeedSource> default_feed_sources();

// Every address of every source, once each and in order, through FetchPage; the rows of all
// pages de-duplicated by id and by folded name. A page that fails costs only that address.
FeedResult fetch_feed_funds(const std::vector<FeedSource>& Sources, const Fetch& FetchPage,
                            const std::optional<QDate>& Today = std::nullopt);
// The rows of one fetched page, read by the reader its content calls for.
std::vector<FundCall> parse_source(const FeedSource& Source, const FetchedPage& Page,
                                   const std::optional<QDate>& Today = std::nullopt);
// The rows of one RSS 2.0 body; FundPageError "unreadable" when it is no such feed.
std::vector<FundCall> parse_feed(const QString& SourceName, const QByteArray& Body,
                                 const std::optional<QDate>& Today = std::nullopt, const QStringList& Countries = {});
std::vector<FundCall> parse_listing_page(const FeedSource& Source, const FetchedPage& Page,
                                         const std::optional<QDate>& Today = std::nullopt);
std::optional<FundCall> parse_document(const FeedSource& Source, const FetchedPage& Page,
                                       const std::optional<QDate>& Today = std::nullopt);

namespace detail {
QStringList countries(const QString& Title, const QStringList& Categories, const QString& Description);
QString fund_name(const QString& Title);
QString funder(const QString& Description);
QString kind(const QString& Title, const QStringList& Categories);
QString fund_id(const QString& Link);
QString summary(const QString& Text);
QString plain(const QString& Html);
// The calendar date an RFC 2822 stamp is written for, in its own offset.
std::optional<QDate> rfc2822_date(const QString& Stamp);
QString eligibility_phrase(const QString& Text);
std::optional<FundCall> fund_from_listing(const FeedSource& Source, const QString& Url, const QString& Title,
                                          const QString& Context, const QDate& Today, bool IsTitleFromText = false);
bool is_round_up(const QString& Title);
}  // namespace detail

}  // namespace qz::fund_feed
