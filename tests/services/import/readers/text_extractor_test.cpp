/*
 * Checks how extract_text turns a DOCX or PDF file into plain text, and which exception it raises
 * when it cannot. Most tests build a small document in memory with make_pdf or test::make_docx,
 * write it to disk with write_file and compare the exact text or message. The corpus test runs
 * over stored documents and asks only for a minimum length or for a UserError. make_pdf depends on
 * the order of its add calls, because its objects refer to one another by number.
 */
#include "services/import/readers/text_extractor.h"
#include "support/pdf_objects.h"

#include "services/docx/docx_errors.h"
#include "services/docx/docx_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qz {
namespace {

using document_text_extractor::extract_text;

// A PDF whose pages show the given texts (an empty text gives a page without any).
QByteArray make_pdf(const QStringList& Pages) {
  test::PdfObjects Pdf;
  const auto add = [&Pdf](const QByteArray& Object) { Pdf.add(Object); };
  const int N = int(Pages.size());
  QByteArray Kids;
  for (int I = 0; I < N; ++I) Kids += QByteArray::number(4 + 2 * I) + " 0 R ";
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [" + Kids + "] /Count " + QByteArray::number(N) + " >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int I = 0; I < N; ++I) {
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
        QByteArray::number(5 + 2 * I) + " 0 R >>");
    // An empty text still gets a content object, of length 0, since its page refers to it and
    // later numbers count on it. Other text goes unescaped into a PDF literal string, so callers
    // pass Latin-1 text without backslashes or unpaired parentheses.
    const QByteArray Stream = Pages[I].isEmpty() ? QByteArray() : "BT /F1 12 Tf 20 200 Td (" + Pages[I].toLatin1() + ") Tj ET";
    add("<< /Length " + QByteArray::number(Stream.size()) + " >>\nstream\n" + Stream + "\nendstream");
  }
  return Pdf.finish();
}

class DocumentTextExtractorTest : public test::TempDirTest {};

TEST_F(DocumentTextExtractorTest, TheExtensionChoosesTheReader) {
  const QByteArray Docx = test::make_docx("<w:p><w:r><w:t>Call</w:t></w:r></w:p>");
  EXPECT_EQ(extract_text(write_file(QStringLiteral("CALL.DOCX"), Docx)), QStringLiteral("Call"));
  // Only the last suffix counts, and its letter case does not.
  EXPECT_EQ(extract_text(write_file(QStringLiteral("call.pdf.docx"), Docx)), QStringLiteral("Call"));
  const struct {
    const char* Name;
    QString Message;
  } Refused[] = {
      {"notes.TXT", QStringLiteral("Unsupported file type: .txt")},
      {"README", QStringLiteral("Unsupported file type: ")},
      {"old.Doc", QStringLiteral("Legacy .doc files are not supported. Please save the file as .docx or .pdf, or use Paste & "
                                 "Auto-fill instead.")},
  };
  // Each of these files holds just an x and the message is compared whole. The suffix comes back
  // in lower case, .TXT as .txt, and a name without a suffix leaves nothing after the colon and
  // space.
  for (const auto& C : Refused) {
    try {
      extract_text(write_file(QString::fromLatin1(C.Name), "x"));
      ADD_FAILURE() << C.Name;
    } catch (const UnsupportedDocumentError& E) {
      EXPECT_EQ(E.message(), C.Message) << C.Name;
    }
  }
  // The content does not override the name: PDF bytes under .docx still go to the Word reader,
  // which fails with its own error.
  EXPECT_THROW(extract_text(write_file(QStringLiteral("really-a.docx"), make_pdf({QStringLiteral("x")}))), docx::DocxOpenError);
}

TEST_F(DocumentTextExtractorTest, BodyParagraphsThenTableCells) {
  const QByteArray Body =
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t xml:space=\"preserve\">  word  </w:t></w:r></w:p></w:tc>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p/></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>Title</w:t></w:r></w:p><w:p/><w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">  two</w:t><w:tab/><w:t>tabs</w:t><w:br/><w:t>line</w:t>"
      "<w:br w:type=\"page\"/><w:t>end</w:t></w:r></w:p>";
  // The table comes first in the body, yet its cells come last in the text. The empty and the
  // blank paragraph leave no line, a tab and a line break become \t and \n, and the page break
  // adds nothing, hence "lineend". Paragraphs keep their leading spaces while cells are trimmed.
  // The cell spanning three columns is given three times, and the empty cell not at all.
  EXPECT_EQ(extract_text(write_file(QStringLiteral("call.docx"), test::make_docx(Body))),
            QStringLiteral("Title\n  two\ttabs\nlineend\nword\nwide\nwide\nwide"));
}

