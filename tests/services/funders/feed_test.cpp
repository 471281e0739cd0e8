// The RSS reader, the listing-page and call-document readers, the routing and the feed pass.
#include "services/funders/feed.h"
#include "core/crash_logger.h"
#include "core/secure_http.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <QThread>

#include <functional>
#include <map>
#include <memory>

namespace qz {
namespace {

using namespace fund_feed;
using namespace fund_feed::detail;

// The day is passed in to the readers instead of being taken from the clock, so the results stay
// the same whenever the tests run. A deadline of 7 December 2026 is still open, and 45 days back
// is 23 October 2026.
const QDate TODAY(2026, 12, 7);

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. A
// file that cannot be opened is recorded as a failure and read as empty.
QByteArray corpus(const char* Relative) {
  QFile File(test::corpus_path(QString::fromLatin1(Relative)));
  EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Relative;
  return File.readAll();
}

// Title and description are escaped, so markup in them reaches the reader as text once the XML is
// decoded. The link, date and categories go in as they are and must already be valid XML. An empty
// description or date leaves its element out, while the title element is written even when empty.
QString item(const QString& Title, const QString& Link, const QString& Description = {}, const QString& PubDate = {},
             const QStringList& Categories = {}) {
  QString S = QStringLiteral("<item><title>") + Title.toHtmlEscaped() + QStringLiteral("</title><link>") + Link +
              QStringLiteral("</link>");
  if (!Description.isEmpty()) S += QStringLiteral("<description>") + Description.toHtmlEscaped() + QStringLiteral("</description>");
  if (!PubDate.isEmpty()) S += QStringLiteral("<pubDate>") + PubDate + QStringLiteral("</pubDate>");
  for (const QString& C : Categories) S += QStringLiteral("<category>") + C + QStringLiteral("</category>");
  return S + QStringLiteral("</item>");
}

QByteArray feed(const QStringList& Items, const QString& Root = QStringLiteral("rss")) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + Root + QStringLiteral(" version=\"2.0\"><channel>") +
          Items.join(QString()) + QStringLiteral("</channel></") + Root + u'>')
      .toUtf8();
}

// No rows give an empty string, which is how the tables below mark an item that is dropped.
QString names(const std::vector<FundCall>& Rows) {
  QStringList Out;
  for (const FundCall& R : Rows) Out << R.FundName();
  return Out.join(QStringLiteral(" | "));
}

QString reason_of(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const FundPageError& E) {
    return E.Reason;
  }
  return QStringLiteral("<none>");
}

// Names both a reach and a deadline after TODAY, so an item with this description meets the
// country and date rules and can be dropped only for what else its case changes.
const QString DATED = QStringLiteral("Open to NGOs worldwide. Deadline: 31 December 2026.");

TEST(FundRssTest, CorpusFeedsInTheirOwnEncodings) {
  // Every link of these feeds is http: nothing is listed, but each body reads as a feed.
  for (const char* F : {"rss/tika_rsstest_20.rss", "rss/rss-parser_latin2.rss", "rss/rss-parser_encoding-iso-8859-1.rss"})
    EXPECT_TRUE(parse_feed(QStringLiteral("S"), corpus(F), TODAY, {QStringLiteral("PL")}).empty()) << F;

  // With its links turned into https the feed can yield rows. The replacement is done on the raw
  // bytes, which leaves the letters in the feed's own encoding untouched, so the names below come
  // out right only if that encoding is honoured. The day passed in lies two days after the item's
  // date, within the listing limit.
  QByteArray Latin2 = corpus("rss/rss-parser_latin2.rss");
  Latin2.replace("http://", "https://");
  const auto Polish = parse_feed(QStringLiteral("S"), Latin2, QDate(2019, 10, 20), {QStringLiteral("PL")});
  ASSERT_EQ(Polish.size(), 1u);
  EXPECT_EQ(Polish[0].FundName(), QString::fromUtf8("ZAŻÓŁĆ GĘSLĄ JAŹŃ"));
  EXPECT_EQ(Polish[0].Summary(), QString::fromUtf8("Szedł sasza suchą szosą"));
  EXPECT_EQ(Polish[0].ListedOn(), QStringLiteral("2019-10-18"));
  EXPECT_EQ(Polish[0].DetailUrl(), QStringLiteral("https://www.example.pl/news/1"));

  QByteArray Latin1 = corpus("rss/rss-parser_encoding-iso-8859-1.rss");
  Latin1.replace("http://", "https://");
  const auto Portuguese = parse_feed(QStringLiteral("S"), Latin1, QDate(2018, 1, 10), {QStringLiteral("PT")});
  EXPECT_FALSE(Portuguese.empty());
  EXPECT_TRUE(names(Portuguese).contains(QString::fromUtf8("Reações"))) << names(Portuguese).toStdString();

  // At a fixed day: items listed within 45 days stay; namespaced content is not read.
  const auto Medium = parse_feed(QStringLiteral("S"), corpus("rss/rss-parser_content-encoded.rss"), QDate(2018, 4, 20),
                                 {QStringLiteral("GB")});
  QStringList Listed;
  for (const FundCall& R : Medium) Listed << R.ListedOn();
  // From 20 April 2018 the two dates lie 11 and 38 days back, both inside the 45 days, and the
  // rows keep this order.
  EXPECT_EQ(Listed, (QStringList{QStringLiteral("2018-04-09"), QStringLiteral("2018-03-13")}));
  EXPECT_EQ(Medium[0].FundName(), QStringLiteral("THE CREATIVE FORAGER"));
  EXPECT_TRUE(Medium[0].IsFromFeed());
}

