/*
 * Checks that keying marks named anchor runs with distinct keys in a format property that neither
 * the HTML nor the plain text shows, and that content read apart from an editor's document can be
 * copied into it with the same formats and text. The copying tests follow one path:
 * reading_settings takes the settings from the receiving document, read_keyed turns HTML into a
 * document under them, and replace_content puts that document into the receiver. runs_of and seen
 * flatten a document into vectors, and expect_same compares two such pictures entry by entry.
 */
#include "services/document/anchor_keys.h"

#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace qz {
namespace {

using anchor_keys::KEY_PROPERTY;
using anchor_keys::key_named_anchors;

// One fragment of a block: a stretch of text under a single character format.
struct TextRun {
  QString Text;
  QTextCharFormat Format;
};

// Every run of the document in order, table cells included, with its format less the key.
std::vector<TextRun> runs_of(const QTextDocument& Document) {
  std::vector<TextRun> Runs;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      QTextCharFormat Format = It.fragment().charFormat();
      // The key is itself a format property, so with it left in, a run before keying could not
      // equal the same run after it.
      Format.clearProperty(KEY_PROPERTY);
      Runs.push_back({It.fragment().text(), Format});
    }
  }
  return Runs;
}

TEST(AnchorKeys, EachAnchorRunGetsAKeyOfItsOwnAndNothingElseChanges) {
  // The names sit in three kinds of place: in front of a heading's text, around a paragraph that
  // has bold text inside, and in a table cell. Text without names comes before and after them.
  QString Html = QStringLiteral("<p>Cover line</p>");
  for (int I = 0; I < 40; ++I)
    Html += QStringLiteral("<h2><a name='qz-sec-%1'></a>Section %1</h2><p><a name='qz-slot-%1--1'>Answer "
                           "<b>bold</b> %1</a></p><table><tr><td><a name='qz-toc-%1'>Row %1</a></td></tr></table>")
                .arg(I);
  Html += QStringLiteral("<p><a href='https://example.org'>a link</a> and plain text</p>");
  const auto Document = test::html_document(Html);
  // A second reading of the same HTML that is never keyed, kept as the reference for what the
  // keyed document must still write out.
  const auto Untouched = test::html_document(Html);
  const std::vector<TextRun> Before = runs_of(*Document);

  const int Keyed = key_named_anchors(*Document);
  // Three named anchors in each of 40 passes make 120, which is the floor here; the exact count is
  // compared with the runs found further down.
  EXPECT_GE(Keyed, 120);
  // What the document shows and writes out is what it was.
  EXPECT_EQ(Document->toHtml(), Untouched->toHtml());
  EXPECT_EQ(Document->toPlainText(), Untouched->toPlainText());
  const std::vector<TextRun> After = runs_of(*Document);
  // Equal counts also show that keying split or joined no run, and they keep the index below
  // within both vectors.
  ASSERT_EQ(After.size(), Before.size());
  for (std::size_t I = 0; I < After.size(); ++I) {
    EXPECT_EQ(After[I].Text, Before[I].Text) << I;
    EXPECT_EQ(After[I].Format, Before[I].Format) << After[I].Text.toStdString();
  }
  // Every run with anchor names has a key no other run has; the link and the plain text none.
  QSet<int> Keys;
  int AnchorRuns = 0;
  for (QTextBlock Block = Document->firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Format = It.fragment().charFormat();
      if (!Format.hasProperty(QTextFormat::AnchorName)) {
        EXPECT_FALSE(Format.hasProperty(KEY_PROPERTY)) << It.fragment().text().toStdString();
        continue;
      }
      ++AnchorRuns;
      ASSERT_TRUE(Format.hasProperty(KEY_PROPERTY)) << It.fragment().text().toStdString();
      Keys.insert(Format.intProperty(KEY_PROPERTY));
    }
  }
  EXPECT_EQ(AnchorRuns, Keyed);
  // The set drops duplicates, so it is as large as the returned count only if no two runs share a
  // key.
  EXPECT_EQ(Keys.size(), Keyed);
  // A copy keeps the keys; keying again finds nothing left to key.
  const std::unique_ptr<QTextDocument> Copy(Document->clone());
  EXPECT_EQ(Copy->toHtml(), Untouched->toHtml());
  EXPECT_EQ(key_named_anchors(*Copy), 0);
  EXPECT_EQ(key_named_anchors(*Document), 0);
}

