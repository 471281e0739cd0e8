#pragma once

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

// Whole-section moves inside a proposal document, with the block operations template apply
// shares, and the renumbering and Contents-row order that follow a move. A section is carried
// as one document fragment (heading, body, sub-sections, tables, pictures and every anchor),
// and all sections are re-laid in one pass. Nothing here opens an edit block: the caller wraps
// one user action (move, renumber, Contents refresh) in one, so it is one undo step. Every
// position and block taken before a change is stale after it. On the thread the document belongs
// to, never from the editor's change or cursor signals.
namespace qz::section_move {

inline constexpr QChar ZERO_WIDTH{0x200B};

// Where the section that Heading opens ends: at the next block whose heading level is non-zero
// and not deeper than Heading's and whose text holds a character other than white space, or at
// the document end (always, for a block that is not a heading).
int section_end(const QTextDocument& Document, const QTextBlock& Heading);

// Removes [Start, End). When End reaches the document end, the paragraph separator before Start
// goes too, so no empty block keeping the removed heading's format is left behind.
void remove_range(QTextDocument& Document, int Start, int End);

// A cursor in an empty, format-free block at Position (clamped to the document); the blocks
// around it keep their formats, and right after a table an empty paragraph stands between the
// two, as in the stored form. A section body written at it starts a paragraph of its own.
QTextCursor cursor_in_fresh_block(QTextDocument& Document, int Position);

// Whether the format's page-break policy includes a break before (other flags are ignored).
bool has_page_break_before(const QTextBlockFormat& Format);

// Sets the block's page-break policy to exactly "break before" (IsBreak) or to automatic; a
// block whose writer's own break is already as requested is not touched. A break the page rules
// set there becomes the writer's (IsBreak) or stays the rules' own (not IsBreak).
void set_page_break_before(const QTextBlock& Block, bool IsBreak);

// The heading blocks from the block holding the body start on whose text, without zero-width
// spaces, is not blank and is not a Contents heading.
std::vector<QTextBlock> body_heading_blocks(const QTextDocument& Document);

// The body heading blocks at the smallest heading level among them: the movable sections, the
// ones renumbered and the ones the Sections panel offers for dragging. Deeper headings move
// with the section above them.
std::vector<QTextBlock> top_level_section_blocks(const QTextDocument& Document);

// Re-lays the sections that open at Headings (heading blocks of one level, in document order) so
// that place k holds the section Order[k]; a section runs to the next heading of Headings, the
// last one to the document end. The page break that opened the first section passes to the
// section now first. False, with the document untouched, when Order is not a permutation of
// the indices or is the current order.
bool reorder_sections(QTextDocument& Document, const std::vector<QTextBlock>& Headings, const std::vector<int>& Order);

// The order after moving index Moving in front of index Before (absent, equal to Moving or out of
// range: to the end). (4, 3, 0) gives 3, 0, 1, 2.
std::vector<int> move_order(int Count, int Moving, std::optional<int> Before);

// Moves the top-level section whose heading starts at HeadingPosition in front of the one that
// starts at BeforePosition (absent: to the end). False, with the document untouched, when a
// position is not the start of a top-level section heading or nothing would move.
bool move_section(QTextDocument& Document, int HeadingPosition, std::optional<int> BeforePosition);

// Renumbers the application's "1. ", "2. " ... in front of the top-level headings in the order
// they now stand, only when every one of them carries such a number (a funder's own labels and a
// writer's unnumbered headings are left alone). Returns how many headings changed.
int renumber_sections(QTextDocument& Document);

// Gives a row the position its section now starts at, or nothing.
using RowKey = std::function<std::optional<int>(const QTextBlock&)>;

// Puts the rows of the first table on the first Contents page in the order RowKey gives (rows
// without a key last, equal keys in their previous order), moving every cell of a row whole as a
// fragment so its styling and anchors travel with it. RowKey is called once per row, before any
// change, with the block of the row's first cell. True when any row moved.
bool reorder_contents_rows(QTextDocument& Document, const RowKey& Key);

}  // namespace qz::section_move
