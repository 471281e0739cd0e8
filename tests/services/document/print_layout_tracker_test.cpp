#include "services/document/print_layout_tracker.h"

#include "core/qt_connect.h"
#include "services/document/clone.h"
#include "services/visuals/document_visuals.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

namespace qz::print_layout {
namespace {

constexpr double PAGE_HEIGHT = 300.0;
constexpr int SECTIONS = 14;

void write_heading(QTextCursor& Cursor, const QString& Text) {
  QTextBlockFormat Heading;
  Heading.setHeadingLevel(1);
  Cursor.insertBlock(Heading);
  QTextCharFormat Large;
  Large.setFontPointSize(16);
  Cursor.insertText(Text, Large);
}

void write_paragraph(QTextCursor& Cursor, int Lines) {
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  for (int Line = 0; Line < Lines; ++Line) Cursor.insertText(QStringLiteral("Words of the section fill this line. "));
}

// Sections of different lengths on small pages, so that several headings end a page: each a
// heading, paragraphs, and now and then a one-row banner table or a lone picture.
void write_sections(QTextDocument& Document) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QImage Image(40, 60, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Title"));
  for (int Section = 0; Section < SECTIONS; ++Section) {
    if (Section % 4 == 2) {
      Cursor.insertBlock();
      Cursor.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Banner"));
      Cursor.movePosition(QTextCursor::End);
    }
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (Section % 5 == 3) {
      Cursor.insertBlock();
      QTextImageFormat Picture;
      Picture.setName(QStringLiteral("chart.png"));
      Picture.setWidth(120);
      Picture.setHeight(180);
      Cursor.insertImage(Picture);
    }
  }
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
}

// Every block's break policy and mark and every run's picture scale, with the page count.
QStringList layout_state(QTextDocument& Document) {
  QStringList State{QString::number(Document.pageCount())};
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    QString Line = QStringLiteral("%1 %2 %3").arg(Block.text().left(12)).arg(int(Format.pageBreakPolicy()))
                       .arg(Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY));
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Line += QStringLiteral(" scale %1").arg(
            Fragment.charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY));
    }
    State << Line;
  }
  return State;
}

int marks_in(const QTextDocument& Document) {
  int Marks = 0;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) ++Marks;
  return Marks;
}

// The block of the Nth heading.
QTextBlock heading(const QTextDocument& Document, int N) {
  return Document.find(QStringLiteral("Section %1").arg(N)).block();
}

TEST(PageRuleTracker, APassFromTheChangeLeavesWhatAPassOverTheWholeDocumentLeaves) {
  struct Case {
    const char* Name;
    std::function<void(QTextDocument&)> Edit;
    // A pass after it changes nothing in front of the edit.
    bool IsAtEnd;
  };
  const Case Cases[] = {
      {"a section added at the end",
       [](QTextDocument& Document) {
         QTextCursor Cursor(&Document);
         Cursor.movePosition(QTextCursor::End);
         write_heading(Cursor, QStringLiteral("Annex"));
         write_paragraph(Cursor, 30);
       },
       true},
      {"a line typed in the middle",
       [](QTextDocument& Document) {
         QTextCursor Cursor(heading(Document, 4).next());
         Cursor.insertText(QStringLiteral("More words, enough for a line of their own, and more and more. "));
       },
       false},
      {"a paragraph removed in front of a heading",
       [](QTextDocument& Document) {
         QTextCursor Cursor(heading(Document, 6).previous());
         Cursor.select(QTextCursor::BlockUnderCursor);
         Cursor.removeSelectedText();
       },
       false},
      {"a heading made body text",
       [](QTextDocument& Document) {
         QTextCursor Cursor(heading(Document, 3));
         QTextBlockFormat Body = Cursor.blockFormat();
         Body.setHeadingLevel(0);
         Cursor.setBlockFormat(Body);
       },
       false},
      {"pages made shorter",
       [](QTextDocument& Document) { Document.setPageSize(QSizeF(400, PAGE_HEIGHT - 37)); }, false},
      {"a larger default font",
       [](QTextDocument& Document) { Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11)); }, false},
  };
  for (const Case& C : Cases) {
    QTextDocument Document;
    write_sections(Document);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    ASSERT_GE(marks_in(Document), 2) << "the sections end pages with a heading";
    const int End = Document.characterCount() - 1;
    C.Edit(Document);

    // What the pass over the whole document leaves, on a copy.
    const std::unique_ptr<QTextDocument> Whole(document_clone::clone_document(Document));
    Whole->setDocumentMargin(Document.documentMargin());
    Whole->setDefaultFont(Document.defaultFont());
    Whole->setPageSize(Document.pageSize());
    lay_out_pages(*Whole);

    int FirstChanged = INT_MAX;
    qz::connect(&Document, &QTextDocument::contentsChange, &Document,
                [&FirstChanged](int From, int, int) { FirstChanged = std::min(FirstChanged, From); });
    Tracker.lay_out_pages(Document);
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << C.Name;
    if (C.IsAtEnd) {
      EXPECT_GE(FirstChanged, End) << C.Name;
    }
    EXPECT_EQ(Tracker.pending_from(Document), INT_MAX) << C.Name;
  }
}

TEST(PageRuleTracker, APassOnAnUnchangedDocumentSetsNoFormat) {
  QTextDocument Document;
  write_sections(Document);
  PageRuleTracker Tracker;
  Tracker.lay_out_pages(Document);
  ASSERT_GE(marks_in(Document), 2);
  int Changes = 0;
  qz::connect(&Document, &QTextDocument::contentsChange, &Document, [&Changes](int, int, int) { ++Changes; });
  const QStringList Before = layout_state(Document);
  Tracker.lay_out_pages(Document);
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(layout_state(Document), Before);
  // Another document is looked at as a whole.
  QTextDocument Other;
  write_sections(Other);
  EXPECT_EQ(Tracker.pending_from(Other), 0);
}

}  // namespace
}  // namespace qz::print_layout
