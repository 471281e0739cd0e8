#pragma once

#include "models/proposal_template.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextBlock>

#include <functional>
#include <optional>
#include <vector>

class QTextCursor;
class QTextDocument;

// Which heading of an open proposal is a given template section, by the Sections checklist's
// identity rule, and the heading texts a template application compares, renumbers and lists.
// Only reads, except replace_block_text, which runs inside the caller's edit block.
namespace qz::template_apply {

// A leading section number ("1.", "3.1", "A1", "C.") and the white space after it removed, then
// the rest trimmed. Roman numerals, three-digit numbers and letters after D stay.
QString strip_heading_number(const QString& Text);

// The first heading that is section Index (from 1) of Template, by its numbered or its bare name.
std::optional<QTextBlock> locate_section(const QTextDocument& Document, const ProposalTemplate& Template, int Index);
// For every template section index (from 1): whether the document already has that section.
QMap<int, bool> plan(const QTextDocument& Document, const ProposalTemplate& Template);

// The template's sections present in the document that are not standard sections, as their
// headings now read (without the application's number; whole with funder numbering), once each.
QStringList template_custom_names(const QTextDocument& Document, const ProposalTemplate& Template);
// Existing, then each name of Added that is not the same section as a name already kept.
QStringList merge_custom_names(const QStringList& Existing, const QStringList& Added);

// The inside of the module, shared with its tests.
namespace detail {

// Where the sections begin: after the cover and every Contents page before the first section.
int body_start(const QTextDocument& Document);
// The headings (any level) from the body start on whose text is not blank and that do not name
// a Contents page, in document order.
std::vector<QTextBlock> heading_blocks(const QTextDocument& Document);
// The block is one of those headings, wherever it stands.
bool is_heading_block(const QTextBlock& Block);
// The block's whole text becomes NewText in the format of its first characters; its block format
// stays. Opens no edit block.
void replace_block_text(const QTextBlock& Block, const QString& NewText);
// The trimmed texts of the level-1 candidate headings, in document order.
QStringList top_level_headings(const QTextDocument& Document);

}  // namespace detail

}  // namespace qz::template_apply
