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

// Whether the author asked for a page break before one `w:p` (its own `w:pageBreakBefore`, or a
// page-type `w:br` anywhere inside it), and whether Word turned the page there when it last laid
// the document out (a `w:lastRenderedPageBreak`, reported only without an explicit break).
struct PageBreakFlags {
  bool IsExplicit = false;
  bool IsRendered = false;
};
PageBreakFlags docx_page_break_flags(const Element& ParagraphElement);

// One content control (`w:sdt`) as read from its properties and content.
struct ContentControl {
  QString Tag;
  QString Alias;
  bool IsShowingPlaceholder = false;
  // The `w:t` texts of its content in document order, one line feed between paragraphs so the
  // last word of one paragraph never runs into the first of the next.
  QString Text;
};
// Every content control under Body at any depth (block, inline, nested), in document order.
std::vector<ContentControl> docx_content_controls(const Element& Body);

}  // namespace qz::docx
