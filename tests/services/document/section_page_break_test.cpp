#include "services/document/section_page_break.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "support/fonts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThread>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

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
  section_page_break::set_measurement_hook([&Clones](QTextDocument&, bool) { ++Clones; });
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
  section_page_break::set_measurement_hook([&Clone](QTextDocument& Measured, bool) { Clone = &Measured; });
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
  section_page_break::set_measurement_hook([&Clone](QTextDocument& Measured, bool) {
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

namespace qz {
namespace {

using section_page_break::KeptClone;

// A small print page, so that a document of a few sections spans many pages and every edit moves
// the fills measured after it.
const QSizeF SMALL_PAGE(420, 360);

QString sample_section_html(int Number) {
  QString Html = QStringLiteral("<h1%1>%2. Section heading %2</h1>")
                     .arg(Number % 3 == 0 ? QStringLiteral(" style='page-break-before:always'") : QString())
                     .arg(Number);
  for (int P = 0; P < 2 + Number % 3; ++P) {
    Html += QStringLiteral("<p>");
    for (int W = 0; W < 18 + 11 * ((Number + P) % 4); ++W) Html += QStringLiteral("word%1 ").arg(W * (P + 1));
    Html += QStringLiteral("</p>");
  }
  Html += QStringLiteral("<ul><li>first point %1</li><li>second point</li></ul>").arg(Number);
  Html += QStringLiteral("<table border='1'><tr><td>Cost %1</td><td>120</td></tr><tr><td>Staff</td><td>80</td></tr>"
                         "</table>")
              .arg(Number);
  Html += QStringLiteral("<p></p><p align='center' style='margin-top:6px; margin-bottom:10px;'><img src='fixed.png' "
                         "width='120' height='%1'></p>")
              .arg(40 + 17 * Number);
  return Html;
}

// The kept clone is asked after each edit of a table, in turn, on the same document: every
// answer, the clone's content and the place of each of its blocks must equal those of a fresh
// clone, and the clone must have taken over only the changed tail where that is possible.
//
// Asked straight after each edit, the clone is brought up to the document while the question
// waits; prepared after each edit, it is brought up on its worker beforehand and the question only
// reads its layout, which must not change an answer either.
TEST(KeptPrintClone, AnswersAsAFreshCloneAfterEveryEdit) {
  const QString Font = test::register_dejavu_fonts();
  for (const bool IsPrepared : {false, true}) {
  SCOPED_TRACE(IsPrepared ? "prepared after each edit" : "asked after each edit");
  QString Html;
  for (int Number = 1; Number <= 6; ++Number) Html += sample_section_html(Number);
  const std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
  const auto heading = [&Document](int Number) {
    return test::block_with_text(*Document, QStringLiteral("%1. Section heading %1").arg(Number));
  };

  using Update = KeptClone::Update;
  struct Edit {
    const char* Name;
    std::function<void(QTextDocument&)> Apply;
    QSizeF Page;
    Update Expected;
  };
  const std::vector<Edit> Edits{
      {"nothing changed yet", [](QTextDocument&) {}, SMALL_PAGE, Update::Fresh},
      {"nothing changed since", [](QTextDocument&) {}, SMALL_PAGE, Update::Unchanged},
      {"section added at the end",
       [](QTextDocument& Doc) {
         QTextCursor End(&Doc);
         End.movePosition(QTextCursor::End);
         End.insertBlock();
         End.insertHtml(sample_section_html(7));
       },
       SMALL_PAGE, Update::Tail},
      {"line typed in the middle",
       [](QTextDocument& Doc) {
         QTextCursor Middle(Doc.findBlockByNumber(Doc.blockCount() / 2));
         Middle.movePosition(QTextCursor::EndOfBlock);
         Middle.insertText(QStringLiteral(" and a whole line more of typed words that wraps once or twice over"));
       },
       SMALL_PAGE, Update::Tail},
      {"paragraph removed before a heading",
       [&heading](QTextDocument&) {
         QTextCursor Paragraph(heading(5).previous().previous());
         ASSERT_FALSE(Paragraph.currentTable());
         Paragraph.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
         Paragraph.removeSelectedText();
       },
       SMALL_PAGE, Update::Tail},
      {"heading made body",
       [&heading](QTextDocument&) {
         QTextCursor Heading(heading(2));
         QTextBlockFormat Body;
         Heading.setBlockFormat(Body);
         Heading.select(QTextCursor::BlockUnderCursor);
         QTextCharFormat Plain;
         Plain.setFontPointSize(12.0);
         Plain.setFontWeight(QFont::Normal);
         Heading.mergeCharFormat(Plain);
       },
       SMALL_PAGE, Update::Tail},
      {"text typed in a table cell",
       [](QTextDocument& Doc) {
         QTextCursor Cell(test::block_with_text(Doc, QStringLiteral("Cost 3")));
         Cell.movePosition(QTextCursor::EndOfBlock);
         Cell.insertText(QStringLiteral(" for the printing of forty large posters for the village meetings"));
       },
       SMALL_PAGE, Update::Tail},
      {"item added to a list begun before",
       [](QTextDocument& Doc) {
         QTextCursor Item(test::block_with_text(Doc, QStringLiteral("first point 4")));
         Item.movePosition(QTextCursor::EndOfBlock);
         Item.insertBlock();
         Item.insertText(QStringLiteral("a point between the two"));
       },
       SMALL_PAGE, Update::Tail},
      {"paragraph end made larger",
       [](QTextDocument& Doc) {
         QTextCursor Paragraph(Doc.findBlockByNumber(Doc.blockCount() / 3));
         QTextCharFormat Large;
         Large.setFontPointSize(30.0);
         Paragraph.mergeBlockCharFormat(Large);
       },
       SMALL_PAGE, Update::Tail},
      {"page break set before a paragraph",
       [](QTextDocument& Doc) {
         QTextCursor Paragraph(Doc.findBlockByNumber(Doc.blockCount() * 2 / 3));
         QTextBlockFormat Break;
         Break.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
         Paragraph.mergeBlockFormat(Break);
       },
       SMALL_PAGE, Update::Tail},
      {"last edit undone", [](QTextDocument& Doc) { Doc.undo(); }, SMALL_PAGE, Update::Tail},
      {"text area narrowed by wider margins", [](QTextDocument&) {}, QSizeF(380, 330), Update::Fresh},
      {"root frame margins changed",
       [](QTextDocument& Doc) {
         QTextFrameFormat Root = Doc.rootFrame()->frameFormat();
         Root.setLeftMargin(24);
         Doc.rootFrame()->setFrameFormat(Root);
       },
       QSizeF(380, 330), Update::Fresh},
      {"default font changed",
       [Font](QTextDocument& Doc) {
         QFont Larger(Font);
         Larger.setPointSizeF(13.0);
         Doc.setDefaultFont(Larger);
       },
       QSizeF(380, 330), Update::Fresh},
      {"typed again after the fresh clone",
       [](QTextDocument& Doc) {
         QTextCursor Near(Doc.findBlockByNumber(Doc.blockCount() - 4));
         Near.insertText(QStringLiteral("A few more words at the start. "));
       },
       QSizeF(380, 330), Update::Tail},
  };

  KeptClone Kept;
  int NonZeroFills = 0;
  // Every measured clone belongs to the thread that measures it, and the kept one is measured on
  // its worker.
  int MeasuredOnWorker = 0;
  int MeasuredOffItsThread = 0;
  section_page_break::set_measurement_hook([&](QTextDocument& Measured, bool) {
    if (Measured.thread() != QThread::currentThread()) ++MeasuredOffItsThread;
    if (QThread::currentThread() != qApp->thread()) ++MeasuredOnWorker;
  });
  for (const Edit& Row : Edits) {
    SCOPED_TRACE(Row.Name);
    Row.Apply(*Document);
    if (IsPrepared) Kept.prepare(*Document, Row.Page);
    const int End = Document->characterCount() - 1;
    std::vector<int> Positions{End};
    for (int Part = 1; Part < 5; ++Part)
      Positions.push_back(Document->findBlockByNumber(Document->blockCount() * Part / 5).position());
    Positions.push_back(test::position_of(*Document, QStringLiteral("Staff")) + 2);
    for (std::size_t I = 0; I < Positions.size(); ++I) {
      const int Position = Positions[I];
      SCOPED_TRACE(Position);
      const double Fill = Kept.page_fill_ratio_at(*Document, Position, Row.Page);
      if (I == 0) {
        EXPECT_EQ(Kept.last_update(), IsPrepared ? Update::Unchanged : Row.Expected);
      }
      EXPECT_EQ(Fill, section_page_break::page_fill_ratio_at(*Document, Position, Row.Page));
      EXPECT_EQ(Kept.should_start_new_page(*Document, Position, Row.Page),
                section_page_break::should_start_new_page(*Document, Position, Row.Page));
      if (Fill > 0) ++NonZeroFills;
    }
    // The whole clone: its text and where each of its blocks lies (it ends with one empty block
    // of its own).
    Kept.page_fill_ratio_at(*Document, End, Row.Page);
    const std::vector<KeptClone::LaidOutBlock> Measured = Kept.settled_layout();
    const std::unique_ptr<QTextDocument> Fresh = section_page_break::text_area_clone(*Document, Row.Page);
    ASSERT_EQ(int(Measured.size()), Fresh->blockCount() + 1);
    int Number = 0;
    for (QTextBlock B = Fresh->firstBlock(); B.isValid(); B = B.next(), ++Number) {
      ASSERT_EQ(Measured[Number].Text, B.text());
      ASSERT_EQ(Measured[Number].Rect, Fresh->documentLayout()->blockBoundingRect(B))
          << "block " << Number << ": " << B.text().toStdString();
    }
  }
  EXPECT_GT(NonZeroFills, int(Edits.size()));
  EXPECT_EQ(MeasuredOffItsThread, 0);
  EXPECT_GT(MeasuredOnWorker, 0);
  section_page_break::set_measurement_hook({});
  }
}

// A tail of plain paragraphs, as a drafted section is: the copy the clone takes over is built and
// read on one thread. A copy made here and read on the worker had Qt make its root frame there,
// for a document of this thread: the frame got no parent and leaked, and Qt warned, which the
// tests' message handler turns into this test's failure.
TEST(KeptPrintClone, TakesOverATailOfPlainParagraphsOnItsOwnThread) {
  QString Html;
  for (int Number = 1; Number <= 3; ++Number) Html += sample_section_html(Number);
  const std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
  KeptClone Kept;
  Kept.page_fill_ratio_at(*Document, Document->characterCount() - 1, SMALL_PAGE);
  ASSERT_EQ(Kept.last_update(), KeptClone::Update::Fresh);
  for (int Section = 1; Section <= 3; ++Section) {
    SCOPED_TRACE(Section);
    QTextCursor End(Document.get());
    End.movePosition(QTextCursor::End);
    End.insertBlock();
    End.insertHtml(QStringLiteral("<h2>Drafted section %1</h2><p>A first paragraph of drafted words that wraps over "
                                  "the line once.</p><p>And a second one.</p>")
                       .arg(Section));
    const int Position = Document->characterCount() - 1;
    EXPECT_EQ(Kept.page_fill_ratio_at(*Document, Position, SMALL_PAGE),
              section_page_break::page_fill_ratio_at(*Document, Position, SMALL_PAGE));
    EXPECT_EQ(Kept.last_update(), KeptClone::Update::Tail);
    // The same, laid out ahead of the question.
    QTextCursor(Document->lastBlock()).insertText(QStringLiteral("More. "));
    Kept.prepare(*Document, SMALL_PAGE);
    EXPECT_EQ(Kept.page_fill_ratio_at(*Document, Position, SMALL_PAGE),
              section_page_break::page_fill_ratio_at(*Document, Position, SMALL_PAGE));
    EXPECT_EQ(Kept.last_update(), KeptClone::Update::Unchanged);
  }
  EXPECT_EQ(int(Kept.settled_layout().size()), Document->blockCount() + 1);
}

TEST(KeptPrintClone, StartsAgainForAnotherDocumentAndAfterAFailure) {
  const std::unique_ptr<QTextDocument> First = test::dejavu_document(sample_section_html(1) + sample_section_html(2));
  KeptClone Kept;
  const int End = First->characterCount() - 1;
  const double Expected = section_page_break::page_fill_ratio_at(*First, End, SMALL_PAGE);
  Kept.page_fill_ratio_at(*First, End, SMALL_PAGE);
  EXPECT_EQ(Kept.last_update(), KeptClone::Update::Fresh);
  {
    const std::unique_ptr<QTextDocument> Other = test::dejavu_document(sample_section_html(3));
    EXPECT_EQ(Kept.page_fill_ratio_at(*Other, Other->characterCount() - 1, SMALL_PAGE),
              section_page_break::page_fill_ratio_at(*Other, Other->characterCount() - 1, SMALL_PAGE));
    EXPECT_EQ(Kept.last_update(), KeptClone::Update::Fresh);
  }
  EXPECT_EQ(Kept.page_fill_ratio_at(*First, End, SMALL_PAGE), Expected);
  EXPECT_EQ(Kept.last_update(), KeptClone::Update::Fresh);

  QTextCursor(First->lastBlock()).insertText(QStringLiteral("more"));
  section_page_break::set_measurement_hook([](QTextDocument&, bool) { throw std::runtime_error("layout went wrong"); });
  EXPECT_THROW(Kept.page_fill_ratio_at(*First, End, SMALL_PAGE), std::runtime_error);
  section_page_break::set_measurement_hook({});
  EXPECT_EQ(Kept.page_fill_ratio_at(*First, End, SMALL_PAGE),
            section_page_break::page_fill_ratio_at(*First, End, SMALL_PAGE));
  EXPECT_EQ(Kept.last_update(), KeptClone::Update::Fresh);
}

// The worker ends with the kept clone, even in the middle of a layout, and the application's quit
// ends it too: the next question then starts from a fresh clone on a new worker.
TEST(KeptPrintClone, ItsWorkerEndsWithItAndWithTheQuit) {
  QString Html;
  for (int Number = 1; Number <= 12; ++Number) Html += sample_section_html(Number);
  const std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
  const int End = Document->characterCount() - 1;
  const double Expected = section_page_break::page_fill_ratio_at(*Document, End, SMALL_PAGE);
  const int Before = background::running_count();
  {
    KeptClone Kept;
    Kept.prepare(*Document, SMALL_PAGE);
    EXPECT_EQ(background::running_count(), Before + 1);
  }
  EXPECT_EQ(background::running_count(), Before);

  KeptClone Kept;
  EXPECT_EQ(Kept.page_fill_ratio_at(*Document, End, SMALL_PAGE), Expected);
  Kept.prepare(*Document, SMALL_PAGE);
  background::cancel_and_join_all();
  EXPECT_EQ(background::running_count(), Before);
  EXPECT_EQ(Kept.page_fill_ratio_at(*Document, End, SMALL_PAGE), Expected);
  EXPECT_EQ(Kept.last_update(), KeptClone::Update::Fresh);
}

}  // namespace
}  // namespace qz
