#include "services/document/print_layout_tracker.h"

#include "core/qt_connect.h"
#include "models/proposal.h"
#include "support/fonts.h"
#include "support/proposal_shapes.h"
#include "support/page_faults.h"
#include "support/page_rule_input.h"
#include "support/page_rule_state.h"
#include "support/table_row_pages.h"
#include "support/test_paths.h"
#include "services/document/clone.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_page_rule_pass.h"
#include "services/document/stored_html.h"
#include "services/docx/document.h"
#include "services/export/docx_exporter.h"
#include "services/visuals/document_visuals.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

namespace qz::print_layout {
namespace {

constexpr double PAGE_HEIGHT = 300.0;
constexpr int SECTIONS = 14;

// A document of small type with no margin, the chart picture among its resources, its title
// written; the cursor stands after the title.
QTextCursor start_document(QTextDocument& Document) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QImage Image(40, 60, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Title"));
  return Cursor;
}

// A chart in a paragraph of its own, 180 px high unless Height is given.
// Beside, when given, stands on the picture's line after it, in BesideFormat: a picture is shown
// small enough that its line fits in a page's text, so that line runs past its page's foot only
// where the words beside it are taller than that themselves.
void insert_chart(QTextCursor& Cursor, double Height = 180, const QString& Beside = {},
                  const QTextCharFormat& BesideFormat = {}) {
  Cursor.insertBlock();
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(120);
  Picture.setHeight(Height);
  Cursor.insertImage(Picture);
  if (!Beside.isEmpty()) Cursor.insertText(Beside, BesideFormat);
}

// Type of Height px, for words taller than a page's text that make their line run past its
// page's foot.
QTextCharFormat tall_type(double Height) {
  QTextCharFormat Format;
  Format.setProperty(QTextFormat::FontPixelSize, int(Height));
  return Format;
}

// A one-row table, as a section's banner is.
void insert_banner(QTextCursor& Cursor) {
  Cursor.insertBlock();
  Cursor.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Banner"));
  Cursor.movePosition(QTextCursor::End);
}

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

// A table of an activity and its cost a row, under a bold first row naming the two; IsWrapping:
// every third activity's name is long enough to wrap.
void insert_costs_table(QTextCursor& Cursor, int Rows, bool IsWrapping) {
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  QTextTableFormat Format;
  Format.setCellPadding(2);
  QTextTable* Table = Cursor.insertTable(Rows, 2, Format);
  Table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Activity"), Bold);
  Table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Cost"), Bold);
  for (int Row = 1; Row < Rows; ++Row) {
    Table->cellAt(Row, 0).firstCursorPosition().insertText(
        IsWrapping && Row % 3 == 0 ? QStringLiteral("Activity %1 with a longer name that wraps").arg(Row)
                                   : QStringLiteral("Activity %1").arg(Row),
        QTextCharFormat());
    Table->cellAt(Row, 1).firstCursorPosition().insertText(QString::number(Row * 250), QTextCharFormat());
  }
  Cursor.movePosition(QTextCursor::End);
}

// Sections of different lengths on small pages, so that several headings end a page: each a
// heading, paragraphs, and now and then a one-row banner table or a lone picture.
void write_sections(QTextDocument& Document) {
  QTextCursor Cursor = start_document(Document);
  for (int Section = 0; Section < SECTIONS; ++Section) {
    if (Section % 4 == 2) {
      insert_banner(Cursor);
    }
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (Section % 5 == 3) {
      insert_chart(Cursor);
    }
  }
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
}

QStringList layout_state(QTextDocument& Document) { return test::page_rule_state(Document); }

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

// A copy of Document with its page size, margin and font.
std::unique_ptr<QTextDocument> copy_as_laid_out(const QTextDocument& Document) {
  std::unique_ptr<QTextDocument> Whole(document_clone::clone_document(Document));
  Whole->setDocumentMargin(Document.documentMargin());
  Whole->setDefaultFont(Document.defaultFont());
  Whole->setPageSize(Document.pageSize());
  return Whole;
}

// A copy of Document, laid out as Document is, after a pass over the whole of it.
std::unique_ptr<QTextDocument> laid_out_whole(const QTextDocument& Document) {
  std::unique_ptr<QTextDocument> Whole = copy_as_laid_out(Document);
  lay_out_pages(*Whole);
  return Whole;
}

// The same from a copy that keeps none of Document's computed breaks and spaces, with the rows
// rule after the page rules, as a whole pass runs them.
std::unique_ptr<QTextDocument> laid_out_whole_afresh(const QTextDocument& Document) {
  std::unique_ptr<QTextDocument> Whole = copy_as_laid_out(Document);
  clear_computed_layout(*Whole);
  lay_out_pages(*Whole);
  keep_table_rows_whole(*Whole);
  return Whole;
}

// The tracker's pass after an edit to Document leaves the pages a whole pass over a fresh copy
// leaves, in one change.
void expect_a_whole_pass_in_one_change(QTextDocument& Document, PageRuleTracker& Tracker, const std::string& Name) {
  const std::unique_ptr<QTextDocument> Whole = laid_out_whole_afresh(Document);
  test::ChangesWatched Watched;
  Tracker.lay_out_pages(Document, test::watching_runner(Document, Watched));
  EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << Name;
  EXPECT_EQ(test::relayout_of(Watched).Extra, 0) << Name << ": " << test::relayout_of(Watched).Detail;
}

// The first position of Document that changes from now on (INT_MAX while none does).
struct FirstChangeSeen {
  explicit FirstChangeSeen(QTextDocument& Document) {
    qz::connect(&Document, &QTextDocument::contentsChange, &Watching,
                [this](int From, int, int) { Position = std::min(Position, From); });
  }
  QObject Watching;
  int Position = INT_MAX;
};

// The ordinary edits the runs below make at a cursor: three lines' worth of words typed, a
// paragraph added behind the cursor's, its paragraph removed, an empty line added.
void add_lines(QTextCursor& Cursor) {
  for (int Line = 0; Line < 3; ++Line) Cursor.insertText(QStringLiteral("More words, enough for a line of their own. "));
}
void add_paragraph(QTextCursor& Cursor) {
  Cursor.movePosition(QTextCursor::EndOfBlock);
  Cursor.insertBlock();
  Cursor.insertText(QStringLiteral("A paragraph added, of words enough for two lines of the small page here."));
}
void remove_block(QTextCursor& Cursor) {
  Cursor.select(QTextCursor::BlockUnderCursor);
  Cursor.removeSelectedText();
}
void add_empty_line(QTextCursor& Cursor) {
  Cursor.movePosition(QTextCursor::EndOfBlock);
  Cursor.insertBlock();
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
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);

    const FirstChangeSeen FirstChange(Document);
    Tracker.lay_out_pages(Document);
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << C.Name;
    if (C.IsAtEnd) {
      EXPECT_GE(FirstChange.Position, End) << C.Name;
    }
    EXPECT_EQ(Tracker.pending_from(Document), INT_MAX) << C.Name;
  }
}

// Sections that end with a banner, a bold caption and a table, the last thing in the text; the
// empty block after the table keeps a character format of its own.
void write_sections_ending_in_a_table(QTextDocument& Document, double PageHeight) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Title"));
  for (int Section = 0; Section < 3; ++Section) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 3 + Section * 4);
  }
  Cursor.insertBlock();
  Cursor.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Banner"));
  Cursor.movePosition(QTextCursor::End);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  Cursor.insertText(QStringLiteral("At a glance"), Bold);
  Cursor.insertBlock();
  QTextTable* Table = Cursor.insertTable(3, 2);
  for (int Row = 0; Row < 3; ++Row)
    for (int Column = 0; Column < 2; ++Column)
      Table->cellAt(Row, Column).firstCursorPosition().insertText(QStringLiteral("Cell %1").arg(Row * 2 + Column));
  Cursor.movePosition(QTextCursor::End);
  Cursor.setBlockCharFormat(Bold);
  Document.setPageSize(QSizeF(400, PageHeight));
}

TEST(PageRuleTracker, ASectionAddedRightAfterATableLeavesTheBreaksInFrontOfTheTable) {
  struct Case {
    const char* Name;
    std::function<void(QTextDocument&)> Edit;
    // Whether the pass after it may change no format in front of the table's end.
    bool KeepsWhatStandsBefore;
  };
  const Case Cases[] = {
      // As the editor places a section: in the empty block after the table, its formats reset
      // first, which changes the format held by the table's end mark.
      {"a section placed after the table",
       [](QTextDocument& Document) {
         QTextCursor Cursor(&Document);
         Cursor.movePosition(QTextCursor::End);
         Cursor.beginEditBlock();
         Cursor.setBlockFormat(QTextBlockFormat());
         Cursor.setBlockCharFormat(QTextCharFormat());
         QTextBlockFormat Heading;
         Heading.setHeadingLevel(1);
         Cursor.setBlockFormat(Heading);
         Cursor.insertText(QStringLiteral("Annex"));
         Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
         Cursor.insertText(QStringLiteral("Words of the annex fill this line. "));
         Cursor.endEditBlock();
       },
       true},
      {"words typed at the end of the table's last cell",
       [](QTextDocument& Document) {
         QTextCursor Cursor(Document.rootFrame()->childFrames().last()->lastCursorPosition());
         for (int Line = 0; Line < 6; ++Line) Cursor.insertText(QStringLiteral("More words in the last cell. "));
       },
       false},
  };
  int BreaksInFront = 0;
  for (const Case& C : Cases) {
    for (double PageHeight = 200; PageHeight <= 420; PageHeight += 11) {
      QTextDocument Document;
      write_sections_ending_in_a_table(Document, PageHeight);
      PageRuleTracker Tracker;
      Tracker.lay_out_pages(Document);
      const int TableEnd = Document.rootFrame()->childFrames().last()->lastPosition();
      C.Edit(Document);
      const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);

      const FirstChangeSeen FirstChange(Document);
      const int MarksInFront = [&] {
        int Marks = 0;
        for (QTextBlock Block = Document.begin(); Block.isValid() && Block.position() < TableEnd; Block = Block.next())
          if (Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) ++Marks;
        return Marks;
      }();
      Tracker.lay_out_pages(Document);
      EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << C.Name << ", pages of " << PageHeight;
      if (C.KeepsWhatStandsBefore && MarksInFront > 0) {
        ++BreaksInFront;
        EXPECT_GE(FirstChange.Position, TableEnd) << C.Name << ", pages of " << PageHeight;
      }
    }
  }
  EXPECT_GT(BreaksInFront, 0) << "some page heights put a break in front of the banner";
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

namespace qz::print_layout {
namespace {

// Many sections on small pages, a writer's break before every fifth, so that an edit moves the
// pages only up to the next one. The page height is no whole number of the layout's units, as on
// an A4 sheet, so that a picture made smaller gets a size that depends on its page's number.
void write_long_sections(QTextDocument& Document) {
  QTextCursor Cursor = start_document(Document);
  for (int Section = 0; Section < 60; ++Section) {
    if (Section % 7 == 3) {
      insert_banner(Cursor);
    }
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    if (Section % 5 == 0) {
      QTextBlockFormat Format = Cursor.blockFormat();
      Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      Cursor.setBlockFormat(Format);
    }
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (Section % 6 == 4) {
      insert_chart(Cursor);
    }
  }
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT + 1.1));
}

// The breaks and picture sizes the page rules set between the writer's breaks on either side of
// Position.
int marks_between_writers_breaks(const QTextDocument& Document, int Position) {
  const auto is_writers_break = [](const QTextBlockFormat& Format) {
    return page_break_before(Format) && !Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  };
  QTextBlock Block = Document.findBlock(Position);
  while (Block.previous().isValid() && !is_writers_break(Block.blockFormat())) Block = Block.previous();
  int Marks = 0;
  for (bool IsFirst = true; Block.isValid() && (IsFirst || !is_writers_break(Block.blockFormat()));
       Block = Block.next(), IsFirst = false) {
    if (Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) ++Marks;
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY)) ++Marks;
  }
  return Marks;
}

int pictures_made_smaller_from(const QTextDocument& Document, int Position) {
  int Pictures = 0;
  for (QTextBlock Block = Document.findBlock(Position); Block.isValid(); Block = Block.next())
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY)) ++Pictures;
  return Pictures;
}

// How many format changes the next pass of Tracker makes.
int changes_of_pass(PageRuleTracker& Tracker, QTextDocument& Document) {
  int Changes = 0;
  QObject Watching;
  qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&Changes](int, int, int) { ++Changes; });
  Tracker.lay_out_pages(Document);
  return Changes;
}

TEST(PageRuleTracker, AnEditLeavesTheBreaksAWholePassWouldLeaveAndWritesOnlyThoseThatMove) {
  struct Case {
    const char* Name;
    int Section;  // the edit is made in this section's first paragraph
    std::function<void(QTextCursor&)> Edit;
    // Whether the pages behind the edit stay as they were: the pass then writes nothing.
    bool MovesNoPage;
  };
  const auto word = [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("a ")); };
  const auto lines = add_lines;
  const auto page = [](QTextCursor& Cursor) {
    for (int Line = 0; Line < 24; ++Line) Cursor.insertText(QStringLiteral("More words, enough for a line of their own. "));
  };
  const auto removal = remove_block;
  const auto subheading = [](QTextCursor& Cursor) {
    Cursor.movePosition(QTextCursor::EndOfBlock);
    QTextBlockFormat Heading;
    Heading.setHeadingLevel(2);
    Cursor.insertBlock(Heading);
    Cursor.insertText(QStringLiteral("Sub-heading"));
  };
  const auto bold = [](QTextCursor& Cursor) {
    Cursor.select(QTextCursor::BlockUnderCursor);
    QTextCharFormat Bold;
    Bold.setFontWeight(QFont::Bold);
    Cursor.mergeCharFormat(Bold);
  };
  const Case Cases[] = {
      {"a word typed near the top", 1, word, true},      {"a word typed in the middle", 30, word, true},
      {"a word typed near the end", 58, word, true},     {"lines typed near the top", 1, lines, false},
      {"lines typed in the middle", 31, lines, false},   {"lines typed near the end", 58, lines, false},
      {"a paragraph removed", 12, removal, false},       {"a sub-heading added", 22, subheading, false},
      {"a paragraph made bold, a heading", 17, bold, false},
      {"lines typed before a picture", 4, lines, false}, {"lines typed before a banner", 45, lines, false},
      {"pages typed near the top", 1, page, false},
  };
  int Moved = 0;
  for (const Case& C : Cases) {
    QTextDocument Document;
    write_long_sections(Document);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    ASSERT_GE(marks_in(Document), 6) << "headings end many pages";
    ASSERT_TRUE(layout_state(Document).join(u' ').contains(QStringLiteral("scale"))) << "a picture is made smaller";
    QTextCursor Cursor(heading(Document, C.Section).next());
    const int MarksAround = marks_between_writers_breaks(Document, Cursor.position());
    C.Edit(Cursor);
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
    const QStringList Before = layout_state(Document);
    const int Changes = changes_of_pass(Tracker, Document);
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << C.Name;
    if (C.MovesNoPage) {
      EXPECT_EQ(Changes, 0) << C.Name;
    } else {
      if (layout_state(Document) != Before) ++Moved;
      // Only the marks between the writer's breaks around the edit may move: each is taken away
      // and set again at most, never every mark behind the edit.
      // A picture made smaller takes a size that depends on its page's number: those behind the
      // edit are sized again when the pages move, with a break kept in front of one.
      const int Around = MarksAround + marks_between_writers_breaks(*Whole, Cursor.position());
      EXPECT_LE(Changes, 2 * Around + 4 * pictures_made_smaller_from(*Whole, Cursor.position()) + 1) << C.Name;
    }
  }
  EXPECT_GE(Moved, 3) << "most edits move a break";
}

// A proposal as an office writer makes one, on small pages: sections that follow each other
// with no break of the writer's, a run of bullets every third section, an empty line here and
// there, and every fourth section a bold title over a table with a bold header row, of eight to
// twenty-nine rows, some of two lines, so that some tables fit on their page and others cross
// one or two.
void write_plain_proposal(QTextDocument& Document) {
  QTextCursor Cursor = start_document(Document);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  for (int Section = 0; Section < 40; ++Section) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    if (Section % 3 == 0) {
      Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      QTextListFormat Bullets;
      Bullets.setStyle(QTextListFormat::ListDisc);
      Cursor.createList(Bullets);
      for (int Item = 0; Item < 3 + Section % 3; ++Item) {
        if (Item > 0) Cursor.insertBlock();
        Cursor.insertText(QStringLiteral("A point of the list %1").arg(Item));
      }
      Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      Cursor.insertText(QStringLiteral("After the list, words of the section fill this line."));
    }
    if (Section % 5 == 2) Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (Section % 4 == 3) {
      Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      Cursor.insertText(QStringLiteral("Table %1: Costs").arg(Section), Bold);
      insert_costs_table(Cursor, 8 + (Section * 13) % 22, true);
    }
  }
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
}

// How many tables of Document cross a page.
int tables_crossing_pages(QTextDocument& Document) {
  int Crossing = 0;
  const double PageHeight = Document.pageSize().height();
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    if (qobject_cast<QTextTable*>(It.currentFrame()) == nullptr) continue;
    const QRectF Box = Document.documentLayout()->frameBoundingRect(It.currentFrame());
    if (page_index_at(Box.top(), PageHeight) != page_index_at(Box.bottom() - 1, PageHeight)) ++Crossing;
  }
  return Crossing;
}

TEST(PageRuleTracker, EditsOfAPlainProposalLeaveTheBreaksAWholePassWouldLeave) {
  struct Case {
    const char* Name;
    int Section;  // the edit is made in this section's first paragraph
    std::function<void(QTextCursor&)> Edit;
    // Whether the edit leaves every block's text and format as they were: the pass writes nothing.
    bool ChangesNothing;
  };
  const auto lines = add_lines;
  const auto paragraph = add_paragraph;
  const auto removal = remove_block;
  const auto empty_line = add_empty_line;
  const auto same_format = [](QTextCursor& Cursor) {
    Cursor.setBlockFormat(Cursor.blockFormat());
    Cursor.select(QTextCursor::BlockUnderCursor);
    Cursor.setCharFormat(Cursor.charFormat());
  };
  const Case Cases[] = {
      {"lines typed near the top", 1, lines, false},
      {"a paragraph added near the top", 0, paragraph, false},
      {"a paragraph added before a table", 11, paragraph, false},
      {"lines typed in the middle", 18, lines, false},
      {"a paragraph removed before a list", 21, removal, false},
      {"an empty line added", 6, empty_line, false},
      {"lines typed near the end", 37, lines, false},
      {"a block given the format it has", 9, same_format, true},
  };
  for (const Case& C : Cases) {
    QTextDocument Document;
    write_plain_proposal(Document);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    ASSERT_GE(marks_in(Document), 4) << "headings and table titles end pages";
    ASSERT_GE(tables_crossing_pages(Document), 2) << "tables cross pages";
    QTextCursor Cursor(heading(Document, C.Section).next());
    C.Edit(Cursor);
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
    const int Changes = changes_of_pass(Tracker, Document);
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << C.Name;
    if (C.ChangesNothing) {
      EXPECT_EQ(Changes, 0) << C.Name;
    }
  }
}

// The header rows the tables of Document repeat, table by table.
std::vector<int> header_rows(const QTextDocument& Document) {
  std::vector<int> Rows;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame())) Rows.push_back(Table->format().headerRowCount());
  return Rows;
}

