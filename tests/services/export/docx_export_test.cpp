#include "services/export/docx_exporter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include "core/registries.h"
#include "models/proposal.h"
#include "services/export/exporter.h"
#include "services/budget/document.h"
#include "services/docx/document.h"
#include "services/import/readers/pdf_document.h"
#include "services/document/print_layout.h"
#include "support/budget_rows.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "../docx/docx_fixtures.h"

namespace qz {
namespace {

namespace pl = print_layout;
using docx::Document;
using docx::Element;

Proposal proposal(const QString& Html) {
  Proposal Record;
  Record.ContentHtml = Html;
  Record.ShowPageNumbers = false;
  return Record;
}

// Every body paragraph as "<style>|<text>" (tables as "[table]").
QStringList body_outline(const Document& Doc) {
  QStringList Out;
  for (const Element& Child : Doc.body().children()) {
    if (Child.is(u"w:tbl")) Out << QStringLiteral("[table]");
    if (!Child.is(u"w:p")) continue;
    const docx::Paragraph P = Doc.paragraph(Child);
    Out << P.style_name() + QStringLiteral("|") + P.text();
  }
  return Out;
}

using test::png;

// A strip paragraph part by part: text as written, "<tab>", and each field as "{F:<instruction>}"
// or, with a stored result, "{F:<instruction>=<result>}", marked "!" when one of its runs holds
// more than one of its parts (begin, instruction, separate, result, end); each part with the
// sizes, in half-points, of its runs ("17/" when one run has a size and another none).
QStringList strip_runs(const docx::Paragraph& Paragraph) {
  QStringList Out;
  QString Code, Result;
  QStringList Sizes;
  bool Shared = false;
  int Depth = 0;
  for (const docx::Run& Run : Paragraph.runs()) {
    const Element R = Run.element();
    const QString Size = R.xpath_strings(QStringLiteral("string(w:rPr/w:sz/@w:val)")).value(0);
    const QStringList Kinds = R.xpath_strings(QStringLiteral("w:fldChar/@w:fldCharType"));
    if (Depth == 0 && !Kinds.contains(QStringLiteral("begin"))) {
      const QString Kind = R.first_child(u"w:tab") ? QStringLiteral("<tab>") : Run.text();
      Out << Kind + QStringLiteral("@") + Size;
      continue;
    }
    const int Parts = int(R.children().size()) - (R.first_child(u"w:rPr") ? 1 : 0);
    Shared = Shared || Parts != 1;
    if (!Sizes.contains(Size)) Sizes << Size;
    Code += R.xpath_strings(QStringLiteral("w:instrText/text()")).join(QString());
    Result += R.xpath_strings(QStringLiteral("w:t/text()")).join(QString());
    for (const QString& Kind : Kinds) Depth += Kind == QLatin1String("begin") ? 1 : Kind == QLatin1String("end") ? -1 : 0;
    if (Depth > 0) continue;
    Sizes.sort();
    Out << QStringLiteral("{F:") + Code + (Result.isEmpty() ? QString() : QStringLiteral("=") + Result) + QStringLiteral("}") +
               (Shared ? QStringLiteral("!") : QString()) + QStringLiteral("@") + Sizes.join(u'/');
    Code.clear();
    Result.clear();
    Sizes.clear();
    Shared = false;
  }
  return Out;
}

// Where the page total of a proposal with a cover points: the bookmark named by the one page
// reference among the strips' instructions.
QString total_bookmark(const docx::Paragraph& Paragraph) {
  for (const QString& Code : Paragraph.element().xpath_strings(QStringLiteral("w:r/w:instrText/text()")))
    if (Code.startsWith(QStringLiteral(" PAGEREF "))) return Code.section(u' ', 2, 2);
  return {};
}

QString office_suite() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

// The sizes of the type that drew the word "Page" and every digit on a page.
QList<double> footer_sizes(const PdfDocument& Read, int Index) {
  struct Sizes : PdfContentSink {
    QList<double> Found;
    bool on_operator(const QString&, const std::vector<PdfOperand>&, const PdfMatrix&) override { return true; }
    bool on_text(const PdfShownText& Text) override {
      if (Text.Text.contains(QStringLiteral("Page")) || Text.Text.contains(QRegularExpression(QStringLiteral("\\d"))))
        Found << Text.PointSize;
      return true;
    }
  } Sink;
  EXPECT_TRUE(Read.walk_page(Index, Sink));
  return Sink.Found;
}

class DocxExportTest : public test::TempDirTest {
 protected:
  // Converts the files to PDF beside them in one run of the office suite, on a profile of its own.
  void convert_with_office_suite(const QStringList& Files) {
    const QString Profile = path(QStringLiteral("office-profile"));
    QDir().mkpath(Profile);
    QProcess Convert;
    Convert.start(office_suite(), QStringList{QStringLiteral("--headless"),
                                              QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
                                              QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), path()} +
                                      Files);
    ASSERT_TRUE(Convert.waitForFinished(300000)) << "the office suite did not finish converting";
    for (const QString& File : Files) {
      const QString Pdf = File.chopped(QStringLiteral(".docx").size()) + QStringLiteral(".pdf");
      ASSERT_TRUE(QFile::exists(Pdf)) << Pdf.toStdString() << ": " << Convert.readAllStandardOutput().toStdString()
                                      << Convert.readAllStandardError().toStdString();
    }
  }
};

TEST_F(DocxExportTest, BodyHeadingsListsRunsTablesAndPageBreaks) {
  Proposal Record = proposal(QStringLiteral(
      "<h1>Summary</h1><h5>Deep</h5>"
      "<ul><li>Point</li><li>Nested<ul><li>Inner</li></ul></li></ul><ol><li>Step</li></ol>"
      "<ol style='list-style-type:upper-roman'><li>Roman</li></ol>"
      "<p align='center'><b>one<br/>two</b> <span style='font-size:28pt;color:#ff0000;font-family:Georgia'>Big</span>"
      " <span style='font-size:12.05pt'>near</span> <span style='font-size:12.2pt'>off</span></p>"
      "<table border='1'><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr><tr><td>f</td></tr></table>"
      "<h2 style='page-break-before:always'>After table</h2>"
      "<p>Ctrl\u0001 and \u000bvt gone</p>"
      "<table border='0'><tr><td>x</td></tr></table>"));
  Record.ThemeName = QStringLiteral("Formal Tender");
  const ThemeDefinition& Theme = print_layout::theme_for(Record);
  ASSERT_EQ(Theme.Name, QStringLiteral("Formal Tender"));
  const Document Doc = docx_exporter::build_docx(Record);
  EXPECT_EQ(body_outline(Doc),
            QStringList({"Heading 1|Summary", "Heading 3|Deep", "List Bullet|Point",
                         "List Bullet|Nested", "List Bullet|Inner", "List Number|Step", "List Number|Roman",
                         "Normal|one\ntwo Big near off", "[table]", "Normal|", "Heading 2|After table", "Normal|Ctrl and vt gone",
                         "[table]"}));
  // The heading styles carry Word's outline levels, so Word's navigation shows the structure.
  EXPECT_EQ(Doc.style_by_name(QStringLiteral("Heading 1"))->paragraph_format().outline_level(), 0);
  EXPECT_EQ(Doc.style_by_name(QStringLiteral("Heading 3"))->paragraph_format().outline_level(), 2);
  // The early page break makes the first page a cover: no title paragraph above it. Headings in
  // the theme's heading family; list styles numbered by the template.
  const std::vector<docx::Paragraph> Paragraphs = Doc.paragraphs();
  EXPECT_EQ(Paragraphs[0].runs().at(0).format().font_ascii(), Theme.HeaderFontFamily);
  EXPECT_TRUE(Doc.style_by_name(QStringLiteral("List Number"))->paragraph_format().numbering_id());

  // The rich paragraph: centred; a line separator splits a bold run in two, the second opening
  // with a line break; 28 pt red Georgia keeps its own look; 12.05 pt keeps the body size.
  const docx::Paragraph Rich = Paragraphs[7];
  EXPECT_EQ(Rich.format().alignment(), QStringLiteral("center"));
  const std::vector<docx::Run> Runs = Rich.runs();
  ASSERT_GE(Runs.size(), 7u);
  EXPECT_EQ(Runs[0].text(), QStringLiteral("one"));
  EXPECT_EQ(Runs[0].format().bold(), docx::Toggle::On);
  EXPECT_TRUE(Runs[1].element().first_child(u"w:br"));
  EXPECT_EQ(Runs[1].text(), QStringLiteral("\ntwo"));
  EXPECT_EQ(Runs[1].format().bold(), docx::Toggle::On);
  for (const docx::Run& Run : Runs) {
    if (Run.text() == QLatin1String("Big")) {
      EXPECT_EQ(Run.format().size_pt(), 28.0);
      EXPECT_EQ(Run.format().color_rgb(), QStringLiteral("FF0000"));
      // The print copy sets every run in the theme's family; a size of its own stays on the cover.
      EXPECT_EQ(Run.format().font_ascii(), Theme.BodyFontFamily);
    } else if (Run.text() == QLatin1String("near")) {
      EXPECT_FALSE(Run.format().size_pt());
      EXPECT_EQ(Run.format().font_ascii(), Theme.BodyFontFamily);
    } else if (Run.text() == QLatin1String("off")) {
      EXPECT_EQ(Run.format().size_pt(), 12.0);  // 12.2 pt is written as whole half-points
    }
  }
  // Tables: as many columns as the longest row, missing cells empty; a bordered one in
  // "Table Grid", a borderless one with no table style.
  const std::vector<docx::Table> Tables = Doc.tables();
  ASSERT_EQ(Tables.size(), 2u);
  EXPECT_EQ(Tables[0].column_count(), 3);
  EXPECT_EQ(Tables[0].cell(2, 0).text(), QStringLiteral("f"));
  EXPECT_EQ(Tables[0].cell(2, 2).text(), QString());
  EXPECT_EQ(Tables[0].element().xpath_strings(QStringLiteral("string(w:tblPr/w:tblStyle/@w:val)")).value(0),
            QStringLiteral("TableGrid"));
  EXPECT_TRUE(Tables[1].element().xpath(QStringLiteral("w:tblPr/w:tblStyle")).empty());
  // The page break after a table stands in a paragraph of its own, never inside the table.
  const Element AfterTable = Tables[0].element().next_element();
  ASSERT_TRUE(AfterTable.is(u"w:p"));
  EXPECT_EQ(AfterTable.xpath_strings(QStringLiteral("string(w:r/w:br/@w:type)")).value(0), QStringLiteral("page"));
  EXPECT_EQ(Doc.body().xpath(QStringLiteral(".//w:br[@w:type='page']")).size(), 1u);

  // "Normal": body family at 12 pt, 8 pt after, 1.15 lines; A4 and the proposal's margins.
  const docx::Style Normal = *Doc.style_by_name(QStringLiteral("Normal"));
  EXPECT_EQ(Normal.character_format().size_pt(), 12.0);
  EXPECT_EQ(Normal.character_format().font_ascii(), Theme.BodyFontFamily);
  EXPECT_EQ(Normal.paragraph_format().space_after_pt(), 8.0);
  EXPECT_EQ(Normal.element().xpath_strings(QStringLiteral("string(w:pPr/w:spacing/@w:line)")).value(0), QStringLiteral("276"));
  const docx::Section Section = Doc.sections().at(0);
  EXPECT_EQ(Section.page_width_twips(), 11906);
  EXPECT_EQ(Section.page_height_twips(), 16838);
  EXPECT_EQ(Section.top_margin_twips(), 1417);  // 2.5 cm
}

TEST_F(DocxExportTest, TitleFirstBreakAndPreservedFormatting) {
  Proposal Record = proposal(QStringLiteral("<h1 style='page-break-before:always'>Summary</h1>"
                                            "<p><span style='font-size:12pt'>plain</span></p>"));
  Record.Title = QStringLiteral("Clean Water");
  EXPECT_EQ(body_outline(docx_exporter::build_docx(Record)), QStringList({"Title|Clean Water", "Heading 1|Summary", "Normal|plain"}));
  EXPECT_TRUE(docx_exporter::build_docx(Record).body().xpath(QStringLiteral(".//w:br")).empty());
  Record.PreserveSourceFormatting = true;
  const Document Kept = docx_exporter::build_docx(Record);
  EXPECT_EQ(body_outline(Kept), QStringList({"Heading 1|Summary", "Normal|plain"}));
  // Only what the source run carries: no theme family on a preserved run.
  EXPECT_FALSE(Kept.paragraphs().at(1).runs().at(0).format().font_ascii());
}

TEST_F(DocxExportTest, PicturesFromLocalFilesAndDataUrisAtTheirWidth) {
  const QString Picture = write_file(QStringLiteral("p.png"), png(40, 20));
  const QString Url = QUrl::fromLocalFile(Picture).toString();
  const QString Embedded = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(30, 30).toBase64());
  const Document Doc = docx_exporter::build_docx(proposal(
      QStringLiteral("<p>Pics <img src='%1' width='480'/><img src='%1' width='1'/><img src='%1'/>"
                     "<img src='data:image/png;base64,AAAA' width='10'/><img src='%2' width='5'/>"
                     "<img src='data:image/png;base64,%%%%' width='7'/><img src='%3' width='96'/> end</p>")
          .arg(Url, Picture + QStringLiteral(".gone"), Embedded)));
  const QStringList Widths = Doc.body().xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cx"));
  // 480 px is 5 inches; 1 px is 9525 EMU; no width keeps the natural 40 px; an embedded picture
  // (the budget pie is one) is written like a file's, at 96 px one inch; a data URI that is no
  // picture, one that is no Base64 and a missing file are left out while the text stays.
  ASSERT_EQ(Widths.size(), 4);
  EXPECT_EQ(Widths.mid(0, 2), QStringList({"4572000", "9525"}));
  EXPECT_NEAR(Widths[2].toDouble(), 40.0 / 96.0 * 914400.0, 100.0);
  EXPECT_EQ(Widths[3], QStringLiteral("914400"));
  EXPECT_EQ(Doc.paragraphs().at(0).text(), QStringLiteral("Pics  end"));
}

