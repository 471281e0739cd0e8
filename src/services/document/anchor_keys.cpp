#include "services/document/anchor_keys.h"

#include "services/document/edit_block.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <vector>

namespace qz::anchor_keys {

int key_named_anchors(QTextDocument& Document) {
  struct Run {
    int Position = 0;
    int Length = 0;
    QTextCharFormat Format;
  };
  // Gathered first: each change of format may merge or split the runs being walked.
  std::vector<Run> Runs;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid()) continue;
      const QTextCharFormat Format = Fragment.charFormat();
      if (Format.hasProperty(QTextFormat::AnchorName) && !Format.hasProperty(KEY_PROPERTY))
        Runs.push_back({Fragment.position(), Fragment.length(), Format});
    }
  }
  if (Runs.empty()) return 0;
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  int Key = 0;
  for (Run& Each : Runs) {
    Each.Format.setProperty(KEY_PROPERTY, ++Key);
    Cursor.setPosition(Each.Position);
    Cursor.setPosition(Each.Position + Each.Length, QTextCursor::KeepAnchor);
    Cursor.setCharFormat(Each.Format);
  }
  return Key;
}

}  // namespace qz::anchor_keys