TEST(FundRssTest, BodiesThatAreNoFeed) {
  // A channel without items is a readable feed with nothing in it, so it gives no rows and no
  // error; a body without a channel is refused below. The root's name is matched without regard to
  // case.
  EXPECT_TRUE(parse_feed(QStringLiteral("S"), feed({}), TODAY).empty());
  EXPECT_EQ(parse_feed(QStringLiteral("S"), feed({item(QStringLiteral("Green Fund"), QStringLiteral("https://a.org/g"), DATED)},
                                                 QStringLiteral("RSS")),
                       TODAY)
                .size(),
            1u);
  const QByteArray Atom("<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>x</title></entry></feed>");
  // Cutting 20 bytes takes the 16 of the closing channel and rss tags and 4 of the closing item
  // tag. The fund's title, link and description are all present by then, yet the body must be
  // refused as a whole and not give a partial list.
  const QByteArray Whole = feed({item(QStringLiteral("Green Fund"), QStringLiteral("https://a.org/g"), DATED)});
  // The link is https and the description names a reach and an open deadline, so the title is the
  // one thing the item lacks. A row here would mean that the entity had been given some text.
  const QByteArray Entity(
      "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><rss><channel><item><title>&x;</title>"
      "<link>https://a.org/g</link><description>Worldwide. Deadline: 31 December 2026</description></item></channel></rss>");
  for (const QByteArray& Body : {Atom, Whole.left(Whole.size() - 20), QByteArray("<rss><item>"), QByteArray("<html>x</html>"),
                                 QByteArray("<rss version=\"2.0\"></rss>")})
    EXPECT_EQ(reason_of([&] { parse_feed(QStringLiteral("S"), Body, TODAY); }), fund_scrape::UNREADABLE) << Body.left(60).toStdString();
  // An external entity is never expanded: the title stays empty and the item is dropped.
  const auto Rows = parse_feed(QStringLiteral("S"), Entity, TODAY);
  EXPECT_TRUE(Rows.empty());
}

TEST(FundRssTest, WhichItemsBecomeRows) {
  const QString Link = QStringLiteral("https://funder.org/calls/green");
  struct Case {
    const char* Name;
    QString Item;
    QStringList Defaults;
    const char* Expected;  // the fund name, or "" when dropped
  };
  // Each case departs from a good item in one respect. With TODAY at 7 December, 23 October is 45
  // days back and stays, 22 October is 46 and goes. A listing date is needed only where no
  // deadline is found, and the source's countries step in where the text names none. The case with
  // "(Kenya)" has no default, so its country comes from the parenthesis that is then cut from the
  // name.
  const Case Cases[] = {
      {"dated and worldwide", item(QStringLiteral("Green Fund"), Link, DATED), {}, "Green Fund"},
      {"http link", item(QStringLiteral("Green Fund"), QStringLiteral("http://a.org/g"), DATED), {}, ""},
      {"no link", QStringLiteral("<item><title>Green Fund</title><description>Worldwide</description></item>"), {}, ""},
      {"no title", item(QString(), Link, DATED), {}, ""},
      {"round-up: top 10", item(QStringLiteral("Top 10 grants for women"), Link, DATED), {}, ""},
      {"round-up: numbered new", item(QStringLiteral("12 new calls this week"), Link, DATED), {}, ""},
      {"round-up: weekly", item(QStringLiteral("Weekly roundup"), Link, DATED), {}, ""},
      {"round-up: opportunities for", item(QStringLiteral("Funding opportunities for youth"), Link, DATED), {}, ""},
      {"no country, no default", item(QStringLiteral("Green Fund"), Link, QStringLiteral("Deadline: 31 December 2026")), {}, ""},
      {"no country, the source's", item(QStringLiteral("Green Fund"), Link, QStringLiteral("Deadline: 31 December 2026")),
       {QStringLiteral("KE")}, "Green Fund"},
      {"deadline today", item(QStringLiteral("Green Fund"), Link, QStringLiteral("Worldwide. Deadline: 7 December 2026")), {}, "Green Fund"},
      {"deadline yesterday", item(QStringLiteral("Green Fund"), Link, QStringLiteral("Worldwide. Deadline: 6 December 2026")), {}, ""},
      {"undated, listed 45 days ago",
       item(QStringLiteral("Green Fund"), Link, QStringLiteral("Worldwide"), QStringLiteral("Sun, 23 Oct 2026 10:00:00 GMT")), {}, "Green Fund"},
      {"undated, listed 46 days ago",
       item(QStringLiteral("Green Fund"), Link, QStringLiteral("Worldwide"), QStringLiteral("Sat, 22 Oct 2026 10:00:00 GMT")), {}, ""},
      {"undated without pubDate", item(QStringLiteral("Green Fund"), Link, QStringLiteral("Worldwide")), {}, ""},
      {"undated, unreadable pubDate",
       item(QStringLiteral("Green Fund"), Link, QStringLiteral("Worldwide"), QStringLiteral("yesterday")), {}, ""},
      {"name cleaned of leads, verbs and a parenthesis",
       item(QStringLiteral("Call for Proposals: Apply for the green futures fund (Kenya)"), Link, QStringLiteral("Deadline: 31 December 2026")),
       {}, "Green futures fund"},
      {"stacked leads", item(QStringLiteral("New: Call for applications - Seed Grants"), Link, DATED), {}, "Seed Grants"},
      {"CDATA title", QStringLiteral("<item><title><![CDATA[Rural <Fund> & more]]></title><link>%1</link><description>%2</description></item>")
                          .arg(Link, DATED),
       {}, "Rural <Fund> & more"},
  };
  for (const Case& C : Cases) {
    // Each item is read in a feed of its own, so a repeated title or address in another case
    // cannot affect it.
    const auto Rows = parse_feed(QStringLiteral("S"), feed({C.Item}), TODAY, C.Defaults);
    EXPECT_EQ(names(Rows).toStdString(), C.Expected) << C.Name;
  }
}

