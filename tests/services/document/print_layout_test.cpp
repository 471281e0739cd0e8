#include "services/document/print_layout.h"

#include "services/document/contents_table.h"
#include "services/document/print_layout_detail.h"

#include "support/text_documents.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace qz {
namespace {

using print_layout::cover_end_position;
using print_layout::cover_page_count;
using test::html_document;

QString words(int Count, const QString& Word = QStringLiteral("word")) {
  QStringList List;
  for (int I = 0; I < Count; ++I) List << Word;
  return List.join(u' ');
}

QString para(const QString& Text, const char* Style = "") {
  return QStringLiteral("<p style='") + QString::fromLatin1(Style) + QStringLiteral("'>") + Text +
         QStringLiteral("</p>");
}

const char* const BEFORE = "page-break-before:always";
const char* const AFTER = "page-break-after:always";

QString cells_table(int Size, int WordsPerCell, const char* Style = "") {
  QString Html = QStringLiteral("<table style='") + QString::fromLatin1(Style) + QStringLiteral("'>");
  for (int Row = 0; Row < Size; ++Row) {
    Html += QStringLiteral("<tr>");
    for (int Column = 0; Column < Size; ++Column)
      Html += QStringLiteral("<td>") + words(WordsPerCell) + QStringLiteral("</td>");
    Html += QStringLiteral("</tr>");
  }
  return Html + QStringLiteral("</table>");
}

struct CoverCase {
  const char* Name;
  QString Html;
  int Expected;
};

TEST(CoverPage, CountFollowsTheBreaksAndTheWordBudget) {
  const QString Body = para(QStringLiteral("Body text"), BEFORE);
  const CoverCase Cases[] = {
      {"empty", QString(), 0},
      {"title then body", para(words(12)) + Body, 1},
      {"exactly 160 words", para(words(160)) + Body, 1},
      {"161 words", para(words(161)) + Body, 0},
      {"a break on the first paragraph is ignored", para(words(10), BEFORE) + para(words(20)) + Body, 1},
      {"a break after empty paragraphs only", para(QString()) + para(QString()) + para(words(5), BEFORE), 0},
      {"a picture with a break after it",
       para(QStringLiteral("<img src='logo.png' width='40' height='40'>"), AFTER) + para(QStringLiteral("Body")), 1},
      {"nothing prints after the break", para(words(5), AFTER) + para(QString()) + para(QStringLiteral("\u200B  ")), 0},
      {"an empty table after the break counts as text",
       para(words(5)) + QStringLiteral("<table style='") + QString::fromLatin1(BEFORE) +
           QStringLiteral("'><tr><td></td></tr></table>"),
       1},
      {"a first-page table of 180 words", cells_table(3, 20) + Body, 0},
      // The words of neighbouring cells never run together: 2 cells of one word, then 159 words.
      {"cells are words of their own",
       cells_table(1, 1) + QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>") + para(words(158)) + Body, 0},
      {"a table with a break after it ends the cover", cells_table(2, 5, AFTER) + para(QStringLiteral("Body")), 1},
      {"two words joined by a zero-width space count twice", para(words(159) + QStringLiteral(" a\u200Bb")) + Body, 0},
      {"the only break comes after 161 words", para(words(100)) + para(words(61)) + Body, 0},
  };
  for (const CoverCase& Case : Cases) {
    const auto Document = html_document(Case.Html);
    EXPECT_EQ(cover_page_count(*Document), Case.Expected) << Case.Name;
  }
}

// A Contents page that opens the document is as short as a cover and closed by a break, yet it is
// page 1: the numbering, the strips and the cover fit all read this answer.
TEST(CoverPage, AFirstPageThatHoldsTheContentsPageIsNoCover) {
  const QString Body = QStringLiteral("<h1 style='page-break-before:always'>Problem Statement</h1><p>Text</p>");
  const QString Rows = template_document::contents_table_html({QStringLiteral("Problem Statement")});
  const CoverCase Cases[] = {
      {"an inserted Contents page", QStringLiteral("<h1>Contents</h1>") + Rows + Body, 0},
      {"a numbered Contents heading of another level", QStringLiteral("<h3>2. Table of Contents</h3><p>Aims</p>") + Body, 0},
      {"an import's anchored rows without a heading",
       QStringLiteral("<p><a name='qz-toc-1'></a>Problem Statement 2</p>") + Body, 0},
      {"Contents rows in a table without a heading", Rows + Body, 0},
      {"a cover above the Contents page",
       para(QStringLiteral("Clean water")) + QStringLiteral("<h1 style='page-break-before:always'>Contents</h1>") + Rows +
           Body,
       1},
      {"the word Contents in a cover's paragraph", para(QStringLiteral("Contents")) + Body, 1},
  };
  for (const CoverCase& Case : Cases) {
    const auto Document = html_document(Case.Html);
    EXPECT_EQ(cover_page_count(*Document), Case.Expected) << Case.Name;
    if (Case.Expected == 0) {
      EXPECT_EQ(cover_end_position(*Document), 0) << Case.Name;
    }
  }
}

TEST(CoverPage, EndIsTheBlockThatOpensPageTwo) {
  const auto NoCover = html_document(para(words(200)) + para(QStringLiteral("Body"), BEFORE));
  EXPECT_EQ(cover_end_position(*NoCover), 0);

  const auto Cover =
      html_document(para(QStringLiteral("Title")) + para(QStringLiteral("Org"), AFTER) + para(QStringLiteral("Body")));
  EXPECT_EQ(cover_end_position(*Cover), test::position_of(*Cover, QStringLiteral("Body")));

  // A cover that ends where a table with a break before it begins, and no block break anywhere.
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Title of the proposal"));
  QTextTableFormat Format;
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  const QTextTable* Table = Cursor.insertTable(1, 1, Format);
  Table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Cell"));
  ASSERT_EQ(cover_page_count(Document), 1);
  EXPECT_EQ(cover_end_position(Document), Table->firstPosition());
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// The page rules read a block's first kept character in place of a stripped copy of its text: it
// must be the copy's first character, white space of every kind and zero-width spaces passed over
// as the copy leaves them out.
TEST(FirstKeptCharacter, IsWhatAStrippedCopyOfTheTextStartsWith) {
  const QString Texts[] = {QString(),
                           QStringLiteral("Plain words"),
                           QStringLiteral("   \t Indented"),
                           QStringLiteral("\u00A0\u2003\u3000Wide spaces"),
                           QStringLiteral("\u200BZero width first"),
                           QStringLiteral(" \u200B \u200B After both"),
                           QStringLiteral("\u200B\u200B"),
                           QStringLiteral("    "),
                           QStringLiteral("  \u26A1 AI-generated label"),
                           QStringLiteral("\U0001F600 outside the plane")};
  for (const QString& Text : Texts) {
    QTextDocument Document;
    QTextCursor(&Document).insertText(Text);
    const QTextBlock Block = Document.firstBlock();
    for (const bool SkipsZeroWidth : {false, true}) {
      const QString Kept = text::strip(SkipsZeroWidth ? QString(Text).remove(QChar(0x200B)) : Text);
      const QChar Expected = Kept.isEmpty() ? QChar() : Kept.front();
      EXPECT_EQ(print_layout::first_kept_character(Block, SkipsZeroWidth), Expected)
          << Text.toStdString() << (SkipsZeroWidth ? " (zero width passed over)" : "");
    }
  }
}

// A break the page rules set (before a heading they keep with its text, before a table) is no
// writer's: it never closes a cover, nor ends one, else a short first page would turn into a
// cover, spaced and broken as one, only while the pass's breaks stand, and the pages would change
// once they are cleared, as in a reopened proposal.
TEST(CoverPage, ABreakThePageRulesSetNeitherClosesNorEndsACover) {
  const auto set_computed_break_before = [](QTextDocument& Document, const QString& Text) {
    const QTextBlock Block = Document.findBlock(test::position_of(Document, Text));
    print_layout::detail::set_computed_break({Block, nullptr}, true,
                                             print_layout::detail::runner_or_plain({}, Document));
    ASSERT_TRUE(print_layout::page_break_before(Document.findBlock(Block.position()).blockFormat()));
  };
  const auto Alone =
      html_document(para(QStringLiteral("Picture caption")) + para(QStringLiteral("Annex A")) + para(words(200)));
  set_computed_break_before(*Alone, QStringLiteral("Annex A"));
  EXPECT_EQ(cover_page_count(*Alone), 0);
  EXPECT_EQ(cover_end_position(*Alone), 0);

  // The writer's own break further on ends the cover, the page rules' break in front of it not.
  const auto Behind = html_document(para(QStringLiteral("Title")) + para(QStringLiteral("Funder")) +
                                    para(QStringLiteral("Body"), BEFORE) + para(words(200)));
  set_computed_break_before(*Behind, QStringLiteral("Funder"));
  EXPECT_EQ(cover_page_count(*Behind), 1);
  EXPECT_EQ(cover_end_position(*Behind), test::position_of(*Behind, QStringLiteral("Body")));
}

// The layout cuts a page's height to its unit of 1/64 pixel, so its pages start at whole
// multiples of the cut height: a page height just short of the next unit, rounded, would put
// each page's top a unit later a page, and a line that opens a page on the page before.
TEST(PrintLayoutPages, ALineThatOpensAPageIsReadOnItWhenThePageHeightIsNotAWholeNumberOfUnits) {
  for (const double Fraction : {0.0, 0.3, 0.5, 0.9}) {
    QString Html;
    for (int Page = 0; Page < 40; ++Page) Html += QStringLiteral("<p style='page-break-after:always'>Part %1</p>").arg(Page);
    const auto Document = html_document(Html);
    Document->setDocumentMargin(0);
    Document->setPageSize(QSizeF(420, (19840 + Fraction) / 64.0));
    Document->pageCount();
    const double PageHeight = Document->pageSize().height();
    // Each page after the first opens with the line's top margin above it.
    const double OnPage =
        Document->documentLayout()->blockBoundingRect(Document->begin().next()).top() - print_layout::as_laid_out(PageHeight);
    int Page = 0;
    for (QTextBlock Block = Document->begin(); Block.isValid() && Block.length() > 1; Block = Block.next(), ++Page) {
      const double Top = Document->documentLayout()->blockBoundingRect(Block).top();
      EXPECT_EQ(print_layout::page_index_at(Top, PageHeight), Page) << Fraction << " of a unit, page " << Page;
      if (Page > 0) {
        EXPECT_EQ(Top - Page * print_layout::as_laid_out(PageHeight), OnPage) << Fraction << " of a unit, page " << Page;
      }
    }
    EXPECT_EQ(Page, 40);
  }
}

}  // namespace
}  // namespace qz
