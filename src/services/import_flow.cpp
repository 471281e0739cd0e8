/*
 * Locates the imported sections of a document by the anchor names in its text. A first pass over
 * the blocks collects the section starts, and a second makes the ranges, since a section's end is
 * known only from the start after it.
 */
#include "services/import_flow.h"

#include <QTextBlock>
#include <QTextDocument>

namespace qz::import_flow {

QStringList block_anchor_names(const QTextBlock& Block) {
  QStringList Names;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    Names << Fragment.charFormat().anchorNames();
  }
  return Names;
}

std::vector<std::pair<QString, SectionRange>> section_ranges(const QTextDocument& Document) {
  const QString Prefix = QString::fromLatin1(SECTION_ANCHOR_PREFIX);
  std::vector<std::pair<int, QString>> Starts;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (const QString& Name : block_anchor_names(Block)) {
      if (!Name.startsWith(Prefix)) continue;
      Starts.emplace_back(Block.blockNumber(), Name.mid(Prefix.size()));
      // One start per block keeps the block numbers strictly rising, which the end calculation
      // below relies on.
      break;
    }
  }
  const int LastBlock = Document.blockCount() - 1;
  std::vector<std::pair<QString, SectionRange>> Ranges;
  for (std::size_t I = 0; I < Starts.size(); ++I) {
    const int Start = Starts[I].first;
    // With starts at blocks 2 and 5 in a document of 9 blocks, the ranges are 2-4 and 5-8.
    const int End = I + 1 < Starts.size() ? Starts[I + 1].first - 1 : LastBlock;
    const SectionRange Range{Start, std::max(Start, End)};
    auto Found = std::find_if(Ranges.begin(), Ranges.end(), [&](const auto& Entry) { return Entry.first == Starts[I].second; });
    if (Found != Ranges.end())
      Found->second = Range;
    else
      Ranges.emplace_back(Starts[I].second, Range);
  }
  return Ranges;
}

}  // namespace qz::import_flow
