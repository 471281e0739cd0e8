#include "services/document/print_layout.h"

#include "services/document/edit_block.h"
#include "services/document/picture_fit.h"
#include "services/document/print_layout_detail.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <functional>
#include <vector>

// The root frame's items the page rules look at, and the marks the layout pass leaves on them:
// the page breaks it sets, and the clearing of those breaks with the picture sizes, header rows
// and row spaces it gave.
namespace qz::print_layout {
using namespace detail;
namespace {

// Adds Flag with the mark (which keeps the flag it added), or takes the added flag and the mark
// away; the writer's own break flags stay. A flag the writer set already stays the writer's and
// takes no mark: marked, it would go with the pass's marks at their next clearing, and the saved
// proposal and its export would lose the writer's break.
void mark_computed_break(QTextFormat& Format, bool IsBreak, int Flag) {
  const int Policy = Format.intProperty(QTextFormat::PageBreakPolicy);
  if (IsBreak) {
    if ((Policy & Flag) != 0 && (Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) & Flag) == 0) return;
    Format.setProperty(QTextFormat::PageBreakPolicy, Policy | Flag);
    Format.setProperty(COMPUTED_PAGE_BREAK_PROPERTY, Flag);
    return;
  }
  const int Rest = Policy & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  if (Rest == 0) {
    Format.clearProperty(QTextFormat::PageBreakPolicy);
  } else {
    Format.setProperty(QTextFormat::PageBreakPolicy, Rest);
  }
  Format.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
}

// Format with its own bottom margin back and the mark away, or, IsTaken, with the margin taken
// away and kept in the mark.
void mark_break_margin(QTextBlockFormat& Format, bool IsTaken) {
  const double Own = own_bottom_margin(Format);
  if (IsTaken) {
    Format.setBottomMargin(0);
    Format.setProperty(COMPUTED_BREAK_MARGIN_PROPERTY, Own);
    return;
  }
  Format.setBottomMargin(Own);
  Format.clearProperty(COMPUTED_BREAK_MARGIN_PROPERTY);
}

// Gives the bottom margin back to every paragraph of Document that has the mark.
int give_break_margins_back(QTextDocument& Document, const FormatChangeRunner& Run) {
  std::vector<QTextBlock> Marked;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().hasProperty(COMPUTED_BREAK_MARGIN_PROPERTY)) Marked.push_back(Block);
  if (Marked.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const QTextBlock& Block : Marked) {
      QTextBlockFormat Format = Block.blockFormat();
      mark_break_margin(Format, false);
      Cursor.setPosition(Block.position());
      Cursor.setBlockFormat(Format);
    }
  });
  return int(Marked.size());
}

// Gives the top margin it has of its own back to every paragraph of Document that holds a space
// above of the pass's.
int give_top_margins_back(QTextDocument& Document, const FormatChangeRunner& Run) {
  std::vector<QTextBlock> Spaced;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (has_space_above(Block.blockFormat())) Spaced.push_back(Block);
  if (Spaced.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const QTextBlock& Block : Spaced) {
      QTextBlockFormat Format = Block.blockFormat();
      Format.setTopMargin(own_top_margin(Format));
      Format.clearProperty(COMPUTED_SPACE_ABOVE_PROPERTY);
      Cursor.setPosition(Block.position());
      Cursor.setBlockFormat(Format);
    }
  });
  return int(Spaced.size());
}

}  // namespace

double own_bottom_margin(const QTextFormat& Format) {
  // A margin given after the pass took the paragraph's away (a fit of the cover) is the
  // paragraph's own now.
  if (Format.hasProperty(COMPUTED_BREAK_MARGIN_PROPERTY) &&
      Format.doubleProperty(QTextFormat::BlockBottomMargin) == 0)
    return Format.doubleProperty(COMPUTED_BREAK_MARGIN_PROPERTY);
  return Format.doubleProperty(QTextFormat::BlockBottomMargin);
}

