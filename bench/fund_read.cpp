// Times the readers of funders' pages and feeds: the text, links and fields of an
// 8,000,000-byte call page, and a 200-item feed. Run by hand: build/bench/fund_read
#include "bench_support.h"

#include "services/funders/feed.h"
#include "services/funders/scrape.h"

#include <QByteArray>

#include <cstdio>

namespace {

using namespace qz;

// A call page of exactly Size bytes: navigation, then sections of prose with links and dates.
QByteArray call_page(qsizetype Size) {
  // The script holds a '<p>' inside a string, so the page has tag-like text that is not markup.
  QByteArray Page("<!DOCTYPE html><html><head><style>p{margin:0}</style><script>var a = '<p>';</script></head><body>"
                  "<nav><a href='/'>Home</a><a href='/calls'>Calls</a></nav><main>");
  int Seed = 0;
  // Stops up to 1000 bytes short of Size. The last section and the 21 bytes of closing tags must
  // fit in that gap, or the page would end up longer than Size.
  while (Page.size() < Size - 1000) {
    Page += "<section><h2>Section ";
    Page += QByteArray::number(Seed);
    Page += "</h2><p>";
    // Seed goes up between the heading and the link: the first section is headed "Section 0" and
    // links to guide-1.pdf. Each section thus has a guide link of its own, while the apply link
    // repeats.
    Page += bench::paragraph_words(++Seed).join(u' ').toUtf8();
    Page += " Deadline: 30 April 2027. The programme runs for 12 months. Grants of $5,000 &amp; more.</p>"
            "<ul><li><a href=\"/files/guide-";
    Page += QByteArray::number(Seed);
    Page += ".pdf\">Call guidelines</a></li><li><a href=\"https://other.org/apply\">Apply now</a></li></ul></section>\n";
  }
  Page += "</main></body></html>";
  // Spaces after the closing tags fill the page up to exactly Size without adding text or links.
  Page += QByteArray(Size - Page.size(), ' ');
  return Page;
}

// Items differ in title, link and prose through I, while the dates, category and closing sentences
// stay the same. The description is HTML inside CDATA, so an XML reader meets its tags as plain
// characters.
QByteArray feed(int Items) {
  QByteArray Body("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Calls</title>");
  for (int I = 0; I < Items; ++I) {
    Body += "<item><title>Call for Proposals: Community Grant number ";
    Body += QByteArray::number(I);
    Body += " (Kenya)</title><link>https://funder.org/calls/community-grant-";
    Body += QByteArray::number(I);
    Body += "/</link><pubDate>Mon, 30 Nov 2026 10:00:00 +0000</pubDate><category>Latest Grants and Resources in Kenya</category>"
            "<description><![CDATA[<p>The grant is offered by the Green Earth Foundation, which supports farmers. ";
    Body += bench::paragraph_words(I).join(u' ').toUtf8();
    Body += " Applications open 1 November 2026. Deadline: 31 January 2027. Projects last 18 months.</p>]]></description></item>";
  }
  return Body + "</channel></rss>";
}

}  // namespace

int main() {
  qz::bench::PrivateHome Home;
  // Built once, outside the timing, at the largest body size the scraper names.
  const QByteArray Page = call_page(fund_scrape::MAX_BODY_BYTES);
  std::vector<double> PageTimes;
  std::size_t Links = 0;
  qsizetype TextLength = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    const QString Text = fund_scrape::detail::text_from_body(Page, QStringLiteral("html"));
    // Links are read from the raw bytes, not from Text, so one run walks the page twice before the
    // fields are parsed from Text.
    Links = fund_scrape::detail::links(Page).size();
    const json_text::Json Fields = fund_scrape::parse_call_text(Text);
    // Taken while Text and Fields are still alive, so freeing them is not in the figure.
    PageTimes.push_back(bench::ms_since(Start));
    TextLength = Text.size();
    (void)Fields;
  }
  std::printf("call page of %lld bytes: text %lld characters, %zu links; median %.1f ms (limit 1000 ms)\n",
              static_cast<long long>(Page.size()), static_cast<long long>(TextLength), Links, bench::median(PageTimes));

  const QByteArray Feed = feed(200);
  std::vector<double> FeedTimes;
  std::size_t Rows = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    // The fixed day lies a week after the items' pubDate and before their deadline of 31 January
    // 2027, so the feed is read against the same day whenever the bench is run. The parsed rows
    // are freed within this statement, and so inside the timing.
    Rows = fund_feed::parse_feed(QStringLiteral("Bench"), Feed, QDate(2026, 12, 7)).size();
    FeedTimes.push_back(bench::ms_since(Start));
  }
  std::printf("feed of 200 items (%lld bytes): %zu rows; median %.1f ms (limit 200 ms)\n", static_cast<long long>(Feed.size()),
              Rows, bench::median(FeedTimes));
  // The limits are only printed: a slow run still exits with 0.
  return 0;
}