TEST_F(DocxExportTest, AnInsertedBudgetKeepsItsPie) {
  namespace br = test::budget_rows;
  const ProposalBudget Budget = br::make_budget(1000.0, {br::row(QStringLiteral("Staff"), 600.0, 60.0, 1),
                                                         br::row(QStringLiteral("Travel"), 300.0, 30.0, 2)});
  const QString Html = budget_document::build_budget_table_html(
      Budget, [](double Amount) { return QString::number(Amount); }, std::nullopt, true);
  const Document Doc = docx_exporter::build_docx(proposal(QStringLiteral("<h1>Budget</h1>") + Html));
  // The pie of an inserted budget is one embedded picture, 320 px wide.
  EXPECT_EQ(Doc.body().xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cx")),
            QStringList({QString::number(320 * 9525)}));
}

TEST_F(DocxExportTest, HeaderAndFooterFieldsWithoutACover) {
  Proposal Record = proposal(QStringLiteral("<h1>Summary</h1><p>Text</p>"));
  Record.ShowPageNumbers = true;
  Document Doc = docx_exporter::build_docx(Record);
  const docx::Section Section = Doc.sections().at(0);
  EXPECT_FALSE(Section.header());
  ASSERT_TRUE(Section.footer());
  EXPECT_EQ(strip_runs(Section.footer()->paragraphs().at(0)),
            QStringList({"Page @17", "{F: PAGE }@17", " of @17", "{F: NUMPAGES }@17"}));
  EXPECT_FALSE(Section.has_title_page());
  EXPECT_FALSE(Section.page_number_start());
  EXPECT_EQ(Doc.body().xpath_strings(QStringLiteral("//w:bookmarkStart")), QStringList());

  // Token forms: the two page tokens side by side give two fields; capitals or inner spaces are
  // no token; a header that resolves to nothing writes no header part.
  Record.Title = QStringLiteral("Water");
  Record.HeaderText = QStringLiteral("{title}, page{page}{pages}{Page}{ page }");
  Record.FooterText = QStringLiteral("{donor}");
  Record.ShowPageNumbers = false;
  Doc = docx_exporter::build_docx(Record);
  ASSERT_TRUE(Doc.sections().at(0).header());
  EXPECT_EQ(strip_runs(Doc.sections().at(0).header()->paragraphs().at(0)),
            QStringList({"Water, page@17", "{F: PAGE }@17", "{F: NUMPAGES }@17", "{Page}{ page }@17"}));
  EXPECT_FALSE(Doc.sections().at(0).footer());
  Record.HeaderText = QStringLiteral("   ");
  EXPECT_FALSE(docx_exporter::build_docx(Record).sections().at(0).header());
}

