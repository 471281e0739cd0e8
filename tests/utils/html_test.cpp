/*
 * Checks HTML escaping, the decoding of character references, and measure_text, which counts
 * words, characters and blocks in markup. Escaping and decoding are held against fixed tables. The
 * word counts are held against Qt instead: document_words loads the same HTML into a QTextDocument
 * and splits its plain text, and measure_text must reach the same number. A last test pins the
 * character and block counts on one small page.
 */
#include "utils/html.h"
#include "utils/text.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(HtmlTest, EscapeReplacesTheFiveCharacters) {
  struct Case {
    const char* Text;
    const char* Quoted;
    const char* Unquoted;
  };
  // Passing false leaves both kinds of quotation mark alone but still replaces &, < and >. The
  // ampersand must not be replaced after the others, or the &lt; just written would turn into
  // &amp;lt;.
  const Case Cases[] = {
      {"a < b & c", "a &lt; b &amp; c", "a &lt; b &amp; c"},
      {"\"Water\" for all's sake>", "&quot;Water&quot; for all&#x27;s sake&gt;", "\"Water\" for all's sake&gt;"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},  // entities already there are escaped again
      {"\u00E9\n\u2014 \U0001F600\t", "\u00E9\n\u2014 \U0001F600\t", "\u00E9\n\u2014 \U0001F600\t"},
      {"", "", ""},
  };
  for (const Case& C : Cases) {
    const QString Text = QString::fromUtf8(C.Text);
    EXPECT_EQ(html::escape(Text), QString::fromUtf8(C.Quoted)) << C.Text;
    EXPECT_EQ(html::escape(Text, false), QString::fromUtf8(C.Unquoted)) << C.Text;
  }
}