TEST_F(DocumentTextExtractorTest, PdfPagesAreJoinedWithOneLineFeed) {
  // Both pages are first read alone, and the expected text is built from those results, so
  // whatever the reader adds after a page's text does not matter here. The blank page counts as an
  // empty string between two joining line feeds, which makes \n\n.
  const QString First = extract_text(write_file(QStringLiteral("first.pdf"), make_pdf({QStringLiteral("First page")})));
  const QString Third = extract_text(write_file(QStringLiteral("third.pdf"), make_pdf({QStringLiteral("Third page")})));
  ASSERT_TRUE(First.startsWith(QStringLiteral("First page")));
  const QString Text = extract_text(write_file(QStringLiteral("three.pdf"),
                                               make_pdf({QStringLiteral("First page"), QString(), QStringLiteral("Third page")})));
  EXPECT_EQ(Text, First + QStringLiteral("\n\n") + Third);
}

TEST_F(DocumentTextExtractorTest, AWordFileThatUnpacksFarPastItsSizeIsRefusedAtOnce) {
  // Five parts of 8 MB of zeros pack into a few kilobytes each: a call document no one wrote,
  // built to take the reader's memory. An outside file gets the strict caps.
  const QByteArray Zeros(8 * 1024 * 1024, '\0');
  std::vector<std::pair<QByteArray, QByteArray>> Filler;
  for (int I = 0; I < 5; ++I) Filler.emplace_back("word/media/filler" + QByteArray::number(I) + ".bin", Zeros);
  const QString Path = write_file(QStringLiteral("call.docx"), test::make_docx("<w:p><w:r><w:t>Call</w:t></w:r></w:p>", {}, Filler));
  // Proves that the fixture is what the test needs: 40 MB of filler in a file under 512 KB. With
  // parts stored unpacked, a refusal would say nothing about the ratio.
  ASSERT_LT(QFileInfo(Path).size(), 512 * 1024);
  try {
    extract_text(Path);
    FAIL() << "the bomb was opened";
  } catch (const docx::DocxOpenError& E) {
    // What failed, on which file, and what to do.
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("Could not open ")) && E.message().contains(QStringLiteral("call.docx")))
        << E.message().toStdString();
    EXPECT_TRUE(E.message().contains(QStringLiteral("it unpacks to far more than its packed size"))) << E.message().toStdString();
    EXPECT_TRUE(E.message().contains(QStringLiteral("save it again as a Word document"))) << E.message().toStdString();
  }
}

TEST(DocumentTextExtractorCorpusTest, CorpusDocumentsGiveTextOrTheirReadersError) {
  const struct {
    const char* Name;
    bool IsReadable;
    int MinLength = 20;
  } Cases[] = {
      {"docx/hhs-nofo_lists.docx", true},
      {"docx/poi_60316_template-content-controls.docx", true},
      {"docx/poi_60329_research-protocol-summary.docx", true, 0},  // all its text is in nested tables
      {"docx/poi_61787_headings-and-prompts.docx", true},
      {"docx/poi_Bug51170_ngo-statutes-pt.docx", true},
      {"docx/poi_form_footnotes_visa-form-pt-en.docx", true},
      {"docx/poi_truncated62886.docx", false},
      {"docx/sct-first-page-hdrftr.docx", true},
      {"docx/tbl-cell-access.docx", true},
      {"docx/tika_testWORD_various.docx", true},
      {"pdf/ogrants_barker_michelle_2021_sloan.pdf", true},
      {"pdf/ogrants_reisinger_alexander_2022_nsf.pdf", true},
      {"pdf/pdf-lib_fancy_fields.pdf", true},
      {"pdf/pdfjs_ArabicCIDTrueType.pdf", true},
      {"pdf/pdfplumber_2023-06-20-PV_fr.pdf", true},
      {"pdf/pdfplumber_empty.pdf", false},
      {"pdf/pdfplumber_federal-register-2020-17221.pdf", true},
      {"pdf/pdfplumber_nics-background-checks-2015-11.pdf", true},
      {"pdf/pdfplumber_password-example.pdf", false},
      {"pdf/pdfplumber_word365_structure_fr.pdf", true},
  };
  // Text from a file marked unreadable fails on IsReadable, a UserError from a readable one fails
  // in the catch, and an exception of another type ends the loop and fails the test. Rows without
  // a third value need at least 20 characters.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      const QString Text = extract_text(test::corpus_path(QString::fromLatin1(C.Name)));
      EXPECT_TRUE(C.IsReadable);
      EXPECT_GE(Text.size(), C.MinLength);
    } catch (const UserError& E) {
      EXPECT_FALSE(C.IsReadable) << E.message().toStdString();
      EXPECT_FALSE(E.message().isEmpty());
    }
  }
  const QString Proposal = extract_text(test::corpus_path(QStringLiteral("pdf/ogrants_barker_michelle_2021_sloan.pdf")));
  EXPECT_TRUE(Proposal.contains(QStringLiteral("Sloan"))) << Proposal.left(300).toStdString();
  // The loop above already demands that this file is refused, so only the wording is left to check
  // here.
  try {
    extract_text(test::corpus_path(QStringLiteral("pdf/pdfplumber_password-example.pdf")));
  } catch (const PdfReadError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("password-protected"))) << E.message().toStdString();
  }
}

}  // namespace
}  // namespace qz
