// The readable text and links of web pages, PDFs and Word files.
#include "services/funders/scrape.h"
#include "services/docx/docx_fixtures.h"
#include "services/import/readers/file_types.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qz {
namespace {

using namespace fund_scrape;
using namespace fund_scrape::detail;

// html_text takes bytes, so the literal is encoded as UTF-8 first; the cases can then be written
// as ordinary strings.
QString page_text(const QString& Html) { return html_text(Html.toUtf8()); }

// Repeats a five-character word and cuts the result to the exact length. filler(250) is 50 words
// and ends in a space, so cleaned text made from it is 249 characters long.
QString filler(int Characters) {
  QString S;
  while (S.size() < Characters) S += QStringLiteral("word ");
  return S.left(Characters);
}

TEST(FundPageReaderTest, VisibleText) {
  struct Case {
    const char* Name;
    QString Html;
    QString Expected;
  };
  // Expected also fixes the separators: neighbouring paragraphs are a blank line apart, a br gives
  // a single line break, and span or th boundaries add nothing. A row that mixes skipped and kept
  // elements shows that the skipped ones leave no blank lines behind.
  const Case Cases[] = {
      {"p elements are lines", QStringLiteral("<p>One</p><p>Two</p>"), QStringLiteral("One\n\nTwo")},
      {"spans run together", QStringLiteral("<span>One</span><span>Two</span>"), QStringLiteral("OneTwo")},
      {"br breaks", QStringLiteral("One<br>Two<br/>Three"), QStringLiteral("One\nTwo\nThree")},
      {"th cells run together", QStringLiteral("<table><tr><th>A</th><th>B</th></tr></table>"), QStringLiteral("AB")},
      {"nbsp is a space", QStringLiteral("<p>a&nbsp;&nbsp;b &amp; c</p>"), QStringLiteral("a b & c")},
      {"chrome is skipped",
       QStringLiteral("<nav>N</nav><header>H</header><footer>F</footer><aside>A</aside><form>F</form><button>B</button>"
                      "<select>S</select><dialog>D</dialog><noscript>X</noscript><template>T</template><svg>G</svg>"
                      "<iframe>I</iframe><p>Kept</p>"),
       QStringLiteral("Kept")},
      {"script and style are raw text", QStringLiteral("<script>if (a<b) x='</p>';</script><style>p{}</style><p>Kept</p>"),
       QStringLiteral("Kept")},
      {"hidden, aria-hidden and roles",
       QStringLiteral("<div hidden>H</div><div aria-hidden=\"TRUE\">A</div><div aria-hidden=\"false\">Shown</div>"
                      "<div role=\"navigation\">R</div><div role=\"navigation main\">Roles</div>"),
       QStringLiteral("Shown\n\nRoles")},
      {"a header inside an article", QStringLiteral("<article><header>H</header><p>Body</p></article>"), QStringLiteral("Body")},
      {"hidden element without its end tag hides to the end",
       QStringLiteral("<p>Before</p><div hidden><div>inner</div><p>still hidden"), QStringLiteral("Before")},
      {"hidden to the next end tag at the same depth",
       QStringLiteral("<section hidden><section>x</section>y</section><p>After</p>"), QStringLiteral("After")},
      {"repeated short lines go",
       QStringLiteral("<p>Read more</p><p>Body text</p><p>Read more</p><p>Read more</p><p>{{ placeholder }}</p>"),
       QStringLiteral("Body text")},
      {"comments and declarations are passed over", QStringLiteral("<!DOCTYPE html><!-- <p>no</p> --><?pi x?><p>Yes</p>"),
       QStringLiteral("Yes")},
      {"a stray less-than sign is text", QStringLiteral("<p>a < b</p>"), QStringLiteral("a < b")},
      {"a quoted > inside an attribute", QStringLiteral("<p title=\"a>b\">Text</p>"), QStringLiteral("Text")},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
  // tells which one failed.
  for (const Case& C : Cases) EXPECT_EQ(page_text(C.Html), C.Expected) << C.Name;

  // Length decides whether a repeated line goes. "Read more", nine characters and three times on
  // the page, vanishes completely, its first occurrence included, while a line of 61 characters
  // stays both times. The arg call fills both %1 places with the same text.
  const QString Long61 = QString(61, u'x');
  EXPECT_EQ(page_text(QStringLiteral("<p>%1</p><p>%1</p>").arg(Long61)), Long61 + QStringLiteral("\n\n") + Long61);
}

// The limit for trusting the main element lies between the two lengths used here: with 250
// characters of filler it replaces the whole page text, with 150 the text around it is kept too.
TEST(FundPageReaderTest, MainContentWinsOnlyWithEnoughText) {
  const QString Outside = QStringLiteral("<p>Outside the main content</p>");
  // The expected value goes through clean_text as well, because the filler's trailing space is
  // trimmed from the page.
  EXPECT_EQ(page_text(Outside + QStringLiteral("<main>%1</main>").arg(filler(250))), clean_text(filler(250)));
  // Falling back to the whole page does not bring the skipped elements back: the nav text must
  // still be missing.
  const QString Short = page_text(Outside + QStringLiteral("<nav>menu</nav><main>%1</main>").arg(filler(150)));
  EXPECT_TRUE(Short.startsWith(u"Outside the main content\n")) << Short.toStdString();
  EXPECT_FALSE(Short.contains(u"menu"));
  // A hidden main is no content at all.
  EXPECT_EQ(page_text(QStringLiteral("<main hidden>%1</main><p>Seen</p>").arg(filler(250))), QStringLiteral("Seen"));
}

TEST(FundPageReaderTest, Links) {
  // Five anchors give two links. An empty href, a missing href and an anchor without its end tag
  // are dropped. The link inside nav is kept, although nav is left out of the readable text. The
  // Doc anchor covers an upper-case attribute name, single quotes and an entity that has to be
  // decoded in the address.
  const auto Found = links(QStringLiteral("<nav><a href=\"/home\">Home <b>page</b></a></nav>"
                                          "<a href=\"\">empty</a><a>none</a><a HREF='x.pdf?a=1&amp;b=2'>Doc</a>"
                                          "<a href=\"/open\">never closed")
                               .toUtf8());
  // ASSERT stops the test here, since indexing a shorter result below would read past its end.
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0], (Link{QStringLiteral("/home"), QStringLiteral("Home page")}));
  EXPECT_EQ(Found[1], (Link{QStringLiteral("x.pdf?a=1&b=2"), QStringLiteral("Doc")}));
}

