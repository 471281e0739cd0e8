#pragma once

#include <QString>
#include <QTextBlock>

#include <utility>
#include <vector>

class QTextDocument;

// The template proposal builder. Only the reading of a template's Contents rows is here so far;
// the body typography uses it to find where a template's Contents table ends.
namespace qz::template_document {

// Prefix of the anchor name that marks a row of a template's Contents table ("qz-contents-<n>").
inline constexpr const char* CONTENTS_ANCHOR_PREFIX = "qz-contents-";

// One Contents row: the block that carries the row's anchor and its text, with zero-width spaces
// removed and white space trimmed.
using ContentsRow = std::pair<QTextBlock, QString>;

// Every block of Document that carries an anchor beginning with CONTENTS_ANCHOR_PREFIX, in
// document order; a block gives at most one row. Only the prefix is tested, so rows are found
// whatever their numbers and wherever their tables stand. Reads only. This is the builder's own
// helper; other modules call it only to locate an existing template Contents table.
std::vector<ContentsRow> contents_rows(const QTextDocument& Document);

}  // namespace qz::template_document
