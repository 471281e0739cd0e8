/*
 * Builds a contents table as HTML, finds its rows again in a document and keeps their page numbers
 * current. The rows are tied to the code only by the anchor names written with them; their text
 * then leads to the section headings further down. A refresh runs in two passes: the first
 * collects the cells whose shown number differs from the caller's page lookup, and the second
 * writes those cells.
 */
#include "services/document/contents_table.h"

#include "services/document/edit_block.h"
#include "services/document/proposal_sections.h"
#include "utils/html.h"
#include "utils/text.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <algorithm>

namespace qz::template_document {
namespace {

bool carries_contents_anchor(const QTextFragment& Fragment) {
  const QString Prefix = QString::fromLatin1(CONTENTS_ANCHOR_PREFIX);
  for (const QString& Name : Fragment.charFormat().anchorNames()) {
    if (Name.startsWith(Prefix)) return true;
  }
  return false;
}

QString without_zero_width(const QString& Text) { return QString(Text).remove(QChar(ZERO_WIDTH)); }

// A linear search that returns the first match. The pointer points into Map, so it holds only
// until Map is changed or destroyed.
const QTextBlock* find_key(const std::vector<std::pair<QString, QTextBlock>>& Map, const QString& Key) {
  for (const auto& [Name, Block] : Map) {
    if (Name == Key) return &Block;
  }
  return nullptr;
}

}  // namespace

QString contents_table_html(const QStringList& Headings) {
  QString Html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\">");
  for (qsizetype Index = 0; Index < Headings.size(); ++Index) {
    Html += QStringLiteral("<tr><td style=\"padding:3px 0px;\"><p style=\"margin:0px;\"><a name=\"") +
            QString::fromLatin1(CONTENTS_ANCHOR_PREFIX) + QString::number(Index) + QStringLiteral("\">") +
            html::escape(Headings[Index]) +
            QStringLiteral("</a></p></td><td width=\"12%\" style=\"padding:3px 0px;\">"
                           "<p align=\"right\" style=\"margin:0px;\">") +
            QChar(ZERO_WIDTH) + QStringLiteral("</p></td></tr>");
  }
  return Html + QStringLiteral("</table>");
}

std::vector<std::pair<QString, QTextBlock>> heading_blocks(const QTextDocument& Document, int After) {
  std::vector<std::pair<QString, QTextBlock>> Map;
  const auto Add = [&Map](const QString& Key, const QTextBlock& Block) {
    if (find_key(Map, Key) == nullptr) Map.emplace_back(Key, Block);
  };
  for (QTextBlock Block = Document.findBlock(After); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() == 0) continue;
    const QString Text = text::strip(Block.text());
    if (Text.isEmpty()) continue;
    Add(Text, Block);
    // The "~" keeps a normalised key from being taken for the exact text of another heading, so
    // the caller can try the exact match first and this looser one second.
    Add(QStringLiteral("~") + proposal_sections::normalize_heading_text(Block.text()), Block);
  }
  return Map;
}

bool has_contents_table(const QTextDocument& Document) { return !contents_rows(Document).empty(); }

std::vector<StaleNumber> stale_contents_numbers(const QTextDocument& Document, const PageOfBlock& PageOf) {
  std::vector<StaleNumber> Stale;
  const std::vector<ContentsRow> Rows = contents_rows(Document);
  if (Rows.empty()) return Stale;
  const QTextBlock& Last = Rows.back().first;
  // The search starts just past the last row's name block, so a heading above the table, such as
  // its own title, is never matched. A section placed before that point counts as gone.
  const auto Headings = heading_blocks(Document, Last.position() + Last.length());
  for (const auto& [NameBlock, RowText] : Rows) {
    const QTextBlock* Heading = find_key(Headings, RowText);
    if (Heading == nullptr)
      Heading = find_key(Headings, QStringLiteral("~") + proposal_sections::normalize_heading_text(RowText));
    // A page of 0 or less is written as 1, while a missing heading leaves Number empty.
    const QString Number = Heading == nullptr ? QString() : QString::number(std::max(PageOf(*Heading), 1));
    QTextTable* Table = QTextCursor(NameBlock).currentTable();
    // An anchor outside a table, or in a table of one column, has no number cell to fill, so its
    // row is skipped.
    if (Table == nullptr || Table->columns() < 2) continue;
    const QTextTableCell NameCell = Table->cellAt(NameBlock.position());
    const QTextTableCell NumberCell = Table->cellAt(NameCell.row(), Table->columns() - 1);
    QTextCursor Cell = NumberCell.firstCursorPosition();
    Cell.setPosition(NumberCell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Zero-width spaces are dropped before comparing, so a cell holding only that placeholder
    // equals an empty Number and is not written again.
    if (text::strip(without_zero_width(Cell.selectedText())) == Number) continue;
    Stale.push_back({Cell, Number.isEmpty() ? QString(QChar(ZERO_WIDTH)) : Number});
  }
  return Stale;
}

int refresh_contents_numbers(QTextDocument& Document, const PageOfBlock& PageOf, QTextCursor* Cursor) {
  // Every page is read before the first cell changes, and a table already right is not touched:
  // even an empty edit block tells the document's listeners that it changed.
  std::vector<StaleNumber> Stale = stale_contents_numbers(Document, PageOf);
  if (Stale.empty()) return 0;
  QTextCursor Own(&Document);
  // This cursor only carries the edit block; the text goes in through each stale cell's own
  // cursor, whose selection it replaces.
  QTextCursor& Edit = Cursor != nullptr ? *Cursor : Own;
  const EditBlockGuard Guard(Edit);
  // Each cell's cursor follows the edits made before it.
  for (StaleNumber& Each : Stale) Each.Cell.insertText(Each.Text);
  return int(Stale.size());
}

std::vector<ContentsRow> contents_rows(const QTextDocument& Document) {
  std::vector<ContentsRow> Rows;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !carries_contents_anchor(Fragment)) continue;
      Rows.emplace_back(Block, text::strip(QString(Block.text()).remove(QChar(0x200B))));
      // Mixed formatting can split one heading into several fragments with the same anchor;
      // stopping at the first keeps it one row.
      break;
    }
  }
  return Rows;
}

}  // namespace qz::template_document