TEST_F(DocxExportTest, ACoverIsUnnumberedAndLeftOutOfTheTotal) {
  Proposal Record = proposal(QStringLiteral("<h1>Clean Water</h1><p style='page-break-after:always'>Asha Trust</p>"
                                            "<h1>Summary</h1><p>Text</p>"));
  Record.Title = QStringLiteral("Clean Water");
  Record.HeaderText = QStringLiteral("{title}, page {page} of {pages}");
  Record.FooterText = QStringLiteral("Confidential");
  Record.ShowPageNumbers = true;
  const Document Doc = docx_exporter::build_docx(Record);
  // No title paragraph above a cover.
  EXPECT_EQ(body_outline(Doc).value(0), QStringLiteral("Heading 1|Clean Water"));
  const docx::Section Section = Doc.sections().at(0);
  EXPECT_TRUE(Section.has_title_page());
  EXPECT_EQ(Section.page_number_start(), 0);
  // pgNumType stands before the first of its successors (here titlePg, before cols).
  QStringList Names;
  for (const Element& Child : Section.element().children()) Names << Child.local_name();
  EXPECT_EQ(Names.value(Names.indexOf(QStringLiteral("pgNumType")) + 1), QStringLiteral("cols"));
  EXPECT_LT(Names.indexOf(QStringLiteral("cols")), Names.indexOf(QStringLiteral("titlePg")));
  EXPECT_LT(Names.indexOf(QStringLiteral("pgMar")), Names.indexOf(QStringLiteral("pgNumType")));
  EXPECT_FALSE(Section.header(docx::HeaderFooterKind::First));
  EXPECT_FALSE(Section.footer(docx::HeaderFooterKind::First));
  // The total is the page number of the last page, whose page the body's end marks: the cover
  // is page 0, so that number counts the pages after it.
  EXPECT_EQ(strip_runs(Section.header()->paragraphs().at(0)),
            QStringList({"Clean Water, page @17", "{F: PAGE }@17", " of @17", "{F: PAGEREF _ProposalEnd =1}@17"}));
  EXPECT_EQ(strip_runs(Section.footer()->paragraphs().at(0)),
            QStringList({"Confidential@17", "<tab>@17", "Page @17", "{F: PAGE }@17", " of @17", "{F: PAGEREF _ProposalEnd =1}@17"}));
  const QString Mark = total_bookmark(Section.footer()->paragraphs().at(0));
  EXPECT_EQ(Doc.body().xpath_strings(QStringLiteral("w:p[last()]/*[last()-1][self::w:bookmarkStart]/@w:name")), QStringList{Mark});
  EXPECT_EQ(Doc.body().xpath_strings(QStringLiteral("//w:bookmarkStart/@w:name")), QStringList{Mark});
  // A body that ends with a table is marked after it, before the section properties.
  Record.ContentHtml += QStringLiteral("<table><tr><td>Last</td></tr></table>");
  const Document EndsWithTable = docx_exporter::build_docx(Record);
  EXPECT_EQ(EndsWithTable.body().xpath_strings(QStringLiteral("w:tbl/following-sibling::*[1][self::w:bookmarkStart]/@w:name")),
            QStringList{Mark});
  EXPECT_EQ(EndsWithTable.body().xpath_strings(QStringLiteral("local-name(w:bookmarkEnd/following-sibling::*[1])")),
            QStringList{"sectPr"});
  // A document of a single block never has a cover.
  EXPECT_FALSE(docx_exporter::build_docx(proposal(QStringLiteral("<p style='page-break-after:always'>Only</p>")))
                   .sections()
                   .at(0)
                   .has_title_page());
}

