#pragma once

// What a reader sees wrong on pages laid out by the page rules, read off the layout: a heading
// left alone at a page's foot, a line of a table row cut off at a page's foot, a bold first row
// standing apart from the row it heads. Each gives one line per fault, none when the pages are
// sound. Shared by the page-rule tests and the page-rule sweep (bench/page_rule_sweep.cpp).

#include "services/document/print_layout.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_page_rule_pass.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <climits>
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

// Every heading that ends its page alone: it does not start its page, and the first line of the
// next block that prints (next_printed_block) prints on a later page than the heading itself, on
// pages of PageHeight. A heading's page is that of its line: a line the layout moved on to the
// next page's top starts that page, while its block's box still starts on the page before. A
// heading whose paragraph holds a picture under its words (joined into it by an edit) is kept
// with that picture: it is alone where its last line prints on a later page than its first. A
// heading with a break of the writer's behind it, which the rules leave where it is, is counted
// too, its line marked WRITERS_BREAK_BEHIND. Blocks, where given, gets each such heading.
inline QStringList headings_left_alone(const QTextDocument& Document, double PageHeight,
                                       std::vector<QTextBlock>* Blocks = nullptr) {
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
    if (Page != Next && InFront == Page) {
      Alone << QStringLiteral("%1 ends page %2").arg(Block.text()).arg(Page) +
                   (IsBreakBehind ? WRITERS_BREAK_BEHIND : QString());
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
