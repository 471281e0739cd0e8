#include "services/document/print_layout.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <functional>

namespace qz::print_layout {
namespace {

constexpr double PAGE_HEIGHT = 300.0;

int page_of(QTextDocument& Document, int Position) {
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const QTextBlock Block = Document.findBlock(Position);
  return int(std::floor(Layout->blockBoundingRect(Block).top() / PAGE_HEIGHT));
}

// The heading Insert writes , then a paragraph of body text. Returns the
// positions of the heading and of the body.
std::pair<int, int> write_section(QTextDocument& Document, const std::function<void(QTextCursor&)>& Insert) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
  QTextCursor Cursor(&Document);
  // A plain first line, in front of which push_down adds more.
  QTextCharFormat Small;
  Small.setFontPointSize(3);
  Cursor.insertText(QStringLiteral("Filler"), Small);
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  Insert(Cursor);
  const int Heading = Cursor.position();
  Cursor.movePosition(QTextCursor::End);
  Cursor.insertBlock();
  const int Body = Cursor.position();
  Cursor.insertText(QStringLiteral("The text of the section, which belongs with its heading."));
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  return {Heading, Body};
}

// One small line in front of everything: the section moves down a little.
void push_down(QTextDocument& Document, std::pair<int, int>& At) {
  QTextCursor Cursor(&Document);
  QTextCharFormat Small;
  Small.setFontPointSize(3);
  Cursor.insertText(QStringLiteral("Filler"), Small);
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  At.first += 7;
  At.second += 7;
}

TEST(KeepWithNext, AHeadingEndingAPageMovesToItsTextAndIsNeverStored) {
  const std::pair<const char*, std::function<void(QTextCursor&)>> Cases[] = {
      {"heading level",
       [](QTextCursor& Cursor) {
         QTextBlockFormat Format;
         Format.setHeadingLevel(1);
         Cursor.setBlockFormat(Format);
         Cursor.insertText(QStringLiteral("Executive Summary"));
       }},
      {"bold line",
       [](QTextCursor& Cursor) {
         QTextCharFormat Bold;
         Bold.setFontWeight(QFont::Bold);
         Cursor.insertText(QStringLiteral("At a glance"), Bold);
       }},
  };
  for (const auto& [Name, Insert] : Cases) {
    QTextDocument Document;
    // Pushed down until the heading is the last thing on the first page, its text on the second.
    std::pair<int, int> At = write_section(Document, Insert);
    int Fillers = 0;
    while (Fillers++ < 400 && !(page_of(Document, At.first) == 0 && page_of(Document, At.second) == 1))
      push_down(Document, At);
    ASSERT_LT(Fillers, 400) << Name;
    const int Before = Document.pageCount();

    EXPECT_EQ(keep_headings_with_next(Document), 1) << Name;
    EXPECT_EQ(page_of(Document, At.first), 1) << Name;
    EXPECT_EQ(page_of(Document, At.second), 1) << Name;
    EXPECT_EQ(Document.pageCount(), Before) << Name;
    // A second pass finds the same break, not a second one.
    EXPECT_EQ(keep_headings_with_next(Document), 1) << Name;
    EXPECT_TRUE(Document.toHtml().contains(QStringLiteral("page-break-before:always"))) << Name;

    EXPECT_EQ(clear_computed_layout(Document), 1) << Name;
    EXPECT_FALSE(Document.toHtml().contains(QStringLiteral("page-break"))) << Name;
    EXPECT_EQ(page_of(Document, At.first), 0) << Name;
  }
}

TEST(KeepWithNext, LeavesAHeadingThatOpensItsPageOrIsFollowedByItsTextAlone) {
  QTextDocument Document;
  const auto Heading = [](QTextCursor& Cursor) {
    QTextBlockFormat Format;
    Format.setHeadingLevel(2);
    Cursor.setBlockFormat(Format);
    Cursor.insertText(QStringLiteral("Budget"));
  };
  // With its text on the same page.
  std::pair<int, int> At = write_section(Document, Heading);
  push_down(Document, At);
  EXPECT_EQ(keep_headings_with_next(Document), 0);
  // At the top of a page after the writer's own break: the break stays the writer's.
  QTextCursor Cursor(Document.findBlock(At.first));
  QTextBlockFormat Format = Cursor.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Cursor.setBlockFormat(Format);
  EXPECT_EQ(keep_headings_with_next(Document), 0);
  EXPECT_EQ(clear_computed_layout(Document), 0);
  EXPECT_TRUE(page_break_before(Document.findBlock(At.first).blockFormat()));
  EXPECT_EQ(page_of(Document, At.second), 1);
}

}  // namespace
}  // namespace qz::print_layout
