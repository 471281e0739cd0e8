#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextFrame>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QPagedPaintDevice;
class QPainter;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace qz {
struct Proposal;
struct ThemeDefinition;
}  // namespace qz

// The page-layout module: the printed page shared by the editor and every export. Its page
// geometry and typography, the cover tests, the page numbering, the header and footer strips,
// the typeset print copy of a proposal and its painting page by page onto a paged device.
namespace qz::print_layout {

// ---- Page geometry and typography of every printed proposal.

// Layout pixels per inch: the text layout's own length unit.
inline constexpr double LAYOUT_DPI = 96.0;
inline constexpr double POINTS_PER_INCH = 72.0;
// Points to layout pixels, the unit in which block margins are stored.
inline constexpr double PT_TO_LAYOUT_PX = LAYOUT_DPI / POINTS_PER_INCH;
inline constexpr double CM_PER_INCH = 2.54;
// The A4 portrait sheet.
inline constexpr double PAGE_WIDTH_CM = 21.0;
inline constexpr double PAGE_HEIGHT_CM = 29.7;

// Body text, and headings of level 4 to 6.
inline constexpr double BODY_POINT_SIZE = 12.0;
// The point size of a heading of Level 1, 2 or 3; BODY_POINT_SIZE for every other level.
double heading_point_size(int Level);
// Level -> point size of the three sized heading levels, in level order.
inline constexpr std::pair<int, double> HEADING_POINT_SIZES[] = {{1, 16.0}, {2, 13.0}, {3, 12.0}};
// Proportional line height of every block of the print copy, in per cent.
inline constexpr int LINE_HEIGHT_PERCENT = 138;
inline constexpr double HEADING_SPACE_BEFORE_PT = 16.0;
inline constexpr double HEADING_SPACE_AFTER_PT = 6.0;
inline constexpr double PARAGRAPH_SPACE_AFTER_PT = 8.0;

// Point size of the header and footer text on the printed page.
inline constexpr double HEADER_FOOTER_POINT_SIZE = 8.5;
// One size serves both strips.
inline constexpr double FOOTER_POINT_SIZE = HEADER_FOOTER_POINT_SIZE;
// Text colour of both strips, and colour of the rules between the strips and the content.
inline constexpr const char* FOOTER_COLOR = "#6b7280";
inline constexpr const char* HEADER_FOOTER_RULE_COLOR = "#d5dae1";

// The footer's page text when the proposal shows page numbers.
inline constexpr const char* PAGE_NUMBER_TEMPLATE = "Page {page} of {pages}";

// Word budget of a cover page: a page break must come within this many words for the first
// page to count as a cover.
inline constexpr int COVER_MAX_WORDS = 160;

// 1 when Document opens with a cover page, else 0. The answer comes from the structure alone
// (the writer's page-break flags of the root frame's blocks and tables, never one the page rules
// set, and word counts), never from a layout: a page break must come after at least one word (a
// picture counts as one) and at most COVER_MAX_WORDS, and something must print after it. A first page that holds a Contents heading
// or a Contents row is the Contents page, not a cover.
int cover_page_count(const QTextDocument& Document);

// The position of the block that opens page 2 when Document has a cover, otherwise 0: the first
// block from the second on that has a page break before it or follows a block with a page break
// after it; failing that, the first position of the first top-level table with a break before
// it; failing that, 0. Reads the writer's page-break flags only.
int cover_end_position(const QTextDocument& Document);

// The first character of Block's text that is not white space (nor, when SkipsZeroWidth, a
// zero-width space), or a null character when there is none: what a stripped copy of the text
// would start with, read without making one, since the page rules ask it of every block at every
// pass.
QChar first_kept_character(const QTextBlock& Block, bool SkipsZeroWidth);

// Height reserved for the header strip when the proposal's header text is not blank.
inline constexpr double HEADER_HEIGHT_PT = 28.0;
// Height reserved for the footer strip when the footer text is not blank or page numbers show.
inline constexpr double FOOTER_HEIGHT_PT = 26.0;
// (header, footer) strip heights in points. The raw texts are tested, before any token is
// resolved; a strip with nothing to print takes no room.
std::pair<double, double> header_footer_heights_pt(const Proposal& Record);
// The A4 sheet in layout pixels.
QSizeF sheet_size_px();
// The root frame's margins on that sheet in layout pixels: the proposal's margins, the header strip
// inside the top one and the footer strip inside the bottom one. The editor's sheets and every
// paginated export lay the text out on this sheet with these margins: the layout rounds a root
// frame's width and margins in its own way, so a band of the same size laid out without margins
// wraps some lines elsewhere.
QMarginsF sheet_margins_px(const Proposal& Record);
// What both strips take from the page's content height, in cm.
double header_footer_height_cm(const Proposal& Record);
// The header strip's share of that height, in cm: where content starts below the top margin.
double header_height_cm(const Proposal& Record);

// Removes QTextFormat::FontSizeAdjustment from every character format of Document's fragments
// and from every block character format that has it, so text shows at its stored point size.
// The property is removed, not set to 0, because 0 is itself a size step.
void clear_heading_size_adjustments(QTextDocument& Document);

// The (number, total) a sheet prints: nothing for a cover sheet (PageIndex, 0-based, below
// CoverPages); otherwise (PageIndex + 1 - CoverPages, max(PageCount - CoverPages, 1)).
std::optional<std::pair<int, int>> page_number_label(int PageIndex, int PageCount, int CoverPages);

// Template with "{title}", "{donor}", "{date}" (today, "%d %B %Y" in English), "{page}" and
// "{pages}" replaced in that order, each over the whole text as it stands after the earlier ones,
// then stripped. Other text in braces stays as typed.
QString resolve_header_footer_text(const QString& Template, const Proposal& Record, int PageNumber, int PageCount);

// The same with only "{title}", "{donor}" and "{date}" replaced: "{page}" and "{pages}" stay as
// typed, for writers that print live page fields.
QString resolve_static_tokens(const QString& Template, const Proposal& Record);

// Record with its header and footer texts as they print in Font: the title, donor and date filled
// in (the page tokens are left for each sheet) and the symbols Font draws only as colour bitmaps,
// which print blank, left out as in the body. The strip heights still follow Record's own texts.
Proposal with_printable_strips(Proposal Record, const QFont& Font);
// The (left, right) texts of the header strip of one page; both empty without a proposal. A tab
// sends the rest of the text to the right, its further tabs turned into spaces.
std::pair<QString, QString> header_strip_text(const Proposal* Record, int PageNumber, int PageCount);

struct FooterStripText {
  QString Left;
  QString Centre;
  QString Right;
  bool operator==(const FooterStripText&) const = default;
};
// The (left, centre, right) texts of the footer strip of one page. The page text shows when the
// proposal shows page numbers (also without a proposal): centred when the footer has no text of
// its own, otherwise on the right in place of the footer's own right half.
FooterStripText footer_strip_text(const Proposal* Record, int PageNumber, int PageCount);

// Paints one sheet's header band, y from 0 to HeaderHeight (device pixels, origin at the top-left
// of the printable area): the left and right texts in the strip font, centred in the band's top
// three quarters, and a rule at 0.85 of its height. Draws nothing when both texts are empty.
// Leaves the painter's state as it found it.
void draw_header(QPainter& Painter, const Proposal* Record, int PageNumber, int PageCount, double ContentWidth,
                 double HeaderHeight);
// Paints one sheet's footer band from FooterTop: a rule at 0.2 of its height, then the left,
// centre and right texts in its lower three quarters. The rule is drawn even without text.
void draw_footer(QPainter& Painter, const Proposal* Record, int PageNumber, int PageCount, double ContentWidth,
                 double FooterTop, double FooterHeight);
// The font the strips print in, at HEADER_FOOTER_POINT_SIZE, neither bold nor italic: the body
// family of Record's theme (the face the editor paints its strips in), otherwise the painter's
// current font; without a Record, the painter's current font.
QFont strip_font(const QPainter& Painter, const Proposal* Record = nullptr);

// Whether a block or frame format asks for a page break before (after) its item.
bool page_break_before(const QTextFormat& Format);
bool page_break_after(const QTextFormat& Format);
// Whether anything prints at or after the iterator's item of the root frame: any child frame (an
// empty table too) or a block with text once zero-width spaces are removed and white space
// trimmed. Works on its own copy of the iterator.
bool has_text_from(QTextFrame::iterator It);

// Whether a block puts ink on the page: a letter, a picture (its object character) or a rule
// drawn under it. A block of white space and zero-width spaces only (an imported section's empty
// writing place, an empty line) prints nothing.
bool block_prints(const QTextBlock& Block);

// Ends a print copy with its last item that prints: the blank paragraphs after it (an imported
// section's empty writing places, empty lines, a break to a sheet of its own) are removed. A
// table is followed by the paragraph the document keeps after every table, which stays. A copy
// that prints nothing at all is left as it is. Walked from the end, so a long proposal costs no
// more than a short one to look at.
void end_at_last_printed_item(QTextDocument& Document);

// Which item of the root frame ends the sheets of a paginated layout: the last block's last line,
// whatever it holds (the editor's count: the caret can stand on an empty line and type there), an
// imported section's empty writing places at the end left out (a zero-width space each, text
// still to come: they open no sheet the PDF does not print); or the last item that prints (every
// printed copy: a line with ink, a rule, a picture, a table down to its bottom border); or the
// last block's last line, those empty writing places included (the paper the editor shows:
// everything it draws, and the caret, stand on a sheet, though the sheets it counts end before).
enum class SheetEnd { LastLine, LastPrintedItem, LastLaidLine };
// The sheets of Document's paginated layout (its page size set), up to the one that holds the
// item End names. The room the line height and the paragraph spacing leave below that item takes
// no sheet of its own, nor does anything after it that prints nothing; a page break after the item
// opens one more sheet, as the layout breaks it. At least 1, at most Document.pageCount().
int sheet_count(const QTextDocument& Document, SheetEnd End);

// ---- The print copy.

// The proposal's theme: the entry of THEMES named exactly by its ThemeName, else the default theme.
const ThemeDefinition& theme_for(const Proposal& Record);

// The typeset copy every export prints from, owned by the caller and never shown in the editor:
// the stored HTML (frames turned into blank space) on a default font of the theme's body family
// at BODY_POINT_SIZE, document margin 0, then typeset_for_print.
std::unique_ptr<QTextDocument> build_print_document(const Proposal& Record);

// The same copy with its layout held back (QTextDocument::isLayoutEnabled false), for a caller
// that reads no place in it before the page rules run: every change a laid out copy takes before
// then (its typesetting, its sheet's size and margins, its tables' header rows) lays the start
// of it out again, at sizes the next change throws away. The page rules' pass (lay_out_pages,
// lay_out_pages_and_rows, paginate_onto_printer) turns the layout on once the header rows are
// given, and lays the copy out whole from there.
std::unique_ptr<QTextDocument> build_unlaid_print_document(const Proposal& Record);

// What the print copy does to the stored text once it is read: editor-only lines removed, then
// the source's sizes with only the heading size steps cleared (PreserveSourceFormatting) or the
// export typography. Whatever shows the printed pages runs it on its own copy, so that its line
// and page breaks are the export's.
void typeset_for_print(QTextDocument& Document, const Proposal& Record);

// Every run without a letter spacing of its own gets the plain 100 % spacing: the text is then
// shaped without typographic ligatures (kerning stays), so that a reader of the printed PDF's
// text finds "fi" as two letters, not one ligature glyph. Returns how many runs changed.
int print_without_ligatures(QTextDocument& Document);

// Deletes every paragraph whose stripped text starts with one of Prefixes (by default the banner
// and template guide prefixes), with its paragraph break; the document's last paragraph is
// emptied instead. One undo step; none when nothing matched. Returns how many matched.
int remove_editor_markers(QTextDocument& Document);
int remove_editor_markers(QTextDocument& Document, const QStringList& Prefixes);

// The export typography on every block: heading sizes by level in the theme's heading family and
// bold, everything else at BODY_POINT_SIZE in the body family (non-heading runs on the cover and
// in table cells keep a point size of their own, and so does an empty cell's line), a 138 % line
// height, heading and paragraph spacing (not in table cells, which keep the spacing the editor
// shows), and no page break on the first block.
// Alignment, indents, lists and every other run property stay.
void apply_word_typography(QTextDocument& Document, const ThemeDefinition& Theme);

// A copy of SourceFormat with the size step removed, one font family, PointSize and, for a
// heading, bold.
QTextCharFormat sized_char_format(const QTextCharFormat& SourceFormat, const QString& FontFamily, double PointSize,
                                  bool IsHeading);

// ---- The page rules the layout applies: headings kept with what follows them, pictures kept
// on their page.

// Block-format property on a page break the layout pass below set, never the writer: the break
// flag it added.
// Custom properties are not written into HTML; the break itself is, so whatever stores or copies
// the document clears these breaks first.
inline constexpr int COMPUTED_PAGE_BREAK_PROPERTY = QTextFormat::UserProperty + 41;
// The page-break flags of Format that the writer set, without the one the layout pass added: the
// breaks a cover or a Contents page is read from, so that what they are does not follow the
// breaks a proposal held before (a reopened proposal is read without them).
inline QTextFormat::PageBreakFlags writers_page_breaks(const QTextFormat& Format) {
  return QTextFormat::PageBreakFlags(Format.intProperty(QTextFormat::PageBreakPolicy) &
                                     ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY));
}
// Table-format property on a table whose header row the layout pass repeats on every page the
// table crosses: the writer gave it no header rows of its own, the pass gave it one. Cleared with
// the breaks.
inline constexpr int COMPUTED_HEADER_ROWS_PROPERTY = QTextFormat::UserProperty + 42;
// Cell-format properties on a cell of the row in front of a table row that fits on a page but
// whose lines would stand on two: the bottom padding the pass added to the cell, so that the row
// ends at the page's foot and the next one starts the next page whole; and the cell's own bottom
// padding, when it had one. Table-format property on a table whose rows the pass spaced so: what
// it measured the spaces for (where the table stands on its page, its rows' heights). Cleared
// with the breaks.
inline constexpr int COMPUTED_ROW_SPACE_PROPERTY = QTextFormat::UserProperty + 44;
inline constexpr int COMPUTED_ROW_SPACE_OWN_PROPERTY = QTextFormat::UserProperty + 45;
inline constexpr int COMPUTED_ROW_SPACE_KEY_PROPERTY = QTextFormat::UserProperty + 46;
// Block-format property on the last paragraph of a cover: the bottom margin it has of its own,
// which the pass takes away while it lays the pages out. The layout would start the page after
// the cover's break with that margin (the larger of it and the next paragraph's top margin), and
// the room a cover keeps below its last paragraph to fill its page (cover_fit) would push the
// next page's text down by as much. Cleared with the breaks.
inline constexpr int COMPUTED_BREAK_MARGIN_PROPERTY = QTextFormat::UserProperty + 47;
// The bottom margin Format has of its own: the one the pass took away (see
// COMPUTED_BREAK_MARGIN_PROPERTY), else its bottom margin.
double own_bottom_margin(const QTextFormat& Format);
// Block-format property on the first heading of a run that stands under a picture, alone on its
// line or with text beside it, whose line runs on past the next page's top (its proportional line
// height, double spacing say, carries what follows that far down), with the first line of its text
// on a later page: the top margin the heading has of its own. Behind such a line the layout has
// already opened the heading's page, and a break before the heading, or after the picture, leaves
// it where it stands; the pass gives it a larger top margin instead, one that brings its box down
// into the page's bottom margin, where its first line no longer fits and starts the next page,
// with its text. Cleared with the breaks.
inline constexpr int COMPUTED_SPACE_ABOVE_PROPERTY = QTextFormat::UserProperty + 48;
// Whether the pass left anything of its own in Document: a break, a repeated header row, the
// space that keeps a table row whole or the space above a heading.
bool has_computed_layout(const QTextDocument& Document);
// A picture on a line of its own that does not fit in the rest of its page moves to the next
// one. When that would leave more than PICTURE_GAP_FRACTION of the page's text height empty, the
// pass shows it smaller, just small enough to stay, but never below MIN_PICTURE_SCALE of its
// size (its width and height by the same factor). Every other picture keeps its size: a picture
// that fits, one that leaves a smaller gap, one after a break of the writer's, one in a table.
// The size it has here is the one it is laid out at: one taller than a page's text is laid out no
// taller than that (see document_visuals::fit_pictures_to_text_width), so it fits on a page whole.
inline constexpr double PICTURE_GAP_FRACTION = 0.5;
inline constexpr double MIN_PICTURE_SCALE = 0.6;
// Runs one format change of the pass with the cursor it gets; by default straight on the document.
using FormatChangeRunner = std::function<void(const std::function<void(QTextCursor&)>&)>;