// After an edit the pass looks again only at the tables the edit reached: a table whose first row
// is no longer bold stops repeating it, one whose first row is made bold starts, and the others
// keep theirs, as a pass over the whole document leaves them.
TEST(PageRuleTracker, AnEditOfATablesFirstRowGivesOrTakesItsHeaderRowAsAWholePass) {
  for (const bool IsBold : {false, true}) {
    QTextDocument Document;
    write_plain_proposal(Document);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    std::vector<QTextTable*> Tables;
    for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
      if (auto* Table = qobject_cast<QTextTable*>(It.currentFrame())) Tables.push_back(Table);
    ASSERT_GE(Tables.size(), 6u);
    QTextTable& Edited = *Tables[Tables.size() / 2];
    QTextCharFormat Weight;
    Weight.setFontWeight(IsBold ? QFont::Bold : QFont::Normal);
    if (IsBold) {
      // A table of plain rows first, its first row then made bold.
      for (int Column = 0; Column < Edited.columns(); ++Column) {
        QTextCursor Cell = Edited.cellAt(0, Column).firstCursorPosition();
        Cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat Plain;
        Plain.setFontWeight(QFont::Normal);
        Cell.mergeCharFormat(Plain);
      }
      Tracker.lay_out_pages(Document);
      ASSERT_EQ(Edited.format().headerRowCount(), 0);
    }
    for (int Column = 0; Column < Edited.columns(); ++Column) {
      QTextCursor Cell = Edited.cellAt(0, Column).firstCursorPosition();
      Cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      Cell.mergeCharFormat(Weight);
    }
    Tracker.lay_out_pages(Document);
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
    EXPECT_EQ(header_rows(Document), header_rows(*Whole)) << (IsBold ? "made bold" : "made plain");
    EXPECT_EQ(Edited.format().headerRowCount(), IsBold ? 1 : 0);
    EXPECT_EQ(layout_state(Document), layout_state(*Whole));
  }
}

// The pass after an edit works the breaks behind it out from the layout at hand, across the
// tables in the way: a table moved whole on to the next page where its first rows do not fit
// under the paragraph in front (before the edit, or once the edit moves it), and the earlier
// breaks that no longer hold, taken away in the change that sets the new ones. So it writes one
// change, and leaves what a whole pass leaves.
TEST(PageRuleTracker, AnEditOfAPlainProposalWritesTheBreaksBehindItLayingOutAsLittleAsItMust) {
  const auto removal = remove_block;
  const auto lines = add_lines;
  struct Case {
    const char* Name;
    int Section;  // the edit is made in this section's first paragraph
    std::function<void(QTextCursor&)> Edit;
  };
  const Case Cases[] = {
      {"a paragraph removed near the top, tables moved to the next page behind", 0, removal},
      {"a paragraph removed before a table that the layout moves whole", 10, removal},
      {"a paragraph removed with several tables behind that cross pages", 14, removal},
      {"a paragraph removed with an earlier break behind that no longer holds", 32, removal},
      {"lines typed that leave a title behind as the layout moves its table whole to the next page", 21, lines},
      {"lines typed that leave a title behind, with more tables behind", 9, lines},
  };
  for (const Case& C : Cases) {
    QTextDocument Document;
    write_plain_proposal(Document);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    QTextCursor Cursor(heading(Document, C.Section).next());
    C.Edit(Cursor);
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
    const QStringList Before = layout_state(Document);
    test::ChangesWatched Watched;
    Tracker.lay_out_pages(Document, test::watching_runner(Document, Watched));
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << C.Name;
    EXPECT_NE(layout_state(Document), Before) << C.Name << ": the edit moves breaks";
    EXPECT_EQ(test::relayout_of(Watched).Extra, 0) << C.Name << ": " << test::relayout_of(Watched).Detail;
  }
}

// Sections of prose, every fourth and the one given closing with a bold title over a costs table;
// the given one's table holds Rows rows, enough to fit on a page alone but not under its title.
void write_costed_sections(QTextDocument& Document, double PageHeight, int Tall, int Rows) {
  QTextCursor Cursor = start_document(Document);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  for (int Section = 0; Section < 40; ++Section) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (Section % 4 == 3 || Section == Tall) {
      Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      Cursor.insertText(QStringLiteral("Table %1: Costs").arg(Section), Bold);
      insert_costs_table(Cursor, Section == Tall ? Rows : 8 + (Section * 13) % 22, true);
    }
  }
  Document.setPageSize(QSizeF(400, PageHeight));
}

// Costed sections on pages of PageHeight with Rows rows in the table of section Tall, laid out,
// then a paragraph added right above that section's title: the pass after it leaves the pages of
// a whole pass, in one change.
void expect_one_change_for_a_paragraph_above_a_title(double PageHeight, int Tall, int Rows) {
  const std::string Name = "pages of " + std::to_string(int(PageHeight)) + ", " + std::to_string(Rows) +
                           " rows in section " + std::to_string(Tall);
  QTextDocument Document;
  write_costed_sections(Document, PageHeight, Tall, Rows);
  PageRuleTracker Tracker;
  Tracker.lay_out_pages(Document);
  QTextCursor Cursor(heading(Document, Tall).next().next());
  Cursor.movePosition(QTextCursor::EndOfBlock);
  Cursor.insertBlock();
  Cursor.insertText(QStringLiteral("More words, enough for a line of their own. "));
  expect_a_whole_pass_in_one_change(Document, Tracker, Name);
}

// A paragraph added right above the title of a table that fits on a page alone but not under its
// title: the table's rows are spaced anew where it now stands, the break before its title would
// not bring the two together (so the walk sets none there), and the breaks behind move. The
// prediction that spaces the rows has worked that step out as setting no break, so the breaks it
// set behind stay in place when the walk reads the step again on the layout that change left:
// one change, and the pages of a whole pass. A table behind whose title ends a few pixels above a
// page's foot starts its box on the next page, lower than its distance from the title asks: the
// prediction places it there as the layout does, where the copy it lays out alone follows a line
// that ends on the page before, rather than stopping at it and leaving a second prediction to
// set the breaks behind. A table behind whose box ends a few pixels into a page, the empty line
// behind it above that page, leaves the lines behind it held to the foot of the page its box ends
// on: the heading right behind that line stays where it starts 2 px above its own page's foot,
// and a break before it starts the page after that one, also where the walk reads the break from
// the layout behind that line. Where the layout put that line lower in its box, down to the foot
// of the page before, it goes on from that line's page: a heading behind starts the next page.
TEST(PageRuleTracker, AParagraphAddedAboveATitleThatCannotKeepItsTableWritesOneChange) {
  struct Case {
    double PageHeight;
    int Tall;  // the section whose table fits on a page alone only
    int Rows;
  };
  const Case Cases[] = {
      {270, 3, 12}, {270, 3, 13}, {280, 5, 11},
      // a table behind asked to start a pixel below a page's top, after its title moved on
      {270, 4, 12},
      // a table behind that the layout laid out on the next page, its title ending close to the foot
      {280, 10, 11},
      // a heading right behind a table whose box ends a few pixels into a page, kept above it
      {270, 17, 11},
      // the same, the break before that heading read from the layout
      {270, 6, 9},
      // a table that ends 2 px into a page, the empty line behind it put down to the page before's foot
      {320, 18, 8},
  };
  for (const Case& C : Cases) expect_one_change_for_a_paragraph_above_a_title(C.PageHeight, C.Tall, C.Rows);
}

// A paragraph added above a title moves the table under it down to a page's foot, and the section
// behind starts right under the empty line the layout keeps after that table. That line may stand
// lower than its box's top (here it ends right on the page's foot), while the heading behind it
// starts under its box: a prediction that placed the heading under the line put it on the next
// page, where the break the earlier pass left before it already has it, so the walk took that
// break away as one it need not set, found the heading left alone at the page's foot and set the
// break again, in a second change.
TEST(PageRuleTracker, AHeadingRightAfterTheEmptyLineBehindATableIsPlacedUnderThatLinesBox) {
  struct Case {
    double PageHeight;
    int Tall;
    int Rows;
  };
  const Case Cases[] = {{300, 10, 8}, {300, 24, 12}, {300, 27, 10}, {280, 23, 8}, {280, 34, 8}};
  for (const Case& C : Cases) expect_one_change_for_a_paragraph_above_a_title(C.PageHeight, C.Tall, C.Rows);
}

// Sections of prose, every Every-th from the second on closing with a costs table right under its
// last paragraph, with no title.
void write_sections_closing_with_tables(QTextDocument& Document, double PageHeight, int Every) {
  QTextCursor Cursor = start_document(Document);
  for (int Section = 0; Section < 40; ++Section) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (Section % Every == 1) insert_costs_table(Cursor, 6 + (Section * 13) % 12, true);
  }
  Document.setPageSize(QSizeF(400, PageHeight));
}

// A paragraph added behind the one in front of a table that the earlier pass sent to the next
// page: the break stays with the paragraph that held it and goes with the new one too, which a
// paragraph added takes from the one it follows. The first now stands before a plain paragraph,
// where no step sets one, and the walk takes it away; the second decides whether the table still
// goes to the next page. Both go in the change that decides that, not one change each.
TEST(PageRuleTracker, AParagraphAddedInFrontOfATableSentOnTakesTheBreaksItLeftAwayInOneChange) {
  struct Case {
    double PageHeight;
    int Every;
    int Section;  // the section whose table the earlier pass sent on
  };
  const Case Cases[] = {{270, 2, 5}, {280, 3, 13}, {300, 3, 4}, {330, 2, 1}, {330, 3, 19}};
  for (const Case& C : Cases) {
    const std::string Name = "pages of " + std::to_string(int(C.PageHeight)) + ", a table every " +
                             std::to_string(C.Every) + " sections, in section " + std::to_string(C.Section);
    QTextDocument Document;
    write_sections_closing_with_tables(Document, C.PageHeight, C.Every);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    const QTextBlock InFront = heading(Document, C.Section).next().next();
    ASSERT_TRUE(InFront.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) << Name << ": the table is sent on";
    QTextCursor Cursor(InFront);
    add_paragraph(Cursor);
    expect_a_whole_pass_in_one_change(Document, Tracker, Name);
  }
}

// Runs of edits the page-rule fuzz target found the pages after the edits differing with from
// those of a pass over the whole document (its seeds in fuzz/seeds/page_rules hold them too), read
// by its own builder. The families the inputs name are set in the faces the base fonts give them,
// registered by the tests, so that the pages are the same whatever fonts the machine has.
// - A table that fits on a page but crosses a page's foot where it stands: the rows rule spaces its
//   rows, and the break before its title then came and went with the spaces, for the table fitted
//   on a page or not by what its page's foot left over under the row the layout split (more than
//   under a row the rule spaced); the edits left one end of that and a whole pass the other.
// - A picture taller than a page's text, or one whose line height runs past its page: what follows
//   starts below its page's foot, and after a change behind it the layout started again from a
//   point it noted there, took the next page as begun and laid what follows out a page higher or
//   lower than a layout of the whole document does. The pass then read pages that followed from
//   where the changes were made: the pages after the edits, and even a second pass over the whole
//   document, differed from the first.
// - A selection deleted from inside a table to the paragraphs behind it: the break the pass had
//   set after the paragraph in front, before the table, stayed, for no step sets one before the
//   paragraph that follows now.
// - A picture the walk gave another size, standing where it stood on its page: the walk took
//   everything behind it as the earlier pass left it and stopped there, before the heading whose
//   break the new size called for.
// - A picture resized under headings the walk keeps a break before: the walk sized it where it
//   would stand without that break, the headings worked out again from the first of them on.
// - A break of the writer's right behind a picture taller than a page's text: it starts no page,
//   what follows printing on the page the picture ends on, yet the whole pass decided the two
//   sides apart, the headings behind it on a layout the breaks in front then moved.
// The last four show only with the faces that stand in for the office families, with the font
// set each names; the others show with every set of fonts.
TEST(PageRuleTracker, FuzzedRunsOfEditsLeaveThePagesOfAWholePass) {
  const QString Sans = test::register_dejavu_fonts();
  ASSERT_FALSE(Sans.isEmpty()) << "the DejaVu fonts are missing (fonts-dejavu-core)";
  const test::page_rule_input::Families Faces{nullptr, "DejaVu Sans", "DejaVu Sans", "DejaVu Serif"};
  const test::page_rule_input::Families& Office = test::page_rule_input::OFFICE_FAMILIES;
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Input;
    // The families the input names as the fuzz target sets them: shown only with the fonts that
    // stand in for them where it was found.
    bool IsInOfficeFamilies = false;
  };
  const Case Cases[] = {
      {"words typed in front of a table that fits on a page but crosses a page's foot where it stands",
       {0x44, 0x00, 0x40, 0x0e, 0x0e, 0x0c, 0x01, 0x00, 0x0f, 0x00, 0x02, 0x00, 0x0c, 0x45, 0x05, 0x11, 0x00, 0x00,
        0x05, 0x0a, 0x02, 0x00, 0x05, 0x5d, 0x09, 0x00, 0x08, 0x93, 0x04, 0x38, 0x0d, 0x00, 0x08, 0x6f, 0x00, 0x00,
        0x13, 0x35}},
      {"a picture taller than a page's text: a second pass over the whole document",
       {0xff, 0xff, 0xff, 0x08, 0x0f, 0x1f, 0x0f, 0x1c, 0x0a, 0xff, 0x0f, 0x00, 0x03, 0xe9, 0x01, 0x00, 0x03, 0x2e,
        0x08, 0x00, 0x09, 0x32}},
      {"words typed behind a picture taller than a page's text",
       {0xff, 0xff, 0xff, 0x06, 0x0f, 0x1f, 0x0f, 0x1c, 0x0a, 0xff, 0x0f, 0x1f, 0x03, 0xe9, 0x01, 0x00, 0x08, 0x61,
        0x01, 0x00, 0x53, 0x42, 0x00, 0x05, 0x03}},
      {"a section pasted and words typed behind a picture taller than a page's text",
       {0xff, 0xff, 0xff, 0x05, 0x0f, 0x1f, 0x0f, 0x0c, 0x0a, 0xff, 0x0f, 0x1f, 0x0f, 0x00, 0x08, 0x12, 0x01, 0x04,
        0x1c, 0x09, 0x00, 0x07, 0x13}},
      {"a section pasted and a paragraph added behind a picture taller than a page's text, after a break "
       "of the writer's",
       {0xff, 0xff, 0xff, 0x07, 0x00, 0x00, 0x03, 0x05, 0x08, 0x61, 0x0b, 0x7f, 0x0c, 0x09, 0x0f, 0xc5, 0x0a, 0xff,
        0x09, 0xff, 0x01, 0x04, 0x1c, 0x09, 0x02, 0xdc, 0x30}},
      {"a break of the writer's set before a picture whose printed line height runs past its page, a "
       "section pasted and a paragraph removed behind it",
       {0x00, 0x00, 0x89, 0x0e, 0x00, 0x00, 0x03, 0x00, 0x0a, 0x00, 0x03, 0x00, 0x01, 0x00, 0x03, 0x00, 0x0a, 0xf5,
        0x01, 0x00, 0x03, 0x06, 0x0a, 0x00, 0x03, 0x00, 0x02, 0x00, 0x0a, 0x70, 0x03, 0x00, 0x04, 0x00, 0x02, 0x61,
        0x69, 0x53, 0x68, 0x6f, 0x2d, 0x53, 0x42, 0xb4}},
      {"a selection deleted from inside a table to behind it, the break the pass had set before the table",
       {0x00, 0x00, 0x00, 0x06, 0x04, 0x3f, 0x0f, 0x7f, 0x08, 0x53, 0x00, 0x00, 0x0b, 0x00, 0x0b, 0x00, 0x0b, 0x00,
        0x00, 0x33, 0xdc, 0x35}},
      {"words typed in front of a bold title over a table that fits on a page (all fonts)",
       {0x77, 0x00, 0xcd, 0x03, 0x0c, 0x28, 0x07, 0x00, 0x66, 0x00, 0x08, 0x69, 0x00, 0x00, 0x00, 0xf1},
       true},
      {"edits in front of a picture the pass gives another size, a heading behind it (all fonts)",
       {0x6e, 0xee, 0x97, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x91, 0x01, 0x00, 0x0d, 0x00,
        0x0a, 0x00, 0x0e, 0x00, 0x0d, 0x00, 0x09, 0x92, 0x04, 0x65, 0x77, 0x91, 0x72, 0x0d, 0x6e, 0x6e, 0x77, 0x5d,
        0xc6, 0x2b, 0x15, 0x00, 0x6e, 0x6e},
       true},
      {"a picture resized under headings the walk keeps a break before, behind tables (base and all fonts)",
       {0x39, 0x6b, 0x80, 0xc2, 0x0b, 0x5a, 0x5a, 0x5b, 0x06, 0x00, 0x06, 0x5b, 0x00, 0x75, 0x0b, 0x75, 0x09, 0x02,
        0x10, 0x5b, 0x09, 0x75, 0x01, 0x4a, 0x08, 0x75, 0x48, 0x02, 0x10, 0x5b, 0x48, 0x5a, 0x5b, 0x61, 0x00, 0x5a,
        0x13, 0x02, 0x08, 0x6d, 0x0a, 0x02, 0x01, 0x5a, 0x31, 0x00, 0x10, 0x00, 0x0d, 0x00, 0x31, 0x5a, 0x5a, 0xfd,
        0x00, 0x75, 0x03, 0x49, 0x5b, 0x02, 0x0b, 0x5a, 0x0d, 0x5a, 0x13, 0x5a, 0x08, 0x02, 0x08, 0x5b, 0x0d, 0x5b,
        0x48, 0x00, 0x04, 0xeb, 0xae, 0x71, 0x26, 0xf7, 0x6e, 0xf9, 0x79, 0x29, 0x20, 0x66, 0xdb, 0xce, 0xe6, 0xdc},
       true},
      {"headings over a table behind a writer's break that a picture taller than a page leaves on its page "
       "(urw fonts alone)",
       {0x39, 0x96, 0x05, 0xdf, 0x11, 0x00, 0x05, 0x03, 0x6d, 0xa6, 0x88, 0x03, 0x05, 0x31, 0x37, 0x51, 0x54, 0x65,
        0x78, 0x74, 0x63, 0x75, 0x72, 0x48, 0x61, 0x6e, 0xa6, 0x44, 0x30, 0x44, 0x30, 0x01, 0x08, 0x00, 0x0f, 0x25,
        0x0a, 0x5a, 0x5b, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x08, 0x4b, 0x61, 0x69, 0x2d, 0xa4, 0x42, 0x42,
        0x03, 0xa6, 0x44, 0x30},
       true},
  };
  for (const Case& C : Cases) {
    test::page_rule_input::Bytes In(C.Input.data(), C.Input.size());
    const test::page_rule_input::Families& Names = C.IsInOfficeFamilies ? Office : Faces;
    const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::read_proposal(In, Names);
    const std::size_t CutShort = walks_cut_short();
    test::page_rule_input::lay_out_as_the_editor(*Made);
    test::page_rule_input::make_edits(*Made, In, Names);
    QTextDocument& Document = *Made->Document;
    const QStringList AfterEdits = layout_state(Document);
    // The pages the editor shows are those a layout made anew gives the same text, as the print
    // lays out its copy.
    const std::unique_ptr<QTextDocument> Anew(document_clone::clone_document(Document));
    Anew->setDefaultFont(Document.defaultFont());
    set_on_sheet(*Anew, Made->Record);
    Anew->setPageSize(Document.pageSize());
    document_visuals::fit_pictures_to_text_width(*Anew);
    EXPECT_EQ(Document.pageCount(), Anew->pageCount()) << C.Name;
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(AfterEdits, layout_state(Document)) << C.Name;
    EXPECT_EQ(walks_cut_short(), CutShort) << C.Name;
  }
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

TEST(PageRules, APassOverTheWholeDocumentSetsTheBreaksOfAllItsStretchesTogether) {
  QTextDocument Document;
  write_long_sections(Document);
  int Changes = 0;
  QObject Watching;
  qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&Changes](int, int, int) { ++Changes; });
  lay_out_pages(Document);
  ASSERT_GE(marks_in(Document), 8) << "headings end many pages";
  // The stretches between the writer's breaks get theirs in the same changes: fewer changes than
  // breaks, where one change a break (and more for a picture) was made before.
  EXPECT_LT(Changes, marks_in(Document));
}

