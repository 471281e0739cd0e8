#include "services/document/print_layout.h"
#include "services/document/print_layout_tracker.h"

#include "services/visuals/document_visuals.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>

#include <string>
#include <vector>

#include <cmath>
#include <functional>

namespace qz::print_layout {
namespace {

constexpr double PAGE_HEIGHT = 300.0;

// The page of the block's first line: a line pushed to the next page stands below the block's
// own top.
int page_of(QTextDocument& Document, int Position) {
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const QTextBlock Block = Document.findBlock(Position);
  return int(std::floor((Layout->blockBoundingRect(Block).top() + Block.layout()->lineAt(0).y()) / PAGE_HEIGHT));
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

    EXPECT_EQ(lay_out_pages(Document), 1) << Name;
    EXPECT_EQ(page_of(Document, At.first), 1) << Name;
    EXPECT_EQ(page_of(Document, At.second), 1) << Name;
    EXPECT_EQ(Document.pageCount(), Before) << Name;
    // A second pass finds the same break, not a second one.
    EXPECT_EQ(lay_out_pages(Document), 1) << Name;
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
  EXPECT_EQ(lay_out_pages(Document), 0);
  // At the top of a page after the writer's own break: the break stays the writer's.
  QTextCursor Cursor(Document.findBlock(At.first));
  QTextBlockFormat Format = Cursor.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Cursor.setBlockFormat(Format);
  EXPECT_EQ(lay_out_pages(Document), 0);
  EXPECT_EQ(clear_computed_layout(Document), 0);
  EXPECT_TRUE(page_break_before(Document.findBlock(At.first).blockFormat()));
  EXPECT_EQ(page_of(Document, At.second), 1);
}

// Lines of text, then a picture of PictureHeight in a paragraph of its own, on pages of
// PAGE_HEIGHT. Returns the picture's position.
int write_text_then_picture(QTextDocument& Document, int Lines, double PictureHeight, bool IsBreakBefore = false) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
  QImage Image(40, 60, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
  QTextCursor Cursor(&Document);
  for (int Line = 0; Line < Lines; ++Line) {
    if (Line > 0) Cursor.insertBlock();
    Cursor.insertText(QStringLiteral("A line of the section's text."));
  }
  QTextBlockFormat Paragraph;
  if (IsBreakBefore) Paragraph.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Cursor.insertBlock(Paragraph);
  const int At = Cursor.position();
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(PictureHeight * 2 / 3);
  Picture.setHeight(PictureHeight);
  Cursor.insertImage(Picture);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  return At;
}

double picture_scale(const QTextDocument& Document, int Position) {
  QTextCursor Cursor(const_cast<QTextDocument*>(&Document));
  Cursor.setPosition(Position + 1);
  return Cursor.charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY);
}

TEST(KeepPictureOnItsPage, APictureThatWouldLeaveMostOfItsPageEmptyIsShownSmaller) {
  struct Case {
    const char* Name;
    int Lines;             // of text above the picture, about 19 px each
    double PictureHeight;  // on pages of 300 px
    bool IsBreakBefore;
    bool IsShrunk;
  };
  const Case Cases[] = {
      {"most of the page would stay empty", 2, 280, false, true},
      {"it fits", 2, 200, false, false},
      {"less than half the page would stay empty", 9, 200, false, false},
      {"it would have to shrink below the least scale", 7, 290, false, false},
      {"on a page of its own by the writer's break", 2, 280, true, false},
  };
  for (const Case& C : Cases) {
    QTextDocument Document;
    const int At = write_text_then_picture(Document, C.Lines, C.PictureHeight, C.IsBreakBefore);
    const int Before = Document.pageCount();
    const int Changes = lay_out_pages(Document);
    EXPECT_EQ(Changes, C.IsShrunk ? 1 : 0) << C.Name;
    const double Scale = picture_scale(Document, At);
    if (C.IsShrunk) {
      EXPECT_GE(Scale, MIN_PICTURE_SCALE) << C.Name;
      EXPECT_LT(Scale, 1.0) << C.Name;
      EXPECT_EQ(Document.pageCount(), Before - 1) << C.Name;
      EXPECT_EQ(page_of(Document, At), 0) << C.Name;
    } else {
      EXPECT_EQ(Scale, 0.0) << C.Name;
      EXPECT_EQ(Document.pageCount(), Before) << C.Name;
    }
    // The picture's own size is what the text keeps.
    const QString Html = Document.toHtml();
    EXPECT_TRUE(Html.contains(QStringLiteral("height=\"%1\"").arg(C.PictureHeight))) << C.Name;
    EXPECT_EQ(clear_computed_layout(Document), C.IsShrunk ? 1 : 0) << C.Name;
    EXPECT_EQ(Document.pageCount(), Before) << C.Name;
  }
}

// The layout sets the root frame's top and bottom margins at the nearest whole pixel: the room a
// picture is sized to runs to the page's height less its bottom margin so rounded. Under a margin
// with a fraction below a half the room is a little larger than the margin leaves, under one of a
// half or more a little smaller. Sized to the margin as given, a picture would be a hair smaller
// than the room under the first, and under the second a hair taller than the size that fits,
// which a paragraph standing at a fraction of a pixel sends on to the next page whole.
TEST(KeepPictureOnItsPage, APictureIsSizedToTheRoomUnderTheMarginsAsTheLayoutSetsThem) {
  struct Case {
    double Top;
    double Bottom;
  };
  const Case Cases[] = {{20.4, 17.7}, {20.4, 18.4}, {20.6, 18.5}, {19.5, 17.2}};
  for (const Case& C : Cases) {
    const std::string Name = "margins " + std::to_string(C.Top) + " and " + std::to_string(C.Bottom);
    QTextDocument Document;
    const int At = write_text_then_picture(Document, 2, 250);
    QTextFrameFormat Root = Document.rootFrame()->frameFormat();
    Root.setTopMargin(C.Top);
    Root.setBottomMargin(C.Bottom);
    Document.rootFrame()->setFrameFormat(Root);
    Document.pageCount();
    const QTextBlock Picture = Document.findBlock(At);
    const double OwnHeight = Picture.layout()->lineAt(0).height();
    const double Stayed = Document.documentLayout()->blockBoundingRect(Picture).top();
    ASSERT_EQ(page_of(Document, At), 1) << Name << ": at its own size it does not fit";
    EXPECT_EQ(lay_out_pages(Document), 1) << Name;
    const double Room = PAGE_HEIGHT - std::round(C.Bottom) - Stayed;
    // A hair under the exact fit: the layout rounds line heights up to whole pixels.
    EXPECT_DOUBLE_EQ(picture_scale(Document, At), (Room - 1) / OwnHeight) << Name;
    EXPECT_EQ(page_of(Document, At), 0) << Name;
  }
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

struct LineSpan {
  int FirstPage = 0;
  int LastPage = 0;
};

// The pages of the first and the last line of every row of Table.
std::vector<LineSpan> row_pages(QTextDocument& Document, QTextTable& Table) {
  std::vector<LineSpan> Rows;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    LineSpan Span{1 << 20, -1};
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextBlock Block = Table.cellAt(Row, Column).firstCursorPosition().block();
      const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
      for (int Line = 0; Line < Block.layout()->lineCount(); ++Line) {
        const int Page = int(std::floor((Top + Block.layout()->lineAt(Line).y()) / PAGE_HEIGHT));
        Span.FirstPage = std::min(Span.FirstPage, Page);
        Span.LastPage = std::max(Span.LastPage, Page);
      }
    }
    Rows.push_back(Span);
  }
  return Rows;
}

