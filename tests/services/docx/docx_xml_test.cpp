/*
 * Checks the XML layer under the DOCX code: parsing, counting text, queries, editing and writing
 * back. Parsing and counting cases build a small WordprocessingML string, pass it to
 * XmlDocument::parse or count_text and compare what comes out. Editing cases start from
 * XmlDocument::create, change the tree through Element values and reparse the serialized bytes, so
 * they judge what was written. An Element refers into its document's tree: a change made through
 * one shows in that document's next serialize().
 */
#include "services/docx/docx_errors.h"
#include "services/docx/xml_element.h"

#include <gtest/gtest.h>

namespace qz::docx {
namespace {

const QByteArray W_DECL = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

TEST(DocxXmlTest, EntitiesAreNeitherExpandedNorLoaded) {
  const QByteArray Xml = "<?xml version=\"1.0\"?>\n"
                         "<!DOCTYPE w:document [<!ENTITY big \"EXPANDED\"><!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n"
                         "<w:document " + W_DECL + "><w:t>a&big;b&ext;c</w:t><w:p w:val=\"x&big;y\"/></w:document>";
  const XmlDocument Doc = XmlDocument::parse(Xml);
  const Element T = Doc.root().first_child(u"w:t");
  // Both references sit inside the text, so a dropped one leaves its neighbours joined:
  // a&big;b&ext;c reads as abc.
  EXPECT_EQ(T.text(), QStringLiteral("abc"));
  EXPECT_EQ(Doc.root().first_child(u"w:p").attribute(u"w:val"), QStringLiteral("xy"));
  EXPECT_EQ(Doc.root().xpath_strings(QStringLiteral("string(w:t)")), QStringList{QStringLiteral("abc")});
  // On a Unix system /etc/passwd holds a root: entry, which would show up here had the external
  // entity been loaded.
  EXPECT_FALSE(Doc.serialize().contains("root:"));
}

// Words and paragraphs are counted as a word processor counts them: a word written over two runs
// once, tabs and breaks parting words, table cells' and text boxes' paragraphs too (a text box's
// copy for older readers not again), empty paragraphs and text outside w:t not at all; every
// paragraph, the empty ones too, in the count of all paragraphs.
TEST(DocxXmlTest, TextIsCountedAsAWordProcessorCountsIt) {
  const QByteArray MC = " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
  const auto body = [&](const QByteArray& Inner) -> QByteArray { return "<w:body " + W_DECL + MC + ">" + Inner + "</w:body>"; };
  struct Case {
    const char* Name;
    QByteArray Body;
    // In order: words, paragraphs that hold text, all paragraphs.
    TextCount Expected;
  };
  // The table case gives {3, 2, 3}: Budget, 12,000 and USD are three words, and the empty middle
  // cell adds only to the last number. In the text box case mc:Choice is counted and mc:Fallback
  // is not.
  const Case Cases[] = {
      {"one run", "<w:p><w:r><w:t>clean water for all</w:t></w:r></w:p>", {4, 1, 1}},
      {"a word over two runs", "<w:p><w:r><w:t>wa</w:t></w:r><w:r><w:t>ter pumps</w:t></w:r></w:p>", {2, 1, 1}},
      {"a space of its own run", "<w:p><w:r><w:t>clean</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                                 "<w:r><w:t>water</w:t></w:r></w:p>", {2, 1, 1}},
      {"tabs and breaks", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t></w:r></w:p>", {4, 1, 1}},
      {"empty paragraphs", "<w:p/><w:p></w:p><w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p>", {0, 0, 3}},
      {"table cells", "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Budget</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc>"
                      "<w:tc><w:p><w:r><w:t>12,000 USD</w:t></w:r></w:p></w:tc></w:tr></w:tbl>", {3, 2, 3}},
      {"a text box and its copy for older readers",
       "<w:p><w:r><w:t>Before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice><w:txbxContent><w:p><w:r><w:t>boxed "
       "words</w:t></w:r></w:p></w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent><w:p><w:r><w:t>boxed "
       "words</w:t></w:r></w:p></w:txbxContent></mc:Fallback></mc:AlternateContent></w:r></w:p>", {3, 2, 2}},
      {"what is no text", "<w:p><w:r><w:instrText>PAGE \\* MERGEFORMAT</w:instrText><w:delText>gone</w:delText>"
                          "<w:t>kept</w:t></w:r></w:p>", {1, 1, 1}},
  };
  for (const Case& C : Cases) EXPECT_EQ(count_text(body(C.Body)), C.Expected) << C.Name;
}

// Counting reads the XML as a stream and stops at the word or paragraph that passes a limit:
// what comes after is never read, so it may even be broken.
TEST(DocxXmlTest, TextIsCountedAsAStreamUpToALimit) {
  // One repeat adds two words, one paragraph with text and two paragraphs in all, so three repeats
  // make {6, 3, 6}.
  const QByteArray Paragraph = "<w:p><w:r><w:t>two words</w:t></w:r></w:p><w:p/>";
  const QByteArray Xml = "<w:body " + W_DECL + ">" + Paragraph.repeated(3) + "</w:body>";
  struct Case {
    const char* Name;
    // A zero member sets no limit for that number, and reaching a limit is not passing it.
    TextCount Max;
    TextCount Expected;
  };
  // With {5, 0, 0} the sixth word stops the count; it lies in the fifth paragraph, so the empty
  // one after it is never reached and the last number is 5. With {0, 1, 0} the second paragraph
  // with text stops it at its first word: {3, 2, 3}.
  const Case Cases[] = {
      {"no limit", {}, {6, 3, 6}},
      {"within all three", {6, 3, 6}, {6, 3, 6}},
      {"one word past", {5, 0, 0}, {6, 3, 5}},
      {"far past the words", {2, 0, 0}, {3, 2, 3}},
      {"past the paragraphs", {0, 1, 0}, {3, 2, 3}},
      {"past all paragraphs at an empty one", {0, 0, 3}, {4, 2, 4}},
  };
  for (const Case& C : Cases) EXPECT_EQ(count_text(Xml, C.Max), C.Expected) << C.Name;
  // Broken XML ends the count where it breaks, without an error (the parse reports it).
  const QByteArray Broken = "<w:body " + W_DECL + ">" + Paragraph.repeated(300) + "<w:p><oops></w:body>";
  // Fifty pairs give 100 words and 100 paragraphs; word 101 opens the next pair, hence 51
  // paragraphs with text and 101 in all. The unclosed element lies far behind that point.
  EXPECT_EQ(count_text(Broken, {100, 0, 0}), (TextCount{101, 51, 101}));
  // The 300 pairs hold 600 words, and the test leaves open how many are counted before the break
  // ends the reading.
  EXPECT_LT(count_text(Broken).Words, 601);
  const QByteArray Empty = "<w:body " + W_DECL + ">" + QByteArray("<w:p/>").repeated(5000) + "<w:p><oops></w:body>";
  EXPECT_EQ(count_text(Empty, {0, 0, 1000}), (TextCount{0, 0, 1001}));
  EXPECT_EQ(count_text("not xml at all", {100, 0, 0}), TextCount{});
  const QByteArray Doctype = "<?xml version=\"1.0\"?><!DOCTYPE w:body [<!ENTITY big \"<w:p><w:t>x y</w:t></w:p>\">]><w:body " +
                             W_DECL + "><w:p><w:t>one</w:t>&big;</w:p></w:body>";
  EXPECT_THROW(count_text(Doctype, {100, 0, 0}, true), XmlDoctypeError);
  // Entities are never expanded: the words inside one are not there.
  EXPECT_EQ(count_text(Doctype, {100, 0, 0}), (TextCount{1, 1, 1}));
}

TEST(DocxXmlTest, ForbiddenCharactersRaiseInsteadOfBeingWritten) {
  XmlDocument Doc = XmlDocument::create(u"w:document");
  const Element T = Doc.root().append(u"w:t");
  // XML 1.0 allows none of these, not even as character references: two control characters, the
  // noncharacter U+FFFE and a high surrogate without its partner.
  for (const QString& Bad : QStringList{QStringLiteral("a\x01"), QStringLiteral("\x0B"), QString(QChar(0xFFFE)),
                             QString(QChar(0xD800)) + QStringLiteral("x")})
    EXPECT_THROW(T.set_text(Bad), XmlTextError);
  EXPECT_THROW(T.set_attribute(u"w:val", QStringLiteral("\x1F")), XmlTextError);
  // The carriage return is the delicate one: a parser turns a bare CR into a line feed, so it
  // survives only when written as a character reference. The last character takes a surrogate pair
  // in QString, which must pass where the lone surrogate failed.
  const QString Fine = QStringLiteral("tab\tline\ncr\r & <ok> \U0001F600");
  T.set_text(Fine);
  const XmlDocument Again = XmlDocument::parse(Doc.serialize());
  EXPECT_EQ(Again.root().first_child(u"w:t").text(), Fine);
}

TEST(DocxXmlTest, NamesXPathAndOrder) {
  const QByteArray Xml = "<w:body " + W_DECL +
                         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
                         "<w:p w:id=\"1\"><w:r><w:t>one</w:t></w:r><wp:inline><wp:extent cx=\"5\"/><w:p w:id=\"2\"/></wp:inline></w:p>"
                         "<w:tbl/><w:p w:id=\"3\"><w:r><w:t><![CDATA[two]]></w:t></w:r></w:p></w:body>";
  const XmlDocument Doc = XmlDocument::parse(Xml);
  const Element Body = Doc.root();
  EXPECT_EQ(Body.tag(), QStringLiteral("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}body"));
  EXPECT_EQ(qualified(u"w:p"), QStringLiteral("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}p"));
  // Children are direct ones: paragraph 2 sits inside the drawing of paragraph 1 and is found only
  // by descendants() below.
  EXPECT_EQ(Body.children().size(), 3u);
  EXPECT_EQ(Body.children(u"w:p").size(), 2u);
  EXPECT_EQ(Body.children(qualified(u"w:p")).size(), 2u);
  std::vector<QString> Ids;
  for (const Element& P : Body.descendants(u"w:p")) Ids.push_back(*P.attribute(u"w:id"));
  EXPECT_EQ(Ids, (std::vector<QString>{"1", "2", "3"}));
  // A union is still in document order.
  const std::vector<Element> Mixed = Body.xpath(QStringLiteral(".//w:p[@w:id='3'] | ./w:tbl | .//w:p[@w:id='1']"));
  // The union names paragraph 3 first, then the table, then paragraph 1; the result has to come
  // back as 1, table, 3.
  ASSERT_EQ(Mixed.size(), 3u);
  EXPECT_EQ(Mixed[0].attribute(u"w:id"), QStringLiteral("1"));
  EXPECT_TRUE(Mixed[1].is(u"w:tbl"));
  EXPECT_EQ(Body.xpath_strings(QStringLiteral(".//w:t/text()")), (QStringList{"one", "two"}));
  EXPECT_EQ(Body.xpath_strings(QStringLiteral(".//wp:extent/@cx")), QStringList{QStringLiteral("5")});
  // A broken expression and an undeclared prefix raise the same error, so neither can pass for a
  // query that matches nothing.
  EXPECT_THROW(Body.xpath(QStringLiteral("//w:p[")), XmlQueryError);
  EXPECT_THROW(Body.xpath(QStringLiteral("//zz:p")), XmlQueryError);
  EXPECT_FALSE(Body.first_child(u"w:p").attribute(u"w:missing"));
}

TEST(DocxXmlTest, ElementsAreCreatedInsertedCopiedAndRemoved) {
  XmlDocument Doc = XmlDocument::create(u"w:body");
  const Element Body = Doc.root();
  const Element First = Body.append(u"w:p");
  const Element Last = Body.append(u"w:tbl");
  const Element Middle = Body.create(u"w:p");
  First.insert_after(Middle);
  Middle.append(u"w:r").append(u"w:t").set_text(QStringLiteral("m"));
  const Element Copy = Middle.deep_copy();
  Last.insert_after(Copy);
  First.remove();
  // The body goes from p, tbl to p, p, tbl, then p, p, tbl, p, and loses its first paragraph: p,
  // tbl, p remain.
  const XmlDocument Again = XmlDocument::parse(Doc.serialize());
  const Element Reread = Again.root();
  std::vector<QString> Kinds;
  for (const Element& C : Reread.children()) Kinds.push_back(C.local_name());
  EXPECT_EQ(Kinds, (std::vector<QString>{"p", "tbl", "p"}));
  EXPECT_EQ(Reread.xpath_strings(QStringLiteral("./w:p/w:r/w:t/text()")), (QStringList{"m", "m"}));
  Middle.set_attribute(u"xml:space", QStringLiteral("preserve"));
  EXPECT_TRUE(Doc.serialize().contains("xml:space=\"preserve\""));
}

}  // namespace
}  // namespace qz::docx
