#pragma once

#include <QTextCursor>

namespace qz {

// Holds one edit block open on a cursor for its scope, so that every change made to the
// document meanwhile, through any cursor, is one undo step; the block closes on every path, also
// when a step throws. Qt joins a nested block into the outermost one.
class EditBlockGuard {
 public:
  explicit EditBlockGuard(QTextCursor& Cursor) : cursor_(Cursor) { cursor_.beginEditBlock(); }
  ~EditBlockGuard() { cursor_.endEditBlock(); }
  EditBlockGuard(const EditBlockGuard&) = delete;
  EditBlockGuard& operator=(const EditBlockGuard&) = delete;

 private:
  QTextCursor& cursor_;
};

}  // namespace qz
