#include "services/document/section_page_break.h"

#include "core/crash_logger.h"
#include "support/fonts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <stdexcept>

namespace qz {
namespace {

using section_page_break::page_fill_ratio_at;
using section_page_break::should_start_new_page;

// One printed page's text area: 500 × 1000 layout pixels.
const QSizeF PAGE(500, 1000);

void flush_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Fixed-size pictures make the fill the same on every machine: a paragraph holding only a
// picture is exactly as tall as the picture.
class NewPageRule : public test::TempDirTest {
 protected:
  void SetUp() override {
    Env.set("HOME", path().toStdString());
    QFont Font(test::register_dejavu_fonts());
    Font.setPointSizeF(12.0);
    Document.setDefaultFont(Font);
    Cursor = QTextCursor(&Document);
  }
  void TearDown() override {
    section_page_break::set_measurement_hook({});
    flush_deferred_deletes();
  }

  void picture(double Height, QTextFormat::PageBreakFlags Break = QTextFormat::PageBreak_Auto) {
    new_block(Break);
    QTextImageFormat Image;
    Image.setName(QStringLiteral("fixed.png"));
    Image.setWidth(100);
    Image.setHeight(Height);
    Cursor.insertImage(Image);
  }
  void paragraph(const QString& Text, QTextFormat::PageBreakFlags Break = QTextFormat::PageBreak_Auto) {
    new_block(Break);
    Cursor.insertText(Text);
  }
  void new_block(QTextFormat::PageBreakFlags Break) {
    QTextBlockFormat Format;
    Format.setPageBreakPolicy(Break);
    // The first item goes into the document's own first block.
    if (IsStarted) {
      Cursor.insertBlock(Format);
    } else {
      Cursor.setBlockFormat(Format);
    }
    IsStarted = true;
  }
  int end() const { return Document.characterCount() - 1; }
  double fill(int Position) const { return page_fill_ratio_at(Document, Position, PAGE); }

