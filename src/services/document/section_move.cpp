#include "services/document/section_move.h"

#include "services/document/body_typography.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

namespace qz::section_move {
namespace {

int document_end(const QTextDocument& Document) { return Document.characterCount() - 1; }

bool has_visible_character(const QString& Text) {
  return std::any_of(Text.begin(), Text.end(), [](QChar C) { return !text::is_space(C); });
}

// The application's own section number at the start of a heading: one or two digits, a full
// stop and white space ("1. Team"). "A1 Scope", "1.Intro", "1.2 Scope" and "100. Annex" carry none.
const QRegularExpression& APP_NUMBER() {
  static const QRegularExpression Re = [] {
    const QString Ws = regex::WS.toString();
    return regex::make(QStringLiteral("^") + Ws + QStringLiteral("*(\\d{1,2})\\.") + Ws + QStringLiteral("+"));
  }();
  return Re;
}

// Replaces the whole text of Block by NewText in the format of its first fragment, anchors
// included; the block format stays.
void replace_number(const QTextBlock& Block, const QString& NewText) {
  QTextCursor Cursor(Block);
  QTextCharFormat Format = Cursor.charFormat();
  const QTextBlock::iterator First = Block.begin();
  if (!First.atEnd() && First.fragment().isValid()) Format = First.fragment().charFormat();
  Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Cursor.insertText(NewText, Format);
}

void select_cell(QTextCursor& Cursor, const QTextTableCell& Cell) {
  Cursor.setPosition(Cell.firstCursorPosition().position());
  Cursor.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
}

}  // namespace

int section_end(const QTextDocument& Document, const QTextBlock& Heading) {
  const int Level = Heading.blockFormat().headingLevel();
  if (Level != 0) {
    for (QTextBlock Block = Heading.next(); Block.isValid(); Block = Block.next()) {
      const int BlockLevel = Block.blockFormat().headingLevel();
      // A zero-width space counts as a character here.
      if (BlockLevel != 0 && BlockLevel <= Level && has_visible_character(Block.text())) return Block.position();
    }
  }
  return document_end(Document);
}

void remove_range(QTextDocument& Document, int Start, int End) {
  const int Last = document_end(Document);
  const bool IsAtEnd = End >= Last;
  const int Anchor = IsAtEnd && Start > 0 ? Start - 1 : Start;
  QTextCursor Cursor(&Document);
  Cursor.setPosition(Anchor);
  Cursor.setPosition(std::min(End, Last), QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
}

QTextCursor cursor_in_fresh_block(QTextDocument& Document, int Position) {
  QTextCursor Cursor(&Document);
  Cursor.setPosition(std::clamp(Position, 0, std::max(document_end(Document), 0)));
  if (!Cursor.atBlockStart()) Cursor.insertBlock();
  if (!Cursor.block().text().isEmpty()) {
    Cursor.insertBlock();
    Cursor.movePosition(QTextCursor::PreviousBlock);
  }
  // Text right after a table cannot be stored so: the stored form always keeps an empty
  // paragraph between the two, which every reopening, the preview and the exports lay out. The
  // editor keeps that paragraph from the start, so that its pages are theirs.
  const QTextBlock Before = Cursor.block().previous();
  if (Before.isValid() && QTextCursor(Before).currentTable() != nullptr && Cursor.currentTable() == nullptr)
    Cursor.insertBlock();
  // Split blocks copy the formats of the block they came from; the new one keeps none of them.
  Cursor.setBlockFormat(QTextBlockFormat());
  Cursor.setBlockCharFormat(QTextCharFormat());
  Cursor.setCharFormat(QTextCharFormat());
  return Cursor;
}

bool has_page_break_before(const QTextBlockFormat& Format) {
  return (Format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
}

void set_page_break_before(const QTextBlock& Block, bool IsBreak) {
  QTextBlockFormat Format = Block.blockFormat();
  // Only the writer's own break counts. A break the page rules set is theirs to take away at their
  // next clearing (and on every save): asked for where they broke already, the break becomes the
  // writer's by losing their mark; a writer's break that is not there leaves theirs alone.
  if (print_layout::writers_page_breaks(Format).testFlag(QTextFormat::PageBreak_AlwaysBefore) == IsBreak) return;
  Format.setPageBreakPolicy(IsBreak ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  Format.clearProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
  QTextCursor(Block).setBlockFormat(Format);
}

std::vector<QTextBlock> body_heading_blocks(const QTextDocument& Document) {
  std::vector<QTextBlock> Headings;
  for (QTextBlock Block = Document.findBlock(body_typography::body_start_position(Document)); Block.isValid();
       Block = Block.next()) {
    if (Block.blockFormat().headingLevel() == 0) continue;
    const QString Text = Block.text();
    if (!has_visible_character(QString(Text).remove(ZERO_WIDTH))) continue;
    if (contents_page::is_contents_heading_text(Text)) continue;
    Headings.push_back(Block);
  }
  return Headings;
}

std::vector<QTextBlock> top_level_section_blocks(const QTextDocument& Document) {
  const std::vector<QTextBlock> Headings = body_heading_blocks(Document);
  if (Headings.empty()) return {};
  int Top = std::numeric_limits<int>::max();
  for (const QTextBlock& Block : Headings) Top = std::min(Top, Block.blockFormat().headingLevel());
  std::vector<QTextBlock> TopLevel;
  std::copy_if(Headings.begin(), Headings.end(), std::back_inserter(TopLevel),
               [Top](const QTextBlock& Block) { return Block.blockFormat().headingLevel() == Top; });
  return TopLevel;
}

bool reorder_sections(QTextDocument& Document, const std::vector<QTextBlock>& Headings, const std::vector<int>& Order) {
  const int Count = int(Headings.size());
  if (Count == 0) return false;
  std::vector<int> Identity(static_cast<size_t>(Count));
  std::iota(Identity.begin(), Identity.end(), 0);
  std::vector<int> Sorted = Order;
  std::sort(Sorted.begin(), Sorted.end());
  if (Sorted != Identity || Order == Identity) return false;

  std::vector<int> Positions;
  for (const QTextBlock& Block : Headings) Positions.push_back(Block.position());
  const int DocumentEnd = document_end(Document);
  std::vector<int> Bounds = Positions;
  Bounds.push_back(DocumentEnd);

  // Every chunk is captured before the first change.
  struct Chunk {
    QTextDocumentFragment Fragment;
    QTextBlockFormat HeadingFormat;
  };
  std::vector<Chunk> Chunks;
  for (int I = 0; I < Count; ++I) {
    QTextCursor Selection(&Document);
    Selection.setPosition(Positions[size_t(I)]);
    Selection.setPosition(Bounds[size_t(I) + 1], QTextCursor::KeepAnchor);
    Chunks.push_back({Selection.selection(), Document.findBlock(Positions[size_t(I)]).blockFormat()});
  }
  const int Last = Count - 1;
  // The writer's break only: one the page rules set there is theirs, not a section's to pass on.
  const bool IsFirstBreaking =
      print_layout::writers_page_breaks(Chunks.front().HeadingFormat).testFlag(QTextFormat::PageBreak_AlwaysBefore);

  QTextCursor Cursor(&Document);
  Cursor.setPosition(Positions.front());
  Cursor.setPosition(DocumentEnd, QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
  Cursor.setBlockFormat(QTextBlockFormat());
  Cursor.setCharFormat(QTextCharFormat());

  // Later insertions only happen after the recorded starts, so they stay valid.
  std::vector<int> Starts;
  for (int Slot = 0; Slot < Count; ++Slot) {
    const int Number = Order[size_t(Slot)];
    const Chunk& Item = Chunks[size_t(Number)];
    const int ChunkStart = Cursor.position();
    Starts.push_back(ChunkStart);
    // The heading format goes on before and after the insertion: inserting a fragment into a
    // block keeps that block's format for the fragment's first paragraph.
    Cursor.setBlockFormat(Item.HeadingFormat);
    Cursor.insertFragment(Item.Fragment);
    QTextCursor(Document.findBlock(ChunkStart)).setBlockFormat(Item.HeadingFormat);
    // The section that ended the document has no closing paragraph separator of its own.
    if (Number == Last && Slot != Last) Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }
  // The section now last brought its paragraph separator, and with it an empty block.
  if (Order.back() != Last) Cursor.deletePreviousChar();

  // The break that opened the first section (after the Contents page) belongs to whichever
  // section is first now.
  if (IsFirstBreaking && Order.front() != 0) {
    const auto Place = std::find(Order.begin(), Order.end(), 0) - Order.begin();
    set_page_break_before(Document.findBlock(Starts[size_t(Place)]), false);
    set_page_break_before(Document.findBlock(Starts.front()), true);
  }
  return true;
}

std::vector<int> move_order(int Count, int Moving, std::optional<int> Before) {
  std::vector<int> Order;
  for (int I = 0; I < Count; ++I) {
    if (I != Moving) Order.push_back(I);
  }
  auto At = Order.end();
  if (Before) {
    const auto Found = std::find(Order.begin(), Order.end(), *Before);
    if (Found != Order.end()) At = Found;
  }
  Order.insert(At, Moving);
  return Order;
}

bool move_section(QTextDocument& Document, int HeadingPosition, std::optional<int> BeforePosition) {
  const std::vector<QTextBlock> Headings = top_level_section_blocks(Document);
  std::vector<int> Positions;
  for (const QTextBlock& Block : Headings) Positions.push_back(Block.position());
  const auto Moving = std::find(Positions.begin(), Positions.end(), HeadingPosition);
  if (Moving == Positions.end()) return false;
  std::optional<int> Before;
  if (BeforePosition) {
    const auto Found = std::find(Positions.begin(), Positions.end(), *BeforePosition);
    if (Found == Positions.end()) return false;
    Before = int(Found - Positions.begin());
  }
  return reorder_sections(Document, Headings,
                          move_order(int(Positions.size()), int(Moving - Positions.begin()), Before));
}

int renumber_sections(QTextDocument& Document) {
  const std::vector<QTextBlock> Headings = top_level_section_blocks(Document);
  if (Headings.empty()) return 0;
  std::vector<QRegularExpressionMatch> Matches;
  for (const QTextBlock& Block : Headings) {
    QRegularExpressionMatch Match = APP_NUMBER().match(Block.text());
    if (!Match.hasMatch()) return 0;
    Matches.push_back(std::move(Match));
  }
  int Changed = 0;
  for (size_t I = 0; I < Headings.size(); ++I) {
    const QString Text = Headings[I].text();
    const QString NewText = QString::number(I + 1) + QStringLiteral(". ") + Text.mid(Matches[I].capturedLength());
    if (NewText == Text) continue;
    replace_number(Headings[I], NewText);
    ++Changed;
  }
  return Changed;
}

bool reorder_contents_rows(QTextDocument& Document, const RowKey& Key) {
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  if (Pages.empty()) return false;
  const ContentsPage& Page = Pages.front();
  QTextTable* Table = nullptr;
  for (QTextBlock Block = Document.findBlock(Page.Start); Block.isValid() && Block.position() < Page.End;
       Block = Block.next()) {
    Table = QTextCursor(Block).currentTable();
    if (Table != nullptr) break;
  }
  if (Table == nullptr || Table->rows() < 2) return false;

  const int Rows = Table->rows();
  const int Columns = Table->columns();
  // A row without a key sorts after every keyed row.
  std::vector<std::optional<int>> Keys;
  for (int Row = 0; Row < Rows; ++Row) Keys.push_back(Key(Table->cellAt(Row, 0).firstCursorPosition().block()));
  std::vector<int> Order(static_cast<size_t>(Rows));
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(), [&Keys](int A, int B) {
    const auto& KeyA = Keys[size_t(A)];
    const auto& KeyB = Keys[size_t(B)];
    if (!KeyA || !KeyB) return KeyA.has_value() && !KeyB.has_value();
    return *KeyA < *KeyB;
  });
  if (std::is_sorted(Order.begin(), Order.end())) return false;

  // Every cell is captured before the first change.
  std::vector<std::vector<QTextDocumentFragment>> Cells(static_cast<size_t>(Rows));
  QTextCursor Cursor(&Document);
  for (int Row = 0; Row < Rows; ++Row) {
    for (int Column = 0; Column < Columns; ++Column) {
      select_cell(Cursor, Table->cellAt(Row, Column));
      Cells[size_t(Row)].push_back(Cursor.selection());
    }
  }
  for (int Row = 0; Row < Rows; ++Row) {
    const int Source = Order[size_t(Row)];
    if (Source == Row) continue;
    for (int Column = 0; Column < Columns; ++Column) {
      select_cell(Cursor, Table->cellAt(Row, Column));
      Cursor.insertFragment(Cells[size_t(Source)][size_t(Column)]);
    }
  }
  return true;
}

}  // namespace qz::section_move