// Removes every break the pass set, each item back to the policy it had before, takes away the
// header rows it gave tables, the space it gave their rows and the space above headings, and gives
// every picture it made smaller its own size again. Returns how many items changed.
int clear_computed_layout(QTextDocument& Document, const FormatChangeRunner& Run = {});

// The layout pass of the printed page, on a document whose page size is set (one page of the
// layout per sheet, its root-frame margins the sheet's margins): first clear_computed_layout,
// then, in document order over the root frame,
// - a picture the rule above applies to is made smaller (document_visuals::
//   PICTURE_LAYOUT_SCALE_PROPERTY), before the item in front of it is looked at;
// - a heading (a block with a heading level, a short all-bold paragraph, or a one-row table such
//   as a section banner) that is the last thing printed on its page, with what follows it on the
//   next, gets a page break before it (with the headings right above it on the same page), unless
//   it already opens its page or the break would not bring the two together;
// - a table is what follows it as a whole when it fits on one page, and otherwise as far as its
//   first row of text (the one after its header row, when it has one): a table that would break
//   there gets a page break before it too, with the headings above it (a table's title, a
//   banner), so that its rows are never split between pages and its header row never ends a page
//   without them. A table whose first row is bold above rows that are not has that row as its
//   header row, repeated at the top of every page the table goes on to.
// Returns how many breaks it set and pictures it made smaller. Never called from a change signal
// of Document.
//
// FromPosition above 0 says that the document before it, and the geometry the layout measures
// with, are as they were when a pass last ran over the whole of it: the pass then decides again
// only from the headings in front of FromPosition on, and clears and counts only what it set from
// there. The result is the same as a pass over the whole document; a break that stays is not
// touched, so the layout does not run again from it.
//
// Without Memo the pass decides the stretches between the writer's page breaks side by side: what
// stands before such a break moves what follows it by whole pages only, so the breaks of all the
// stretches are set together, one change a round, and the layout runs once a round. A picture
// the rule sizes is sized in the same rounds, on the page it stands on then, and sized again
// should the stretches in front move it to another page. A document of one stretch has nothing to
// decide side by side: it is walked as after an edit (see lay_out_pages_one_break_a_layout), its
// breaks and the sizes of its pictures worked out ahead of the layout together.
//
// Memo, when given, is what the pass leaves for the next one: where every item stood on its page.
// With it, a pass from FromPosition above 0 leaves the breaks and picture sizes behind the point
// in place and decides each again only once it reaches it, and stops where the untouched end of
// the document stands on its pages as after the earlier pass (UnchangedTail: the count of
// characters at the end that no change touched since). The result is the same.
struct RehearsedTables;
struct PageRuleMemo {
  struct Place {
    int FromEnd = 0;  // characters from the item's start to the document's end
    double TopOnPage = 0;
    int Page = 0;
  };
  // Every item of the root frame, in document order.
  std::vector<Place> Places;
  // The document's length when Places were taken.
  int Length = 0;
  // The line height at its own size of each picture the pass left smaller, by its paragraph's
  // FromEnd in ascending order: while its pages only move, its size is decided again from it in
  // one change, without the layout at its own size.
  std::vector<std::pair<int, double>> PictureHeights;
  int UnchangedTail = 0;
  bool IsValid = false;
  // The tables of the document laid out alone where a prediction asked, kept for those that no
  // change touches.
  std::shared_ptr<RehearsedTables> Tables;
  // How many items of the root frame the last pass worked out ahead of the layout, each counted
  // once: after an edit, those its walk reads, from the edit to where the pages settle.
  std::size_t ItemsWorkedOut = 0;
};
int lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run = {}, int FromPosition = 0,
                  PageRuleMemo* Memo = nullptr);