// A pass from the text under a heading on, as the rows rule runs one from a table it spaced with
// its title in front: the first step keeps the heading with that text by a break before the
// heading, which moves the text on its page. The move is the pass's own, not one of what stands
// in front: the break is decided once and stays, in no more changes than a pass over the whole.
TEST(PageRules, APassFromAHeadingKeptWithItsTextSetsItsBreakOnce) {
  QTextDocument Document;
  write_long_sections(Document);
  lay_out_pages(Document);
  const QStringList Whole = layout_state(Document);
  // Again over the whole document, as laid out: its breaks taken away, then set again.
  int WholeChanges = 0;
  {
    QObject Watching;
    qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&WholeChanges](int, int, int) { ++WholeChanges; });
    lay_out_pages(Document);
  }
  ASSERT_EQ(layout_state(Document), Whole);
  std::vector<int> Kept;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) Kept.push_back(Block.next().position());
  ASSERT_GE(Kept.size(), 8u) << "headings end many pages";
  for (const int From : Kept) {
    int Changes = 0;
    QObject Watching;
    qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&Changes](int, int, int) { ++Changes; });
    lay_out_pages(Document, {}, From);
    QObject::disconnect(&Document, nullptr, &Watching, nullptr);
    EXPECT_EQ(layout_state(Document), Whole) << "from " << From;
    EXPECT_LE(Changes, WholeChanges) << "from " << From;
  }
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

// Chapters that each open a page by the writer's break: a heading, text, then a picture on a line
// of its own, taller than the rest of its page, and more text; the text's length differs from
// chapter to chapter, so that some headings end a page too.
void write_chapters_with_pictures(QTextDocument& Document, double PageHeight) {
  QTextCursor Cursor = start_document(Document);
  for (int Chapter = 0; Chapter < 12; ++Chapter) {
    write_heading(Cursor, QStringLiteral("Chapter %1").arg(Chapter));
    QTextBlockFormat Format = Cursor.blockFormat();
    Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    Cursor.setBlockFormat(Format);
    write_paragraph(Cursor, 4 + (Chapter * 5) % 7);
    Cursor.insertBlock();
    QTextImageFormat Picture;
    Picture.setName(QStringLiteral("chart.png"));
    Picture.setWidth(150);
    Picture.setHeight(225);
    Cursor.insertImage(Picture);
    write_paragraph(Cursor, 6 + (Chapter * 3) % 5);
    write_heading(Cursor, QStringLiteral("Section %1").arg(Chapter));
    write_paragraph(Cursor, 8 + (Chapter * 7) % 11);
  }
  Document.setPageSize(QSizeF(400, PageHeight));
}

// The pass that makes one change at a time and reads the layout after each: from the start of
// a document no earlier pass left anything in, nothing of its end as an earlier pass laid it out.
int lay_out_one_change_at_a_time(QTextDocument& Document) {
  clear_computed_layout(Document);
  PageRuleMemo Memo;
  Memo.IsValid = true;
  Memo.UnchangedTail = 0;
  return lay_out_pages(Document, {}, 1, &Memo);
}

TEST(PageRules, APassOverTheWholeDocumentSizesThePicturesOfAllItsStretchesTogether) {
  for (const double PageHeight : {275.8, 288.0, 294.1, 306.3}) {
    QTextDocument Document;
    write_chapters_with_pictures(Document, PageHeight);
    int Changes = 0;
    QObject Watching;
    qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&Changes](int, int, int) { ++Changes; });
    const int Made = lay_out_pages(Document);
    QObject::disconnect(&Document, nullptr, &Watching, nullptr);
    const int Pictures = pictures_made_smaller_from(Document, 0);
    ASSERT_GE(Pictures, 8) << "pages of " << PageHeight << ": most chapters have a picture made smaller";
    // Each stretch sizes its picture on the page it stands on when it gets to it, and every
    // change of a round is made in one: the changes do not grow with the pictures.
    EXPECT_LE(Changes, 4) << "pages of " << PageHeight << ", " << Pictures << " pictures made smaller";

    QTextDocument Walked;
    write_chapters_with_pictures(Walked, PageHeight);
    EXPECT_EQ(lay_out_one_change_at_a_time(Walked), Made) << "pages of " << PageHeight;
    EXPECT_EQ(layout_state(Document), layout_state(Walked)) << "pages of " << PageHeight;
  }
}

// A note on a page of its own in front of the fourth chapter, which opens a page anyway:
// everything behind it moves by one page. Returns where the note ends.
int insert_note_on_its_own_page(QTextDocument& Document) {
  QTextCursor Cursor(Document.find(QStringLiteral("Chapter 3")).block().previous());
  Cursor.movePosition(QTextCursor::EndOfBlock);
  QTextBlockFormat OwnPage;
  OwnPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Cursor.insertBlock(OwnPage, QTextCharFormat());
  Cursor.insertText(QStringLiteral("A note on a page of its own."));
  return Cursor.position();
}

// A picture's size follows where its paragraph stands on its page, which a move by whole pages
// leaves as it was: the pictures behind keep their sizes, and the pass changes nothing.
TEST(PageRuleTracker, PagesMovedByAWholePageLeaveThePicturesBehindAsTheyWere) {
  QTextDocument Document;
  write_chapters_with_pictures(Document, 275.8);
  PageRuleTracker Tracker;
  Tracker.lay_out_pages(Document);
  const int Behind = insert_note_on_its_own_page(Document);
  const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
  const int Pictures = pictures_made_smaller_from(*Whole, Behind);
  ASSERT_GE(Pictures, 4) << "pictures behind the note are made smaller";
  test::ChangesWatched Watched;
  Tracker.lay_out_pages(Document, test::watching_runner(Document, Watched));
  EXPECT_EQ(layout_state(Document), layout_state(*Whole));
  EXPECT_TRUE(Watched.Touched.empty()) << "the " << Pictures << " pictures behind keep their sizes: "
                                       << test::relayout_of(Watched).Detail;
}

// An edit whose change runs up to the start of a picture's paragraph, and no further, leaves the
// picture itself untouched: where it stands on its page as it stood, the rule decides its size
// again in place from the height its line had at its own size, and a paragraph in front that
// moves nothing (set right-aligned here) makes no change behind it.
TEST(PageRuleTracker, AnEditEndingWherePicturesParagraphStartsLeavesTheirSizesAsTheyWere) {
  int Edited = 0;
  for (const double PageHeight : {275.8, 288.0}) {
    QTextDocument Document;
    write_chapters_with_pictures(Document, PageHeight);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
      if (pictures_made_smaller_from(Document, Block.position()) == pictures_made_smaller_from(Document, Block.next().position()))
        continue;
      ++Edited;
      QTextCursor Cursor(Block.previous());
      QTextBlockFormat Format = Cursor.blockFormat();
      Format.setAlignment(Qt::AlignRight);
      Cursor.setBlockFormat(Format);
      const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
      test::ChangesWatched Watched;
      Tracker.lay_out_pages(Document, test::watching_runner(Document, Watched));
      EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << "pages of " << PageHeight;
      EXPECT_TRUE(Watched.Touched.empty()) << "pages of " << PageHeight << ", the picture at " << Block.position()
                                           << ": " << test::relayout_of(Watched).Detail;
    }
  }
  EXPECT_GE(Edited, 8) << "the rule makes pictures smaller";
}

// The size for its new page of a picture moved by whole pages is worked out from a top reached
// by other sums than the one it was sized at, and may differ from the scale it has in its last
// digits only: the layout gives it the same size, and the pass writes no change for it.
TEST(PageRuleTracker, PagesMovedByAWholePageWriteNoPictureSizeThatDiffersInItsLastDigitsOnly) {
  int Moved = 0;
  for (int Step = 0; Step < 40; ++Step) {
    const double PageHeight = 262.0 + Step * 1.7;
    QTextDocument Document;
    write_chapters_with_pictures(Document, PageHeight);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    const int Behind = insert_note_on_its_own_page(Document);
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole(Document);
    if (pictures_made_smaller_from(*Whole, Behind) == 0) continue;
    ++Moved;
    test::ChangesWatched Watched;
    Tracker.lay_out_pages(Document, test::watching_runner(Document, Watched));
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << "pages of " << PageHeight;
    EXPECT_TRUE(Watched.Touched.empty()) << "pages of " << PageHeight << ": " << Watched.Touched.size() << " changes";
  }
  EXPECT_GE(Moved, 20) << "most page heights make pictures behind the note smaller";
}

// Each picture of Document by position: the scale the page rules gave it (0: none) and the size
// the layout gives it at that scale, in its 64ths of a pixel.
struct PictureLaidOut {
  double Scale = 0;
  long long Width = 0;
  long long Height = 0;
};
std::map<int, PictureLaidOut> pictures_laid_out(QTextDocument& Document) {
  std::map<int, PictureLaidOut> Pictures;
  QTextObjectInterface* Handler = Document.documentLayout()->handlerForObject(QTextFormat::ImageObject);
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.charFormat().isImageFormat()) continue;
      const QSizeF Size = Handler->intrinsicSize(&Document, Fragment.position(), Fragment.charFormat());
      Pictures[Fragment.position()] = {
          Fragment.charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY),
          std::llround(Size.width() * 64), std::llround(Size.height() * 64)};
    }
  return Pictures;
}

// A runner that makes each change in an edit block of its own, as the pass's own runner does, and
// counts the pictures a change gives another scale at which the layout gives them the size they had,
// or writes again at the scale they have.
FormatChangeRunner runner_counting_same_sizes(QTextDocument& Document, int& SameSizes) {
  return [&Document, &SameSizes](const std::function<void(QTextCursor&)>& Change) {
    const std::map<int, PictureLaidOut> Before = pictures_laid_out(Document);
    // A change that writes a picture's scale again as it was leaves no trace in its format: it is
    // told by the document reporting that picture's character, and only it, changed.
    std::vector<std::array<int, 3>> Reported;
    {
      QObject Watching;
      qz::connect(&Document, &QTextDocument::contentsChange, &Watching,
                  [&Reported](int From, int Removed, int Added) { Reported.push_back({From, Removed, Added}); });
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    const std::map<int, PictureLaidOut> After = pictures_laid_out(Document);
    for (const auto& [Position, Now] : After) {
      const auto Was = Before.find(Position);
      if (Was == Before.end() || Was->second.Width != Now.Width || Was->second.Height != Now.Height) continue;
      const bool IsTouchedAlone = Reported.size() == 1 && Reported[0] == std::array{Position, 1, 1};
      if (Was->second.Scale != Now.Scale || IsTouchedAlone) ++SameSizes;
    }
  };
}

// The stretches in front of a picture sized on its page, once settled, may move it by whole pages:
// where it stands on its page is as then, and the scale worked out for its new page may differ
// from the one it has in its last digits only. The layout gives it the same size: a whole pass
// writes no change for it.
TEST(PageRules, AWholePassWritesNoPictureScaleAtWhichThePictureKeepsItsSize) {
  int Pictures = 0;
  for (int Step = 0; Step < 40; ++Step) {
    const double PageHeight = 262.0 + Step * 1.7;
    QTextDocument Document;
    write_chapters_with_pictures(Document, PageHeight);
    int SameSizes = 0;
    lay_out_pages(Document, runner_counting_same_sizes(Document, SameSizes));
    Pictures += pictures_made_smaller_from(Document, 0);
    EXPECT_EQ(SameSizes, 0) << "pages of " << PageHeight;
  }
  EXPECT_GE(Pictures, 200) << "most chapters have a picture made smaller";
}

// Proposals and edits read as the page-rule fuzz target reads its input, after which the walk
// sizes a picture, ahead of the layout under headings or at its step, at a scale worked out from
// a top reached by other sums than the one it was sized at: the very scale it has, or one that
// differs from it in its last digits only. The walk writes no change for it, and leaves the pages
// of a whole pass.
TEST(PageRuleTracker, FuzzedEditsWriteNoPictureScaleAtWhichThePictureKeepsItsSize) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    QByteArray Hex;
  } Cases[] = {
      {"a paragraph added in front of a picture under three headings behind a long table",
       "e8999c1635cb38122a773a1300af200401f80aee2afc0a4f207b105720bc1a8e030e34eb3adc2a8b0bd30bbb1bc813d302d88a0e0e13"
       "70ba4b87"},
      {"a note on its own page inserted in front of a chapter heading right above its picture",
       "4ffa0b0b200e0a2334351a0a246831db0a7b1039013200fc0a9107b20427a1eae8e5817092e4183fc71eb8bcd3211dc470233c"},
      {"chapters with writer's breaks, edits in front of a chapter heading right above its picture",
       "d6cc8b2113bc13c90a7d23db00671aa7204a0a95014233ae23c0002b2a613a9c05d50a1330f800ae2a9a3a763af91af2247b38a51a1d"
       "04b61ab3037704433a760a760ae33864002bb56a"},
      {"a picture above a heading sized again at the very scale it has",
       "6eee970a00000000000000000a9101000d000a000e000d00099204657791720d6e6e775dc62b15006e6e"},
  };
  for (const auto& C : Cases) {
    const QByteArray Bytes = QByteArray::fromHex(C.Hex);
    input::Bytes In(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), std::size_t(Bytes.size()));
    const input::Families& Names = input::OFFICE_FAMILIES;
    const std::unique_ptr<input::Built> Made = input::read_proposal(In, Names);
    QTextDocument& Document = *Made->Document;
    int SameSizes = 0;
    const FormatChangeRunner Runner = runner_counting_same_sizes(Document, SameSizes);
    input::lay_out_as_the_editor(*Made, Runner);
    input::make_edits(*Made, In, Names, {}, Runner);
    EXPECT_EQ(SameSizes, 0) << C.Name;
    const QStringList AfterEdits = layout_state(Document);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(AfterEdits, layout_state(Document)) << C.Name;
  }
}

// Whether a break stands before each table of the root frame that holds tables of its own, by the
// table's first position: on the table, or after the block in front of it.
std::map<int, bool> breaks_before_tables_of_tables(QTextDocument& Document) {
  std::map<int, bool> Breaks;
  for (QTextFrame* Frame : Document.rootFrame()->childFrames()) {
    auto* Table = qobject_cast<QTextTable*>(Frame);
    if (Table == nullptr || Table->childFrames().isEmpty()) continue;
    const QTextBlock InFront = Document.findBlock(Table->firstPosition() - 1);
    Breaks[Table->firstPosition()] = page_break_before(Table->frameFormat()) ||
                                     (InFront.isValid() && page_break_after(InFront.blockFormat()));
  }
  return Breaks;
}

// The fuzzed proposal Made laid out as the editor lays it out and its edits read from In made, each
// change of a pass through Runner and EachPass called before each pass: the document after the
// edits is what a pass over the whole of it leaves.
void edit_as_the_editor_and_expect_a_whole_pass(test::page_rule_input::Built& Made, test::page_rule_input::Bytes& In,
                                                const std::function<void()>& EachPass, const FormatChangeRunner& Runner,
                                                const std::string& Name) {
  namespace input = test::page_rule_input;
  input::lay_out_as_the_editor(Made, Runner);
  EachPass();
  input::make_edits(Made, In, input::OFFICE_FAMILIES, EachPass, Runner);
  QTextDocument& Document = *Made.Document;
  const QStringList AfterEdits = layout_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, layout_state(Document)) << Name;
}

// Whether a break stands before the paragraph right in front of each table of the root frame that
// holds tables of its own (a caption, say), by that paragraph's position.
std::map<int, bool> breaks_before_paragraphs_over_tables_of_tables(QTextDocument& Document) {
  std::map<int, bool> Breaks;
  for (QTextFrame* Frame : Document.rootFrame()->childFrames()) {
    auto* Table = qobject_cast<QTextTable*>(Frame);
    if (Table == nullptr || Table->childFrames().isEmpty()) continue;
    const QTextBlock InFront = Document.findBlock(Table->firstPosition() - 1);
    if (InFront.isValid()) Breaks[InFront.position()] = page_break_before(InFront.blockFormat());
  }
  return Breaks;
}

// The proposal and edits of a page-rule fuzz input given as hex digits, laid out as the editor
// lays them out: the most times a pass set a break before a table of tables again after one of
// its changes took it away. The pages after the edits are checked against a whole pass.
int most_breaks_set_again_before_tables_of_tables(const QByteArray& Hex, const char* Name) {
  namespace input = test::page_rule_input;
  const QByteArray Bytes = QByteArray::fromHex(Hex);
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), std::size_t(Bytes.size()));
  const input::Families& Names = input::OFFICE_FAMILIES;
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, Names);
  QTextDocument& Document = *Made->Document;
  // By table, how often a change of the pass set its break again after one took it away.
  std::map<int, int> SetAgain;
  std::map<int, bool> TakenAway;
  int Most = 0;
  const FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
    const std::map<int, bool> Before = breaks_before_tables_of_tables(Document);
    {
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    for (const auto& [Table, IsBreak] : breaks_before_tables_of_tables(Document)) {
      const auto Was = Before.find(Table);
      if (Was == Before.end() || Was->second == IsBreak) continue;
      if (!IsBreak) TakenAway[Table] = true;
      if (IsBreak && TakenAway[Table]) Most = std::max(Most, ++SetAgain[Table]);
    }
  };
  const auto each_pass = [&] {
    SetAgain.clear();
    TakenAway.clear();
  };
  edit_as_the_editor_and_expect_a_whole_pass(*Made, In, each_pass, Runner, Name);
  return Most;
}

// A table holding tables of its own, which the prediction does not place, with the break in front
// of it that keeps its first row of text whole: the pass after an edit in it takes that break away
// and reads the layout, which sets it again, then the rows rule spaces the table's later rows, and
// the pass goes on from the table again. Its first rows stand as they did, so the break is decided
// as it was: it stays, where taking it away and setting it again would cost two layouts of the
// whole table for nothing. The pages are those of a whole pass.
TEST(PageRuleTracker, ABreakBeforeATableOfTablesIsTakenAwayAndSetAgainAtMostOnceAPass) {
  const struct {
    const char* Name;
    QByteArray Hex;
  } Cases[] = {
      {"sections with tables pasted into the cells of tables under a break of the writer's",
       "4fc36c0563e363aac39cf8cab318885a0601c3690041450169eb04875a0485dd04976c05a7ff"},
      {"sections with tables pasted into a banner's table and the table behind it",
       "1bda7f0318e3082c116ef82907005eaf04857d0153540472f2001f84049a5209c420056ce3"},
      {"sections with tables pasted into the cells of a long table, words typed into them",
       "edebce07881f6843b863bd14b75cd66d378ffbd2070895a904b5e908d7db044bd7015d5e0777ae04ed7d0425c0"},
      {"tables nested several deep in a long table, edits in their cells",
       "8896290c03dd00a600f9d6dcd69710c110e0a17c105800665a8000b6033e070eb5c404b54c0eb5d7d6b5df04b5e518b5f304b5fc0465"
       "68"},
  };
  for (const auto& C : Cases) EXPECT_LE(most_breaks_set_again_before_tables_of_tables(C.Hex, C.Name), 1) << C.Name;
}

// The proposal and edits of a page-rule fuzz input given as hex digits, laid out as the editor
// lays them out: how often a change of a pass took away a break before a caption right above a
// table of tables (any paragraph right in front of one) that an earlier change of the same pass
// had set there and a change after that had left in place (the walk checks a break it sets on the
// layout that follows, and may take it away at once), with nothing in front of the table changed
// since it was set. The pages after the edits are checked against a whole pass.
int caption_breaks_taken_away_again_unchanged(const QByteArray& Hex, const char* Name) {
  namespace input = test::page_rule_input;
  const QByteArray Bytes = QByteArray::fromHex(Hex);
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), std::size_t(Bytes.size()));
  const input::Families& Names = input::OFFICE_FAMILIES;
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, Names);
  QTextDocument& Document = *Made->Document;
  // By caption, the break a change of this pass set there with nothing in front of its table
  // changed since: just set, or left in place by a later change too.
  enum class Set { Just, Kept, Changed };
  std::map<int, Set> Breaks;
  int Again = 0;
  const FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
    const std::map<int, bool> Before = breaks_before_paragraphs_over_tables_of_tables(Document);
    int FirstTouched = INT_MAX;
    QObject Watching;
    qz::connect(&Document, &QTextDocument::contentsChange, &Watching,
                [&FirstTouched](int From, int, int) { FirstTouched = std::min(FirstTouched, From); });
    {
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    const std::map<int, bool> After = breaks_before_paragraphs_over_tables_of_tables(Document);
    for (auto& [Caption, State] : Breaks) {
      if (State == Set::Changed) continue;
      const QTextBlock Block = Document.findBlock(Caption);
      const auto Was = Before.find(Caption);
      const auto Now = After.find(Caption);
      const bool IsTakenAway = Was != Before.end() && Now != After.end() && Was->second && !Now->second;
      // The change that takes the break away touches the caption itself, in front of the table.
      if (IsTakenAway && State == Set::Kept) ++Again;
      State = FirstTouched < Block.position() + Block.length() ? Set::Changed : Set::Kept;
    }
    for (const auto& [Caption, IsBreak] : After) {
      const auto Was = Before.find(Caption);
      if (Was != Before.end() && !Was->second && IsBreak) Breaks[Caption] = Set::Just;
    }
  };
  edit_as_the_editor_and_expect_a_whole_pass(*Made, In, [&] { Breaks.clear(); }, Runner, Name);
  return Again;
}

