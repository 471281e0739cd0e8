#pragma once

// What a reader sees wrong on pages laid out by the page rules, read off the layout: a heading
// left alone at a page's foot, a line of a table row cut off at a page's foot, a bold first row
// standing apart from the row it heads. Each gives one line per fault, none when the pages are
// sound. Shared by the page-rule tests and the page-rule sweep (bench/page_rule_sweep.cpp).

#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace qz::test {

// The block a heading at Block is kept with: the next one that prints. In the root frame a line
// only the editor shows (an empty paragraph, a template's guide line, a generated text's banner)
// prints nothing, so the rules keep the heading with what follows it; a table prints. Sets
// IsBreakBehind where a break of the writer's stands on that block or on a line passed over on
// the way, which the rules leave where it is. In a table's cell, the next block. Invalid where
// nothing printed follows.
inline QTextBlock next_printed_block(const QTextDocument& Document, const QTextBlock& Block, bool& IsBreakBehind) {
  namespace detail = print_layout::detail;
  IsBreakBehind = false;
  const bool IsInRoot = QTextCursor(Block).currentFrame() == Document.rootFrame();
  for (QTextBlock Next = Block.next(); Next.isValid(); Next = Next.next()) {
    const QTextFrame* Frame = QTextCursor(Next).currentFrame();
    const bool IsTable = Frame != Document.rootFrame();
    // The first block of a table: its break stands on the table.
    const QTextFormat Format =
        IsTable && Frame != nullptr && Next.position() == Frame->firstPosition() ? QTextFormat(Frame->frameFormat())
                                                                                 : QTextFormat(Next.blockFormat());
    IsBreakBehind = IsBreakBehind || (IsInRoot && detail::writers_break_before(Format));
    if (!IsInRoot || IsTable || detail::prints({Next, nullptr})) return Next;
  }
  return {};
}

// What headings_left_alone adds to the line of a heading with a break of the writer's behind it.
inline const QString WRITERS_BREAK_BEHIND = QStringLiteral(" (a break of the writer's behind it)");

// Whether Block, a paragraph of the root frame, is a heading of a run of headings: kept with the
// next, not holding its picture.
inline bool is_run_heading(const QTextDocument& Document, const QTextBlock& Block) {
  return Block.isValid() && Document.frameAt(Block.position()) == Document.rootFrame() &&
         print_layout::detail::keeps_with_next({Block, nullptr}) && !print_layout::detail::holds_its_picture({Block, nullptr});
}

