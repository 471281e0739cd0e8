/*
 * Drives the export formats through ExportFactory, the way calling code reaches them by key. One
 * test pins the registered keys, their order and their texts; the other exports a small proposal
 * into a temporary folder and compares the bytes written or the error thrown. The fixture
 * registers the formats before each test, so the factory is filled by the time a test asks it for
 * a key.
 */
#include "services/exporters/exporter.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/registries.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

class ExportersTest : public test::TempDirTest {
 protected:
  void SetUp() override { exporters::register_exporters(); }
};

// Keys starting with "t_" are left out first, so a format registered under that prefix does not
// disturb the order checked. The order is not alphabetical: docx stands before doc.
TEST_F(ExportersTest, NineFormatsInTheMenuOrderWithTheirTexts) {
  QStringList Ours;
  for (const QString& Key : ExportFactory::available_formats())
    if (!Key.startsWith(QLatin1String("t_"))) Ours << Key;
  EXPECT_EQ(Ours, QStringList({"docx", "doc", "donor_docx", "donor_pdf_form", "html", "json", "md", "pdf", "txt"}));
  struct Row {
    const char* Key;
    const char* Label;
    const char* Purpose;
    const char* Extension;
    const char* Filter;
  };
  const std::vector<Row> Rows{
      {"docx", "DOCX", "Client editing", ".docx", "Word Documents (*.docx)"},
      {"doc", "DOC", "Legacy compatibility", ".doc", "Word 97-2003 Documents (*.doc)"},
      {"donor_docx", "Donor's template", "The donor's own form, answered", ".docx", "Word Documents (*.docx)"},
      {"donor_pdf_form", "Donor's PDF form", "The donor's fillable PDF, filled in", ".pdf", "PDF (*.pdf)"},
      {"html", "HTML", "Website proposal", ".html", "HTML Files (*.html)"},
      {"json", "JSON", "API integration", ".json", "JSON Files (*.json)"},
      {"md", "Markdown", "GitHub/Documentation", ".md", "Markdown Files (*.md)"},
      {"pdf", "PDF", "Final signed copy", ".pdf", "PDF Files (*.pdf)"},
      {"txt", "TXT", "Email", ".txt", "Text Files (*.txt)"},
  };
  for (const Row& R : Rows) {
    const auto Format = ExportFactory::create(QString::fromUtf8(R.Key));
    EXPECT_EQ(Format->FormatKey(), QString::fromUtf8(R.Key));
    EXPECT_EQ(Format->Label(), QString::fromUtf8(R.Label));
    EXPECT_EQ(Format->Purpose(), QString::fromUtf8(R.Purpose));
    EXPECT_EQ(Format->FileExtension(), QString::fromUtf8(R.Extension));
    EXPECT_EQ(Format->FileFilter(), QString::fromUtf8(R.Filter));
    // An empty proposal has no donor file, so the formats in DONOR_TEMPLATE_FORMATS must refuse it
    // and the others accept it.
    EXPECT_EQ(Format->is_available_for(Proposal{}), !exporters::DONOR_TEMPLATE_FORMATS().contains(R.Key)) << R.Key;
  }
}

TEST_F(ExportersTest, TextAndHtmlAreWrittenAndTheOthersSayTheyAreNotInThisBuild) {
  Proposal Record;
  Record.ContentHtml = QStringLiteral("<h1>Summary</h1><p>Clean &amp; safe water</p>");
  ExportFactory::create(QStringLiteral("txt"))->export_(Record, path(QStringLiteral("a.txt")));
  // Each block becomes a line, the entity is decoded and no newline follows the last line; the
  // HTML export below keeps the markup and the entity as they are.
  EXPECT_EQ(read_file(path(QStringLiteral("a.txt"))), QByteArray("Summary\nClean & safe water"));
  ExportFactory::create(QStringLiteral("html"))->export_(Record, path(QStringLiteral("a.html")));
  EXPECT_EQ(read_file(path(QStringLiteral("a.html"))), Record.ContentHtml.toUtf8());
  // The three formats share the target "b", so the one existence check after the loops covers them
  // together. A different exception type would escape the catch and fail the test.
  for (const char* Key : {"json", "md", "pdf"}) {
    const auto Format = ExportFactory::create(QString::fromUtf8(Key));
    try {
      Format->export_(Record, path(QStringLiteral("b")));
      ADD_FAILURE() << Key << " wrote a file";
    } catch (const ExportUnavailableError& E) {
      EXPECT_EQ(E.message(), QStringLiteral("Export as ") + Format->Label() +
                                 QStringLiteral(" is not available in this build yet."));
    }
  }
  try {
    ExportFactory::create(QStringLiteral("donor_docx"))->export_(Record, path(QStringLiteral("c.docx")));
    ADD_FAILURE();
  } catch (const DonorTemplateExportError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("The donor's original file is not available for this proposal."));
  }
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("b"))));
  // A folder that does not exist fails and leaves nothing behind.
  EXPECT_THROW(ExportFactory::create(QStringLiteral("txt"))->export_(Record, path(QStringLiteral("none/a.txt"))),
               std::exception);
}

}  // namespace
}  // namespace qz
