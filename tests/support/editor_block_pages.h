#pragma once

// Where the editor shows each block of the root frame starting, and its page count: two layouts
// of one text are compared by it.

#include "screens/proposal_maker/editor/editor.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <vector>

namespace qz::test {

inline std::vector<int> pages_of_blocks(ProposalEditor& Editor) {
  std::vector<int> Pages;
  for (QTextBlock Block = Editor.document()->begin(); Block.isValid(); Block = Block.next())
    if (QTextCursor(Block).currentFrame() == Editor.document()->rootFrame()) Pages.push_back(Editor.page_of_block(Block));
  Pages.push_back(Editor.page_count());
  return Pages;
}

}  // namespace qz::test
