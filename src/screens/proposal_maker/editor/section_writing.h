#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include <utility>
#include <vector>

class QTextDocument;

// How the editor writes a section, a body or a page into a proposal document, as rules of the
// document alone: the editor writes through them into its own document, and a copy of it can be
// written the same way on any thread the copy belongs to. Nothing here opens an edit block of
// the caller's; each writing operation is one edit block of its own, which an outer one joins.
namespace qz::section_writing {

// What the writing depends on besides the document: whether written blocks take the spacing they
// print with (the editor shows the pages as printed).
struct Rules {
  bool IsSpacedAsPrinted = false;
};

// The body's HTML for generated text: an empty paragraph for none, with the editor's banner line
// above it when it is AI generated.
QString body_html(const QString& BodyPlainText, bool IsAiGenerated);
// A heading's formats: its level, bold, at the size it prints at.
std::pair<QTextBlockFormat, QTextCharFormat> heading_formats(int HeadingLevel);

// Puts a page break before the block at Position; false for the first block or none.
bool force_page_break_at(QTextDocument& Document, int Position);
// The first block never opens with a page break (the print path clears the same break).
void clear_page_break_on_first_block(QTextDocument& Document);

// Placeholder colouring of the blocks from Block up to the one holding End.
struct PlaceholderSpan {
  int Start;
  int End;  // exclusive
};
struct PlaceholderChanges {
  std::vector<PlaceholderSpan> ToHighlight;  // placeholders not yet wholly coloured
  std::vector<PlaceholderSpan> ToClear;      // coloured runs that are no placeholder any more
};
bool is_fully_marked(const QTextDocument& Document, int Start, int End);
PlaceholderChanges placeholder_changes(const QTextDocument& Document, QTextBlock Block, int End);
void apply_placeholder_changes(QTextCursor& Cursor, const PlaceholderChanges& Changes);
// Colours the placeholders of the blocks from Start to End with Cursor, inside the edit block
// that wrote them.
void colour_placeholders_written(QTextDocument& Document, QTextCursor& Cursor, int Start, int End);
// Gives the blocks from Start to End, and the one before them, the printed spacing with Cursor,
// inside the edit block that wrote them, when the rules say so.
void space_written(QTextDocument& Document, const Rules& With, QTextCursor& Cursor, int Start, int End);

// A heading at Position with the body below it, one undo step; gives the heading's position.
int insert_heading_and_body(QTextDocument& Document, const Rules& With, int Position, const QString& HeadingText,
                            int HeadingLevel = 1, const QString& BodyPlainText = QString(), bool IsAiGenerated = false,
                            const QString& ExtraHtml = QString(), bool IsPageBreakBefore = false);
// A page's HTML at Position, one undo step; a page that opens with a break keeps it, and the
// document never opens with one.
void insert_page_html(QTextDocument& Document, int Position, const QString& Html);

}  // namespace qz::section_writing