namespace detail {

int keep_bottom_margins_on_their_pages(QTextDocument& Document, const FormatChangeRunner& Run) {
  // The cover's last paragraph, when a paragraph opens the page after the cover and the layout
  // would start that page lower than its own top margin does.
  QTextBlock Kept;
  if (const int CoverEnd = cover_end_position(Document); CoverEnd > 0) {
    const QTextBlock Opening = Document.findBlock(CoverEnd);
    const QTextBlock Last = Opening.previous();
    const QTextFrame* Root = Document.rootFrame();
    if (Last.isValid() && QTextCursor(Last).currentFrame() == Root && QTextCursor(Opening).currentFrame() == Root &&
        own_bottom_margin(Last.blockFormat()) > Opening.blockFormat().topMargin())
      Kept = Last;
  }
  // (paragraph, whether its margin is taken away) for each paragraph that is not as it should be.
  std::vector<std::pair<QTextBlock, bool>> Changes;
  if (Kept.isValid()) {
    const QTextBlockFormat Format = Kept.blockFormat();
    if (!Format.hasProperty(COMPUTED_BREAK_MARGIN_PROPERTY) || Format.bottomMargin() != 0)
      Changes.emplace_back(Kept, true);
  }
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block != Kept && Block.blockFormat().hasProperty(COMPUTED_BREAK_MARGIN_PROPERTY))
      Changes.emplace_back(Block, false);
  }
  if (Changes.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const auto& [Block, IsToTake] : Changes) {
      QTextBlockFormat Format = Block.blockFormat();
      mark_break_margin(Format, IsToTake);
      Cursor.setPosition(Block.position());
      Cursor.setBlockFormat(Format);
    }
  });
  return int(Changes.size());
}

std::vector<RootItem> root_items(const QTextDocument& Document) {
  std::vector<RootItem> Items;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    if (QTextFrame* Frame = It.currentFrame()) {
      Items.push_back({QTextBlock(), Frame});
    } else {
      Items.push_back({It.currentBlock(), nullptr});
    }
  }
  return Items;
}

QTextFormat item_format(const RootItem& Item) {
  return Item.Frame != nullptr ? QTextFormat(Item.Frame->frameFormat()) : QTextFormat(Item.Block.blockFormat());
}

namespace {

// Whether the last line of Block runs on past the foot of the page it starts on. The layout still
// counts such a line on the page it starts on: a break after it takes what follows to the next
// page, the one the line ends on, where it stands already.
bool ends_past_its_page(const QTextBlock& Block) {
  const QTextLayout* Lines = Block.isValid() ? Block.layout() : nullptr;
  const double PageHeight = Block.isValid() ? Block.document()->pageSize().height() : 0;
  if (Lines == nullptr || Lines->lineCount() == 0 || PageHeight <= 0) return false;
  const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
  const double Top = Block.document()->documentLayout()->blockBoundingRect(Block).top() + Last.y();
  return page_index_at(Top + Last.height() - 1, PageHeight) > page_index_at(Top, PageHeight);
}

}  // namespace

bool breaks_on_the_table(const QTextBlock& Holder) { return Holder.isValid() && Holder.length() <= 1; }

QTextBlock break_holder(const QTextFrame& Table) { return Table.document()->findBlock(Table.firstPosition() - 1); }

bool breaks_before_table(const QTextFrame& Table, bool IsWritersOnly) {
  const auto asks = [IsWritersOnly](const QTextFormat& Format, QTextFormat::PageBreakFlag Flag) {
    const int Own = IsWritersOnly ? Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) : 0;
    return ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Own) & int(Flag)) != 0;
  };
  const QTextBlock Holder = break_holder(Table);
  return (Holder.isValid() && asks(Holder.blockFormat(), QTextFormat::PageBreak_AlwaysAfter)) ||
         asks(Table.frameFormat(), QTextFormat::PageBreak_AlwaysBefore);
}

