#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QTextBlock;
class QTextDocument;

namespace qz {

// One Contents page of a proposal document: the half-open position range [Start, End).
struct ContentsPage {
  // Where the page begins: its Contents heading, or (for anchored rows without a heading) the
  // first anchored row, one before its table when the row sits in a table.
  int Start = 0;
  // Where the next page begins.
  int End = 0;
  // contents_page::CONTENTS_KIND_TEMPLATE, CONTENTS_KIND_IMPORT or CONTENTS_KIND_INSERTED.
  QString Kind;
  // The Contents heading's position; -1 when the page has none.
  int HeadingPosition = -1;

  bool operator==(const ContentsPage&) const = default;
};

}  // namespace qz

// The single answer to whether a proposal has a Contents page and where it lies. Three producers
// write one: a catalogue template (rows anchored "qz-contents-<n>"), an import (rows anchored
// "qz-toc-<id>") and the writer (a Contents heading over plain lines). Pure reads of block
// structure, formats and fragments; nothing is laid out.
namespace qz::contents_page {

// The headings that name a table of contents, in their normalised form (lower case, no
// surrounding spaces, colons, full stops or hyphens): "contents", "toc", "list of contents",
// "table of contents", "index", "content".
const QStringList& CONTENTS_HEADINGS();

inline constexpr const char* CONTENTS_KIND_TEMPLATE = "template";
inline constexpr const char* CONTENTS_KIND_IMPORT = "import";
inline constexpr const char* CONTENTS_KIND_INSERTED = "inserted";
// Which kind stays when only one page may stay; earlier is better.
inline constexpr const char* CONTENTS_KIND_PRIORITY[] = {CONTENTS_KIND_TEMPLATE, CONTENTS_KIND_IMPORT,
                                                         CONTENTS_KIND_INSERTED};
inline constexpr const char* TEMPLATE_ANCHOR_PREFIX = "qz-contents-";
inline constexpr const char* IMPORT_ANCHOR_PREFIX = "qz-toc-";

// True when Text names a Contents page: with zero-width spaces removed, one leading section
// number ("2.", "1.3", "B1") removed, trimmed, lower-cased and stripped of spaces, colons, full
// stops and hyphens at both ends, it is one of CONTENTS_HEADINGS. "Table of Contents", "TOC:"
// and "2. Index" are; "1.Contents" and "Contents of the project" are not.
bool is_contents_heading_text(const QString& Text);

// True when Block by itself belongs to a Contents page: a heading (any level) named like one, or a
// row carrying a template's or an import's Contents anchor. The blocks that start a page in
// find_contents_pages are those.
bool names_contents_page(const QTextBlock& Block);

// Every Contents page of Document, in document order. A page starts at a heading (any level)
// that is a Contents heading, or at an anchored Contents row with no such heading above it, and
// ends at the next real section heading or page break outside a table, or at the document end.
// Blocks inside a page already found never start another.
std::vector<ContentsPage> find_contents_pages(const QTextDocument& Document);

// True when find_contents_pages finds at least one page.
bool has_contents_page(const QTextDocument& Document);

// Deletes the page's text, Start and End clamped to the document's last position. Opens no edit
// block of its own.
void remove_contents_page(QTextDocument& Document, const ContentsPage& Page);

// Removes every Contents page but one, as one undo step: a template page beats an import page,
// which beats an inserted one, and of the best kind the earliest stays. Returns how many pages
// were removed; with fewer than two nothing is touched.
int keep_one_contents_page(QTextDocument& Document);

}  // namespace qz::contents_page
