#pragma once

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <utility>
#include <vector>

#include "services/document/import_anchors.h"

class QTextDocument;

// The Contents table a template proposal is built with and that Insert Page writes: its rows,
// found again by their anchors, and the pass that writes each row's page number.
namespace qz::template_document {

// The level-1 heading above every Contents table that the template code and Insert Page write.
inline constexpr const char* CONTENTS_HEADING = "Contents";
// Prefix of the anchor name that marks a row of a template's Contents table ("qz-contents-<n>").
inline constexpr const char* CONTENTS_ANCHOR_PREFIX = "qz-contents-";
// The whole text of a number cell that shows no number.
using import_document_builder::ZERO_WIDTH;

// A borderless two-column table, one row per heading in order: the heading text (escaped) in an
// anchor "qz-contents-<n>" (n from 0), and an empty right-aligned number cell. No white space
// between tags. Headings are written exactly as given: the numbers pass matches rows by that text.
QString contents_table_html(const QStringList& Headings);

// One Contents row: the block that carries the row's anchor and its text, with zero-width spaces
// removed and white space trimmed.
using ContentsRow = std::pair<QTextBlock, QString>;

// Every block of Document that carries an anchor beginning with CONTENTS_ANCHOR_PREFIX, in
// document order; a block gives at most one row. Only the prefix is tested, so rows are found
// whatever their numbers and wherever their tables stand. Reads only. This is the builder's own
// helper; other modules call it only to locate an existing template Contents table.
std::vector<ContentsRow> contents_rows(const QTextDocument& Document);

// Headings (any level, text not blank) from the block that contains After to the end, each under
// its stripped text and under "~" + its normalised section key; a key belongs to the first block
// that gives it.
std::vector<std::pair<QString, QTextBlock>> heading_blocks(const QTextDocument& Document, int After);

// True when Document holds at least one template Contents row.
bool has_contents_table(const QTextDocument& Document);

// Page of a heading block, counted from the first page after the cover.
using PageOfBlock = std::function<int(const QTextBlock&)>;

// A number cell that does not show its section's page: the cell's text selected, and the text
// it should hold (the page, or a zero-width space when the section is gone).
struct StaleNumber {
  QTextCursor Cell;
  QString Text;
};
// The number cells refresh_contents_numbers would write, in document order; reads only.
std::vector<StaleNumber> stale_contents_numbers(const QTextDocument& Document, const PageOfBlock& PageOf);

// Writes each Contents row's page: the page of its section's heading (found after the last row,
// by exact text, then by section key), never below 1, or an empty cell when the section is gone.
// Only cells whose shown text changes are touched, all in one edit block on Cursor (a new cursor
// on Document when none), closed on every path; with none to change no edit block is opened.
// Returns how many cells changed; 0 without rows.
// Never call it from a text-change or cursor-move slot.
int refresh_contents_numbers(QTextDocument& Document, const PageOfBlock& PageOf, QTextCursor* Cursor = nullptr);

}  // namespace qz::template_document