void set_computed_break(const RootItem& Item, bool IsBreak, const FormatChangeRunner& Run) {
  // Held by value: a runner may gather the change and make it later, with others.
  Run([Item, IsBreak](QTextCursor& Cursor) {
    auto* Table = qobject_cast<QTextTable*>(Item.Frame);
    if (Item.Frame != nullptr && Table == nullptr) return;
    QTextBlock Block = Item.Block;
    int Flag = int(QTextFormat::PageBreak_AlwaysBefore);
    if (Table != nullptr) {
      Block = break_holder(*Table);
      Flag = int(QTextFormat::PageBreak_AlwaysAfter);
      // Taken away from wherever it stands: the paragraph in front may have been emptied or
      // written into since it was set.
      const bool IsOnTable = breaks_on_the_table(Block);
      QTextTableFormat Format = Table->format();
      // Behind a paragraph whose last line runs on past its page's foot (a picture taller than a
      // page's text) the break after it opens no page: one on the table too opens the next. A
      // table that asks for a break before itself already has the second.
      const int Policy = Format.intProperty(QTextFormat::PageBreakPolicy);
      const bool IsTwice = IsBreak && !IsOnTable && (Policy & int(QTextFormat::PageBreak_AlwaysBefore)) == 0 &&
                           ends_past_its_page(Block);
      if (IsBreak ? IsOnTable || IsTwice : Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) {
        mark_computed_break(Format, IsBreak, int(QTextFormat::PageBreak_AlwaysBefore));
        Table->setFormat(Format);
      }
      if (IsBreak && IsOnTable) return;
    }
    if (!Block.isValid()) return;
    QTextBlockFormat Format = Block.blockFormat();
    if (Table != nullptr && !IsBreak && Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) != Flag) return;
    mark_computed_break(Format, IsBreak, Flag);
    Cursor.setPosition(Block.position());
    Cursor.setBlockFormat(Format);
  });
}

FormatChangeRunner runner_or_plain(const FormatChangeRunner& Run, QTextDocument& Document) {
  if (Run) return Run;
  return [&Document](const std::function<void(QTextCursor&)>& Change) {
    QTextCursor Cursor(&Document);
    const EditBlockGuard Guard(Cursor);
    Change(Cursor);
  };
}

int clear_computed_layout_from(QTextDocument& Document, const FormatChangeRunner& Run, int BreaksFrom,
                               int PicturesFrom) {
  std::vector<RootItem> Marked;
  std::vector<int> Pictures;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    QTextFrame* Table = It.currentFrame();
    if (Table != nullptr && Table->frameFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY) &&
        break_holder(*Table).position() >= BreaksFrom)
      Marked.push_back({QTextBlock(), Table});
  }
  for (QTextBlock Block = Document.findBlock(std::min(BreaksFrom, PicturesFrom)); Block.isValid();
       Block = Block.next()) {
    if (Block.position() >= BreaksFrom && Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY))
      Marked.push_back({Block, nullptr});
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.position() >= PicturesFrom &&
          Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Pictures.push_back(Fragment.position());
    }
  }
  if (Marked.empty() && Pictures.empty()) return 0;
  const FormatChangeRunner Runner = runner_or_plain(Run, Document);
  // All in one change: the layout runs once afterwards, not once per cleared item.
  Runner([&](QTextCursor& Cursor) {
    const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
    for (const RootItem& Item : Marked) set_computed_break(Item, false, Here);
    for (const int Position : Pictures) set_picture_scale(Position, 0, Here);
  });
  return int(Marked.size() + Pictures.size());
}

