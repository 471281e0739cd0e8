#pragma once

#include "models/proposal_template.h"

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

class QTextDocument;

// Every top-level section of a proposal kept once, and the top-level sections arranged in a
// template's order. Nothing written is lost: a repeated section's written text or pictures move
// to the end of its first copy; a copy holding only what a template put there, or only an import's
// empty writing places, is dropped. A move carries a whole section (heading, body, sub-sections,
// tables, pictures, anchors) and changes no word. Nothing here opens an edit block: the caller's makes the change one undo step.
namespace qz::template_apply {

// A cursor in a new empty block with default formats at a position (the editor's).
using FreshBlock = std::function<QTextCursor(int Position)>;

// The inside of the template application, shared with its tests.
namespace detail {

// The candidate headings of level 1, in document order.
std::vector<QTextBlock> top_level_blocks(const QTextDocument& Document);
// The heading's body holds the template guide line and no written text.
bool is_untouched_template_section(const QTextDocument& Document, const QTextBlock& Heading);
// How much of the document one merge read: the work grows with the document, never with the
// number of repeats times the number of headings.
struct MergeWork {
  // Blocks looked at, each step of every walk through the document counted.
  std::size_t BlocksRead = 0;
  // Section keys looked up among the headings before.
  std::size_t KeysLookedUp = 0;
};
// Merges every repeated top-level section into its first copy; one name per merge. Work, when
// given, is added to.
QStringList merge_duplicate_sections(QTextDocument& Document, const FreshBlock& Fresh, MergeWork* Work = nullptr);
// The first template index (from 1) whose section HeadingText is, or nothing.
std::optional<int> template_index_of(const ProposalTemplate& Template, const QString& HeadingText);
// (position, sort key, name without number) of each top-level section; a section of the
// writer's own takes the key of the template section above it (0 when none).
std::vector<std::tuple<int, int, QString>> section_order(const QTextDocument& Document,
                                                         const ProposalTemplate& Template);
// Re-lays the top-level sections in template order (stable); the names whose place changed.
QStringList reorder_sections(QTextDocument& Document, const ProposalTemplate& Template);


}  // namespace detail

}  // namespace qz::template_apply