// The rows of the tables kept whole, after lay_out_pages with the same arguments: a row that fits
// on a page (under the header row its table repeats) but whose lines the layout has on two pages
// starts the next page whole, the row in front of it ending at the page's foot (see
// COMPUTED_ROW_SPACE_PROPERTY); a row taller than a page goes on across it. A table whose spaces
// were measured where it stands, for the rows it holds, is left alone. The breaks behind a table
// whose rows moved are decided again from it (lay_out_pages from its start), until every table
// stands as its spaces were measured for; where that walks the stretch, each table it places
// elsewhere gets the spaces this rule gives it there in the same change as its breaks (as
// lay_out_pages_and_rows does), so that no break is decided on a table with spaces measured
// where it stood before the break sent it on. The spaces of all the tables a round gives go in one
// change. Each round gives or takes away the spaces above headings under a line that runs on past
// the next page's top as well (see COMPUTED_SPACE_ABOVE_PROPERTY): they follow the pages both
// rules leave, and move what follows as the rows' spaces do. Returns how many changes it made, the
// passes' included.
int keep_table_rows_whole(QTextDocument& Document, const FormatChangeRunner& Run = {}, int FromPosition = 0,
                          PageRuleMemo* Memo = nullptr);
// Both rules as the editor, the print preview and the exports run them: lay_out_pages, then
// keep_table_rows_whole, with the same arguments. Where the first walks a stretch working its
// breaks out ahead of the layout (after an edit, and over a document of one stretch) it gives each
// table it places where its rows would not stand as the second leaves them the spaces the second
// gives it there, in the same change as its breaks (worked out on the table laid out alone), and
// decides a step that reads such a table once it stands so: the second then finds those tables as
// it leaves them. The result is that of the two run one after the other.
int lay_out_pages_and_rows(QTextDocument& Document, const FormatChangeRunner& Run = {}, int FromPosition = 0,
                           PageRuleMemo* Memo = nullptr);
