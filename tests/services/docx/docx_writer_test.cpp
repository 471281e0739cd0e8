/*
 * Checks the writing side of the docx layer, mostly by building a Document, saving it to a file or
 * to bytes, and opening the result again. The reopened copy is examined twice over: through the
 * layer's own accessors, and through XPath on the raw elements, so that a mistake shared by writer
 * and reader still shows. Further tests let soffice convert a written file when it is installed,
 * and rewrite an existing document. The last ones cover merged table cells, including merges that
 * must be refused without changing the table.
 */
#include "services/docx/document.h"
#include "services/docx/docx_errors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "support/temp_dir.h"
#include "docx_fixtures.h"

namespace qz::docx {
namespace {

class DocxWriterTest : public test::TempDirTest {};

using test::png;

TEST_F(DocxWriterTest, DefaultTemplateHasOurStylesAndAnA4Page) {
  const Document Doc = Document::create();
  for (const char* Name : {"Normal", "Title", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5",
                           "Heading 6", "List Bullet", "List Number", "Table Grid", "Header", "Footer"})
    EXPECT_TRUE(Doc.style_by_name(QString::fromLatin1(Name))) << Name;
  // Outline levels count from 0 while heading names count from 1, so "Heading 1" has level 0 and
  // "Heading 6" level 5.
  for (int Level = 1; Level <= 6; ++Level)
    EXPECT_EQ(Doc.style_by_name(QStringLiteral("Heading %1").arg(Level))->paragraph_format().outline_level(), Level - 1);
  EXPECT_EQ(Doc.default_style(QStringLiteral("paragraph"))->name(), QStringLiteral("Normal"));
  const Section S = Doc.sections().at(0);
  // A4 is 210 x 297 mm; at 1440 twips to 25.4 mm that is 11905.5 x 16837.8, rounded to 11906 x
  // 16838.
  EXPECT_EQ(S.page_width_twips(), 11906);
  EXPECT_EQ(S.page_height_twips(), 16838);
  // The two list styles carry their numbering, bulleted and decimal.
  const Numbering N = Doc.numbering();
  // The link runs from the style to a numbering id and from there to the format of its first
  // level, which is 0.
  const QString BulletId = *Doc.style_by_name(QStringLiteral("List Bullet"))->paragraph_format().numbering_id();
  const QString NumberId = *Doc.style_by_name(QStringLiteral("List Number"))->paragraph_format().numbering_id();
  EXPECT_EQ(N.level(BulletId, 0)->Format, QStringLiteral("bullet"));
  EXPECT_EQ(N.level(NumberId, 0)->Format, QStringLiteral("decimal"));
  // A new document has no leading empty paragraph, so the first one added gets index 0. The fixed
  // indices in the round trip below rely on this.
  EXPECT_TRUE(Doc.paragraphs().empty());
}

TEST_F(DocxWriterTest, PictureWidthsAreTruncatedEmu) {
  // One pixel at 96 dpi is 914400 / 96 = 9525 EMU. For 100.7 pixels the product is 959167.5, and
  // the fraction is dropped, not rounded.
  EXPECT_EQ(pixels_to_emu(480), 4572000);
  EXPECT_EQ(pixels_to_emu(1), 9525);
  EXPECT_EQ(pixels_to_emu(100.7), 959167);
  EXPECT_EQ(cm_to_twips(2.54), 1440);
}

TEST_F(DocxWriterTest, RoundTripThroughTheLayer) {
  Document Doc = Document::create();
  // Level 0 stands for the Title style, not for a heading; the style ids read back below show it.
  Doc.add_heading(QStringLiteral("Annual Proposal"), 0);
  Doc.add_heading(QStringLiteral("Executive Summary"), 1);
  Doc.add_heading(QStringLiteral("Detail"), 6);
  const Paragraph Body = Doc.add_paragraph();
  // The qualifier is needed: inside a test body plain Run finds the member function of
  // testing::Test. The text mixes a tab, a line break and markup characters, which must all come
  // back unchanged from the saved file.
  const docx::Run Bold = Body.add_run(QStringLiteral("Bold\tand\nbroken & <escaped>"));
  Bold.set_bold(Toggle::On);
  // The format stores sizes in half points, so 13.5 is kept exactly, as 27.
  Bold.set_size_pt(13.5);
  Bold.set_color_rgb(QStringLiteral("1a2b3c"));
  Bold.set_font_family(QStringLiteral("Liberation Serif"));
  // The spaces at both ends matter: without xml:space="preserve" on the text element a reader may
  // drop them. The attribute is checked below.
  Body.add_run().add_text(QStringLiteral(" kept\ttab "));
  Body.set_alignment(QStringLiteral("center"));
  Doc.add_paragraph(QStringLiteral("First point"), QStringLiteral("List Bullet"));
  Doc.add_paragraph(QStringLiteral("Step one"), QStringLiteral("List Number"));
  EXPECT_THROW(Doc.add_paragraph(QStringLiteral("x"), QStringLiteral("No Such Style")), DocxStyleMissingError);
  // Starts with three columns and no rows; the two add_row calls supply the rows that the cell
  // calls below address.
  const Table T = Doc.add_table(0, 3);
  T.set_style(QStringLiteral("Table Grid"));
  T.add_row();
  T.add_row();
  T.cell(0, 0).set_text(QStringLiteral("Item"));
  T.cell(1, 2).set_text(QStringLiteral("1,200"));
  const Paragraph Pic = Doc.add_paragraph();
  // The picture is 40 x 20 pixels and is shown 480 wide, so its height follows as 240 pixels, or
  // 240 * 9525 = 2286000 EMU.
  Pic.add_run().add_picture(png(40, 20), 480);
  // The run has already been added when add_picture throws. The single a:blip expected below shows
  // that the refused bytes left no drawing behind.
  EXPECT_THROW(Pic.add_run().add_picture("not a picture", 10), DocxPictureError);
  Doc.add_paragraph(QStringLiteral("After the break")).set_page_break_before(true);
  const Section S = Doc.sections().at(0);
  // 2.5 cm is 1417.3 twips and 2.0 cm is 1133.9, so the values read back are 1417 and 1134: twips
  // are rounded, unlike the EMU widths. The different figures also show that the top and left
  // margins are not swapped.
  S.set_margins_twips(cm_to_twips(2.5), cm_to_twips(2.5), cm_to_twips(2.0), cm_to_twips(2.0));
  S.ensure_footer().paragraphs().at(0).add_run(QStringLiteral("Footer text"));
  CoreProperties Props;
  Props.Title = QStringLiteral("Annual Proposal");
  Doc.set_core_properties(Props);
  // XML 1.0 does not allow the character U+0001. A paragraph left behind by this refusal would
  // become Ps.back() and fail the page break check below.
  EXPECT_THROW(Doc.add_paragraph(QStringLiteral("bad\x01")), XmlTextError);

  const QString Path = path(QStringLiteral("out.docx"));
  Doc.save(Path);
  // No side file with this suffix may remain next to the saved document.
  EXPECT_FALSE(QFile::exists(Path + QStringLiteral(".part")));

  const Document Back = Document::open(Path);
  const Element B = Back.body();
  // The file stores style ids, so "Heading 1" appears as "Heading1". Paragraphs without a style
  // contribute nothing, which leaves five values for eight paragraphs. The path takes direct
  // children of the body, so paragraphs in table cells are not counted.
  EXPECT_EQ(B.xpath_strings(QStringLiteral("./w:p/w:pPr/w:pStyle/@w:val")),
            (QStringList{"Title", "Heading1", "Heading6", "ListBullet", "ListNumber"}));
  const std::vector<Paragraph> Ps = Back.paragraphs();
  // Index 3 follows the title and two headings. The text of both runs is joined in order.
  EXPECT_EQ(Ps[3].text(), QStringLiteral("Bold\tand\nbroken & <escaped> kept\ttab "));
  EXPECT_EQ(Ps[3].runs()[0].format().bold(), Toggle::On);
  EXPECT_EQ(Ps[3].runs()[0].format().size_pt(), 13.5);
  // The colour was given in lower case and is expected in upper case.
  EXPECT_EQ(Ps[3].runs()[0].format().color_rgb(), QStringLiteral("1A2B3C"));
  EXPECT_EQ(Ps[3].runs()[0].format().font_ascii(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(Ps[3].format().alignment(), QStringLiteral("center"));
  EXPECT_EQ(B.xpath_strings(QStringLiteral("./w:p[4]/w:r[2]/w:t/@xml:space")), QStringList{QStringLiteral("preserve")});
  EXPECT_EQ(Ps[4].style_name(), QStringLiteral("List Bullet"));
  // The body keeps its section properties last.
  EXPECT_TRUE(B.children().back().is(u"w:sectPr"));
  const Table BackTable = Back.tables().at(0);
  EXPECT_EQ(B.xpath_strings(QStringLiteral("./w:tbl/w:tblPr/w:tblStyle/@w:val")), QStringList{QStringLiteral("TableGrid")});
  EXPECT_EQ(BackTable.grid().size(), 2u);
  EXPECT_EQ(BackTable.cell(0, 0).text(), QStringLiteral("Item"));
  EXPECT_EQ(BackTable.cell(1, 2).text(), QStringLiteral("1,200"));
  EXPECT_EQ(BackTable.cell(0, 1).text(), QString());
  const QStringList Widths = B.xpath_strings(QStringLiteral("./w:tbl/w:tblGrid/w:gridCol/@w:w"));
  EXPECT_EQ(Widths, (QStringList{"3008", "3008", "3008"}));  // (11906 - 2 * 1440) / 3, before the margins changed
  // The picture: its extent, its embedded part and the part's content type.
  EXPECT_EQ(B.xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cx")), QStringList{QStringLiteral("4572000")});
  EXPECT_EQ(B.xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cy")), QStringList{QStringLiteral("2286000")});
  const QStringList Embeds = B.xpath_strings(QStringLiteral(".//a:blip/@r:embed"));
  // Asserted because Embeds[0] is used next.
  ASSERT_EQ(Embeds.size(), 1);
  const std::optional<RelatedPart> Image = Back.related_part(Embeds[0]);
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->ContentType, QStringLiteral("image/png"));
  EXPECT_TRUE(Image->Name.startsWith(QStringLiteral("/word/media/")));
  EXPECT_FALSE(QImage::fromData(Image->Bytes).isNull());
  EXPECT_EQ(Ps.back().format().page_break_before(), Toggle::On);
  const Section BackSection = Back.sections().at(0);
  EXPECT_EQ(BackSection.top_margin_twips(), 1417);
  EXPECT_EQ(BackSection.left_margin_twips(), 1134);
  const std::optional<HeaderFooter> Footer = BackSection.footer();
  ASSERT_TRUE(Footer);
  EXPECT_EQ(Footer->paragraphs().at(0).text(), QStringLiteral("Footer text"));
  // The footer's first paragraph was never styled by the test, so ensure_footer must have given it
  // this style.
  EXPECT_EQ(Footer->paragraphs().at(0).style_name(), QStringLiteral("Footer"));
  EXPECT_EQ(Back.core_properties().Title, QStringLiteral("Annual Proposal"));

}

TEST_F(DocxWriterTest, AnIndependentReaderConvertsTheWrittenFile) {
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) GTEST_SKIP() << "soffice is not installed; the independent conversion check is skipped";
  Document Doc = Document::create();
  Doc.add_heading(QStringLiteral("Project Overview"), 1);
  Doc.add_paragraph(QStringLiteral("A point"), QStringLiteral("List Bullet"));
  Doc.add_paragraph(QStringLiteral("A step"), QStringLiteral("List Number"));
  const Table T = Doc.add_table(2, 2);
  T.set_style(QStringLiteral("Table Grid"));
  T.cell(0, 0).set_text(QStringLiteral("Item"));
  Doc.add_paragraph().add_run().add_picture(png(40, 20), 480);
  const QString Path = path(QStringLiteral("convert.docx"));
  Doc.save(Path);
  const QString Profile = path(QStringLiteral("office-profile"));
  // A profile folder of its own keeps the conversion apart from the user's settings and from an
  // office instance that is already running.
  QDir().mkpath(Profile);
  QProcess Convert;
  Convert.start(Office, {QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), path(),
                         Path});
  // Waits up to two minutes. A false result also covers a program that could not be started.
  ASSERT_TRUE(Convert.waitForFinished(120000));
  // soffice names its output after the input file and puts it in the folder given by --outdir,
  // which is the test's temporary folder.
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("convert.pdf"))));
}