TEST(FundRssTest, RowFields) {
  const QString Description = QStringLiteral(
      "<p>The fund is offered by the A. North Foundation, which supports farmers.</p> Projects last 6 months. "
      "Applications open 1 November 2026. Deadline: 31 January 2027. The post Green Fund appeared first on Site.");
  const auto Rows = parse_feed(
      QStringLiteral("Listing"),
      feed({item(QStringLiteral("Green Fund (Nepal)"), QStringLiteral("https://a.org/grants/Green_Fund-2025/"), Description,
                 QStringLiteral("Fri, 27 Nov 26 23:30:00 -0500"),
                 {QStringLiteral("Latest Grants and Resources in Kenya"), QStringLiteral("Fellowship")})}),
      TODAY);
  ASSERT_EQ(Rows.size(), 1u);
  const FundCall& R = Rows[0];
  // The middle of the id comes from the last part of the address, in lower case and with the
  // underscore turned into a hyphen. The 21 characters checked here leave 8 of the 29 for the
  // ending that tells similar addresses apart.
  EXPECT_EQ(R.Id().left(21), QStringLiteral("feed-green-fund-2025-"));
  EXPECT_EQ(R.Id().size(), 29);
  // Kenya comes from a category and Nepal from the parenthesis in the title: the two sources are
  // joined, and one does not replace the other.
  EXPECT_EQ(R.EligibleCountries(), (QStringList{QStringLiteral("KE"), QStringLiteral("NP")}));
  // The name is taken from the "offered by the" phrase without its article, ends before the comma
  // and loses the dot after the initial.
  EXPECT_EQ(R.FunderName(), QStringLiteral("A North Foundation"));
  EXPECT_EQ(R.Kind(), QStringLiteral("research"));
  EXPECT_EQ(R.OpenedOn(), QStringLiteral("2026-11-01"));
  EXPECT_EQ(R.Deadline(), QStringLiteral("2027-01-31"));
  EXPECT_EQ(R.Duration(), QStringLiteral("6 months"));
  // A month counts as 30 days, so 6 months are 180.
  EXPECT_EQ(R.DurationDays(), 180);
  EXPECT_EQ(R.ListedOn(), QStringLiteral("2026-11-27"));  // as written, not moved to UTC
  EXPECT_EQ(R.SourceName(), QStringLiteral("Listing"));
  // The closing sentence that the site adds to its posts is cut from the summary.
  EXPECT_FALSE(R.Summary().contains(u"appeared first"));
}

// Items 0 to 198 have expired, item 199 is the two hundredth and open, and 200 to 249 are open but
// beyond the limit. One row shows that the limit counts items looked at: counting rows kept would
// let 51 through.
TEST(FundRssTest, OnlyTheFirstTwoHundredItemsAreLookedAt) {
  QStringList Items;
  for (int I = 0; I < 250; ++I)
    Items << item(QStringLiteral("Fund number %1").arg(I), QStringLiteral("https://a.org/f%1").arg(I),
                  I < 199 ? QStringLiteral("Deadline: 1 January 2020") : DATED);
  const auto Rows = parse_feed(QStringLiteral("S"), feed(Items), TODAY);
  EXPECT_EQ(names(Rows), QStringLiteral("Fund number 199"));
}

