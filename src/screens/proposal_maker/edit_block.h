#pragma once

#include <QTextCursor>

namespace qz {

// Keeps one edit block of a document open for the life of a scope, so that a change made in it
// is one undo step and a failure part-way still closes the block.
class ScopedEditBlock {
 public:
  explicit ScopedEditBlock(QTextCursor& Cursor) : Cursor_(Cursor) { Cursor_.beginEditBlock(); }
  ~ScopedEditBlock() { Cursor_.endEditBlock(); }
  ScopedEditBlock(const ScopedEditBlock&) = delete;
  ScopedEditBlock& operator=(const ScopedEditBlock&) = delete;

 private:
  QTextCursor& Cursor_;
};

}  // namespace qz