  test::ScopedEnv Env;
  QTextDocument Document;
  QTextCursor Cursor;
  bool IsStarted = false;
};

TEST_F(NewPageRule, NoPageSizeOrTheDocumentStartMeansNoBreak) {
  picture(900);
  int Clones = 0;
  section_page_break::set_measurement_hook([&Clones](QTextDocument&) { ++Clones; });
  EXPECT_FALSE(should_start_new_page(Document, end(), std::nullopt));
  EXPECT_FALSE(should_start_new_page(Document, 0, PAGE));
  EXPECT_FALSE(should_start_new_page(Document, -4, PAGE));
  EXPECT_DOUBLE_EQ(page_fill_ratio_at(Document, end(), QSizeF(500, 0)), 0.0);
  EXPECT_DOUBLE_EQ(page_fill_ratio_at(Document, end(), QSizeF(0, 1000)), 0.0);
  EXPECT_FALSE(should_start_new_page(Document, end(), QSizeF(500, 0)));
  EXPECT_EQ(Clones, 0);
  EXPECT_TRUE(should_start_new_page(Document, end(), PAGE));
  EXPECT_EQ(Clones, 1);
}

TEST_F(NewPageRule, ExactlyEightyFivePercentStartsANewPage) {
  picture(850);
  EXPECT_DOUBLE_EQ(fill(end()), 0.85);
  EXPECT_TRUE(should_start_new_page(Document, end(), PAGE));
}

TEST_F(NewPageRule, SlightlyLessDoesNot) {
  // Pictures are laid out in whole pixels: one pixel less is 84.9 %.
  picture(849);
  EXPECT_DOUBLE_EQ(fill(end()), 0.849);
  EXPECT_FALSE(should_start_new_page(Document, end(), PAGE));
}

TEST_F(NewPageRule, ContentEndingOnAPageBoundaryLeavesTheNextPageEmpty) {
  picture(1000);
  EXPECT_DOUBLE_EQ(fill(end()), 0.0);
  EXPECT_FALSE(should_start_new_page(Document, end(), PAGE));
}

TEST_F(NewPageRule, BlankParagraphsAreSteppedOverUnlessOneBreaks) {
  picture(850);
  paragraph(QString());
  paragraph(QStringLiteral("  "));
  paragraph(QStringLiteral("\u200B\u200B"));
  EXPECT_TRUE(should_start_new_page(Document, end(), PAGE));
  paragraph(QString(), QTextFormat::PageBreak_AlwaysBefore);
  paragraph(QString());
  EXPECT_DOUBLE_EQ(fill(end()), 0.0);
}

TEST_F(NewPageRule, ABreakAfterTheLastPrintedBlockOpensAPageAnyway) {
  picture(900, QTextFormat::PageBreak_AlwaysAfter);
  paragraph(QString());
  EXPECT_DOUBLE_EQ(fill(end()), 0.0);

  QTextDocument InTable;
  QTextCursor TableCursor(&InTable);
  QTextTableFormat Format;
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
  QTextTable* Table = TableCursor.insertTable(1, 1, Format);
  QTextImageFormat Image;
  Image.setName(QStringLiteral("fixed.png"));
  Image.setHeight(900);
  Table->cellAt(0, 0).firstCursorPosition().insertImage(Image);
  EXPECT_DOUBLE_EQ(page_fill_ratio_at(InTable, InTable.characterCount() - 1, PAGE), 0.0);
}

TEST_F(NewPageRule, ACellCountsWithTheBottomOfItsWholeTable) {
  paragraph(QStringLiteral("Intro"));
  QTextTable* Table = Cursor.insertTable(1, 2);
  QTextImageFormat Image;
  Image.setName(QStringLiteral("fixed.png"));
  Image.setHeight(860);
  Table->cellAt(0, 0).firstCursorPosition().insertImage(Image);
  Table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("short cell"));
  // The last printed block is the short cell; the tall first cell decides the table's bottom.
  EXPECT_GT(fill(end()), 0.86);
  EXPECT_TRUE(should_start_new_page(Document, end(), PAGE));
}

TEST_F(NewPageRule, PicturesAndEmptyListItemsPrint) {
  picture(840);
  paragraph(QString());
  EXPECT_FALSE(should_start_new_page(Document, end(), PAGE));
  // An empty list item between the picture and the new section: its line lies below the picture.
  QTextCursor Item(Document.lastBlock());
  Item.insertBlock();
  Item.movePosition(QTextCursor::PreviousBlock);
  Item.createList(QTextListFormat::ListDisc);
  ASSERT_TRUE(Document.lastBlock().previous().textList() != nullptr);
  EXPECT_TRUE(should_start_new_page(Document, end(), PAGE));
}

TEST_F(NewPageRule, ThePositionPicksTheBlockAboveTheNewSection) {
  picture(840);
  paragraph(QStringLiteral("tail of the text"));
  const int TailStart = test::position_of(Document, QStringLiteral("tail of the text"));
  EXPECT_FALSE(should_start_new_page(Document, TailStart, PAGE));     // the picture is above
  EXPECT_TRUE(should_start_new_page(Document, TailStart + 4, PAGE));  // the tail is split
  EXPECT_TRUE(should_start_new_page(Document, end() + 500, PAGE));    // treated as the last position
}

TEST_F(NewPageRule, ContentPushedToALaterPageIsMeasuredThere) {
  paragraph(QStringLiteral("Cover"));
  picture(850, QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_DOUBLE_EQ(fill(end()), 0.85);
  EXPECT_TRUE(should_start_new_page(Document, end(), PAGE));
}

TEST_F(NewPageRule, TheWritersDocumentIsUntouchedAndTheCloneIsReleased) {
  picture(850);
  paragraph(QStringLiteral("Text"));
  const QString Before = Document.toHtml();
  const int Steps = Document.availableUndoSteps();
  QPointer<QTextDocument> Clone;
  section_page_break::set_measurement_hook([&Clone](QTextDocument& Measured) { Clone = &Measured; });
  should_start_new_page(Document, end(), PAGE);
  ASSERT_FALSE(Clone.isNull());
  EXPECT_NE(Clone.data(), &Document);
  flush_deferred_deletes();
  EXPECT_TRUE(Clone.isNull());
  EXPECT_EQ(Document.toHtml(), Before);
  EXPECT_EQ(Document.availableUndoSteps(), Steps);
}

TEST_F(NewPageRule, AFailureWhileMeasuringIsLoggedAndAnswersNo) {
  picture(900);
  QPointer<QTextDocument> Clone;
  section_page_break::set_measurement_hook([&Clone](QTextDocument& Measured) {
    Clone = &Measured;
    throw std::runtime_error("layout went wrong");
  });
  EXPECT_FALSE(should_start_new_page(Document, end(), PAGE));
  EXPECT_THROW(page_fill_ratio_at(Document, end(), PAGE), std::runtime_error);
  flush_deferred_deletes();
  EXPECT_TRUE(Clone.isNull());

  QFile Log(crash_logger::LOG_FILE());
  ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
  const QString Text = QString::fromUtf8(Log.readAll());
  EXPECT_EQ(Text.count(QStringLiteral("] section page break\n")), 1);
  EXPECT_TRUE(Text.contains(QStringLiteral("layout went wrong")));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// A blank document whose one line is a list item (a list button pressed in an empty proposal):
// Qt's own clone keeps the list's index on that line though the copy has no such list.
TEST(TextAreaClone, CopiesABlankDocumentWhoseLineIsAListItem) {
  for (const QTextListFormat::Style Style : {QTextListFormat::ListDisc, QTextListFormat::ListDecimal}) {
    QTextDocument Source;
    QTextCursor(&Source).createList(Style);
    const std::unique_ptr<QTextDocument> Copy = section_page_break::text_area_clone(Source, QSizeF(400, 600));
    ASSERT_TRUE(Copy->isEmpty());
    ASSERT_NE(Copy->begin().textList(), nullptr);
    EXPECT_EQ(Copy->begin().textList()->format().style(), Style);
    EXPECT_EQ(Copy->pageSize(), QSizeF(400, 600));
    EXPECT_EQ(Copy->documentMargin(), 0.0);
  }
}

}  // namespace
}  // namespace qz
