// fetch_page against the HTTPS stand-in: what comes back, and every failure as offline or
// unreadable. No test reaches the real network.
#include "core/secure_http.h"
#include "services/funders/feed.h"
#include "services/funders/scrape.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "support/tls_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace qz {
namespace {

using namespace fund_scrape;
using test::StandInReply;
using test::StandInServer;

// A file that does not open records a failure but does not stop the suite: the read then gives no
// bytes, and the route that uses it serves an empty body.
std::string corpus_bytes(const char* Relative) {
  QFile File(test::corpus_path(QString::fromLatin1(Relative)));
  EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Relative;
  return File.readAll().toStdString();
}

// An empty Type is a case of its own: the "/bare" routes use it to see how a document without a
// declared content type is read.
StandInReply reply(std::string Body, std::string Type, int Status = 200) {
  StandInReply R;
  R.Body = std::move(Body);
  R.ContentType = std::move(Type);
  R.Status = Status;
  return R;
}

// The fixture runs three local servers for the whole suite. Tls has a certificate from the
// authority that SetUp names in the environment, Untrusted has one from another authority, and
// Plain speaks http. Servers and routes are built once because they are shared, while the
// environment is set again for each test.
class FundFetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = std::make_unique<QTemporaryDir>();
    const std::string Base = Folder->path().toStdString();
    QDir(Folder->path()).mkdir(QStringLiteral("trusted"));
    QDir(Folder->path()).mkdir(QStringLiteral("stranger"));
    // This folder stays empty. SSL_CERT_DIR points to it, so no certificate folder of the machine
    // can add authorities to the one under test.
    QDir(Folder->path()).mkdir(QStringLiteral("empty"));
    Trusted = test::make_test_ca(Base + "/trusted");
    Stranger = test::make_test_ca(Base + "/stranger");
    EmptyDir = Base + "/empty";
    Tls = std::make_unique<StandInServer>(Trusted.ServerCertFile, Trusted.ServerKeyFile);
    Untrusted = std::make_unique<StandInServer>(Stranger.ServerCertFile, Stranger.ServerKeyFile);
    // Plain has to exist before the "/off" route below is made, because that route puts Plain's
    // address in its Location header.
    Plain = std::make_unique<StandInServer>();
    Plain->route("GET", "/page", reply("<p>plain</p>", "text/html"));
    Untrusted->route("GET", "/page", reply("<p>x</p>", "text/html"));
    const std::string Root = Tls->base_url();
    // The handler answers by query: "/feed" without "paged" is page 1 and "/feed?paged=3" is page
    // 3. Title and link both carry the number, so the pages give distinct funds.
    Tls->route("GET", "/feed", [](const test::RecordedRequest& R) {
      const auto It = R.Params.find("paged");
      const std::string Page = It == R.Params.end() ? "1" : It->second;
      return reply("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>Green Fund page " + Page +
                       " (Kenya)</title><link>https://funder.org/green-" + Page +
                       "</link><description>Deadline: 30 April 2027</description></item></channel></rss>",
                   "application/rss+xml; charset=UTF-8");
    });
    // The odd capitals and the charset are deliberate input: the first test expects the type back
    // as plain "text/html".
    Tls->route("GET", "/listing", reply("<main><a href=\"/calls/one\">Community grant call</a> Deadline 1 May 2027</main>",
                                        "Text/HTML; Charset=UTF-8"));
    Tls->route("GET", "/call.pdf", reply(corpus_bytes("pdf/ogrants_barker_michelle_2021_sloan.pdf"), "application/pdf"));
    Tls->route("GET", "/bare.pdf", reply(corpus_bytes("pdf/ogrants_barker_michelle_2021_sloan.pdf"), ""));
    Tls->route("GET", "/call.docx",
               reply(corpus_bytes("docx/tika_testWORD_various.docx"),
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    Tls->route("GET", "/bare.docx", reply(corpus_bytes("docx/tika_testWORD_various.docx"), ""));
    Tls->route("GET", "/call.doc", reply(corpus_bytes("doc/poi_53379_application-guidance.doc"), "application/msword"));
    Tls->route("GET", "/bare.doc", reply(corpus_bytes("doc/poi_53379_application-guidance.doc"), ""));
    Tls->route("GET", "/fake.pdf", reply("<p>not a pdf</p>", "text/html"));
    StandInReply Hop = reply("", "text/html", 302);
    Hop.Headers = {{"Location", Root + "/listing"}};
    Tls->route("GET", "/hop", Hop);
    // This redirect leaves https for http. Its target is a real route on Plain, so a fetch that
    // followed it would succeed and show up in Plain's request count.
    StandInReply Off = reply("", "text/html", 302);
    Off.Headers = {{"Location", Plain->base_url() + "/page"}};
    Tls->route("GET", "/off", Off);
    Tls->route("GET", "/204", reply("", "text/html", 204));
    Tls->route("GET", "/404", reply("missing", "text/html", 404));
    Tls->route("GET", "/500", reply("broken", "text/html", 500));
    // The two sizes sit on either side of the limit: exactly MAX_BODY_BYTES must be read, and one
    // byte more must be refused.
    Tls->route("GET", "/max", reply(std::string(MAX_BODY_BYTES, 'x'), "application/octet-stream"));
    Tls->route("GET", "/over", reply(std::string(MAX_BODY_BYTES + 1, 'x'), "application/octet-stream"));
    StandInReply Slow = reply("<p>late</p>", "text/html");
    // The delay lies between the two time-outs in use: 2.5 s is longer than the 1 s given in the
    // time-out test and shorter than the default 5 s of reason().
    Slow.DelayMs = 2500;
    Tls->route("GET", "/slow", Slow);
  }
  // The servers stop before Folder goes, since destroying the QTemporaryDir deletes the
  // certificate and key files they were started with.
  static void TearDownTestSuite() {
    Tls.reset();
    Untrusted.reset();
    Plain.reset();
    Folder.reset();
  }
  // The proxy exemption is set in both spellings because libraries differ in which one they read;
  // without it a proxy on the machine could catch these loopback requests. The trust decision is
  // reset last, so that the next one is made with these variables in place.
  void SetUp() override {
    Env.set("no_proxy", "*");
    Env.set("NO_PROXY", "*");
    Env.set("SSL_CERT_FILE", Trusted.CaCertFile);
    Env.set("SSL_CERT_DIR", EmptyDir);
    secure_http::reset_trust_decision();
  }
  // Env is a member and outlives this call, so the reset happens while the test's variables are
  // still set.
  void TearDown() override { secure_http::reset_trust_decision(); }

  static QString url(const std::string& Path) { return QString::fromStdString(Tls->base_url() + Path); }
  // A fetch that succeeds gives "<read>", which matches no failure reason, so an unexpected
  // success shows clearly in a failed comparison. Other exception types pass through and fail the
  // test.
  static QString reason(const QString& Url, double Timeout = 5) {
    try {
      fetch_page(Url, Timeout);
    } catch (const FundPageError& E) {
      return E.Reason;
    }
    return QStringLiteral("<read>");
  }

  test::ScopedEnv Env;
  static inline std::unique_ptr<QTemporaryDir> Folder;
  static inline test::TestCa Trusted, Stranger;
  static inline std::string EmptyDir;
  static inline std::unique_ptr<StandInServer> Tls, Untrusted, Plain;
};

// The table sets declared type, path and bytes against each other. An empty type comes back as
// "text/plain", yet the kind is still the document's own.
TEST_F(FundFetchTest, PagesAndDocumentsComeBackWithTypeAndKind) {
  struct Case {
    const char* Path;
    const char* Type;
    const char* Kind;
  };
  const Case Cases[] = {
      {"/listing", "text/html", "html"},
      {"/call.pdf", "application/pdf", "pdf"},
      {"/bare.pdf", "text/plain", "pdf"},
      {"/call.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
      {"/bare.docx", "text/plain", "docx"},
      {"/call.doc", "application/msword", "doc"},
      {"/bare.doc", "text/plain", "doc"},
      {"/fake.pdf", "text/html", "pdf"},  // the path decides when the bytes do not
  };
  for (const Case& C : Cases) {
    const FetchedPage Page = fetch_page(url(C.Path));
    EXPECT_EQ(Page.Url, url(C.Path)) << C.Path;
    EXPECT_EQ(Page.ContentType, QString::fromLatin1(C.Type)) << C.Path;
    EXPECT_EQ(detail::kind_of(Page.Url, Page.ContentType, Page.Body), QString::fromLatin1(C.Kind)) << C.Path;
  }
  // The ".pdf" that answers with a page is no document: its text cannot be read as a PDF.
  const FetchedPage Fake = fetch_page(url("/fake.pdf"));
  EXPECT_THROW(detail::text_from_body(Fake.Body, QStringLiteral("pdf")), FundPageError);

  // The loop and the extra fetch have already left nine requests on the shared server, so the log
  // is emptied before one request is counted.
  Tls->clear_requests();
  // An upper-case scheme must be accepted as https.
  fetch_page(url("/listing").replace(QStringLiteral("https"), QStringLiteral("HTTPS")));
  // This has to be an ASSERT, because the next lines index the first request.
  ASSERT_EQ(Tls->requests().size(), 1u);
  EXPECT_EQ(Tls->requests()[0].header("User-Agent"), "Quillora/1.0 (grant call reader)");
  EXPECT_EQ(Tls->requests()[0].Method, "GET");
}

TEST_F(FundFetchTest, RedirectsSizesAndStatuses) {
  // The page carries the address it was finally read from, not the one asked for.
  EXPECT_EQ(fetch_page(url("/hop")).Url, url("/listing"));
  EXPECT_EQ(fetch_page(url("/max")).Body.size(), MAX_BODY_BYTES);
  struct Case {
    QString Url;
    const char* Reason;
  };
  // An address or answer that is rejected counts as "unreadable". A connection that cannot be made
  // counts as "offline", and that includes a certificate from an authority outside SSL_CERT_FILE.
  const Case Cases[] = {
      {url("/off"), "unreadable"},  // https to http
      {url("/204"), "unreadable"},
      {url("/404"), "unreadable"},
      {url("/500"), "unreadable"},
      {url("/over"), "unreadable"},
      {QString::fromStdString(Plain->base_url() + "/page"), "unreadable"},
      {QStringLiteral("funder.org/call"), "unreadable"},
      {QString(), "unreadable"},
      {QString::fromStdString(Untrusted->base_url() + "/page"), "offline"},
      {QStringLiteral("https://127.0.0.1:%1/page").arg(test::refused_port()), "offline"},
  };
  for (const Case& C : Cases) EXPECT_EQ(reason(C.Url).toStdString(), C.Reason) << C.Url.toStdString();
  EXPECT_EQ(Plain->count("GET", "/page"), 0u);  // nothing is sent to a plain http address
}

TEST_F(FundFetchTest, SilenceBeyondTheTimeOutIsOffline) {
  EXPECT_EQ(reason(url("/slow"), 1), OFFLINE);
  test::SilentPort Silent;
  EXPECT_EQ(reason(QStringLiteral("https://127.0.0.1:%1/").arg(Silent.port()), 1), OFFLINE);
}

TEST_F(FundFetchTest, FeedPassOverThePagedFeed) {
  const QString Feed = url("/feed");
  // Four addresses in one source give one fund each, and the listing page adds the fifth. The
  // first address has no "paged" and so yields page 1.
  const FeedSource Source({.Name = QStringLiteral("Paged"),
                           .Urls = {Feed, Feed + QStringLiteral("?paged=2"), Feed + QStringLiteral("?paged=3"),
                                    Feed + QStringLiteral("?paged=4")}});
  const FeedSource Listing({.Name = QStringLiteral("Portal"), .Urls = {url("/listing")}, .Kind = fund_feed::SOURCE_PAGE,
                            .Countries = {QStringLiteral("GB")}});
  // The lambda names its return type so that the FetchedPage is converted to FetchResult. The
  // fixed date lies before both deadlines, 30 April and 1 May 2027, so the result does not depend
  // on the day the test runs.
  const FeedResult Result = fund_feed::fetch_feed_funds(
      {Source, Listing}, [](const QString& U) -> FetchResult { return fetch_page(U); }, QDate(2026, 12, 7));
  EXPECT_EQ(Result.ReadSources, (QStringList{QStringLiteral("Paged"), QStringLiteral("Portal")}));
  ASSERT_EQ(Result.Funds.size(), 5u);
  // Funds keep the order of sources and addresses, so index 3 is the fourth page. The "(Kenya)" in
  // the feed title is no longer part of the name.
  EXPECT_EQ(Result.Funds[3].FundName(), QStringLiteral("Green Fund page 4"));
  EXPECT_EQ(Result.Funds[4].FundName(), QStringLiteral("Community grant call"));
  EXPECT_EQ(Result.Funds[4].Deadline(), QStringLiteral("2027-05-01"));
}

}  // namespace
}  // namespace qz
