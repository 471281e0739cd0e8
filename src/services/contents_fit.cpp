/*
 * Tells from a text block's formats, text and place in a table or list whether a page break is
 * asked for before it and whether it prints nothing, changing no document.
 */
#include "services/contents_fit.h"

#include "utils/text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

namespace qz::contents_fit {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);
constexpr QChar OBJECT_CHARACTER(0xFFFC);

// The innermost table around Block, so a nested table hides the one that holds it.
QTextTable* table_of(const QTextBlock& Block) { return QTextCursor(Block).currentTable(); }

// The table whose first cell Block opens, or null.
QTextTable* table_at_start(const QTextBlock& Block) {
  QTextTable* Table = table_of(Block);
  if (Table == nullptr || Table->rows() < 1 || Table->columns() < 1) return nullptr;
  const QTextBlock First = Table->cellAt(0, 0).firstCursorPosition().block();
  return First.isValid() && First.position() == Block.position() ? Table : nullptr;
}

}  // namespace

bool has_break_before(const QTextBlock& Block) {
  // The policy is a set of flags, so the bit is masked out: a break after may be set as well.
  if ((Block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0) return true;
  const QTextTable* Table = table_at_start(Block);
  return Table != nullptr && (Table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
}

bool is_blank(const QTextBlock& Block) {
  // Unicode does not class U+200B as white space, so it is removed before stripping.
  const QString Text = QString(Block.text()).remove(ZERO_WIDTH);
  if (!text::strip(Text).isEmpty() || Text.contains(OBJECT_CHARACTER)) return false;
  return table_of(Block) == nullptr && Block.textList() == nullptr;
}

}  // namespace qz::contents_fit