TEST(AnchorKeys, ADocumentWithoutAnchorsIsNotEdited) {
  const auto Document = test::html_document(QStringLiteral("<h1>Title</h1><p><a href='#x'>link</a> text</p>"));
  // The revision grows with edits, so an equal number afterwards shows that nothing was written,
  // not even a change the HTML would not show.
  const int Revision = Document->revision();
  EXPECT_EQ(key_named_anchors(*Document), 0);
  EXPECT_EQ(Document->revision(), Revision);
  EXPECT_EQ(test::undo_steps(*Document), 0);
  const auto Empty = test::html_document(QString());
  EXPECT_EQ(key_named_anchors(*Empty), 0);
}

// Two headings get a key each, yet the document counts one step, so a single undo takes both edits
// back.
TEST(AnchorKeys, KeyingIsOneUndoStep) {
  const auto Document = test::html_document(QStringLiteral("<h1><a name='a'></a>One</h1><h1><a name='b'></a>Two</h1>"));
  const QString Html = Document->toHtml();
  EXPECT_EQ(key_named_anchors(*Document), 2);
  EXPECT_EQ(test::undo_steps(*Document), 1);
  Document->undo();
  EXPECT_EQ(Document->toHtml(), Html);
}

// What a reader of the document sees of it: every block's formats and text and every run's
// format (keys included) and text, in order, table cells included.
// The lists and tables a block belongs to are told by their formats and the block's place in
// them, not by the numbers the document gives its objects, which a copy may count otherwise.
struct Seen {
  QTextFrameFormat Root;
  QString Title;
  std::vector<QTextBlockFormat> BlockFormats;
  std::vector<QTextCharFormat> BlockCharFormats;
  // From place_of; the string is empty for a block that is in no list and no table.
  std::vector<QString> Places;
  // Holds one entry per block like the other block vectors. A default QTextFormat fills the place
  // of a block without a list, which keeps the indexes in step.
  std::vector<QTextFormat> Lists;
  std::vector<QTextFormat> Tables;
  std::vector<TextRun> Runs;
  // Counts the frames directly under the root, so a table inside another table's cell does not add
  // to it.
  int Frames = 0;
};

// Value comes in by copy, so the document's own format keeps its number. Called with QTextFormat,
// it takes a list or table format as its base type with the properties intact.
template <class Format>
Format without_object(Format Value) {
  Value.clearProperty(QTextFormat::ObjectIndex);
  return Value;
}

// Items, rows and columns count from 0. The second item of a three-item list reads "item 1 of 3",
// and the second cell of a table with one row and two columns reads "table 1x2 cell 0,1". A list
// inside a cell gives both parts, the list first.
QString place_of(const QTextBlock& Block) {
  QString Place;
  if (const QTextList* List = Block.textList())
    Place += QStringLiteral("list %1 item %2 of %3 ")
                 .arg(int(List->format().style()))
                 .arg(List->itemNumber(Block))
                 .arg(List->count());
  const QTextCursor At(Block);
  if (const QTextTable* Table = At.currentTable()) {
    const QTextTableCell Cell = Table->cellAt(Block.position());
    Place += QStringLiteral("table %1x%2 cell %3,%4 ")
                 .arg(Table->rows())
                 .arg(Table->columns())
                 .arg(Cell.row())
                 .arg(Cell.column());
  }
  return Place;
}

// One walk over the blocks pushes exactly one entry onto each of the five block vectors, so an
// index means the same block in all of them. The runs go into one flat vector without their block.
Seen seen(const QTextDocument& Document) {
  Seen Out;
  Out.Root = Document.rootFrame()->frameFormat();
  Out.Title = Document.metaInformation(QTextDocument::DocumentTitle);
  Out.Frames = int(Document.rootFrame()->childFrames().size());
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    Out.BlockFormats.push_back(without_object(Block.blockFormat()));
    Out.BlockCharFormats.push_back(without_object(Block.charFormat()));
    Out.Places.push_back(place_of(Block));
    const QTextTable* Table = QTextCursor(Block).currentTable();
    Out.Lists.push_back(Block.textList() ? without_object<QTextFormat>(Block.textList()->format()) : QTextFormat());
    Out.Tables.push_back(Table ? without_object<QTextFormat>(Table->format()) : QTextFormat());
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      Out.Runs.push_back({It.fragment().text(), without_object(It.fragment().charFormat())});
  }
  return Out;
}