TEST_F(DocxWriterTest, ARealDocumentSurvivesRewriting) {
  Document Doc = Document::open(test::corpus_path(QStringLiteral("docx/tika_testWORD_various.docx")));
  // Counted before the paragraph is added, because Doc itself changes.
  const int Paragraphs = int(Doc.paragraphs().size());
  const Paragraph Added = Doc.add_paragraph(QStringLiteral("Appended answer"));
  (void)Added;
  const QString Path = path(QStringLiteral("rewritten.docx"));
  Doc.save(Path);
  const Document Back = Document::open(Path);
  EXPECT_EQ(int(Back.paragraphs().size()), Paragraphs + 1);
  EXPECT_EQ(Back.paragraphs().back().text(), QStringLiteral("Appended answer"));
  // The test does not set any core properties, so the creator has to come through from the source
  // document.
  EXPECT_EQ(Back.core_properties().Creator, QStringLiteral("Michael McCandless"));
  // Parts the layer does not read (footnotes, theme, pictures) are carried over unchanged.
  EXPECT_EQ(Back.package().part_names().size(), Doc.package().part_names().size());
}

// Each cell of every row as "<text>|<gridSpan>|<vMerge>|<tcW>", the way a reader of the file
// finds them: one entry per w:tc, so a cell written more than once shows more than once.
QStringList row_cells_as_written(const Table& T) {
  QStringList Out;
  for (const Row& R : T.rows()) {
    QStringList Line;
    // Walks the w:tc elements themselves, because the grid repeats a merged cell at every place it
    // covers and would hide how many were written.
    for (const Element& Tc : R.element().children(u"w:tc")) {
      const Cell C(nullptr, Tc);
      // A cell outside a vertical merge has no merge value and shows an empty field. The XPath
      // string() gives an empty string for a missing width, so each entry keeps its four fields.
      Line << C.text() + u'|' + QString::number(C.grid_span()) + u'|' + C.vertical_merge().value_or(QString()) + u'|' +
                  Tc.xpath_strings(QStringLiteral("string(w:tcPr/w:tcW/@w:w)")).value(0);
    }
    Out << Line.join(QStringLiteral(", "));
  }
  return Out;
}

