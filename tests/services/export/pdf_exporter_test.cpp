// The sheets the PDF export prints at the end of a proposal: as many as its text fills, never one
// that holds only the footer.
#include "services/export/pdf_exporter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "models/proposal.h"
#include "services/import/readers/pdf_document.h"
#include "support/fonts.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

class PdfExporterTest : public test::TempDirTest {};

// Each ending after text on the first sheet, the sheets it prints, and the text on the last one.
TEST_F(PdfExporterTest, TheLastSheetHoldsTheLastTextWhateverBlankFollowsIt) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  const QString Slot = QStringLiteral("<a name=\"qz-slot-s2-0\">\u200B</a>");
  const QString Break = QStringLiteral(" style=\"page-break-before:always\"");
  struct Case {
    const char* Name;
    QString Html;
    int Sheets;
    const char* LastText;
  };
  const Case Cases[] = {
      {"empty writing places on a sheet of their own",
       "<h1>Plan</h1><p>First words.</p><p" + Break + ">" + Slot + "</p><p>" + Slot + "</p>", 1, "Plan First words."},
      {"blank lines after a table, the first on a sheet of its own",
       "<table border=\"1\"><tr><td>First words.</td></tr></table><p" + Break + ">" + Slot + "</p><p> </p>", 1,
       "First words."},
      {"text on the second sheet stays there", "<p>First words.</p><p" + Break + ">Second words.</p><p>" + Slot + "</p>",
       2, "Second words."},
      {"a table on the second sheet stays there",
       "<p>First words.</p><p" + Break + ">" + Slot + "</p><table border=\"1\"><tr><td>Cell words.</td></tr></table>", 2,
       "Cell words."},
      {"a rule on the second sheet stays there", "<p>First words.</p><p" + Break + ">" + Slot + "</p><hr><p></p>", 2,
       ""},
  };
  static const QRegularExpression Footer(QStringLiteral("Page \\d+ of \\d+"));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Proposal Record;
    Record.Title = QStringLiteral("Ending");
    Record.ContentHtml = C.Html;
    const QString Target = path(QStringLiteral("ending.pdf"));
    PdfExporter().export_(Record, Target);
    const auto Pdf = PdfDocument::open(Target);
    ASSERT_NE(Pdf, nullptr);
    EXPECT_EQ(Pdf->page_count(), C.Sheets);
    EXPECT_EQ(Pdf->page_text(Pdf->page_count() - 1).remove(Footer).simplified().toStdString(), C.LastText);
  }
}

}  // namespace
}  // namespace qz