// A failed ASSERT leaves only this function, and the calling test goes on after it.
void expect_same(const QTextDocument& Read, const QTextDocument& Expected) {
  EXPECT_EQ(Read.toHtml(), Expected.toHtml());
  const Seen A = seen(Read);
  const Seen B = seen(Expected);
  EXPECT_EQ(A.Root, B.Root);
  EXPECT_EQ(A.Title, B.Title);
  EXPECT_EQ(A.Frames, B.Frames);
  // The five block vectors of one side are equally long, so this one check covers the indexing of
  // all of them in the loop.
  ASSERT_EQ(A.BlockFormats.size(), B.BlockFormats.size());
  for (std::size_t I = 0; I < A.BlockFormats.size(); ++I) {
    EXPECT_EQ(A.BlockFormats[I], B.BlockFormats[I]) << "block " << I;
    EXPECT_EQ(A.BlockCharFormats[I], B.BlockCharFormats[I]) << "block " << I;
    EXPECT_EQ(A.Places[I], B.Places[I]) << "block " << I;
    EXPECT_EQ(A.Lists[I], B.Lists[I]) << "block " << I;
    EXPECT_EQ(A.Tables[I], B.Tables[I]) << "block " << I;
  }
  ASSERT_EQ(A.Runs.size(), B.Runs.size());
  for (std::size_t I = 0; I < A.Runs.size(); ++I) {
    EXPECT_EQ(A.Runs[I].Text, B.Runs[I].Text) << I;
    EXPECT_EQ(A.Runs[I].Format, B.Runs[I].Format) << A.Runs[I].Text.toStdString();
  }
}

// A document read on a worker with the editor's settings and copied into the editor's document
// is the one the editor would have read itself and keyed, whatever the editor held before.
TEST(AnchorKeys, ADocumentReadOnAWorkerAndCopiedInIsTheOneReadInPlace) {
  QString Html = QStringLiteral(
      "<html><head><title>Grant &amp; plan</title></head><body bgcolor='#fff8e0' style='font-size:13pt'>"
      "<p align='center'><img src='file:///nowhere/logo.png' width='40' height='20'/> Cover</p>"
      "<h1 style='page-break-before:always'><a name='qz-sec-a'></a>First</h1>");
  // Each pass adds four named anchors: in front of a heading, around a zero-width space in a
  // paragraph that looks empty, in a list item and in a table cell.
  for (int I = 0; I < 30; ++I)
    Html += QStringLiteral("<h2><a name='qz-sec-%1'></a>Part <i>%1</i></h2><p style='margin-top:6pt'><a "
                           "name='qz-slot-%1-0'>\u200B</a></p><ul><li><a name='qz-slot-%1-1'>item</a></li></ul>"
                           "<table border='1' width='100%'><tr><td><a name='qz-toc-%1'>Row</a></td><td>%1</td></tr>"
                           "</table>")
                .arg(I);
  Html += QStringLiteral("<p><a href='https://example.org'>a link</a> and <span style='font-size:x-large'>big</span>"
                         "</p></body></html>");
  // The editor's own settings, none of them Qt's defaults.
  QTextDocument Editor;
  QFont Font(QStringLiteral("Serif"));
  Font.setPointSizeF(13.5);
  Editor.setDefaultFont(Font);
  Editor.setDefaultStyleSheet(QStringLiteral("p { margin-bottom: 9px } h2 { color: #336699 }"));
  Editor.setDocumentMargin(17);
  Editor.setIndentWidth(31);
  Editor.setUseDesignMetrics(true);
  // The former content has a coloured heading, an anchor and a table, so whatever is left of it
  // after the copy shows up as an extra run, block or frame.
  Editor.setHtml(QStringLiteral("<h3 style='color:red'><a name='old'></a>What it held</h3><table><tr><td>x</td></tr></table>"));
  // Taken before the worker starts. The lambda below uses these settings and does not touch
  // Editor, which belongs to this thread.
  const anchor_keys::ReadingSettings Settings = anchor_keys::reading_settings(Editor);

  QTextDocument Expected;
  Expected.setDefaultFont(Font);
  // The style sheet has to be in place before setHtml, because Qt applies it to HTML as it is read
  // and not to text already there.
  Expected.setDefaultStyleSheet(Editor.defaultStyleSheet());
  Expected.setDocumentMargin(17);
  Expected.setIndentWidth(31);
  Expected.setUseDesignMetrics(true);
  Expected.setHtml(Html);
  // One anchor in the opening heading and four in each of 30 passes: 1 + 4 * 30 = 121.
  ASSERT_EQ(key_named_anchors(Expected), 121);

  QThread* const Here = QThread::currentThread();
  // Written by the worker through the lambda's reference and read here only after wait has
  // returned, so the two threads do not use it at the same time.
  anchor_keys::HandedDocument Read;
  bool IsCleanedThere = false;
  std::unique_ptr<QThread> Worker(QThread::create([&] {
    // The callback runs inside read_keyed. At that moment the document must still belong to the
    // worker, and the worker must be a thread other than this one.
    Read = anchor_keys::read_keyed(Html, Settings, Here, [&](QTextDocument& Document) {
      IsCleanedThere = Document.thread() == QThread::currentThread() && QThread::currentThread() != Here;
    });
  }));
  Worker->start();
  ASSERT_TRUE(Worker->wait(60000));
  ASSERT_TRUE(Read);
  EXPECT_TRUE(IsCleanedThere);
  // A QObject can be moved away only by the thread it lives in, so the worker must have handed the
  // document over before it ended.
  EXPECT_EQ(Read->thread(), Here);
  EXPECT_FALSE(Read->isUndoRedoEnabled());
  // Compared once as read and once more after the copy, so a failure tells whether reading or
  // copying lost something.
  expect_same(*Read, Expected);

  anchor_keys::replace_content(Editor, *Read);
  expect_same(Editor, Expected);
  EXPECT_EQ(Editor.defaultStyleSheet(), Settings.DefaultStyleSheet);
}