// A first page whose text leaves too little room for the table under the next heading: the page
// rules move the heading with its table to the next page, a break the stored text never holds. The
// file breaks where the printed pages do, keeps the table's rows whole and repeats its header row.
// A cover is read from the writer's own breaks only, in the file as in the PDF: a short first page
// that the rules' break ends is numbered as any page, whatever it holds.
TEST_F(DocxExportTest, TheBreaksOfThePrintedPagesCarryIntoTheFile) {
  const auto picture = [](int Height) {
    return QStringLiteral("<p><img src='data:image/png;base64,%1' width='400' height='%2'/></p>")
        .arg(QString::fromLatin1(png(400, Height).toBase64()))
        .arg(Height);
  };
  QString Table = QStringLiteral("<table border='1'><tr><td><b>Activity</b></td><td><b>When</b></td></tr>");
  for (int Row = 1; Row <= 16; ++Row) Table += QStringLiteral("<tr><td>Visit %1</td><td>Month %1</td></tr>").arg(Row);
  Table += QStringLiteral("</table>");
  const QString Long = QStringLiteral("<p>%1</p>").arg(QStringLiteral("Our teams train the water committees. ").repeated(30));
  struct Case {
    const char* Name;
    QString FirstPage;
    bool HasCover;
  };
  for (const Case& C : {Case{"short first page", QStringLiteral("<p>Clean Water for the Valley</p>") + picture(520), false},
                        Case{"no cover", picture(240) + Long, false}}) {
    SCOPED_TRACE(C.Name);
    Proposal Record = proposal(C.FirstPage + QStringLiteral("<h1>Work plan</h1>") + Table + QStringLiteral("<p>After.</p>"));
    Record.ShowPageNumbers = true;
    // The stored text holds no break: the one the printed pages have is the page rules'.
    ASSERT_FALSE(Record.ContentHtml.contains(QStringLiteral("page-break")));
    ASSERT_EQ(pl::cover_page_count(*pl::build_print_document(Record)), 0);
    const Document Doc = docx_exporter::build_docx(Record);
    const Element Body = Doc.body();
    EXPECT_EQ(Body.xpath_strings(QStringLiteral("string(w:p[w:pPr/w:pStyle/@w:val='Heading1']/preceding-sibling::*[1]"
                                                "//w:br/@w:type)")),
              QStringList{"page"})
        << "no page break before the heading the printed pages move to the next page";
    EXPECT_EQ(Body.xpath_strings(QStringLiteral(".//w:br[@w:type='page']")).size(), 1);
    EXPECT_EQ(Body.xpath_strings(QStringLiteral("count(w:tbl/w:tr/w:trPr/w:cantSplit)")), QStringList{"17"})
        << "every row of the table is kept whole";
    EXPECT_EQ(Body.xpath_strings(QStringLiteral("w:tbl/w:tr[w:trPr/w:tblHeader]/w:tc[1]/w:p")),
              QStringList{"Activity"});
    const docx::Section Section = Doc.sections().at(0);
    EXPECT_EQ(Section.has_title_page(), C.HasCover);
    EXPECT_EQ(Section.page_number_start(), C.HasCover ? std::optional<long long>(0) : std::nullopt);
    EXPECT_FALSE(Section.header(docx::HeaderFooterKind::First));
    EXPECT_FALSE(Section.footer(docx::HeaderFooterKind::First));
    const QString Total = C.HasCover ? QStringLiteral("{F: PAGEREF _ProposalEnd =1}@17") : QStringLiteral("{F: NUMPAGES }@17");
    EXPECT_EQ(strip_runs(Section.footer()->paragraphs().at(0)), QStringList({"Page @17", "{F: PAGE }@17", " of @17", Total}));
  }
}

