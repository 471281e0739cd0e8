#pragma once

#include <QTextBlock>

#include <optional>
#include <utility>
#include <vector>

#include "services/document/import_anchors.h"

class QTextDocument;

namespace qz {
struct ThemeDefinition;
}

// Where a proposal's sections begin, one body text size, and the theme's two font families.
// Everything before the body start (the cover and the Contents pages) is display type and keeps
// its sizes and structure; from the body start on, paragraphs, list items, table cells and the
// answer slots the model writes into get one size. Headings keep their sizes, and bold, italic
// and colour (the writer's emphasis) are never touched. GUI thread.
namespace qz::body_typography {

// Plausible body sizes in points, both bounds included.
inline constexpr std::pair<double, double> BODY_SIZE_RANGE_PT{8.0, 16.0};
// The body size when the document says nothing.
inline constexpr double DEFAULT_BODY_SIZE_PT = 12.0;
// Anchor-name prefix of a writable answer slot.
using import_document_builder::SLOT_ANCHOR_PREFIX;

// The position where the proposal's sections begin: after the cover page, the template Contents
// rows and every Contents page in front of the first section (blank paragraphs between them do
// not stop the skip). 0 for a document without either; never beyond characterCount() - 1. Reads
// only; nothing is laid out.
int body_start_position(const QTextDocument& Document);

// The body blocks from block number StartBlock (a negative number counts as 0) to the end, in
// document order, table cells and list items included: blocks that are not headings and not
// layout-only (blank and carrying no answer-slot anchor; spacers and drawn rules keep their tiny
// sizes).
std::vector<QTextBlock> body_blocks(const QTextDocument& Document, int StartBlock = 0);

// The point size that carries the most body characters from StartBlock on, counting only
// fragments with an explicit size within BODY_SIZE_RANGE_PT (a tie goes to the size met first).
// Without any, the default font's size when it lies in the range, else DEFAULT_BODY_SIZE_PT.
double dominant_body_size(const QTextDocument& Document, int StartBlock = 0);

// Sets every body block from StartBlock on, and its block character format, to SizePt (the
// dominant body size when SizePt is absent or 0), removing pixel sizes; every other property
// stays. A format that has the size already is not touched: a body at the size is left as it is,
// with no change for the layout to follow. One undo step. Returns the size used.
double unify_body_font_size(QTextDocument& Document, std::optional<double> SizePt = std::nullopt, int StartBlock = 0);

// The theme pass: every heading in the theme's header family and every other non-empty block in
// its body family (style names removed, so an imported "Light Italic" cannot pick a face the
// family lacks), then the body from the body start at BodySizePt (the dominant size when absent
// or 0). One undo step. Returns the body size used.
double apply_theme_typography(QTextDocument& Document, const ThemeDefinition& Theme,
                              std::optional<double> BodySizePt = DEFAULT_BODY_SIZE_PT);

}  // namespace qz::body_typography
