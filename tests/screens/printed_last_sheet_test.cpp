// The last sheet of a written proposal, wherever its last line meets the foot of a page: the PDF
// prints no sheet without text, and the editor, the preview and the PDF count the same sheets.
#include "editor_fixture.h"

#include "models/proposal.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "services/document/print_layout.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_document.h"
#include "support/pdf_pages.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>
#include <string>
#include <utility>

namespace qz {
namespace {

using namespace test;

const char* const CLOSING = "Closing words here.";

// Where the closing line ends on the print copy of Record: its sheet (0-based) and the room from
// its glyphs' foot down to the foot of the sheet's text, in layout pixels.
std::pair<int, double> closing_line_place(const Proposal& Record) {
  const std::unique_ptr<QTextDocument> Copy = print_layout::build_print_document(Record);
  print_layout::set_on_sheet(*Copy, Record);
  print_layout::lay_out_pages(*Copy);
  const QTextBlock Block = block_with_text(*Copy, u8(CLOSING));
  const QTextLine Line = Block.layout()->lineAt(Block.layout()->lineCount() - 1);
  const double Top = Copy->documentLayout()->blockBoundingRect(Block).top() + Line.y();
  const double PageHeight = Copy->pageSize().height();
  const int Sheet = print_layout::page_index_at(Top, PageHeight);
  const double Foot = (Sheet + 1) * PageHeight - Copy->rootFrame()->frameFormat().bottomMargin();
  return {Sheet, Foot - Top - Line.height()};
}

// An editor set up on Record as the proposal maker sets up an opened proposal.
std::unique_ptr<ProposalEditor> opened_editor(const Proposal& Record) {
  auto Editor = make_editor(1100, 700);
  Editor->setHtml(Record.ContentHtml);
  Editor->apply_document_margins_cm(Record.MarginTopCm, Record.MarginBottomCm, Record.MarginLeftCm,
                                    Record.MarginRightCm);
  Editor->set_body_font(print_layout::theme_for(Record).BodyFontFamily, print_layout::BODY_POINT_SIZE);
  Editor->set_spaced_as_printed(true);
  Editor->set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, Record.MarginTopCm, Record.MarginBottomCm,
                           print_layout::header_footer_height_cm(Record), print_layout::header_height_cm(Record));
  Editor->recompute_page_breaks();
  return Editor;
}

// Each opening and ending is brought to the foot of its sheet by one-line paragraphs, then moved
// down a pixel at a time (the top margin grows) from a little below the foot, where the closing
// line no longer fits and opens the next sheet, to 14 px above it: the line height and the
// paragraph spacing below it reach past the foot on most of those steps.
TEST(PrintedLastSheet, ThePdfEditorAndPreviewEndOnTheSheetOfTheLastLineWhereverItMeetsTheFoot) {
  const QTemporaryDir Folder;
  static const QRegularExpression Footer(QStringLiteral("Page \\d+ of \\d+"));
  const QString Closing = u8(CLOSING);
  struct Opening {
    const char* Name;
    QString Html;
    int Sheet;  // 0-based sheet the ending is brought to the foot of
  };
  // A first sheet of prose too long for a cover, then a writer's page break.
  const Opening Openings[] = {
      {"on the first sheet", u8("<h1>Plan</h1>"), 0},
      {"after a sheet of prose", u8("<h1>Plan</h1>") + paragraphs_html(9) + u8("<h2 style=\"page-break-before:always\">Budget</h2>"), 1},
  };
  struct Ending {
    const char* Name;
    QString Html;
    bool HasBlankLines;
  };
  const Ending Endings[] = {
      {"a paragraph", u8("<p>") + Closing + u8("</p>"), false},
      {"empty paragraphs after it", u8("<p>") + Closing + u8("</p><p></p><p>\u200B</p><p> </p>"), true},
      {"a list", u8("<ul><li>First item</li><li>") + Closing + u8("</li></ul>"), false},
      {"a table", u8("<table border=\"1\" cellpadding=\"4\"><tr><td>Cell</td><td>") + Closing + u8("</td></tr></table>"),
       false},
  };
  const auto record = [](const QString& Html, double TopShiftPx) {
    Proposal Record;
    Record.Title = u8("Ending");
    Record.ShowPageNumbers = true;
    Record.ContentHtml = Html;
    Record.MarginTopCm += TopShiftPx / editor::DOCUMENT_PX_PER_CM;
    return Record;
  };
  for (const Opening& O : Openings) {
    for (const Ending& E : Endings) {
      // The most filler lines that keep the closing line on its sheet.
      QString Filler;
      QString Fits;
      for (int Lines = 0; Lines < 80; ++Lines) {
        if (closing_line_place(record(O.Html + Filler + E.Html, 0)).first > O.Sheet) break;
        Fits = Filler;
        Filler += u8("<p>Filler line ") + QString::number(Lines) + u8(".</p>");
      }
      const QString Html = O.Html + Fits + E.Html;
      const auto [Sheet, Room] = closing_line_place(record(Html, 0));
      ASSERT_EQ(Sheet, O.Sheet) << O.Name << ", " << E.Name;
      for (int Above = -3; Above <= 14; ++Above) {
        const Proposal Record = record(Html, Room - Above);
        SCOPED_TRACE(std::string(O.Name) + ", " + E.Name + ", " + std::to_string(Above) + " px above the foot");

        const QString Exported = Folder.filePath(u8("ending.pdf"));
        PdfExporter().export_(Record, Exported);
        const auto Pdf = PdfDocument::open(Exported);
        ASSERT_NE(Pdf, nullptr);
        const int Sheets = Pdf->page_count();
        for (int Index = 0; Index < Sheets; ++Index)
          EXPECT_FALSE(Pdf->page_text(Index).remove(Footer).simplified().isEmpty()) << "sheet " << Index + 1 << " is blank";
        const QString Last = Pdf->page_text(Sheets - 1);
        EXPECT_TRUE(Last.contains(Closing)) << "the last sheet holds: " << Last.simplified().toStdString();
        EXPECT_TRUE(Last.contains(u8("Page %1 of %1").arg(Sheets))) << Last.simplified().toStdString();

        std::unique_ptr<QTextDocument> Copy;
        EXPECT_EQ(paginate_as_pdf(Record, Folder.filePath(u8("paginated.pdf")), Copy), Sheets);

        const std::unique_ptr<ProposalEditor> Editor = opened_editor(Record);
        EXPECT_EQ(Editor->page_of_block(block_with_text(*Editor->document(), Closing)), Sheets)
            << "the editor shows the closing line on another sheet than the PDF";
        if (E.HasBlankLines) {
          // The caret can go to the last empty line and type there: its sheet shows, though the PDF
          // leaves it out.
          EXPECT_EQ(Editor->page_count(), Editor->page_of_block(Editor->document()->lastBlock()));
        } else {
          EXPECT_EQ(Editor->page_count(), Sheets);
        }

        PreviewDialog Preview(Record, *Editor->document());
        EXPECT_EQ(Preview.page_count(), Sheets);
      }
    }
  }
}

}  // namespace
}  // namespace qz