// Inside a stretch the pass decides its heading breaks from one layout: line heights do not
// depend on the page, so from the layout at hand it works out where the paragraphs behind a break
// would stand, sets the breaks that follow in the same change, and checks each against the layout
// that results, going on from the first one the layout does not bear out. Breaks of the writer's
// are not worked out ahead, nor, in the rounds of stretches side by side, pictures the pass sizes;
// a table after a paragraph is placed where it then stands, laid out alone when its rows would
// cross the pages elsewhere.
// After an edit (FromPosition and Memo as for lay_out_pages) the pass works the breaks behind it
// out the same way: a break that stays is checked against the layout without being set again, and
// the breaks that move are set in one change with the first of them, the earlier breaks in their
// way taken away in the same change: the layout then walks the document behind them once.
// The same pass deciding one heading break a layout, reading the new layout before the next: it
// leaves exactly what lay_out_pages leaves, with more layouts.
int lay_out_pages_one_break_a_layout(QTextDocument& Document, const FormatChangeRunner& Run = {}, int FromPosition = 0,
                                     PageRuleMemo* Memo = nullptr);
// How many walks of the page rules, in this process, passed the bound they cannot pass and ended
// with the pages as the layout had them (each logged once a run): none, for any document and fonts.
std::size_t walks_cut_short();

