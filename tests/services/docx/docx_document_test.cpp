/*
 * Opens Word packages, some from the test corpus and some built in memory by make_docx, and checks
 * what the reader reports about their body, text, styles, tables, numbering, sections, properties
 * and size. Each test opens its own documents and reaches everything else through them, so no
 * state passes from one test to the next. The corpus tests pin values known from real files, while
 * the in-memory bodies set one markup rule beside another so that the expected result can be
 * worked out from the test itself. Size limits are passed in at opening, and going past one shows
 * as an exception from open_bytes.
 */
#include "services/docx/body_walk.h"
#include "services/docx/document.h"
#include "services/docx/docx_errors.h"

#include <gtest/gtest.h>

#include "services/docx/docx_fixtures.h"
#include "support/temp_dir.h"

namespace qz::docx {
namespace {

// Name is relative to the corpus's docx folder and is widened as Latin-1, so a file name with
// other characters would not be found.
Document corpus(const char* Name) { return Document::open(test::corpus_path(QStringLiteral("docx/") + QLatin1String(Name))); }

TEST(DocxDocumentTest, RealDocumentsOpen) {
  for (const char* Name : {"hhs-nofo_lists.docx", "poi_60316_template-content-controls.docx",
                           "poi_60329_research-protocol-summary.docx", "poi_61787_headings-and-prompts.docx",
                           "poi_Bug51170_ngo-statutes-pt.docx", "poi_form_footnotes_visa-form-pt-en.docx",
                           "sct-first-page-hdrftr.docx", "tbl-cell-access.docx",
                           "tika_testWORD_various.docx"}) {
    // The same three checks run for each file, so a failure needs the file's name beside it.
    SCOPED_TRACE(Name);
    const Document Doc = corpus(Name);
    EXPECT_FALSE(Doc.body().is_null());
    EXPECT_FALSE(docx_body_children(Doc.body()).empty());
    EXPECT_FALSE(Doc.sections().empty());
  }
}

TEST(DocxDocumentTest, ParagraphTextsAndStylesOfAKnownFile) {
  const Document Doc = corpus("poi_61787_headings-and-prompts.docx");
  const std::vector<Paragraph> Ps = Doc.paragraphs();
  // Stops the test here if the file reads short, since the lines below index up to Ps[6].
  ASSERT_GE(Ps.size(), 8u);
  EXPECT_EQ(Ps[0].text(), QStringLiteral("Personal Worldview Essay"));
  EXPECT_EQ(Ps[0].style_name(), QStringLiteral("Title"));
  // An empty paragraph keeps its place in the list; were it dropped, the index of "Basics" below
  // would shift.
  EXPECT_EQ(Ps[1].text(), QString());
  // A paragraph that names no style has the document's default paragraph style.
  EXPECT_EQ(Ps[1].style_name(), QStringLiteral("Normal"));
  EXPECT_EQ(Ps[6].text(), QStringLiteral("Basics"));
  EXPECT_EQ(Ps[6].style_name(), QStringLiteral("Heading 1"));
  // The chain starts with the style itself and goes on to the one it is based on: Heading 1, then
  // Normal.
  const std::vector<Style> Chain = style_chain(Ps[6].style());
  ASSERT_EQ(Chain.size(), 2u);
  EXPECT_EQ(Chain[1].id(), QStringLiteral("Normal"));
  EXPECT_TRUE(Doc.style_by_name(QStringLiteral("Normal")));
  // The lookup takes the display name, "Heading 1" with a space, while the id that paragraphs
  // refer to is "Heading1".
  EXPECT_EQ(Doc.style_by_name(QStringLiteral("Heading 1"))->id(), QStringLiteral("Heading1"));
}

TEST(DocxDocumentTest, MergedCellsAreListedOncePerGridColumn) {
  const Document Doc = corpus("tbl-cell-access.docx");
  const std::vector<Table> Tables = Doc.tables();
  ASSERT_EQ(Tables.size(), 4u);
  // Turns a grid into its cell texts, so that a whole table is compared at once and a merged cell
  // shows as a repeated text.
  const auto Texts = [](const Table& T) {
    std::vector<QStringList> Out;
    for (const std::vector<Cell>& Row : T.grid()) {
      QStringList R;
      for (const Cell& C : Row) R << C.text();
      Out.push_back(R);
    }
    return Out;
  };
  using Rows = std::vector<QStringList>;
  // The three tables cover the three shapes of merge: "4" over two columns, "5" over two rows, and
  // "4" over two columns and two rows.
  EXPECT_EQ(Texts(Tables[1]), (Rows{{"1", "2", "3"}, {"4", "4", "6"}, {"7", "8", "9"}}));
  EXPECT_EQ(Texts(Tables[2]), (Rows{{"1", "2", "3"}, {"4", "5", "6"}, {"7", "5", "9"}}));
  EXPECT_EQ(Texts(Tables[3]), (Rows{{"1", "2", "3"}, {"4", "4", "6"}, {"4", "4", "9"}}));
  const std::vector<std::vector<Cell>> Grid = Tables[3].grid();
  EXPECT_EQ(Grid[2][0], Grid[1][0]);  // the continued merge is the cell that starts it
  EXPECT_EQ(Grid[1][0].grid_span(), 2);
  EXPECT_EQ(Grid[1][0].vertical_merge(), QStringLiteral("restart"));
  // The last row shows only two different texts, 4 and 9, yet cells() gives three entries, one for
  // each grid column, just as grid() does.
  EXPECT_EQ(Tables[3].rows()[2].cells().size(), 3u);
  EXPECT_EQ(Tables[0].column_count(), 3);
  const std::vector<std::optional<long long>> Widths = Tables[0].column_widths_twips();
  // A width is optional for each column, so the list must have an entry for every column before
  // one is looked at.
  ASSERT_EQ(Widths.size(), 3u);
  EXPECT_TRUE(Widths[0].has_value());
  // 1440 twips are one inch, and an inch is 914400 EMU, which makes 635 EMU to the twip.
  EXPECT_EQ(twips_to_emu(1440), 914400);
}

TEST(DocxDocumentTest, NumberingDefinitionsAndLevels) {
  const Document Doc = corpus("hhs-nofo_lists.docx");
  const Numbering N = Doc.numbering();
  // A paragraph names a numbering instance, and the instance points to an abstract definition.
  // Here instance 1 uses definition 2, so a mix-up of the two ids would show.
  EXPECT_EQ(N.abstract_id(QStringLiteral("1")), QStringLiteral("2"));
  const std::vector<NumberingLevel> Levels = N.levels(QStringLiteral("0"));
  ASSERT_GE(Levels.size(), 2u);
  EXPECT_EQ(Levels[0].Format, QStringLiteral("bullet"));
  EXPECT_EQ(Levels[1].Text, QStringLiteral("o"));
  bool Found = false;
  for (const Paragraph& P : Doc.paragraphs())
    if (P.format().numbering_id() == QStringLiteral("6")) {
      EXPECT_EQ(P.format().numbering_level(), QStringLiteral("0"));
      // The id found on the paragraph goes to level() as it stands; the caller does not look up
      // the abstract definition first.
      EXPECT_TRUE(N.level(QStringLiteral("6"), 0));
      Found = true;
      break;
    }
  // The checks in the loop run only if a paragraph uses list 6; without this line the test would
  // pass on a file where none was found.
  EXPECT_TRUE(Found);
  // A document without numbering definitions says so.
  const Document Plain = Document::open_bytes(test::make_docx("<w:p/>"), QStringLiteral("plain.docx"));
  // The document itself opens without the part; the exception comes when the part is asked for.
  EXPECT_THROW(Plain.numbering_root(), DocxPartMissingError);
}

TEST(DocxDocumentTest, SectionsPageSetupAndHeaders) {
  const Document Doc = corpus("sct-first-page-hdrftr.docx");
  const std::vector<Section> S = Doc.sections();
  ASSERT_EQ(S.size(), 2u);
  // In twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, with a top margin of one inch
  // and the header half an inch from the edge.
  EXPECT_EQ(S[0].page_width_twips(), 12240);
  EXPECT_EQ(S[0].page_height_twips(), 15840);
  EXPECT_EQ(S[0].top_margin_twips(), 1440);
  EXPECT_EQ(S[0].header_distance_twips(), 720);
  EXPECT_FALSE(S[0].has_title_page());
  EXPECT_TRUE(S[1].has_title_page());
  EXPECT_EQ(S[0].header_reference(), QStringLiteral("rId6"));
  // The reference is only a relationship id; header() follows it to the part, here rId6 to
  // header1.xml.
  const std::optional<HeaderFooter> H = S[0].header();
  ASSERT_TRUE(H);
  EXPECT_EQ(H->part_name(), QStringLiteral("/word/header1.xml"));
  QStringList Texts;
  for (const Paragraph& P : H->paragraphs()) Texts << P.text();
  EXPECT_TRUE(Texts.join(QString()).contains(QStringLiteral("Default (odd, primary) Header")));
  // The first-page header is found though this section's title page flag is off: the flag says
  // whether such a header is used, not whether it is there.
  EXPECT_TRUE(S[0].header(HeaderFooterKind::First));
  EXPECT_FALSE(S[0].footer());
  // The format lets such a section go on with the previous section's header, but header() reports
  // just what the section names itself, so a caller who wants the inherited one must look back.
  EXPECT_FALSE(S[1].header());  // no reference of its own
}

TEST(DocxDocumentTest, CoreProperties) {
  const CoreProperties P = corpus("tika_testWORD_various.docx").core_properties();
  EXPECT_EQ(P.Creator, QStringLiteral("Michael McCandless"));
  EXPECT_EQ(P.Subject, QStringLiteral("Subject is here"));
  EXPECT_EQ(P.Keywords, QStringLiteral("Keyword1 Keyword2"));
  EXPECT_EQ(P.Revision, QStringLiteral("6"));
  // The time is compared in its UTC text form, so the result does not depend on the machine's time
  // zone.
  EXPECT_EQ(P.Created, QStringLiteral("2011-09-05T11:00:00Z"));
  // No title reads as an empty string, not as an error.
  EXPECT_EQ(P.Title, QString());
}

TEST(DocxDocumentTest, ParagraphTextFollowsTheReadingRule) {
  const QByteArray Body =
      "<w:p><w:r><w:t xml:space=\"preserve\">A </w:t><w:tab/><w:t>B</w:t><w:br/><w:t>C</w:t>"
      "<w:br w:type=\"textWrapping\"/><w:br w:type=\"page\"/><w:br w:type=\"column\"/><w:cr/><w:noBreakHyphen/>"
      "<w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/><w:delText>gone</w:delText></w:r>"
      "<w:hyperlink r:id=\"rId9\"><w:r><w:t>link</w:t></w:r></w:hyperlink>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:sdt><w:sdtContent><w:r><w:t>control</w:t></w:r></w:sdtContent></w:sdt>"
      "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>9</w:t></w:r></w:fldSimple>"
      "<w:ins><w:r><w:t>inserted</w:t></w:r></w:ins><w:del><w:r><w:delText>deleted</w:delText></w:r></w:del></w:p>";
  const Document Doc = Document::open_bytes(test::make_docx(Body), QStringLiteral("text.docx"));
  const Paragraph P = Doc.paragraphs().at(0);
  // Tabs, the ptab among them, read as a tab; a plain or text-wrapping break and a carriage return
  // read as a newline; page and column breaks add nothing, so only two newlines follow C. Of the
  // field, the result 7 is read but not the instruction. The content control, the fldSimple, the
  // insertion and the deletion leave no text.
  EXPECT_EQ(P.text(), QStringLiteral("A \tB\nC\n\n-\tlink7"));
  // The first run and the five of the field: begin, instruction, separate, result and end.
  EXPECT_EQ(P.runs().size(), 6u);  // direct runs only
  EXPECT_EQ(P.runs()[0].text(), QStringLiteral("A \tB\nC\n\n-\t"));
  // The runs the text is read from, the hyperlink's among them in its place.
  const std::vector<docx::Run> TextRuns = P.text_runs();
  // The six direct runs and the link's one. Joined, they must give exactly text(), so that a
  // position in the text can be traced to a run.
  ASSERT_EQ(TextRuns.size(), 7u);
  QString Joined;
  for (const docx::Run& R : TextRuns) Joined += R.text();
  EXPECT_EQ(Joined, P.text());
  EXPECT_EQ(TextRuns[1].text(), QStringLiteral("link"));
}

TEST(DocxDocumentTest, AWordAndParagraphLimitIsCountedWhileTheBodyIsRead) {
  // Three paragraphs of five words, one in a table cell; the empty ones count only among all five.
  const QByteArray Three = "<w:p/><w:p><w:r><w:t>one two</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>three</w:t>"
                           "</w:r></w:p></w:tc></w:tr></w:tbl><w:p/><w:p><w:r><w:t>four five</w:t></w:r></w:p>";
  PackageLimits Limits;
  // Words and filled paragraphs are set to exactly what the body holds, so the opening below shows
  // that a limit may be reached and only going past it is refused.
  Limits.MaxWords = 5;
  Limits.MaxParagraphs = 3;
  Limits.MaxAllParagraphs = 6;
  // Four and not five, because paragraphs() leaves out the one in the table cell, though the
  // limits count it.
  EXPECT_EQ(Document::open_bytes(test::make_docx(Three), QStringLiteral("three.docx"), Limits).paragraphs().size(), 4u);
  // Limits is captured by reference, so the changes made to it further down apply to later calls.
  // The size error has a handler of its own to show its counts, and "other:" marks a refusal for
  // another reason.
  const auto Refusal = [&](const QByteArray& Body) -> QString {
    try {
      Document::open_bytes(test::make_docx(Body), QStringLiteral("/tmp/four.docx"), Limits);
    } catch (const DocxSizeLimitError& E) {
      return E.message() + QStringLiteral(" [%1 words, %2 paragraphs, %3 in all]")
                               .arg(E.words())
                               .arg(E.paragraphs())
                               .arg(E.all_paragraphs());
    } catch (const DocxOpenError& E) {
      return QStringLiteral("other: ") + E.reason();
    }
    return QStringLiteral("opened");
  };
  const QByteArray Word = "<w:p><w:r><w:t>six</w:t></w:r></w:p>";
  // The sixth word is also in the fourth filled paragraph, so two limits are passed at once, and
  // the message names the words. Six paragraphs in all is still within the third limit.
  EXPECT_EQ(Refusal(Three + Word), QStringLiteral("Could not open /tmp/four.docx as a Word document: it has more than 5 "
                                                  "words. Split it into smaller documents and open those. [6 words, 4 paragraphs, 6 in all]"));
  // Two more empty paragraphs bring the count of all from 5 to 7 and leave the words and filled
  // paragraphs at their limits, so only the third limit is passed.
  EXPECT_EQ(Refusal(Three + "<w:p/><w:p/>"),
            QStringLiteral("Could not open /tmp/four.docx as a Word document: it has more than 6 paragraphs, empty ones "
                           "included. Split it into smaller documents and open those. [5 words, 3 paragraphs, 7 in all]"));
  // Zero switches a limit off: the same six words are now refused for their four filled
  // paragraphs.
  Limits.MaxWords = 0;
  Limits.MaxAllParagraphs = 0;
  EXPECT_EQ(Refusal(Three + Word), QStringLiteral("Could not open /tmp/four.docx as a Word document: it has more than 3 "
                                                  "paragraphs. Split it into smaller documents and open those. [6 words, 4 paragraphs, 6 in all]"));
  // The refusal comes while the part is read, before the rest of it: a body that breaks well
  // after the paragraph past the limit is still refused for its length.
  const QByteArray Broken = Three + Word.repeated(200) + "<w:p><unclosed>";
  // The text comes from the size error's handler; a parse error would start with "other:".
  EXPECT_TRUE(Refusal(Broken).startsWith(QStringLiteral("Could not open"))) << Refusal(Broken).toStdString();
  Limits.MaxParagraphs = 0;
  // With all three limits off, reading goes on to the unclosed tag, and the same body is now
  // refused as damaged.
  EXPECT_EQ(Refusal(Broken), QStringLiteral("other: it is not a Word document, or it is damaged"));
  EXPECT_EQ(Refusal(Three + Word), QStringLiteral("opened"));
}

TEST(DocxDocumentTest, FormatsStylesAndDefaults) {
  // A and B are based on each other, and two paragraph styles are marked as default, so that the
  // cycle and the choice of default are both tested.
  const QByteArray Styles =
      "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"200\"/></w:pPr></w:pPrDefault>"
      "<w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"First\"><w:name w:val=\"First\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Body\"><w:name w:val=\"Body\"/>"
      "<w:pPr><w:spacing w:line=\"276\" w:before=\"120\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/><w:basedOn w:val=\"B\"/>"
      "<w:rPr><w:b/><w:i w:val=\"0\"/><w:u w:val=\"none\"/><w:sz w:val=\"21\"/><w:rFonts w:asciiTheme=\"minorHAnsi\"/>"
      "<w:color w:val=\"auto\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/><w:basedOn w:val=\"A\"/>"
      "<w:pPr><w:spacing w:line=\"360\" w:lineRule=\"exact\"/></w:pPr><w:rPr><w:color w:val=\"1F3864\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/></w:style>";
  const QByteArray Body =
      "<w:p><w:r><w:t>x</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Strong\"/><w:spacing w:line=\"abc\"/></w:pPr></w:p>";
  const Document Doc = Document::open_bytes(test::make_docx(Body, {}, {}, Styles), QStringLiteral("styles.docx"));
  const std::vector<Paragraph> Ps = Doc.paragraphs();
  // The last style marked default is the default paragraph style.
  EXPECT_EQ(Ps[0].style()->id(), QStringLiteral("Body"));
  const std::optional<LineSpacing> L = Ps[0].style()->paragraph_format().line_spacing();
  ASSERT_TRUE(L);
  EXPECT_TRUE(L->IsMultiple);
  // Without a line rule the value counts in 240ths of a line: 276 / 240 = 1.15.
  EXPECT_DOUBLE_EQ(L->Value, 1.15);
  // Spacing is stored in twentieths of a point: 120 / 20 = 6.
  EXPECT_EQ(Ps[0].style()->paragraph_format().space_before_pt(), 6.0);
  // Two styles based on each other: each once.
  const std::vector<Style> Chain = style_chain(Ps[1].style());
  ASSERT_EQ(Chain.size(), 2u);
  EXPECT_EQ(Chain[1].id(), QStringLiteral("B"));
  // With the exact rule the value is a height and not a multiple: 360 / 20 = 18 points.
  EXPECT_DOUBLE_EQ(Chain[1].paragraph_format().line_spacing()->Value, 18.0);
  EXPECT_FALSE(Chain[1].paragraph_format().line_spacing()->IsMultiple);
  const CharacterFormat F = Chain[0].character_format();
  // A bare element means on, while the value 0 for italic and "none" for underline mean off, which
  // differs from not being set.
  EXPECT_EQ(F.bold(), Toggle::On);
  EXPECT_EQ(F.italic(), Toggle::Off);
  EXPECT_EQ(F.underline(), Toggle::Off);
  // Font sizes are stored in half points, so 21 gives 10.5.
  EXPECT_EQ(F.size_pt(), 10.5);
  // The style names only a theme font, and that is not reported as a font name.
  EXPECT_FALSE(F.font_ascii());
  // "auto" counts as no colour, and B's 1F3864 is not filled in although A is based on B: a format
  // speaks for one style, and following the chain is left to the caller.
  EXPECT_FALSE(F.color_rgb());
  EXPECT_EQ(Chain[1].character_format().color_rgb(), QStringLiteral("1F3864"));
  // A style id naming a character style falls back to the default paragraph style.
  EXPECT_EQ(Ps[2].style()->id(), QStringLiteral("Body"));
  // The bad number does not stop the document from opening; it throws when this value is read.
  EXPECT_THROW(Ps[2].format().line_spacing(), DocxValueError);
  EXPECT_EQ(Doc.default_paragraph_format().space_after_pt(), 10.0);
  EXPECT_EQ(Doc.default_character_format().size_pt(), 10.0);
  // No style gives an empty chain, so the result of style() can be passed on unchecked.
  EXPECT_TRUE(style_chain(std::nullopt).empty());
}

TEST(DocxDocumentTest, BodyWalkStepsIntoBlockLevelControls) {
  const QByteArray Body =
      "<w:sdt><w:sdtPr><w:tag w:val=\"q1\"/></w:sdtPr><w:sdtContent>"
      "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p><w:tbl/>"
      "<w:sdt><w:sdtContent><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:sdtContent></w:sdt>"
      "</w:sdtContent></w:sdt>"
      "<w:sdt><w:sdtPr/></w:sdt>"
      "<w:p><w:r><w:t>after</w:t></w:r></w:p><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"
      "<w:sectPr/>";
  const Document Doc = Document::open_bytes(test::make_docx(Body), QStringLiteral("walk.docx"));
  const std::vector<BodyItem> Items = docx_body_children(Doc.body());
  std::vector<std::pair<QString, bool>> Seen;
  for (const BodyItem& I : Items) Seen.emplace_back(I.Child.local_name(), I.IsInControl);
  // The outer control is replaced by its children, marked true, but the control nested in it is
  // listed as an item and not entered. The control without content yields nothing. The mark ends
  // with the control: "after" is false again, and bookmarks and section properties are listed too.
  EXPECT_EQ(Seen, (std::vector<std::pair<QString, bool>>{{"p", true},
                                                          {"p", true},
                                                          {"tbl", true},
                                                          {"sdt", true},
                                                          {"p", false},
                                                          {"bookmarkStart", false},
                                                          {"sectPr", false}}));
  // The walk hands out bare XML elements; the document turns one into a Paragraph that can be
  // read.
  EXPECT_EQ(Doc.paragraph(Items[1].Child).text(), QStringLiteral("two"));
  EXPECT_EQ(w(u"sdtContent"), QStringLiteral("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}sdtContent"));
  // The template of real content controls walks into its controls.
  const Document Resume = corpus("poi_60316_template-content-controls.docx");
  int InControl = 0;
  for (const BodyItem& I : docx_body_children(Resume.body())) InControl += I.IsInControl ? 1 : 0;
  // If controls were not entered, no item would carry the mark and the count would stay 0.
  EXPECT_GT(InControl, 0);
}

}  // namespace
}  // namespace qz::docx
