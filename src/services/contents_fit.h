#pragma once

class QTextBlock;

// Fitting the Contents page and settling the first pages. Only the two block tests that the
// section page-break rule shares with them are here so far.
namespace qz::contents_fit {

// True when Block's own block format asks for a page break before it, or when Block opens the
// first cell of a table whose format asks for one. A block in any other cell does not inherit
// the table's break. Reads formats only, never the layout.
bool has_break_before(const QTextBlock& Block);

// True when Block prints nothing: its text without zero-width spaces is empty or white space,
// it holds no inline picture (U+FFFC), it lies in no table and belongs to no list.
bool is_blank(const QTextBlock& Block);

}  // namespace qz::contents_fit
