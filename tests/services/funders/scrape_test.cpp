// Address helpers, the choice of related sources and the scrape of one call over an in-memory
// fetch.
#include "services/funders/scrape.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <map>

namespace qz {
namespace {

using namespace fund_scrape;
using namespace fund_scrape::detail;
using json_text::Json;

// Turns a failure into a value that can be compared. Only FundPageError is caught; another
// exception passes out and fails the test.
QString reason_of(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const FundPageError& E) {
    return E.Reason;
  }
  // Reached when nothing was thrown. The marker makes a missing failure show up as a mismatch with
  // the expected reason.
  return QStringLiteral("<none>");
}

// Checks the helpers on which the source choice rests: the host used to compare sites, the kind of
// a fetched body and the full address of a link.
TEST(FundAddressTest, HostKindAndAbsolute) {
  EXPECT_EQ(host(QStringLiteral("https://WWW.Example.ORG:8443/a")), QStringLiteral("example.org:8443"));
  EXPECT_EQ(host(QStringLiteral("https://www.www.example.org/")), QStringLiteral("www.example.org"));
  EXPECT_EQ(host(QString()), QString());
  EXPECT_EQ(host(QStringLiteral("mailto:a@b.org")), QString());

  struct KindCase {
    const char* Url;
    const char* Type;
    QByteArray Body;
    const char* Kind;
  };
  // The first bytes outrank the declared type, so a PDF sent as text/html is still "pdf". The
  // suffix of the path also outranks the type, as /x.pdf sent as application/msword shows. A
  // suffix inside the query does not count, and the type must match exactly: with "; charset=x"
  // added it is no longer "doc". What matches nothing is "html".
  const KindCase Kinds[] = {
      {"https://a.org/x", "text/html", "%PDF-1.7", "pdf"},
      {"https://a.org/x", "", "PK\x03\x04", "docx"},
      {"https://a.org/CALL.PDF?x=1", "", "", "pdf"},
      {"https://a.org/get?file=call.pdf", "application/octet-stream", "data", "html"},
      {"https://a.org/x", "application/msword", "", "doc"},
      {"https://a.org/x", "application/msword; charset=x", "", "html"},
      {"https://a.org/x.pdf", "application/msword", "", "pdf"},
      {"https://a.org/x", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "", "docx"},
      {"https://a.org/old.DOC", "", "", "doc"},
  };
  for (const KindCase& K : Kinds)
    EXPECT_EQ(kind_of(QString::fromLatin1(K.Url), QString::fromLatin1(K.Type), K.Body), QString::fromLatin1(K.Kind)) << K.Url;

  const QString Base = QStringLiteral("https://funder.org/calls/page.html");
  struct AbsCase {
    const char* Href;
    const char* Expected;
  };
  // Links that lead to no web page give an empty string: fragments, scripts, mail, telephone and
  // ftp, in any case and with spaces around them. A plain http address is kept here; it is
  // pick_official and pick_document that refuse it.
  const AbsCase Links[] = {
      {"  #top ", ""},          {"JAVASCRIPT:void(0)", ""}, {"MailTo:x@y.org", ""},
      {"tel:+123", ""},         {"ftp://a.org/f", ""},      {"", ""},
      {"/calls/2026.pdf", "https://funder.org/calls/2026.pdf"},
      {"guide.pdf", "https://funder.org/calls/guide.pdf"},
      {"//other.org/x", "https://other.org/x"},
      {"http://plain.org/y", "http://plain.org/y"},
  };
  for (const AbsCase& A : Links) EXPECT_EQ(absolute(Base, QString::fromLatin1(A.Href)), QString::fromLatin1(A.Expected)) << A.Href;
}

// as_page brings a fetch result into one form. A FetchedPage passes through as it is, a PageLike
// has its gaps filled, and a body that cannot be used ends in UNREADABLE.
TEST(FundAddressTest, AsPage) {
  const FetchedPage Page{QString(), QStringLiteral("text/html"), QByteArray("x")};
  EXPECT_EQ(as_page(Page, QStringLiteral("https://f/")), Page);  // unchanged, even its empty address
  // The empty address is replaced by the second argument and the missing content type becomes an
  // empty string. Only the body has no fallback.
  const FetchedPage FromLike =
      as_page(PageLike{QString(), std::nullopt, QByteArray("body")}, QStringLiteral("https://fallback/"));
  EXPECT_EQ(FromLike.Url, QStringLiteral("https://fallback/"));
  EXPECT_EQ(FromLike.ContentType, QString());
  // A body given as text instead of bytes is refused, just as a missing one is.
  EXPECT_EQ(reason_of([] { as_page(PageLike{std::nullopt, std::nullopt, QStringLiteral("text")}, QString()); }), UNREADABLE);
  EXPECT_EQ(reason_of([] { as_page(PageLike{}, QString()); }), UNREADABLE);
  // The size limits also hold for a FetchedPage: the body must not be empty and may not exceed
  // MAX_BODY_BYTES, which the next check passes by a single byte.
  EXPECT_EQ(reason_of([] { as_page(FetchedPage{QStringLiteral("u"), QString(), QByteArray()}, QString()); }), UNREADABLE);
  EXPECT_EQ(reason_of([] { as_page(FetchedPage{QStringLiteral("u"), QString(), QByteArray(MAX_BODY_BYTES + 1, 'x')}, QString()); }),
            UNREADABLE);
}

// pick_official scores the text of each link and returns the best https link that leads away from
// the listing's site, or an empty string if none has a cue.
TEST(FundSourcePickTest, OfficialLink) {
  const QString Listing = QStringLiteral("https://www.listing.org/post/1");
  struct Case {
    const char* Name;
    std::vector<Link> Links;
    const char* Expected;
  };
  // A site is told by its whole host, so the same name with port 8443 is another site. "How to
  // apply" and "Official website" score alike and the first wins, while "Guidelines" scores less.
  // Link text is measured after runs of spaces shrink to one: "apply", three spaces and 114
  // letters are 122 characters as written but count as 120 and are scored, while 121 are not.
  const Case Cases[] = {
      {"the listing's own site never counts",
       {{QStringLiteral("https://listing.org/read"), QStringLiteral("Apply now")},
        {QStringLiteral("https://funder.org/call"), QStringLiteral("Apply now")}},
       "https://funder.org/call"},
      {"another sub-domain and a written port are other sites",
       {{QStringLiteral("https://news.listing.org/a"), QStringLiteral("Guidelines")},
        {QStringLiteral("https://listing.org:8443/b"), QStringLiteral("Official website")}},
       "https://listing.org:8443/b"},
      {"http is never official", {{QStringLiteral("http://funder.org/call"), QStringLiteral("Official website")}}, ""},
      {"share and mail links are never official",
       {{QStringLiteral("https://funder.org/share?x"), QStringLiteral("Apply")},
        {QStringLiteral("https://www.facebook.com/x"), QStringLiteral("Apply")},
        {QStringLiteral("mailto:a@funder.org"), QStringLiteral("Apply")}},
       ""},
      {"equal scores: the first wins",
       {{QStringLiteral("https://one.org/"), QStringLiteral("How to apply")},
        {QStringLiteral("https://two.org/"), QStringLiteral("Official website")}},
       "https://one.org/"},
      {"a higher score wins",
       {{QStringLiteral("https://one.org/"), QStringLiteral("Guidelines")},
        {QStringLiteral("https://two.org/"), QStringLiteral("Visit the official website")}},
       "https://two.org/"},
      {"no cue, no choice", {{QStringLiteral("https://one.org/"), QStringLiteral("Photo credits")}}, ""},
      {"121 characters are too many",
       {{QStringLiteral("https://one.org/"), QStringLiteral("apply ") + QString(115, u'x')}},
       ""},
      {"120 characters are scored",
       {{QStringLiteral("https://one.org/"), QStringLiteral("apply   ") + QString(114, u'x')}},
       "https://one.org/"},
  };
  for (const Case& C : Cases) EXPECT_EQ(pick_official(Listing, C.Links), QString::fromLatin1(C.Expected)) << C.Name;
}

// pick_document looks for a link whose path names a file. One with a cue is preferred, otherwise
// the first that is not ruled out is taken.
TEST(FundSourcePickTest, CallDocument) {
  const QString Page = QStringLiteral("https://funder.org/call");
  struct Case {
    const char* Name;
    std::vector<Link> Links;
    // The sites whose files may be chosen. When the set is empty, only files on the page's own
    // site count.
    QSet<QString> Hosts;
    const char* Expected;
  };
  // Relative links are resolved against the page before their site is compared. A file can be
  // ruled out by its address (annual-report) as well as by its link text (logo). A cue alone is
  // not enough: "/apply" has the text "Call for proposals" but no file suffix.
  const Case Cases[] = {
      {"a cue wins over an earlier plain file",
       {{QStringLiteral("/files/a.pdf"), QStringLiteral("Annual plan")}, {QStringLiteral("/files/b.pdf"), QStringLiteral("Guidelines")}},
       {},
       "https://funder.org/files/b.pdf"},
      {"no cue anywhere: the first file",
       {{QStringLiteral("/files/a.pdf"), QStringLiteral("Annual plan")}, {QStringLiteral("/files/b.docx"), QStringLiteral("Plan")}},
       {},
       "https://funder.org/files/a.pdf"},
      {"logo and annual report are ruled out",
       {{QStringLiteral("/annual-report.pdf"), QStringLiteral("Report")}, {QStringLiteral("/x.pdf"), QStringLiteral("Our logo")},
        {QStringLiteral("/guidelines.PDF"), QStringLiteral("Read")}},
       {},
       "https://funder.org/guidelines.PDF"},
      {"a file on a third site is never chosen", {{QStringLiteral("https://third.org/call.pdf"), QStringLiteral("Call")}}, {}, ""},
      {"the official site's files count once allowed",
       {{QStringLiteral("https://official.org/call.pdf"), QStringLiteral("Call")}},
       {QStringLiteral("funder.org"), QStringLiteral("official.org")},
       "https://official.org/call.pdf"},
      // An http file would fail to be read and leave no other file tried: skipped.
      {"an http file is skipped for the next https one",
       {{QStringLiteral("http://funder.org/call.pdf"), QStringLiteral("Call")},
        {QStringLiteral("https://funder.org/guide.pdf"), QStringLiteral("Guide")}},
       {},
       "https://funder.org/guide.pdf"},
      {"pages are not documents", {{QStringLiteral("/apply"), QStringLiteral("Call for proposals")}}, {}, ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(pick_document(Page, C.Links, C.Hosts), QString::fromLatin1(C.Expected)) << C.Name;
}

// fill_blanks adds to the first object what it lacks and leaves what it already has, so the order
// of calls decides which source wins.
TEST(FundScrapeTest, FillBlanks) {
  // Holds one field of each sort: an empty string and a null, which are blank, a set value, which
  // must stay, and an empty list.
  Json Into = {{"deadline", ""}, {"funding", "$5"}, {"duration_days", nullptr}, {"required_documents", Json::array()}};
  fill_blanks(Into, Json{{"deadline", "2026-04-30"}, {"funding", "$9"}, {"duration_days", 0},
                         {"required_documents", Json::array()}, {"extra", "x"}});
  EXPECT_EQ(Into["deadline"], "2026-04-30");
  EXPECT_EQ(Into["funding"], "$5");
  // Zero counts as a value, so it replaces the null.
  EXPECT_EQ(Into["duration_days"], 0);
  EXPECT_TRUE(Into["required_documents"].empty());
  EXPECT_EQ(Into["extra"], "x");
}

// An in-memory web: address to page; anything else fails as unreadable, and every request is noted.
struct FakeWeb {
  std::map<QString, FetchedPage> Pages;
  // Addresses in the order asked for, including those that failed.
  QStringList Requested;
  void add(const QString& Url, const QString& Html, const QString& Type = QStringLiteral("text/html")) {
    Pages[Url] = FetchedPage{Url, Type, Html.toUtf8()};
  }
  // The returned function keeps a pointer to this object, so the FakeWeb must outlive it.
  Fetch fetch() {
    return [this](const QString& Url) -> FetchResult {
      // Noted before the lookup, so that a request for an unknown address shows up in the tests'
      // counts too.
      Requested << Url;
      const auto It = Pages.find(Url);
      if (It == Pages.end()) throw FundPageError(UNREADABLE);
      return It->second;
    };
  }
};

// Builds a text of exactly the given number of code points, which the length checks below depend
// on. The loop goes past the length and the cut brings it back.
QString words(int Characters, const QString& Word = QStringLiteral("call")) {
  QString S;
  while (text::code_point_length(S) < Characters) S += Word + u' ';
  S = text::cut(S, Characters);
  // A space at the end could be trimmed when the page is read, leaving the text one character
  // short. For 400 characters of "call " the last one is a space and becomes "x"; for 39 it is a
  // letter and stays.
  if (S.endsWith(u' ')) S[S.size() - 1] = u'x';
  return S;
}

// Both sorts of row are alike except for SourceName, which is empty for a catalogue row. Any
// difference in how scrape_fund treats them in these tests comes from that field.
FundCall fund(const QString& Url, bool IsFromFeed) {
  return FundCall({.Id = QStringLiteral("f"), .FundName = QStringLiteral("F"), .FunderName = QString(), .DetailUrl = Url,
                   .EligibleCountries = {QStringLiteral("*")}, .Kind = QStringLiteral("grant"), .Summary = QString(),
                   .SourceName = IsFromFeed ? QStringLiteral("Feed") : QString()});
}

// The page links to another site with "Apply now", which would be followed for a feed row. For a
// catalogue row it must not be requested.
TEST(FundScrapeTest, CatalogueRowReadsItsPageAndOnlyItsOwnFiles) {
  FakeWeb Web;
  Web.add(QStringLiteral("https://funder.org/call"),
          QStringLiteral("<main><p>%1</p><p>Deadline: 30 April 2026</p></main><a href=\"https://other.org/x\">Apply now</a>")
              .arg(words(2000)));
  const Json Overlay = scrape_fund(fund(QStringLiteral("https://funder.org/call"), false), Web.fetch());
  EXPECT_EQ(Web.Requested, QStringList{QStringLiteral("https://funder.org/call")});
  EXPECT_EQ(Overlay["source_kind"], "html");
  EXPECT_EQ(Overlay["source_url"], "https://funder.org/call");
  EXPECT_EQ(Overlay["deadline"], "2026-04-30");
  EXPECT_TRUE(Overlay["attachments"].empty());
  std::vector<std::string> Keys;
  for (auto It = Overlay.begin(); It != Overlay.end(); ++It) Keys.push_back(It.key());
  EXPECT_EQ(Keys.back(), "attachments");
  // The nine keys of parse_call_text and four more: source_kind, source_url, description and
  // attachments.
  EXPECT_EQ(Keys.size(), 13u);
}

// Follows the whole path of a feed row: the listing, the official page it points to, then one
// document. The listing has only 120 characters, so the longer official page becomes the main text
// and the listing is recorded as an attachment.
TEST(FundScrapeTest, FeedRowFollowsTheOfficialPageAndOneDocument) {
  FakeWeb Web;
  const QString Listing = QStringLiteral("https://listing.org/post");
  Web.add(Listing, QStringLiteral("<p>%1</p><a href=\"https://funder.org/call\">Apply now</a>"
                                  "<a href=\"https://third.org/guidelines.pdf\">Guidelines</a>")
                       .arg(words(120)));
  Web.add(QStringLiteral("https://funder.org/call"),
          QStringLiteral("<p>%1</p><a href=\"/call-guidelines.pdf\">Call guidelines</a>").arg(words(3000, QStringLiteral("fund"))));
  // The document answers with a page: it adds nothing.
  Web.add(QStringLiteral("https://funder.org/call-guidelines.pdf"), QStringLiteral("<p>%1</p>").arg(words(100)));
  const Json Overlay = scrape_fund(fund(Listing, true), Web.fetch());
  // Listing, official page and the official page's document. The guidelines on third.org are not
  // requested, since that site is neither the listing's nor the funder's.
  EXPECT_EQ(Web.Requested.size(), 3);
  EXPECT_EQ(Overlay["source_url"], "https://funder.org/call");
  ASSERT_EQ(Overlay["attachments"].size(), 1u);
  EXPECT_EQ(Overlay["attachments"][0], (Json{{"url", Listing.toStdString()}, {"kind", "html"}}));
  const QString Description = QString::fromStdString(Overlay["description"].get<std::string>());
  EXPECT_TRUE(Description.startsWith(u"fund fund"));
  EXPECT_TRUE(Description.contains(QStringLiteral("\n\nFrom the page https://listing.org/post:\ncall call")));
}

// Checks which page becomes the main one, the least text that makes a page readable, and how the
// other page's text is added to the description without passing 8000 characters.
TEST(FundScrapeTest, ShortPagesAndTheDescriptionCap) {
  struct Case {
    const char* Name;
    int Page;
    int Official;
    const char* MainUrl;
    int DescriptionLength;  // -1: unreadable
  };
  // The heading before the other page's text names that page.
  const int ListingHeading = int(text::code_point_length(QStringLiteral("\n\nFrom the page https://listing.org/post:\n")));
  const int Heading = ListingHeading - 1;  // "https://funder.org/call" is one character shorter
  // The listing gives way only if it is shorter than 500 characters and the official page is
  // longer: 450 stays main against 400, 499 yields to 3000. The other page follows under its
  // heading, so 450 + 41 + 400 = 891. A block is cut to fit, heading included: 7700 leaves 300, of
  // which 259 are text. With 7850 only 150 are left and no block is added.
  const Case Cases[] = {
      {"450 stays main against 400", 450, 400, "https://listing.org/post", 450 + Heading + 400},
      {"500 is not short", 500, 3000, "https://listing.org/post", 500 + Heading + 3000},
      {"499 gives way to a longer page", 499, 3000, "https://funder.org/call", 3000 + ListingHeading + 499},
      {"40 characters are enough", 40, 0, "https://listing.org/post", 40},
      {"39 characters are not", 39, 0, "", -1},
      {"9000 are cut to 8000 and no block follows", 9000, 400, "https://listing.org/post", 8000},
      {"7850 leave too little room", 7850, 400, "https://listing.org/post", 7850},
      {"7700 get one block cut to 300", 7700, 400, "https://listing.org/post", 8000},
  };
  for (const Case& C : Cases) {
    FakeWeb Web;
    const QString Listing = QStringLiteral("https://listing.org/post");
    // The link sits inside nav, whose text is not part of the page text. It can be followed
    // without its word "Apply" upsetting the exact lengths.
    Web.add(Listing, QStringLiteral("<p>%1</p><nav><a href=\"https://funder.org/call\">Apply</a></nav>").arg(words(C.Page)));
    // With 0 the official address stays unknown and its request fails. The listing must then stand
    // alone.
    if (C.Official > 0) Web.add(QStringLiteral("https://funder.org/call"), QStringLiteral("<p>%1</p>").arg(words(C.Official, QStringLiteral("fund"))));
    if (C.DescriptionLength < 0) {
      EXPECT_EQ(reason_of([&] { scrape_fund(fund(Listing, true), Web.fetch()); }), UNREADABLE) << C.Name;
      continue;
    }
    const Json Overlay = scrape_fund(fund(Listing, true), Web.fetch());
    EXPECT_EQ(Overlay["source_url"], C.MainUrl) << C.Name;
    const QString D = QString::fromStdString(Overlay["description"].get<std::string>());
    EXPECT_EQ(text::code_point_length(D), C.DescriptionLength) << C.Name;
    // An official page that was read is listed even when the description had no room for its text,
    // as in the rows with 9000 and 7850.
    EXPECT_EQ(Overlay["attachments"].size(), C.Official > 0 ? 1u : 0u) << C.Name;
  }
}

// When the call address itself answers with a document, there are no links to follow, so one
// request is made even though the row comes from a feed.
TEST(FundScrapeTest, DocumentCallPagesAreReadAlone) {
  struct Case {
    const char* File;
    const char* Url;
    const char* Kind;
  };
  // The first two addresses have no suffix, and all three are served without a content type, so
  // "pdf" and "docx" must be told from the bytes. The doc row has a suffix as well.
  const Case Cases[] = {{"pdf/ogrants_barker_michelle_2021_sloan.pdf", "https://funder.org/call", "pdf"},
                        {"docx/tika_testWORD_various.docx", "https://funder.org/call", "docx"},
                        {"doc/poi_53379_application-guidance.doc", "https://funder.org/call.doc", "doc"}};
  for (const Case& C : Cases) {
    QFile File(test::corpus_path(QString::fromLatin1(C.File)));
    // Stops the test here if the sample cannot be opened; an empty body would otherwise look like
    // an unreadable page.
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    FakeWeb Web;
    Web.Pages[QString::fromLatin1(C.Url)] = FetchedPage{QString::fromLatin1(C.Url), QString(), File.readAll()};
    const Json Overlay = scrape_fund(fund(QString::fromLatin1(C.Url), true), Web.fetch());
    EXPECT_EQ(Web.Requested.size(), 1) << C.File;
    EXPECT_EQ(Overlay["source_kind"], C.Kind) << C.File;
    EXPECT_TRUE(Overlay["attachments"].empty()) << C.File;
  }
}

TEST(FundScrapeTest, FieldsComeFromTheMainTextFirstAndFailuresPassOut) {
  FakeWeb Web;
  Web.add(QStringLiteral("https://funder.org/call"),
          QStringLiteral("<p>%1</p><a href=\"/call.docx\">Call document</a>").arg(words(600)));
  // The address says docx, but the type and first bytes say PDF, and the rest is no valid PDF.
  // Reading it fails after the fetch itself has succeeded.
  Web.Pages[QStringLiteral("https://funder.org/call.docx")] =
      FetchedPage{QStringLiteral("https://funder.org/call.docx"), QStringLiteral("application/pdf"), QByteArray("%PDF broken")};
  const Json Overlay = scrape_fund(fund(QStringLiteral("https://funder.org/call"), false), Web.fetch());
  EXPECT_TRUE(Overlay["attachments"].empty());  // the broken file is skipped, the page still read

  FakeWeb Offline;
  // Fails on every address, so already the call page cannot be fetched.
  const Fetch Down = [](const QString&) -> FetchResult { throw FundPageError(OFFLINE); };
  // A failure on the call page itself is not skipped as one on a linked file is. It passes out
  // with its own reason and is not turned into UNREADABLE.
  EXPECT_EQ(reason_of([&] { scrape_fund(fund(QStringLiteral("https://funder.org/call"), false), Down); }), OFFLINE);
}

}  // namespace
}  // namespace qz