TEST(FundRssTest, Rfc2822Dates) {
  struct Case {
    const char* Stamp;
    const char* Date;
  };
  // The date is kept as written, whatever the offset. Short years are widened: 24 gives 2024, 99
  // gives 1999, and 124 is added to 1900 to give 2024. A zone name such as CEST is accepted, but
  // an offset with 99 minutes is not, nor are 29 February in a common year, hour 25 or an ISO
  // date.
  const Case Cases[] = {
      {"Mon, 01 Jan 2024 23:30:00 -0500", "2024-01-01"},
      {"Mon, 01 Jan 2024 23:30:00 GMT", "2024-01-01"},
      {"01 Jan 2024 23:30 +0530", "2024-01-01"},
      {"Tue, 2 Jan 24 10:00:00 EST", "2024-01-02"},
      {"Tue, 2 Jan 99 10:00:00 UT", "1999-01-02"},
      {"Tue, 2 Jan 124 10:00:00 Z", "2024-01-02"},
      {"Wed, 3 Jan 2024 10:00:00 CEST", "2024-01-03"},
      {"Wed, 3 Jan 2024 10:00:00 +0099", ""},
      {"Sat, 29 Feb 2025 10:00:00 GMT", ""},
      {"2024-01-01", ""},
      {"Mon, 01 Jan 2024 25:00:00 GMT", ""},
      {"", ""},
  };
  for (const Case& C : Cases) {
    const std::optional<QDate> D = rfc2822_date(QString::fromLatin1(C.Stamp));
    // A date that cannot be read is compared as an empty string, which matches the empty
    // expectations in the table.
    EXPECT_EQ(D ? D->toString(Qt::ISODate).toStdString() : std::string(), C.Date) << C.Stamp;
  }
}

TEST(FundRowBuilderTest, IdsSummariesFundersAndKinds) {
  // An address without a path offers no words for the id, so "call" stands in for them.
  EXPECT_TRUE(fund_id(QStringLiteral("https://a.org/")).startsWith(u"feed-call-"));
  // The first seven characters, "feed-x-", match because the query is not part of the readable
  // middle. It does count for the ending, so the two ids still differ.
  EXPECT_EQ(fund_id(QStringLiteral("https://a.org/x?a=1")).left(7), fund_id(QStringLiteral("https://a.org/x?a=2")).left(7));
  EXPECT_NE(fund_id(QStringLiteral("https://a.org/x?a=1")), fund_id(QStringLiteral("https://a.org/x?a=2")));
  // 62 characters are 5 for "feed-", 48 of the 60 letters, a hyphen and the 8 of the ending: the
  // readable middle is cut at 48.
  EXPECT_EQ(fund_id(QStringLiteral("https://a.org/") + QString(60, u'b')).size(), 62);

  // A text of exactly 420 characters is kept whole.
  const QString Exact = QString(420, u'a');
  EXPECT_EQ(summary(Exact), Exact);
  // At 501 characters the text is too long, and the full stop at position 200 is far enough in to
  // end on, so no ellipsis is added.
  const QString WithStop = QString(199, u'a') + QStringLiteral(". ") + QString(300, u'b');
  EXPECT_EQ(summary(WithStop), QString(199, u'a') + u'.');
  // This text has 424 characters, and its full stop at position 51 comes too early to end on. It
  // is cut after the 367 letters b instead, without the blanks that follow: 419 characters and the
  // ellipsis make 420.
  const QString EarlyStop = QString(50, u'a') + QStringLiteral(". ") + QString(367, u'b') + QStringLiteral("   cc");
  EXPECT_EQ(summary(EarlyStop), QString(50, u'a') + QStringLiteral(". ") + QString(367, u'b') + u'\u2026');

  // "Funded by" is not a phrase that introduces a funder, whereas "launched by" is. The name then
  // starts after the article and ends before "and partners".
  EXPECT_EQ(funder(QStringLiteral("Funded by the Big Trust.")), QString());
  EXPECT_EQ(funder(QStringLiteral("a call launched by the Ford Trust and partners")), QStringLiteral("Ford Trust"));
  // The word is matched inside longer ones: "Adventure" contains "venture". Categories count as
  // well as the name, and "grant" is what remains when nothing matches.
  EXPECT_EQ(kind(QStringLiteral("Adventure"), {}), QStringLiteral("startup"));
  EXPECT_EQ(kind(QStringLiteral("Seed"), {QStringLiteral("In-Kind gifts")}), QStringLiteral("donation"));
  EXPECT_EQ(kind(QStringLiteral("Seed"), {}), QStringLiteral("grant"));
  // The phrase has to begin with "Open to". A sentence that merely mentions organisations based in
  // Kenya does not say who is eligible.
  EXPECT_EQ(eligibility_phrase(QStringLiteral("Open to organisations based in Kenya only")), QStringLiteral("Kenya"));
  EXPECT_EQ(eligibility_phrase(QStringLiteral("Organisations based in Kenya may apply")), QString());
}

