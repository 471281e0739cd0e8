/*
 * Keeps one contentsChange connection, moved to whichever document is followed, and folds each
 * reported position into a running minimum.
 */
#include "services/document/first_change_watch.h"

#include "core/qt_connect.h"

#include <algorithm>

namespace qz {

FirstChangeWatch::~FirstChangeWatch() { QObject::disconnect(connection_); }

bool FirstChangeWatch::follow(const QTextDocument& Document) {
  if (document_ == &Document) return false;
  QObject::disconnect(connection_);
  document_ = &Document;
  // Stays 0 until mark_seen, as std::min can't raise it.
  first_change_ = 0;
  // A document without a layout reports no contentsChange at all.
  Document.documentLayout();
  connection_ = qz::connect(&Document, &QTextDocument::contentsChange, &context_,
                            [this](int From, int, int) { first_change_ = std::min(first_change_, std::max(From, 0)); });
  return true;
}

}  // namespace qz
