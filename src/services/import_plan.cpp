/*
 * Reads a stored plan leniently: a wrong overall shape gives no plan, while a wrong detail only
 * leaves a default value or drops one entry.
 */
#include "services/import_plan.h"

namespace qz {

// The pointer leads into Extra, so it is valid only while the plan lives and Extra is not changed.
const json_text::Json* ImportPlan::extra(const QString& Key) const {
  for (const auto& [Name, Value] : Extra)
    if (Name == Key) return &Value;
  return nullptr;
}

std::optional<ImportPlan> ImportPlan::from_json(const QString& Text) {
  if (Text.isEmpty()) return std::nullopt;
  const std::optional<json_text::Json> Parsed = json_text::loads(Text);
  if (!Parsed || !Parsed->is_object()) return std::nullopt;
  const auto Found = Parsed->find("items");
  if (Found == Parsed->end() || !Found->is_array()) return std::nullopt;
  ImportPlan Plan;
  for (const auto& [Key, Value] : Parsed->items()) {
    // "schema", "file" and "notes" are skipped without being stored elsewhere, so the plan does
    // not carry them.
    if (Key == "schema" || Key == "file" || Key == "kind" || Key == "items" || Key == "notes") continue;
    Plan.Extra.emplace_back(QString::fromStdString(Key), Value);
  }
  if (const auto Kind = Parsed->find("kind"); Kind != Parsed->end() && Kind->is_string())
    Plan.Kind = QString::fromStdString(Kind->get<std::string>());
  for (const json_text::Json& Entry : *Found) {
    // Items can be shorter than the stored list: with null as the second of three entries, the
    // third lands at index 1.
    if (!Entry.is_object()) continue;
    PlanItem Item;
    if (const auto Id = Entry.find("source_id"); Id != Entry.end() && Id->is_string())
      Item.SourceId = QString::fromStdString(Id->get<std::string>());
    if (const auto Heading = Entry.find("heading"); Heading != Entry.end() && Heading->is_string())
      Item.Heading = QString::fromStdString(Heading->get<std::string>());
    if (const auto Marker = Entry.find("marker"); Marker != Entry.end() && Marker->is_string())
      Item.Marker = QString::fromStdString(Marker->get<std::string>());
    // Only a JSON boolean counts; the number 1 leaves the item unchecked.
    if (const auto Checked = Entry.find("is_checked"); Checked != Entry.end() && Checked->is_boolean())
      Item.IsChecked = Checked->get<bool>();
    Plan.Items.push_back(std::move(Item));
  }
  return Plan;
}

}  // namespace qz