TEST(FundPageReaderTest, CleanText) {
  // One string for several rules: spaces and tabs shrink to one space, line edges are trimmed,
  // four line breaks shrink to two, and a carriage return with line feed counts as one break.
  EXPECT_EQ(clean_text(QStringLiteral("  a \t b  \n\n\n\nc\r\nd ")), QStringLiteral("a b\n\nc\nd"));
  EXPECT_EQ(clean_text(QStringLiteral("\n \n\t\n")), QString());
  // The Unicode line separator becomes a line break, and two no-break spaces become one ordinary
  // space.
  EXPECT_EQ(clean_text(QStringLiteral("a\u2028b\u00A0\u00A0c")), QStringLiteral("a\nb c"));
}

TEST(FundPageReaderTest, BytesThatAreNotUtf8AndPdfBytesAsHtml) {
  // The byte is an accented e in Latin-1 but an incomplete sequence in UTF-8. It turns into the
  // replacement character and the text before it survives, so one bad byte does not lose the page.
  EXPECT_EQ(html_text(QByteArray("<p>caf\xe9</p>")), QStringLiteral("caf\uFFFD"));
  // The kind decides the reader: PDF bytes named "html" are read as a page.
  const QString Text = text_from_body(QByteArray("%PDF-1.4 hello"), QStringLiteral("html"));
  EXPECT_EQ(Text, QStringLiteral("%PDF-1.4 hello"));
}