// Shows every heading at the size it prints at: a run of a heading block that carries a size
// step (the HTML reader puts one on h1 to h6, and a step wins over any point size the run has)
// loses the step and, without a size of its own, takes heading_point_size of its level; the
// block's own character format too. Other blocks keep their runs. The stored text keeps its
// meaning: headings print by their level either way. Returns how many formats changed.
int size_headings_as_printed(QTextDocument& Document, const FormatChangeRunner& Run = {});
// The same for the blocks from the one at From to the one at To (positions clamped to the document).
int size_headings_as_printed(QTextDocument& Document, int From, int To, const FormatChangeRunner& Run = {});

// Shows every block at the spacing it prints at with the export typography (apply_word_typography):
// a block outside the tables gets the printed line height and the space above and below of a
// heading or of any other block. The cover keeps the spacing its fitting gave it, a table cell the
// spacing it prints with anyway, and a line that never prints (a banner, a template guide) its own.
// Only blocks whose spacing differs change, in one change. Returns how many blocks changed.
int space_blocks_as_printed(QTextDocument& Document, const FormatChangeRunner& Run = {});
// The same for the blocks from the one at From to the one at To (positions clamped to the document).
int space_blocks_as_printed(QTextDocument& Document, int From, int To, const FormatChangeRunner& Run = {});
// True when Format has the spacing and line height space_blocks_as_printed gives a block outside
// the tables, each with the value it gives.
bool has_printed_spacing(const QTextBlockFormat& Format);