// The page the table tests lay out on: no document margin, 12 pt text, pages 400 px wide and
// PAGE_HEIGHT high.
void set_on_test_page(QTextDocument& Document) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
}

// What stands right in front of the table: its bold title, an empty line, or another table.
enum class InFront { Title, EmptyLine, Table };

// Filler lines, a bold title line (or what InFront says) and a table of Rows rows under a bold
// header row; every body row has a cell of two lines. Returns the title's position (the last
// filler's without a title) and the table.
std::pair<int, QTextTable*> write_titled_table(QTextDocument& Document, int Fillers, int Rows,
                                               InFront Before = InFront::Title) {
  set_on_test_page(Document);
  QTextCursor Cursor(&Document);
  QTextCharFormat Small;
  Small.setFontPointSize(4);
  for (int Line = 0; Line < Fillers; ++Line) {
    Cursor.insertText(QStringLiteral("Filler"), Small);
    Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  QTextTableFormat Format;
  Format.setCellPadding(4);
  Format.setBorder(1);
  const int Title = Cursor.position();
  if (Before == InFront::Title) {
    Cursor.insertText(QStringLiteral("Indicator framework"), Bold);
  } else {
    Cursor.insertText(QStringLiteral("Filler"), Small);
  }
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  if (Before == InFront::EmptyLine) Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  if (Before == InFront::Table) {
    QTextTable* Other = Cursor.insertTable(2, 2, Format);
    Other->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Staff"));
    Cursor.movePosition(QTextCursor::End);
  }
  QTextTable* Table = Cursor.insertTable(Rows + 1, 2, Format);
  Table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Indicator"), Bold);
  Table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Means of verification"), Bold);
  for (int Row = 1; Row <= Rows; ++Row) {
    Table->cellAt(Row, 0).firstCursorPosition().insertText(QStringLiteral("[Output %1]").arg(Row), QTextCharFormat());
    Table->cellAt(Row, 1).firstCursorPosition().insertText(
        QStringLiteral("Attendance registers kept by every centre, row %1").arg(Row), QTextCharFormat());
  }
  Cursor.movePosition(QTextCursor::End);
  Cursor.insertText(QStringLiteral("The text after the table."));
  return {Title, Table};
}

// However far the text in front pushes it down the page, a table that fits on a page is printed
// whole, with its title, on one page, and a longer one keeps its title, its header row and its
// first row together, never splits a row between pages and repeats its header row on every page.
// None of it is stored.
TEST(KeepTablesTogether, ATableNeverEndsAPageWithItsTitleItsHeaderOrHalfARow) {
  for (const int Rows : {3, 12}) {
    int Crossings = 0;
    for (int Fillers = 0; Fillers < 60; ++Fillers) {
      QTextDocument Document;
      const auto [Title, Table] = write_titled_table(Document, Fillers, Rows);
      lay_out_pages(Document);
      const std::string Label = std::to_string(Rows) + " rows after " + std::to_string(Fillers) + " lines";
      const std::vector<LineSpan> Spans = row_pages(Document, *Table);
      EXPECT_EQ(page_of(Document, Title), Spans[0].FirstPage) << Label << ": the title stays with the table";
      EXPECT_EQ(Spans[0].LastPage, Spans[1].FirstPage) << Label << ": the header row stays with the first row";
      if (Rows == 3) {
        EXPECT_EQ(Spans.front().FirstPage, Spans.back().LastPage) << Label << ": the whole table on one page";
      }
      if (Rows == 3) {
        for (std::size_t Row = 0; Row < Spans.size(); ++Row)
          EXPECT_EQ(Spans[Row].FirstPage, Spans[Row].LastPage) << Label << ": row " << Row << " split";
      }
      EXPECT_EQ(Spans[0].FirstPage, Spans[1].LastPage) << Label << ": the first row split";
      if (Spans.back().LastPage > Spans.front().FirstPage) {
        ++Crossings;
        EXPECT_EQ(Table->format().headerRowCount(), 1) << Label << ": the header row repeats";
      }
      // Stored without any of it, and laid out again as the writer left it.
      EXPECT_TRUE(has_computed_layout(Document)) << Label;
      clear_computed_layout(Document);
      EXPECT_FALSE(has_computed_layout(Document)) << Label;
      EXPECT_EQ(Table->format().headerRowCount(), 0) << Label;
      EXPECT_FALSE(Document.toHtml().contains(QStringLiteral("<thead"))) << Label;
      EXPECT_FALSE(Document.toHtml().contains(QStringLiteral("page-break"))) << Label;
    }
    if (Rows == 12) {
      EXPECT_GT(Crossings, 0) << "the long table crosses a page";
    }
  }
}

// A table after an empty line, or right after another table, stands behind a line that takes no
// room of its own: the layout follows no break after it. A table that fits on a page is still
// printed whole on one page, and nothing of it is stored.
TEST(KeepTablesTogether, ATableAfterAnEmptyLineOrAnotherTableIsPrintedWholeToo) {
  for (const InFront Before : {InFront::EmptyLine, InFront::Table}) {
    int Moved = 0;
    for (int Fillers = 0; Fillers < 60; ++Fillers) {
      QTextDocument Document;
      const auto [Last, Table] = write_titled_table(Document, Fillers, 3, Before);
      const std::string Label = std::string(Before == InFront::Table ? "after a table" : "after an empty line") +
                                " and " + std::to_string(Fillers) + " lines";
      ASSERT_EQ(Document.findBlock(Table->firstPosition() - 1).length(), 1) << Label << ": an empty line in front";
      const int Page = row_pages(Document, *Table).front().FirstPage;
      lay_out_pages(Document);
      const std::vector<LineSpan> Spans = row_pages(Document, *Table);
      EXPECT_EQ(Spans.front().FirstPage, Spans.back().LastPage) << Label << ": the whole table on one page";
      Moved += Spans.front().FirstPage > Page ? 1 : 0;
      clear_computed_layout(Document);
      EXPECT_FALSE(has_computed_layout(Document)) << Label;
      EXPECT_FALSE(Document.toHtml().contains(QStringLiteral("page-break"))) << Label;
    }
    EXPECT_GT(Moved, 0) << "the table is sent on to the next page";
  }
}

// A table right behind the table that opens the document, nothing printed in front of that one,
// is printed whole on one page too, however far the rows in front push it down the page.
TEST(KeepTablesTogether, ATableBehindTheTableThatOpensTheDocumentIsPrintedWholeToo) {
  int Moved = 0;
  for (int Rows = 1; Rows < 30; ++Rows) {
    QTextDocument Document;
    set_on_test_page(Document);
    QTextCursor Cursor(&Document);
    QTextTableFormat Format;
    Format.setCellPadding(4);
    Format.setBorder(1);
    QTextTable* Opening = Cursor.insertTable(Rows, 2, Format);
    for (int Row = 0; Row < Rows; ++Row)
      Opening->cellAt(Row, 0).firstCursorPosition().insertText(QStringLiteral("Staff %1").arg(Row + 1));
    Cursor.movePosition(QTextCursor::End);
    QTextTable* Table = Cursor.insertTable(3, 2, Format);
    for (int Row = 0; Row < 3; ++Row)
      Table->cellAt(Row, 1).firstCursorPosition().insertText(
          QStringLiteral("Attendance registers kept by every centre, row %1").arg(Row + 1));
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(QStringLiteral("The text after the table."));
    const std::string Label = "behind an opening table of " + std::to_string(Rows) + " rows";
    const int Page = row_pages(Document, *Table).front().FirstPage;
    lay_out_pages(Document);
    const std::vector<LineSpan> Spans = row_pages(Document, *Table);
    EXPECT_EQ(Spans.front().FirstPage, Spans.back().LastPage) << Label << ": the whole table on one page";
    Moved += Spans.front().FirstPage > Page ? 1 : 0;
  }
  EXPECT_GT(Moved, 0) << "the table is sent on to the next page";
}

// A bold first row over plain rows is a header row; a table of the writer's keeps its own header
// rows, and one whose first row is not a bold header over plain rows gets none.
TEST(KeepTablesTogether, OnlyABoldFirstRowOverPlainRowsIsAHeaderRow) {
  for (const int Case : {0, 1, 2, 3}) {
    QTextDocument Document;
    auto [Title, Table] = write_titled_table(Document, 0, 3);
    if (Case == 0) {
      QTextTableFormat Own = Table->format();
      Own.setHeaderRowCount(2);
      Table->setFormat(Own);
    } else if (Case != 3) {
      // The header row in plain text (1), or every row in bold (2).
      QTextCursor Cells(Document.findBlock(Table->cellAt(Case == 1 ? 0 : 1, 0).firstPosition()));
      Cells.setPosition(Table->cellAt(Case == 1 ? 0 : Table->rows() - 1, 1).lastPosition(), QTextCursor::KeepAnchor);
      QTextCharFormat Weight;
      Weight.setFontWeight(Case == 1 ? QFont::Normal : QFont::Bold);
      Cells.mergeCharFormat(Weight);
    }
    lay_out_pages(Document);
    EXPECT_EQ(Table->format().headerRowCount(), Case == 0 ? 2 : Case == 3 ? 1 : 0) << Case;
    clear_computed_layout(Document);
    EXPECT_EQ(Table->format().headerRowCount(), Case == 0 ? 2 : 0) << Case;
  }
}

// Small lines added behind Fillers one at a time, which push everything behind them down, until
// is_placed: how many it took, 400 at most.
int push_down_until(const QTextBlock& Fillers, const QTextCharFormat& Small, const std::function<bool()>& is_placed) {
  int Added = 0;
  while (Added++ < 400 && !is_placed()) {
    QTextCursor More(Fillers);
    More.movePosition(QTextCursor::EndOfBlock);
    More.insertBlock(QTextBlockFormat(), Small);
    More.insertText(QStringLiteral("Filler"), Small);
  }
  return Added;
}

// A heading under the last lines of a paragraph that started on an earlier page does not open
// its page: ending it, with its text on the next, it goes there with that text, as a heading
// under any other line does. So it does behind a writer's break, where the stretches between
// such breaks are decided side by side.
TEST(KeepWithNext, AHeadingUnderTheLastLinesOfAParagraphFromTheLastPageGoesWithItsText) {
  for (const bool IsBrokenInFront : {false, true}) {
    const std::string Label = IsBrokenInFront ? "behind a writer's break" : "in one stretch";
    QTextDocument Document;
    Document.setDocumentMargin(0);
    Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QTextCursor Cursor(&Document);
    QTextCharFormat Small;
    Small.setFontPointSize(3);
    if (IsBrokenInFront) {
      Cursor.insertText(QStringLiteral("Title"));
      QTextBlockFormat Broken;
      Broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      Cursor.insertBlock(Broken);
    }
    // The small lines added here push everything behind them down.
    const QTextBlock Fillers = Cursor.block();
    Cursor.insertText(QStringLiteral("Filler"), Small);
    Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    const QTextBlock Paragraph = Cursor.block();
    for (int Line = 0; Line < 20; ++Line) Cursor.insertText(QStringLiteral("A line of the paragraph in front of the heading. "));
    QTextBlockFormat Level;
    Level.setHeadingLevel(2);
    Cursor.insertBlock(Level);
    Cursor.insertText(QStringLiteral("Budget"));
    Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    Cursor.insertText(QStringLiteral("The text of the section, which belongs with its heading."));
    const QTextBlock Text = Cursor.block();
    Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
    QAbstractTextDocumentLayout* Layout = Document.documentLayout();
    const auto box_page = [&](const QTextBlock& Block) {
      return int(std::floor(Layout->blockBoundingRect(Block).top() / PAGE_HEIGHT));
    };
    const auto last_line_page = [&](const QTextBlock& Block) {
      const QTextLayout* Lines = Block.layout();
      return int(std::floor((Layout->blockBoundingRect(Block).top() + Lines->lineAt(Lines->lineCount() - 1).y()) /
                            PAGE_HEIGHT));
    };
    // Pushed down until the paragraph starts on one page and ends on the next, where the heading
    // under it is the last thing and its text starts the page after.
    const int Front = IsBrokenInFront ? 1 : 0;
    const auto is_placed = [&] {
      const QTextBlock Title = Document.findBlock(Text.position()).previous();
      return box_page(Paragraph) == Front && last_line_page(Paragraph) == Front + 1 && box_page(Title) == Front + 1 &&
             page_of(Document, Title.position()) == Front + 1 && page_of(Document, Text.position()) == Front + 2;
    };
    ASSERT_LT(push_down_until(Fillers, Small, is_placed), 400) << Label;
    ASSERT_EQ(Document.findBlock(Text.position()).previous().text(), QStringLiteral("Budget")) << Label;

    EXPECT_EQ(lay_out_pages(Document), 1) << Label;
    const int Now = Document.findBlock(Text.position()).previous().position();
    EXPECT_EQ(page_of(Document, Now), Front + 2) << Label;
    EXPECT_EQ(page_of(Document, Text.position()), Front + 2) << Label;
  }
}


// A heading behind the empty line under a table that starts on one page and ends on the next does
// not open that page: ending it, with its text on the page after, it goes there with that text,
// in a pass over the whole text and in the editor's pass after the edit that pushed it there.
TEST(KeepWithNext, AHeadingBehindTheEmptyLineUnderATableFromTheLastPageGoesWithItsText) {
  for (const bool IsAfterAnEdit : {false, true}) {
    const std::string Label = IsAfterAnEdit ? "after an edit" : "in a whole pass";
    QTextDocument Document;
    Document.setDocumentMargin(0);
    Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QTextCursor Cursor(&Document);
    QTextCharFormat Small;
    Small.setFontPointSize(3);
    // The small lines added here push everything behind them down.
    const QTextBlock Fillers = Cursor.block();
    Cursor.insertText(QStringLiteral("Filler"), Small);
    Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextTableFormat Grid;
    Grid.setBorder(1);
    QTextTable* Table = Cursor.insertTable(16, 2, Grid);
    for (int Row = 0; Row < Table->rows(); ++Row) {
      Table->cellAt(Row, 0).firstCursorPosition().insertText(QStringLiteral("Task %1").arg(Row));
      Table->cellAt(Row, 1).firstCursorPosition().insertText(QStringLiteral("Month %1").arg(Row));
    }
    // The empty line the table ends on, then the heading and its text.
    Cursor = Table->lastCursorPosition();
    Cursor.movePosition(QTextCursor::NextBlock);
    QTextBlockFormat Level;
    Level.setHeadingLevel(2);
    Cursor.insertBlock(Level);
    Cursor.insertText(QStringLiteral("Budget"));
    Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    Cursor.insertText(QStringLiteral("The text of the section, which belongs with its heading."));
    const QTextBlock Text = Cursor.block();
    Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
    QAbstractTextDocumentLayout* Layout = Document.documentLayout();
    const auto page_at = [](double Y) { return int(std::floor(Y / PAGE_HEIGHT)); };
    PageRuleTracker Rules;
    if (IsAfterAnEdit) Rules.lay_out_pages(Document);
    // Pushed down until the table starts on the first page and ends on the second, where the
    // heading behind its empty line is the last thing and its text starts the third.
    const auto is_placed = [&] {
      const QTextBlock Title = Document.findBlock(Text.position()).previous();
      const QTextBlock Empty = Title.previous();
      const QRectF Box = Layout->frameBoundingRect(Table);
      return page_at(Box.top()) == 0 && page_of(Document, Table->lastPosition()) == 1 && Empty.text().isEmpty() &&
             page_of(Document, Title.position()) == 1 && page_of(Document, Text.position()) == 2;
    };
    ASSERT_LT(push_down_until(Fillers, Small, is_placed), 400) << Label;
    ASSERT_EQ(Document.findBlock(Text.position()).previous().text(), QStringLiteral("Budget")) << Label;

    if (IsAfterAnEdit) {
      Rules.lay_out_pages(Document);
    } else {
      lay_out_pages(Document);
    }
    const int Now = Document.findBlock(Text.position()).previous().position();
    EXPECT_EQ(page_of(Document, Now), 2) << Label;
    EXPECT_EQ(page_of(Document, Text.position()), 2) << Label;
  }
}
}  // namespace
}  // namespace qz::print_layout
