#include "services/import/readers/file_types.h"

#include "services/import/file_fixtures.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace qz {
namespace {

using namespace import_file_types;

using test::show;

TEST(RtfReaderTest, ControlWordsGoAndTextStays) {
  const struct {
    const char* Rtf;
    QStringList Expected;
  } Cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World\\par}", {"Hello", "World"}},
      {"caf\\'e9 \\'80 \\'81", {QString::fromUtf16(u"caf\u00E9 \u20AC \uFFFD")}},
      {"\\u8364?", {QString::fromUtf16(u"\u20AC")}},
      {"\\u8364\\'80", {QString::fromUtf16(u"\u20AC\u20AC")}},
      {"\\u-3913?x", {QString::fromUtf16(u"\uF0B7x")}},
      {"\\u99999999999999999999999?", {QString(QChar(char16_t(0xFFFF)))}},
      {"A\\tab B", {"A\tB"}},
      {"\\{x\\}", {"x"}},
      {"first line\r\nsecond line", {"first line", "second line"}},
      {"{\\*\\generator W;}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}\\pard\\plain", {}},
      {"{\\header{\\pard head\\par}}{\\footerf foot}Body\\line next\\~x", {"Body", "next\\~x"}},
      {"\\\\path\\partial", {"\\"}},  // the control word is found before the pair of backslashes
  };
  for (const auto& C : Cases) EXPECT_EQ(detail::rtf_paragraphs(QByteArray(C.Rtf)), C.Expected) << C.Rtf;
}

// The groups that hold no document text go with everything nested in them, at any depth.
TEST(RtfReaderTest, HiddenGroupsGoWithTheirNesting) {
  const struct {
    const char* Rtf;
    QStringList Expected;
  } Cases[] = {
      {"{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept \\lsdpriority0 Normal;\\lsdpriority9 heading 1;}}Text",
       {"Text"}},
      {"{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}Text", {"Text"}},
      {"{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Times New Roman;}}Body", {"Body"}},
      {"{\\stylesheet{\\s1 heading 1;}{\\*\\cs10 \\additive Default Paragraph Font;}{\\*\\ts11{\\tsrowd x} Normal "
       "Table;}}Body",
       {"Body"}},
      {"{\\listtable{\\list{\\listlevel{\\leveltext \\'01\\u-3913 ?;}}{\\listname ;}}}One", {"One"}},
      {"{\\*\\bkmkstart a \\} b}After", {"After"}},
      {"{\\*\\blipuid \\bin2 }{}Tail", {"Tail"}},
      {"Kept {\\b bold} words{\\*\\generator Word", {"Kept bold words"}},
      {"A\\cell B\\cell\\row C", {"A\tB", "C"}},
  };
  for (const auto& C : Cases) EXPECT_EQ(detail::rtf_paragraphs(QByteArray(C.Rtf)), C.Expected) << C.Rtf;

  // An RTF file as a word processor saves it under a .doc name: only its 57 words of text.
  QFile File(test::fixture_path(QStringLiteral("import/word_saved_rtf.doc")));
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  const QStringList Paragraphs = detail::rtf_paragraphs(File.readAll());
  ReadItems Items;
  for (const QString& P : Paragraphs) Items.push_back(ReadItem::paragraph(P));
  EXPECT_EQ(items_word_count(Items), 57) << Paragraphs.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Paragraphs.front(), QStringLiteral("Small Grants for Community Water"));
  EXPECT_TRUE(Paragraphs.contains(QStringLiteral("Deadline\t30 June 2025")));
  for (const char* Leak : {"Normal", "Accent", "schemas", "Times New Roman", "Programme Office", "Microsoft"})
    EXPECT_FALSE(Paragraphs.join(QChar(u' ')).contains(QLatin1String(Leak))) << Leak;
}

TEST(HtmlReaderTest, HeadingsParagraphsListItemsAndTables) {
  const struct {
    const char* Html;
    const char* Expected;
  } Cases[] = {
      {"<h2>Budget</h2><p>Our   costs\n</p>", "h2:Budget / p:Our costs"},
      {"<p>&nbsp;</p><p> </p><div> </div>", ""},
      {"<ul><li><p>Item</p></li></ul>", "p:Item / p:Item"},
      {"<ul><li>Top<ul><li>Inner</li></ul></li></ul>", "p:TopInner / p:Inner"},
      {"<table><tr><td><p>Cell</p></td><th>Head</th></tr><tr></tr></table>", "table[Cell|Head]"},
      {"<table><caption>none</caption></table>", "table"},
      {"<table><tr><td>o<table><tr><td>i</td></tr></table></td></tr></table>", "table[oi|i][i] / table[i]"},
      {"<p>a &amp;lt; b</p><table><tr><td>a &amp;lt; b</td></tr></table>", "p:a < b / table[a &lt; b]"},
      {"<p>one<br>two</p>", "p:onetwo"},
      {"<html xmlns:w=\"urn:schemas-microsoft-com:office:word\"><body><H1>Word</H1></body></html>", "h1:Word"},
  };
  for (const auto& C : Cases) EXPECT_EQ(show(detail::html_items(QByteArray(C.Html))), C.Expected) << C.Html;
  EXPECT_THROW(detail::html_items(QByteArray()), HtmlReadError);
}

