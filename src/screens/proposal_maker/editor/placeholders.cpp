// Unfilled placeholders painted red, and the red taken away again once the text stops being a
// placeholder. Only runs the editor coloured itself carry its mark, and only marked runs are ever
// cleared, so a colour the writer chose is left alone.
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/section_writing.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace qz {

using namespace editor;


bool ProposalEditor::is_fully_marked(int Start, int End) const {
  return section_writing::is_fully_marked(*document(), Start, End);
}

ProposalEditor::PlaceholderChanges ProposalEditor::placeholder_changes(QTextBlock Block, int End) const {
  return section_writing::placeholder_changes(*document(), Block, End);
}

void ProposalEditor::apply_placeholder_changes(QTextCursor& Cursor, const PlaceholderChanges& Changes) {
  section_writing::apply_placeholder_changes(Cursor, Changes);
}

void ProposalEditor::refresh_placeholder_highlights() {
  if (is_refreshing_placeholders_) return;
  const PlaceholderChanges Changes = placeholder_changes(document()->begin(), last_position());
  // Nothing to change: the document is not touched at all.
  if (Changes.ToHighlight.empty() && Changes.ToClear.empty()) return;

  // The flag outlives the edit block, so the text change that closing the block emits finds it
  // set.
  ScopedFlag Refreshing(is_refreshing_placeholders_);
  change_outside_history([&](QTextCursor& Cursor) { apply_placeholder_changes(Cursor, Changes); });
}

void ProposalEditor::colour_placeholders_written(QTextCursor& Cursor, int Start, int End) {
  section_writing::colour_placeholders_written(*document(), Cursor, Start, End);
}

int ProposalEditor::placeholder_count() const {
  int Count = 0;
  for (auto It = PLACEHOLDER_PATTERN().globalMatch(document()->toPlainText()); It.hasNext(); It.next()) ++Count;
  return Count;
}

}  // namespace qz
