#pragma once

#include "services/document/print_layout.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QTextBlock>
#include <QTextFormat>
#include <QVariant>

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

class QTextFrame;
class QTextTable;
class QTextTableCell;

// What the source files of the page-layout module share behind its public header: the root
// frame's items and the marks the page rules set on them, the table rules and the picture rule
// the layout pass applies, and the word count the cover tests and the heading rule both use.
namespace qz::print_layout::detail {

inline constexpr QChar ZERO_WIDTH(0x200B);

// The first character from From up to End that is not white space (nor, when SkipsZeroWidth, a
// zero-width space), or a null character: whether a stripped copy of that text would be empty,
// read without making one.
QChar first_kept_character_in(const QTextDocument& Document, int From, int End, bool SkipsZeroWidth);

// A zero-width space separates words like a space; a picture (U+FFFC) is one word.
int words_of(const QString& Text);

// ---- The root frame's items and the marks the pass sets on them (print_computed_marks.cpp).

// One direct child of the root frame: a block or a child frame (a table).
struct RootItem {
  QTextBlock Block;
  QTextFrame* Frame = nullptr;
};

std::vector<RootItem> root_items(const QTextDocument& Document);
QTextFormat item_format(const RootItem& Item);

// Sets or removes a computed break before Item, in one change. Before a table the paragraph in
// front of it breaks after itself; the layout follows no break after an empty paragraph right in
// front of a table (the writer's empty line, or the one the layout keeps after another table),
// so there the table itself breaks before itself.
void set_computed_break(const RootItem& Item, bool IsBreak, const FormatChangeRunner& Run);
// The block in front of Table, which holds the break before it (see set_computed_break).
QTextBlock break_holder(const QTextFrame& Table);
// Whether a break before the table that Holder stands in front of is set on the table itself.
bool breaks_on_the_table(const QTextBlock& Holder);
// Whether a break stands before Table, set either way; of the writer's only when IsWritersOnly.
bool breaks_before_table(const QTextFrame& Table, bool IsWritersOnly);
FormatChangeRunner runner_or_plain(const FormatChangeRunner& Run, QTextDocument& Document);
// Moves each break the pass set before a table to where set_computed_break sets it now, after an
// edit wrote into the empty paragraph in front of the table or emptied it: the same page break,
// held where a pass over the whole document holds it, the tables read from Items, the document's
// root_items. Returns how many breaks moved.
int keep_table_breaks_where_set(QTextDocument& Document, const std::vector<RootItem>& Items, const FormatChangeRunner& Run);

// Every mark the page rules left in Document, with where it stands: the breaks, the pictures'
// scales, the tables' header rows and their rows' spaces. Two documents with the same text hold
// the same marks when these are the same. Without the row-space keys, the marks tell only what
// the pages show: the keys say where a table's spaces were worked out, which two roads to the
// same pages may word differently.
QByteArray computed_marks(const QTextDocument& Document, bool WithRowSpaceKeys = true);

// Clears what the pass set from a point on: the breaks marked on blocks from BreaksFrom and the
// scales of pictures from PicturesFrom. Returns how many items changed.
// Takes the bottom margin away from the cover's last paragraph when a paragraph opens the next
// page and would stand lower for it, and gives it back to any other paragraph that has the mark
// (COMPUTED_BREAK_MARGIN_PROPERTY). Changes nothing on a document already so. Returns how many
// paragraphs changed.
int keep_bottom_margins_on_their_pages(QTextDocument& Document, const FormatChangeRunner& Run);
int clear_computed_layout_from(QTextDocument& Document, const FormatChangeRunner& Run, int BreaksFrom,
                               int PicturesFrom);

// ---- The space above a heading under a line that runs on past the next page's top
// (print_heading_spaces.cpp, see COMPUTED_SPACE_ABOVE_PROPERTY).

// The top margin Format has of its own: the one it had before the pass gave it a space, else its
// top margin.
double own_top_margin(const QTextFormat& Format);
// Gives the first heading of each run from the position From up to To that calls for it the space
// above, as the layout places the runs now, and takes away each space there that no longer holds:
// one whose heading no longer stands where the space was measured for, or whose run no longer
// calls for it. In front of From and from To on everything stands as when the spaces there were
// decided. A space given is checked on the layout it makes, and taken away again when it does not
// bring the run onto one page with the first line of its text. Changes receives how many headings
// changed; returns the first position of the first of them and the end of the last, if any.
std::optional<std::pair<int, int>> space_headings_under_overruns(QTextDocument& Document, const FormatChangeRunner& Run,
                                                                 int From, int To, int& Changes);
// Takes away the space above each heading whose run, from the heading to the first line of its
// text, holds a position from From up to To: an edit there may have changed whether the run calls
// for it. Returns the first position of the first heading changed and the end of the last, if any.
std::optional<std::pair<int, int>> clear_heading_spaces(QTextDocument& Document, const FormatChangeRunner& Run, int From,
                                                        int To = std::numeric_limits<int>::max());
// Whether Format holds a space above of the pass's own.
inline bool has_space_above(const QTextFormat& Format) { return Format.hasProperty(COMPUTED_SPACE_ABOVE_PROPERTY); }

// ---- The tables' header rows and the part of a table kept on one page (print_table_rules.cpp).

// Gives each table of Items with a header row, and no header rows of the writer's, its header row
// to repeat, and takes it away from one that has none any more; in one change. Reads the layout
// of the tables (TextHeight: a page's text height). Only the tables that reach from the position
// From to To are looked at. Returns how many tables changed.
int sync_header_rows(const std::vector<RootItem>& Items, const FormatChangeRunner& Run, bool IsClearing,
                     double TextHeight = 0, int From = 0, int To = std::numeric_limits<int>::max());

// The same before the layout: each table with a header row, and no header rows of the writer's
// nor one given already, gets its header row to repeat, in one change, but for one whose rows the
// lines laid out already show not to fit under it on a page of TextHeight. Only a table whose rows
// do not fit on a page under it has it taken away again once the layout is read, so the layout
// runs once for the header rows of a new document, not twice. Returns how many tables changed.
int give_header_rows_ahead(const std::vector<RootItem>& Items, const FormatChangeRunner& Run, double TextHeight);

// The height of a table row's text as laid out, without what a page break inside it adds: the
// lines of its tallest cell as the layout stacks them, with their paragraphs' line heights and the
// margins between the paragraphs, those of the tables it holds counted with their paddings,
// borders and spacing. A cell of Table spanning rows
// counts whole in each row it spans: the layout moves its lines across a page's foot as it moves
// a tall cell's, and the rows rule leaves the rows it spans as they stand.
double row_text_height(const QTextTable& Table, int Row);
// The height of the lines of a table's cell as the layout stacks them, as row_text_height counts
// them for the cell's row.
double cell_text_height(const QTextTableCell& Cell);
// How much of a page's text a table row needs to stand on it as the last thing above the page's
// foot: row_text_height, but each cell's last line as tall as the line itself. The layout keeps a
// line on a page where its own height fits above the foot; what a proportional line height or a
// distance between the lines puts under it (or takes off it, a proportion under 100 %) counts
// only where more follows on that page. Rows above it on the page count at row_text_height.
double row_fit_height(const QTextTable& Table, int Row);
// The same for one cell.
double cell_fit_height(const QTextTableCell& Cell);
// What a row takes beyond its cells' lines (in layout units, the formats' scaled by Scale): the
// cells' padding and the table's borders and spacing.
double around_rows_text(const QTextTableFormat& Format, double Scale);
// What a row takes beyond its cells' lines on a page it starts, a space in the row in front (or
// the header rows repeated above it) sending it there: around_rows_text, and the table's border
// and the spacing once more, for the layout starts the row's cells under them at the page's top
// and keeps their lines above them at its foot.
double around_row_on_a_page(const QTextTableFormat& Format, double Scale);
// A cell's top padding (in the formats' units): its own, or the table's.
double top_padding(const QTextTableCellFormat& Format, const QTextTableFormat& TableFormat);
// Whether Table starts with a first row of bold text above rows with text that is not bold: a
// header row, which heads the rows under it whether the layout repeats it or not (it does only
// where every row fits on a page under it). A header row stays on the page where the first row of
// text under it starts: the rows rule gives it no space that would start that row on the next
// page, and the part of a long table kept with what stands in front is the header row and that
// row, which a break before the table (or before the headings over it) brings to a page of their
// own where they fit on one together. Where that row does not fit on a page under the header row,
// a header row kept with what follows it and a row that fits on a page kept whole cannot both
// hold, and the header row wins: kept whole, the row would start a page of its own and leave the
// header row at a page's foot or alone on a page, where it heads nothing, while a row cut under
// its header row still prints under the names of its columns, as a row taller than a page does.
// The layout then cuts it under its header row, and the part kept together is the header row and
// the cells of that row that fit on a page under it. Every other row that fits on a page stays
// whole.
bool has_header_row(const QTextTable& Table);

// Where the part of Table ends that stays on one page: its last row when the whole table fits
// in a page's TextHeight, otherwise the row after its header row, repeated or not (a first row of
// bold text above plain rows), or its first row (of that row, when it is taller than a page or
// than a page under the header row, the cells that fit on one under it).
double kept_table_end(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight);
// Whether Table fits in a page's TextHeight whole, as kept_table_end measures it on one page.
bool fits_a_page_whole(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight);
// How far down from its box's top the first rows of Table reach, those a table taller than a page
// keeps with its headings (its first row, and the one under a header row), as the layout stacks
// them on one page: the layout starts the first row's lines at the box's top, the rows above the
// last are as tall as their lines with the cells' padding and the table's borders and spacing,
// and the last one's lines stay on the page only with its cells' bottom padding, both their
// borders and the spacing under the cells below them (the layout moves a cell's last line on to
// the next page otherwise, and a first row so cut has no row in front to hold a space).
double first_rows_height(const QTextTable& Table);
// How far down a page of TextHeight opened by a break before Items[From] the part of the table
// Items[TableItem] that stays on one page (as kept_table_end has it: the whole table, or its rows
// down to its first row of text; with IsFirstRowsOnly those rows in any case) reaches, the items
// from From up to the table stacked above it as the layout stacks them: whether a run of headings
// from From fits on one page with what it keeps with. From may be the table itself. It follows from
// the text and formats alone, the table read without the spaces the rows rule gave its rows, not
// from where any of it stands. Items: the document's root_items.
double height_down_to_kept_rows(const std::vector<RootItem>& Items, std::size_t From, std::size_t TableItem,
                                double TextHeight, bool IsFirstRowsOnly = false);
// Whether Table is taller than a page and the rows kept_table_end keeps on one page, each above a
// page's height with the rows before it, hold spaces of the rows rule.
bool kept_rows_hold_spaces(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight);

// ---- Table rows kept whole (print_table_rows.cpp).

// Gives the tables of Document that reach from the position From on the space that keeps each of
// their rows that fits on a page whole (see COMPUTED_ROW_SPACE_PROPERTY), as the layout places
// them now, and takes away what no longer holds: a table whose spaces were measured where it
// stands now, for the rows it holds now, is left alone. The steps of all the tables go in one
// change, after which the layout runs. Changes receives how many tables changed; returns the first
// position of the first of them and the end of the last, if any. Everything from the position
// Settled on stands on its pages as the earlier pass left it, the rule's last steps included: the
// tables there stand as the rule leaves them, and are read again only once one of its changes
// moves them.
std::optional<std::pair<int, int>> keep_rows_whole(QTextDocument& Document, const FormatChangeRunner& Run, int From,
                                                   int& Changes, int Settled = std::numeric_limits<int>::max());

// Whether the rule keeps Row of Table whole on a page of TextHeight wherever the pages cut it, the
// row in front holding the space that starts it on the next page: it fits on a page under the
// header rows, the row in front does not head the table (a header row, repeated or not, holds no
// such space), and it and the row in front are rows of their own, no cell spanning rows.
bool is_kept_whole_by_rows_rule(const QTextTable& Table, int Row, double TextHeight);

// Whether the rule leaves Table's rows as they are where it stands now: the spaces it holds were
// measured there, or it holds none and no row of it that fits on a page stands on two.
bool rows_stand_as_spaced(const QTextDocument& Document, QTextTable& Table);
// How many rows of the root frame's tables the layout has on two pages as Document stands now,
// among those the rule keeps whole wherever the pages cut them (see is_kept_whole_by_rows_rule).
int rows_cut_by_a_foot(const QTextDocument& Document);
// The key Table's spaces stand under once the break in front of it is taken away, when they were
// measured where that break keeps it and a row it starts with holds a space: the layout then
// sends it on from the paragraph in front to where it stands, as far as it does now. Written in
// the change that takes the break away, it spares the rule a change of the key alone; should the
// table stand elsewhere then, the rule reads it there from none, as it would read it with the key
// the break left. Nothing for any other table.
std::optional<QByteArray> key_once_sent_on(const QTextDocument& Document, QTextTable& Table);
// Sets the key of Table's spaces, as part of a change.
void write_row_space_key(QTextTable& Table, const QByteArray& Key);

// The spaces of a table's rows as its cells' formats hold them (each own cell's bottom padding
// and the rule's two marks, in the order of the cells) and the key they were measured for: what
// the rule changes of a table.
struct RowSpaces {
  std::vector<std::array<QVariant, 3>> Cells;
  QVariant Key;
  bool operator==(const RowSpaces&) const = default;
};
RowSpaces row_spaces_of(const QTextTable& Table);
// Gives Table the spaces Spaces holds, as part of a change; false, changing nothing, when the two
// differ in shape.
bool give_row_spaces(QTextTable& Table, const RowSpaces& Spaces);
// Takes the spaces the rule gave Table's rows away, each cell's own bottom padding back, as part of
// a change.
void take_row_spaces_away(QTextTable& Table);
// Where the first and the last line of each of Table's rows stand below its box's top, as laid out:
// what the rows rule reads of a table.
QByteArray rows_as_laid_out(const QTextDocument& Document, QTextTable& Table);

// The spaces the rule gives the rows of Table, the one table of Alone (a document of its own on
// the page and band of the one it was copied from), where it stands there: worked out from none,
// a layout of Alone a step, as keep_rows_whole works them out. Table keeps them. Nothing when the
// steps do not settle.
std::optional<RowSpaces> space_rows_alone(QTextDocument& Alone, QTextTable& Table);

// The spaces the rule gave the rows of Table, as a key: the same key, the same spaces; empty for
// none.
QByteArray row_spaces_key(const QTextTable& Table);

// Gives Copy, a table of the same rows and columns as Table, the spaces Table's rows hold in place
// of its own, as part of a change. False when the two differ in shape.
bool copy_row_spaces(const QTextTable& Table, QTextTable& Copy);

// The height of Table on one page, in layout units, worked out from its layout as it stands: its
// rows' lines as they would stand without the pages they cross, and the gaps between rows as they
// are where two rows stand on one page, whatever spaces the rows hold. Nothing when the layout
// does not tell it (a row without lines, a cell spanning rows, no two rows on one page).
std::optional<double> one_page_height(const QTextDocument& Document, const QTextTable& Table, double PageHeight);

// How much taller the spaces the pass gave the rows of Table make it, in layout units.
double row_space_of(const QTextTable& Table);

// Takes the spaces the pass gave table rows away, in one change: of every table, or, when Within
// (first, end) is given, of the tables that hold a position from its first up to its end, after an
// edit; then a table of tables whose spaces sent it on from the break they were measured behind
// gets that break back in the same change, for the walk to check. Returns how many tables changed.
int clear_row_space(QTextDocument& Document, const FormatChangeRunner& Run,
                    std::pair<int, int> Within = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});

