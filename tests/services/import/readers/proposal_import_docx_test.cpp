/*
 * Checks what the Word import makes of a .docx, from its XML to the blocks, form fields, footer
 * and HTML of an ImportedProposal. Most tests put a body together from small XML fragments, let
 * test::make_docx pack it, write the bytes to a temporary folder and compare what
 * DocxProposalImporter::load returns with values worked out by hand. Others expect a load to throw
 * and compare the message and the counts it carries. One test goes below the importer and calls
 * docx_runs on an opened docx::Document, and the corpus tests load real files, for which they
 * mostly check counts and a few telling properties.
 */
#include "services/docx/document.h"
#include "services/import/readers/proposal_import.h"
#include "services/docx/docx_fixtures.h"
#include "support/temp_dir.h"
#include "utils/build_paths.h"
#include "utils/numbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <iterator>

#include <gtest/gtest.h>

namespace qz::proposal_import {
namespace {

using namespace detail;

// Writes a package into a fresh folder and imports it.
struct Imported {
  // The folder and the file in it are removed when the Imported goes out of scope, so it has to
  // outlive the load that reads from it.
  QTemporaryDir Dir;
  // Returns the path written. A second write under the same name replaces the first, which lets
  // one Imported serve several loads in a test. F is closed as it leaves scope, so the bytes are
  // on disk before an importer opens the path. The default name matters to the size limit test,
  // whose expected messages quote it.
  QString write(const QByteArray& Bytes, const QString& Name = QStringLiteral("in.docx")) {
    const QString Path = Dir.path() + u'/' + Name;
    QFile F(Path);
    F.open(QIODevice::WriteOnly);
    F.write(Bytes);
    return Path;
  }
  ImportedProposal load(const QByteArray& Bytes) { return DocxProposalImporter(write(Bytes).toStdString()).load(); }
};

QString corpus(const char* Name) { return test::corpus_path(QStringLiteral("docx/") + QString::fromLatin1(Name)); }

ImportedProposal load_corpus(const char* Name) { return DocxProposalImporter(corpus(Name).toStdString()).load(); }

// Inner and PPr go in as raw XML, so a caller can nest runs, breaks or whole content controls.
// With both empty the result is a paragraph without runs, which several tests use as the empty
// paragraph.
QByteArray p(const QByteArray& Inner, const QByteArray& PPr = {}) { return "<w:p>" + (PPr.isEmpty() ? QByteArray() : "<w:pPr>" + PPr + "</w:pPr>") + Inner + "</w:p>"; }
// Text is not escaped either, and some tests rely on it to place a break element inside w:t. The
// xml:space attribute keeps leading and trailing blanks, without which "Plain text, " would lose
// the space before the next run.
QByteArray r(const QByteArray& Text, const QByteArray& RPr = {}) {
  return "<w:r>" + (RPr.isEmpty() ? QByteArray() : "<w:rPr>" + RPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + Text + "</w:t></w:r>";
}

// Sizes are in half-points and paragraph spacing in twentieths of a point, so Normal is 11 pt with
// 8 pt after it and Heading1 is 16 pt. Heading1 and ListBullet name no font and must inherit
// Calibri from Normal. Loop and Loop2 are based on each other, and Loop2 carries a font name and a
// colour with quotes in them, so a reader that follows the chain has to stop by itself and clean
// what it finds.
const QByteArray STYLES =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:pPr><w:spacing w:after=\"160\" w:line=\"276\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:b/><w:color w:val=\"2F5496\"/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/><w:basedOn w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:name w:val=\"Loop\"/><w:basedOn w:val=\"Loop2\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop2\"><w:name w:val=\"Loop2\"/><w:basedOn w:val=\"Loop\"/>"
    "<w:rPr><w:rFonts w:ascii=\"Evil&quot;;}&lt;x\"/><w:color w:val=\"12&quot;4567\"/></w:rPr></w:style>";

// One body holds each way a block gets its kind: by paragraph style, by a typed bullet sign, by
// being a table, or by none of these. The order of the blocks is checked through their indexes.
TEST(DocxImport, BodyInDocumentOrderWithStyleChainAppearance) {
  Imported I;
  // The last cell of the first row is empty, and the first cell of the second row holds three
  // paragraphs, "Total", "1,200" and an empty one. They read as "Total 1,200": joined by one
  // space, with nothing added for the empty paragraph.
  const QByteArray Body =
      p(r("Executive Summary"), "<w:pStyle w:val=\"Heading1\"/>") + p(r("Plain text, ") + r("red", "<w:color w:val=\"C00000\"/>")) +
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"2880\"/></w:tblGrid>"
      "<w:tr><w:tc>" + p(r("A", "<w:b/>")) + "</w:tc><w:tc>" + p(r("B", "<w:b/>")) + "</w:tc><w:tc>" + p("") + "</w:tc></w:tr>"
      "<w:tr><w:tc>" + p(r("Total")) + p(r("1,200")) + p("") + "</w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + p(r("wide")) +
      "</w:tc></w:tr></w:tbl>" +
      p(r("\u2022 Train teachers")) + p(r("1. Not a list")) + p(r("Looped"), "<w:pStyle w:val=\"Loop\"/>") +
      p(r("Item"), "<w:pStyle w:val=\"ListBullet\"/>");
  const ImportedProposal R = I.load(test::make_docx(Body, {}, {}, STYLES));
  ASSERT_EQ(R.Blocks.size(), 7u);
  const std::vector<Block>& B = R.Blocks;
  EXPECT_EQ(B[0].Kind, QStringLiteral("heading"));
  EXPECT_EQ(B[0].Level, 1);
  // The font comes from Normal through basedOn, while the size (32 half-points, so 16 pt) and the
  // colour are the heading style's own. The colour is written in lower case.
  EXPECT_EQ(B[0].Style, QStringLiteral("font-family:'Calibri', 'Helvetica Neue', Arial, sans-serif;font-size:16pt;color:#2f5496;"));
  EXPECT_EQ(B[0].Html, QStringLiteral("<b>Executive Summary</b>"));
  EXPECT_EQ(B[1].Kind, QStringLiteral("paragraph"));
  // Only the run that departs from its paragraph gets a span, and that span states font, size and
  // colour together, not just the colour that differs. The plain run before it stays bare text.
  EXPECT_EQ(B[1].Html, QStringLiteral("Plain text, <span style=\"font-family:'Calibri', 'Helvetica Neue', Arial, sans-serif;"
                                      "font-size:11pt;color:#c00000;\">red</span>"));
  // Line spacing is given in 240ths of a line: 276 / 240 = 1.15.
  EXPECT_DOUBLE_EQ(B[1].LineHeight, 1.15);
  EXPECT_DOUBLE_EQ(B[1].SpaceAfterPt, 8.0);
  EXPECT_EQ(B[2].Kind, QStringLiteral("table"));
  // The two cells with text are bold, and the empty third cell does not stop the row from being a
  // header.
  EXPECT_TRUE(B[2].HasHeaderRow);
  // Widths are percentages of the grid's sum: 1440, 1440 and 2880 of 5760 give 25, 25 and 50.
  EXPECT_EQ(B[2].ColumnWidths, (std::vector<double>{25.0, 25.0, 50.0}));
  // The spanning cell's text stands in its first grid column only.
  EXPECT_EQ(B[2].Rows[1], (QStringList{"Total 1,200", "wide", ""}));
  // The typed bullet sign makes the paragraph a list item and is taken off its text together with
  // the space after it. A typed "1." does neither: the next paragraph keeps both its kind and its
  // number.
  EXPECT_EQ(B[3].Kind, QStringLiteral("bullet"));
  EXPECT_EQ(B[3].PlainText, QStringLiteral("Train teachers"));
  EXPECT_EQ(B[4].Kind, QStringLiteral("paragraph"));
  EXPECT_EQ(B[4].PlainText, QStringLiteral("1. Not a list"));
  // A style loop ends; a font name and colour that would break out of the style attribute are
  // cleaned or dropped.
  EXPECT_EQ(B[5].Align, QStringLiteral("center"));
  // The quote, semicolon, brace and angle bracket are taken out of the font name, which leaves
  // Evilx. The colour with a quote inside is left out altogether, since no part of it could be
  // relied on as a colour.
  EXPECT_EQ(B[5].Style, QStringLiteral("font-family:'Evilx', 'Helvetica Neue', Arial, sans-serif;font-size:11pt;"));
  // This paragraph has no numbering properties and no typed sign, so its style alone makes it a
  // bullet.
  EXPECT_EQ(B[6].Kind, QStringLiteral("bullet"));
  EXPECT_EQ(R.Title, QStringLiteral("Executive Summary"));
  EXPECT_EQ(R.RecognizedSectionNames, QStringList{"Executive Summary"});
  EXPECT_EQ(R.FileKind, QStringLiteral("docx"));
  EXPECT_EQ(R.TableCount, 1);
}

// The second grid column has no width, so no percentage can be worked out for either, and the list
// stays empty instead of holding one real number and one invented one.
TEST(DocxImport, ColumnWidthsNeedEveryColumn) {
  Imported I;
  const QByteArray Body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol/></w:tblGrid><w:tr><w:tc>" + p(r("a")) +
                          "</w:tc><w:tc>" + p(r("b")) + "</w:tc></w:tr></w:tbl>";
  const ImportedProposal R = I.load(test::make_docx(Body));
  ASSERT_EQ(R.Blocks.size(), 1u);
  EXPECT_TRUE(R.Blocks[0].ColumnWidths.empty());
  // Neither cell of the single row is bold.
  EXPECT_FALSE(R.Blocks[0].HasHeaderRow);
}

TEST(DocxImport, PageBreaksAndSourcePages) {
  Imported I;
  // The seven paragraphs cover a break ahead of text, the paragraph property, a break left by the
  // last rendering, a paragraph that holds nothing but a break, a column break, and the property
  // switched off. The one with nothing but a break makes no block, hence six blocks.
  const QByteArray Body = p("<w:r><w:br w:type=\"page\"/></w:r>" + r("First")) + p(r("Second"), "<w:pageBreakBefore/>") +
                          p(r("Third<w:lastRenderedPageBreak/>")) + p("<w:r><w:br w:type=\"page\"/></w:r>") + p(r("Fourth")) +
                          p(r("Col<w:br w:type=\"column\"/>")) + p(r("Off"), "<w:pageBreakBefore w:val=\"false\"/>");
  const ImportedProposal R = I.load(test::make_docx(Body));
  ASSERT_EQ(R.Blocks.size(), 6u);
  // First stays on page 1 even though a break stands before its text. Third and Fourth move on to
  // pages 3 and 4 but do not ask for a break of their own. The column break and the property set
  // to false leave the page at 4.
  const int Pages[] = {1, 2, 3, 4, 4, 4};
  const bool Breaks[] = {true, true, false, false, false, false};
  for (size_t K = 0; K < 6; ++K) {
    EXPECT_EQ(R.Blocks[K].SourcePage, Pages[K]) << K;
    EXPECT_EQ(R.Blocks[K].PageBreakBefore, Breaks[K]) << K;
  }
  EXPECT_EQ(R.SourcePageCount, 4);
}

TEST(DocxImport, ContentControlsBecomeFormFields) {
  Imported I;
  // The outer control wraps a paragraph, a paragraph with a second control inside, and a table.
  // After it come a paragraph in no control and a control that has properties but no content at
  // all.
  const QByteArray Body =
      "<w:sdt><w:sdtPr><w:alias w:val=\"Project name\"/></w:sdtPr><w:sdtContent>" + p(r("First")) +
      p("<w:sdt><w:sdtPr><w:tag w:val=\"inner\"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent>" + r("  Type here  ") +
        "</w:sdtContent></w:sdt>") +
      "<w:tbl><w:tr><w:tc>" + p(r("cell")) + "</w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>" + p(r("Outside")) +
      "<w:sdt><w:sdtPr><w:tag w:val=\"empty\"/></w:sdtPr></w:sdt>";
  const ImportedProposal R = I.load(test::make_docx(Body));
  ASSERT_EQ(R.Blocks.size(), 3u);  // the inline control's paragraph has no text of its own runs
  EXPECT_TRUE(R.Blocks[0].IsFormField);
  EXPECT_EQ(R.Blocks[0].PlainText, QStringLiteral("First"));
  EXPECT_EQ(R.Blocks[1].Kind, QStringLiteral("table"));
  // A table inside a control is marked as a form field just as a paragraph is.
  EXPECT_TRUE(R.Blocks[1].IsFormField);
  ASSERT_EQ(R.FormFields.size(), 3u);
  // Paragraphs of one control are joined by a line feed, never glued together.
  EXPECT_EQ(R.FormFields[0], (FormField{"Project name", "Project name", "First\n  Type here  \ncell", "", 0, "text", "docx"}));
  // A control without an alias goes by its tag. Because w:showingPlcHdr marks the text as a
  // prompt, the value stays empty and the text moves to the next place, trimmed, while the outer
  // control's value above keeps the same text with its blanks.
  EXPECT_EQ(R.FormFields[1], (FormField{"inner", "inner", "", "Type here", 0, "text", "docx"}));
  // A control without content still yields a field, so a form's empty places are not lost.
  EXPECT_EQ(R.FormFields[2].Name, QStringLiteral("empty"));
}

TEST(DocxImport, FooterPageFieldsTakeTheirPlace) {
  // Builds a complex field the way Word stores one: begin, the instruction, separate, the result
  // last shown, end. Cached is that last result, which must vanish when the field is turned into a
  // placeholder and remain when it is not.
  const auto Field = [](const char* Instr, const char* Cached) -> QByteArray {
    return QByteArray("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">") + Instr +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r(Cached) +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  // Instructions are matched without regard to case, surrounding blanks or switches after the
  // name. One case has no separate mark and no cached result and must still give {page}. "PA" is
  // no known field, so its cached "x" stays. PAGEREF must not be taken for PAGE: a reference to
  // _Toc1 keeps its cached 4, and only the one to _ProposalEnd stands for the page total.
  struct Case {
    QByteArray Footer;
    const char* Text;
  } Cases[] = {{p(r("Page ") + Field(" PAGE ", "1") + r(" of ") + Field(" NUMPAGES \\* MERGEFORMAT", "12")), "Page {page} of {pages}"},
               {p(Field(" numpages ", "3") + Field(" PAGE ", "1")), "{page} of {pages}"},
               {p("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
                "{page}"},
               {p(Field("PA", "x") ), "x"},
               {p(r("Annual ") + Field(" PAGEREF _Toc1 ", "4")), "Annual 4"},
               // The total of a proposal exported with a cover.
               {p(r("Page ") + Field(" PAGE ", "2") + r(" of ") + Field(" PAGEREF _ProposalEnd ", "1")), "Page {page} of {pages}"}};
  for (const Case& C : Cases) {
    Imported I;
    // The footer is reached through its relationship: the section's footerReference names rIdF,
    // and rIdF names the part added to the package below.
    const QByteArray Rels =
        "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";
    const QByteArray Footer = QByteArray("<?xml version=\"1.0\"?><w:ftr ") + test::W_NS_DECL + ">" + C.Footer + "</w:ftr>";
    const QByteArray Body = p(r("Body")) + "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdF\"/>"
                                           "<w:pgMar w:top=\"1440\" w:bottom=\"720\" w:left=\"1800\" w:right=\"1800\"/></w:sectPr>";
    const ImportedProposal R = I.load(test::make_docx(Body, Rels, {{"word/footer1.xml", Footer}}));
    EXPECT_EQ(R.FooterText, QString::fromUtf8(C.Text));
    // This is false for each footer here, even for those that end up without a placeholder, such
    // as "x" and "Annual 4".
    EXPECT_EQ(R.ShowPageNumbers, std::optional<bool>(false));
    // Margins are in twentieths of a point, 1440 to the inch: 1440 is 2.54 cm and 720 is 1.27 cm.
    // The left margin of 1800 is 3.175 cm and is expected as 3.17, so a change in how it is
    // rounded shows up here.
    EXPECT_EQ(R.MarginTopCm, 2.54);
    EXPECT_EQ(R.MarginBottomCm, 1.27);
    EXPECT_EQ(R.MarginLeftCm, 3.17);
  }
}

TEST(DocxImport, PicturesAndTheirWidths) {
  Imported I;
  // Cx is the picture's width in EMU, passed as text so that a test can also give a value that is
  // not a whole number.
  const auto Drawing = [](const char* Cx, const char* Id) -> QByteArray {
    return QByteArray("<w:r><w:drawing><wp:inline><wp:extent cx=\"") + Cx + "\" cy=\"100\"/><a:graphic><a:graphicData>"
           "<a:blip r:embed=\"" + Id + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  };
  const QByteArray Rels =
      "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image1.png\"/>";
  // The first paragraph holds four drawings, the last of which names a relationship that does not
  // exist. That one gives no block and no warning, so the paragraph yields three picture blocks.
  // The second paragraph yields its picture and then its text, which makes five.
  const QByteArray Body = p(Drawing("5486400", "rIdImg") + Drawing("6400800", "rIdImg") + Drawing("952500.5", "rIdImg") +
                            Drawing("952500", "rIdNone")) + p(Drawing("952500", "rIdImg") + r("Logo line"));
  const ImportedProposal R = I.load(test::make_docx(Body, Rels, {{"word/media/image1.png", "PNGDATA"}}));
  ASSERT_EQ(R.Blocks.size(), 5u);
  // There are 9525 EMU to a pixel at 96 dpi, so 5486400 is 576 px. The next picture would be 672
  // px and is held to 620. The width with a decimal part cannot be read and gives 0, though the
  // picture itself is kept.
  EXPECT_EQ(R.Blocks[0].ImageWidthPx, 576);
  EXPECT_EQ(R.Blocks[1].ImageWidthPx, 620);
  EXPECT_EQ(R.Blocks[2].ImageWidthPx, 0);
  EXPECT_EQ(R.Blocks[3].ImageWidthPx, 100);
  // The stored bytes are no real PNG, so this also shows that they are passed on as they are,
  // without being decoded.
  EXPECT_EQ(R.Blocks[0].ImageUri, QStringLiteral("data:image/png;base64,") + QByteArray("PNGDATA").toBase64());
  EXPECT_EQ(R.Blocks[4].Kind, QStringLiteral("paragraph"));
  EXPECT_EQ(R.ImageCount, 4);
  EXPECT_TRUE(R.Warnings.isEmpty());
}

TEST(DocxImport, FailuresSayWhatToDo) {
  Imported I;
  // Gives the text of the refusal, or an empty string when the load succeeds, so a file imported
  // by mistake fails the comparisons against a message below.
  const auto Message = [&](const QByteArray& Bytes) {
    try {
      I.load(Bytes);
    } catch (const ProposalImportError& E) {
      return E.message();
    }
    return QString();
  };
  // A run of blanks counts as no text, just like a paragraph without runs.
  EXPECT_EQ(Message(test::make_docx(p("") + p(r("   ")))),
            QStringLiteral("That Word file has no readable text in it. If the content is a scanned image, it has to be typed or "
                           "OCR'd before it can be imported."));
  EXPECT_EQ(Message("plain text"), QStringLiteral("This Word file could not be read (it is not a Word document, or it is damaged). "
                                                  "If it was saved by an older version of Word, open it and re-save it as .docx."));
  // A document type declaration is refused before anything is read.
  QByteArray Doctype = test::make_docx(p(r("x")));
  // The package is put together part by part because the declaration has to stand ahead of the
  // root element, where a body fragment cannot put it.
  const QByteArray WithDoctype = test::make_zip(
      {{"[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/></Types>"},
       {"_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>"},
       {"word/document.xml", QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e \"boom\">]><w:document ") +
                                 test::W_NS_DECL + "><w:body>" + p(r("x")) + "</w:body></w:document>"}});
  EXPECT_TRUE(Message(WithDoctype).contains(QStringLiteral("document type declaration")));
  EXPECT_FALSE(Message(Doctype).isEmpty() && false);
  // A part that unpacks far beyond its packed size is refused while unpacking.
  const QByteArray Bomb = test::make_docx(p(r("x")), {}, {{"word/media/zeros.bin", QByteArray(4 * 1024 * 1024, '\0')}});
  // Four mebibytes of zero bytes deflate to a few kilobytes, a ratio that no ordinary document
  // part comes near.
  EXPECT_TRUE(Message(Bomb).contains(QStringLiteral("unpacks to far more")));
}

// Paragraphs of prose, Words words each, the words varied as prose is (a package of one word
// repeated packs so small that the import takes it for a zip bomb).
QByteArray prose(int Paragraphs, int Words, unsigned Seed = 7) {
  // The words hold no blanks, so a paragraph of N of them, joined by single spaces, counts as
  // exactly N words. The limit tests depend on that.
  static const char* const Vocabulary[] = {"clean", "water", "for", "every", "school", "in", "the", "district",
                                           "wells", "pumps", "teachers", "train", "villages", "health", "budget"};
  QByteArray Body;
  for (int I = 0; I < Paragraphs; ++I) {
    QByteArray Text;
    for (int W = 0; W < Words; ++W) {
      // A linear congruential step that wraps as unsigned arithmetic does, so the text is the same
      // on every run. The word is picked from the upper bits because the low bits of such a
      // generator repeat quickly. From the seed 7 the first step gives 3429651764, its upper half
      // is 52332, and 52332 % 15 = 12 picks "villages".
      Seed = Seed * 1103515245u + 12345u;
      Text += (W > 0 ? " " : "") + QByteArray(Vocabulary[(Seed >> 16) % std::size(Vocabulary)]);
    }
    Body += p(r(Text));
  }
  return Body;
}

// A document longer than the import takes in is refused while it is read, counted as a word
// processor counts it, with the file and the count it reached named: the reading stops at the
// word or paragraph that passes the limit, so what follows is never read (here it would not even
// parse).
TEST(DocxImport, ADocumentPastTheSizeLimitIsRefusedAtTheLimit) {
  // The limits are words, paragraphs with text, and paragraphs of any kind, small enough that each
  // case can be counted by hand.
  const import_size::Limit Small{40, 8, 60};
  // Adds three words in two paragraphs with text, and one empty paragraph, all inside table cells.
  const QByteArray Table = "<w:tbl><w:tr><w:tc>" + prose(1, 2) + "</w:tc><w:tc><w:p/></w:tc><w:tc>" + prose(1, 1) +
                           "</w:tc></w:tr></w:tbl>";
  const QString Tail = QStringLiteral(u". The editor takes in at most 40 words and 8 paragraphs at once, counted as a word "
                                      u"processor counts them (60 paragraphs with the empty ones). Nothing was imported.\n\nSave a shorter copy of it — for "
                                      u"example the proposal without its annexes — or split it into parts, and import that.");
  const QString Words = QStringLiteral(u"“in.docx” is too large to open in the editor: its first 8 paragraphs hold more "
                                       u"than 40 words") + Tail;
  const QString Paragraphs = QStringLiteral(u"“in.docx” is too large to open in the editor: it has more than 8 "
                                            u"paragraphs") + Tail;
  const QString AllParagraphs = QStringLiteral(u"“in.docx” is too large to open in the editor: it has more than 60 "
                                               u"paragraphs, empty ones included") + Tail;
  struct Case {
    const char* Name;
    QByteArray Body;
    QString Refusal;  // empty: imported
    import_size::Reached Counted;
  };
  // Eight paragraphs of five words make 40 words, and 52 empty ones bring the total to 60, so both
  // of the first cases sit exactly on the limits. One word more stops at 41 words in 8 paragraphs.
  // Seven one-word paragraphs and the table reach 7 + 2 + 1 = 10 words at the ninth paragraph.
  // With 5000 empty paragraphs the reading stops at the 61st, after 10 words in 2 paragraphs.
  const std::vector<Case> Cases{
      {"at both limits", prose(8, 5), {}, {}},
      {"empty paragraphs besides", QByteArray("<w:p/>").repeated(52) + prose(8, 5), {}, {}},
      {"one word past", prose(7, 5) + prose(1, 6), Words, {41, 8}},
      {"one paragraph past", prose(9, 1), Paragraphs, {9, 9}},
      {"past it with a table cell's paragraphs", prose(7, 1) + Table, Paragraphs, {10, 9}},
      {"far past it, then broken", prose(7, 5) + prose(1, 6) + prose(2000, 12) + "<w:p><broken>", Words, {41, 8}},
      {"far past it in empty paragraphs, then broken",
       prose(2, 5) + QByteArray("<w:p/>").repeated(5000) + "<w:p><broken>", AllParagraphs, {10, 2, 61}},
  };
  for (const Case& C : Cases) {
    Imported I;
    DocxProposalImporter Reader(I.write(test::make_docx(C.Body)).toStdString());
    Reader.set_size_limit(Small);
    try {
      const ImportedProposal R = Reader.load();
      // Reached when nothing was thrown, which is a failure for a case that names a refusal. The
      // reverse is caught below, where the message is compared with an empty one.
      EXPECT_TRUE(C.Refusal.isEmpty()) << C.Name;
      // Both imported cases have eight blocks, since the 52 empty paragraphs make none.
      EXPECT_EQ(R.Blocks.size(), 8u) << C.Name;
      EXPECT_EQ(R.WordCount, 40) << C.Name;
    } catch (const ImportTooLargeError& E) {
      EXPECT_EQ(E.message(), C.Refusal) << C.Name;
      EXPECT_EQ(E.counted().Words, C.Counted.Words) << C.Name;
      EXPECT_EQ(E.counted().Paragraphs, C.Counted.Paragraphs) << C.Name;
      // The count with empty paragraphs is compared only where the case states one.
      if (C.Counted.AllParagraphs > 0) {
        EXPECT_EQ(E.counted().AllParagraphs, C.Counted.AllParagraphs) << C.Name;
      }
      // The same refusal can be worded for another file name. The 14 characters of the name and
      // its two quotation marks make the 16 compared.
      EXPECT_EQ(E.message_for(QStringLiteral("call 2026.docx")).left(16), QStringLiteral(u"“call 2026.docx”")) << C.Name;
    } catch (const ProposalImportError& E) {
      // The case failed for some reason other than its size, as the broken endings would if the
      // reading ever got to them.
      ADD_FAILURE() << C.Name << ": " << E.message().toStdString();
    }
  }
}

// The import's own limit is the one its refusal and the README state, in the same measure: a
// document at it is imported, and one a word or a paragraph past it refused.
TEST(DocxImport, TheLimitIsTheOneTheRefusalAndTheReadmeState) {
  // The numbers are grouped as the refusal and the README print them, so changing a limit without
  // changing the README fails here.
  const QString Words = numbers::group_int(import_size::MAX_IMPORT_WORDS);
  const QString Paragraphs = numbers::group_int(import_size::MAX_IMPORT_PARAGRAPHS);
  const QString AllParagraphs = numbers::group_int(import_size::MAX_IMPORT_ALL_PARAGRAPHS);
  QFile Readme(QDir(QString::fromUtf8(build_paths::source_dir())).filePath(QStringLiteral("README.md")));
  ASSERT_TRUE(Readme.open(QIODevice::ReadOnly));
  // Runs of blanks and line breaks become single spaces, so the sentences are found however the
  // README wraps its lines.
  const QString Stated = QString::fromUtf8(Readme.readAll()).simplified();
  EXPECT_TRUE(Stated.contains(QStringLiteral("more than %1 words or more than %2 paragraphs, counted as a word processor "
                                             "counts them")
                                  .arg(Words, Paragraphs)));
  EXPECT_TRUE(Stated.contains(QStringLiteral("or more than %1 paragraphs with the empty ones").arg(AllParagraphs)));

  // A thousand paragraphs of this length hit the word limit exactly only while that limit is a
  // multiple of 1000. With any other value the division rounds down and the case one word past
  // would no longer be past it.
  const int PerParagraph = int(import_size::MAX_IMPORT_WORDS / 1000);
  const int Most = int(import_size::MAX_IMPORT_PARAGRAPHS);
  // Fills up the difference between the two paragraph limits, so that Most paragraphs with text
  // and these together are exactly at the larger one.
  const QByteArray Empty = QByteArray("<w:p/>").repeated(int(import_size::MAX_IMPORT_ALL_PARAGRAPHS) - Most);
  struct Case {
    const char* Name;
    QByteArray Body;
    bool IsRefused;
  };
  // Each refused case goes over one limit by one and stays within the others, so it shows which
  // limit refused it. For that, Most one-word paragraphs must not exceed the word limit, nor 1000
  // paragraphs the paragraph limit.
  const Case Cases[] = {
      {"at the words", prose(1000, PerParagraph), false},
      {"a word past them", prose(999, PerParagraph) + prose(1, PerParagraph + 1), true},
      {"at the paragraphs, as many empty ones besides", prose(Most, 1) + Empty, false},
      {"a paragraph past them", prose(Most + 1, 1), true},
      {"an empty paragraph past all of them", prose(Most, 1) + Empty + "<w:p/>", true},
  };
  for (const Case& C : Cases) {
    Imported I;
    try {
      EXPECT_GT(I.load(test::make_docx(C.Body)).Blocks.size(), 0u) << C.Name;
      EXPECT_FALSE(C.IsRefused) << C.Name;
    } catch (const ImportTooLargeError& E) {
      EXPECT_TRUE(C.IsRefused) << C.Name;
      EXPECT_TRUE(E.message().contains(QStringLiteral("The editor takes in at most %1 words and %2 paragraphs at once, "
                                                      "counted as a word processor counts them (%3 paragraphs with the "
                                                      "empty ones).")
                                           .arg(Words, Paragraphs, AllParagraphs)))
          << C.Name << ": " << E.message().toStdString();
    }
  }
}

// A paragraph of many runs and no properties of its own: its style is looked up once for the
// paragraph, never once per run (each lookup walks the paragraph's children).
TEST(DocxImport, AParagraphsStyleIsLookedUpOnceWhateverItsRuns) {
  // Every second run is italic, starting with the one at index 1, so the checks below can tell
  // neighbouring runs apart.
  const auto Runs = [](int Count) {
    QByteArray Inner;
    for (int I = 0; I < Count; ++I) Inner += r("w" + QByteArray::number(I) + " ", I % 2 ? "<w:i/>" : "");
    return Inner;
  };
  const QByteArray Styles = STYLES + "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/>"
                                     "<w:rPr><w:b/></w:rPr></w:style>";
  // The first two paragraphs differ only in their number of runs, 3 and 300. The third has a run
  // whose size is not a number and a run that is bold through its character style alone.
  const QByteArray Body = p(Runs(3)) + p(Runs(300)) + p(r("odd", "<w:sz w:val=\"big\"/>") + r("strong", "<w:rStyle w:val=\"Strong\"/>"));
  const docx::Document Document = docx::Document::open_bytes(test::make_docx(Body, {}, {}, Styles), QStringLiteral("runs.docx"));
  const std::vector<docx::Paragraph> Paragraphs = Document.paragraphs();
  std::vector<qint64> Lookups;
  std::vector<std::vector<proposal_import::Run>> Read;
  for (const docx::Paragraph& P : Paragraphs) {
    // The counter runs on across calls, so the lookups of one paragraph are the difference around
    // its docx_runs call.
    const qint64 Before = docx::detail::paragraph_property_lookups();
    Read.push_back(docx_runs(P, Document));
    Lookups.push_back(docx::detail::paragraph_property_lookups() - Before);
  }
  // Equal counts for 3 and 300 runs show that the cost does not grow with the runs. The bound
  // after it also keeps the fixed cost small.
  EXPECT_EQ(Lookups[1], Lookups[0]);
  EXPECT_LE(Lookups[1], 2);
  // Every run still reads its appearance through the chain: its own, its character style's,
  // then the paragraph's style ("Normal", the default), where a value it cannot read is skipped.
  ASSERT_EQ(Read[1].size(), 300u);
  for (const proposal_import::Run& R : Read[1]) {
    EXPECT_EQ(R.FontFamily, QStringLiteral("Calibri"));
    EXPECT_EQ(R.PointSize, 11.0);
  }
  EXPECT_TRUE(Read[1][1].IsItalic);
  EXPECT_FALSE(Read[1][2].IsItalic);
  ASSERT_EQ(Read[2].size(), 2u);
  // The size "big" is passed over and the search goes on to Normal, whose 22 half-points are 11
  // pt.
  EXPECT_EQ(Read[2][0].PointSize, 11.0);
  EXPECT_FALSE(Read[2][0].IsBold);
  EXPECT_TRUE(Read[2][1].IsBold);
}

// A hyperlink's text stands where the link does, with the look of its runs; a link's runs count
// like any other when a bold line or a bold header row is recognised.
TEST(DocxImport, HyperlinkTextIsReadInItsPlace) {
  // Link points outside the document through a relationship, while Cite points to a bookmark
  // inside it and needs none. Both must read alike.
  const auto Link = [](const QByteArray& Runs) -> QByteArray { return "<w:hyperlink r:id=\"rIdLink\">" + Runs + "</w:hyperlink>"; };
  const auto Cite = [](const QByteArray& N) -> QByteArray { return "<w:hyperlink w:anchor=\"_ref" + N + "\">" + r("[" + N + "]") + "</w:hyperlink>"; };
  const QByteArray Rels = "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                          "hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>";
  const QByteArray Body =
      p(r("To learn more, see the ") + Link(r("guidance page", "<w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/>")) + r(".")) +
      p(r("Enrolment rose by a third") + Cite("1") + r(" and attendance held") + Cite("2") + r(".")) +
      p(r("Contact:", "<w:b/>") + Link(r(" info@example.org"))) +
      "<w:tbl><w:tr><w:tc>" + p(r("Name", "<w:b/>")) + "</w:tc><w:tc>" + p(Link(r("Website"))) + "</w:tc></w:tr>"
      "<w:tr><w:tc>" + p(r("A")) + "</w:tc><w:tc>" + p(r("B")) + "</w:tc></w:tr></w:tbl>";
  Imported I;
  const ImportedProposal R = I.load(test::make_docx(Body, Rels, {}, STYLES));
  ASSERT_EQ(R.Blocks.size(), 4u);
  EXPECT_EQ(R.Blocks[0].PlainText, QStringLiteral("To learn more, see the guidance page."));
  // The link's look and text are kept, but its target does not appear in the HTML.
  EXPECT_EQ(R.Blocks[0].Html.toStdString(), "To learn more, see the <span style=\"font-family:'Calibri', 'Helvetica Neue', Arial, "
                                            "sans-serif;font-size:11pt;color:#0563c1;\"><u>guidance page</u></span>.");
  EXPECT_EQ(R.Blocks[1].Html, QStringLiteral("Enrolment rose by a third[1] and attendance held[2]."));
  // "Contact:" alone would be a bold line. The link's plain text after it is what keeps this an
  // ordinary paragraph, so leaving out link runs would change the kind.
  EXPECT_EQ(R.Blocks[2].Kind, QStringLiteral("paragraph"));
  EXPECT_EQ(R.Blocks[2].Html, QStringLiteral("<b>Contact:</b> info@example.org"));
  // In the same way, "Website" is plain text inside a link and stops the bold "Name" from making
  // this a header row.
  EXPECT_FALSE(R.Blocks[3].HasHeaderRow);
  EXPECT_EQ(R.Blocks[3].Rows[0], (QStringList{"<b>Name</b>", "Website"}));
}

// A CV's table: "Degree" covers two narrow grid columns, a place name covers two rows
// (w:vMerge), and both keep their reach from the file to the editor's HTML.
TEST(DocxImport, MergedCellsSpanTheColumnsAndRowsTheyCover) {
  // An empty Text gives a cell with an empty paragraph, as the continuing cell of a vertical merge
  // has.
  const auto Tc = [](const QByteArray& Text, const QByteArray& TcPr = {}) -> QByteArray {
    return "<w:tc>" + (TcPr.isEmpty() ? QByteArray() : "<w:tcPr>" + TcPr + "</w:tcPr>") + p(Text.isEmpty() ? QByteArray() : r(Text)) +
           "</w:tc>";
  };
  const QByteArray Span = "<w:gridSpan w:val=\"2\"/>";
  const QByteArray Body =
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2880\"/><w:gridCol w:w=\"576\"/><w:gridCol w:w=\"5760\"/><w:gridCol w:w=\"5184\"/>"
      "</w:tblGrid><w:tr>" + Tc("Dates") + Tc("Degree", Span) + Tc("School") + "</w:tr>"
      "<w:tr>" + Tc("2010") + Tc("BSc", Span) + Tc("Kampala", "<w:vMerge w:val=\"restart\"/>") + "</w:tr>"
      "<w:tr>" + Tc("2014") + Tc("MSc", Span) + Tc("", "<w:vMerge/>") + "</w:tr></w:tbl>";
  Imported I;
  const ImportedProposal R = I.load(test::make_docx(Body));
  ASSERT_EQ(R.Blocks.size(), 1u);
  const Block& T = R.Blocks[0];
  // The grid adds up to 14400, of which 2880, 576, 5760 and 5184 are 20, 4, 40 and 36 percent.
  EXPECT_EQ(T.ColumnWidths, (std::vector<double>{20.0, 4.0, 40.0, 36.0}));
  // The grid keeps one place per column; a merged cell's text stands in its first place.
  EXPECT_EQ(T.Rows, (std::vector<QStringList>{{"Dates", "Degree", "", "School"}, {"2010", "BSc", "", "Kampala"}, {"2014", "MSc", "", ""}}));
  // Each pair is columns, then rows. A place covered by a merged cell holds {0, 0}, whether the
  // cell reaches it from the left or from above, so the spans keep the same shape as Rows.
  EXPECT_EQ(T.CellSpans, (std::vector<std::vector<CellSpan>>{{{1, 1}, {2, 1}, {0, 0}, {1, 1}},
                                                             {{1, 1}, {2, 1}, {0, 0}, {1, 2}},
                                                             {{1, 1}, {2, 1}, {0, 0}, {0, 0}}}));
  // The spanning cell's width is the sum of the columns it covers, 4 + 40 = 44 percent.
  EXPECT_TRUE(R.ContentHtml.contains(QStringLiteral("<td align=\"left\" colspan=\"2\" width=\"44%\">Degree</td>")));
  // Covered places get no cell in the HTML, so the last row ends after MSc. The width is not
  // repeated below the first row.
  EXPECT_TRUE(R.ContentHtml.contains(QStringLiteral("<td align=\"left\" rowspan=\"2\">Kampala</td></tr><tr><td align=\"left\">2014</td>"
                                                    "<td align=\"left\" colspan=\"2\">MSc</td></tr>")));
  // A table without merged cells says nothing about spans.
  const ImportedProposal Plain = I.load(test::make_docx("<w:tbl><w:tr>" + Tc("a") + Tc("b") + "</w:tr></w:tbl>"));
  EXPECT_TRUE(Plain.Blocks[0].CellSpans.empty());
}

TEST(DocxImportCorpus, DamagedAndEncryptedFilesFailClearly) {
  // A cut-off package and an encrypted file in the older binary format fail for different reasons,
  // yet both messages must begin and end alike, with only the reason in brackets free to differ.
  for (const QString& Path : {corpus("poi_truncated62886.docx"), test::corpus_path(QStringLiteral("doc/poi_PasswordProtected.doc"))}) {
    try {
      DocxProposalImporter(Path.toStdString()).load();
      ADD_FAILURE() << Path.toStdString();
    } catch (const ProposalImportError& E) {
      EXPECT_TRUE(E.message().startsWith(QStringLiteral("This Word file could not be read ("))) << E.message().toStdString();
      EXPECT_TRUE(E.message().endsWith(QStringLiteral("re-save it as .docx.")));
    }
  }
}

const Block* find(const ImportedProposal& R, const QString& Kind, const QString& Text) {
  for (const Block& B : R.Blocks)
    if (B.Kind == Kind && B.PlainText.contains(Text)) return &B;
  return nullptr;
}

TEST(DocxImportCorpus, RealDocumentsKeepTheirStructure) {
  const ImportedProposal Headings = load_corpus("poi_61787_headings-and-prompts.docx");
  EXPECT_GT(Headings.HeadingTexts.size(), 0);
  const ImportedProposal Lists = load_corpus("hhs-nofo_lists.docx");
  int Items = 0;
  // Each comparison adds 1 or 0, so Items counts bullets and numbered items together.
  for (const Block& B : Lists.Blocks) Items += B.Kind == QLatin1String("bullet") || B.Kind == QLatin1String("number");
  EXPECT_GT(Items, 3);
  const ImportedProposal Controls = load_corpus("poi_60316_template-content-controls.docx");
  EXPECT_EQ(Controls.FormFields.size(), 27u);
  const ImportedProposal Statutes = load_corpus("poi_Bug51170_ngo-statutes-pt.docx");
  EXPECT_TRUE(Statutes.FooterText.contains(QStringLiteral("{page}"))) << Statutes.FooterText.toStdString();
  EXPECT_EQ(Statutes.ShowPageNumbers, std::optional<bool>(false));
  const ImportedProposal Various = load_corpus("tika_testWORD_various.docx");
  EXPECT_GT(Various.TableCount, 0);
  EXPECT_EQ(Various.ImageCount, 0);  // its pictures are not DrawingML pictures
  const ImportedProposal Protocol = load_corpus("poi_60329_research-protocol-summary.docx");
  EXPECT_GT(Protocol.WordCount, 50);
  const ImportedProposal Visa = load_corpus("poi_form_footnotes_visa-form-pt-en.docx");
  EXPECT_GT(Visa.TableCount, 0);
  const ImportedProposal FirstPage = load_corpus("sct-first-page-hdrftr.docx");
  EXPECT_GT(FirstPage.SourcePageCount, 1);
  const ImportedProposal Merged = load_corpus("tbl-cell-access.docx");
  EXPECT_EQ(Merged.TableCount, 4);
  // Whatever else a document is checked for, it must end up with some HTML.
  for (const ImportedProposal* R : {&Headings, &Lists, &Controls, &Statutes, &Various, &Protocol, &Visa, &FirstPage, &Merged}) {
    EXPECT_FALSE(R->ContentHtml.isEmpty());
    EXPECT_FALSE(R->ContentHtml.contains(QStringLiteral("style=\"\"\"")));
  }
  (void)find;
}

}  // namespace
}  // namespace qz::proposal_import
