#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "utils/json_text.h"

// The plan of an imported proposal: which of its sections were filled, partly filled, left
// empty or need a cross-check, which the writer has marked as checked, and the further entries
// the import stored beside them (the kept source copy, a donor form's fields).
namespace qz::import_plan {
inline constexpr const char* MARKER_FILLED = "FILLED";
inline constexpr const char* MARKER_PARTIAL = "PARTIAL";
inline constexpr const char* MARKER_REVIEW = "REVIEW";
inline constexpr const char* MARKER_EMPTY = "EMPTY";
// The import kind of a donor's template.
inline constexpr const char* KIND_TEMPLATE = "template";
}  // namespace qz::import_plan

namespace qz {

// One planned section: one heading of the source.
struct PlanItem {
  QString SourceId;
  QString Marker;
  bool IsChecked = false;
  // The heading text as found in the source; may be empty.
  QString Heading;
  bool operator==(const PlanItem&) const = default;
};

struct ImportPlan {
  // "proposal", "template" (a donor's template) or "outline".
  QString Kind = QStringLiteral("proposal");
  std::vector<PlanItem> Items;
  // Every top-level entry of the stored plan other than "schema", "file", "kind", "items" and
  // "notes", with its value, in stored order.
  std::vector<std::pair<QString, json_text::Json>> Extra;

  // The value stored under Key in Extra, or null when there is none.
  const json_text::Json* extra(const QString& Key) const;

  // The plan held in Text; none when Text is empty, is not JSON, or holds no "items" list.
  static std::optional<ImportPlan> from_json(const QString& Text);
};

}  // namespace qz