// Text outside every heading, paragraph, list item and table (directly in the body, in boxes at
// any depth the parser keeps, in a span) is read too, one paragraph at each block or line break,
// in document order with the other items.
TEST(HtmlReaderTest, TextOutsideParagraphsIsReadWhereItStands) {
  const struct {
    const char* Html;
    const char* Expected;
  } Cases[] = {
      {"<html><body>Loose words in the body</body></html>", "p:Loose words in the body"},
      {"<div>Intro <b>in bold</b> and&amp;amp; more<p>Para</p>tail<br>next line</div><span>a span</span>",
       "p:Intro in bold and& more / p:Para / p:tail / p:next line / p:a span"},
      {"<div><h2>Aims</h2>Cleaner water<ul><li>wells</li></ul>for all</div>",
       "h2:Aims / p:Cleaner water / p:wells / p:for all"},
      {"<div>before<table><tr><td>cell</td></tr></table>after</div>", "p:before / table[cell] / p:after"},
      {"<body>Shown<script>var hidden = 1;</script><style>p{}</style><template>t</template></body>", "p:Shown"},
      {"<html><head><title>Title</title></head><body><section>In a section</section></body></html>",
       "p:In a section"},
  };
  for (const auto& C : Cases) EXPECT_EQ(show(detail::html_items(QByteArray(C.Html))), C.Expected) << C.Html;

  for (const int Depth : {1, 2, 17, 128, 254, 255}) {
    const QByteArray Html = QByteArray("<div>").repeated(Depth) + "Text in the innermost box" +
                            QByteArray("</div>").repeated(Depth);
    bool IsCut = true;
    qint64 TextWords = 0;
    EXPECT_EQ(show(detail::html_items(Html, &IsCut, &TextWords)), "p:Text in the innermost box") << Depth;
    EXPECT_FALSE(IsCut) << Depth;
    EXPECT_EQ(TextWords, 5) << Depth;
  }
}

// The words of all the page's text, as a reader sees them: a line break or a cell's paragraph
// parts words that the items run together.
TEST(HtmlReaderTest, ItCountsTheWordsOfAllThePagesText) {
  const struct {
    const char* Html;
    qint64 Items;
    qint64 Text;
  } Cases[] = {
      {"<p>one two</p><div>three <i>fo</i>ur</div>", 4, 4},
      {"<p>one<br>two<br>three</p>", 1, 3},
      {"<table><tr><td><p>a</p><p>b</p></td><td>c</td></tr></table>", 2, 3},
      {"<ul><li>Top<ul><li>Inner</li></ul></li></ul>", 2, 2},
      {"<p>a&amp;nbsp;b</p>", 2, 2},
  };
  for (const auto& C : Cases) {
    qint64 TextWords = -1;
    EXPECT_EQ(items_word_count(detail::html_items(QByteArray(C.Html), nullptr, &TextWords)), C.Items) << C.Html;
    EXPECT_EQ(TextWords, C.Text) << C.Html;
  }
}

// The parser stops at its nesting limit and keeps only what came before: the reader says so, and
// says nothing for a page within the limit, however broken its markup.
TEST(HtmlReaderTest, ItSaysWhenTheNestingLimitCutTheTextShort) {
  const auto nested = [](int Levels) -> QByteArray {
    QByteArray Html = "<html><body>";
    for (int I = 0; I < Levels; ++I) Html += "<div><p>w" + QByteArray::number(I) + "</p>";
    return Html + "</body></html>";
  };
  const struct {
    QByteArray Html;
    bool IsCut;
  } Cases[] = {
      {nested(10), false},
      {nested(import_file_types::HTML_NESTING_LIMIT - 10), false},
      {nested(import_file_types::HTML_NESTING_LIMIT + 44), true},
      {QByteArray("<p>open <b>tags <i>never closed"), false},
  };
  for (const auto& C : Cases) {
    bool IsCut = !C.IsCut;
    const ReadItems Items = detail::html_items(C.Html, &IsCut);
    EXPECT_EQ(IsCut, C.IsCut) << C.Html.size();
    EXPECT_FALSE(Items.empty());
  }
}

TEST(HtmlReaderTest, CorpusPagesGiveTheirHeadingsAndTables) {
  const auto read = [](const char* Name) {
    QFile File(test::corpus_path(QStringLiteral("html/") + QString::fromLatin1(Name)));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    return detail::html_items(File.readAll());
  };
  const ReadItems Step = read("hhs-nofo_step_one.html");
  ASSERT_FALSE(Step.empty());
  EXPECT_EQ(Step.front().Kind, QStringLiteral("h"));
  EXPECT_GT(items_word_count(Step), 1000);

  const ReadItems Table = read("hhs-nofo_table.html");
  const auto Found = std::find_if(Table.begin(), Table.end(), [](const ReadItem& I) { return I.Kind == u"table"; });
  ASSERT_NE(Found, Table.end());
  EXPECT_EQ(Found->Rows.size(), 6u);
  // The list inside a cell is in the table item, not again as paragraphs of its own.
  EXPECT_EQ(std::count_if(Table.begin(), Table.end(), [](const ReadItem& I) { return I.Kind == u"table"; }), 1);

  // A page of layout tables: every table element gives its own item. (Its windows-1251 declaration
  // comes after a long preamble, where the parser no longer heeds it.)
  const ReadItems Layout = read("tika_big-preamble_cp1251.html");
  EXPECT_EQ(std::count_if(Layout.begin(), Layout.end(), [](const ReadItem& I) { return I.Kind == u"table"; }), 38);
}

}  // namespace
}  // namespace qz
