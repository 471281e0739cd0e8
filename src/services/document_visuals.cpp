#include "services/document_visuals.h"

namespace qz::document_visuals {

std::optional<VisualHit> visual_at(const QTextDocument& /*Document*/, int /*Position*/) { return std::nullopt; }

}  // namespace qz::document_visuals