// A caption right above a table of tables, which the prediction does not place, with the break in
// front of it that brings it together with the table's first row of text: the pass after an edit
// in front takes that break away and reads the layout, which sets it again, then the rows rule
// spaces the table's later rows, and the pass goes on from the caption again. Nothing in front of
// the table and none of the rows the break keeps with the caption changed, so the break is decided
// as it was: it stays, where taking it away and setting it again would cost two layouts of all that
// follows for nothing. The pages are those of a whole pass.
TEST(PageRuleTracker, ABreakBeforeACaptionOverATableOfTablesStaysForTheLaterRoundsOfItsPass) {
  const struct {
    const char* Name;
    QByteArray Hex;
  } Cases[] = {
      {"a caption pushed to the next page over a long table of tables, edits in front of it",
       "ef800f0c085a203d03c95a25d62c08cac8a81a9b0bdd1a9d0161085f0d42030ea6e7224c522bfb6a6189d2c8a57d76f410fc684d24d5c"
       "a"},
      {"a section with a table pasted into a long table's row, text deleted and a paragraph added",
       "0df8d3123f38db0c6a2d76d278458b5e17fe0841b90786a1087ce2a165b3d16c693eb70b588099ff0b630204bae2015aa102b76d"},
  };
  for (const auto& C : Cases) EXPECT_EQ(caption_breaks_taken_away_again_unchanged(C.Hex, C.Name), 0) << C.Name;
}

// The same, where the table's first row holds a cell that fits on a page whose lines would run
// past the page's foot even were the table to start right where the item in front ends, and the
// first line of every cell of that row stands above the foot: the layout at hand shows that the
// break would be set again, so no pass takes it away.
TEST(PageRuleTracker, ABreakBeforeATableOfTablesWhoseFirstRowTheFootWouldCutStaysInPlace) {
  const struct {
    const char* Name;
    QByteArray Hex;
  } Cases[] = {
      {"headings, captions and pictures, a table pasted into a long table's cell behind a caption",
       "23a8ed14b1c7855dbd8087304117b952eb1f5999b101644c8afec01a4f18f7d741aed06e5fe742d6fe08b8429cee0600bd3100f497"
       "04768f039f8304745c0731cb02d071"},
      {"chapters with pictures and banners, tables pasted into the cells of a long table",
       "776e3424475a18b15cc626d7b8713b1ee094a905a7c4a869c72c18ff8675989fb9170abf35c0c056209e6f358b72f24d0e0ac62f58b7"
       "3c34ba67aa1c3523b02755130789e88ee942a875b270fcc507068c70028797044ce504f36207492f09c36d0098fb03efce"},
      {"a long table behind a paragraph, tables pasted into its cells several deep",
       "515e5801b11e07180502f75c1802650ee1751883c701c2560406ef"},
  };
  for (const auto& C : Cases) EXPECT_EQ(most_breaks_set_again_before_tables_of_tables(C.Hex, C.Name), 0) << C.Name;
}

// A table of tables whose spaces were measured behind the break before it, which the pass then
// took away as those spaces sent the table on by themselves: after an edit in it, its spaces are
// cleared, and the walk, reading it without them, would set that break again in a layout of the
// whole table of its own. The change that clears them puts it back instead, for the walk to check
// on the layout at hand. No pass after an edit sets the break alone before such a table
// once its spaces are gone; the pages are those of a whole pass.
TEST(PageRuleTracker, ABreakBeforeATableOfTablesItsSpacesSentOnComesBackWithTheirClearing) {
  namespace input = test::page_rule_input;
  const QByteArray Bytes = QByteArray::fromHex(
      "4400400c7954a9a9a9a9a9a9a9a9a9a9a9a9a9a9a987a9a9086fd6d6d6d605d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6d6");
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), std::size_t(Bytes.size()));
  const input::Families& Names = input::OFFICE_FAMILIES;
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, Names);
  QTextDocument& Document = *Made->Document;
  // By table of tables, whether its spaces stood under a key that says they sent it on when the
  // pass began.
  std::map<int, bool> SentOn;
  const auto key_of = [&](int At) {
    for (QTextFrame* Frame : Document.rootFrame()->childFrames())
      if (Frame->firstPosition() == At) return Frame->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray();
    return QByteArray();
  };
  int SetAlone = 0;
  int Passes = 0;
  const FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
    const std::map<int, bool> Before = breaks_before_tables_of_tables(Document);
    std::map<int, QByteArray> KeysBefore;
    for (const auto& Entry : Before) KeysBefore[Entry.first] = key_of(Entry.first);
    {
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    for (const auto& [Table, IsBreak] : breaks_before_tables_of_tables(Document)) {
      const auto Was = Before.find(Table);
      if (Was != Before.end() && !Was->second && IsBreak && SentOn[Table] && KeysBefore[Table].isEmpty()) ++SetAlone;
    }
  };
  const auto each_pass = [&] {
    ++Passes;
    SentOn.clear();
    for (const auto& Entry : breaks_before_tables_of_tables(Document))
      SentOn[Entry.first] = key_of(Entry.first).contains("sent on ");
  };
  input::lay_out_as_the_editor(*Made, Runner);
  // The edits as make_edits makes them, the keys read once each is made, at the positions its pass
  // finds the tables at.
  const int Edits = In.at_end() ? 0 : 1 + In.next() % input::MAX_EDITS;
  for (int Edit = 0; Edit < Edits && !In.at_end(); ++Edit) {
    const int Kind = In.next();
    const int Where = In.next();
    input::make_edit(Names, Document, Kind, Where, In.next(), Made->Blocks + Edit);
    each_pass();
    input::lay_out_as_the_editor(*Made, Runner);
  }
  EXPECT_GT(Passes, 1);
  EXPECT_EQ(SetAlone, 0);
  const QStringList AfterEdits = layout_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, layout_state(Document));
}

// Of each table of the root frame, by its first position: whether a break stands before it, and
// the key of its rows' spaces with the spaces themselves.
struct TableMarks {
  bool IsBroken = false;
  QByteArray Key;
  QByteArray Spaces;
  bool operator==(const TableMarks&) const = default;
};
std::map<int, TableMarks> marks_of_tables(QTextDocument& Document) {
  std::map<int, TableMarks> Marks;
  for (QTextFrame* Frame : Document.rootFrame()->childFrames()) {
    auto* Table = qobject_cast<QTextTable*>(Frame);
    if (Table == nullptr) continue;
    Marks[Table->firstPosition()] = {detail::breaks_before_table(*Table, false),
                                     Table->format().property(COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray(),
                                     detail::row_spaces_key(*Table)};
  }
  return Marks;
}

// Tables nested several deep in a long table whose first row holds the space the rows rule gave
// it behind the break in front: an edit's pass takes that break away, and the layout still sends
// the table on to where it stood, for its first row with that space does not fit in the rest of
// the page in front. The key of its spaces, which tells where they were measured, then says so:
// it goes in the change that takes the break away, not in a change of its own, each a layout of
// the whole table. The pages are those of a whole pass.
TEST(PageRuleTracker, TheKeyOfATableSentOnByItsOwnSpaceGoesInTheChangeThatTakesTheBreakBeforeItAway) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    QByteArray Hex;
  } Cases[] = {
      {"tables pasted into the cells of a long table, one under another",
       "a5c06f070666a1a45bd65bb831d15a7203c4a1c7070ed9710e96c418d94204d94e18d95b0ed9cd0ed952d6d942"},
  };
  for (const auto& C : Cases) {
    const QByteArray Bytes = QByteArray::fromHex(C.Hex);
    input::Bytes In(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), std::size_t(Bytes.size()));
    const input::Families& Names = input::OFFICE_FAMILIES;
    const std::unique_ptr<input::Built> Made = input::read_proposal(In, Names);
    QTextDocument& Document = *Made->Document;
    // Changes that wrote only a table's key, right after one that took the break before it away.
    int KeysAlone = 0;
    std::map<int, bool> BreakJustGone;
    const FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
      const std::map<int, TableMarks> Before = marks_of_tables(Document);
      {
        QTextCursor Cursor(&Document);
        const EditBlockGuard Guard(Cursor);
        Change(Cursor);
      }
      const std::map<int, TableMarks> After = marks_of_tables(Document);
      std::map<int, bool> Gone;
      bool IsOtherwise = Before.size() != After.size();
      std::vector<int> KeyOnly;
      for (const auto& [At, Now] : After) {
        const auto Was = Before.find(At);
        if (Was == Before.end()) {
          IsOtherwise = true;
          continue;
        }
        if (Was->second == Now) continue;
        if (Was->second.IsBroken && !Now.IsBroken) Gone[At] = true;
        if (Was->second.IsBroken == Now.IsBroken && Was->second.Spaces == Now.Spaces && !Now.Key.isEmpty()) {
          KeyOnly.push_back(At);
        } else {
          IsOtherwise = true;
        }
      }
      if (!IsOtherwise)
        for (const int At : KeyOnly) KeysAlone += BreakJustGone[At] ? 1 : 0;
      BreakJustGone = Gone;
    };
    input::lay_out_as_the_editor(*Made, Runner);
    input::make_edits(*Made, In, Names, [&] { BreakJustGone.clear(); }, Runner);
    EXPECT_EQ(KeysAlone, 0) << C.Name;
    const QStringList AfterEdits = layout_state(Document);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(AfterEdits, layout_state(Document)) << C.Name;
  }
}

// Lead lines of text, a heading, a heading of a few lines, then a picture Height high at the end.
void write_headings_over_a_picture(QTextDocument& Document, int Lead, int Height) {
  QTextCursor Cursor = start_document(Document);
  write_paragraph(Cursor, Lead);
  write_heading(Cursor, QStringLiteral("Chapter"));
  write_heading(Cursor, QStringLiteral("A heading long enough to run over three lines of a page this wide, and on"));
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(120);
  Picture.setHeight(Height);
  Cursor.insertImage(Picture);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
}

// The small picture under the headings fits on the page a break before them opens. Made taller,
// it would run on to the next page behind that break, away from them; without the break, the
// long heading runs over the page's foot and the picture, made smaller, stays under its last
// line. The step that would set that break again sizes the picture first, as every step does:
// the walk takes the break away and gives the picture the size a whole pass gives it.
TEST(PageRuleTracker, APictureMadeTallerBehindHeadingsABreakKeptWithItGetsTheSizeOfAWholePass) {
  int Smaller = 0;
  for (int Lead = 2; Lead < 26; ++Lead) {
    for (const int Small : {40, 100}) {
      for (const int Tall : {200, 225, 250, 275, 290}) {
        QTextDocument Document;
        write_headings_over_a_picture(Document, Lead, Small);
        PageRuleTracker Tracker;
        Tracker.lay_out_pages(Document);
        QTextCursor Picture(&Document);
        Picture.setPosition(Document.characterCount() - 2);
        Picture.setPosition(Document.characterCount() - 1, QTextCursor::KeepAnchor);
        QTextImageFormat Format = Picture.charFormat().toImageFormat();
        Format.setHeight(Tall);
        Picture.setCharFormat(Format);
        Tracker.lay_out_pages(Document);
        const std::unique_ptr<QTextDocument> Whole = laid_out_whole_afresh(Document);
        Smaller += pictures_made_smaller_from(*Whole, 0);
        EXPECT_EQ(layout_state(Document), layout_state(*Whole))
            << Lead << " lines in front, the picture " << Small << " then " << Tall << " high";
      }
    }
  }
  EXPECT_GE(Smaller, 10) << "the picture made taller is made smaller on many pages";
}

// Sections of pictures of many heights in a run, now and then a short paragraph between two, on
// small pages: many of them do not fit under what stands before them and are made smaller.
void write_runs_of_pictures(QTextDocument& Document, double PageHeight, int Shape) {
  QTextCursor Cursor = start_document(Document);
  for (int Section = 0; Section < 3; ++Section) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 5 + Shape) % 7);
    for (int Picture = 0; Picture < 4; ++Picture) {
      Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      QTextImageFormat Format;
      Format.setName(QStringLiteral("chart.png"));
      Format.setWidth(150);
      Format.setHeight(120 + (Picture * 53 + Shape * 29) % 170);
      Cursor.insertImage(Format);
      if ((Picture + Shape) % 3 == 0) write_paragraph(Cursor, 1 + (Picture + Shape) % 4);
    }
    write_paragraph(Cursor, 1 + (Section + Shape) % 3);
  }
  Document.setPageSize(QSizeF(400, PageHeight));
}

// An edit in the first section moves the pictures behind it. Where the walk sizes a picture
// ahead with what follows and runs the step again on that layout, the steps after it read the
// layout as any step does: they size the pictures they reach, and the walk may settle or leap.
// (Those steps were once all taken as run again: the walk went on to the end and left every
// picture it passed at its own size.)
TEST(PageRuleTracker, AnEditInFrontOfRunsOfPicturesLeavesThePictureSizesOfAWholePass) {
  const std::pair<const char*, std::function<void(QTextCursor&)>> Edits[] = {
      {"lines typed", add_lines}, {"a paragraph added", add_paragraph}, {"a paragraph removed", remove_block},
      {"an empty line added", add_empty_line}};
  int Smaller = 0;
  for (int Step = 0; Step < 22; ++Step) {
    const double PageHeight = 250 + Step * 3.7;
    for (int Shape = 0; Shape < 6; ++Shape) {
      for (const auto& [EditName, Edit] : Edits) {
        const std::string Name = std::string(EditName) + ", pages of " + std::to_string(PageHeight) + ", shape " +
                                 std::to_string(Shape);
        QTextDocument Document;
        write_runs_of_pictures(Document, PageHeight, Shape);
        PageRuleTracker Tracker;
        Tracker.lay_out_pages(Document);
        QTextCursor Cursor(Document.findBlockByNumber(2));
        Edit(Cursor);
        Tracker.lay_out_pages(Document);
        const std::unique_ptr<QTextDocument> Whole = laid_out_whole_afresh(Document);
        Smaller += pictures_made_smaller_from(*Whole, 0);
        EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << Name;
      }
    }
  }
  EXPECT_GT(Smaller, 500) << "the rule makes many of the pictures smaller";
}

// Sheets as the printed page has them, shorter than A4, with margins on every side, and type of
// the size most proposals take.
void set_short_sheet(QTextDocument& Document, double Margin, double Share) {
  Proposal Record;
  Record.MarginTopCm = Record.MarginBottomCm = Margin;
  Record.MarginLeftCm = Record.MarginRightCm = 1.75;
  QFont Font = Document.defaultFont();
  Font.setFamily(QStringLiteral("Arial"));
  Font.setPointSizeF(11);
  Document.setDefaultFont(Font);
  set_on_sheet(Document, Record);
  const QSizeF Sheet = sheet_size_px();
  Document.setPageSize(QSizeF(Sheet.width(), Sheet.height() * Share));
}

// A table of rows of prose of different lengths, as a log frame has them.
QString prose_table(int Seed, int Shift, int Rows, int Padding, int MostWords) {
  QString Html = QStringLiteral("<table border='1' cellpadding='%1' width='100%'>").arg(Padding);
  for (int Row = 0; Row < Rows; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                .arg(Row + 1)
                .arg(shapes::prose(Seed + Row, 1 + (Row * 7 + Shift) % MostWords))
                .arg((Row + 1) * 250);
  return Html + QStringLiteral("</table>");
}

// The rules as the editor runs them after each change: the headings sized from where the
// document changed, then the tracker's pass.
void lay_out_as_the_editor(QTextDocument& Document, PageRuleTracker& Rules) {
  Document.pageCount();
  const auto [From, To] = Rules.pending_range(Document);
  size_headings_as_printed(Document, From, To);
  Rules.lay_out_pages(Document);
}

// Edits inside the cells of a long table whose first row the rule pads down to its page's foot:
// a section written into its second row, then a paragraph added to a later row. The pass after
// each edit reads the table without the spaces that were measured for the rows it held before,
// as a pass over the whole document does, and leaves its pages: otherwise it keeps the table on
// the page of the paragraph in front, pads its first row for where it stood there, and the
// layout then moves the table on with that space, a page longer.
TEST(PageRuleTracker, EditsInsideATablesCellsLeaveTheRowSpacesAndPagesOfAWholePass) {
  QTextDocument Document;
  QString Html = QStringLiteral("<p style='font-family:\"Times New Roman\"; line-height:138%; margin-bottom:8pt'>%1.</p>")
                     .arg(shapes::prose(0, 85));
  for (int Section = 1; Section <= 5; ++Section)
    Html += QStringLiteral("<h%1 style='margin-top:16pt; margin-bottom:6pt'>Section %2 %3</h%1>")
                .arg(Section < 5 ? 1 : 2)
                .arg(Section)
                .arg(shapes::prose(Section, Section == 4 ? 2 : Section == 5 ? 6 : 0));
  Html += QStringLiteral("<p style='line-height:138%; margin-bottom:8pt'>%1.</p>").arg(shapes::prose(6, 57));
  Html += prose_table(7, 9, 11, 6, 40);
  Document.setHtml(Html);
  set_short_sheet(Document, 3.25, 0.5792);
  PageRuleTracker Rules;
  lay_out_as_the_editor(Document, Rules);
  QTextTable* Table = QTextCursor(Document.find(QStringLiteral("Activity 2"))).currentTable();
  ASSERT_NE(Table, nullptr);

  QTextCursor Cursor = Table->cellAt(1, 0).lastCursorPosition();
  Cursor.insertBlock();
  Cursor.insertHtml(QStringLiteral("<h2 style='margin-top:16pt; margin-bottom:6pt'>Section 8 </h2>"
                                   "<p style='line-height:115%; margin-bottom:8pt'>%1.</p>")
                        .arg(shapes::prose(8, 25)) +
                    prose_table(8, 70, 24, 2, 9));
  lay_out_as_the_editor(Document, Rules);
  ASSERT_GT(detail::row_space_of(*Table), 0) << "the rule pads the table's rows";
  Cursor = Table->cellAt(5, 2).lastCursorPosition();
  Cursor.insertBlock();
  Cursor.insertText(shapes::prose(11, 49));
  lay_out_as_the_editor(Document, Rules);
  const QStringList AfterEdits = test::page_rule_state(Document);
  const double Spaces = detail::row_space_of(*Table);

  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, test::page_rule_state(Document));
  EXPECT_DOUBLE_EQ(Spaces, detail::row_space_of(*Table));
}