FetchedPage page(const QString& Url, const QString& Html) { return FetchedPage{Url, QStringLiteral("text/html"), Html.toUtf8()}; }

// Carries a country of its own, so a link can become a row without its text naming one. OPEN is
// the same source without a country and tests what the text alone provides.
const FeedSource PORTAL({.Name = QStringLiteral("Portal"), .Urls = {QStringLiteral("https://portal.org/calls")},
                         .Kind = SOURCE_PAGE, .Countries = {QStringLiteral("GB")}});
const FeedSource OPEN({.Name = QStringLiteral("Open"), .Urls = {QStringLiteral("https://portal.org/calls")}, .Kind = SOURCE_PAGE});

TEST(FundListingTest, WhichLinksBecomeRows) {
  const QString Url = QStringLiteral("https://www.portal.org/calls");
  // Two links survive. The others are navigation, "read more" and "view all" wording, a
  // seven-character text, a text without a funding word, a page on another site, an http or script
  // address, and an address already taken. The link to a PDF is kept although it is on another
  // host and its text is the one refused for /plain.
  const QString Html = QStringLiteral(
      "<nav><a href=\"/grants/nav\">Navigation grant call</a></nav>"
      "<a href=\"/read\">Read more about the fund</a><a href=\"/all\">View all open grants</a>"
      "<a href=\"/short\">Grant 7</a><a href=\"/eight\">Grant 8x</a>"
      "<a href=\"/plain\">Climate resilience in coastal towns</a>"
      "<a href=\"https://cdn.elsewhere.org/climate.pdf\">Climate resilience in coastal towns</a>"
      "<a href=\"https://other.org/grant\">Another site's grant call</a>"
      "<a href=\"http://portal.org/old\">Old grant programme</a><a href=\"javascript:x()\">Script grant call</a>"
      "<a href=\"/eight\">Grant 8x again</a>"
      "<p>Deadline 1 March 2027.</p>");
  const auto Rows = parse_listing_page(PORTAL, page(Url, Html), TODAY);
  QStringList Urls;
  for (const FundCall& R : Rows) Urls << R.DetailUrl();
  EXPECT_EQ(Urls, (QStringList{QStringLiteral("https://www.portal.org/eight"), QStringLiteral("https://cdn.elsewhere.org/climate.pdf")}));
  // The paragraph after the links belongs to the last link taken, although refused links stand in
  // between.
  EXPECT_EQ(Rows[1].Deadline(), QStringLiteral("2027-03-01"));
  // The text names no funder, so the source's name fills in. A listing page gives no date of
  // listing, so the day of reading is used.
  EXPECT_EQ(Rows[1].FunderName(), QStringLiteral("Portal"));
  EXPECT_EQ(Rows[1].ListedOn(), QStringLiteral("2026-12-07"));
  EXPECT_EQ(Rows[1].EligibleCountries(), QStringList{QStringLiteral("GB")});
}

TEST(FundListingTest, ContextsDatesAndCountries) {
  const QString Url = QStringLiteral("https://portal.org/calls");
  // Builds a page with a single valid link, so the text passed in is the whole context from which
  // dates and countries are read.
  auto one = [&](const FeedSource& Source, const QString& After) {
    return parse_listing_page(Source, page(Url, QStringLiteral("<a href=\"/c\">Seed grant call</a>") + After), TODAY);
  };
  // Neither date says what it is. The earlier, already past, is taken as the opening and the later
  // as the deadline.
  auto Bare = one(OPEN, QStringLiteral("<p>International. 10 November 2026 and 23 March 2027.</p>"));
  ASSERT_EQ(Bare.size(), 1u);
  EXPECT_EQ(Bare[0].OpenedOn(), QStringLiteral("2026-11-10"));
  EXPECT_EQ(Bare[0].Deadline(), QStringLiteral("2027-03-23"));
  EXPECT_EQ(Bare[0].EligibleCountries(), QStringList{QStringLiteral("*")});
  // A lone past date is not taken for a deadline, so the call stays listed without one. With two
  // past dates the later one counts as a deadline that has gone by, and the link is dropped.
  EXPECT_EQ(one(OPEN, QStringLiteral("<p>Worldwide. Posted 1 June 2026.</p>"))[0].Deadline(), QString());
  EXPECT_TRUE(one(OPEN, QStringLiteral("<p>Worldwide. 1 May 2026, 1 June 2026.</p>")).empty());
  // A reach stated in the text goes before the source's own country: the row gets "*" and not GB.
  EXPECT_EQ(one(PORTAL, QStringLiteral("<p>An international call.</p>"))[0].EligibleCountries(), QStringList{QStringLiteral("*")});
  EXPECT_EQ(one(OPEN, QStringLiteral("<p>Open to organisations based in Kenya.</p>"))[0].EligibleCountries(),
            QStringList{QStringLiteral("KE")});
  EXPECT_TRUE(one(OPEN, QStringLiteral("<p>Organisations based in Kenya may apply.</p>")).empty());

  // A context stops where the next taken link's text begins and holds at most 600 characters.
  const auto Two = parse_listing_page(
      PORTAL,
      page(Url, QStringLiteral("<a href=\"/a\">First grant call</a><p>About the first. ") + QString(1000, u'x') +
                    QStringLiteral("</p><a href=\"/b\">Second grant call</a><p>About the second.</p>")),
      TODAY);
  ASSERT_EQ(Two.size(), 2u);
  // The summary starts after the link's own text. The long run of x exceeds the 600 characters,
  // and the second call's words must not show up here.
  EXPECT_TRUE(Two[0].Summary().startsWith(u"About the first."));
  EXPECT_FALSE(Two[0].Summary().contains(u"Second"));
  EXPECT_EQ(Two[1].Summary(), QStringLiteral("About the second."));

  // With 81 valid links the last one falls outside the limit of 80. Both %1 marks take the same
  // number, so each link has its own address and text and none is dropped as a repeat.
  QString Many;
  for (int I = 0; I < 81; ++I) Many += QStringLiteral("<p><a href=\"/c%1\">Grant call number %1</a></p>").arg(I);
  EXPECT_EQ(parse_listing_page(PORTAL, page(Url, Many), TODAY).size(), 80u);
  EXPECT_TRUE(parse_listing_page(PORTAL, page(Url, QStringLiteral("<p>No links</p>")), TODAY).empty());
}

