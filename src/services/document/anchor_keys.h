#pragma once

#include <QTextFormat>

class QTextDocument;

// Named anchors that the document's table of formats tells apart at once. The table finds a
// format by its hash and then compares it with every format of that hash; a list of anchor names
// adds the same to every hash, whatever the names, so each anchor's format is compared with every
// other anchor's, and a document of thousands of headings pays the square of its anchors in each
// copy of it and each format change on its headings. Each anchor's format is given a key of its
// own, a property that nothing draws, reads or writes out, which sets its hash apart.
namespace qz::anchor_keys {

inline constexpr int KEY_PROPERTY = QTextFormat::UserProperty + 0x4b31;

// Gives each run of text that carries anchor names a key of its own, in one edit block; the text
// and every other property stay as they are. The number of runs keyed.
int key_named_anchors(QTextDocument& Document);

}  // namespace qz::anchor_keys
