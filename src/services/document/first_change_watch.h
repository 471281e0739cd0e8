#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTextDocument>

#include <climits>

namespace qz {

// Follows one document's contentsChange and keeps the earliest position any change touched (the
// writer's edits, an undo, a format change) since its owner last marked the document as seen.
// Lives on the document's thread; the document may be replaced or deleted at any time.
class FirstChangeWatch {
 public:
  // The first change when nothing changed since the document was marked as seen.
  static constexpr int NO_CHANGE = INT_MAX;

  FirstChangeWatch() = default;
  FirstChangeWatch(const FirstChangeWatch&) = delete;
  FirstChangeWatch& operator=(const FirstChangeWatch&) = delete;
  ~FirstChangeWatch();

  // Follows Document from now on. Returns true when it was not followed already; the first change
  // then is 0, the whole document.
  bool follow(const QTextDocument& Document);
  bool is_following(const QTextDocument& Document) const { return document_ == &Document; }

  // 0 for the whole document, NO_CHANGE when nothing changed since mark_seen.
  int first_change() const { return first_change_; }
  void mark_seen() { first_change_ = NO_CHANGE; }
  void mark_all_changed() { first_change_ = 0; }

 private:
  QPointer<const QTextDocument> document_;
  QMetaObject::Connection connection_;
  QObject context_;
  int first_change_ = 0;
};

}  // namespace qz
