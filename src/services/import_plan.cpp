#include "services/import_plan.h"

#include <nlohmann/json.hpp>

namespace qz {

std::optional<ImportPlan> ImportPlan::from_json(const QString& Text) {
  if (Text.isEmpty()) return std::nullopt;
  const nlohmann::json Parsed = nlohmann::json::parse(Text.toStdString(), nullptr, false);
  if (Parsed.is_discarded() || !Parsed.is_object()) return std::nullopt;
  const auto Found = Parsed.find("items");
  if (Found == Parsed.end() || !Found->is_array()) return std::nullopt;
  ImportPlan Plan;
  for (const nlohmann::json& Entry : *Found) {
    if (!Entry.is_object()) continue;
    PlanItem Item;
    if (const auto Id = Entry.find("source_id"); Id != Entry.end() && Id->is_string())
      Item.SourceId = QString::fromStdString(Id->get<std::string>());
    if (const auto Marker = Entry.find("marker"); Marker != Entry.end() && Marker->is_string())
      Item.Marker = QString::fromStdString(Marker->get<std::string>());
    if (const auto Checked = Entry.find("is_checked"); Checked != Entry.end() && Checked->is_boolean())
      Item.IsChecked = Checked->get<bool>();
    Plan.Items.push_back(std::move(Item));
  }
  return Plan;
}

}  // namespace qz