// ---- The picture rule (print_pictures.cpp).

// Where the layout puts the pages' text: the page height and the root frame's margins at the
// top and bottom of every page, in layout units.
struct PageBand {
  double Height = 0;
  double Top = 0;
  double Bottom = 0;
};

// A picture standing alone on its line: a root-frame paragraph whose only printed character is
// one image. Gives the image's position.
std::optional<int> lone_picture(const RootItem& Item);

// Gives the picture at Position the layout scale Scale, or its own size when Scale is 0.
void set_picture_scale(int Position, double Scale, const FormatChangeRunner& Run);

// What the picture rule of lay_out_pages asks of Item, whose item in front is Previous, as the
// layout stands with the picture at its own size: the sizes to try in turn, each kept once the
// picture's line then stands on Page, the page its paragraph starts on. No sizes: it stays as it is.
struct PictureSizing {
  int Position = 0;
  // The picture did not fit where it stands: what the rule decides then follows the number of
  // its page.
  bool FollowsPage = false;
  // Its line's height at its own size.
  double Height = 0;
  std::vector<double> Scales;
};

// The sizes the rule tries for a picture whose paragraph starts at Stayed and whose line, Height
// high at its own size, did not fit in the rest of that page.
std::vector<double> picture_scales(const QTextBlock& Block, double Stayed, double Height, const PageBand& Band);