TEST(HtmlTest, UnescapeDecodesNamedAndNumericReferences) {
  // Zero, surrogates and numbers past U+10FFFF become U+FFFD; the twenty nines do not fit in 64
  // bits, so the number must not wrap round to a valid character. Other forbidden code points,
  // such as 1 and U+FFFF, vanish from the text. Digits that end without a semicolon still decode,
  // so &#65x gives Ax.
  const struct {
    const char16_t* Text;
    const char16_t* Expected;
  } Cases[] = {
      {u"&amp;", u"&"},
      {u"&ampx", u"&x"},                   // a legacy name needs no ";"
      {u"&notit;", u"\u00ACit;"},          // the longest legacy name wins
      {u"&notin;", u"\u2209"},
      {u"&#128;&#x80;", u"\u20AC\u20AC"},  // C1 values read as Windows-1252
      {u"&#x81;", u"\x81"},
      {u"&#0;&#xD800;&#x110000;&#99999999999999999999;", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {u"a&#1;b&#xFFFF;c", u"abc"},
      {u"&#65;&#65x&#x1F600;", u"AAx\U0001F600"},
      {u"&bogus; &#; a & b", u"&bogus; &#; a & b"},
      {u"&lt&nbsp1&AMP;&GT", u"<\u00A01&>"},
  };
  for (const auto& C : Cases) EXPECT_EQ(html::unescape(QString::fromUtf16(C.Text)), QString::fromUtf16(C.Expected));
}

// The words of the page as the editor's own document reads them.
qint64 document_words(const QString& Html) {
  QTextDocument Document;
  Document.setHtml(Html);
  return text::split(Document.toPlainText()).size();
}

// No word counts are written down here, so a page can be added without working out its number. The
// pages stress the places where words join or part: mid<b>word</b> is one word, while a line break
// or a new table cell parts its neighbours.
TEST(HtmlTest, MeasuredWordsAreTheEditorsWords) {
  // Pages as the editor writes them and as the import renders them, and the markup around them.
  const char16_t* Pages[] = {
      u"",
      u"<p></p>",
      u"<p>Water for all</p><p>and schools</p>",
      u"plain text directly in the body",
      u"<p>mid<b>word</b> bold <i>it</i>alic <span style=\"color:#123456\">span</span>ned</p>",
      u"<h1>Budget</h1><p style=\"margin:0\">Our costs</p><h2 align=\"center\">Plan</h2>",
      u"<ul><li>one</li><li>two<ol><li>nested</li></ol></li></ul>text",
      u"<table><tr><td>a</td><td>b</td></tr><tr><th>c d</th><td><p>e</p><p>f</p></td></tr></table>after",
      u"<p>line<br>break<br/>twice</p>",
      u"<p>no&nbsp;break&#160;space &amp; &lt;tag&gt; caf&eacute; &#x2003;em</p>",
      u"<p>tab\there\nnewline\r\n  spaces</p>",
      u"<p><img src=\"x.png\" width=\"10\"></p><p>a<img src=\"y.png\">b</p>",
      u"<p><a name=\"qz-sec-1\">\u200B</a>Anchored</p><div style=\"page-break-before:always;\"></div><p>next</p>",
      // A division's end parts words only when an element stands in it.
      u"<div>one</div><div>two<div>three</div>four</div>five",
      u"<div>a<b>x</b></div>y<div>a<br>b</div>c<div>a<img src=x></div>b<div>a<!-- c --></div>b<div></div>z",
      u"<div style=\"text-align:center;\"><img src=\"logo.png\"><p>Name</p></div><div style=\"page-break-before:always;\"></div>",
      u"<html><head><meta name=\"qrichtext\" content=\"1\" /><title>Hidden title</title>"
      u"<style type=\"text/css\">p, li { white-space: pre-wrap; }</style></head><body><p>Shown</p></body></html>",
      u"<p>a<!-- a comment <p>with tags</p> -->b</p><p title=\"x > y\">quoted</p>",
      u"<p class=MsoNormal>Word<o:p></o:p> html<o:p>&nbsp;</o:p></p>",
      u"<blockquote>quoted</blockquote><center>centred</center><pre>pre  formatted\ntext</pre><hr>ruled",
      u"<dl><dt>term</dt><dd>definition</dd></dl><p>x<sub>2</sub> and y<sup>3</sup></p>",
      u"<p>\U0001F600 emoji\u3000ideographic\u2028separator</p>",
  };
  for (const char16_t* Page : Pages) {
    const QString Html = QString::fromUtf16(Page);
    EXPECT_EQ(html::measure_text(Html).Words, document_words(Html)) << Html.toStdString();
  }

  // The editor's own HTML of a document with every kind of content it holds.
  QTextDocument Written;
  QTextCursor Cursor(&Written);
  Cursor.insertText(QStringLiteral("Title of the proposal"));
  Cursor.insertBlock();
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  Cursor.insertText(QStringLiteral("Half"));
  // There is no space between the two inserts, so the change of format puts a tag inside the word
  // Halfbold, which must still count once.
  Cursor.insertText(QStringLiteral("bold words"), Bold);
  // toPlainText gives the line separator back as a newline and the no-break space as a plain
  // space.
  Cursor.insertText(QString(QChar::LineSeparator) + QStringLiteral("after a line\u00A0break\tand a tab"));
  Cursor.insertBlock();
  Cursor.insertList(QTextListFormat::ListDisc);
  Cursor.insertText(QStringLiteral("a listed item"));
  Cursor.insertBlock();
  // A block with a fresh format leaves the list, which a plain insertBlock would continue, so the
  // table stands outside it.
  Cursor.insertBlock(QTextBlockFormat());
  QTextTable* Table = Cursor.insertTable(2, 2);
  // Two of the four cells stay empty and must add no words. The angle brackets and ampersand in
  // the last cell are text, so toHtml escapes them and the measuring has to read them back as
  // such.
  Table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell one"));
  Table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cell <four> & more"));
  // insertTable leaves the cursor in the first cell; without this move the picture and the closing
  // words would land inside the table.
  Cursor.movePosition(QTextCursor::End);
  Cursor.insertImage(QStringLiteral("picture.png"));
  Cursor.insertText(QStringLiteral(" closing words"));
  const QString Html = Written.toHtml();
  EXPECT_EQ(html::measure_text(Html).Words, text::split(Written.toPlainText()).size()) << Html.toStdString();
  // The line above compares with the document as built, this one with the document read back from
  // its HTML, so words lost or split by the round trip show up too.
  EXPECT_EQ(html::measure_text(Html).Words, document_words(Html)) << Html.toStdString();
}

TEST(HtmlTest, MeasuredTextCountsCharactersAndBlocks) {
  const html::TextMeasure M =
      html::measure_text(u"<h1>Water</h1><p>for <b>all</b></p><table><tr><td>x</td></tr></table>");
  EXPECT_EQ(M.Words, 4);
  // The gap between two blocks counts as one character: 5 + 1 + 3 + 1 + 3 + 1 + 1 = 15.
  EXPECT_EQ(M.Characters, QStringLiteral("Water for all x").size());
  EXPECT_EQ(M.Blocks, 5);  // h1, p, table, tr, td
}

}  // namespace
}  // namespace qz
