#pragma once

#include <QString>

#include <optional>

// Generated section text made readable: headings on their own lines, paragraphs of a few
// sentences, real nested lists. The formatter decides only where headings, paragraphs and list
// items begin and end; it never adds, drops or rewrites a word. Every function is a pure function
// of its strings (no state, no document) and may run on any thread at the same time.
//
// Formatted section text, the form the formatter writes and the renderer reads: paragraphs joined
// by exactly one blank line, none empty, no white space at either end of the whole. A paragraph
// is a heading line ("**" + title + "**"), a list (item lines of INDENT_UNIT x depth 0..2, then
// BULLET_MARKER or "<n>.", one space and the item text), one line of prose, or a group of short
// standalone lines joined by single line breaks.
namespace qz::proposal_text_format {

// The one marker of an unordered item in formatted section text: U+2022.
const QString& BULLET_MARKER();
// The indentation of one list level in formatted section text: two spaces.
const QString& INDENT_UNIT();

// The start of a template's editor-only guidance line: the clipboard pictograph U+1F4CB, one
// space, "Guide". A line that begins with it, once trimmed, is not written text.
inline const QString& TEMPLATE_GUIDE_PREFIX() {
  static const QString Prefix = QStringLiteral("\U0001F4CB Guide");
  return Prefix;
}

// The formatter's stages, declared so that each can be checked on its own; callers outside this
// module use the functions above.
namespace stages {

// The line grammar: one set of rules reads a line of raw, hand-typed or formatted text as a list
// item, a heading or prose. White space, stripping and words follow utils/text.

struct ListParts {
  bool IsNumbered = false;
  QString ItemText;  // without the marker, stripped, never empty
};
// A numbered line (one or two digits of any script, "." or ")", white space, text) or a bullet
// line ("-", "*", U+2022, U+2013 or U+2014, white space, text), read after stripping Line. The
// number itself is dropped: lists are renumbered when they are written.
std::optional<ListParts> list_parts(const QString& Line);
bool is_list_line(const QString& Line);
// The heading this line is: a markdown heading ("#" to "######", any length) with its "**" and
// trailing colons removed, or a whole-line bold title of at most 14 words with its trailing
// colons removed. Nothing for list lines, prose, and titles that come out empty.
std::optional<QString> heading_text(const QString& Line);
// Text with every "**" removed, then stripped.
QString strip_emphasis(const QString& Text);
// A stripped line of 1 to 8 words whose last character is none of ".", "!" and "?".
bool is_standalone_line(const QString& Line);

}  // namespace stages

}  // namespace qz::proposal_text_format
