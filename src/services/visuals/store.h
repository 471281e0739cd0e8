#pragma once

#include "errors.h"

#include <QString>

#include <optional>
#include <utility>

class QImage;

namespace qz {

struct ThemeDefinition;
struct VisualSpec;

// A visual id that is not of the form the store makes (12 lowercase hexadecimal digits): it
// would otherwise become part of a file name unchecked.
QZ_DECLARE_ERROR(VisualIdError, Error);

// What may be read of the pictures' store: its folder, the paths in it and each visual's record.
// It draws nothing: the open proposal hands its store out so and stays the one that draws into
// it. A VisualStore is one, and draws too.
class VisualReads {
 public:
  // Without a folder, "proposal_visuals" under the data folder, fixed at the first operation.
  explicit VisualReads(std::optional<QString> Directory = std::nullopt);

  // The folder, created with its parents on every call (a folder deleted meanwhile comes back).
  // Throws OsError.
  QString directory() const;
  // The folder as fixed so far, without touching the disk: none before the first operation of a
  // store made without one.
  const std::optional<QString>& fixed_directory() const { return directory_; }
  // "qzv-<id>-<revision>.png" and "qzv-<id>.json" in the folder. Throw VisualIdError for an id of
  // another form, OsError when the folder cannot be made.
  QString image_path(const QString& VisualId, int Revision) const;
  QString sidecar_path(const QString& VisualId) const;

  // The record in the visual's sidecar; nothing when the sidecar is missing, unreadable or not
  // JSON, or the id is not of the store's form. Throws VisualDataError when its "Spec" cannot be
  // converted.
  std::optional<VisualSpec> load(const QString& VisualId) const;

 private:
  static QString default_directory();

  mutable std::optional<QString> directory_;
};

// The pictures of every proposal: one PNG per drawing of a visual, named by its id and a
// revision that grows with each drawing (the rich-text document caches images by name), beside
// one JSON sidecar per visual holding the record it was drawn from. The sidecar is the source of
// truth; no file is ever deleted. A store holds nothing in memory but its folder.
class VisualStore : public VisualReads {
 public:
  // Without a folder, "proposal_visuals" under the data folder, fixed at the first operation.
  explicit VisualStore(std::optional<QString> Directory = std::nullopt);

  // Draws Spec in Theme into the visual's next revision PNG and rewrites its sidecar; an empty
  // id mints a new one. Gives (id, picture path). Throws OsError when a file cannot be written,
  // VisualIdError for an id of another form and the drawing's own errors. Drawn, when given,
  // receives the picture as drawn, the one the PNG holds.
  std::pair<QString, QString> render(const VisualSpec& Spec, const ThemeDefinition& Theme,
                                     const QString& VisualId = {}, QImage* Drawn = nullptr) const;

 private:
  int next_revision(const QString& VisualId) const;
};

}  // namespace qz