TEST_F(DocxWriterTest, AMergedAreaIsOneCellSpanningItsColumnsAndRows) {
  Document Doc = Document::create();
  const Table T = Doc.add_table(4, 4);
  // Four different widths make the sums below tell which columns were joined: 2000 + 3000 = 5000
  // for the top merge and 3000 + 4000 = 7000 for the square.
  T.set_column_widths_twips({1000, 2000, 3000, 4000});
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) T.cell(R, C).set_text(QStringLiteral("r%1c%2").arg(R).arg(C));
  // Across two columns of the top row; down the first column's last three rows; a square of two
  // rows and two columns.
  EXPECT_EQ(T.merge(0, 1, 1, 2).text(), QStringLiteral("r0c1\nr0c2"));
  T.merge(1, 0, 3, 1);
  const Cell Square = T.merge(2, 2, 2, 2);
  // Replaces the four joined texts, so nothing of the swallowed cells may reappear in the file.
  Square.set_text(QStringLiteral("square"));
  const Document Back = Document::open_bytes(Doc.to_bytes(), QStringLiteral("merged.docx"));
  const Table Read = Back.tables().at(0);
  // Columns merged within a row leave one w:tc with a span. Rows merged downwards keep a w:tc in
  // each row: the first is marked "restart" and holds the text, the later ones are empty and
  // marked "continue".
  EXPECT_EQ(row_cells_as_written(Read),
            QStringList({"r0c0|1||1000, r0c1\nr0c2|2||5000, r0c3|1||4000",
                         "r1c0\nr2c0\nr3c0|1|restart|1000, r1c1|1||2000, r1c2|1||3000, r1c3|1||4000",
                         "|1|continue|1000, r2c1|1||2000, square|2|restart|7000",
                         "|1|continue|1000, r3c1|1||2000, |2|continue|7000"}));
  // A reader's grid still has four places a row, each showing the cell that covers it.
  const std::vector<std::vector<Cell>> Grid = Read.grid();
  ASSERT_EQ(Grid.size(), 4u);
  for (const std::vector<Cell>& Places : Grid) EXPECT_EQ(Places.size(), 4u);
  EXPECT_EQ(Grid[3][3].text(), QStringLiteral("square"));
  EXPECT_EQ(Grid[3][0].text(), QStringLiteral("r1c0\nr2c0\nr3c0"));
  // The widths set after the merge follow each cell's span.
  T.set_column_widths_twips({100, 200, 300, 400});
  EXPECT_EQ(T.rows().at(2).element().xpath_strings(QStringLiteral("w:tc/w:tcPr/w:tcW/@w:w")),
            QStringList({"100", "200", "700"}));
  EXPECT_EQ(T.element().xpath_strings(QStringLiteral("w:tblGrid/w:gridCol/@w:w")), QStringList({"100", "200", "300", "400"}));
  // Cell properties stand in their schema order: width, span, merge.
  QStringList Order;
  // The third cell of row 2 is the start of the square; it has a span and a vertical merge, so all
  // three properties are present to compare.
  for (const Element& E : Read.rows().at(2).element().children(u"w:tc").at(2).first_child(u"w:tcPr").children())
    Order << E.local_name();
  EXPECT_EQ(Order, QStringList({"tcW", "gridSpan", "vMerge"}));
}

