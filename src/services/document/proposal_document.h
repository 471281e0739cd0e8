#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QTextBlock;
class QTextDocument;

namespace qz {

// One run of a heading or paragraph: a stretch of text in one character format, or one inline
// image. A text run never has an empty Text and keeps the image fields at their defaults; an
// image run has an empty Text and keeps the text fields at their defaults.
struct TextRun {
  QString Text;
  // The weight is at least proposal_document::HEADING_FONT_WEIGHT_THRESHOLD.
  bool IsBold = false;
  bool IsItalic = false;
  bool IsUnderline = false;
  // The first entry of the format's font-families list; empty when it has none.
  QString FontFamily;
  // 0.0 when the format sets no point size (a size in pixels only reads 0.0).
  double PointSize = 0.0;
  // "#rrggbb" when the format sets a foreground brush, else empty.
  QString Color;
  // Image runs only: the image's source reference and the sizes its format sets (0.0 when none).
  QString ImageName;
  double ImageWidthPx = 0.0;
  double ImageHeightPx = 0.0;

  bool operator==(const TextRun&) const = default;
};

// One item of the document walk: a heading, a paragraph or a table.
struct DocumentBlock {
  // "heading", "paragraph" or "table".
  QString Kind;
  // The block format's heading level; 0 for paragraphs and tables.
  int HeadingLevel = 0;
  // "number" or "bullet" for a list item, else empty; always empty for tables.
  QString ListStyle;
  // The block's text exactly as the block holds it (zero-width spaces, line separators and one
  // U+FFFC per inline image included); empty for tables.
  QString Text;
  std::vector<TextRun> Runs;
  // Tables only: one list per row, one text per grid column; a merged cell repeats at every
  // position it covers, and a cell's paragraphs are joined by line feeds.
  std::vector<QStringList> TableRows;
  // The block's position; for a table its first position inside the table.
  int StartPosition = 0;
  // A forced page break stands before this item (never on the first item of the walk).
  bool PageBreakBefore = false;
  // Tables only: the border width is 0 or less.
  bool IsBorderless = false;
  // "center" or "right"; empty for left, justified or unset alignment and for tables.
  QString Alignment;

  bool operator==(const DocumentBlock&) const = default;
};

}  // namespace qz

// The one reading of a proposal document as an ordered list of typed items. The section logic,
// the exporters, the version compare view and the proposal maker all take their answer to
// "which headings, paragraphs and tables exist, in which order, with which run formatting" from
// this walk, so they cannot drift apart. Reads only; keeps no state.
namespace qz::proposal_document {

inline constexpr const char* KIND_HEADING = "heading";
inline constexpr const char* KIND_PARAGRAPH = "paragraph";
inline constexpr const char* KIND_TABLE = "table";

// The weight of a bold font; it decides TextRun::IsBold and nothing else. Whether a block is a
// heading is read from its block format alone.
inline constexpr int HEADING_FONT_WEIGHT_THRESHOLD = 700;

// The top-level items of Document in document order. Blocks that print nothing (empty, or only
// white space and zero-width spaces) and frames other than tables are skipped; a forced page
// break before or after a skipped item passes to the next emitted one, and a break before the
// first emitted item is dropped. Blocks inside tables appear only as their tables' cell texts.
std::vector<DocumentBlock> walk_document_blocks(const QTextDocument& Document);

// The same walk for a Word file written of the document, which is to hold everything the pages
// print: a frame other than a table (a framed box pasted from another rich-text editor) is no
// item of its own, the items inside it are walked in its place, its own breaks passed on as a
// block's.
std::vector<DocumentBlock> walk_blocks_into_boxes(const QTextDocument& Document);

// The runs of Block as the walk reads a paragraph's (a table's cell holding a picture is written
// from them).
std::vector<TextRun> block_runs(const QTextBlock& Block);

// The heading items of the walk, with the same field values (PageBreakBefore as the whole walk
// sets it).
std::vector<DocumentBlock> extract_headings(const QTextDocument& Document);

}  // namespace qz::proposal_document