TEST(FundPageReaderTest, CorpusPagesAndDocuments) {
  // The lambda returns a value, so it cannot use ASSERT. A corpus file that does not open is
  // recorded as a failure and read as empty bytes, which then fail the checks below as well.
  auto bytes = [](const QString& Relative) {
    QFile File(test::corpus_path(Relative));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Relative.toStdString();
    return File.readAll();
  };
  const QString Step = html_text(bytes(QStringLiteral("html/hhs-nofo_step_one.html")));
  // A lower bound is enough here: it catches a reader that drops the body without tying the test
  // to the page's exact wording.
  EXPECT_GT(text::code_point_length(Step), 1000);
  EXPECT_FALSE(links(bytes(QStringLiteral("html/hhs-nofo_step_one.html"))).empty());

  const QString Pdf = text_from_body(bytes(QStringLiteral("pdf/ogrants_barker_michelle_2021_sloan.pdf")),
                                     QStringLiteral("pdf"));
  EXPECT_FALSE(Pdf.isEmpty());
  const QString Docx = text_from_body(bytes(QStringLiteral("docx/tika_testWORD_various.docx")), QStringLiteral("docx"));
  EXPECT_FALSE(Docx.isEmpty());
  // Cleaning a second time must change nothing, which shows that text_from_body already returns
  // cleaned text for Word files.
  EXPECT_EQ(Docx, clean_text(Docx));

  const QString Doc = text_from_body(bytes(QStringLiteral("doc/poi_53379_application-guidance.doc")), QStringLiteral("doc"));
  EXPECT_GT(text::code_point_length(Doc), 200);

  for (const char* Kind : {"pdf", "docx"}) {
    try {
      text_from_body(QByteArray("not a document at all"), QString::fromLatin1(Kind));
      // Reached when the call returns normally, so a reader that quietly gives back empty text for
      // garbage fails too.
      ADD_FAILURE() << Kind;
    } catch (const FundPageError& E) {
      EXPECT_EQ(E.Reason, UNREADABLE) << Kind;
    }
  }
  // No "qz_fund_" folder is left behind.
  EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("qz_fund_*")}, QDir::Dirs).isEmpty());
}

TEST(FundPageReaderTest, AWordFileThatUnpacksFarPastItsSizeIsNotRead) {
  // A funder's page may link any file: one that unpacks to a thousand times its size is refused.
  const QByteArray Bomb =
      test::make_docx("<w:p><w:r><w:t>Call</w:t></w:r></w:p>", {}, {{"word/media/filler.bin", QByteArray(16 * 1024 * 1024, '\0')}});
  // Guards the fixture itself. 16 MiB of zeros must pack below 256 KiB, a ratio above 64; if they
  // were stored uncompressed, a refusal would say nothing about how far the file unpacks.
  ASSERT_LT(Bomb.size(), 256 * 1024);
  try {
    text_from_body(Bomb, QStringLiteral("docx"));
    ADD_FAILURE() << "the bomb was read";
  } catch (const FundPageError& E) {
    EXPECT_EQ(E.Reason, UNREADABLE);
  }
}

TEST(FundPageReaderTest, WordOpensDownloadedDocumentsWithMacrosDisabled) {
  // A .doc linked from any page may reach Word's automation: macros are forced off first.
  const QStringList Script = import_file_types::detail::word_script_lines();
  const qsizetype Security = Script.indexOf(QStringLiteral("Word.AutomationSecurity = 3"));
  const qsizetype Open = Script.indexOf(QStringLiteral("Set Doc = Word.Documents.Open(WScript.Arguments(0), False, True)"));
  // indexOf gives -1 for a line that is not there, and -1 would pass the comparison below. If the
  // Open line is the missing one, that comparison fails by itself.
  ASSERT_GE(Security, 0);
  EXPECT_LT(Security, Open);
}

}  // namespace
}  // namespace qz
