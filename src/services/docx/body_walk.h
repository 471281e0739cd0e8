#pragma once

#include "services/docx/xml_element.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace qz::docx {

// One element met by the body walk, and whether it stood inside a block-level content control.
struct BodyItem {
  Element Child;
  bool IsInControl = false;
};

// The WordprocessingML main namespace qualified name of Tag: "{<w namespace>}" + Tag.
QString w(QStringView Tag);

// The children of the document body in document order, stepping into block-level content
// controls: a `w:sdt` child is not itself given; the children of its first `w:sdtContent` are,
// each marked as inside a control (a control without content gives nothing). Only one level
// is entered: a control directly inside another control's content is given as an element.
// Every other child (paragraphs, tables, section properties, bookmarks) is given unchanged.
// The kinds are told apart by local name only, whatever the namespace.
std::vector<BodyItem> docx_body_children(const Element& Body);

}  // namespace qz::docx
