#pragma once

#include <QString>

#include <optional>

class QTextDocument;

// Charts, infographics and pictures drawn from data records. So far only the question the
// editor asks on a double-click; no picture names a stored visual yet.
namespace qz::document_visuals {

struct VisualHit {
  int Position = 0;  // of the picture's character
  QString VisualId;
  int Revision = 0;
  bool operator==(const VisualHit&) const = default;
};

// The visual whose picture sits at Position or just before it. Finds nothing until pictures can
// name stored visuals.
std::optional<VisualHit> visual_at(const QTextDocument& Document, int Position);

}  // namespace qz::document_visuals
