// Another organisation's ordinary proposal imported from Word, its sections all headed "N. Section
// of the proposal" and "N.1 Activities" (the same names once their numbers go, so the opening's
// tidy merges them): straight after the import the status band counts the sheets the PDF export
// prints, wherever the empty writing places at the end reach, and the merge leaves no heading
// without a letter and no other section's empty writing places after the last thing that prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <optional>
#include <string>

#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "services/document/import_anchors.h"
#include "services/document/print_layout.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/writing/flow.h"
#include "support/proposal_docx.h"
#include "support/proposal_maker_probe.h"
#include "support/wait.h"
#include "utils/text.h"

namespace qz {
namespace {

using test::probe;

class ImportedPageCountTest : public test::ImportStartTest {
 protected:
  QTextDocument& document() const { return *probe(*Screen).editor()->document(); }
  // The headings that hold no letter (an empty writing place's zero-width space aside), by block.
  QStringList empty_headings() const {
    QStringList Found;
    for (QTextBlock Block = document().begin(); Block.isValid(); Block = Block.next()) {
      if (Block.blockFormat().headingLevel() > 0 &&
          text::strip(QString(Block.text()).remove(QChar(import_document_builder::ZERO_WIDTH))).isEmpty())
        Found << QStringLiteral("block %1 of %2").arg(Block.blockNumber()).arg(document().blockCount());
    }
    return Found;
  }
  // The sheet count the status band shows, once it shows one.
  std::optional<int> band_sheets() const {
    static const QRegularExpression Count(QStringLiteral("of (\\d+)$|(\\d+) pages?$"));
    const QRegularExpressionMatch Match = Count.match(probe(*Screen).word_count_label()->text());
    if (!Match.hasMatch()) return std::nullopt;
    return (Match.captured(1).isEmpty() ? Match.captured(2) : Match.captured(1)).toInt();
  }
};

QTextBlock last_printed_block(const QTextDocument& Document) {
  QTextBlock Block = Document.lastBlock();
  while (Block.isValid() && !print_layout::block_prints(Block)) Block = Block.previous();
  return Block;
}

// The source id in an anchor name of Block that starts with Prefix ("qz-sec-" gives "s5" of
// "qz-sec-s5", "qz-slot-" gives "s5" of "qz-slot-s5-2"), or nothing.
QString source_id(const QTextBlock& Block, const char* Prefix) {
  for (const QString& Name : import_flow::block_anchor_names(Block)) {
    if (!Name.startsWith(QLatin1String(Prefix))) continue;
    const QString Id = Name.mid(int(qstrlen(Prefix)));
    if (QLatin1String(Prefix) != QLatin1String(import_document_builder::SLOT_ANCHOR_PREFIX)) return Id;
    return Id.endsWith(QLatin1String("--1")) ? Id.chopped(3) : Id.left(Id.lastIndexOf(u'-'));
  }
  return {};
}

// Proposals of a few lengths, so that the sections' charts and cost tables, and the end of the
// text, fall on different places of the sheets. After the last thing that prints stand only the
// empty writing places of the section it ends; where they reach past its sheet's foot they open
// no sheet of their own: the editor and the band count the PDF's sheets, and the caret still goes
// to the last of them (Ctrl+End), the band then on the last sheet.
TEST_F(ImportedPageCountTest, TheBandCountsThePdfsSheetsAndNoEmptyHeadingIsLeft) {
  Screen->show();
  int PastTheFoot = 0;
  for (const int Words : {6000, 12000, 20000, 30000, 45000}) {
    SCOPED_TRACE(std::to_string(Words) + " words");
    const QString Path = Dir.filePath(QStringLiteral("proposal-%1.docx").arg(Words));
    test::write_proposal_docx(Path, Words);
    ASSERT_TRUE(import(Path));
    ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
        << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
    ProposalEditor& Editor = *probe(*Screen).editor();
    EXPECT_EQ(empty_headings().join(QStringLiteral(", ")).toStdString(), "") << "empty headings left by the import";

    // The section the text ends with: the last heading's, whatever follows it.
    const QTextBlock LastPrinted = last_printed_block(document());
    ASSERT_TRUE(LastPrinted.isValid());
    QString LastSection;
    for (QTextBlock Block = LastPrinted; Block.isValid() && LastSection.isEmpty(); Block = Block.previous())
      LastSection = source_id(Block, import_document_builder::SECTION_ANCHOR_PREFIX);
    QStringList Trailing;
    for (QTextBlock Block = LastPrinted.next(); Block.isValid(); Block = Block.next()) {
      const QString Owner = source_id(Block, import_document_builder::SLOT_ANCHOR_PREFIX);
      if (Owner != LastSection) Trailing << (Owner.isEmpty() ? QStringLiteral("a blank line") : Owner);
    }
    EXPECT_EQ(Trailing.join(QStringLiteral(", ")).toStdString(), "")
        << "writing places of other sections after the last printed block, in the section of "
        << LastSection.toStdString();

    const std::optional<Proposal> Stored = Proposals.get_by_id(*Screen->open_proposal().record()->Id);
    ASSERT_TRUE(Stored.has_value());
    const QString Pdf = Dir.filePath(QStringLiteral("proposal.pdf"));
    PdfExporter().export_(*Stored, Pdf);
    const auto Printed = PdfDocument::open(Pdf);
    ASSERT_NE(Printed, nullptr);
    const int Sheets = Printed->page_count();
    EXPECT_EQ(Editor.page_of_block(LastPrinted), Sheets) << "the sheet of the last printed block";
    if (Editor.page_of_block(document().lastBlock()) > Sheets) ++PastTheFoot;
    EXPECT_EQ(Editor.page_count(), Sheets) << "the editor's sheets against the PDF's, the text ending on sheet "
                                           << Editor.page_of_block(document().lastBlock());
    EXPECT_EQ(PreviewDialog(*Stored, document()).page_count(), Sheets) << "the preview's sheets against the PDF's";
    EXPECT_TRUE(test::wait_until([&] { return band_sheets() == Sheets; }, test::GENEROUS_WAIT_MS))
        << "the band shows \"" << probe(*Screen).word_count_label()->text().toStdString() << "\", the editor has "
        << Editor.page_count() << " sheets, the PDF " << Sheets;

    QKeyEvent ToTheEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&Editor, &ToTheEnd);
    EXPECT_EQ(Editor.textCursor().block(), document().lastBlock()) << "the caret does not reach the last writing place";
    EXPECT_TRUE(Editor.viewport()->rect().intersects(Editor.cursorRect()))
        << "the last writing place is scrolled out of sight";
    // It stands on a sheet of paper the editor shows, though that sheet is not counted.
    bool IsOnPaper = false;
    for (int Sheet = 0; Sheet < Editor.sheets_shown() && !IsOnPaper; ++Sheet)
      IsOnPaper = Editor.sheet_rect(Sheet).contains(QRectF(Editor.cursorRect()));
    EXPECT_TRUE(IsOnPaper) << "the caret at the last writing place stands off the " << Editor.sheets_shown()
                           << " sheets shown";
    const QString OnLastSheet = QStringLiteral(" %1 of %1").arg(Sheets);
    EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).word_count_label()->text().endsWith(OnLastSheet); },
                                 test::GENEROUS_WAIT_MS))
        << "the band shows \"" << probe(*Screen).word_count_label()->text().toStdString() << "\" at the last writing place";
  }
  EXPECT_GT(PastTheFoot, 0) << "no proposal's writing places reach past the foot of its last printed sheet";
}

}  // namespace
}  // namespace qz
