#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "services/document/print_layout.h"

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
// The editor's AI label line (a paragraph whose stripped text starts with AI_BANNER_PREFIX) takes
// no height: the print leaves it out, so the text after it stands where it prints only if the
// line adds nothing to the page. Its one line gets a fixed height of 0, which draws its text
// above the line's place, in the space below the heading it follows, and it stands right-aligned,
// clear of the heading's words; no space above or below it. Its characters are raised by their
// descent and a pixel, so that nothing of them reaches the first line under it at any zoom. It
// stays ordinary text the writer can select, edit and delete. A paragraph that has that zero
// height but is no label any more (the writer edited the prefix away, or pressed Enter inside the
// label) gets an ordinary line height and alignment back, its characters on their baseline again.
// Changes only what differs, with Run (one change) or a plain cursor; returns how many blocks
// changed.
bool is_ai_label(const QTextBlock& Block);
int lay_labels_without_height(QTextDocument& Document, const print_layout::FormatChangeRunner& Run = {});
// The same for the blocks from the one at From to the one at To (positions clamped).
int lay_labels_without_height(QTextDocument& Document, int From, int To,
                              const print_layout::FormatChangeRunner& Run = {});

// Gives the blocks from Start to End, and the one before them, the printed spacing with Cursor,
// inside the edit block that wrote them, when the rules say so; an AI label among them takes no
// height (lay_labels_without_height) whatever the rules.
void space_written(QTextDocument& Document, const Rules& With, QTextCursor& Cursor, int Start, int End);

// A heading at Position with the body below it, one undo step; gives the heading's position.
int insert_heading_and_body(QTextDocument& Document, const Rules& With, int Position, const QString& HeadingText,
                            int HeadingLevel = 1, const QString& BodyPlainText = QString(), bool IsAiGenerated = false,
                            const QString& ExtraHtml = QString(), bool IsPageBreakBefore = false);
// A page's HTML at Position, one undo step; a page that opens with a break keeps it, and the
// document never opens with one.
void insert_page_html(QTextDocument& Document, int Position, const QString& Html);

}  // namespace qz::section_writing