// The input Data (a seed of the page-rule fuzz target) laid out as the editor lays it out, with
// its edits made, the page rules' changes made through a runner that sees each: how often a change
// of a pass took the spaces of a table's rows away, leaving every break and picture size as it
// stood, and the next change gave them back, leaving every mark of the page rules as before the
// two. The pages after the edits are checked against a whole pass.
int row_spaces_taken_and_given_back(const QByteArray& Data, const std::string& Name) {
  namespace input = test::page_rule_input;
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
  const input::Families& Names = input::OFFICE_FAMILIES;
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, Names);
  QTextDocument& Document = *Made->Document;
  // The marks before the last change of this pass, and whether it took row spaces away alone.
  std::optional<QByteArray> BeforeLast;
  bool WasSpacesAway = false;
  int Back = 0;
  const FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
    const QByteArray Before = detail::computed_marks(Document);
    const std::vector<std::pair<int, QString>> MarksBefore = test::page_rule_marks(Document);
    // The tables of tables that hold spaces, by position.
    const auto spaced_tables_of_tables = [&Document] {
      std::vector<int> Spaced;
      for (QTextFrame* Frame : Document.rootFrame()->childFrames())
        if (!Frame->childFrames().isEmpty() && Frame->format().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY))
          Spaced.push_back(Frame->firstPosition());
      return Spaced;
    };
    const std::vector<int> SpacedBefore = spaced_tables_of_tables();
    {
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    const QByteArray After = detail::computed_marks(Document);
    if (WasSpacesAway && BeforeLast && After == *BeforeLast) ++Back;
    const std::vector<int> SpacedAfter = spaced_tables_of_tables();
    WasSpacesAway = SpacedAfter.size() + 1 == SpacedBefore.size() &&
                    std::includes(SpacedBefore.begin(), SpacedBefore.end(), SpacedAfter.begin(), SpacedAfter.end()) &&
                    test::page_rule_marks(Document) == MarksBefore;
    BeforeLast = Before;
  };
  const auto each_pass = [&] {
    BeforeLast.reset();
    WasSpacesAway = false;
  };
  edit_as_the_editor_and_expect_a_whole_pass(*Made, In, each_pass, Runner, Name);
  return Back;
}

// A table of tables taller than two pages behind a paragraph, with the break in front of it that
// keeps its first row of text whole: an earlier round of the pass decided that break on the table
// without spaces, and the rows rule then spaced the table behind it. The next round takes the
// break away and, the table's first rows holding spaces measured where it no longer stands, would
// read the table without them and give them back: it stands as the earlier round read it, and
// nothing in front of it changed, so the break is set again as then with no layout of the
// table without its spaces and none to give them back, each a layout of all that follows. The
// pages are those of a whole pass. (A long table of tables edited in its cells, sent on by its
// first row's space once the break goes; a caption pushed over a long table; a long table moved
// by whole pages by the spaces of the one in front.)
TEST(PageRuleTracker, ATableOfTablesSpacedBehindABreakDecidedWithoutItsSpacesIsNotReadWithoutThemAgain) {
  const QDir Seeds(QString::fromUtf8(test::fuzz_seeds_dir()) + QStringLiteral("/page_rules"));
  for (const char* Name : {"a_long_table_of_tables_sent_on_by_its_first_rows_space_from_the_break_before_it_edited_in_its_cells",
                           "caption_pushed_to_the_next_page_over_a_long_table_spaced_without_its_break",
                           "long_table_moved_whole_pages_by_the_spaces_of_a_long_table_in_front_while_its_rows_are_planned"}) {
    QFile File(Seeds.filePath(QString::fromUtf8(Name)));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << Name;
    EXPECT_EQ(row_spaces_taken_and_given_back(File.readAll(), Name), 0) << Name;
  }
}

// The input Data (a seed of the page-rule fuzz target) laid out as the editor lays it out, with
// its edits made, the page rules' changes made through a runner that sees each: how many changes
// of the pass after the edit numbered Edit (from 1) left the page rules' marks and the tables' row
// spaces as they stood before an earlier change of that pass, each a layout of all behind it for
// nothing. The pages after the edits are checked against a whole pass.
int marks_brought_back_after_edit(const QByteArray& Data, int Edit, const std::string& Name) {
  namespace input = test::page_rule_input;
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, input::OFFICE_FAMILIES);
  QTextDocument& Document = *Made->Document;
  // The pass the changes belong to (0: the first layout) and the marks before each of its changes.
  int Pass = 0;
  std::vector<QByteArray> Seen;
  int Back = 0;
  const FormatChangeRunner Runner = [&](const std::function<void(QTextCursor&)>& Change) {
    Seen.push_back(detail::computed_marks(Document));
    {
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    if (Pass == Edit && std::find(Seen.begin(), Seen.end() - 1, detail::computed_marks(Document)) != Seen.end() - 1)
      ++Back;
  };
  const auto each_pass = [&] {
    ++Pass;
    Seen.clear();
  };
  edit_as_the_editor_and_expect_a_whole_pass(*Made, In, each_pass, Runner, Name);
  EXPECT_GT(Pass, Edit) << Name << ": the input has fewer edits";
  return Back;
}

// A table of tables taller than two pages behind a paragraph, which the break in front of it keeps
// with its first row of text: the pass after an edit decided that break on the table without
// spaces, and the rows rule then spaced the table behind it. Without the break, the table would
// start under the paragraph, for a cell of its first row fits there with the space it now holds:
// its spaces were measured for another place, so a walk that took the break away would read the
// table without them, as it was decided, and set the break again, bringing back the very marks
// it took away. The pass keeps the break and writes no such change. (A long table of tables
// edited in its cells; a break after the paragraph over a long table whose first row ends with a
// pasted table; a caption between tables whose rows are spaced after a section pasted.)
TEST(PageRuleTracker, ABreakBeforeATableOfTablesItsSpacesWouldNotSendOnIsKeptNotTakenAwayAndSetAgain) {
  const QDir Seeds(QString::fromUtf8(test::fuzz_seeds_dir()) + QStringLiteral("/page_rules"));
  const struct {
    const char* Name;
    int Edit;
  } Cases[] = {
      {"a_long_table_of_tables_sent_on_by_its_first_rows_space_from_the_break_before_it_edited_in_its_cells", 6},
      {"break_after_the_paragraph_in_front_of_a_long_table_whose_first_row_ends_with_a_pasted_table", 1},
      {"caption_between_tables_whose_rows_are_spaced_after_a_section_pasted", 1},
  };
  for (const auto& C : Cases) {
    QFile File(Seeds.filePath(QString::fromUtf8(C.Name)));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << C.Name;
    EXPECT_EQ(marks_brought_back_after_edit(File.readAll(), C.Edit, C.Name), 0) << C.Name << ", edit " << C.Edit;
  }
}

// The page rules' marks and the spaces the rows rule gave the rows of every table, row by row.
QStringList marks_and_row_spaces(QTextDocument& Document) {
  QStringList State = test::page_rule_state(Document);
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame()))
      for (int Row = 0; Row < Table->rows(); ++Row)
        State << QString::number(Table->cellAt(Row, 0).format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY));
  return State;
}

// A long table with a header row behind pictures and headings on short pages: the header row and
// the long row under it do not fit under the empty line in front, so the layout sends the table on,
// and the rows rule spaces that row at the next page's top. An edit in front then brings the line
// in front up, and the two rows fit there: the walk after that edit measures the
// spaces again where the table comes back to, as a whole pass does, a page shorter, instead of
// keeping those of the next page because the table still starts it with them.
TEST(PageRuleTracker, ATableWithAHeaderRowSentOnComesBackOnceAPictureInFrontIsMadeSmaller) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty()) << "the DejaVu fonts are missing (fonts-dejavu-core)";
  const test::page_rule_input::Families Faces{nullptr, "DejaVu Sans", "DejaVu Sans", "DejaVu Serif"};
  const QByteArray Input = QByteArray::fromHex(
      "0bd01514035c144f3a160ab32a06353f1c6a306506a206131df5036d1ec71a3b1d0508b72ac23bca32a618783340030447b60627c801896f06880f");
  test::page_rule_input::Bytes In(reinterpret_cast<const std::uint8_t*>(Input.constData()), std::size_t(Input.size()));
  const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::read_proposal(In, Faces);
  QTextDocument& Document = *Made->Document;
  test::page_rule_input::lay_out_as_the_editor(*Made);
  // Before the last edit, the table with the header row is sent on with the row under it spaced.
  int Edit = 0;
  bool IsSentOn = false;
  test::page_rule_input::make_edits(*Made, In, Faces, [&] {
    if (++Edit != 3) return;
    for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
      const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame());
      if (Table == nullptr || Table->format().headerRowCount() != 1) continue;
      const QTextBlock InFront = Document.findBlock(Table->firstPosition() - 1);
      const double PageHeight = Document.pageSize().height();
      IsSentOn = page_index_at(Document.documentLayout()->blockBoundingRect(InFront).top(), PageHeight) <
                     page_index_at(Document.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(Table)).top(), PageHeight) &&
                 Table->cellAt(1, 0).format().doubleProperty(COMPUTED_ROW_SPACE_PROPERTY) > 0;
    }
  });
  ASSERT_EQ(Edit, 4);
  EXPECT_TRUE(IsSentOn);
  const QStringList AfterEdits = marks_and_row_spaces(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, marks_and_row_spaces(Document));
}

// Two long tables one after the other, headings behind them, on a short page with wide margins;
// with a break of the writer's at the end (WithWritersBreak) or without. The second table's first
// row does not fit after the first table unspaced, so the page rules break before it; once the
// rows rule spaces the first table, the second starts where its first row fits, and the break
// goes. Spaced where it stood after the break, that row holds a space that no longer fits there.
std::unique_ptr<test::page_rule_input::Built> two_long_tables(bool WithWritersBreak) {
  const QByteArray Bytes = QByteArray::fromHex(WithWritersBreak ? "8f8f0808083f086c0b01" : "8f8f0808083f086c");
  test::page_rule_input::Bytes In(reinterpret_cast<const std::uint8_t*>(Bytes.constData()), std::size_t(Bytes.size()));
  return test::page_rule_input::read_proposal(In, test::page_rule_input::OFFICE_FAMILIES);
}

// A table the rows rule spaced behind a break that the pass over its new place takes away is read
// without those spaces, as the first pass read it: they would split its first row where it stands
// now and keep the break. So the pages in front of a break of the writer's, decided in rounds, are
// those of the walk over one stretch, the rows of both tables whole, the whole pass and the rules
// run one after the other alike.
TEST(PageRuleTracker, ASpaceSetBehindABreakTakenAwayKeepsNoBreakBeforeALongTable) {
  std::vector<QStringList> Tables;
  for (const bool WithWritersBreak : {false, true}) {
    for (const bool IsTogether : {true, false}) {
      const std::unique_ptr<test::page_rule_input::Built> Made = two_long_tables(WithWritersBreak);
      QTextDocument& Document = *Made->Document;
      if (IsTogether) {
        lay_out_pages_and_rows(Document);
      } else {
        lay_out_pages(Document);
        keep_table_rows_whole(Document);
      }
      EXPECT_TRUE(test::split_rows(Document).empty()) << WithWritersBreak << IsTogether;
      QStringList Lines;
      for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
        if (QTextFrame* Table = It.currentFrame())
          Lines << QStringLiteral("%1 at %2, %3")
                       .arg(Table->firstPosition())
                       .arg(Document.documentLayout()->frameBoundingRect(Table).top())
                       .arg(detail::breaks_before_table(*Table, false));
      ASSERT_EQ(Lines.size(), 2);
      Tables.push_back(Lines);
    }
  }
  for (const QStringList& Lines : Tables) EXPECT_EQ(Lines, Tables.front());
  EXPECT_TRUE(Tables.front()[1].endsWith(QStringLiteral(", 0"))) << Tables.front()[1].toStdString();
}

// A table under its caption, captions, headings and two one-row banner tables at the end, on short
// pages, then sections and paragraphs added in front of the banners: sent on by a break, the first
// banner still does not stand on one page with what it keeps together, so the walk sets that break
// and takes it away again at the step in front of it. The steps after, of the banners as headings,
// would set the same break and find it apart again, for what follows them stands behind it: the
// walk does not set it again, and the pages are those of a whole pass.
TEST(PageRuleTracker, ABreakThatKeepsNothingTogetherIsNotSetAgainAtTheStepsBehind) {
  const QString Sans = test::register_dejavu_fonts();
  ASSERT_FALSE(Sans.isEmpty()) << "the DejaVu fonts are missing (fonts-dejavu-core)";
  const test::page_rule_input::Families Faces{nullptr, "DejaVu Sans", "DejaVu Sans", "DejaVu Serif"};
  const std::vector<std::uint8_t> Input{0x44, 0xa0, 0xca, 0x0a, 0x36, 0xc8, 0x18, 0xd2, 0x36, 0x0e, 0x36, 0x50, 0x31, 0x19,
                                        0x0d, 0xaa, 0x33, 0xe9, 0x01, 0x58, 0x36, 0x78, 0x07, 0x7e, 0x27, 0xb0, 0x04, 0xae,
                                        0xf3, 0xba, 0x02, 0xb5, 0x2c, 0x2c, 0xaf, 0x36, 0x02, 0x52, 0x69, 0x2c, 0xd8, 0xa7};
  test::page_rule_input::Bytes In(Input.data(), Input.size());
  const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::read_proposal(In, Faces);
  QTextDocument& Document = *Made->Document;
  test::page_rule_input::lay_out_as_the_editor(*Made);
  const int Edits = 1 + In.next() % test::page_rule_input::MAX_EDITS;
  for (int Edit = 0; Edit < Edits; ++Edit) {
    const int Kind = In.next();
    const int Where = In.next();
    test::page_rule_input::make_edit(Faces, Document, Kind, Where, In.next(), Made->Blocks + Edit);
    // The breaks of its own each change of the pass set (+1) or took away (-1), by the block or
    // table that holds each, as the editor lays its pages out: a mark is the second figure of a
    // block's line, the third of a table's.
    std::vector<std::vector<std::pair<int, int>>> Changes;
    const auto own_break = [](const QString& Line) {
      return Line.section(QLatin1Char(' '), Line.startsWith(QStringLiteral("table")) ? 2 : 1, 1).toInt() != 0;
    };
    const FormatChangeRunner Watching = [&Document, &Changes, own_break](const std::function<void(QTextCursor&)>& Change) {
      const std::vector<std::pair<int, QString>> Before = test::page_rule_marks(Document);
      {
        QTextCursor Cursor(&Document);
        const EditBlockGuard Guard(Cursor);
        Change(Cursor);
      }
      const std::vector<std::pair<int, QString>> After = test::page_rule_marks(Document);
      std::vector<std::pair<int, int>> Made;
      for (std::size_t Mark = 0; Mark < std::min(Before.size(), After.size()); ++Mark)
        if (own_break(Before[Mark].second) != own_break(After[Mark].second))
          Made.emplace_back(After[Mark].first, own_break(After[Mark].second) ? 1 : -1);
      Changes.push_back(std::move(Made));
    };
    test::page_rule_input::lay_out_as_the_editor(*Made, Watching);
    // A break set alone, taken away alone in the next change and set alone again in the one after.
    for (std::size_t Change = 0; Change + 2 < Changes.size(); ++Change) {
      const auto alone = [&](std::size_t At, int Way) {
        return Changes[At].size() == 1 && Changes[At][0] == std::pair{Changes[Change][0].first, Way};
      };
      EXPECT_FALSE(Changes[Change].size() == 1 && alone(Change, 1) && alone(Change + 1, -1) && alone(Change + 2, 1))
          << "edit " << Edit + 1 << ": the break at " << Changes[Change][0].first << " set again in change "
          << Change + 3 << " of " << Changes.size();
    }
  }
  const QStringList AfterEdits = layout_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, layout_state(Document));
}

// Every input in the fuzz target's seeds, those it found faults with among them, replayed as the
// fuzz target runs it: the families it names, the editor's pass after each edit, then a pass over
// the whole edited document. No walk passes its bound, and the pages are the same.
TEST(PageRuleTracker, EverySeedOfThePageRuleFuzzTargetLeavesThePagesOfAWholePass) {
  const QDir Seeds(QString::fromUtf8(test::fuzz_seeds_dir()) + QStringLiteral("/page_rules"));
  const QStringList Names = Seeds.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(Names.isEmpty()) << Seeds.path().toStdString();
  for (const QString& Name : Names) {
    QFile File(Seeds.filePath(Name));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << Name.toStdString();
    const QByteArray Data = File.readAll();
    test::page_rule_input::Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
    const test::page_rule_input::Families& Office = test::page_rule_input::OFFICE_FAMILIES;
    const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::read_proposal(In, Office);
    const std::size_t CutShort = walks_cut_short();
    test::page_rule_input::lay_out_as_the_editor(*Made);
    test::page_rule_input::make_edits(*Made, In, Office);
    QTextDocument& Document = *Made->Document;
    const QStringList AfterEdits = layout_state(Document);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(AfterEdits, layout_state(Document)) << Name.toStdString();
    EXPECT_EQ(walks_cut_short(), CutShort) << Name.toStdString();
  }
}