// The editor lays its document out on its sheets by the root frame's margins: the copy put in
// keeps that page, and takes the rest of the root frame's format (a background) from the
// document read.
TEST(AnchorKeys, TheCopyPutInKeepsThePageItIsLaidOutOn) {
  QTextDocument Editor;
  Editor.setHtml(QStringLiteral("<p>What it held</p>"));
  // frameFormat returns a copy, so the margins take effect only with setFrameFormat below. The
  // four values differ, so a margin put on the wrong side would show.
  QTextFrameFormat Page = Editor.rootFrame()->frameFormat();
  Page.setTopMargin(141.7);
  Page.setBottomMargin(126.8);
  Page.setLeftMargin(119.8);
  Page.setRightMargin(94.5);
  Editor.rootFrame()->setFrameFormat(Page);
  // No thread to hand over to is named here, and the document is read and used on the same thread.
  const anchor_keys::HandedDocument Read = anchor_keys::read_keyed(
      QStringLiteral("<body bgcolor='#fff8e0'><h1><a name='qz-sec-a'></a>First</h1><p>Body</p></body>"),
      anchor_keys::reading_settings(Editor), nullptr);
  QTextFrameFormat Expected = Read->rootFrame()->frameFormat();
  ASSERT_EQ(Expected.background().color(), QColor(QStringLiteral("#fff8e0")));
  // If the document read had the editor's top margin already, the checks below could not tell
  // which of the two it came from.
  ASSERT_NE(Expected.topMargin(), Page.topMargin());
  // What must come out is the format as read, background included, with just the four margins
  // exchanged for the editor's.
  Expected.setTopMargin(Page.topMargin());
  Expected.setBottomMargin(Page.bottomMargin());
  Expected.setLeftMargin(Page.leftMargin());
  Expected.setRightMargin(Page.rightMargin());

  anchor_keys::replace_content(Editor, *Read);
  const QTextFrameFormat Root = Editor.rootFrame()->frameFormat();
  EXPECT_EQ(Root.topMargin(), Page.topMargin());
  EXPECT_EQ(Root.bottomMargin(), Page.bottomMargin());
  EXPECT_EQ(Root.leftMargin(), Page.leftMargin());
  EXPECT_EQ(Root.rightMargin(), Page.rightMargin());
  EXPECT_EQ(Root.background().color(), QColor(QStringLiteral("#fff8e0")));
  EXPECT_TRUE(Root == Expected) << "and nothing else of the root frame's format is Into's";
  EXPECT_EQ(Editor.toPlainText(), Read->toPlainText());
}