TEST_F(DocxWriterTest, AMergeThatLeavesTheTableOrCutsAMergedCellChangesNothing) {
  struct Case {
    const char* What;
    int Row, Column, Rows, Columns;
  };
  // The table is 3 x 3. In row 1 columns 0 and 1 are merged, and column 2 is merged over rows 1
  // and 2. The last three areas each cover just part of one of these merged cells: the right half,
  // the top place and the lower place.
  const Case Cases[] = {{"past the last column", 0, 2, 1, 2}, {"past the last row", 2, 0, 2, 1},
                        {"no rows", 0, 0, 0, 1},              {"a negative place", -1, 0, 1, 1},
                        {"half of a wide cell", 1, 1, 1, 1},  {"into a vertical merge", 1, 2, 1, 1},
                        {"from the middle of a vertical merge", 2, 2, 1, 1}};
  // A fresh table per case, so that no case depends on what an earlier one left behind.
  for (const Case& C : Cases) {
    Document Doc = Document::create();
    const Table T = Doc.add_table(3, 3);
    T.merge(1, 0, 1, 2);
    T.merge(1, 2, 2, 1);
    // Two counts joined as text serve as a fingerprint: the cells, here 3 + 2 + 3 = 8, and the
    // merge marks. Taken before the call and again after it, they show a merge that was half done
    // before it threw.
    const QByteArray Before = T.element().xpath_strings(QStringLiteral("count(.//w:tc)")).value(0).toUtf8() +
                              T.element().xpath_strings(QStringLiteral("count(.//w:gridSpan | .//w:vMerge)")).value(0).toUtf8();
    EXPECT_THROW(T.merge(C.Row, C.Column, C.Rows, C.Columns), DocxValueError) << C.What;
    EXPECT_EQ(T.element().xpath_strings(QStringLiteral("count(.//w:tc)")).value(0).toUtf8() +
                  T.element().xpath_strings(QStringLiteral("count(.//w:gridSpan | .//w:vMerge)")).value(0).toUtf8(),
              Before)
        << C.What;
  }
  Document Doc = Document::create();
  const Table T = Doc.add_table(1, 2);
  // The number of widths must match the number of columns, and a negative width is refused even
  // when the count is right.
  EXPECT_THROW(T.set_column_widths_twips({100}), DocxValueError);
  EXPECT_THROW(T.set_column_widths_twips({100, -1}), DocxValueError);
}

}  // namespace
}  // namespace qz::docx
