#pragma once

#include <QString>
#include <QtGlobal>

// How long a document the import takes in, in the measure a writer can check in a word
// processor: words and paragraphs. Beyond it the editor would take longer than a moment to lay
// the document out, so each reader counts while it reads and stops at the limit: a document far
// past it is refused at the cost of reading up to the limit, never of reading it all.
namespace qz::import_size {

// An ordinary proposal of prose and tables this long lays out within about a second here; the
// paragraphs cap documents of many short lines (lists, tables of single words), each of whose
// blocks costs the layout as much as a line of text. Empty paragraphs cost the layout as much as
// short ones but no word processor counts them: all paragraphs together, the empty ones
// included, are capped apart, at twice the paragraphs (a blank line after every one).
inline constexpr qint64 MAX_IMPORT_WORDS = 120000;
inline constexpr qint64 MAX_IMPORT_PARAGRAPHS = 10000;
inline constexpr qint64 MAX_IMPORT_ALL_PARAGRAPHS = 2 * MAX_IMPORT_PARAGRAPHS;

// The most words, paragraphs that hold a word (table cells' included) and paragraphs of any kind
// a document may have; all three are needed.
struct Limit {
  qint64 Words = MAX_IMPORT_WORDS;
  qint64 Paragraphs = MAX_IMPORT_PARAGRAPHS;
  qint64 AllParagraphs = MAX_IMPORT_ALL_PARAGRAPHS;
};

// What a reader had counted when it refused a document: one count past its limit, or, for a PDF,
// the words of the pages read up to the one that passed it. PagesRead and PageCount are a PDF's
// (0 for a Word document); the paragraphs are 0 when a PDF stopped at its words before its
// paragraphs were rebuilt.
struct Reached {
  qint64 Words = 0;
  qint64 Paragraphs = 0;
  qint64 AllParagraphs = 0;
  int PagesRead = 0;
  int PageCount = 0;
};

// The refusal of FileName for its length: what was counted, the limit in the same words, that
// nothing was imported, and what to do.
QString refusal_text(const Reached& Counted, const Limit& Bound, const QString& FileName);

}  // namespace qz::import_size