// Whether Heading, which ends its page with the next heading of its run on a later page, stands in
// a run of headings longer than a page: the run's headings on its page, the rest of the run and
// the first line of the paragraph of text behind it (the run's last heading, where a table, a
// frame or a picture follows it or it ends the document) do not share a page where a break before
// the first of those headings opens one. Such a run fills its pages, so some heading of it ends a
// page whatever the breaks; it is not left alone. Blocks that print nothing are passed over.
inline bool ends_a_page_of_a_long_run(const QTextDocument& Document, const QTextBlock& Heading, double PageHeight) {
  const auto prints = [](const QTextBlock& Block) { return print_layout::detail::prints({Block, nullptr}); };
  const auto page_of = [&](const QTextDocument& Of, const QTextBlock& Block) {
    return print_layout::page_index_at(print_layout::first_line_top(Of, Block), PageHeight);
  };
  // A break of the writer's in front of Block ends the run in front of it.
  const auto goes_on = [&](const QTextBlock& Block) {
    return is_run_heading(Document, Block) &&
           !(print_layout::writers_page_breaks(Block.blockFormat()) & QTextFormat::PageBreak_AlwaysBefore) &&
           !(Block.previous().isValid() &&
             (print_layout::writers_page_breaks(Block.previous().blockFormat()) & QTextFormat::PageBreak_AlwaysAfter));
  };
  if (!is_run_heading(Document, Heading)) return false;
  QTextBlock Next = Heading.next();
  while (Next.isValid() && Document.frameAt(Next.position()) == Document.rootFrame() && !prints(Next)) Next = Next.next();
  if (!goes_on(Next)) return false;
  const int Page = page_of(Document, Heading);
  QTextBlock First = Heading;
  for (QTextBlock Back = Heading.previous(); Back.isValid() && Document.frameAt(Back.position()) == Document.rootFrame() &&
                                             page_of(Document, Back) == Page && (!prints(Back) || is_run_heading(Document, Back));
       Back = Back.previous())
    if (prints(Back)) First = Back;
  QTextBlock Last = Next;
  for (QTextBlock Ahead = Next.next(); Ahead.isValid(); Ahead = Ahead.next()) {
    if (Document.frameAt(Ahead.position()) != Document.rootFrame()) break;
    if (!prints(Ahead)) continue;
    if (!goes_on(Ahead)) {
      if (!is_run_heading(Document, Ahead) && !print_layout::detail::lone_picture({Ahead, nullptr}) &&
          !(print_layout::writers_page_breaks(Ahead.blockFormat()) & QTextFormat::PageBreak_AlwaysBefore) &&
          !(print_layout::writers_page_breaks(Ahead.previous().blockFormat()) & QTextFormat::PageBreak_AlwaysAfter))
        Last = Ahead;
      break;
    }
    Last = Ahead;
  }
  const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
  Copy->setDocumentMargin(Document.documentMargin());
  Copy->setDefaultFont(Document.defaultFont());
  Copy->setPageSize(Document.pageSize());
  print_layout::clear_computed_layout(*Copy);
  const QTextBlock Opening = Copy->findBlock(First.position());
  QTextBlockFormat Format = Opening.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(Opening).setBlockFormat(Format);
  Copy->pageCount();
  return page_of(*Copy, Opening) != page_of(*Copy, Copy->findBlock(Last.position()));
}

// Every heading that ends its page alone: it does not start its page, and the first line of the
// next block that prints (next_printed_block) prints on a later page than the heading itself, on
// pages of PageHeight. A heading's page is that of its line: a line the layout moved on to the
// next page's top starts that page, while its block's box still starts on the page before. A
// heading whose paragraph holds a picture under its words (joined into it by an edit) is kept
// with that picture: it is alone where its last line prints on a later page than its first. A
// heading with a break of the writer's behind it, which the rules leave where it is, is counted
// too, its line marked WRITERS_BREAK_BEHIND. Blocks, where given, gets each such heading. A
// heading ending a page of a run of headings longer than a page (see ends_a_page_of_a_long_run)
// is not alone: it goes into InLongRuns, when given.
inline QStringList headings_left_alone(const QTextDocument& Document, double PageHeight,
                                       std::vector<QTextBlock>* Blocks = nullptr, QStringList* InLongRuns = nullptr) {
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  QStringList Alone;
  for (QTextBlock Block = Document.begin(); Block.isValid() && Block.next().isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() == 0) continue;
    const int Page = print_layout::page_index_at(print_layout::first_line_top(Document, Block), PageHeight);
    const QTextLayout* Lines = Block.layout();
    const bool HoldsPicture = print_layout::detail::holds_its_picture({Block, nullptr}) && Lines != nullptr &&
                              Lines->lineCount() > 0;
    bool IsBreakBehind = false;
    const QTextBlock Kept = HoldsPicture ? Block : next_printed_block(Document, Block, IsBreakBehind);
    if (!Kept.isValid()) continue;
    const int Next =
        HoldsPicture ? print_layout::page_index_at(Layout->blockBoundingRect(Block).top() +
                                                       Lines->lineAt(Lines->lineCount() - 1).y(),
                                                   PageHeight)
                     : print_layout::page_index_at(print_layout::first_line_top(Document, Kept), PageHeight);
    const int InFront =
        print_layout::page_index_at(Layout->blockBoundingRect(Block.previous()).bottom() - 1, PageHeight);
    if (Page == Next || InFront != Page) continue;
    const QString Said = QStringLiteral("%1 ends page %2").arg(Block.text()).arg(Page);
    if (!HoldsPicture && ends_a_page_of_a_long_run(Document, Block, PageHeight)) {
      if (InLongRuns != nullptr) *InLongRuns << Said;
    } else {
      Alone << Said + (IsBreakBehind ? WRITERS_BREAK_BEHIND : QString());
      if (Blocks != nullptr) Blocks->push_back(Block);
    }
  }
  return Alone;
}