int keep_table_breaks_where_set(QTextDocument& Document, const std::vector<RootItem>& Items, const FormatChangeRunner& Run) {
  struct Move {
    QTextTable* Table = nullptr;
    bool IsToTable = false;
  };
  std::vector<Move> Moves;
  for (const RootItem& Item : Items) {
    auto* Table = qobject_cast<QTextTable*>(Item.Frame);
    if (Table == nullptr) continue;
    const QTextBlock Holder = break_holder(*Table);
    if (!Holder.isValid()) continue;
    const bool IsOnTable = Table->format().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY);
    const QTextBlockFormat Held = Holder.blockFormat();
    const bool IsOnHolder =
        Held.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) == int(QTextFormat::PageBreak_AlwaysAfter);
    // The paragraph in front took text (it then holds the break) or lost it all (the table then
    // does); a holder that has a break of the pass's own before itself keeps it as it is.
    if (IsOnTable && !breaks_on_the_table(Holder) && !Held.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY))
      Moves.push_back({Table, false});
    else if (IsOnHolder && !IsOnTable && breaks_on_the_table(Holder))
      Moves.push_back({Table, true});
  }
  if (Moves.empty()) return 0;
  runner_or_plain(Run, Document)([Moves](QTextCursor& Cursor) {
    for (const Move& Each : Moves) {
      QTextTable* Table = Each.Table;
      const QTextBlock Holder = break_holder(*Table);
      QTextTableFormat Own = Table->format();
      QTextBlockFormat Held = Holder.blockFormat();
      mark_computed_break(Own, Each.IsToTable, int(QTextFormat::PageBreak_AlwaysBefore));
      mark_computed_break(Held, !Each.IsToTable, int(QTextFormat::PageBreak_AlwaysAfter));
      Table->setFormat(Own);
      Cursor.setPosition(Holder.position());
      Cursor.setBlockFormat(Held);
    }
  });
  return int(Moves.size());
}

QByteArray computed_marks(const QTextDocument& Document, bool WithRowSpaceKeys) {
  QByteArray Marks;
  const auto add = [&Marks](const QVariant& Value) { Marks += Value.toByteArray() + ' '; };
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    if (Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) {
      add(Block.position());
      add(Format.property(QTextFormat::PageBreakPolicy));
    }
    if (has_space_above(Format)) {
      Marks += "space ";
      add(Block.position());
    }
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        continue;
      add(Fragment.position());
      add(Fragment.charFormat().property(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY));
    }
  }
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    auto* Table = qobject_cast<QTextTable*>(It.currentFrame());
    if (Table == nullptr) continue;
    const QTextTableFormat Format = Table->format();
    Marks += '|';
    add(Table->firstPosition());
    for (const int Property : {int(QTextFormat::PageBreakPolicy), COMPUTED_HEADER_ROWS_PROPERTY,
                               int(QTextFormat::TableHeaderRowCount)})
      add(Format.property(Property));
    if (!WithRowSpaceKeys) {
      Marks += row_spaces_key(*Table);
      continue;
    }
    add(Format.property(COMPUTED_ROW_SPACE_KEY_PROPERTY));
    if (Format.hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY)) Marks += row_spaces_key(*Table);
  }
  return Marks;
}

}  // namespace detail

int clear_computed_layout(QTextDocument& Document, const FormatChangeRunner& Run) {
  const int Cleared = clear_computed_layout_from(Document, Run, 0, 0) + clear_row_space(Document, Run) +
                      give_break_margins_back(Document, Run) + give_top_margins_back(Document, Run);
  return Cleared + sync_header_rows(root_items(Document), runner_or_plain(Run, Document), true);
}

bool has_computed_layout(const QTextDocument& Document) {
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    if (Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY) || Format.hasProperty(COMPUTED_BREAK_MARGIN_PROPERTY) ||
        has_space_above(Format))
      return true;
  }
  const std::vector<RootItem> Items = root_items(Document);
  return std::any_of(Items.begin(), Items.end(), [](const RootItem& Item) {
    return Item.Frame != nullptr && (Item.Frame->frameFormat().hasProperty(COMPUTED_HEADER_ROWS_PROPERTY) ||
                                     Item.Frame->frameFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY) ||
                                     Item.Frame->frameFormat().hasProperty(COMPUTED_ROW_SPACE_KEY_PROPERTY));
  });
}

}  // namespace qz::print_layout
