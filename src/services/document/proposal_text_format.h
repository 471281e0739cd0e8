#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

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

// Raw generated text (a null text counts as empty) as formatted section text: line endings
// unified, markdown rules removed, each blank-line block read line by line into headings, list
// items and prose, lists split only by blank lines merged and renumbered, and a first heading
// that merely repeats SectionName dropped (letters a-z and digits compared, case ignored). No
// word is added, dropped or changed.
QString format_section_text(const QString& RawText, const QString& SectionName = QString());

// Formatted section text as the fixed-style HTML the editor inserts: a p (PARAGRAPH_STYLE) per run
// of prose lines with "<br>" between them, a p (HEADING_STYLE) holding "<b>" for a heading line,
// ol/ul lists (LIST_STYLE, nested ones their own style) of li (LIST_ITEM_STYLE) for list lines.
// Text is escaped ("'" as "&#x27;"), "**x**" becomes <b>, "*x*" <i>; square brackets are kept,
// so placeholders reach the document unchanged. Any other plain text is read by the same rules.
// "<p></p>" when there is nothing to render.
QString plain_text_to_html(const QString& Text);
// The HTML of every generated body the editor inserts: the text normalised with
// format_section_text (dropping a first heading that repeats SectionName), then rendered.
QString build_body_html(const QString& Text, const QString& SectionName = QString());
// The spans (start, end) of every PLACEHOLDER_PATTERN match in Text, left to right: start at the
// opening bracket, end just past the closing one, both counted in code points.
std::vector<std::pair<qsizetype, qsizetype>> find_placeholders(const QString& Text);

// The block styles of generated bodies, also written by the import's block renderer and
// document builder so that imported and generated text are spaced alike.
const QString& PARAGRAPH_STYLE();
const QString& HEADING_STYLE();
const QString& LIST_STYLE();
const QString& LIST_ITEM_STYLE();

// The start of the editor-only banner line above inserted generated text: U+26A1, one space,
// "AI-generated".
const QString& AI_BANNER_PREFIX();
// AI_BANNER_PREFIX and TEMPLATE_GUIDE_PREFIX, in this order: a paragraph whose stripped text
// begins with one of them is shown in the editor only, never printed or exported.
const QStringList& EDITOR_ONLY_PREFIXES();
// What counts as an unfilled placeholder: "[", 1 to 80 characters that are neither a square
// bracket nor a line feed, "]". Matching counts code points; positions in a match are UTF-16
// units, as the document's are.
const QRegularExpression& PLACEHOLDER_PATTERN();
// The colour the editor paints unfilled placeholders in: "#c62828".
const QString& PLACEHOLDER_COLOR();

// One list item awaiting rendering. Indent is the leading indentation of its source line in
// characters (items taken out of prose use 0, their children 2); only the order of the distinct
// values in one list matters.
struct ListItem {
  int Indent = 0;
  bool IsNumbered = false;
  QString ItemText;  // without any marker
};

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

// Prose: a run of prose lines joined by single spaces becomes finished paragraphs. A bold run-in
// title at its start is split off as a heading paragraph, an enumeration written inline in its
// sentences becomes a real list block (one paragraph whose lines are joined by line feeds), and
// the rest is cut into sentences and regrouped into paragraphs of a readable size.
QStringList format_prose(const QString& Text);
// The sentences of Text, each stripped, in order. A full stop after an abbreviation, a single
// letter or a plain number does not end a sentence; closing quotes and brackets stay with their
// sentence; a stop needs white space after it to end one.
QStringList split_sentences(const QString& Text);
// Whether the boundary at the end of Candidate (a text ending in stops, closing marks and white
// space, stripped) must not end a sentence.
bool ends_mid_sentence(const QString& Candidate);
// Sentences grouped into paragraphs: a paragraph closes at 4 sentences or 85 words, and a last
// paragraph of fewer than 25 words joins the one before it.
QStringList group_into_paragraphs(const QStringList& Sentences);
// The first enumeration of Text that qualifies (numbers "1." or "1)" counting up from 0 or 1,
// then letters "(a)" to "(h)", then spaced dashes and bullets) as the segments [lead prose]
// [list block] [trailing prose], each only when not empty; the one-element list of Text when
// none does. The sentences after the first of the last item move out into the trailing prose.
QStringList split_inline_lists(const QString& Text);
// A numbered item's lead and the sub-items written after it as spaced dashes or bullets
// ("Introduction - purpose - scope"); ItemText unchanged and no children when there are fewer
// than MinimumChildren, or nothing before the first dash.
std::pair<QString, QStringList> extract_nested_items(const QString& ItemText, int MinimumChildren = 2);
// The first sentence of ItemText and the remaining ones joined by single spaces; ItemText
// unchanged and an empty text when it holds at most one sentence.
std::pair<QString, QString> split_trailing_prose(const QString& ItemText);
// The list block of formatted section text: one line per item, the depth of an item the rank of
// its indent among the list's distinct indents (capped at 2), unordered items marked with
// BULLET_MARKER and ordered ones numbered from 1 (again under each parent, and again after a
// bullet at the same depth). Lines joined by line feeds; empty for no items.
QString render_list_block(const std::vector<ListItem>& Items);

// Normalisation. One blank-line block of raw text as paragraphs, in the order of its lines: a
// block of short standalone lines without headings or lists stays one line group.
QStringList format_block(const QString& RawBlock);
// Consecutive list paragraphs of one flavour (numbered or bulleted first top-level item) joined
// into one list and renumbered.
QStringList merge_adjacent_lists(const QStringList& Paragraphs);
bool is_list_paragraph(const QString& Paragraph);
// Whether the first top-level item of the list paragraph is numbered; nothing without one.
std::optional<bool> list_flavour(const QString& Paragraph);
QString renumber_list_paragraph(const QString& Paragraph);
// Paragraphs without the first one when it is a heading that repeats SectionName.
QStringList drop_echoed_heading(const QStringList& Paragraphs, const QString& SectionName);
// Text lower-cased with every character but "a" to "z" and "0" to "9" removed.
QString comparable(const QString& Text);

}  // namespace stages

}  // namespace qz::proposal_text_format
