#pragma once

#include <QString>

class QTextDocument;

namespace qz {

// The folder that holds the data behind the document's charts and pictures.
class VisualStore {
 public:
  // Without a folder, the visuals folder under the data folder. Reads nothing.
  explicit VisualStore(const QString& Directory = {});
  const QString Directory;
};

}  // namespace qz

namespace qz::visual_store {
// How many pictures of Document are still drawn from a template's sample rows. No picture
// carries stored visual data yet, so the count is 0 until the visuals are built.
int count_sample_visuals(const QTextDocument& Document, const VisualStore* Store = nullptr);
}  // namespace qz::visual_store