// The copy put in is laid out from its start as it is asked for, not whole as it goes in. A change
// made before that layout has reached the end (as an opening's tidy makes on the first pages)
// leaves every block where a layout of the whole text puts it.
TEST(AnchorKeys, TheCopyPutInIsLaidOutAsAWholeTextWhateverChangesBeforeItsLayoutEnds) {
  QString Html;
  for (int I = 0; I < 600; ++I)
    Html += QStringLiteral("<p>Paragraph %1 of the plan, with words enough to wrap onto a second line of the "
                           "page it is laid out on.</p>")
                .arg(I);
  struct Case {
    const char* Change;
    std::function<void(QTextCursor&)> Make;
  };
  const Case Cases[] = {
      {"a larger type on a block",
       [](QTextCursor& Cursor) {
         // Larger type makes this block taller, which moves the blocks below it.
         Cursor.select(QTextCursor::BlockUnderCursor);
         QTextCharFormat Larger;
         Larger.setFontPointSize(26);
         Cursor.mergeCharFormat(Larger);
       }},
      {"three blocks taken away",
       [](QTextCursor& Cursor) {
         // From the start of block 20 the selection reaches the start of block 23, so blocks 20,
         // 21 and 22 go as a whole.
         Cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 3);
         Cursor.removeSelectedText();
       }},
      {"words typed", [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("Words typed in. ")); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Change);
    QTextDocument Editor;
    Editor.setPageSize(QSizeF(480, 700));
    Editor.setHtml(QStringLiteral("<p>What it held</p>"));
    // Asking for the size brings the layout of the old text to its end, so the copy goes into a
    // document that has been laid out once.
    Editor.documentLayout()->documentSize();
    const anchor_keys::HandedDocument Read =
        anchor_keys::read_keyed(Html, anchor_keys::reading_settings(Editor), nullptr);
    anchor_keys::replace_content(Editor, *Read);
    // A block that the layout has not reached has no lines, so 0 on the last block shows that work
    // is still outstanding.
    EXPECT_EQ(Editor.lastBlock().layout()->lineCount(), 0) << "the copy was laid out whole as it went in";
    // The first pages read, as the tidy measures them, then the change on them.
    Editor.documentLayout()->blockBoundingRect(Editor.findBlockByNumber(40));
    // Block 20 lies before block 40, so the change falls on text already laid out while the blocks
    // further down still wait.
    QTextCursor Cursor(Editor.findBlockByNumber(20));
    C.Make(Cursor);

    // The clone takes the text after the change and gets a layout of its own, made in one go, as
    // the measure for the other.
    const std::unique_ptr<QTextDocument> Whole(Editor.clone());
    // Both documents must wrap at the same width for their rectangles to be comparable.
    Whole->setPageSize(Editor.pageSize());
    EXPECT_EQ(Editor.documentLayout()->documentSize(), Whole->documentLayout()->documentSize());
    // One wrong height shifts the blocks after it too, so the misplaced blocks are counted and
    // reported as a single failure.
    int Misplaced = 0;
    for (QTextBlock Block = Editor.firstBlock(), Same = Whole->firstBlock(); Block.isValid() && Same.isValid();
         Block = Block.next(), Same = Same.next()) {
      if (Editor.documentLayout()->blockBoundingRect(Block) != Whole->documentLayout()->blockBoundingRect(Same))
        ++Misplaced;
    }
    EXPECT_EQ(Misplaced, 0);
  }
}

// Empty HTML has to clear the title "Old" as well as the text; expect_same compares both with a
// fresh empty document.
TEST(AnchorKeys, AnEmptyDocumentReplacesWhatWasThere) {
  QTextDocument Editor;
  Editor.setHtml(QStringLiteral("<html><head><title>Old</title></head><body><h1>Old text</h1></body></html>"));
  const anchor_keys::HandedDocument Read =
      anchor_keys::read_keyed(QString(), anchor_keys::reading_settings(Editor), nullptr);
  anchor_keys::replace_content(Editor, *Read);
  const auto Expected = test::html_document(QString());
  expect_same(Editor, *Expected);
  EXPECT_TRUE(Editor.toPlainText().isEmpty());
}

}  // namespace
}  // namespace qz