// Each line of a table row that fits on a page whose foot passes the foot of its page's text, by
// table, row and page: cut off in print.
inline QStringList table_lines_past_the_foot(const QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  const print_layout::detail::PageBand Band = print_layout::detail::page_band(Document);
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  QStringList Past;
  int TableIndex = 0;
  for (QTextFrame::iterator Root = Document.rootFrame()->begin(); !Root.atEnd(); ++Root) {
    const auto* Table = qobject_cast<const QTextTable*>(Root.currentFrame());
    if (Table == nullptr) continue;
    for (int Row = 0; Row < Table->rows(); ++Row) {
      if (print_layout::detail::row_text_height(*Table, Row) >= TextHeight) continue;
      for (int Column = 0; Column < Table->columns(); ++Column)
        for (auto It = Table->cellAt(Row, Column).begin(); !It.atEnd(); ++It) {
          const QTextLayout* Lines = It.currentBlock().layout();
          if (Lines == nullptr) continue;
          for (int Line = 0; Line < Lines->lineCount(); ++Line) {
            const double Top = Layout->blockBoundingRect(It.currentBlock()).top() + Lines->lineAt(Line).y();
            const int Page = print_layout::page_index_at(Top, PageHeight);
            if (Top + Lines->lineAt(Line).height() >
                (Page + 1) * print_layout::as_laid_out(PageHeight) - Band.Bottom + 0.5)
              Past << QStringLiteral("table %1 row %2 on page %3").arg(TableIndex).arg(Row).arg(Page + 1);
          }
        }
    }
    ++TableIndex;
  }
  Past.removeDuplicates();
  return Past;
}

// Each table whose bold first row ends on an earlier page than the first line of the row under
// it: the row that heads the others left alone at a page's foot.
inline QStringList header_rows_apart(const QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const auto line_pages = [&](const QTextTableCell& Cell) {
    std::pair<int, int> Pages{INT_MAX, -1};
    for (auto It = Cell.begin(); !It.atEnd(); ++It) {
      const QTextLayout* Lines = It.currentBlock().layout();
      if (Lines == nullptr || Lines->lineCount() == 0 || It.currentBlock().text().trimmed().isEmpty()) continue;
      const double Top = Layout->blockBoundingRect(It.currentBlock()).top();
      Pages.first = std::min(Pages.first, print_layout::page_index_at(Top + Lines->lineAt(0).y(), PageHeight));
      Pages.second = std::max(Pages.second,
                              print_layout::page_index_at(Top + Lines->lineAt(Lines->lineCount() - 1).y(), PageHeight));
    }
    return Pages;
  };
  QStringList Apart;
  int TableIndex = 0;
  for (QTextFrame::iterator Root = Document.rootFrame()->begin(); !Root.atEnd(); ++Root) {
    const auto* Table = qobject_cast<const QTextTable*>(Root.currentFrame());
    if (Table == nullptr) continue;
    const QTextBlock Head = Document.findBlock(Table->cellAt(0, 0).firstPosition());
    if (Table->rows() > 1 && Head.begin() != Head.end() &&
        Head.begin().fragment().charFormat().fontWeight() >= QFont::Bold) {
      int HeaderEnd = -1;
      int TextStart = INT_MAX;
      for (int Column = 0; Column < Table->columns(); ++Column) {
        HeaderEnd = std::max(HeaderEnd, line_pages(Table->cellAt(0, Column)).second);
        TextStart = std::min(TextStart, line_pages(Table->cellAt(1, Column)).first);
      }
      if (HeaderEnd >= 0 && TextStart != INT_MAX && HeaderEnd < TextStart)
        Apart << QStringLiteral("table %1 on page %2").arg(TableIndex).arg(HeaderEnd + 1);
    }
    ++TableIndex;
  }
  return Apart;
}

}  // namespace qz::test