// A table of tables whose first row is taller than a page: its spaces and the break before it
// undo each other (spaced for the break, the row sends the table on and the break goes; unspaced
// without it, the break comes back), so the rows rule comes back to a document it left and goes
// round that cycle. Where it stops must not follow where it entered the cycle: the walk after an
// edit enters it elsewhere than a pass over the whole document, and a rows rule run again on a
// document it left enters it elsewhere again. Each road leaves the same pages.
// So with a two-line caption in front of a long table under a bold first row, on short pages: the
// caption's box starts in the bottom margin of one page, its lines and the table on the next, so
// a break goes before it; set, it moves the table down the page, where the spaces the rows rule
// measured for the table without it no longer hold. Read with those spaces the break seemed to
// bring the caption and the table's first rows together, and stayed, until the rule spaced the
// table where it stood then and the break went again: the rules went round, and the walk, which
// reads the table as the rule spaces it behind the break, stopped elsewhere than a whole pass
// (shows with the urw fonts alone; the third and the fourth: a longer table in front, a section
// pasted).
// So with two captions at a page's foot over a long table whose bold first row, a section pasted
// into it, is far taller than the room left under them: the rows rule, spacing the table behind
// the break before it, gives that row a space which, the break taken away, sends the table's box
// on to the next page by itself. Read with that space, the break seemed to gain nothing and the
// walk took it away, while the pass in rounds reads the table without the spaces measured where
// it no longer stands and kept the break: the pages the same, the marks not (shows with every
// font installed; the last two: the input, and one a byte away).
TEST(PageRuleTracker, ARowsRuleGoingRoundACycleStopsAtTheSameDocumentWhereverItEntersIt) {
  const char* const Inputs[] = {
      "c1fba8069874a66cd78bd82f28adf86c98330418bf430497c004195804514301bb4a",
      "df814f11a63ec83336dc58f45368682ca61f68a680a3ef9d3434849b7841265ad8b7087cb69a188a00097191",
      "df814f11a63ec83336dc58f45368682ca61f68a680a3ef9d3434849b7841265ad8b7887cb69a188a00097191",
      "df814f11a63ec83336dc58f45368682ca61f68a680a3ef9d3434849b7841265ad8b7087cb69a188a000e7191",
      "6666882500ee01ef0393131f0684085d030e00200c2e0608009a031e031d097b26af063408bb031d07681102338c0235030c0386"
      "00120b340310031d23001309030a070c0074030203080315008a11c80607073e0727ab06f9ae047f3302afbd04c8c605964e",
      "6666882500ee01ef0393131f0684085d030e00200c2e0608009a031e031d097b26af063408bb031d07681102338c0235030c0386"
      "00120b340310031d23001309030a070c005b030203080315008a11c80607073e0727ab06f9ae047f3302afbd04c8c605964e",
  };
  for (const char* Input : Inputs) {
    const std::size_t CutShort = walks_cut_short();
    const std::unique_ptr<test::page_rule_input::Built> Made =
        test::page_rule_input::edited_proposal(Input, test::page_rule_input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    const QStringList AfterEdits = layout_state(Document);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    const QStringList Whole = layout_state(Document);
    EXPECT_EQ(AfterEdits, Whole) << Input;
    keep_table_rows_whole(Document);
    EXPECT_EQ(layout_state(Document), Whole) << Input << ": the rows rule run again";
    EXPECT_EQ(walks_cut_short(), CutShort) << Input;
  }
}

// Where the walk after an edit stops deciding, or takes a decision of an earlier round as it
// stands, what it leaves must be what a whole pass decides there. A table that opens its page,
// standing where it stood on it, is no place to stop unless a break moved it there before as now:
// the layout that moves a table on itself, its first row finding no room at the foot, gives it
// another box than a break that moves it there, and the break before the table behind follows
// that box. A break before a table of tables decided in an earlier round holds only while the
// rows it keeps with what stands in front hold the spaces they held: under a bold first row the
// layout does not repeat, that is the row of text under it too.
TEST(PageRuleTracker, AWalkAfterAnEditStopsAndKeepsDecisionsOnlyWhereAWholePassDecidesAlike) {
  struct Case {
    const char* Name;
    const char* Input;
  };
  const Case Cases[] = {
      {"a table the layout moves on itself behind a picture made taller, a long table behind it",
       "b59ec80773a6e2f802beae5b32908a1048907842000608a9"},
      {"a table of tables under a bold first row whose first row of text the rows rule spaces behind the break",
       "57978706a8e0010a556628e7b05d05f668f70004524e"},
      {"the same table of tables on a sheet of another height", "578c8706a8e0010a556628e7b05d05f668f70004524e"},
  };
  for (const Case& Each : Cases) {
    const std::unique_ptr<test::page_rule_input::Built> Made =
        test::page_rule_input::edited_proposal(Each.Input, test::page_rule_input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    const QStringList AfterEdits = layout_state(Document);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(AfterEdits, layout_state(Document)) << Each.Name;
  }
}

// Long tables, each taller than a page, whose first row or whose header row above the first row
// of text the rows rule gives a space that leaves no room on a page for a line. The layout then
// leaves that row's lines where they stand, its last line past the page's foot where it stood
// there already: that row does not stand on its page, and a break before the table keeps it
// whole. Where a break before the table would not keep the header row with the first row of
// text, the rows rule spacing the table behind it, the spaces it would give there send the table
// on from where it stands: a whole pass sets the break, spaces the table behind it and takes the
// break away again, and the table stands where those spaces send it. A row counted as fitting on
// a page that the layout cuts even at a page's top gets no space: the row in front, whose own
// space sends it on, would then hold a page's text and more, and the layout would leave its lines
// past the foot where they stood. After an edit and in a whole pass alike, no line of a row that
// fits on a page runs past its page's foot, and the pages are the same. A bold first row that
// heads the rows under it starts to print with the row under it on one page: not at the foot of
// the page in front, nor alone on a page.
TEST(PageRuleTracker, ALongTableWhoseFirstRowsSpaceLeavesNoRoomForALineStandsAsInAWholePass) {
  struct Case {
    const char* Name;
    const char* Input;
  };
  const Case Cases[] = {
      {"a long table behind another whose first row's space ran its last line past the page's foot",
       "8f80ee6628662866"},
      {"a long table behind another whose header row its spaces alone leave at a page's foot", "8f80ec3cd82dc8e73b"},
      {"a long table under a list whose header row its spaces alone leave at a page's foot",
       "8f8059591302089d854d090018bd"},
      {"a long table whose row the layout cuts at a page's top, behind a row the space in front sends on",
       "fe838921330ea114f660588d3bf21637782d0ad4e5cc17ad58af1804f234bf4e71980079279a10947ae9a691e856aeff604aaae165e25b7ed2aff6a43137b4d82ad1043fe61ba8650004443d"},
  };
  for (const Case& C : Cases) {
    const std::unique_ptr<test::page_rule_input::Built> Made =
        test::page_rule_input::edited_proposal(C.Input, test::page_rule_input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    EXPECT_EQ(test::table_lines_past_the_foot(Document).join(QStringLiteral("; ")).toStdString(), "")
        << C.Name << ", as the editor lays the pages out";
    const QStringList AsTheEditor = layout_state(Document);
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(test::table_lines_past_the_foot(Document).join(QStringLiteral("; ")).toStdString(), "")
        << C.Name << ", in a whole pass";
    EXPECT_EQ(test::header_rows_apart(Document).join(QStringLiteral("; ")).toStdString(), "")
        << C.Name << ", in a whole pass";
    EXPECT_EQ(AsTheEditor, layout_state(Document)) << C.Name;
  }
}

// Proposals whose table, under a heading, a caption or a banner, the rows rule spaces where it
// stands without a break in front of the headings: the page rules' later reading of it, in the
// rows rule's own passes and in a pass in rounds, finds the break sending it on with those spaces,
// which push its first rows on to the next page, and would take the break away. Laid out whole,
// the headings print on the page where the part of the table kept with them ends, or a break
// could not bring the two together (the headings alone at the top of a page).
TEST(PageRuleTracker, HeadingsOverATableSpacedWithoutTheirBreakKeepItInAWholePass) {
  struct Case {
    const char* Name;
    const char* Input;
    const char* Heading;
  };
  const Case Cases[] = {
      {"a banner over a long table, in a pass of one stretch",
       "4b8c494690e0d6d4c26dd5d005a4de036074c3fb8a58bf0c817247f48d9ec81e1ec360da", "YEAR COMMUNITY"},
      {"a heading over a table that fits a page, in a pass of one stretch",
       "a38c799ef53236f5434a02c3666d82e51a304ad74f572160154e98e4e2bb997b529be8f7df", "Section 14 "},
      {"a caption over a long table, in a pass in rounds",
       "ef800f0c085a203d03c95a25d62c08cac8a81a9b0bdd1a9d0161085f0d42030ea6e7224c52", "Table 4: "},
      {"a caption over a long table, the writer's break behind it taken away",
       "ef800f0c085a203d03c95a25d62c08cac8a81a9b0bdd1a9d0161085f0d42030ea6e7224c522bfb6a6189d2c8a57d76f410fc684d24d5ca",
       "Table 4: "},
  };
  for (const Case& C : Cases) {
    const std::unique_ptr<test::page_rule_input::Built> Made =
        test::page_rule_input::edited_proposal(C.Input, test::page_rule_input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    clear_computed_layout(Document);
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    const double PageHeight = Document.pageSize().height();
    const detail::PageBand Band = detail::page_band(Document);
    QAbstractTextDocumentLayout* Layout = Document.documentLayout();
    const auto page_of = [&](double Y) { return page_index_at(Y, PageHeight); };
    // The heading's box, what prints in front of it, and the table under it.
    const QTextBlock Heading =
        Document.find(QString::fromLatin1(C.Heading), 0, QTextDocument::FindCaseSensitively).block();
    ASSERT_TRUE(Heading.isValid()) << C.Name;
    QTextCursor At(Heading);
    const QTextTable* Banner = At.currentTable();
    const int HeadingStart = Banner != nullptr ? Banner->firstPosition() - 1 : Heading.position();
    const int HeadingEnd = Banner != nullptr ? Banner->lastPosition() + 1 : Heading.position() + Heading.length();
    // Where a paragraph prints: its first line. Its box may start at the foot of the page in front,
    // in the margin under the last line there, while the layout prints its first line on the next.
    const auto printed_top = [Layout](const QTextBlock& Block) {
      const QTextLayout* Lines = Block.layout();
      const double Top = Layout->blockBoundingRect(Block).top();
      return Lines != nullptr && Lines->lineCount() > 0 ? Top + Lines->lineAt(0).y() : Top;
    };
    const double HeadingTop = Banner != nullptr ? Layout->frameBoundingRect(const_cast<QTextTable*>(Banner)).top()
                                                : printed_top(Heading);
    QTextBlock InFront = Document.findBlock(HeadingStart);
    // A heading right above it goes with it.
    for (InFront = InFront.position() == HeadingStart && Banner == nullptr ? InFront.previous() : InFront;
         InFront.isValid() && (InFront.length() <= 1 || InFront.blockFormat().headingLevel() > 0);
         InFront = InFront.previous()) {
    }
    ASSERT_TRUE(InFront.isValid()) << C.Name;
    const QTextTable* Table = nullptr;
    for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd() && Table == nullptr; ++It)
      if (auto* Found = qobject_cast<QTextTable*>(It.currentFrame());
          Found != nullptr && Found->firstPosition() >= HeadingEnd)
        Table = Found;
    ASSERT_NE(Table, nullptr) << C.Name;
    const double KeptEnd = detail::kept_table_end(Document, *Table, PageHeight, Band.Height - Band.Top - Band.Bottom);
    const double RunTop = printed_top(InFront.next());
    // The headings open their page where what stands in front of them starts on an earlier one.
    const bool OpensItsPage = page_of(Layout->blockBoundingRect(InFront).top()) < page_of(RunTop);
    // What a break would bring to the top of a page, less the margins of the pages it spans now:
    // a break brings the two together only where that fits on one.
    const double TextHeight = Band.Height - Band.Top - Band.Bottom;
    const bool Fits = KeptEnd - RunTop - (page_of(KeptEnd) - page_of(RunTop)) * (PageHeight - TextHeight) < TextHeight;
    EXPECT_TRUE(page_of(HeadingTop) == page_of(KeptEnd) || OpensItsPage || !Fits)
        << C.Name << ": the headings on page " << page_of(HeadingTop)
        << ", the part of the table kept with them ends on page " << page_of(KeptEnd);
  }
}

// A chapter whose heading may end its page (Lead lines of text in front of it), a picture taller
// than a page's text, then a paragraph the writer breaks a page before: behind that picture the
// break starts no page of its own, the paragraph printing on the page the picture ends on. Then
// Lines lines of text and two headings over a paragraph.
void write_break_behind_a_tall_picture(QTextDocument& Document, int Lead, int Lines) {
  QTextCursor Cursor = start_document(Document);
  write_paragraph(Cursor, Lead);
  write_heading(Cursor, QStringLiteral("Chapter"));
  write_paragraph(Cursor, 3);
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(120);
  Picture.setHeight(PAGE_HEIGHT + 60);
  Cursor.insertImage(Picture);
  write_paragraph(Cursor, 1);
  QTextBlockFormat Broken = Cursor.blockFormat();
  Broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Cursor.setBlockFormat(Broken);
  write_paragraph(Cursor, Lines);
  write_heading(Cursor, QStringLiteral("Section A"));
  write_heading(Cursor, QStringLiteral("Section B"));
  write_paragraph(Cursor, 4);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
}

// Whether every heading prints on the page its next block's first line starts on, or starts its
// page: none ends a page alone.
std::string heading_left_alone(QTextDocument& Document) {
  return test::headings_left_alone(Document, PAGE_HEIGHT).join(QStringLiteral("; ")).toStdString();
}

// A break of the writer's right behind a picture taller than a page's text starts no page of its
// own, so what stands in front of it moves what follows by less than whole pages: the pass over
// the whole document decides the two sides together, and no heading behind the break ends its
// page alone because a heading in front was sent on, whatever the text's lengths.
TEST(PageRules, ABreakOfTheWritersBehindAPictureTallerThanAPageKeepsTheHeadingsBehindItWithTheirText) {
  int Moved = 0;
  for (int Lead = 20; Lead <= 36; ++Lead) {
    for (int Lines = 1; Lines <= 24; ++Lines) {
      const std::string Name = std::to_string(Lead) + " lines in front, " + std::to_string(Lines) + " behind";
      QTextDocument Document;
      write_break_behind_a_tall_picture(Document, Lead, Lines);
      lay_out_pages(Document);
      EXPECT_EQ(heading_left_alone(Document), "") << Name;
      if (marks_in(Document) > 0) ++Moved;
    }
  }
  EXPECT_GT(Moved, 10) << "headings end many of the pages";
}

// Sections of prose, one of them (or, IsInEveryOddSection, every odd one) with its costs in two
// tables and a centred note between them naming the second: where the second's first rows do not
// fit under the note, the break before it is held by the note.
void write_paired_tables(QTextDocument& Document, double PageHeight, bool IsInEveryOddSection = false) {
  QTextCursor Cursor = start_document(Document);
  for (int Section = 0; Section < 24; ++Section) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Section));
    write_paragraph(Cursor, 2 + (Section * 7) % 9);
    write_paragraph(Cursor, 1 + (Section * 5) % 6);
    if (IsInEveryOddSection ? Section % 2 == 1 : Section == 9) {
      Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      insert_costs_table(Cursor, 4, false);
      QTextBlockFormat Note;
      Note.setAlignment(Qt::AlignHCenter);
      Cursor.setBlockFormat(Note);
      Cursor.insertText(QStringLiteral("The second year costs as follows."), QTextCharFormat());
      insert_costs_table(Cursor, 6, false);
    }
  }
  Document.setPageSize(QSizeF(400, PageHeight));
}

