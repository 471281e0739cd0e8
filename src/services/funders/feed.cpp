// The pass over the listings, the routing of one page to its reader, and the readers of RSS
// feeds, listing pages and call documents.
#include "services/funders/feed.h"
#include "core/background_task.h"
#include "core/crash_logger.h"

#include "services/funders/match.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QCryptographicHash>
#include <QSet>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>

namespace qz {

// The number of addresses separates them from the kind that follows; the countries come last and
// need no such mark.
size_t qHash(const FeedSource& Source, size_t Seed) {
  QtPrivate::QHashCombine Combine;
  Seed = Combine(Seed, Source.Name());
  for (const QString& U : Source.Urls()) Seed = Combine(Seed, U);
  Seed = Combine(Seed, Source.Urls().size());
  Seed = Combine(Seed, Source.Kind());
  for (const QString& C : Source.Countries()) Seed = Combine(Seed, C);
  return Seed;
}

}  // namespace qz

namespace qz::fund_feed {

namespace {

using fund_scrape::detail::pattern;
using funder_match::territory_code_for_country;

constexpr int SUMMARY_CHARACTERS = 420;
// The limit for the text kept as one link's context after cleaning. parse_listing_page first takes
// up to twenty times as many raw characters, 12000, since cleaning can shorten them.
constexpr int CONTEXT_CHARACTERS = 600;
constexpr int LISTING_MAX_ROWS = 80;

// Recognises titles that gather many calls instead of naming one, such as "top 10 grants", "7 best
// fellowships" or "funding opportunities for students". The expression is built once, on first
// use.
const QRegularExpression& ROUND_UP_TITLE() {
  static const QRegularExpression Re = pattern(
      QStringLiteral("^(?:top\\s+\\d+|\\d+\\s+(?:best|top|new)\\b)|\\bopportunities\\s+for\\b|\\bweekly (?:round-?up|digest)\\b"),
      true);
  return Re;
}

QDate today_or(const std::optional<QDate>& Today) { return Today.value_or(QDate::currentDate()); }

// ---- the XML side of a feed ----------------------------------------------------------------

struct XmlDocFree {
  // Lets a unique_ptr free the tree on every way out of parse_feed, throws included. Node pointers
  // taken from the tree are dead after that, so rows must hold copies of the text.
  void operator()(xmlDoc* Doc) const { xmlFreeDoc(Doc); }
};

// Elements in a namespace do not match, so a prefixed title from a feed extension is not mistaken
// for the item's own title.
bool is_named(const xmlNode* Node, const char* Name) {
  return Node->type == XML_ELEMENT_NODE && Node->ns == nullptr &&
         xmlStrcmp(Node->name, reinterpret_cast<const xmlChar*>(Name)) == 0;
}

// An element's text: its text and CDATA children before its first child element, trimmed.
// Entity references are never expanded.
QString element_text(const xmlNode* Element) {
  QByteArray Bytes;
  for (const xmlNode* C = Element->children; C != nullptr; C = C->next) {
    // Stops at the first child element: "Grant <b>A</b> call" gives "Grant".
    if (C->type == XML_ELEMENT_NODE) break;
    if ((C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) && C->content != nullptr)
      Bytes += reinterpret_cast<const char*>(C->content);
  }
  return text::strip(QString::fromUtf8(Bytes));
}

// Searches direct children only, and the first match wins.
const xmlNode* first_child(const xmlNode* Parent, const char* Name) {
  for (const xmlNode* C = Parent->children; C != nullptr; C = C->next)
    if (is_named(C, Name)) return C;
  return nullptr;
}

// A missing element and an empty one both give an empty string, so callers test for emptiness
// alone.
QString text_of(const xmlNode* Item, const char* Tag) {
  const xmlNode* C = first_child(Item, Tag);
  return C == nullptr ? QString() : element_text(C);
}

// Nothing for an absent, empty or unreadable date; fund_from_item then treats the item as having
// no listing date.
std::optional<QDate> listed_on(const xmlNode* Item) {
  const QString Raw = text_of(Item, "pubDate");
  if (Raw.isEmpty()) return std::nullopt;
  return detail::rfc2822_date(Raw);
}

json_text::Json str_or_null(const json_text::Json& Map, const char* Key) {
  const auto It = Map.find(Key);
  return It == Map.end() ? json_text::Json(nullptr) : *It;
}

// A null or a value of another type reads like a missing key.
QString str(const json_text::Json& Map, const char* Key) {
  const auto It = Map.find(Key);
  if (It == Map.end() || !It->is_string()) return {};
  return QString::fromStdString(It->get<std::string>());
}

std::optional<long long> days_of(const json_text::Json& Map) {
  const json_text::Json V = str_or_null(Map, "duration_days");
  if (!V.is_number_integer()) return std::nullopt;
  // A JSON integer may be unsigned and exceed LLONG_MAX; converting it would not keep its value,
  // so it counts as no duration.
  if (V.is_number_unsigned() && V.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
  return V.get<long long>();
}

// Turns one feed item into a row, or drops it. The tests on title and link come before the
// description is cleaned and parsed, so an unusable item costs little. Today is passed in so that
// all items of a pass are judged by the same day.
std::optional<FundCall> fund_from_item(const QString& SourceName, const xmlNode* Item, const QDate& Today,
                                       const QStringList& DefaultCountries) {
  const QString Title = text_of(Item, "title");
  const QString Link = text_of(Item, "link");
  if (Title.isEmpty() || fund_scrape::detail::scheme_of(Link) != u"https") return std::nullopt;
  if (ROUND_UP_TITLE().match(Title).hasMatch()) return std::nullopt;
  QStringList Categories;
  for (const xmlNode* C = Item->children; C != nullptr; C = C->next)
    if (is_named(C, "category"))
      if (const QString T = element_text(C); !T.isEmpty()) Categories.append(T);
  const QString Description = detail::plain(text_of(Item, "description"));
  QStringList Countries = detail::countries(Title, Categories, Description);
  // The source's countries are only a fallback for an item that names none. With neither, the item
  // is dropped, so no row leaves here with an empty country list.
  if (Countries.isEmpty()) Countries = DefaultCountries;
  if (Countries.isEmpty()) return std::nullopt;
  const std::optional<QDate> Listed = listed_on(Item);
  const json_text::Json Parsed = fund_scrape::parse_call_text(Description);
  QString Deadline = str(Parsed, "deadline");
  if (!Deadline.isEmpty()) {
    const std::optional<QDate> D = funder_match::detail::iso_date(Deadline);
    // A call that closes today is still open; only an earlier deadline drops it.
    if (D && *D < Today) return std::nullopt;
    // A deadline that does not parse is cleared before the next test, so that the rule for undated
    // calls applies to it.
    if (!D) Deadline.clear();
  }
  // Without a deadline, the listing date has to show that the call is recent: it may lie at most
  // UNDATED_KEEP_DAYS before Today, and an item without one is dropped.
  if (Deadline.isEmpty() && (!Listed || *Listed < Today.addDays(-UNDATED_KEEP_DAYS))) return std::nullopt;
  const QString Name = detail::fund_name(Title);
  if (Name.isEmpty()) return std::nullopt;
  // The id is derived from the link, so the same call gets the same id on every pass.
  return FundCall({.Id = detail::fund_id(Link),
                   .FundName = Name,
                   .FunderName = detail::funder(Description),
                   .DetailUrl = Link,
                   .EligibleCountries = Countries,
                   .Kind = detail::kind(Title, Categories),
                   .Summary = detail::summary(Description),
                   .OpenedOn = str(Parsed, "opened_on"),
                   .Deadline = Deadline,
                   .Duration = str(Parsed, "duration"),
                   .DurationDays = days_of(Parsed),
                   .SourceName = SourceName,
                   .ListedOn = Listed ? dates::iso_date(*Listed) : QString()});
}

// ---- listing pages -------------------------------------------------------------------------

// The page reader that also notes where the page's visible text stood when each link closed
// (-1 for a link inside skipped chrome).
class ListingReader : public fund_scrape::detail::PageReader {
 public:
  // Runs parallel to Links, one position for each link, so the two must grow together. Positions
  // are offsets into full().
  std::vector<qsizetype> LinkEnds;
  QString full() const { return parts_.join(QString()); }

 protected:
  void handle_endtag(const QString& Tag) override {
    // These three values are taken before the base handler runs, because it may finish the link or
    // leave a skipped part.
    const bool IsLink = Tag.toLower() == u"a" && !href_.isEmpty();
    const bool WasSkipped = !skip_stack_.empty();
    const std::size_t Before = Links.size();
    PageReader::handle_endtag(Tag);
    // The base handler may add no link for a tag; noting a position only when Links has grown
    // keeps the indexes in step.
    if (IsLink && Links.size() > Before) LinkEnds.push_back(WasSkipped ? -1 : parts_length_);
  }
};

// A link accepted as a possible call. RawTitle keeps the text as it stood in the page, because its
// length is needed to work out where the link's text began; Title is the same text with its
// whitespace collapsed.
struct Candidate {
  QString Url;
  QString Title;
  QString RawTitle;
  qsizetype LinkEnd;
};

}  // namespace

namespace detail {

bool is_round_up(const QString& Title) { return ROUND_UP_TITLE().match(Title).hasMatch(); }

std::optional<QDate> rfc2822_date(const QString& Stamp) {
  // Day name and seconds optional; obsolete two- and three-digit years read as the standard's
  // obsolete syntax says, and any alphabetic zone (UT, GMT, EST, military letters, or one of
  // unknown meaning, which counts as -0000) accepted. Only the date part is kept, as written.
  static const QRegularExpression STAMP = pattern(
      QStringLiteral("^\\s*(?:(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)\\s*,\\s*)?([0-9]{1,2})\\s+"
                     "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\s+([0-9]{2,4})\\s+"
                     "([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?"
                     "(?:\\s*([+-][0-9]{4}|[A-Z]{1,5}))?\\s*$"),
      true);
  const QRegularExpressionMatch M = STAMP.match(Stamp);
  if (!M.hasMatch()) return std::nullopt;
  static const QStringList MONTHS{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                                  QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                                  QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  const int Day = M.captured(1).toInt();
  // indexOf counts from zero, so "nov" at index 10 gives month 11. The pattern lets through only
  // names in the list, so the lookup does not miss.
  const int Month = int(MONTHS.indexOf(M.captured(2).toLower())) + 1;
  int Year = M.captured(3).toInt();
  // Examples: 26 becomes 2026, 49 becomes 2049, 50 becomes 1950, and the three-digit 126 becomes
  // 2026. The number of digits decides, not the value, so 0026 stays year 26.
  if (M.capturedLength(3) == 2) Year += Year < 50 ? 2000 : 1900;
  else if (M.capturedLength(3) == 3) Year += 1900;
  const int Hour = M.captured(4).toInt();
  const int Minute = M.captured(5).toInt();
  const int Second = M.capturedLength(6) > 0 ? M.captured(6).toInt() : 0;
  // Second 60 is let through for a leap second.
  if (Hour > 23 || Minute > 59 || Second > 60) return std::nullopt;
  if (M.captured(7).startsWith(u'+') || M.captured(7).startsWith(u'-')) {
    const int Zone = M.captured(7).mid(1).toInt();
    // Only the minutes of the offset are checked: "+0530" leaves 30 and passes, "+0575" leaves 75
    // and rejects the stamp.
    if (Zone % 100 > 59) return std::nullopt;
  }
  if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day)) return std::nullopt;
  // The zone does not shift the day: "1 Dec 2026 23:30 -0500" gives 1 December, although it is
  // already 2 December in UTC.
  return QDate(Year, Month, Day);
}

// Reduces a feed description to readable text: tags out, entities decoded, blog footer and
// ellipses removed, whitespace collapsed.
QString plain(const QString& Html) {
  static const QRegularExpression TAG = pattern(QStringLiteral("<[^>]+>"));
  static const QRegularExpression FOOTER = pattern(QStringLiteral("\\bThe post\\b.{0,300}?\\bappeared first on\\b"));
  // Tags go before entities are decoded; the other way round, an escaped "&lt;" in the text could
  // be taken for the start of a tag. Each tag becomes a space, so two adjoining paragraphs do not
  // run together into one word.
  QString S = html::unescape(regex::replace(TAG, Html, QStringLiteral(" ")));
  // Cuts from "The post" to the end, so whatever follows the footer is lost as well.
  if (const QRegularExpressionMatch M = FOOTER.match(S); M.hasMatch()) S = S.left(M.capturedStart(0));
  // The bracketed form has to go before the single ellipsis is replaced, or an empty pair of
  // brackets would stay behind. The next line covers an entity that was escaped twice and is still
  // spelled out after one decoding.
  S.remove(QStringLiteral("[\u2026]"));
  S.remove(QStringLiteral("[&#8230;]"));
  S.replace(u'\u2026', u' ');
  return fund_scrape::clean_text(text::collapse(S));
}

// Finds the countries a call is open to, first from its categories and then from parentheses in
// its title. The description is searched only for words that mean worldwide.
QStringList countries(const QString& Title, const QStringList& Categories, const QString& Description) {
  static const QRegularExpression COUNTRY_CATEGORY =
      pattern(QStringLiteral("^latest grants and reso(?:u)?rces? in\\s+"), true);
  static const QRegularExpression PARENTHESIS = pattern(QStringLiteral("\\(([^()]{2,60})\\)"));
  static const QRegularExpression WORLDWIDE = pattern(
      QStringLiteral("\\b(?:worldwide|global(?:ly)?|international|all countries|any country|open to all nationalities)\\b"),
      true);
  QStringList Codes;
  auto add = [&Codes](const QString& Code) {
    // Keeps the order in which codes are found and drops repeats; an empty code stands for a name
    // that was not recognised.
    if (!Code.isEmpty() && !Codes.contains(Code)) Codes.append(Code);
  };
  // A category such as "latest grants and resources in Kenya" is cut down to "Kenya" before the
  // lookup; other categories are looked up as they are.
  for (const QString& C : Categories) add(territory_code_for_country(text::strip(regex::replace(COUNTRY_CATEGORY, C, QString(), 1))));
  QRegularExpressionMatchIterator It = PARENTHESIS.globalMatch(Title);
  while (It.hasNext()) add(territory_code_for_country(It.next().captured(1)));
  // A named country outranks a worldwide word, so "Global Health Grants (Kenya)" is not opened to
  // everyone because of "Global".
  if (!Codes.isEmpty()) return Codes;
  const QString Joined = Title + u' ' + Categories.join(u' ') + u' ' + Description;
  if (WORLDWIDE.match(Joined).hasMatch()) return {fund_catalog::GLOBAL_COUNTRY};
  return {};
}

// Strips announcement phrases from a title until the name of the fund is left. The result can be
// empty, and both callers then drop the row.
QString fund_name(const QString& Title) {
  static const QRegularExpression LEADS = pattern(
      QStringLiteral("^(?:(?:call for (?:applications|proposals|nominations|submissions|entries|concept notes)|"
                     "request for (?:applications|proposals)|apply now|applications? open|nominations? open|open call|"
                     "deadline extended|new)\\s*(?::|-|\u2013|for)\\s*)+"),
      true);
  static const QRegularExpression VERBS = pattern(
      QStringLiteral("^(?:apply for|submit (?:applications?|proposals?|nominations?|entries) for|"
                     "(?:nominations?|applications?) (?:are )?open for|open call for|call for|"
                     "seeking (?:applications|proposals) for|request for proposals for)\\s+(?:the\\s+)?"),
      true);
  static const QRegularExpression TRAILING = pattern(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  // The leads go first, because the verb pattern matches only at the start: "call for proposals:
  // apply for the Green Fund (Kenya)" loses "call for proposals:", then "apply for the", then
  // "(Kenya)", and leaves "Green Fund". A lead counts only with a separator after it, so "new
  // horizons fund" keeps its first word.
  QString S = text::collapse(html::unescape(Title));
  S = regex::replace(LEADS, S, QString(), 1);
  S = regex::replace(VERBS, S, QString(), 1);
  S = regex::replace(TRAILING, S, QString(), 1);
  S = text::strip(S, QStringLiteral(" -\u2013:"));
  return text::upper_first(S);
}

// Takes the name that follows a phrase such as "funded by", up to the first punctuation mark or
// joining word. When there is no such phrase the result is empty; fund_from_listing then uses the
// source's name, while fund_from_item leaves the field empty.
QString funder(const QString& Description) {
  static const QRegularExpression INITIAL = pattern(QStringLiteral("\\b([A-Z])\\.(?=\\s+[A-Z])"));
  static const QRegularExpression FUNDER = pattern(QStringLiteral(
      "\\b(?:offered|launched|led|funded|organi[sz]ed|hosted|provided|supported|administered|announced)\\s+by\\s+"
      "(?:the\\s+)?([A-Z][^,.;()]{2,80}?)(?=\\s*(?:,|\\.|;|\\(|\\band\\b|\\bin partnership\\b|\\bto\\b|\\bis\\b|\\baims\\b|$))"));
  // The name ends at a full stop, so the stop after an initial is removed first: "funded by the J.
  // Smith Trust, Leeds" then yields "J Smith Trust".
  const QString S =
      regex::replace(INITIAL, Description, [](const QRegularExpressionMatch& M) -> QString { return M.captured(1); });
  const QRegularExpressionMatch M = FUNDER.match(S);
  if (!M.hasMatch()) return {};
  return text::cut(text::strip(text::collapse(M.captured(1)), QStringLiteral(" '\"\u2019")), 80);
}

QString kind(const QString& Title, const QStringList& Categories) {
  static const std::vector<std::pair<QString, QStringList>> KIND_WORDS{
      {QStringLiteral("research"),
       {QStringLiteral("research"), QStringLiteral("fellowship"), QStringLiteral("residency"), QStringLiteral("scholar"),
        QStringLiteral("phd"), QStringLiteral("postdoc")}},
      {QStringLiteral("startup"),
       {QStringLiteral("startup"), QStringLiteral("start-up"), QStringLiteral("entrepreneur"), QStringLiteral("accelerator"),
        QStringLiteral("incubat"), QStringLiteral("venture"), QStringLiteral("small business")}},
      {QStringLiteral("donation"), {QStringLiteral("donation"), QStringLiteral("in-kind"), QStringLiteral("giveaway")}},
  };
  // The text is casefolded, so the words in the table have to be in lower case.
  const QString Blob = text::casefold(Title + u' ' + Categories.join(u' '));
  // The first group with a hit wins, so "research accelerator" is research and not startup. Words
  // are matched inside longer ones, which lets "incubat" cover both incubator and incubation.
  for (const auto& [Kind, Words] : KIND_WORDS)
    for (const QString& W : Words)
      if (Blob.contains(W)) return Kind;
  return QStringLiteral("grant");
}

// Builds an id from the last part of the link's path plus a digest: a path ending in
// "/green-fund-2026/" gives "feed-green-fund-2026-" and eight hex digits. The readable part alone
// may repeat between sites, so the digest covers the whole link, query included. Saved lists hold
// these ids, so a change in the scheme makes known calls look new.
QString fund_id(const QString& Link) {
  static const QRegularExpression SEPARATORS = pattern(QStringLiteral("[^a-z0-9]+"));
  QString Path = fund_scrape::detail::path_of(Link);
  while (Path.endsWith(u'/')) Path.chop(1);
  const QString Last = Path.mid(Path.lastIndexOf(u'/') + 1);
  const QString Slug = text::cut(text::strip(regex::replace(SEPARATORS, Last.toLower(), QStringLiteral("-")), QStringLiteral("-")), 48);
  const QString Digest =
      QString::fromLatin1(QCryptographicHash::hash(Link.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
  // A link with no usable last part, such as a bare host, gets "call" in its place.
  return QStringLiteral("feed-") + (Slug.isEmpty() ? QStringLiteral("call") : Slug) + u'-' + Digest;
}

QString summary(const QString& Text) {
  // Lengths are counted in code points, so a text of exactly 420 is returned whole and a character
  // outside the basic plane counts as one.
  if (text::code_point_length(Text) <= SUMMARY_CHARACTERS) return Text;
  const QString Cut = text::cut(Text, SUMMARY_CHARACTERS);
  const qsizetype Stop = Cut.lastIndexOf(QStringLiteral(". "));
  // Ends at a full sentence only if more than 120 characters remain. If the last sentence end
  // stands at 30, the text is cut at 420 and gets an ellipsis instead of shrinking to a few words.
  // The + 1 keeps the full stop.
  if (Stop >= 0 && text::code_point_length(Cut.left(Stop)) > 120) return text::strip(Cut.left(Stop + 1));
  return text::strip(text::rstrip(Cut) + u'\u2026');
}

// Returns the place name after wording such as "applicants from", up to four words long:
// "applicants from Kenya, Uganda" gives "Kenya". It is not checked here; the caller looks it up as
// a country.
QString eligibility_phrase(const QString& Text) {
  static const QRegularExpression ELIGIBLE_IN = pattern(QStringLiteral(
      "\\b(?:organi[sz]ations?|ngos?|applicants?|entities|groups|residents|citizens|nationals|open to [\\w\\s]{0,30}?)\\s+"
      "(?:based |registered |working )?(?:in|from|of)\\s+((?:the\\s+)?[A-Z][\\w'\u2019.-]*(?:\\s+[A-Z][\\w'\u2019.-]*){0,3})"));
  const QRegularExpressionMatch M = ELIGIBLE_IN.match(Text);
  return M.hasMatch() ? M.captured(1) : QString();
}

// Builds a row from a link or document title and the text near it. Unlike a feed item, a call
// without a deadline is kept, because its presence on the page is the only sign that it is open.
std::optional<FundCall> fund_from_listing(const FeedSource& Source, const QString& Url, const QString& Title,
                                          const QString& Context, const QDate& Today, bool IsTitleFromText) {
  QStringList Countries = countries(Title, {}, Context);
  // Countries are tried in order of strength: those named in the title or a worldwide word, then
  // the source's own, then an eligibility phrase in the text.
  if (Countries.isEmpty()) Countries = Source.Countries();
  if (Countries.isEmpty()) {
    const QString Code = territory_code_for_country(eligibility_phrase(Context));
    if (!Code.isEmpty()) Countries = {Code};
  }
  if (Countries.isEmpty()) return std::nullopt;
  json_text::Json Parsed = fund_scrape::parse_call_text(Context);
  QString Deadline = str(Parsed, "deadline");
  if (Deadline.isEmpty()) {
    // With no labelled deadline, unlabelled dates are used instead. Sorting has to come before
    // unique, which removes only neighbours; a date given twice then counts once and is not
    // mistaken for a range.
    std::vector<QDate> Dates = fund_scrape::bare_dates(Context);
    std::sort(Dates.begin(), Dates.end());
    Dates.erase(std::unique(Dates.begin(), Dates.end()), Dates.end());
    if (Dates.size() >= 2) {
      // Of several dates the earliest is read as the opening and the latest as the deadline, but
      // an opening date that was labelled in the text is kept.
      if (str(Parsed, "opened_on").isEmpty()) Parsed["opened_on"] = dates::iso_date(Dates.front()).toStdString();
      Deadline = dates::iso_date(Dates.back());
    } else if (Dates.size() == 1 && Dates.front() >= Today) {
      // A single date counts as the deadline only if it has not passed. An earlier one is ignored,
      // so it leaves the call undated and does not drop it.
      Deadline = dates::iso_date(Dates.front());
    }
  }
  if (!Deadline.isEmpty()) {
    const std::optional<QDate> D = funder_match::detail::iso_date(Deadline);
    if (D && *D < Today) return std::nullopt;
    if (!D) Deadline.clear();
  }
  const QString Name = fund_name(Title);
  // Tested on the cleaned name, because a lead can hide the pattern: "new: 10 best grants" begins
  // with its number only after "new:" has gone.
  if (Name.isEmpty() || is_round_up(Name)) return std::nullopt;
  QString Summary = Context.isEmpty() ? QString() : summary(Context);
  // A document's title is the start of its own text, so the summary would repeat it; it is made
  // again from what follows the title.
  if (IsTitleFromText && Summary.startsWith(Title)) Summary = summary(text::strip(Context.mid(Title.size())));
  const QString Funder = funder(Context);
  // The page gives no listing date, so the day of the reading stands in for it.
  return FundCall({.Id = fund_id(Url),
                   .FundName = Name,
                   .FunderName = Funder.isEmpty() ? Source.Name() : Funder,
                   .DetailUrl = Url,
                   .EligibleCountries = Countries,
                   .Kind = kind(Title, {}),
                   .Summary = Summary,
                   .OpenedOn = str(Parsed, "opened_on"),
                   .Deadline = Deadline,
                   .Duration = str(Parsed, "duration"),
                   .DurationDays = days_of(Parsed),
                   .SourceName = Source.Name(),
                   .ListedOn = dates::iso_date(Today)});
}

}  // namespace detail

// The order matters: when two sources carry the same call, fetch_feed_funds keeps the row it met
// first. The countries given for a source serve as a fallback for calls that name none.
std::vector<FeedSource> default_feed_sources() {
  const QString Feed = QStringLiteral("https://www2.fundsforngos.org/feed/");
  return {
      FeedSource({.Name = QStringLiteral("fundsforNGOs"),
                  .Urls = {Feed, Feed + QStringLiteral("?paged=2"), Feed + QStringLiteral("?paged=3"),
                           Feed + QStringLiteral("?paged=4")}}),
      FeedSource({.Name = QStringLiteral("Opportunity Desk"),
                  .Urls = {QStringLiteral("https://opportunitydesk.org/category/grants/feed/")}}),
      FeedSource({.Name = QStringLiteral("UKRI"),
                  .Urls = {QStringLiteral("https://www.ukri.org/opportunity/")},
                  .Kind = SOURCE_PAGE,
                  .Countries = {QStringLiteral("GB")}}),
      FeedSource({.Name = QStringLiteral("BIRAC"),
                  .Urls = {QStringLiteral("https://birac.nic.in/cfp.php")},
                  .Kind = SOURCE_PAGE,
                  .Countries = {QStringLiteral("IN")}}),
  };
}

std::vector<FundCall> parse_feed(const QString& SourceName, const QByteArray& Body, const std::optional<QDate>& Today,
                                 const QStringList& Countries) {
  const QDate Day = today_or(Today);
  // No network, no entity substitution, no DTD loading: the body is untrusted.
  const std::unique_ptr<xmlDoc, XmlDocFree> Doc(
      xmlReadMemory(Body.constData(), int(std::min<qsizetype>(Body.size(), INT_MAX)), nullptr, nullptr, XML_PARSE_NONET));
  // No recovery option is set, so a feed that is not well formed gives no tree at all, not the
  // items before the error.
  if (!Doc) throw FundPageError(fund_scrape::UNREADABLE);
  const xmlNode* Root = xmlDocGetRootElement(Doc.get());
  // Accepts a root called "rss" in any letter case, outside a namespace and with a channel. An
  // Atom feed, whose root is a namespaced "feed", is reported as unreadable.
  if (Root == nullptr || Root->ns != nullptr ||
      QString::fromUtf8(reinterpret_cast<const char*>(Root->name)).toLower() != u"rss" || first_child(Root, "channel") == nullptr)
    throw FundPageError(fund_scrape::UNREADABLE);
  std::vector<FundCall> Rows;
  int Seen = 0;
  for (const xmlNode* Channel = Root->children; Channel != nullptr && Seen < MAX_ITEMS_PER_FEED; Channel = Channel->next) {
    if (!is_named(Channel, "channel")) continue;
    for (const xmlNode* Item = Channel->children; Item != nullptr && Seen < MAX_ITEMS_PER_FEED; Item = Item->next) {
      if (!is_named(Item, "item")) continue;
      // Counts items looked at, not rows kept, across all channels, so a feed full of refused
      // items stops at the same limit.
      ++Seen;
      if (std::optional<FundCall> Row = fund_from_item(SourceName, Item, Day, Countries)) Rows.push_back(std::move(*Row));
    }
  }
  return Rows;
}

// Works in two passes: the first picks the links that look like calls, the second gives each the
// text up to the next picked link. The passes are separate because where a context ends depends on
// which later links were accepted.
std::vector<FundCall> parse_listing_page(const FeedSource& Source, const FetchedPage& Page, const std::optional<QDate>& Today) {
  static const QRegularExpression CALL_WORDS = pattern(
      QStringLiteral("\\b(?:grants?|funds?|funding|calls?|proposals?|fellowships?|awards?|prizes?|programmes?|programs?|"
                     "scholarships?|challenges?|competitions?|opportunit(?:y|ies)|rfp|cfp|eoi|expression of interest|scheme)\\b"),
      true);
  static const QRegularExpression NOT_A_CALL = pattern(
      QStringLiteral("^(?:home|about|contact|login|log in|sign in|sign up|search|menu|next|previous|more|read more|view all|"
                     "see all|all opportunities|archive|faq|privacy|terms|cookies?)\\b"),
      true);
  using fund_scrape::detail::absolute;
  using fund_scrape::detail::host;
  using fund_scrape::detail::kind_of;
  using fund_scrape::detail::scheme_of;
  const QDate Day = today_or(Today);
  ListingReader Reader;
  // Whatever the reader throws becomes a FundPageError, so the caller records the page as
  // unreadable.
  try {
    Reader.feed(QString::fromUtf8(Page.Body));
    Reader.close();
  } catch (const std::exception&) {
    throw FundPageError(fund_scrape::UNREADABLE);
  }
  const QString Full = Reader.full();
  const QString PageHost = host(Page.Url);
  QSet<QString> Taken;
  std::vector<Candidate> Candidates;
  for (std::size_t I = 0; I < Reader.Links.size() && I < Reader.LinkEnds.size(); ++I) {
    const qsizetype End = Reader.LinkEnds[I];
    // Links in skipped parts of the page have no position in the visible text and so no context.
    if (End < 0) continue;
    const auto& [Href, RawTitle] = Reader.Links[I];
    const QString Url = absolute(Page.Url, Href);
    // Taken holds accepted addresses only. A "read more" link refused below therefore does not
    // block a later link with a proper title to the same page.
    if (Url.isEmpty() || scheme_of(Url) != u"https" || Taken.contains(Url)) continue;
    const QString Title = text::collapse(RawTitle);
    const qsizetype Length = text::code_point_length(Title);
    if (Length < 8 || Length > 220 || NOT_A_CALL.match(Title).hasMatch()) continue;
    // A link to a document needs neither a call word in its title nor the same host. An ordinary
    // page needs both, which keeps out general navigation and links to other sites.
    const bool IsDocument = kind_of(Url, QString()) != u"html";
    if (!IsDocument && !CALL_WORDS.match(Title).hasMatch()) continue;
    if (!IsDocument && host(Url) != PageHost) continue;
    Taken.insert(Url);
    Candidates.push_back({Url, Title, RawTitle, End});
  }
  std::vector<FundCall> Rows;
  for (std::size_t I = 0; I < Candidates.size(); ++I) {
    const Candidate& C = Candidates[I];
    // The context ends where the next candidate's text begins: if this link ends at 100 and the
    // next ends at 500 with 40 characters of text, it covers 100 to 460. The max keeps the end
    // from falling before the start, and the last candidate runs to the end of the page.
    const qsizetype NextStart = I + 1 < Candidates.size()
                                    ? std::max(C.LinkEnd, Candidates[I + 1].LinkEnd - Candidates[I + 1].RawTitle.size())
                                    : Full.size();
    const QString Raw = fund_scrape::detail::code_points_after(Full.left(NextStart), C.LinkEnd, 20 * CONTEXT_CHARACTERS);
    const QString Context = text::cut(fund_scrape::clean_text(Raw), CONTEXT_CHARACTERS);
    if (std::optional<FundCall> Row = detail::fund_from_listing(Source, C.Url, C.Title, Context, Day)) {
      Rows.push_back(std::move(*Row));
      // Only rows that were built count towards the limit, not refused candidates.
      if (int(Rows.size()) >= LISTING_MAX_ROWS) break;
    }
  }
  return Rows;
}

// Reads a whole document as a single call. Its title is the first line of 8 to 160 characters
// among the first eight that are not blank, so short scraps at the top are passed over; without
// such a line there is no row.
std::optional<FundCall> parse_document(const FeedSource& Source, const FetchedPage& Page, const std::optional<QDate>& Today) {
  const QDate Day = today_or(Today);
  const QString Kind = fund_scrape::detail::kind_of(Page.Url, Page.ContentType, Page.Body);
  const QString Text = fund_scrape::detail::text_from_body(Page.Body, Kind);
  int Looked = 0;
  QString Title;
  for (const QString& Line : text::split_lines(Text)) {
    if (text::strip(Line).isEmpty()) continue;
    if (++Looked > 8) break;
    const qsizetype L = text::code_point_length(Line);
    if (L >= 8 && L <= 160) {
      Title = Line;
      break;
    }
  }
  if (Title.isEmpty()) return std::nullopt;
  // The first 4000 characters serve as context, and the last argument says that the title is part
  // of that text.
  return detail::fund_from_listing(Source, Page.Url, Title, text::cut(Text, 4000), Day, true);
}

// Routes a page by its content first and the source's kind second. Anything that kind_of does not
// call "html" goes to the document reader, so a feed reaches its own reader only if kind_of
// reports it as "html".
std::vector<FundCall> parse_source(const FeedSource& Source, const FetchedPage& Page, const std::optional<QDate>& Today) {
  const QDate Day = today_or(Today);
  if (fund_scrape::detail::kind_of(Page.Url, Page.ContentType, Page.Body) != u"html") {
    std::optional<FundCall> Row = parse_document(Source, Page, Day);
    return Row ? std::vector<FundCall>{std::move(*Row)} : std::vector<FundCall>{};
  }
  // Only the first 400 bytes are examined. Leading whitespace is skipped because startsWith would
  // otherwise miss the XML declaration.
  QByteArray Head = Page.Body.left(400);
  qsizetype Start = 0;
  while (Start < Head.size() && (Head[Start] == ' ' || Head[Start] == '\t' || Head[Start] == '\n' || Head[Start] == '\r' ||
                                 Head[Start] == '\f' || Head[Start] == '\v'))
    ++Start;
  Head = Head.mid(Start).toLower();
  // A source declared as a page is still read as a feed when its answer begins like one.
  if (Source.Kind() == SOURCE_RSS || Head.startsWith("<?xml") || Head.contains("<rss"))
    return parse_feed(Source.Name(), Page.Body, Day, Source.Countries());
  return parse_listing_page(Source, Page, Day);
}

// Reads the sources one after another and merges their rows. A failed address does not end the
// pass: its reason is noted and the next address is tried. Only a stop request breaks off early,
// and the rows gathered until then are still returned.
FeedResult fetch_feed_funds(const std::vector<FeedSource>& Sources, const Fetch& FetchPage, const std::optional<QDate>& Today) {
  // Fixed once, so a pass that runs over midnight judges all its rows by the same day.
  const QDate Day = today_or(Today);
  FeedResult Result;
  QSet<QString> SeenIds, SeenNames;
  QStringList Reasons;
  // A pass whose worker is asked to stop (the screen closing, the quit) ends at once: its result
  // is dropped, and the transfer the stop cut short is no failure to log.
  bool IsStopped = false;
  for (const FeedSource& Source : Sources) {
    bool IsRead = false;
    for (const QString& Address : Source.Urls()) {
      if (background::is_cancel_requested()) {
        IsStopped = true;
        break;
      }
      std::vector<FundCall> Rows;
      try {
        // A page-like answer is made a page first; a page is read as it came.
        const FetchResult Answer = FetchPage(Address);
        // Direct points into Answer, which has to outlive the parse; a finished page is used in
        // place without a copy.
        const auto* Direct = std::get_if<FetchedPage>(&Answer);
        Rows = parse_source(Source, Direct != nullptr ? *Direct : fund_scrape::detail::as_page(Answer, Address), Day);
      } catch (const FundPageError& E) {
        // A failure after a stop request is put down to the stop, so it leaves no reason and no
        // log entry. The same test stands in the handler below.
        if (background::is_cancel_requested()) {
          IsStopped = true;
          break;
        }
        // A FundPageError carries its own reason and is not logged; other exceptions are logged
        // and count as an unreadable page.
        Reasons.append(E.Reason);
        continue;
      } catch (const std::exception&) {
        if (background::is_cancel_requested()) {
          IsStopped = true;
          break;
        }
        log_current_exception(QStringLiteral("fund_feed: fetch_feed_funds"));
        Reasons.append(fund_scrape::UNREADABLE);
        continue;
      }
      // One address that could be read is enough for the source to count as read, even if it gave
      // no rows or its other addresses failed.
      IsRead = true;
      for (FundCall& Row : Rows) {
        const QString NameKey = text::casefold(Row.FundName());
        // A match on either id or name drops the row, so a call found under two links appears
        // once, from the earlier source. Names are casefolded, so a difference in capitals does
        // not matter.
        if (SeenIds.contains(Row.Id()) || SeenNames.contains(NameKey)) continue;
        SeenIds.insert(Row.Id());
        SeenNames.insert(NameKey);
        Result.Funds.push_back(std::move(Row));
      }
    }
    // A source interrupted before anything was read goes into neither list, since it did not fail.
    // One that had been partly read is still recorded as read before the pass ends.
    if (IsStopped && !IsRead) break;
    (IsRead ? Result.ReadSources : Result.FailedSources).append(Source.Name());
    if (IsStopped) break;
  }
  // Offline means that no source was read and every noted reason is OFFLINE; one unreadable page
  // is enough to rule it out. The test for empty Reasons is needed because all_of is true for an
  // empty range, which would make a pass without sources, or one stopped at once, look offline.
  Result.IsOffline = Result.ReadSources.isEmpty() && !Reasons.isEmpty() &&
                     std::all_of(Reasons.begin(), Reasons.end(), [](const QString& R) { return R == fund_scrape::OFFLINE; });
  return Result;
}

}  // namespace qz::fund_feed
