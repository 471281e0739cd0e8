#pragma once

#include <QLatin1String>
#include <QString>

// The anchors an imported proposal's rebuilt document marks its structure with: its section
// headings, the rows of its rebuilt Contents (which the page layout reads to recognise that
// Contents page) and its writable answer slots (which the exporters read the answers from).
namespace qz::import_document_builder {

// Every row of an import's rebuilt Contents carries an anchor named with this prefix and the
// source id of its heading.
inline constexpr const char* TOC_ANCHOR_PREFIX = "qz-toc-";

// Prefix of every writable-slot anchor name.
inline constexpr const char* SLOT_ANCHOR_PREFIX = "qz-slot-";

// The whole text of an empty slot (and of a blank Contents cell or spacer): one zero-width space,
// so that the editor keeps the otherwise empty block. Every reader removes it before it decides
// whether a block holds text.
inline constexpr char16_t ZERO_WIDTH = u'\u200B';

// "qz-slot-<SourceId>-<Index>". Index -1 is a heading's single answer slot (the name ends in
// "--1"); 0 and up are one slot per source paragraph.
inline QString slot_anchor(const QString& SourceId, int Index) {
  return QLatin1String(SLOT_ANCHOR_PREFIX) + SourceId + QLatin1Char('-') + QString::number(Index);
}

// Every section heading of the new document carries an anchor named with this prefix and its
// source id; the plan finds its sections again by it after saving and editing.
inline constexpr const char* SECTION_ANCHOR_PREFIX = "qz-sec-";
inline QString section_anchor(const QString& SourceId) { return QLatin1String(SECTION_ANCHOR_PREFIX) + SourceId; }
inline QString toc_anchor(const QString& SourceId) { return QLatin1String(TOC_ANCHOR_PREFIX) + SourceId; }

}  // namespace qz::import_document_builder