TEST_F(DocxExportTest, ContentsNumbersComeFromTheExportsOwnA4Pages) {
  // Sections far enough apart to fall on different pages of an A4 sheet less margins and strips.
  QString Filler;
  for (int I = 0; I < 60; ++I) Filler += QStringLiteral("<p>Line of the early section</p>");
  Proposal Record = proposal(QStringLiteral("<p>Cover</p><h1>Contents</h1>"
                                            "<table><tr><td><a name='qz-contents-0'>Early</a></td><td>9</td></tr>"
                                            "<tr><td><a name='qz-contents-1'>Late</a></td><td>9</td></tr>"
                                            "<tr><td><a name='qz-contents-2'>Gone</a></td><td>9</td></tr></table>"
                                            "<h1>Early</h1>") +
                             Filler + QStringLiteral("<h1>Late</h1><p>End</p>"));
  Record.ShowPageNumbers = true;
  const Document Doc = docx_exporter::build_docx(Record);
  const docx::Table Contents = Doc.tables().at(0);
  EXPECT_EQ(Contents.cell(0, 1).text(), QStringLiteral("1"));
  const int Late = Contents.cell(1, 1).text().toInt();
  EXPECT_GE(Late, 2);
  EXPECT_EQ(Contents.cell(2, 1).text().remove(QChar(0x200B)), QString());
  // The same proposal with larger margins pushes "Late" further, as the page is shorter.
  Record.MarginTopCm = Record.MarginBottomCm = 8.0;
  EXPECT_GT(docx_exporter::build_docx(Record).tables().at(0).cell(1, 1).text().toInt(), Late);
  // Without template rows the numbers are not touched.
  const Document Imported = docx_exporter::build_docx(proposal(
      QStringLiteral("<h1>Contents</h1><table><tr><td>Early</td><td>9</td></tr></table><h1>Early</h1>")));
  EXPECT_EQ(Imported.tables().at(0).cell(0, 1).text(), QStringLiteral("9"));
}