// The 0-based page on which Y lies in a layout paginated at PageHeight. The layout keeps lengths
// in 1/64 of a pixel, so its pages start at whole multiples of PageHeight cut to that unit: a
// line that opens a page, read against the uncut height, would count as on the page before.
int page_index_at(double Y, double PageHeight);
// A page height as the layout keeps it: cut to 1/64 of a pixel, not rounded.
double as_laid_out(double Length);

// Where Block's first line stands in Document's layout, which tells the page it is on: a line
// that did not fit in the rest of a page stands at the top of the next one, while the block's own
// box still starts where the line would have stood.
double first_line_top(const QTextDocument& Document, const QTextBlock& Block);

// Writes the Contents page numbers of the document's current paginated layout: a heading whose
// top lies at y is on page page_index_at(y, max(PageHeight, 1)) + 1 - CoverPages (never below 1).
// Returns how many number cells changed. The page size must be set first.
int refresh_export_contents_numbers(QTextDocument& Document, double PageHeight, int CoverPages);

// Lays Document out as the export does: on a device of LAYOUT_DPI, on the sheet of Record's page
// set-up with its margins.
void set_on_sheet(QTextDocument& Document, const Proposal& Record);

// Lays Document (typeset as build_print_document or build_unlaid_print_document leaves it, pictures
// fitted) out in layout pixels (LAYOUT_DPI) on sheet_size_px pages with sheet_margins_px as its
// root frame's margins, so that lines and pages break as in the editor's page view, for Device (a
// printer or a PDF writer with Painter already active on it); applies the page rules of
// lay_out_pages; writes the Contents numbers of that pagination and paints sheet by sheet, scaled
// to the device: the content slice below the header band, then, on every sheet but a cover, the
// header and footer strips. The sheets end with the last item that prints (sheet_count), and every
// footer's total is that count. Returns the sheets painted.
int paginate_onto_printer(QTextDocument& Document, QPagedPaintDevice& Device, QPainter& Painter,
                          const Proposal& Record);

}  // namespace qz::print_layout
