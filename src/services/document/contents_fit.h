#pragma once

#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QTextBlock;
class QTextDocument;
class QTextTable;

namespace qz {

struct ContentsPage;

// What settling the first pages did.
struct FirstPagesResult {
  // The cover was shrunk or grown to fill page 1.
  bool IsCoverFitted = false;
  // A page break was added to put the Contents page on a page of its own.
  bool IsContentsIsolated = false;
  // The Contents page was shrunk.
  bool IsContentsFitted = false;
  // The Contents page is still too tall for one printed page: a warning, not a change.
  bool IsContentsTooLong = false;

  bool IsChanged() const { return IsCoverFitted || IsContentsIsolated || IsContentsFitted; }
  bool operator==(const FirstPagesResult&) const = default;
};

}  // namespace qz

// The first pages of a proposal: the cover and exactly one Contents page, each on a page of its
// own and each fitted to one printed page. Block tests that read formats only, the Contents fit
// (measured on a clone, shrinking type, spacing, table padding and pictures together down to
// readable floors) and the settling pass every structural change ends with. GUI thread; never
// from a text-change or cursor-move slot.
namespace qz::contents_fit {

// At most eight shrink steps in one fit; one step at most halves spacing, padding and pictures.
inline constexpr int MAX_FIT_STEPS = 8;
inline constexpr double MIN_STEP_SCALE = 0.5;
// No fragment is set below this size, and one at or below it is left alone.
inline constexpr double MIN_CONTENTS_POINT_SIZE = 7.0;
// A length within this of its floor after a step snaps to the floor.
inline constexpr double MIN_STEP_PX = 0.5;
// A page whose least height, read from its formats, is over twice its room by this much more is
// shrunk by half without being measured.
inline constexpr double LEAST_HEIGHT_SPARE = 1.1;

// ---- Block tests.

// True when Block prints at the top of a page: it (or a blank block just before it) breaks
// before, or the printed block or table before those breaks after, or nothing prints before it.
bool starts_new_page(const QTextBlock& Block);

// The table whose first cell Block opens, or null.
QTextTable* table_at_start(const QTextBlock& Block);

// True when Block's own block format asks for a page break before it, or when Block opens the
// first cell of a table whose format asks for one. A block in any other cell does not inherit
// the table's break. Reads formats only, never the layout.
bool has_break_before(const QTextBlock& Block);

// True when Block prints nothing: its text without zero-width spaces is empty or white space,
// it holds no inline picture (U+FFFC), it lies in no table and belongs to no list.
bool is_blank(const QTextBlock& Block);

// Adds a page break before Block, keeping the other page-break flags: on its table's format when
// it lies in a table (whichever cell), else on its own block format. A break the page rules set
// there becomes the writer's. Opens no edit block.
void set_break_before(const QTextBlock& Block);

// The block a Contents page opens with: its heading block, or the first block at or after its
// Start (invalid at the document's end).
QTextBlock first_block(const QTextDocument& Document, const ContentsPage& Page);

// ---- Measuring.

// A clone of the whole of Document laid out like the printed text area: no document or root-frame
// margins, ContentWidthPx wide and cover_fit::MEASURE_PAGE_HEIGHT_PX tall. The caller owns it.
std::unique_ptr<QTextDocument> measuring_clone(const QTextDocument& Document, double ContentWidthPx);

// How tall the first Contents page prints at ContentWidthPx: from the top of its first printed
// block to the lowest bottom of its blocks (of the whole table for a cell). Measured on a copy of
// the text up to the page's end, laid out like the printed text area, which measures it as a
// copy of the whole document would. 0.0 without a Contents page, and then no copy is made.
double contents_height_px(const QTextDocument& Document, double ContentWidthPx);

// Called with each copy a measurement of the Contents page lays out, before it is measured; lets
// a test count them. An empty function removes the hook.
void set_measurement_hook(std::function<void(const QTextDocument& Clone)> Hook);

// ---- Fitting and settling.

// Shrinks the first Contents page step by step until it fits FIT_SAFETY of ContentSize's height;
// all steps are one undo step, and a page that fits is not touched. Sets IsContentsFitted and
// IsContentsTooLong only. A step shrinks by the room over the height, at most by half: while the
// page's formats alone show it takes more than twice its room, the step is a half without the
// page being laid out, so a page of a thousand rows is laid out not once. A block outside the
// tables that has the spacing it prints with (print_layout::has_printed_spacing) keeps it: the
// editor's pages and the print give it that spacing again.
FirstPagesResult fit_contents_to_one_page(QTextDocument& Document, const QSizeF& ContentSize);

// The same fit with the page laid out and measured before every step: what
// fit_contents_to_one_page must come to (its checks compare the two).
FirstPagesResult fit_measuring_every_step(QTextDocument& Document, const QSizeF& ContentSize);

// Makes the first Contents page start a page (unless nothing prints before it) and what follows
// it start the next one, never adding a break where one of the writer's already takes effect (a
// break the page rules set goes with their marks, at the save too). One edit block
// when a break is added, none otherwise. True when a break was added.
bool isolate_contents_page(QTextDocument& Document);

// Isolates the Contents page, then, given the text-area size in layout pixels, fits the Contents
// page and then the cover to one printed page each. A document already right is not edited.
FirstPagesResult settle_first_pages(QTextDocument& Document, const std::optional<QSizeF>& ContentSize);

}  // namespace qz::contents_fit
