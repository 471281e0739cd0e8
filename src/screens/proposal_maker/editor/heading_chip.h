#pragma once

#include <QRect>
#include <QSize>
#include <QTextBlock>

#include <vector>

class QTextEdit;

// Where a chip that marks a heading (an import's "Empty" or "Cross-check" pill) stands in the
// editor's viewport, so that it never covers text, at every zoom and width of the pane.
namespace qz::heading_chip {

// Between the end of the heading's text and the chip beside it.
inline constexpr int GAP_PX = 10;
// Kept free between the chip and the viewport's right edge.
inline constexpr int EDGE_PX = 6;
// Between a chip on a row of its own and the heading's line above or below it.
inline constexpr int ROW_GAP_PX = 2;

// The text of each line of Block, from its first character to the end of its last, in Editor's
// viewport coordinates at the editor's zoom; none for an empty block.
std::vector<QRect> text_line_rects(const QTextEdit& Editor, const QTextBlock& Block);

// The chip of Size for the heading Heading, in Editor's viewport coordinates: beside the end of
// the heading's last line and centred on it, when the viewport has room there and no text is in
// the way; otherwise on a row of its own under the heading's last line, or else above its first
// line (never above the document's top), as near the end of the heading as the viewport allows;
// and when text stands in each of those places, beside the end of the last line even where the
// viewport cuts the chip off.
QRect place(const QTextEdit& Editor, const QTextBlock& Heading, QSize Size);

}  // namespace qz::heading_chip
