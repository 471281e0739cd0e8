#pragma once

#include <QString>

#include <optional>
#include <utility>

class QTextDocument;

namespace qz {
struct Proposal;
}  // namespace qz

// The page-layout module: the printed page shared by the editor and every export. So far: the
// cover tests, the page numbering and the texts of the header and footer strips.
namespace qz::print_layout {

// Point size of the header and footer text on the printed page.
inline constexpr double HEADER_FOOTER_POINT_SIZE = 8.5;

// The footer's page text when the proposal shows page numbers.
inline constexpr const char* PAGE_NUMBER_TEMPLATE = "Page {page} of {pages}";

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

// Height reserved for the header strip when the proposal's header text is not blank.
inline constexpr double HEADER_HEIGHT_PT = 28.0;
// Height reserved for the footer strip when the footer text is not blank or page numbers show.
inline constexpr double FOOTER_HEIGHT_PT = 26.0;
inline constexpr double POINTS_PER_INCH = 72.0;
inline constexpr double CM_PER_INCH = 2.54;

// (header, footer) strip heights in points. The raw texts are tested, before any token is
// resolved; a strip with nothing to print takes no room.
std::pair<double, double> header_footer_heights_pt(const Proposal& Record);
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

}  // namespace qz::print_layout
