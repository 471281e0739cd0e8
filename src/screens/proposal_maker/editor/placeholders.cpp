// Unfilled placeholders painted red, and the red taken away again once the text stops being a
// placeholder. Only runs the editor coloured itself carry its mark, and only marked runs are ever
// cleared, so a colour the writer chose is left alone.
#include "screens/proposal_maker/editor/editor.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace qz {

using namespace editor;

namespace {

// The placeholder colour with the mark: merged into a placeholder's characters, so everything
// else they carry (font, size, bold, links) stays.
QTextCharFormat placeholder_format() {
  QTextCharFormat Format;
  Format.setForeground(QColor(PLACEHOLDER_COLOR()));
  Format.setProperty(PLACEHOLDER_FORMAT_PROPERTY, true);
  return Format;
}

// SourceFormat without the mark and without a foreground, so the text takes the default colour
// again. A merge can only add properties, so the format is rebuilt and set whole.
QTextCharFormat without_placeholder_mark(QTextCharFormat SourceFormat) {
  SourceFormat.clearProperty(PLACEHOLDER_FORMAT_PROPERTY);
  SourceFormat.clearForeground();
  return SourceFormat;
}

}  // namespace

bool ProposalEditor::is_fully_marked(int Start, int End) const {
  QTextCursor Cursor(document());
  // The cursor's format at P is that of the character just before P.
  for (int Position = Start + 1; Position <= End; ++Position) {
    Cursor.setPosition(Position);
    if (!Cursor.charFormat().hasProperty(PLACEHOLDER_FORMAT_PROPERTY)) return false;
  }
  return true;
}

ProposalEditor::PlaceholderChanges ProposalEditor::placeholder_changes(QTextBlock Block, int End) const {
  PlaceholderChanges Changes;
  for (; Block.isValid() && Block.position() <= End; Block = Block.next()) {
    const int BlockStart = Block.position();
    std::vector<PlaceholderSpan> Wanted;
    for (auto It = PLACEHOLDER_PATTERN().globalMatch(Block.text()); It.hasNext();) {
      const QRegularExpressionMatch Match = It.next();
      Wanted.push_back({BlockStart + int(Match.capturedStart()), BlockStart + int(Match.capturedEnd())});
    }
    for (const PlaceholderSpan& Placeholder : Wanted) {
      if (!is_fully_marked(Placeholder.Start, Placeholder.End)) Changes.ToHighlight.push_back(Placeholder);
    }
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().hasProperty(PLACEHOLDER_FORMAT_PROPERTY)) continue;
      const PlaceholderSpan Run{Fragment.position(), Fragment.position() + Fragment.length()};
      const bool IsInside = std::any_of(Wanted.begin(), Wanted.end(), [&](const PlaceholderSpan& Placeholder) {
        return Placeholder.Start <= Run.Start && Run.End <= Placeholder.End;
      });
      if (!IsInside) Changes.ToClear.push_back(Run);
    }
  }
  return Changes;
}

void ProposalEditor::apply_placeholder_changes(QTextCursor& Cursor, const PlaceholderChanges& Changes) {
  // Formats change, never text, so every collected position stays valid; clears go first.
  for (const PlaceholderSpan& Run : Changes.ToClear) {
    Cursor.setPosition(Run.Start);
    Cursor.setPosition(Run.End, QTextCursor::KeepAnchor);
    Cursor.setCharFormat(without_placeholder_mark(Cursor.charFormat()));
  }
  for (const PlaceholderSpan& Placeholder : Changes.ToHighlight) {
    Cursor.setPosition(Placeholder.Start);
    Cursor.setPosition(Placeholder.End, QTextCursor::KeepAnchor);
    Cursor.mergeCharFormat(placeholder_format());
  }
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
  // Written text is coloured in the edit that wrote it: the editor lays it out and paints it
  // once, in its final colours, and the refresh after the pause finds nothing left to change.
  apply_placeholder_changes(Cursor, placeholder_changes(document()->findBlock(clamp_position(Start)), End));
}

int ProposalEditor::placeholder_count() const {
  int Count = 0;
  for (auto It = PLACEHOLDER_PATTERN().globalMatch(document()->toPlainText()); It.hasNext(); It.next()) ++Count;
  return Count;
}

}  // namespace qz