TEST(FundListingTest, CorpusPagesAsListings) {
  // These pages were not written for the test, so it does not fix their rows. It checks what must
  // hold for whatever is found: the limit of 80 and https addresses.
  for (const char* F : {"html/hhs-nofo_step_one.html", "html/hhs-nofo_table.html", "html/tika_big-preamble_cp1251.html"}) {
    const auto Rows = parse_listing_page(PORTAL, FetchedPage{QStringLiteral("https://portal.org/"), QStringLiteral("text/html"), corpus(F)}, TODAY);
    EXPECT_LE(Rows.size(), 80u) << F;
    for (const FundCall& R : Rows) EXPECT_TRUE(R.DetailUrl().startsWith(u"https://")) << F;
  }
}

TEST(FundDocumentTest, CallDocuments) {
  const FeedSource Source({.Name = QStringLiteral("Docs"), .Urls = {}, .Kind = SOURCE_DOCUMENT, .Countries = {QStringLiteral("US")}});
  // Read as of 2000, the dates in the proposal still lie ahead and it counts as open. The same
  // bytes read at TODAY give nothing, so the day makes the difference.
  const auto Pdf = parse_document(Source, FetchedPage{QStringLiteral("https://a.org/call.pdf"), QStringLiteral("application/pdf"),
                                                      corpus("pdf/ogrants_barker_michelle_2021_sloan.pdf")},
                                  QDate(2000, 1, 1));
  // Read later, the proposal's last date has passed and it is no open call.
  EXPECT_FALSE(parse_document(Source, FetchedPage{QStringLiteral("https://a.org/call.pdf"), QString(),
                                                  corpus("pdf/ogrants_barker_michelle_2021_sloan.pdf")},
                              TODAY)
                   .has_value());
  ASSERT_TRUE(Pdf.has_value());
  EXPECT_FALSE(Pdf->FundName().isEmpty());
  EXPECT_EQ(Pdf->SourceName(), QStringLiteral("Docs"));
  // No content type is given here, so the document has to be recognised without one.
  const auto Docx = parse_document(Source, FetchedPage{QStringLiteral("https://a.org/call.docx"), QString(),
                                                       corpus("docx/tika_testWORD_various.docx")},
                                   TODAY);
  EXPECT_TRUE(Docx.has_value());
  const auto Doc = parse_document(Source, FetchedPage{QStringLiteral("https://a.org/call.doc"), QStringLiteral("application/msword"),
                                                      corpus("doc/poi_53379_application-guidance.doc")},
                                  TODAY);
  EXPECT_TRUE(Doc.has_value());

  // The title line, and a summary that does not repeat it.
  const auto Row = fund_from_listing(Source, QStringLiteral("https://a.org/x.pdf"), QStringLiteral("Seed Grant Call 2027"),
                                     QStringLiteral("Seed Grant Call 2027 Funding for farmers."), TODAY, true);
  ASSERT_TRUE(Row.has_value());
  // The title opens the text as well, and is cut from it so that the summary starts with new
  // words.
  EXPECT_EQ(Row->Summary(), QStringLiteral("Funding for farmers."));
}