PictureSizing picture_sizing(const QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                             const PageBand& Band);

// Whether the picture's line stands on the page its paragraph starts on, as the layout stands.
bool picture_stays(const QTextDocument& Document, const RootItem& Item, const PageBand& Band);

// The page's bottom the picture rule measures against moves with the page's number by the
// difference between the page height and the layout's rounding of it: how far at most.
double picture_slack(const QTextDocument& Document, const PageBand& Band);

// Whether the rest of its page under Stayed, where a picture's paragraph starts, is too little
// room for the picture rule to make the picture smaller into, however far by Slack the page's
// bottom moves.
bool too_little_room_for_picture(double Stayed, const PageBand& Band, double Slack);

// Whether the picture rule surely leaves Item as it is, wherever the pages before it end: Slack
// bounds how far its page's bottom may move with the page's number (see picture_slack).
bool picture_surely_stays(const QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                          const PageBand& Band, double Slack);

// ---- Lines that run past their page's foot (print_overruns.cpp).

// Such a line (a picture taller than a page's text, or one whose line height reaches further below
// it than the page's bottom margin) stays where it starts and runs past its page's foot; what
// follows starts below that foot, and the layout moves its first line down to the next page's
// text. After a change the layout starts again from the last of the points it noted on its way in
// front of the change, and takes the page it is on from that point's height alone: from a point
// noted below such a foot it counts the next page as begun, and leaves the line above that page's
// text, or sends a break there a page further. The pages behind would follow from where the
// changes since were made, not from the text alone.
// The root-frame blocks with a line that ends below the page it starts on, in document order, the
// document laid out whole, with the page each such line ends on.
struct Overrun {
  int Position = 0;
  int EndPage = 0;
};
std::vector<Overrun> overruns(const QTextDocument& Document);
// The same over Items, the document's root_items: a pass that has them walks no frame for it.
std::vector<Overrun> overruns(const QTextDocument& Document, const std::vector<RootItem>& Items);
// Whether what follows the line stands as a layout of the whole document has it.
bool is_laid_out_whole_after(const QTextDocument& Document, const Overrun& Line);
// Lays out again what follows the first of Lines in front of the position Before that does not
// stand as a layout of the whole document has it, and with it everything behind.
void lay_out_after_overruns(QTextDocument& Document, const std::vector<Overrun>& Lines,
                            int Before = std::numeric_limits<int>::max());
// Run (or a plain runner), each change followed by lay_out_after_overruns in front of it.
FormatChangeRunner laying_out_after_overruns(QTextDocument& Document, const FormatChangeRunner& Run,
                                             std::vector<Overrun> Lines);

}  // namespace qz::print_layout::detail
