#include "services/import/readers/pdf_layout_reader.h"

#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "services/import/pdf_test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace pdf_layout_reader;

// The text of every line the layout reader finds, one line per line, pages in order.
QString layout_text(const QString& Path) {
  QString Out;
  for (const PdfPageLayout& Page : read_pdf_layout(Path).Pages)
    for (const PdfLine& Line : Page.Lines) Out += Line.Text() + u'\n';
  return Out;
}

QStringList words_of(const QString& Text) {
  return Text.normalized(QString::NormalizationForm_KC).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// How far two word lists agree: twice the words they share (counted with repeats) over both
// lengths, 1 for the same words in any order.
double agreement(const QStringList& A, const QStringList& B) {
  if (A.isEmpty() && B.isEmpty()) return 1.0;
  QHash<QString, int> Counts;
  for (const QString& W : A) ++Counts[W];
  int Shared = 0;
  for (const QString& W : B)
    if (auto It = Counts.find(W); It != Counts.end() && It.value() > 0) {
      --It.value();
      ++Shared;
    }
  return 2.0 * Shared / double(A.size() + B.size());
}

// The text pdftotext extracts, none when it is not installed or fails.
std::optional<QString> pdftotext(const QString& Path) {
  const QString Program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (Program.isEmpty()) return std::nullopt;
  QProcess P;
  P.start(Program, {QStringLiteral("-q"), Path, QStringLiteral("-")});
  if (!P.waitForFinished(60000) || P.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(P.readAllStandardOutput());
}

class PdfWordSpacingTest : public test::TempDirTest {
 protected:
  QString read_lines(const QByteArray& Content) {
    return layout_text(write_file(QStringLiteral("page.pdf"), test::make_layout_pdf({Content})));
  }
};

// A page printed by a browser: every word is drawn on its own at its place, with no space
// glyph between words, and the headings are drawn letter by letter, spaced out.
TEST(PdfWordSpacing, ABrowserPrintedPageReadsAsWords) {
  // The browser prints "fi" as one ligature glyph; the words are compared letter for letter.
  const QString Text =
      layout_text(test::fixture_path(QStringLiteral("pdf/browser_print_words.pdf"))).normalized(QString::NormalizationForm_KC);
  const QStringList Lines = Text.split(u'\n', Qt::SkipEmptyParts);
  for (const char* Expected :
       {"Community Library Proposal", "Brief Purpose",
        "The Astropy Project provides an open and community-driven framework for",
        "shared tools, and this proposal asks for support to keep a reading room open in", "the village.",
        "Our team of twelve volunteers has run evening classes since 2019; attendance", "Specific Objectives",
        "Lend two hundred books each month to families.", "Item Cost (EUR)", "Books for children 850",
        "Beneficiaries include pupils, parents and older residents who cannot travel to"})
    EXPECT_TRUE(Lines.contains(QString::fromUtf8(Expected))) << Expected << "\n" << Text.toStdString();
  EXPECT_EQ(words_of(Text).size(), 92) << Text.toStdString();
  if (const auto Theirs = pdftotext(test::fixture_path(QStringLiteral("pdf/browser_print_words.pdf")))) {
    EXPECT_DOUBLE_EQ(agreement(words_of(Text), words_of(*Theirs)), 1.0) << Theirs->toStdString();
  }
}

// Runs placed by position on one line: Helvetica at 10 pt, whose space is 2.78 pt wide.
TEST_F(PdfWordSpacingTest, AGapBetweenRunsIsASpaceOnlyWhenItIsWordSized) {
  const struct {
    const char* Content;
    const char* Expected;
  } Cases[] = {
      // "The" ends at 89.23: a 3.8 pt gap before the next word, none inside the split word.
      {"BT /F1 10 Tf 72 700 Td (The) Tj ET BT /F1 10 Tf 93 700 Td (cat) Tj ET", "The cat"},
      {"BT /F1 10 Tf 72 700 Td (Spe) Tj ET BT /F1 10 Tf 89.79 700 Td (cific) Tj ET", "Specific"},
      // Kerned closer, or a hair apart, the pieces stay one word.
      {"BT /F1 10 Tf 72 700 Td (Spe) Tj ET BT /F1 10 Tf 89.2 700 Td (cific) Tj ET", "Specific"},
      {"BT /F1 10 Tf 72 700 Td (Spe) Tj ET BT /F1 10 Tf 90.6 700 Td (cific) Tj ET", "Specific"},
      // One operator and the next, moved by Td within one text object.
      {"BT /F1 10 Tf 72 700 Td (The) Tj 21 0 Td (cat) Tj ET", "The cat"},
      // A drawn space is kept and not doubled.
      {"BT /F1 10 Tf 72 700 Td (The ) Tj ET BT /F1 10 Tf 93 700 Td (cat) Tj ET", "The cat"},
      // Letters drawn one by one, 2 pt apart, a word gap 2 pt plus a space wider.
      {"BT /F1 10 Tf 72 700 Td (B) Tj 8.67 0 Td (r) Tj 5.33 0 Td (i) Tj 4.22 0 Td (e) Tj 7.56 0 Td (f) Tj "
       "7.56 0 Td (P) Tj 8.67 0 Td (u) Tj 7.56 0 Td (r) Tj 5.33 0 Td (p) Tj 7.56 0 Td (o) Tj 7.56 0 Td (s) Tj "
       "7 0 Td (e) Tj ET",
       "Brief Purpose"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(read_lines(C.Content), QString::fromUtf8(C.Expected) + u'\n') << C.Content;
}

// Every corpus PDF reads at least as close to the text pdftotext extracts as before word gaps
// were decided between runs.
TEST(PdfWordSpacing, CorpusFilesAgreeWithAnExtractorAsBefore) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  const struct {
    const char* Name;
    double Least;
  } Files[] = {
      {"ocrmypdf_c02-22_scanned-page.pdf", 1.000},
      {"ogrants_barker_michelle_2021_sloan.pdf", 0.998},
      {"ogrants_reisinger_alexander_2022_nsf.pdf", 0.997},
      {"pdf-lib_fancy_fields.pdf", 0.782},
      {"pdf-lib_with_xfa_fields.pdf", 0.812},
      {"pdfjs_160F-2019_fr-form.pdf", 0.998},
      {"pdfjs_ArabicCIDTrueType.pdf", 0.000},
      {"pdfjs_bug1815476_es-xfa-form.pdf", 0.941},
      {"pdfplumber_2023-06-20-PV_fr.pdf", 0.995},
      {"pdfplumber_federal-register-2020-17221.pdf", 0.997},
      {"pdfplumber_malformed-from-issue-932.pdf", 1.000},
      {"pdfplumber_nics-background-checks-2015-11.pdf", 0.428},
      {"pdfplumber_word365_structure_fr.pdf", 1.000},
  };
  for (const auto& F : Files) {
    const QString Path = test::corpus_path(QStringLiteral("pdf/") + QString::fromUtf8(F.Name));
    const auto Theirs = pdftotext(Path);
    ASSERT_TRUE(Theirs) << F.Name;
    EXPECT_GE(agreement(words_of(layout_text(Path)), words_of(*Theirs)), F.Least) << F.Name;
  }
}

}  // namespace
}  // namespace qz