TEST(FundRoutingTest, ContentDecidesTheReader) {
  const FeedSource Page({.Name = QStringLiteral("P"), .Urls = {}, .Kind = SOURCE_PAGE});
  // Kind is left out to show that a source is taken for an RSS feed by default.
  const FeedSource Rss({.Name = QStringLiteral("R"), .Urls = {}});
  EXPECT_EQ(Rss.Kind(), SOURCE_RSS);
  EXPECT_TRUE(Rss.Countries().isEmpty());
  const QByteArray Feed = feed({item(QStringLiteral("Green Fund"), QStringLiteral("https://a.org/g"), DATED)});
  // Each body is declared as text/html, even the feeds and the PDF, so the choice of reader cannot
  // rest on the declared type.
  auto rows = [&](const FeedSource& S, const QByteArray& Body, const QString& Url = QStringLiteral("https://a.org/")) {
    return parse_source(S, FetchedPage{Url, QStringLiteral("text/html"), Body}, TODAY);
  };
  EXPECT_EQ(rows(Page, Feed).size(), 1u);
  QByteArray Upper = Feed;
  // Without the XML declaration, and with blanks before an upper-case root, the body must still be
  // seen as a feed. The byte order mark in the next check must not hide it either.
  Upper.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "  ").replace("<rss", "<RSS").replace("</rss>", "</RSS>");
  EXPECT_EQ(rows(Page, Upper).size(), 1u);
  EXPECT_EQ(rows(Page, QByteArray("\xEF\xBB\xBF") + Feed).size(), 1u);
  // "<rss" beyond the first 400 bytes: read as a listing page (whose links do not qualify).
  EXPECT_TRUE(rows(Page, QByteArray(400, ' ') + Feed.mid(Feed.indexOf("<rss"))).empty());
  // The source's kind matters in this direction: a page source accepts a feed, but a web page from
  // an RSS source is an error and is not searched for links.
  EXPECT_EQ(reason_of([&] { rows(Rss, QByteArray("<html><a href='/g'>Grant call</a></html>")); }), fund_scrape::UNREADABLE);
  // A PDF is read as a document even from an RSS source, and a document gives one row at most.
  EXPECT_LE(rows(Rss, corpus("pdf/ogrants_barker_michelle_2021_sloan.pdf")).size(), 1u);
}

