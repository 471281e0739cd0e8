// A file read as a donor's template keeps the writer's own answers, and a file without headings
// its own lines: every item of a list reaches the new document and what the proposal exports,
// not only the list's first item.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextDocument>

#include "core/registries.h"
#include "services/docx/docx_fixtures.h"
#include "services/export/exporter.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/import/readers/proposal_import.h"
#include "services/import/writing/pipeline.h"
#include "support/proposal_ai_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace qz {
namespace {

using namespace import_pipeline;

QByteArray p(const QByteArray& Text, const char* Style = nullptr) {
  return "<w:p>" + (Style ? "<w:pPr><w:pStyle w:val=\"" + QByteArray(Style) + "\"/></w:pPr>" : QByteArray()) +
         "<w:r><w:t xml:space=\"preserve\">" + Text + "</w:t></w:r></w:p>";
}

const QByteArray STYLES =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/><w:basedOn w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:name w:val=\"List Number\"/><w:basedOn w:val=\"Normal\"/></w:style>";

// The text of every page of the PDF at Path, its lines joined by line feeds.
QString pdf_text(const QString& Path) {
  QString Text;
  for (const PdfPageLayout& Page : pdf_layout_reader::read_pdf_layout(Path).Pages)
    for (const PdfLine& Line : Page.Lines) Text += Line.Text().simplified() + u'\n';
  return Text;
}

// The text of every block the importer reads from the Word file at Path.
QString docx_text(const QString& Path) {
  QString Text;
  for (const proposal_import::Block& Block : import_proposal_document(Path).Blocks) Text += Block.PlainText + u'\n';
  return Text;
}

class TemplateAnswersTest : public test::TempDirTest {
 protected:
  void SetUp() override { exporters::register_exporters(); }

  // The Word file of Body written into the test's folder.
  QString write_docx(const QString& Name, const QByteArray& Body) {
    const QString Path = path(Name);
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::make_docx(Body, {}, {}, STYLES));
    return Path;
  }

  // Each of Words missing from the new document the file at Path is built into, read as Kind
  // (its own reading when empty, which must be Expected), or from its text, PDF or Word export:
  // "where: words".
  QStringList missing(const QString& Path, const QString& Kind, const QStringList& Words,
                      const QString& Expected = QStringLiteral("template")) {
    ImportAnalysis Analysis = analyse_import(Path);
    const QString ReadAs = Kind.isEmpty() ? Analysis.Classification.Kind : Kind;
    EXPECT_EQ(ReadAs, Expected) << Path.toStdString();
    const PreparedImport Prepared =
        prepare_import(Analysis, ReadAs, build_org_outline(OrgContext{test::full_profile()}));
    Proposal Record;
    Record.Title = QStringLiteral("Imported");
    Record.ImportKind = ReadAs;
    Record.ContentHtml = Prepared.Build.Html;
    QTextDocument Built;
    Built.setHtml(Record.ContentHtml);
    ExportFactory::create(QStringLiteral("txt"))->export_(Record, path(QStringLiteral("out.txt")));
    ExportFactory::create(QStringLiteral("pdf"))->export_(Record, path(QStringLiteral("out.pdf")));
    ExportFactory::create(QStringLiteral("docx"))->export_(Record, path(QStringLiteral("out.docx")));
    QFile Txt(path(QStringLiteral("out.txt")));
    EXPECT_TRUE(Txt.open(QIODevice::ReadOnly));
    const std::pair<const char*, QString> Readings[] = {
        {"document", Built.toPlainText()},
        {"text export", QString::fromUtf8(Txt.readAll())},
        {"PDF export", pdf_text(path(QStringLiteral("out.pdf")))},
        {"Word export", docx_text(path(QStringLiteral("out.docx")))},
    };
    QStringList Missing;
    for (const auto& [Where, Text] : Readings) {
      QStringList Gone;
      for (const QString& Word : Words)
        if (!Text.contains(Word)) Gone << Word;
      if (!Gone.isEmpty()) Missing << QString::fromLatin1(Where) + u": " + Gone.join(QStringLiteral(" | "));
    }
    return Missing;
  }
};

TEST_F(TemplateAnswersTest, EveryItemOfAnAnsweredListReachesTheDocumentAndItsExports) {
  const QByteArray Bullets = p("Train forty health workers", "ListBullet") + p("Open two clinics", "ListBullet") +
                             p("Reach six villages", "ListBullet");
  const QByteArray Numbers = p("Survey the households", "ListNumber") + p("Report to the district", "ListNumber");
  const QStringList Items{"Train forty health workers", "Open two clinics", "Reach six villages", "Survey the households",
                          "Report to the district"};
  // (Each file holds a sentence, so that its short lines are not all taken for headings.)
  struct Case {
    const char* Name;
    QByteArray Body;
  } Cases[] = {
      // A donor's form the writer has begun to answer: label fields, an instruction, lists.
      {"form.docx", p("Project Summary", "Heading1") + p("Name of the Organisation: ______") +
                        p("Describe the activities in no more than 200 words.") + Bullets +
                        p("Work Plan", "Heading1") + p("Date of submission: ______") + Numbers},
      // The lists right under their heading, one after the other, then the writer's own sentence.
      {"lists.docx", p("Activities", "Heading1") + Bullets + Numbers + p("We work in twelve villages.")},
      // A list of one item, then a long one after a lead-in line.
      {"lead-in.docx", p("Outcomes", "Heading1") + p("We work in twelve villages.") +
                           p("Train forty health workers", "ListBullet") +
                           p("Planned steps:") + p("Open two clinics", "ListBullet") + p("Reach six villages", "ListBullet") +
                           Numbers},
      // Lists in front of the first heading, on the cover, and under it.
      {"cover.docx", p("Proposal to the District Health Fund.") + Bullets + p("Activities", "Heading1") +
                         p("We work in twelve villages.") + Numbers},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(missing(write_docx(QString::fromLatin1(C.Name), C.Body), QStringLiteral("template"), Items), QStringList())
        << C.Name;
}

// A file without a heading is all cover; not a title page, its lines are its own words, kept
// for the writer to review, whichever kind it is read as.
TEST_F(TemplateAnswersTest, AFileWithoutHeadingsKeepsEveryItemOfItsLists) {
  const QStringList Items{"Train forty health workers", "Open two clinics", "Reach six villages"};
  const QString Path = write_docx(QStringLiteral("headless.docx"),
                                  p("We work in twelve villages of the district.") + p(Items[0].toUtf8(), "ListBullet") +
                                      p(Items[1].toUtf8(), "ListBullet") + p(Items[2].toUtf8(), "ListBullet") +
                                      p("That is what the year holds."));
  for (const char* Kind : {"proposal", "template"})
    EXPECT_EQ(missing(Path, QString::fromLatin1(Kind), Items, QString::fromLatin1(Kind)), QStringList()) << Kind;
}

// A real file of a heading, short lead-in lines and lists that the importer reads as a donor's
// template (its lead-in lines end in colons, as label fields do): every list item stays.
TEST_F(TemplateAnswersTest, ACorpusFileOfListsReadAsATemplateKeepsEveryItem) {
  const QString Path = test::corpus_path(QStringLiteral("doc/poi_Lists.doc"));
  QStringList Items;
  for (const proposal_import::Block& Block : import_proposal_document(Path).Blocks)
    if (Block.Kind == u"bullet" || Block.Kind == u"number") Items << Block.PlainText.simplified();
  ASSERT_GE(Items.size(), 20);
  EXPECT_EQ(missing(Path, QString(), Items), QStringList());
}

}  // namespace
}  // namespace qz
