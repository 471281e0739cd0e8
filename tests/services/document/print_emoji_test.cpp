#include "services/document/print_emoji.h"

#include "core/registries.h"
#include "models/proposal.h"
#include "services/export/exporter.h"
#include "services/import/readers/pdf_document.h"
#include "support/fonts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace qz {
namespace {

bool has_pictograph(const QString& Text) {
  for (const char32_t C : Text.toUcs4())
    if (C >= 0x1F000 && C <= 0x1FAFF) return true;
  return false;
}

// The symbols a colour font would draw go with one space beside them; outline symbols stay.
TEST(PrintEmoji, UnprintableSymbolsGoWithoutLeavingAGap) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  const struct {
    const char* Html;
    const char* Expected;
  } Cases[] = {
      {"<p>\xF0\x9F\x93\xA5 Import</p>", "Import"},
      {"<p>Budget \xF0\x9F\x93\x8A table</p>", "Budget table"},
      {"<p>Checked \xE2\x9C\x85</p>", "Checked"},
      {"<p>Ready \xE2\x9C\x85\xE2\x9C\x85, go</p>", "Ready, go"},
      {"<p>Team \xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB lead</p>", "Team lead"},
      {"<p>Plan\xF0\x9F\x93\x8C next</p>", "Plan next"},
      {"<p><b>\xF0\x9F\x97\x91\xEF\xB8\x8F</b> Remove</p><p>Keep \xE2\x86\x92 this</p>", "Remove\nKeep \xE2\x86\x92 this"},
      {"<p>Done \xE2\x9C\x85 \xE2\x9C\x85</p><p>Next</p>", "Done\nNext"},
  };
  const QFont Font(QStringLiteral("DejaVu Sans"));
  for (const auto& C : Cases) {
    QTextDocument Document;
    Document.setDefaultFont(Font);
    Document.setHtml(QString::fromUtf8(C.Html));
    const QString Lines = Document.toPlainText();
    print_emoji::remove_unprintable_emoji(Document);
    EXPECT_EQ(Document.toPlainText(), QString::fromUtf8(C.Expected)) << C.Html;
    // A line of plain text, as a page's header or footer, follows the same rule.
    QStringList Each;
    for (const QString& Line : Lines.split(u'\n')) Each << print_emoji::remove_unprintable_emoji(Line, Font);
    EXPECT_EQ(Each.join(u'\n'), QString::fromUtf8(C.Expected)) << C.Html;
  }
  // Nothing to remove: no edit, so the document stays unmodified and nothing can be undone.
  QTextDocument Plain;
  Plain.setPlainText(QStringLiteral("No symbols \u2192 here"));
  Plain.setModified(false);
  EXPECT_EQ(print_emoji::remove_unprintable_emoji(Plain), 0);
  EXPECT_FALSE(Plain.isModified());
}

// A line that held only a symbol (a banner's icon cell) stays as tall once the symbol is gone:
// the empty line takes the symbol's size, not the body size, and a cell keeps its own format.
TEST(PrintEmoji, ALineLeftEmptyStaysAsTallAsItsSymbolMadeIt) {
  const QString Family = test::register_dejavu_fonts();
  ASSERT_FALSE(Family.isEmpty());
  const auto laid_out = [&](const char* Html) {
    auto Document = std::make_unique<QTextDocument>();
    QFont Font(Family);
    Font.setPointSizeF(12.0);
    Document->setDefaultFont(Font);
    Document->setHtml(QString::fromUtf8(Html));
    return Document;
  };
  const auto Document = laid_out(
      "<table cellpadding='8'><tr><td bgcolor='#2f6fed'><span style='font-size:16pt'>\xF0\x9F\x93\x8C</span></td>"
      "<td>Summary</td></tr></table>"
      "<p><span style='font-size:16pt'>\xF0\x9F\x93\x8A</span></p><p>After</p>");
  // The same lines as tall as a 16 pt letter makes them.
  const auto Letters = laid_out(
      "<table cellpadding='8'><tr><td bgcolor='#2f6fed'><span style='font-size:16pt'>x</span></td>"
      "<td>Summary</td></tr></table>"
      "<p><span style='font-size:16pt'>x</span></p><p>After</p>");
  EXPECT_EQ(print_emoji::remove_unprintable_emoji(*Document), 2);
  EXPECT_FALSE(has_pictograph(Document->toPlainText()));
  const auto height_of = [](const QTextDocument& Shown, int Number) {
    return Shown.documentLayout()->blockBoundingRect(Shown.findBlockByNumber(Number)).height();
  };
  for (int Number = 0; Number < Document->blockCount(); ++Number)
    EXPECT_DOUBLE_EQ(height_of(*Document, Number), height_of(*Letters, Number)) << "block " << Number;
  EXPECT_DOUBLE_EQ(Document->findBlockByNumber(1).charFormat().fontPointSize(), 16.0);
  // The cell keeps its own format, which its first line's format carries.
  const QTextTable* Table = QTextCursor(Document->findBlockByNumber(1)).currentTable();
  ASSERT_NE(Table, nullptr);
  const QTextTableCellFormat Cell = Table->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(Cell.background().color(), QColor(QStringLiteral("#2f6fed")));
}

class PrintEmojiPdfTest : public test::TempDirTest {
 protected:
  void SetUp() override { exporters::register_exporters(); }
};

// A PDF cannot print colour-bitmap glyphs: its text layer holds neither the symbols nor the
// double spaces they would leave.
TEST_F(PrintEmojiPdfTest, ThePdfHoldsNoEmojiAndNoGapWhereOneStood) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  Proposal Record;
  Record.Title = QString::fromUtf8("\xF0\x9F\x92\xA7 Clean Water");
  // The header and footer strips, with symbols of their own and of the title they quote.
  Record.HeaderText = QString::fromUtf8("{title}\t\xF0\x9F\x93\xA5 Imported call");
  Record.FooterText = QString::fromUtf8("\xF0\x9F\x8C\x8D Water for all \xE2\x9C\x85");
  Record.ContentHtml = QString::fromUtf8(
      "<h1>\xF0\x9F\x8E\xAF Objectives</h1><p>\xF0\x9F\x93\xA5 Import the call, then check the "
      "\xF0\x9F\x93\x8A budget table \xE2\x9C\x85</p><p>Our \xF0\x9F\x8C\x8D water work</p>");
  const QString Target = path(QStringLiteral("emoji.pdf"));
  ExportFactory::create(QStringLiteral("pdf"))->export_(Record, Target);
  const auto Pdf = PdfDocument::open(Target);
  ASSERT_NE(Pdf, nullptr);
  QString Text;
  for (int Page = 0; Page < Pdf->page_count(); ++Page) Text += Pdf->page_text(Page) + QChar(u'\n');
  EXPECT_FALSE(has_pictograph(Text)) << Text.toStdString();
  EXPECT_FALSE(Text.contains(QChar(0x2705))) << Text.toStdString();
  EXPECT_FALSE(Text.contains(QChar(0xFFFD))) << Text.toStdString();
  EXPECT_FALSE(Text.contains(QStringLiteral("  "))) << Text.toStdString();
  for (const char* Expected : {"Objectives", "Import the call, then check the budget table", "Our water work",
                               "Clean Water", "Imported call", "Water for all"})
    EXPECT_TRUE(Text.contains(QLatin1String(Expected))) << Expected << "\n" << Text.toStdString();
}

}  // namespace
}  // namespace qz
