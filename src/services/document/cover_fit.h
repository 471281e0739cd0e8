#pragma once

#include <QSizeF>

#include <memory>
#include <optional>
#include <utility>

class QTextCursor;
class QTextDocument;
class QTextImageFormat;

// Fitting the cover to exactly one printed page: a cover taller than the page allows is shrunk
// (pictures most, type gently, never below readable floors); a cover that leaves more than a
// tenth of the page free grows (pictures up to the text width, type within a budget and a
// ceiling) and its remaining free height is spread between its paragraphs (below a cover of one
// paragraph), so that a fit leaves a cover the next fit does not touch. A cover already within
// the band is never touched. Lengths are layout pixels (96 per inch), type sizes points. Measured
// on a clone laid out at the printed text width; the writer's document is never relaid out.
namespace qz::cover_fit {

inline constexpr double PX_PER_CM = 96.0 / 2.54;
// The cover may use at most this share of the text-area height (and pictures of one paragraph
// at most this share of its width when they grow).
inline constexpr double FIT_SAFETY = 0.97;
// A cover shorter than this share of the text-area height grows.
inline constexpr double FILL_MIN_RATIO = 0.9;
inline constexpr int MAX_FIT_STEPS = 8;
inline constexpr double MIN_STEP_SCALE = 0.5;
inline constexpr double MIN_COVER_POINT_SIZE = 7.0;
inline constexpr double MIN_IMAGE_SIDE_PX = 24.0;
// Total type growth and total picture growth allowed in one grow run.
inline constexpr double MAX_COVER_TYPE_SCALE = 1.6;
inline constexpr double MAX_IMAGE_GROW_SCALE = 2.5;
inline constexpr double MAX_COVER_POINT_SIZE = 40.0;
inline constexpr double MAX_GROW_STEP_SCALE = 2.0;
// Page height of a measuring clone: the whole cover lies on its first page.
inline constexpr double MEASURE_PAGE_HEIGHT_PX = 100000.0;

// One page's text area in layout pixels: the page less the margins (and, in height, less both
// strips together), each side at least 1 cm.
QSizeF content_size_px(double PageWidthCm, double PageHeightCm, double LeftCm, double RightCm, double TopCm,
                       double BottomCm, double HeaderFooterCm);

// Height of the laid-out cover at ContentWidthPx: the lowest bottom of its blocks, a paragraph's
// with the space it keeps below it (of a whole table for a cell), measured on
// cover_measuring_clone. 0.0 without a cover, and then no clone
// is made.
double cover_height_px(const QTextDocument& Document, double ContentWidthPx);

// The copy the cover is measured on: the document's text up to the cover's end (a table that end
// falls in, whole), its settings, root frame and the cover's pictures, laid out like the printed
// text area (no margins, ContentWidthPx wide, MEASURE_PAGE_HEIGHT_PX tall). A block's layout
// depends only on what comes before it, so the cover measures as in a copy of the whole
// document, and the time the copy takes follows the cover, not the document. Null without a
// cover.
std::unique_ptr<QTextDocument> cover_measuring_clone(const QTextDocument& Document, double ContentWidthPx);

// Shrinks or grows the cover so that it measures between FILL_MIN_RATIO and FIT_SAFETY of the
// text-area height. One edit block, on Cursor when given (to join the caller's) or on a new
// cursor; none when nothing is to be done. True when the document's revision moved.
bool fit_cover_to_page(QTextDocument& Document, const std::optional<QSizeF>& ContentSize,
                       QTextCursor* Cursor = nullptr);
bool fit_cover_to_one_page(QTextDocument& Document, const std::optional<QSizeF>& ContentSize,
                           QTextCursor* Cursor = nullptr);

// A picture's size in layout pixels: the format's own width and height when both are set; else
// the missing side from the natural proportions of the document's image resource of that name.
// Either side is 0 when it cannot be told.
std::pair<double, double> image_size(const QTextDocument& Document, const QTextImageFormat& Format);

}  // namespace qz::cover_fit
