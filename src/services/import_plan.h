#pragma once

#include <QString>
#include <optional>
#include <vector>
#include <utility>

// The plan of an imported proposal: which of its sections were filled, partly filled, left
// empty or need a cross-check, and which the writer has marked as checked.
namespace qz::import_plan {
inline constexpr const char* MARKER_FILLED = "FILLED";
inline constexpr const char* MARKER_PARTIAL = "PARTIAL";
inline constexpr const char* MARKER_REVIEW = "REVIEW";
inline constexpr const char* MARKER_EMPTY = "EMPTY";
}  // namespace qz::import_plan

namespace qz {

// One planned section.
struct PlanItem {
  QString SourceId;
  QString Marker;
  bool IsChecked = false;
  bool operator==(const PlanItem&) const = default;
};

struct ImportPlan {
  std::vector<PlanItem> Items;
  // Further entries of the stored plan by key, in stored order ("outline" among them).
  std::vector<std::pair<QString, QString>> Extra;
  // The plan held in Text; none when Text is empty, is not JSON, or holds no "items" list.
  static std::optional<ImportPlan> from_json(const QString& Text);
};

}  // namespace qz
