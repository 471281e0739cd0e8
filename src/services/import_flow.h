#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QTextBlock;
class QTextDocument;

// The anchors by which an imported proposal's document is read: every imported heading carries a
// section anchor "qz-sec-<SourceId>", every writable place a slot anchor. These readers serve the
// editor's import flow and the exporters alike; they only read, keep nothing between calls, and
// run on the thread that owns the document.
namespace qz::import_flow {

inline constexpr const char* SECTION_ANCHOR_PREFIX = "qz-sec-";

// The first and last block numbers of one section, both included; the first is the heading.
struct SectionRange {
  int Start = 0;
  int End = 0;
  bool operator==(const SectionRange&) const = default;
};

// The anchor names on the character formats of Block's valid fragments, in fragment order;
// duplicates stay.
QStringList block_anchor_names(const QTextBlock& Block);

// SourceId -> range, in the document order of the headings. A section starts at each block with
// an anchor name beginning with SECTION_ANCHOR_PREFIX (the first such name of the block counts)
// and ends at the block before the next start, or at the document's last block; never before its
// start. A SourceId met twice keeps its first place with the later range. Blocks before the
// first section heading belong to none.
std::vector<std::pair<QString, SectionRange>> section_ranges(const QTextDocument& Document);

}  // namespace qz::import_flow