TEST(FundPassTest, ReadFailedAndOffline) {
  const QByteArray Feed1 = feed({item(QStringLiteral("Green Fund"), QStringLiteral("https://a.org/g"), DATED),
                                 item(QStringLiteral("Blue Fund"), QStringLiteral("https://a.org/b"), DATED)});
  // "GREEN FUND" repeats a name from the first feed in another case, and "Other" repeats the
  // address of Blue Fund. Either match is enough to drop a row, so Red Fund alone is new.
  const QByteArray Feed2 = feed({item(QStringLiteral("GREEN FUND"), QStringLiteral("https://b.org/g"), DATED),
                                 item(QStringLiteral("Other"), QStringLiteral("https://a.org/b"), DATED),
                                 item(QStringLiteral("Red Fund"), QStringLiteral("https://b.org/r"), DATED)});
  // Stands in for the network: each address maps to a function that returns a page or throws when
  // called, so a failure happens at the moment of the fetch.
  std::map<QString, std::function<FetchResult()>> Web{
      {QStringLiteral("https://one/1"), [] () -> FetchResult { throw FundPageError(fund_scrape::OFFLINE); }},
      {QStringLiteral("https://one/2"), [&] () -> FetchResult { return FetchedPage{QStringLiteral("https://one/2"), QString(), Feed1}; }},
      {QStringLiteral("https://two/1"), [&] () -> FetchResult { return FetchedPage{QStringLiteral("https://two/1"), QString(), Feed2}; }},
      {QStringLiteral("https://empty/1"), [&] () -> FetchResult { return FetchedPage{QStringLiteral("https://empty/1"), QString(), feed({})}; }},
      {QStringLiteral("https://odd/1"), [] () -> FetchResult { throw std::runtime_error("boom"); }},
      {QStringLiteral("https://down/1"), [] () -> FetchResult { throw FundPageError(fund_scrape::OFFLINE); }},
  };
  const Fetch Fake = [&](const QString& Url) -> FetchResult { return Web.at(Url)(); };
  auto source = [](const char* Name, QStringList Urls) { return FeedSource({.Name = QString::fromLatin1(Name), .Urls = Urls}); };

  // One address that can be read is enough: "One" counts as read although its first address is
  // offline. "Empty" counts as read without giving a fund, "None" fails for having no address, and
  // the plain runtime_error of "Odd" fails that source without ending the pass.
  const FeedResult R = fetch_feed_funds({source("One", {QStringLiteral("https://one/1"), QStringLiteral("https://one/2")}),
                                         source("Two", {QStringLiteral("https://two/1")}),
                                         source("Empty", {QStringLiteral("https://empty/1")}), source("None", {}),
                                         source("Odd", {QStringLiteral("https://odd/1")})},
                                        Fake, TODAY);
  EXPECT_EQ(names(R.Funds), QStringLiteral("Green Fund | Blue Fund | Red Fund"));
  EXPECT_EQ(R.ReadSources, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Empty")}));
  EXPECT_EQ(R.FailedSources, (QStringList{QStringLiteral("None"), QStringLiteral("Odd")}));
  EXPECT_FALSE(R.IsOffline);
  EXPECT_TRUE(R.HasAnySource());

  struct Case {
    const char* Name;
    std::vector<FeedSource> Sources;
    bool IsOffline;
  };
  // Being offline takes at least one fetch, and each of them has to fail with the offline reason.
  // One other failure, even within the same source, clears the flag, and so does having nothing to
  // fetch.
  const Case Cases[] = {
      {"no sources", {}, false},
      {"all offline", {source("A", {QStringLiteral("https://down/1")}), source("B", {QStringLiteral("https://one/1")})}, true},
      {"offline and unreadable", {source("A", {QStringLiteral("https://down/1"), QStringLiteral("https://odd/1")})}, false},
      {"only a source without addresses", {source("A", {})}, false},
  };
  for (const Case& C : Cases) {
    const FeedResult Pass = fetch_feed_funds(C.Sources, Fake, TODAY);
    EXPECT_EQ(Pass.IsOffline, C.IsOffline) << C.Name;
    EXPECT_FALSE(Pass.HasAnySource()) << C.Name;
    EXPECT_EQ(Pass.FailedSources.size(), qsizetype(C.Sources.size())) << C.Name;
  }
}

// A pass whose worker is asked to stop during a transfer (the screen closing, the quit): the
// transfer ends as the opener ends a cancelled one, or as any other, and the pass fetches nothing
// more and logs nothing.
TEST(FundPassTest, AStopEndsThePassWithoutLoggingIt) {
  // A log that does not exist yet reads as empty, so the comparison also holds when nothing has
  // been logged before.
  const auto crash_log = [] {
    QFile File(crash_logger::LOG_FILE());
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
  };
  struct Case {
    const char* Name;
    std::function<FetchResult(const QString&)> Answer;
  };
  const Case Cases[] = {
      {"the opener's cancel", [](const QString&) -> FetchResult { throw UrlError(QStringLiteral("cancelled")); }},
      {"an offline reason", [](const QString&) -> FetchResult { throw FundPageError(fund_scrape::OFFLINE); }},
      {"a page that came", [](const QString& Url) -> FetchResult { return FetchedPage{Url, QString(), feed({})}; }},
  };
  for (const Case& C : Cases) {
    const QByteArray Before = crash_log();
    int Fetches = 0;
    const Fetch Stopping = [&](const QString& Url) -> FetchResult {
      ++Fetches;
      // The request is set on the thread running the pass, before the answer is given, so the pass
      // finds it as soon as this fetch ends, whether by a page or by an exception.
      QThread::currentThread()->requestInterruption();
      return C.Answer(Url);
    };
    FeedResult Pass;
    // The interruption flag belongs to a thread, so each case gets a fresh worker and no request
    // carries over to the next.
    std::unique_ptr<QThread> Worker(QThread::create([&] { Pass = fetch_feed_funds(default_feed_sources(), Stopping, TODAY); }));
    Worker->start();
    // Pass and Fetches are written by the worker and may be read only once it has finished. The
    // QThread object must not be destroyed while it still runs either.
    Worker->wait();
    // The default sources hold several addresses, four in the first alone, so a pass that ignored
    // the request would fetch more than once.
    EXPECT_EQ(Fetches, 1) << C.Name;
    EXPECT_EQ(crash_log(), Before) << C.Name;
    EXPECT_TRUE(Pass.Funds.empty()) << C.Name;
  }
}

TEST(FundSourcesTest, Defaults) {
  const std::vector<FeedSource> Sources = default_feed_sources();
  ASSERT_EQ(Sources.size(), 4u);
  const QStringList Urls = Sources[0].Urls();
  ASSERT_EQ(Urls.size(), 4);
  // The later addresses are the first one with a page number added, so Urls[1] ends in "?paged=2"
  // and the first must have no query of its own.
  for (int I = 2; I <= 4; ++I) EXPECT_EQ(Urls[I - 1], Urls[0] + QStringLiteral("?paged=%1").arg(I));
  EXPECT_EQ(Sources[2].Kind(), SOURCE_PAGE);
  EXPECT_EQ(Sources[3].Countries(), QStringList{QStringLiteral("IN")});
  // Sources compare by value: a second call builds an equal list, and equal sources must also give
  // equal hashes to work as keys.
  EXPECT_EQ(default_feed_sources(), Sources);
  EXPECT_EQ(qHash(default_feed_sources()[1]), qHash(Sources[1]));
}

}  // namespace
}  // namespace qz
