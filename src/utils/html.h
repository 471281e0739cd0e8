#pragma once

#include <QString>
#include <QStringView>

namespace qz::html {

// Text made safe for HTML: "&" first (so the entities written are not escaped again), then "<"
// and ">", and with Quote also '"' as "&quot;" and "'" as "&#x27;". Every other character, line
// breaks included, is kept. QString::toHtmlEscaped leaves "'" alone and is not used for this.
QString escape(const QString& Text, bool Quote = true);

// Character references decoded as HTML defines them: the named references of the full table
// (legacy names also without ";", the longest known name winning), decimal and hexadecimal
// references (with or without ";"), where 0, surrogates and values past U+10FFFF give U+FFFD,
// 0x80-0x9F read as Windows-1252, and other control characters and non-characters give nothing.
// Anything that is no reference stays as written.
QString unescape(const QString& Text);

// What a reader sees of a rich-text HTML page, measured in one pass over its characters without
// building a document, so that it costs a fraction of a second however long the page is. Words
// are counted as the editor's plain text would split them: blocks (paragraphs, headings, list
// items, table cells, divisions) and line breaks part words, inline markup does not, a picture
// stands as one character, and the head, style sheets, scripts and comments hold no text.
struct TextMeasure {
  qint64 Words = 0;
  // The characters of the words, with one space between two words.
  qint64 Characters = 0;
  // The blocks opened: paragraphs, headings, list items, table cells and other block elements.
  qint64 Blocks = 0;
};
TextMeasure measure_text(QStringView Html);

}  // namespace qz::html
