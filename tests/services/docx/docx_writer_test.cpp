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
  for (int Level = 1; Level <= 6; ++Level)
    EXPECT_EQ(Doc.style_by_name(QStringLiteral("Heading %1").arg(Level))->paragraph_format().outline_level(), Level - 1);
  EXPECT_EQ(Doc.default_style(QStringLiteral("paragraph"))->name(), QStringLiteral("Normal"));
  const Section S = Doc.sections().at(0);
  EXPECT_EQ(S.page_width_twips(), 11906);
  EXPECT_EQ(S.page_height_twips(), 16838);
  // The two list styles carry their numbering, bulleted and decimal.
  const Numbering N = Doc.numbering();
  const QString BulletId = *Doc.style_by_name(QStringLiteral("List Bullet"))->paragraph_format().numbering_id();
  const QString NumberId = *Doc.style_by_name(QStringLiteral("List Number"))->paragraph_format().numbering_id();
  EXPECT_EQ(N.level(BulletId, 0)->Format, QStringLiteral("bullet"));
  EXPECT_EQ(N.level(NumberId, 0)->Format, QStringLiteral("decimal"));
  EXPECT_TRUE(Doc.paragraphs().empty());
}

TEST_F(DocxWriterTest, PictureWidthsAreTruncatedEmu) {
  EXPECT_EQ(pixels_to_emu(480), 4572000);
  EXPECT_EQ(pixels_to_emu(1), 9525);
  EXPECT_EQ(pixels_to_emu(100.7), 959167);
  EXPECT_EQ(cm_to_twips(2.54), 1440);
}

TEST_F(DocxWriterTest, RoundTripThroughTheLayer) {
  Document Doc = Document::create();
  Doc.add_heading(QStringLiteral("Annual Proposal"), 0);
  Doc.add_heading(QStringLiteral("Executive Summary"), 1);
  Doc.add_heading(QStringLiteral("Detail"), 6);
  const Paragraph Body = Doc.add_paragraph();
  const docx::Run Bold = Body.add_run(QStringLiteral("Bold\tand\nbroken & <escaped>"));
  Bold.set_bold(Toggle::On);
  Bold.set_size_pt(13.5);
  Bold.set_color_rgb(QStringLiteral("1a2b3c"));
  Bold.set_font_family(QStringLiteral("Liberation Serif"));
  Body.add_run().add_text(QStringLiteral(" kept\ttab "));
  Body.set_alignment(QStringLiteral("center"));
  Doc.add_paragraph(QStringLiteral("First point"), QStringLiteral("List Bullet"));
  Doc.add_paragraph(QStringLiteral("Step one"), QStringLiteral("List Number"));
  EXPECT_THROW(Doc.add_paragraph(QStringLiteral("x"), QStringLiteral("No Such Style")), DocxStyleMissingError);
  const Table T = Doc.add_table(0, 3);
  T.set_style(QStringLiteral("Table Grid"));
  T.add_row();
  T.add_row();
  T.cell(0, 0).set_text(QStringLiteral("Item"));
  T.cell(1, 2).set_text(QStringLiteral("1,200"));
  const Paragraph Pic = Doc.add_paragraph();
  Pic.add_run().add_picture(png(40, 20), 480);
  EXPECT_THROW(Pic.add_run().add_picture("not a picture", 10), DocxPictureError);
  Doc.add_paragraph(QStringLiteral("After the break")).set_page_break_before(true);
  const Section S = Doc.sections().at(0);
  S.set_margins_twips(cm_to_twips(2.5), cm_to_twips(2.5), cm_to_twips(2.0), cm_to_twips(2.0));
  S.ensure_footer().paragraphs().at(0).add_run(QStringLiteral("Footer text"));
  CoreProperties Props;
  Props.Title = QStringLiteral("Annual Proposal");
  Doc.set_core_properties(Props);
  EXPECT_THROW(Doc.add_paragraph(QStringLiteral("bad\x01")), XmlTextError);

  const QString Path = path(QStringLiteral("out.docx"));
  Doc.save(Path);
  EXPECT_FALSE(QFile::exists(Path + QStringLiteral(".part")));

  const Document Back = Document::open(Path);
  const Element B = Back.body();
  EXPECT_EQ(B.xpath_strings(QStringLiteral("./w:p/w:pPr/w:pStyle/@w:val")),
            (QStringList{"Title", "Heading1", "Heading6", "ListBullet", "ListNumber"}));
  const std::vector<Paragraph> Ps = Back.paragraphs();
  EXPECT_EQ(Ps[3].text(), QStringLiteral("Bold\tand\nbroken & <escaped> kept\ttab "));
  EXPECT_EQ(Ps[3].runs()[0].format().bold(), Toggle::On);
  EXPECT_EQ(Ps[3].runs()[0].format().size_pt(), 13.5);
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
  QDir().mkpath(Profile);
  QProcess Convert;
  Convert.start(Office, {QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), path(),
                         Path});
  ASSERT_TRUE(Convert.waitForFinished(120000));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("convert.pdf"))));
}

TEST_F(DocxWriterTest, ARealDocumentSurvivesRewriting) {
  Document Doc = Document::open(test::corpus_path(QStringLiteral("docx/tika_testWORD_various.docx")));
  const int Paragraphs = int(Doc.paragraphs().size());
  const Paragraph Added = Doc.add_paragraph(QStringLiteral("Appended answer"));
  (void)Added;
  const QString Path = path(QStringLiteral("rewritten.docx"));
  Doc.save(Path);
  const Document Back = Document::open(Path);
  EXPECT_EQ(int(Back.paragraphs().size()), Paragraphs + 1);
  EXPECT_EQ(Back.paragraphs().back().text(), QStringLiteral("Appended answer"));
  EXPECT_EQ(Back.core_properties().Creator, QStringLiteral("Michael McCandless"));
  // Parts the layer does not read (footnotes, theme, pictures) are carried over unchanged.
  EXPECT_EQ(Back.package().part_names().size(), Doc.package().part_names().size());
}

}  // namespace
}  // namespace qz::docx
