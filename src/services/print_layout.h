#pragma once

class QTextDocument;

// The page-layout module: the printed page shared by the editor and every export. Only the
// cover tests are here so far.
namespace qz::print_layout {

// Word budget of a cover page: a page break must come within this many words for the first
// page to count as a cover.
inline constexpr int COVER_MAX_WORDS = 160;

// 1 when Document opens with a cover page, else 0. The answer comes from the structure alone
// (page-break flags of the root frame's blocks and tables, and word counts), never from a
// layout: a page break must come after at least one word (a picture counts as one) and at most
// COVER_MAX_WORDS, and something must print after it.
int cover_page_count(const QTextDocument& Document);

// The position of the block that opens page 2 when Document has a cover, otherwise 0: the first
// block from the second on that has a page break before it or follows a block with a page break
// after it; failing that, the first position of the first top-level table with a break before
// it; failing that, 0. Reads page-break flags only.
int cover_end_position(const QTextDocument& Document);

}  // namespace qz::print_layout
