#pragma once

#include "errors.h"
#include "services/funders/catalog.h"
#include "utils/json_text.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The call-page reader: fetching one https address, the readable text and links of a fetched
// web page, PDF or Word file, the dates and fields of call text, and the scrape of one call into
// the overlay that fills its fund record.
namespace qz {

// Bytes from one https address.
struct FetchedPage {
  QString Url;
  // The media type in lower case without parameters; empty only for a response without headers.
  QString ContentType;
  QByteArray Body;
  bool operator==(const FetchedPage&) const = default;
};

// What a fetch function other than fetch_page may hand back: any of the three parts may be
// missing, and the body may even be text (which is refused).
struct PageLike {
  std::optional<QString> Url;
  std::optional<QString> ContentType;
  std::optional<std::variant<QByteArray, QString>> Body;
};

using FetchResult = std::variant<FetchedPage, PageLike>;
// An address in, a page out; raises FundPageError (or anything else) when it cannot.
using Fetch = std::function<FetchResult(const QString& Url)>;

// The call page could not be read. Reason is 'offline' or 'unreadable'.
class FundPageError : public Error {
 public:
  explicit FundPageError(const QString& Reason) : Error(Reason), Reason(Reason) {}
  QString kind() const override { return QStringLiteral("FundPageError"); }
  const QString Reason;
};

}  // namespace qz

namespace qz::fund_scrape {

inline const QString OFFLINE = QStringLiteral("offline");
inline const QString UNREADABLE = QStringLiteral("unreadable");

inline constexpr double FETCH_TIMEOUT_SECONDS = 20;
inline constexpr qsizetype MAX_BODY_BYTES = 8000000;
inline constexpr const char* USER_AGENT = "Quillora/1.0 (grant call reader)";

// One https address read with GET: the final address, its media type and the body. Every
// failure is a FundPageError "offline" (the site could not be reached) or "unreadable" (the
// address or the answer cannot be used); a fault of the HTTP exchange itself passes unchanged.
// Blocking: never on the interface thread.
FetchedPage fetch_page(const QString& Url, double TimeoutSeconds = FETCH_TIMEOUT_SECONDS);

// Each line with its white space collapsed, at most one blank line between paragraphs, "\n" as
// the only line break and nothing blank at either end.
QString clean_text(const QString& Text);

// The fields of one call's text, keys always present in this order: "opened_on", "deadline",
// "duration", "duration_days" (integer or null), "funding", "eligibility", "requirements",
// "required_documents", "focus_areas".
json_text::Json parse_call_text(const QString& Text);

// Every complete date written in Text, in order (repeats kept, impossible dates left out).
std::vector<QDate> bare_dates(const QString& Text);

// One call read from its page and at most two sources it points at, as the overlay laid over
// its fund record: the nine call-text keys, then "description", "source_kind", "source_url" and
// "attachments". The call page must be read; any other source that fails is skipped.
json_text::Json scrape_fund(const FundCall& Fund, const Fetch& FetchPage);

namespace detail {

FetchedPage as_page(const FetchResult& Value, const QString& FallbackUrl);
// The lower-case network location (host, port, user part as written) without one leading "www.".
QString host(const QString& Url);
// "pdf", "docx", "doc" or "html": the body's signature first, then the type and the path ending.
QString kind_of(const QString& Url, const QString& ContentType, const QByteArray& Body = {});
// The scheme of a written address in lower case, or empty text.
QString scheme_of(const QString& Url);
// The path of a written address, without query and fragment, as written.
QString path_of(const QString& Url);

using Link = std::pair<QString, QString>;  // target as written, link text

// The visible call text and the anchors of one web page. Start and end tags, text, and the
// raw content of script and style are read by a tokenizer of our own that infers no end tags.
class PageReader {
 public:
  PageReader() = default;
  virtual ~PageReader() = default;
  void feed(const QString& Text);
  void close();
  QString text() const;

  std::vector<Link> Links;

 protected:
  virtual void handle_starttag(const QString& Tag, const std::vector<std::pair<QString, QString>>& Attrs);
  virtual void handle_endtag(const QString& Tag);
  virtual void handle_data(const QString& Data);

  QString href_;
  std::vector<std::pair<QString, int>> skip_stack_;
  QStringList parts_;
  qsizetype parts_length_ = 0;  // code units of Parts joined

 private:
  void append(const QString& Text);
  void run(QStringView Input);

  QHash<QString, int> open_counts_;
  std::vector<std::pair<QString, int>> content_stack_;
  QStringList content_parts_;
  QStringList link_text_;
  QString pending_;
};

QString text_from_body(const QByteArray& Body, const QString& Kind);
QString html_text(const QByteArray& Body);
std::vector<Link> links(const QByteArray& Body);
QString pdf_text(const QByteArray& Body);
QString docx_text(const QByteArray& Body);
QString doc_text(const QByteArray& Body);
QString drop_repeated_lines(const QString& Text);

// Dates.
std::optional<QDate> parse_date(const QString& Fragment);
std::pair<std::optional<QDate>, std::optional<QDate>> dates(const QString& Text);

// Call-text fields.
std::pair<QString, std::optional<long long>> duration(const QString& Text);
QString funding(const QString& Text);
QString paragraph_containing(const QString& Text, const QStringList& Needles);
QStringList documents(const QString& Text);

// The scrape.
struct ReadSource {
  QString Url;
  QString Kind;
  QString Text;
  std::optional<std::vector<Link>> Links;
};
QString absolute(const QString& Base, const QString& Href);
QString pick_official(const QString& PageUrl, const std::vector<Link>& Links);
QString pick_document(const QString& PageUrl, const std::vector<Link>& Links, const QSet<QString>& Hosts = {});
std::optional<ReadSource> read_optional(const Fetch& FetchPage, const QString& Url);
std::vector<ReadSource> extra_sources(const FundCall& Fund, const FetchedPage& Page, const Fetch& FetchPage);
void fill_blanks(json_text::Json& Into, const json_text::Json& From);

// A pattern written in Perl syntax compiled with the program's white-space set in place of
// every "\\s" (inside a class too), Unicode classes for the rest.
QRegularExpression pattern(const QString& Perl, bool IsCaseInsensitive = false, bool IsDotAll = false);

// Code-point helpers shared with the feed readers: the code points of Text from the UTF-16
// offset At, at most Count of them; and the at most Count code points that end at At.
QString code_points_after(const QString& Text, qsizetype At, qsizetype Count);
QString code_points_before(const QString& Text, qsizetype At, qsizetype Count);

}  // namespace detail
}  // namespace qz::fund_scrape