// A paragraph removed in front of the two tables moves the second on to where it fits under the
// note: the break the note held is taken away in the change that sets the breaks in front, for
// the prediction tells where the second table stands without it (how far it stands below the
// note is measured with the note and the table in front, without the break), and the pages are
// those of a whole pass.
TEST(PageRuleTracker, AnEditInFrontOfTwoTablesWithANoteBetweenWritesOneChange) {
  for (int Section = 0; Section < 8; ++Section) {
    QTextDocument Document;
    write_paired_tables(Document, 250);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    QTextCursor Cursor(heading(Document, Section).next());
    Cursor.select(QTextCursor::BlockUnderCursor);
    Cursor.removeSelectedText();
    const std::unique_ptr<QTextDocument> Whole = laid_out_whole_afresh(Document);
    const QStringList Before = layout_state(Document);
    test::ChangesWatched Watched;
    Tracker.lay_out_pages(Document, test::watching_runner(Document, Watched));
    EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << "a paragraph removed in section " << Section;
    EXPECT_NE(layout_state(Document), Before) << "section " << Section << ": the edit moves breaks";
    EXPECT_EQ(test::relayout_of(Watched).Extra, 0)
        << "a paragraph removed in section " << Section << ": " << test::relayout_of(Watched).Detail;
  }
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

// A run of edits in every section of a proposal whose odd sections each hold two tables of costs
// with a note between them: lines typed, a word typed, a paragraph removed or added, an empty line
// added and lines typed at the end of the section. The tables move on to the next page and back
// with the breaks in front of them and the spaces the rows rule gives their rows, and after each
// edit the pages, breaks and header rows are those of a whole pass.
TEST(PageRuleTracker, EditsAroundPairsOfTablesInEverySectionLeaveThePagesOfAWholePass) {
  const auto lines = add_lines;
  const auto word = [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("a ")); };
  const auto removal = remove_block;
  const auto paragraph = add_paragraph;
  const auto empty_line = add_empty_line;
  const auto lines_at_end = [lines](QTextCursor& Cursor) {
    Cursor.movePosition(QTextCursor::NextBlock);
    Cursor.movePosition(QTextCursor::EndOfBlock);
    lines(Cursor);
  };
  const std::pair<const char*, std::function<void(QTextCursor&)>> Edits[] = {
      {"lines typed", lines},           {"a word typed", word},          {"a paragraph removed", removal},
      {"a paragraph added", paragraph}, {"an empty line added", empty_line}, {"lines typed at the section's end", lines_at_end},
  };
  // One run of edits on one document, as the writer makes them, the tracker's pass after each.
  QTextDocument Document;
  write_paired_tables(Document, 250, true);
  PageRuleTracker Tracker;
  Tracker.lay_out_pages(Document);
  int Moving = 0;
  for (int Section = 0; Section < 24; ++Section) {
    for (const auto& [Name, Edit] : Edits) {
      QTextCursor Cursor(heading(Document, Section).next());
      Edit(Cursor);
      const std::unique_ptr<QTextDocument> Whole = laid_out_whole_afresh(Document);
      const QStringList Before = layout_state(Document);
      Tracker.lay_out_pages(Document);
      if (layout_state(Document) != Before) ++Moving;
      EXPECT_EQ(layout_state(Document), layout_state(*Whole)) << Name << " in section " << Section;
      EXPECT_EQ(header_rows(Document), header_rows(*Whole)) << Name << " in section " << Section;
    }
  }
  EXPECT_GT(Moving, 24) << "many edits move breaks";
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

// Where the root frame's items of Document stand, and its page count.
std::vector<double> item_tops(QTextDocument& Document) {
  std::vector<double> Tops{double(Document.pageCount())};
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    Tops.push_back(It.currentFrame() != nullptr ? Layout->frameBoundingRect(It.currentFrame()).top()
                                                : Layout->blockBoundingRect(It.currentBlock()).top());
  return Tops;
}

// A change behind the picture through Run: the document's last paragraph gets a top margin.
void give_last_block_a_top_margin(const FormatChangeRunner& Run, QTextDocument& Document) {
  Run([&Document](QTextCursor& Change) {
    Change.setPosition(Document.lastBlock().position());
    QTextBlockFormat Format = Change.blockFormat();
    Format.setTopMargin(12);
    Change.setBlockFormat(Format);
  });
}

// Behind a picture taller than a page's text stands a table, which never counts as laid out as a
// layout of the whole document has it after a layout from in front of the picture: after a change
// behind the picture the whole document is laid out at once, not first from in front of the
// picture and then whole, and stands as a document laid out whole afresh stands.
// A picture taller than a page's text with a table right behind it, and paragraphs behind that.
void picture_taller_than_a_page_over_a_table(QTextDocument& Document) {
  QTextCursor Cursor = start_document(Document);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  insert_chart(Cursor, PAGE_HEIGHT + 140);
  QTextTable* Table = Cursor.insertTable(6, 2);
  for (int Row = 0; Row < Table->rows(); ++Row)
    Table->cellAt(Row, 0).firstCursorPosition().insertText(QStringLiteral("Activity %1 and what it costs").arg(Row + 1));
  Cursor.movePosition(QTextCursor::End);
  for (int Paragraph = 0; Paragraph < 6; ++Paragraph) {
    Cursor.insertBlock();
    Cursor.insertText(QStringLiteral("Text behind the table, paragraph %1, long enough to wrap.").arg(Paragraph));
  }
}

// Where the items of a copy of Document laid out whole afresh stand, and its page count. With
// PicturesFitted, the copy's pictures are laid out at the size the page rules' own pass gives
// them, as Document's are once those rules ran on it.
std::vector<double> item_tops_afresh(const QTextDocument& Document, bool PicturesFitted = false) {
  const std::unique_ptr<QTextDocument> Anew(document_clone::clone_document(Document));
  Anew->setDocumentMargin(Document.documentMargin());
  Anew->setDefaultFont(Document.defaultFont());
  Anew->setPageSize(Document.pageSize());
  if (PicturesFitted) document_visuals::fit_pictures_to_text_width(*Anew);
  return item_tops(*Anew);
}

TEST(PageRules, AfterAChangeBehindAPictureTallerThanAPageWithATableBehindItTheDocumentIsLaidOutOnce) {
  QTextDocument Document;
  picture_taller_than_a_page_over_a_table(Document);
  const std::vector<detail::Overrun> Lines = detail::overruns(Document);
  ASSERT_EQ(Lines.size(), 1U) << "the picture's line runs past its page's foot";
  ASSERT_FALSE(detail::is_laid_out_whole_after(Document, Lines.front())) << "a table follows it";
  const auto laid_out_afresh = [&Document] { return item_tops_afresh(Document); };
  int Layouts = 0;
  QObject Watching;
  qz::connect(Document.documentLayout(), &QAbstractTextDocumentLayout::update, &Watching, [&Layouts](const QRectF&) { ++Layouts; });
  detail::lay_out_after_overruns(Document, Lines);
  EXPECT_EQ(Layouts, 1) << "the whole document laid out once";
  EXPECT_EQ(item_tops(Document), laid_out_afresh());
  // A change behind the picture through the runner: its own layout is the whole one.
  const FormatChangeRunner Run = detail::laying_out_after_overruns(Document, {}, Lines);
  Layouts = 0;
  give_last_block_a_top_margin(Run, Document);
  EXPECT_EQ(Layouts, 1) << "the change laid out with the whole document, once";
  EXPECT_EQ(item_tops(Document), laid_out_afresh());
}

// Laid out whole behind the picture, the document is not laid out again for those lines while
// nothing in it changes (the pass after a change of the rows rule asks straight away): it stands as
// laid out whole. A change made any way, or another page size, has it laid out whole again.
TEST(PageRules, ADocumentLaidOutWholeBehindAPictureTallerThanAPageIsLaidOutAgainOnlyOnceItChanges) {
  QTextDocument Document;
  picture_taller_than_a_page_over_a_table(Document);
  const std::vector<detail::Overrun> Lines = detail::overruns(Document);
  ASSERT_EQ(Lines.size(), 1U) << "the picture's line runs past its page's foot";
  int Layouts = 0;
  QObject Watching;
  qz::connect(Document.documentLayout(), &QAbstractTextDocumentLayout::update, &Watching, [&Layouts](const QRectF&) { ++Layouts; });
  const FormatChangeRunner Run = detail::laying_out_after_overruns(Document, {}, Lines);
  give_last_block_a_top_margin(Run, Document);
  ASSERT_EQ(Layouts, 1) << "the change laid out with the whole document, once";
  const struct {
    const char* What;
    std::function<void()> Change;  // made before the lines are laid out after again
    int Layouts;                   // the layouts that follow it, its own with them
  } Cases[] = {
      {"nothing changed", [] {}, 0},
      {"nothing changed a second time", [] {}, 0},
      {"a word typed behind the table, not through the runner",
       [&Document] { QTextCursor(Document.lastBlock()).insertText(QStringLiteral("Typed ")); }, 2},
      {"nothing changed since the word", [] {}, 0},
      {"another page size", [&Document] { Document.setPageSize(QSizeF(400, PAGE_HEIGHT + 20)); }, 2},
  };
  for (const auto& Case : Cases) {
    Layouts = 0;
    Case.Change();
    detail::lay_out_after_overruns(Document, detail::overruns(Document));
    EXPECT_EQ(Layouts, Case.Layouts) << Case.What;
    EXPECT_EQ(item_tops(Document), item_tops_afresh(Document)) << Case.What;
  }
}

// A picture no taller than a page's text, alone in a paragraph of 200 % proportional line height
// (double spacing) with a space of 30 below it, then Headings headings and a paragraph of text, on pages of PAGE_HEIGHT with
// margins of 30: the picture's line fits on the first page, and the spacing under it runs on past
// the next page's top, so that the headings stand lower on that page the taller the picture is.
// IsBesideText puts a caption on the picture's line. Returns the positions of the picture's
// paragraph, of the first heading and of the text.
std::array<int, 3> write_picture_then_headings(QTextDocument& Document, double PictureHeight, int Headings,
                                              bool IsBesideText = false) {
  Document.clear();
  QTextCursor Cursor = start_document(Document);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  Root.setTopMargin(30);
  Root.setBottomMargin(30);
  Document.rootFrame()->setFrameFormat(Root);
  QTextBlockFormat Spaced;
  Spaced.setLineHeight(138, QTextBlockFormat::ProportionalHeight);
  Spaced.setBottomMargin(10);
  QTextBlockFormat Double = Spaced;
  Double.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
  Double.setBottomMargin(30);
  Cursor.insertBlock(Double);
  const int At = Cursor.position();
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(120);
  Picture.setHeight(PictureHeight);
  if (IsBesideText) Cursor.insertText(QStringLiteral("Figure 1 "));
  Cursor.insertImage(Picture);
  QTextBlockFormat Heading = Spaced;
  Heading.setHeadingLevel(2);
  Heading.setTopMargin(16);
  Heading.setBottomMargin(6);
  QTextCharFormat Large;
  Large.setFontPointSize(14);
  const int First = Cursor.position() + 1;
  for (int Each = 0; Each < Headings; ++Each) {
    Cursor.insertBlock(Heading);
    Cursor.insertText(QStringLiteral("Section %1").arg(Each + 1), Large);
  }
  Cursor.insertBlock(Spaced, QTextCharFormat());
  const int Text = Cursor.position();
  Cursor.insertText(QStringLiteral("The text of the section, which belongs with its heading."));
  return {At, First, Text};
}

// The page of the first line of the block at Position.
int line_page(QTextDocument& Document, int Position) {
  return page_index_at(first_line_top(Document, Document.findBlock(Position)), PAGE_HEIGHT);
}

// What a whole pass over a fresh copy of Document, on its pages and margins, leaves.
QStringList whole_pass_state(const QTextDocument& Document) {
  const std::unique_ptr<QTextDocument> Whole = copy_as_laid_out(Document);
  Whole->rootFrame()->setFrameFormat(Document.rootFrame()->frameFormat());
  clear_computed_layout(*Whole);
  lay_out_pages(*Whole);
  keep_table_rows_whole(*Whole);
  return layout_state(*Whole);
}

// Under a picture whose line runs on past the next page's top, the layout has already opened the
// headings' page: a break before them, or after the picture, leaves them where they stand. Where
// they end that page with their text's first line on the next, the first of them gets the space
// above that sends them on to it, by both roads the pass takes, and never into the text saved.
// The picture fits on a page, so the picture rule leaves it and what follows it as they stand.
TEST(KeepWithNext, HeadingsUnderAPictureWhoseLineRunsOnPastTheNextPagesTopGoOnToTheirTextsPage) {
  const struct {
    const char* What;
    int Headings;
    bool IsLeftAtTheFoot;  // as the layout places them, the headings end page 1, their text starts page 2
    bool IsBesideText = false;
  } Cases[] = {
      {"a heading at the foot", 1, true},
      {"two headings at the foot", 2, true},
      {"a heading at the foot under a picture with a caption on its line", 1, true, true},
      {"a heading with its text on its page", 1, false},
  };
  for (const auto& Case : Cases) {
    QTextDocument Document;
    // The picture grows until the headings stand where the case has them.
    std::pair<int, int> At;
    int Picture = 0;
    int Tries = 0;
    for (double Height = 100; Tries < 600; Height += 0.25, ++Tries) {
      const std::array<int, 3> Written = write_picture_then_headings(Document, Height, Case.Headings, Case.IsBesideText);
      Picture = Written[0];
      At = {Written[1], Written[2]};
      const int Heading = line_page(Document, At.first);
      const int Text = line_page(Document, At.second);
      const int Last = line_page(Document, Document.findBlock(At.second).previous().position());
      // The headings' box starts below the next page's top: the spacing under the picture runs on
      // past it.
      const double Top = Document.documentLayout()->blockBoundingRect(Document.findBlock(At.first)).top();
      if (line_page(Document, Picture) == 0 && Top > PAGE_HEIGHT + 30 && Heading == 1 && Last == 1 &&
          Text == (Case.IsLeftAtTheFoot ? 2 : 1))
        break;
    }
    ASSERT_LT(Tries, 600) << Case.What;
    ASSERT_EQ(detail::overruns(Document).size(), 1U) << Case.What << ": the spacing under the picture's line runs past its page's foot";
    const QTextLayout* PictureLine = Document.findBlock(Picture).layout();
    ASSERT_LE(PictureLine->lineAt(0).height(), PAGE_HEIGHT - 60) << Case.What << ": the picture fits on a page";
    const QStringList Before = layout_state(Document);

    lay_out_pages_and_rows(Document);
    const int Page = Case.IsLeftAtTheFoot ? 2 : 1;
    EXPECT_EQ(line_page(Document, At.first), Page) << Case.What;
    EXPECT_EQ(line_page(Document, At.second), Page) << Case.What;
    const QTextBlockFormat First = Document.findBlock(At.first).blockFormat();
    EXPECT_EQ(First.hasProperty(COMPUTED_SPACE_ABOVE_PROPERTY), Case.IsLeftAtTheFoot) << Case.What;
    EXPECT_EQ(has_computed_layout(Document), Case.IsLeftAtTheFoot) << Case.What;
    EXPECT_EQ(line_page(Document, Picture), 0) << Case.What << ": the picture stays where it stood";
    if (!Case.IsLeftAtTheFoot) {
      EXPECT_EQ(layout_state(Document), Before) << Case.What << ": nothing changed";
      continue;
    }
    EXPECT_EQ(layout_state(Document), whole_pass_state(Document)) << Case.What;
    // After an edit in the text, and one in front of the picture, the tracker leaves what a whole
    // pass leaves.
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    const QTextBlock Text = Document.findBlock(At.second);
    const std::pair<const char*, QTextBlock> Edits[] = {{"in the text", Text}, {"in front of the picture", Document.begin()}};
    for (const auto& [Where, Block] : Edits) {
      QTextCursor(Block).insertText(QStringLiteral("Now "));
      Tracker.lay_out_pages(Document);
      EXPECT_EQ(line_page(Document, Text.position()), Page) << Case.What << ", " << Where;
      EXPECT_EQ(line_page(Document, Text.previous().position()), Page) << Case.What << ", " << Where;
      EXPECT_EQ(layout_state(Document), whole_pass_state(Document)) << Case.What << ", " << Where;
    }
  }
}

// A picture whose line height runs past its page's foot into the next page's top margin, on pages
// whose top margin is no whole pixel: the layout moves the paragraph behind it to the next page's
// text at the margin rounded to a whole pixel, a little above the margin itself. Laid out whole,
// the document stands as laid out whole, and is not laid out again while nothing changes; a change
// behind the picture is laid out once.
TEST(PageRules, AParagraphMovedBelowAPictureRunningIntoTheNextPagesTopMarginStandsAsLaidOutWhole) {
  QTextDocument Document;
  start_document(Document);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  Root.setTopMargin(20.4);
  Root.setBottomMargin(17.7);
  Document.rootFrame()->setFrameFormat(Root);
  QTextCursor Cursor(&Document);
  Cursor.select(QTextCursor::Document);
  Cursor.removeSelectedText();
  QTextBlockFormat Spaced;
  Spaced.setLineHeight(138, QTextBlockFormat::ProportionalHeight);
  Spaced.setBottomMargin(10);
  Cursor.setBlockFormat(Spaced);
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(120);
  Picture.setHeight(200);
  Cursor.insertImage(Picture);
  for (int Paragraph = 0; Paragraph < 6; ++Paragraph) {
    Cursor.insertBlock();
    Cursor.insertText(shapes::prose(Paragraph, 20));
  }
  Document.pageCount();
  const std::vector<detail::Overrun> Lines = detail::overruns(Document);
  ASSERT_EQ(Lines.size(), 1U) << "the picture's line runs past its page's foot";
  const QTextBlock Behind = Document.firstBlock().next();
  ASSERT_LT(first_line_top(Document, Behind), PAGE_HEIGHT + 20.4) << "the paragraph stands above the margin";
  const std::vector<double> LaidOutWhole = item_tops(Document);
  EXPECT_TRUE(detail::is_laid_out_whole_after(Document, Lines.front()));
  int Layouts = 0;
  QObject Watching;
  qz::connect(Document.documentLayout(), &QAbstractTextDocumentLayout::update, &Watching, [&Layouts](const QRectF&) { ++Layouts; });
  detail::lay_out_after_overruns(Document, Lines);
  EXPECT_EQ(Layouts, 0) << "laid out whole already";
  EXPECT_EQ(item_tops(Document), LaidOutWhole);
  const FormatChangeRunner Run = detail::laying_out_after_overruns(Document, {}, Lines);
  give_last_block_a_top_margin(Run, Document);
  EXPECT_EQ(Layouts, 1) << "the change behind the picture laid out once";
  const std::vector<double> AfterChange = item_tops(Document);
  Document.markContentsDirty(0, Document.characterCount());
  EXPECT_EQ(AfterChange, item_tops(Document)) << "as a layout of the whole document leaves it";
}

// Behind the picture, a long table whose rows the rows rule spaces, and an edit in one of its
// cells: the tracker takes the table's spaces away before the pass and the rule spaces it again.
// Each change the pass makes, the clearing too, is laid out once, as a layout of the whole
// document, and the pages are those of a whole pass.
TEST(PageRuleTracker, AfterAnEditInASpacedTableBehindAPictureTallerThanAPageEachChangeIsLaidOutOnce) {
  QTextDocument Document;
  QTextCursor Cursor = start_document(Document);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  insert_chart(Cursor, PAGE_HEIGHT + 140, QStringLiteral(" 1"), tall_type(PAGE_HEIGHT));
  QTextTable* Table = Cursor.insertTable(24, 2);
  for (int Row = 0; Row < Table->rows(); ++Row)
    Table->cellAt(Row, 0).firstCursorPosition().insertText(shapes::prose(Row, 8 + Row % 5 * 6));
  Cursor.movePosition(QTextCursor::End);
  for (int Paragraph = 0; Paragraph < 4; ++Paragraph) {
    Cursor.insertBlock();
    Cursor.insertText(shapes::prose(40 + Paragraph, 20));
  }
  PageRuleTracker Tracker;
  Tracker.lay_out_pages(Document);
  ASSERT_GT(detail::row_space_of(*Table), 0) << "the rule spaces the table's rows";
  const std::vector<detail::Overrun> Lines = detail::overruns(Document);
  ASSERT_EQ(Lines.size(), 1U) << "the picture's line runs past its page's foot";
  ASSERT_FALSE(detail::is_laid_out_whole_after(Document, Lines.front())) << "a table follows it";
  QTextCursor Typing = Table->cellAt(3, 0).lastCursorPosition();
  Typing.insertText(QStringLiteral(" and a few words more for the row to take another line at least"));
  Document.pageCount();
  int Layouts = 0;
  int Changes = 0;
  QObject Watching;
  qz::connect(Document.documentLayout(), &QAbstractTextDocumentLayout::update, &Watching,
              [&Layouts](const QRectF&) { ++Layouts; });
  qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&Changes](int, int, int) { ++Changes; });
  Tracker.lay_out_pages(Document);
  QObject::disconnect(&Document, nullptr, &Watching, nullptr);
  QObject::disconnect(Document.documentLayout(), nullptr, &Watching, nullptr);
  EXPECT_GE(Changes, 2) << "the spaces taken away, and given again";
  EXPECT_EQ(Layouts, Changes) << "each change laid out once";
  EXPECT_EQ(item_tops(Document), item_tops_afresh(Document, true));
  const QStringList AfterEdit = test::page_rule_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdit, test::page_rule_state(Document));
}


// A long table right behind a picture taller than a page's text, whose line runs on into the next
// page and leaves less room there than the table's first row needs, a row that fits on a page.
// That line starts on the page before, yet the table does not open its page: the line's foot
// stands above it. Only a break before the table moves its first row on whole, over the whole
// document as after an edit in front of the picture.
TEST(PageRules, ALongTableBehindAPictureTallerThanAPageKeepsItsFirstRowOnOnePage) {
  QTextDocument Document;
  QTextCursor Cursor = start_document(Document);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  insert_chart(Cursor, PAGE_HEIGHT + 200, QStringLiteral("1"), tall_type(1.4 * PAGE_HEIGHT));
  QTextTable* Table = Cursor.insertTable(8, 2);
  for (int Row = 0; Row < Table->rows(); ++Row) {
    QTextCursor Cell = Table->cellAt(Row, 0).firstCursorPosition();
    for (int Line = 0; Line < (Row == 0 ? 10 : Row == 1 ? 14 : 4); ++Line) {
      if (Line > 0) Cell.insertBlock();
      Cell.insertText(QStringLiteral("Activity %1, step %2").arg(Row + 1).arg(Line + 1));
    }
  }
  // At the size the page rules lay the picture out at.
  document_visuals::fit_pictures_to_text_width(Document);
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const QTextBlock PictureLine = Document.findBlock(Table->firstPosition() - 1);
  // Where the first row's lines stand, and the foot of the picture's line.
  const auto first_row_pages = [&] {
    int First = INT_MAX;
    int Last = INT_MIN;
    for (int Column = 0; Column < Table->columns(); ++Column)
      for (auto It = Table->cellAt(0, Column).begin(); !It.atEnd(); ++It) {
        const QRectF Box = Layout->blockBoundingRect(It.currentBlock());
        if (Box.height() <= 0) continue;
        First = std::min(First, page_index_at(Box.top(), PAGE_HEIGHT));
        Last = std::max(Last, page_index_at(Box.bottom() - 1, PAGE_HEIGHT));
      }
    return std::pair(First, Last);
  };
  const double PictureFoot = Layout->blockBoundingRect(PictureLine).bottom();
  ASSERT_EQ(page_index_at(Layout->blockBoundingRect(PictureLine).top(), PAGE_HEIGHT), 0);
  ASSERT_EQ(page_index_at(PictureFoot - 1, PAGE_HEIGHT), 1) << "the picture's line runs on into the second page";
  ASSERT_GT(Layout->frameBoundingRect(Table).height(), PAGE_HEIGHT) << "a long table";
  const auto [SplitFrom, SplitTo] = first_row_pages();
  ASSERT_EQ(SplitFrom, 1);
  ASSERT_EQ(SplitTo, 2) << "the page's foot splits the first row as the layout stands";
  const auto expect_first_row_whole = [&](const char* Road) {
    const auto [First, Last] = first_row_pages();
    EXPECT_EQ(First, Last) << Road << ": the first row prints on one page";
    EXPECT_EQ(First, 2) << Road;
    EXPECT_EQ(test::describe(test::split_rows(Document)), "") << Road;
  };
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  expect_first_row_whole("a pass over the whole document");
  // A word typed in front of the picture, the pages laid out from there as the editor lays them.
  clear_computed_layout(Document);
  PageRuleTracker Tracker;
  Tracker.lay_out_pages(Document);
  QTextCursor Typed(Document.begin());
  Typed.movePosition(QTextCursor::EndOfBlock);
  Typed.insertText(QStringLiteral(" typed"));
  Tracker.lay_out_pages(Document);
  expect_first_row_whole("after a word typed in front of the picture");
  const QStringList AfterEdit = test::page_rule_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdit, test::page_rule_state(Document)) << "the pages of a whole pass";
}

// Fill lines under the title, a paragraph, then a table whose first row is ten lines long, with
// the first number of lines that has the pass send the table on by a break after the paragraph in
// front, whatever the fonts; the pass's marks cleared. Null when no number of lines does.
QTextTable* write_table_sent_on(QTextDocument& Document) {
  for (int Fill = 0; Fill < 40; ++Fill) {
    Document.clear();
    QTextCursor Cursor = start_document(Document);
    for (int Line = 0; Line < Fill; ++Line) {
      Cursor.insertBlock();
      Cursor.insertText(QStringLiteral("Filler line %1").arg(Line + 1));
    }
    Cursor.insertBlock();
    Cursor.insertText(QStringLiteral("The paragraph in front of the table."));
    QTextTable* Table = Cursor.insertTable(6, 2);
    for (int Row = 0; Row < Table->rows(); ++Row) {
      QTextCursor Cell = Table->cellAt(Row, 0).firstCursorPosition();
      for (int Line = 0; Line < (Row == 0 ? 10 : 3); ++Line) {
        if (Line > 0) Cell.insertBlock();
        Cell.insertText(QStringLiteral("Activity %1, step %2").arg(Row + 1).arg(Line + 1));
      }
    }
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertBlock();
    Cursor.insertText(QStringLiteral("The text behind the table."));
    Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    const bool IsSentOn = detail::break_holder(*Table).blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY);
    clear_computed_layout(Document);
    if (IsSentOn) return Table;
  }
  return nullptr;
}

// The proposal as the editor saves it: the pass's marks taken off a copy first.
QString saved_html(const QTextDocument& Document) {
  const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
  clear_computed_layout(*Copy);
  return stored_html::write(*Copy);
}

