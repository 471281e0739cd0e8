/*
 * Walks a document block by block and collects those with a text fragment whose anchor name starts
 * with the Contents prefix.
 */
#include "services/template_document.h"

#include "utils/text.h"

#include <QTextDocument>
#include <QTextFragment>

namespace qz::template_document {
namespace {

bool carries_contents_anchor(const QTextFragment& Fragment) {
  const QString Prefix = QString::fromLatin1(CONTENTS_ANCHOR_PREFIX);
  for (const QString& Name : Fragment.charFormat().anchorNames()) {
    if (Name.startsWith(Prefix)) return true;
  }
  return false;
}

}  // namespace

std::vector<ContentsRow> contents_rows(const QTextDocument& Document) {
  std::vector<ContentsRow> Rows;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !carries_contents_anchor(Fragment)) continue;
      // Zero-width spaces go first, so that white space hidden behind one at either end is trimmed
      // too.
      Rows.emplace_back(Block, text::strip(QString(Block.text()).remove(QChar(0x200B))));
      // An anchor can span several fragments of differing format; stopping at the first keeps one
      // row per block.
      break;
    }
  }
  return Rows;
}

}  // namespace qz::template_document