TEST_F(DocxExportTest, AFailedOrFinishedExportNeverWritesIntoThePreviousFile) {
  // The previous file is reached through a second name: an export that wrote into the target
  // in place would change it too; one written beside and renamed leaves it whole.
  const QString Target = write_file(QStringLiteral("proposal.docx"), QByteArray("previous export"));
  const QString Other = path(QStringLiteral("linked.docx"));
  ASSERT_EQ(::link(QFile::encodeName(Target).constData(), QFile::encodeName(Other).constData()), 0);
  docx_exporter::export_docx(proposal(QStringLiteral("<h1>Summary</h1>")), Target);
  EXPECT_EQ(read_file(Other), QByteArray("previous export"));
  EXPECT_EQ(body_outline(Document::open(Target)), QStringList({"Heading 1|Summary"}));
  // A folder that does not exist fails with an error and leaves nothing behind.
  EXPECT_THROW(docx_exporter::export_docx(proposal(QStringLiteral("<p>x</p>")), path(QStringLiteral("none/a.docx"))),
               std::exception);
  EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(DocxExportTest, TheDocxAndDocFormatsWriteTheSamePackage) {
  exporters::register_exporters();
  const Proposal Record = proposal(QStringLiteral("<h1>Summary</h1><p>Text</p>"));
  ExportFactory::create(QStringLiteral("docx"))->export_(Record, path(QStringLiteral("a.docx")));
  ExportFactory::create(QStringLiteral("doc"))->export_(Record, path(QStringLiteral("a.doc")));
  const Document Docx = Document::open(path(QStringLiteral("a.docx")));
  const Document Doc = Document::open(path(QStringLiteral("a.doc")));
  EXPECT_EQ(body_outline(Doc), QStringList({"Heading 1|Summary", "Normal|Text"}));
  for (const QString& Part : Docx.package().part_names()) EXPECT_EQ(Docx.package().part(Part), Doc.package().part(Part)) << Part.toStdString();
  EXPECT_FALSE(ExportFactory::create(QStringLiteral("donor_docx"))->is_available_for(Record));
}

TEST_F(DocxExportTest, AnOfficeSuiteOpensTheExportAndItsPagesLookRight) {
  if (office_suite().isEmpty()) GTEST_SKIP() << "soffice is not installed; the independent reading is skipped";
  Proposal Record = proposal(QStringLiteral("<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
                                            "<p style='page-break-after:always'>Submitted to the Example Foundation</p>"
                                            "<h1>Summary</h1><p>Safe water for <b>twelve schools</b>.</p>"
                                            "<ul><li>Wells</li><li>Filters</li></ul>"
                                            "<table border='1'><tr><td>Item</td><td>Cost</td></tr>"
                                            "<tr><td>Wells</td><td>4,000</td></tr></table>"
                                            "<h2>Budget</h2><ol><li>Build</li><li>Train</li></ol>"));
  Record.Title = QStringLiteral("Clean Water");
  Record.HeaderText = QStringLiteral("{title}\tAsha Trust");
  Record.ShowPageNumbers = true;
  const QString Path = path(QStringLiteral("export.docx"));
  docx_exporter::export_docx(Record, Path);
  ASSERT_NO_FATAL_FAILURE(convert_with_office_suite({Path}));
  // Two pages: the cover, then the body with its header, page number and total.
  const std::unique_ptr<PdfDocument> Read = PdfDocument::open(path(QStringLiteral("export.pdf")));
  ASSERT_TRUE(Read);
  ASSERT_EQ(Read->page_count(), 2);
  EXPECT_FALSE(Read->page_text(0).contains(QStringLiteral("Page")));
  EXPECT_TRUE(Read->page_text(1).contains(QStringLiteral("Page 1 of 1"))) << Read->page_text(1).toStdString();
  EXPECT_TRUE(Read->page_text(1).contains(QStringLiteral("Asha Trust")));
  EXPECT_EQ(Read->page_size_pt(0).toSize(), QSize(595, 842));
}

// The office suite prints what Word prints in the footer, on every page of a short and a long
// export, with and without a cover: the cover carries no footer, the page after it is page 1 and
// the total leaves the cover out; the number and the total print in the size of "Page".
TEST_F(DocxExportTest, TheOfficeSuitePrintsEveryPagesNumberAndTotal) {
  if (office_suite().isEmpty()) GTEST_SKIP() << "soffice is not installed; the independent reading is skipped";
  struct Case {
    QString Name;
    bool HasCover;
    int Pages;  // in the file, the cover included
  };
  const Case Cases[] = {{QStringLiteral("cover2"), true, 2},
                        {QStringLiteral("cover40"), true, 40},
                        {QStringLiteral("plain2"), false, 2},
                        {QStringLiteral("plain40"), false, 40}};
  // One page of prose with no digit in it, so that every digit on a page is the footer's.
  const QString Prose = QStringLiteral("<p>") + QStringLiteral("Clean water reaches every school in the district. ").repeated(20) +
                        QStringLiteral("</p>");
  QStringList Files;
  for (const Case& C : Cases) {
    QString Html = C.HasCover ? QStringLiteral("<p>Clean Water</p><p style='page-break-after:always'>Asha Trust</p>") : QString();
    for (int Page = C.HasCover ? 1 : 0; Page < C.Pages; ++Page)
      Html += QStringLiteral("<h1%1>Findings</h1>").arg(Page == 0 ? QString() : QStringLiteral(" style='page-break-before:always'")) +
              Prose;
    Proposal Record = proposal(Html);
    Record.ShowPageNumbers = true;
    ASSERT_EQ(pl::cover_page_count(*pl::build_print_document(Record)) > 0, C.HasCover) << C.Name.toStdString();
    Files << path(C.Name + QStringLiteral(".docx"));
    docx_exporter::export_docx(Record, Files.back());
  }
  ASSERT_NO_FATAL_FAILURE(convert_with_office_suite(Files));
  const QRegularExpression Footer(QStringLiteral("Page\\s+(\\d+)\\s+of\\s+(\\d+)"));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name.toStdString());
    const std::unique_ptr<PdfDocument> Read = PdfDocument::open(path(C.Name + QStringLiteral(".pdf")));
    ASSERT_TRUE(Read);
    ASSERT_EQ(Read->page_count(), C.Pages);
    const int First = C.HasCover ? 1 : 0;
    if (C.HasCover) {
      EXPECT_FALSE(Read->page_text(0).contains(QRegularExpression(QStringLiteral("Page|\\d")))) << Read->page_text(0).toStdString();
    }
    // Each numbered page as "<footer> <sizes>": its one page text, and how many type sizes drew
    // the word "Page" and the digits.
    QStringList Shown, Expected;
    for (int Index = First; Index < C.Pages; ++Index) {
      QStringList Footers;
      for (QRegularExpressionMatchIterator It = Footer.globalMatch(Read->page_text(Index)); It.hasNext();)
        Footers << It.next().captured(0);
      const QList<double> Sizes = footer_sizes(*Read, Index);
      Shown << Footers.join(u'|') + QStringLiteral(" in %1 size(s)").arg(QSet<double>(Sizes.begin(), Sizes.end()).size());
      Expected << QStringLiteral("Page %1 of %2 in 1 size(s)").arg(Index - First + 1).arg(C.Pages - First);
    }
    EXPECT_EQ(Shown, Expected);
  }
}

}  // namespace
}  // namespace qz