// A break of the writer's on a table whose first row the pass sent on by a break after the
// paragraph in front: the writer then emptied that paragraph before the next pass, which moved
// the pass's break onto the table, where the writer's stood already. The mark took the writer's
// flag for the pass's own, and the next clearing of the marks took the writer's break away: the
// table stayed where the layout put it, and the saved proposal, the reopened one and its export
// lost the break. The writer's break stays through the edits and the passes after them, the walk
// or a pass over the whole document, through the save, the reopening and the export, where a page
// break stands before the table.
TEST(PageRuleTracker, AWritersBreakOnATableThePassAlsoBreaksBeforeStaysTheWritersThroughEditsSaveAndExport) {
  const auto writers_break_on = [](const QTextTable& Table) {
    return writers_page_breaks(Table.format()).testFlag(QTextFormat::PageBreak_AlwaysBefore);
  };
  for (const bool IsWalk : {true, false}) {
    const char* const Road = IsWalk ? "the walk after each edit" : "a pass over the whole document after each edit";
    QTextDocument Document;
    QTextTable* const Table = write_table_sent_on(Document);
    ASSERT_NE(Table, nullptr) << "the pass sends the table on by a break after the paragraph in front";
    PageRuleTracker Tracker;
    const auto pass = [&] {
      if (IsWalk) {
        Tracker.lay_out_pages(Document);
        return;
      }
      lay_out_pages(Document);
      keep_table_rows_whole(Document);
    };
    pass();
    ASSERT_TRUE(detail::break_holder(*Table).blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) << Road;
    // The writer's break before the table, as the editor gives it.
    test::page_rule_input::toggle_break(Table->cellAt(0, 0).firstCursorPosition().block());
    ASSERT_TRUE(writers_break_on(*Table)) << Road;
    const struct {
      const char* What;
      std::function<void()> Edit;
    } Edits[] = {
        {"the paragraph in front emptied",
         [&] {
           QTextCursor Cursor(detail::break_holder(*Table));
           Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
           Cursor.removeSelectedText();
         }},
        {"words typed behind the table", [&] { QTextCursor(Document.lastBlock()).insertText(QStringLiteral("Typed ")); }},
    };
    for (const auto& Edit : Edits) {
      Edit.Edit();
      pass();
      EXPECT_TRUE(writers_break_on(*Table)) << Road << ", " << Edit.What << ": the writer's break stays";
    }
    const QStringList AfterEdits = test::page_rule_state(Document);
    clear_computed_layout(Document);
    EXPECT_TRUE(writers_break_on(*Table)) << Road << ": the pass's marks cleared";
    lay_out_pages(Document);
    keep_table_rows_whole(Document);
    EXPECT_EQ(AfterEdits, test::page_rule_state(Document)) << Road << ": the pages of a whole pass";
    // Saved, reopened and exported.
    const QString Saved = saved_html(Document);
    QTextDocument Reopened;
    Reopened.setHtml(Saved);
    const QTextTable* Stored = nullptr;
    for (const detail::RootItem& Item : detail::root_items(Reopened))
      if (Stored == nullptr) Stored = qobject_cast<const QTextTable*>(Item.Frame);
    ASSERT_NE(Stored, nullptr) << Road;
    EXPECT_TRUE(page_break_before(Stored->format())) << Road << ": the reopened proposal keeps the writer's break";
    EXPECT_FALSE(has_computed_layout(Reopened)) << Road;
    Proposal Record;
    Record.ContentHtml = Saved;
    Record.ShowPageNumbers = false;
    const docx::Document Exported = docx_exporter::build_docx(Record);
    docx::Element InFront;
    for (const docx::Element& Child : Exported.body().children()) {
      if (Child.is(u"w:tbl")) break;
      InFront = Child;
    }
    ASSERT_TRUE(InFront && InFront.is(u"w:p")) << Road << ": a paragraph in front of the table in the export";
    EXPECT_EQ(InFront.xpath_strings(QStringLiteral("count(.//w:br[@w:type='page'])")).value(0), QStringLiteral("1"))
        << Road << ": the export breaks the page before the table";
  }
}

// A paragraph added at the end of a table's title that the earlier pass sent on with its table:
// the new paragraph takes over the title's break, the pass's own. Where the title and the
// paragraph fit above the page's foot and the table does not, a whole pass keeps the title with
// the paragraph and breaks before the table, which the paragraph in front holds. The walk took
// that break for the one the paragraph held before itself and kept that one, or set the break
// before the table on top of it, which left the break before the paragraph standing as if the
// writer had set it: the title was left alone at the foot of its page, and a later whole pass
// kept it there too.
TEST(PageRuleTracker, AParagraphAddedAtTheEndOfATitleSentOnWithItsTableLeavesThePagesOfAWholePass) {
  struct Case {
    double PageHeight;
    int Titled;  // the section whose title is written into
    int Rows;
  };
  const Case Cases[] = {{250, 6, 6}, {250, 6, 9}, {300, 4, 6}, {310, 8, 12}};
  for (const Case& C : Cases) {
    const std::string Name = "pages of " + std::to_string(int(C.PageHeight)) + ", " + std::to_string(C.Rows) +
                             " rows in section " + std::to_string(C.Titled);
    QTextDocument Document;
    write_costed_sections(Document, C.PageHeight, C.Titled, C.Rows);
    PageRuleTracker Tracker;
    Tracker.lay_out_pages(Document);
    const QTextBlock Title = Document.find(QStringLiteral("Table %1: Costs").arg(C.Titled)).block();
    ASSERT_TRUE(Title.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) << Name << ": the title is sent on";
    QTextCursor Cursor(Title);
    Cursor.movePosition(QTextCursor::EndOfBlock);
    Cursor.insertBlock();
    Cursor.insertText(QStringLiteral("A note on the costs, of words enough for two lines of the small page here, or nearly."),
                      QTextCharFormat());
    expect_a_whole_pass_in_one_change(Document, Tracker, Name);
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
      EXPECT_FALSE(detail::writers_break_before(Block.blockFormat())) << Name << ": " << Block.text().left(30).toStdString();
  }
}

// Long tables behind a writer's break, in the default face: the rows rule spaces the table in front
// of the 20-row table without a header row, which brings that table up to where its first row,
// which a break sent on before, fits on its page. The pass in rounds that follows works the breaks
// ahead out as far as that table while its first row still holds the spaces measured behind the
// break: read with them it kept the break, a page more; its own step reads it without them, as
// the walk after the edits does, and both roads leave the table where it stands, its first row on
// the page it starts on.
TEST(PageRuleTracker, ALongTableBroughtUpByTheSpacesInFrontIsReadWithoutTheSpacesOfItsFirstRow) {
  const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::edited_proposal(
      "eca44412c7b90853b8a20a6ca3aa4861f73a606878cc48125341083b6ab0ce1a9c08e2bf1f776823d86801009ea5075010",
      test::page_rule_input::OFFICE_FAMILIES);
  QTextDocument& Document = *Made->Document;
  const QStringList AfterEdits = test::page_rule_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, test::page_rule_state(Document));

  std::vector<QTextTable*> Tables;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* Table = qobject_cast<QTextTable*>(It.currentFrame())) Tables.push_back(Table);
  ASSERT_GT(Tables.size(), 6U);
  QTextTable& Long = *Tables[6];
  ASSERT_EQ(Long.rows(), 20);
  EXPECT_FALSE(detail::breaks_before_table(Long, false));
  const double PageHeight = Document.pageSize().height();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const double Top = Layout->frameBoundingRect(&Long).top();
  double FirstRowEnd = Top;
  for (int Column = 0; Column < Long.columns(); ++Column)
    for (auto It = Long.cellAt(0, Column).begin(); !It.atEnd(); ++It)
      FirstRowEnd = std::max(FirstRowEnd, Layout->blockBoundingRect(It.currentBlock()).bottom());
  EXPECT_EQ(int(FirstRowEnd / PageHeight), int(Top / PageHeight)) << "its first row prints on the page it starts on";
  EXPECT_TRUE(test::split_rows(Document).empty());
}

// A caption over a long table whose first row, ten lines of its middle cell, does not fit under it
// at the foot of the first page, in the default face (a pass in rounds: the writer's breaks make
// stretches): the caption goes on to the next page with the table, and the rows rule spaces the
// table there, its first row holding the space that starts the second row on a page whole. The
// pass in rounds that decides the caption's break again reads the table, without the break, with
// the spaces measured behind it: held so under the caption at the first page's foot, the first
// row's lines ran on past that foot, and the caption seemed to stand with them; the break was taken
// away and set again, round after round. Read without them, as the walk after the edits reads it,
// the break stands on both roads, and the caption prints on the page where the first row ends,
// every line of it above that page's foot.
TEST(PageRuleTracker, ACaptionOverATallFirstRowIsReadWithoutTheSpacesMeasuredBehindItsBreak) {
  const std::unique_ptr<test::page_rule_input::Built> Made = test::page_rule_input::edited_proposal(
      "de926315c2d20ecf66cf7842881a27221b27b8df092b3835a854d7df092b464d01666ecc00a3c427221b276ecc00a3c427221b272b6f01c4",
      test::page_rule_input::OFFICE_FAMILIES);
  QTextDocument& Document = *Made->Document;
  const auto expect_caption_with_first_row = [&Document](const std::string& Road) {
    const QTextBlock Caption =
        Document.find(QStringLiteral("Table 2: "), 0, QTextDocument::FindCaseSensitively).block();
    ASSERT_TRUE(Caption.isValid()) << Road;
    QTextTable* Table = QTextCursor(Caption.next()).currentTable();
    ASSERT_NE(Table, nullptr) << Road;
    const double PageHeight = Document.pageSize().height();
    const double Bottom = detail::page_band(Document).Bottom;
    QAbstractTextDocumentLayout* Layout = Document.documentLayout();
    const int CaptionPage = page_index_at(Layout->blockBoundingRect(Caption).top(), PageHeight);
    for (int Column = 0; Column < Table->columns(); ++Column)
      for (auto It = Table->cellAt(0, Column).begin(); !It.atEnd(); ++It) {
        const QTextBlock Block = It.currentBlock();
        const double Top = Layout->blockBoundingRect(Block).top();
        for (int Line = 0; Block.layout() != nullptr && Line < Block.layout()->lineCount(); ++Line) {
          const QTextLine Each = Block.layout()->lineAt(Line);
          const int Page = page_index_at(Top + Each.y(), PageHeight);
          EXPECT_EQ(Page, CaptionPage) << Road << ": line " << Line << " of the first row's cell " << Column;
          EXPECT_LE(Top + Each.y() + Each.height(), (Page + 1) * as_laid_out(PageHeight) - Bottom + 0.5)
              << Road << ": line " << Line << " of the first row's cell " << Column << " runs past its page's foot";
        }
      }
  };
  expect_caption_with_first_row("after the edits");
  const QStringList AfterEdits = test::page_rule_state(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  EXPECT_EQ(AfterEdits, test::page_rule_state(Document));
  expect_caption_with_first_row("a whole pass");
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

// Proposals and edits read as the page-rule fuzz target reads its input, after which a whole pass
// tries a picture that did not stay on its page at the first size for it, with the block's line
// height counted too: where that height is the line's own, the second size is the first, and the
// picture, laid out at it, would not stay either. The pass writes no change for it, and gives the
// picture its own size.
TEST(PageRules, AWholePassTriesNoSecondPictureScaleThatGivesThePictureTheSizeItHas) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    QByteArray Hex;
  } Cases[] = {
      {"a picture taller than the rest of its page behind long tables, between writer's breaks",
       "6942751372e9f359c0179f411c2089687ec3930477ca982846d728effabe6f81b04bf5a72da9d94f4b1a53f006044b690091620052330145c6"
       "00951b07c40e0728fc"},
      {"pictures among tables and banners, between writer's breaks",
       "f9396127c394db9cc6b4e85680b235e0001dc369c617187cf63fd8c7c2c64f12364708b8bacb077e18340ada4ea226f7e8091a57bac8f569"
       "a12cd5f8d1271e4e59af9024fe93f933360bc8261106933527d5880f05031916060132074b7703382f0621c500c7ec"},
  };
  for (const auto& C : Cases) {
    const std::unique_ptr<input::Built> Made = input::edited_proposal(C.Hex, input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    const QStringList AfterEdits = layout_state(Document);
    clear_computed_layout(Document);
    int SameSizes = 0;
    lay_out_pages(Document, runner_counting_same_sizes(Document, SameSizes));
    keep_table_rows_whole(Document, runner_counting_same_sizes(Document, SameSizes));
    EXPECT_EQ(SameSizes, 0) << C.Name;
    EXPECT_EQ(AfterEdits, layout_state(Document)) << C.Name;
  }
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

// Proposals and edits read as the page-rule fuzz target reads its input, on pages whose height the
// layout cuts down to whole 64ths of a pixel, more than half a 64th away: a break a stretch in
// front sets moves a stretch behind it by whole pages. Counted at the height rounded up, its first
// item would seem to move a 64th on its page for each page, a move of no line's; counted as the
// layout cuts it, it stands where it stood: the stretch's breaks stand and it is not decided again,
// so the whole pass takes no more changes than its stretches take decided once each.
TEST(PageRules, AStretchMovedByWholePagesOnPagesTheLayoutCutsIsNotDecidedAgain) {
  namespace input = test::page_rule_input;
  const struct {
    const char* Name;
    QByteArray Hex;
    int MostChanges;
  } Cases[] = {
      // One step sets a break that its check takes away again, in a change each.
      {"captions and tables behind writer's breaks, headings ending pages",
       "1c82920fa08ba0b9a662085d2ad45135a3bf6979865a686b2b61a7cd70a771ca36de488a040106f200fc18001ed300cfbb076cba",
       4},
      {"tables, banners and pictures between six writer's breaks",
       "a2b83a2156f118f0513bb6e7d842d745a1df6d62d347d0b2f3b2bb177b0e426243e3004943694367a6da28c5de6f299c3a024bd19865e8"
       "3830f1f33e344e91a1fede8f556768c10402009657075f07014df0",
       3},
  };
  for (const auto& C : Cases) {
    const std::unique_ptr<input::Built> Made = input::edited_proposal(C.Hex, input::OFFICE_FAMILIES);
    QTextDocument& Document = *Made->Document;
    const QStringList AfterEdits = layout_state(Document);
    const double Units = Document.pageSize().height() * 64;
    ASSERT_GE(Units - std::floor(Units), 0.5) << C.Name << ": a page height that rounds up to the next 64th";
    clear_computed_layout(Document);
    test::ChangesWatched Watched;
    lay_out_pages(Document, test::watching_runner(Document, Watched));
    keep_table_rows_whole(Document);
    EXPECT_LE(int(Watched.Touched.size()), C.MostChanges) << C.Name;
    EXPECT_EQ(AfterEdits, layout_state(Document)) << C.Name;
  }
}

}  // namespace
}  // namespace qz::print_layout

namespace qz::print_layout {
namespace {

// Lines of text, then one heading or two over a lone picture Height high, in a paragraph of
// LineHeight % line height (over 100: with a space under each heading too), and a paragraph; on
// small pages, the pictures shown no taller than a page's text, as the editor shows them. Behind
// a page of text and a break of the writer's when IsBehindABreak, so that the whole pass decides
// two stretches side by side; otherwise the document is one stretch.
void write_headings_over_a_lone_picture(QTextDocument& Document, bool IsBehindABreak, int Lead, int Headings,
                                        double Height, double LineHeight) {
  QTextCursor Cursor = start_document(Document);
  if (IsBehindABreak) {
    write_paragraph(Cursor, 3);
    QTextBlockFormat Broken;
    Broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    Cursor.insertBlock(Broken, QTextCharFormat());
    Cursor.insertText(QStringLiteral("A page of its own."));
  }
  write_paragraph(Cursor, Lead);
  for (int Heading = 0; Heading < Headings; ++Heading) {
    write_heading(Cursor, QStringLiteral("Section %1").arg(Heading));
    // Spaced as the text: a heading at a page's foot may leave no room for its space under it,
    // and the picture's paragraph then starts the next page.
    if (LineHeight > 100) {
      QTextBlockFormat Heading = Cursor.blockFormat();
      Heading.setBottomMargin(12);
      Cursor.setBlockFormat(Heading);
    }
  }
  QTextBlockFormat Spaced;
  Spaced.setLineHeight(LineHeight, QTextBlockFormat::ProportionalHeight);
  Cursor.insertBlock(Spaced, QTextCharFormat());
  QTextImageFormat Picture;
  Picture.setName(QStringLiteral("chart.png"));
  Picture.setWidth(120);
  Picture.setHeight(Height);
  Cursor.insertImage(Picture);
  write_paragraph(Cursor, 2);
  Document.setPageSize(QSizeF(400, PAGE_HEIGHT));
  document_visuals::fit_pictures_to_text_width(Document);
}

// Where the lone picture's line of Document stands: on the page of the last heading above it, and
// whole on that page; and its scale. Empty when it does.
std::string picture_apart_from_its_heading(QTextDocument& Document, double& Scale) {
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  QTextBlock Heading;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() > 0) Heading = Block;
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Format = It.fragment().charFormat();
      if (!Format.isImageFormat()) continue;
      Scale = Format.doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY);
      const double Top = first_line_top(Document, Block);
      const double Bottom = Top + Block.layout()->lineAt(0).height();
      const int Page = page_index_at(Top, PAGE_HEIGHT);
      const int HeadingPage = page_index_at(Layout->blockBoundingRect(Heading).top(), PAGE_HEIGHT);
      if (Page != HeadingPage)
        return "the picture starts page " + std::to_string(Page) + ", its heading page " + std::to_string(HeadingPage);
      if (Bottom > (Page + 1) * PAGE_HEIGHT) return "the picture runs past its page's foot";
      return {};
    }
  }
  return "no picture";
}

// A heading and a picture as tall as a page's text never share a page at their own sizes, nor
// headings and a picture nearly that tall. Where the picture does not fit under them on their
// page, they go on together to the next page, and the picture is shown there in the room under
// them at the size the picture rule gives it: no heading ends a page alone, whatever the text in
// front, on both roads of a whole pass (one stretch walked, stretches side by side in rounds).
// After an edit in front, and a page put in front, the pages are those of a whole pass.
TEST(PageRules, HeadingsOverALonePictureTooTallForTheRoomUnderThemGoOnWithIt) {
  int SizedUnderHeadings = 0;
  for (const bool IsBehindABreak : {false, true}) {
    for (const int Headings : {1, 2}) {
      for (const double Height : {2 * PAGE_HEIGHT, 0.9 * PAGE_HEIGHT}) {
        for (const double LineHeight : {100.0, 115.0}) {
          for (int Lead = 1; Lead <= 40; ++Lead) {
            const std::string Name = std::to_string(Headings) + " heading(s) over a picture " +
                                     std::to_string(int(Height)) + " high at a line height of " +
                                     std::to_string(int(LineHeight)) + " %, " + std::to_string(Lead) +
                                     " lines in front" + (IsBehindABreak ? ", behind a writer's break" : "");
            QTextDocument Document;
            write_headings_over_a_lone_picture(Document, IsBehindABreak, Lead, Headings, Height, LineHeight);
            PageRuleTracker Tracker;
            Tracker.lay_out_pages(Document);
            EXPECT_EQ(heading_left_alone(Document), "") << Name;
            double Scale = 0;
            EXPECT_EQ(picture_apart_from_its_heading(Document, Scale), "") << Name;
            if (Scale > 0) {
              EXPECT_GE(Scale, MIN_PICTURE_SCALE) << Name;
              if (marks_in(Document) > 0) ++SizedUnderHeadings;
            }
            // A line more in front, laid out after the edit.
            QTextCursor Cursor(Document.findBlock(0));
            Cursor.movePosition(QTextCursor::EndOfBlock);
            Cursor.insertText(QStringLiteral(" A few more words, enough to need a line of their own on the page."));
            Tracker.lay_out_pages(Document);
            const QStringList AfterEdit = layout_state(Document);
            clear_computed_layout(Document);
            lay_out_pages(Document);
            EXPECT_EQ(AfterEdit, layout_state(Document)) << Name << ", after the edit";
            // A cover page put in front moves everything by a whole page.
            QTextCursor Cover(&Document);
            QTextBlockFormat Broken;
            Broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
            Cover.insertBlock(QTextBlockFormat(), QTextCharFormat());
            Cover.movePosition(QTextCursor::Start);
            Cover.setBlockFormat(Broken);
            Cover.insertText(QStringLiteral("Cover"));
            Tracker.lay_out_pages(Document);
            const QStringList AfterCover = layout_state(Document);
            clear_computed_layout(Document);
            lay_out_pages(Document);
            EXPECT_EQ(AfterCover, layout_state(Document)) << Name << ", after a cover page";
          }
        }
      }
    }
  }
  EXPECT_GT(SizedUnderHeadings, 20) << "many pictures are shown smaller under their headings on the next page";
}

}  // namespace
}  // namespace qz::print_layout
