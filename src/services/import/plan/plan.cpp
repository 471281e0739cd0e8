/*
 * Keeps an import plan as a list of items with markers, counts and looks them up, and turns the
 * plan into JSON text and back. Reading runs from load_plan through ImportPlan::from_json to
 * PlanItem::from_json for each entry; malformed entries throw on the way, and load_plan logs the
 * exception and returns no plan. Top-level members without a field of their own are carried in
 * Extra and written out again, whereas unknown members of an item are dropped. The marker table
 * fixes the order that the counts and the summary line share.
 */
#include "services/import/plan/plan.h"

#include "core/crash_logger.h"

#include <algorithm>
#include <stdexcept>

#include "services/import/plan/outline.h"

namespace qz::import_plan {

// counts() opens with these markers in this order and summary_text pairs the two lists by index,
// so a marker added here shows up in both.
const std::vector<std::pair<QString, QString>>& MARKER_ICONS() {
  static const std::vector<std::pair<QString, QString>> Icons{
      {QString::fromLatin1(MARKER_FILLED), QStringLiteral("\u2705")},
      {QString::fromLatin1(MARKER_PARTIAL), QStringLiteral("\u25D0")},
      {QString::fromLatin1(MARKER_REVIEW), QStringLiteral("\u26A0")},
      {QString::fromLatin1(MARKER_EMPTY), QStringLiteral("\u26AA")},
  };
  return Icons;
}

}  // namespace qz::import_plan

namespace qz {

using json_text::Json;
namespace read = import_outline::read;

namespace {

Json texts_json(const QStringList& Items) {
  Json List = Json::array();
  for (const QString& Item : Items) List.push_back(Item.toStdString());
  return List;
}

// JSON null stands for "no value", which keeps it apart from an empty string; the overload below
// reads it back the same way.
Json optional_text(const std::optional<QString>& Value) {
  return Value ? Json(Value->toStdString()) : Json(nullptr);
}

std::optional<QString> optional_text(const Json& Value) {
  if (Value.is_null()) return std::nullopt;
  return read::text(Value);
}

// A null pointer means the key is absent; a key stored as null still gives a pointer, to a null
// value. The pointer leads into Data and is good only as long as Data is.
const Json* member(const Json& Data, const char* Key) {
  const auto Found = Data.find(Key);
  return Found == Data.end() ? nullptr : &*Found;
}

qz::Match match_from_json(const Json& Data) {
  qz::Match M{QString::fromLatin1(import_matcher::UNMATCHED), std::nullopt, 0.0, QString(), std::nullopt};
  // Tested before the object check, so a value that reads as false gives the unmatched default
  // instead of an exception.
  if (!read::flag(Data)) return M;
  if (!Data.is_object()) throw std::invalid_argument("a plan item's \"match\" is not an object");
  if (const Json* V = member(Data, "status")) M.Status = read::text(*V);
  if (const Json* V = member(Data, "key")) M.Key = optional_text(*V);
  if (const Json* V = member(Data, "confidence")) M.Confidence = read::real(*V);
  if (const Json* V = member(Data, "rule")) M.Rule = read::text(*V);
  if (const Json* V = member(Data, "suggestion")) M.Suggestion = optional_text(*V);
  return M;
}

}  // namespace

// A marker that is not in the table gives an empty string.
QString PlanItem::Icon() const {
  for (const auto& [Value, Glyph] : import_plan::MARKER_ICONS())
    if (Value == Marker) return Glyph;
  return {};
}

void PlanItem::set_marker(const QString& NewMarker, const QString& NewReason) {
  Marker = NewMarker;
  // An empty reason leaves the old one standing, so this method cannot clear it.
  if (!NewReason.isEmpty()) Reason = NewReason;
}

Json PlanItem::to_json() const {
  Json Data = Json::object();
  Data["source_id"] = SourceId.toStdString();
  Data["heading"] = Heading.toStdString();
  Data["level"] = Level;
  Data["match"] = Match.to_json();
  Data["org_key"] = optional_text(OrgKey);
  Data["action"] = Action.toStdString();
  Data["marker"] = Marker.toStdString();
  Data["trust"] = Trust.toStdString();
  // Sorted by code point: UTF-8 byte order is code-point order.
  std::vector<std::string> Names;
  // Only the names of the facts are stored. After a round trip the texts are empty, as from_json
  // fills in an empty string for each.
  for (const auto& [Name, Text] : FactsUsed) Names.push_back(Name.toStdString());
  std::sort(Names.begin(), Names.end());
  Data["facts_used"] = Names;
  Data["missing"] = texts_json(Missing);
  Data["reason"] = Reason.toStdString();
  Data["is_checked"] = IsChecked;
  Data["is_duplicate"] = IsDuplicate;
  Data["is_added"] = IsAdded;
  Data["has_table_shell"] = HasTableShell;
  Data["notes"] = texts_json(Notes);
  return Data;
}

PlanItem PlanItem::from_json(const Json& Data) {
  if (!Data.is_object()) throw std::invalid_argument("a stored plan item is not an object: " + Data.dump());
  const Json* Id = member(Data, "source_id");
  // The id is the one required member, since ImportPlan::item finds items by it. Any other member
  // that is absent leaves the field at its default.
  if (!Id) throw std::invalid_argument("a stored plan item has no \"source_id\"");
  PlanItem Item;
  Item.SourceId = read::text(*Id);
  if (const Json* V = member(Data, "heading")) Item.Heading = read::text(*V);
  if (const Json* V = member(Data, "level")) Item.Level = read::integer(*V);
  if (const Json* V = member(Data, "match")) Item.Match = match_from_json(*V);
  if (const Json* V = member(Data, "org_key")) Item.OrgKey = optional_text(*V);
  if (const Json* V = member(Data, "action")) Item.Action = read::text(*V);
  if (const Json* V = member(Data, "marker")) Item.Marker = read::text(*V);
  if (const Json* V = member(Data, "trust")) Item.Trust = read::text(*V);
  if (const Json* V = member(Data, "facts_used"))
    for (const QString& Name : read::texts(*V)) Item.FactsUsed.emplace_back(Name, QString());
  if (const Json* V = member(Data, "missing")) Item.Missing = read::texts(*V);
  if (const Json* V = member(Data, "reason")) Item.Reason = read::text(*V);
  if (const Json* V = member(Data, "is_checked")) Item.IsChecked = read::flag(*V);
  if (const Json* V = member(Data, "is_duplicate")) Item.IsDuplicate = read::flag(*V);
  if (const Json* V = member(Data, "is_added")) Item.IsAdded = read::flag(*V);
  if (const Json* V = member(Data, "has_table_shell")) Item.HasTableShell = read::flag(*V);
  if (const Json* V = member(Data, "notes")) Item.Notes = read::texts(*V);
  return Item;
}

// A linear search that returns the first item with the id. The pointer leads into Items, so it
// should not be kept while items are added or removed.
PlanItem* ImportPlan::item(const QString& SourceId) {
  for (PlanItem& I : Items)
    if (I.SourceId == SourceId) return &I;
  return nullptr;
}

// The cast only reuses the search above, which changes nothing; the result is const again.
const PlanItem* ImportPlan::item(const QString& SourceId) const { return const_cast<ImportPlan*>(this)->item(SourceId); }

// Without an action every item is returned, in plan order. The pointers lead into Items, as with
// item().
std::vector<PlanItem*> ImportPlan::items(const std::optional<QString>& Action) {
  std::vector<PlanItem*> List;
  for (PlanItem& I : Items)
    if (!Action || I.Action == *Action) List.push_back(&I);
  return List;
}

std::vector<std::pair<QString, int>> ImportPlan::counts() const {
  std::vector<std::pair<QString, int>> Counts;
  // Known markers start at zero, so they are listed even when no item has them. Markers outside
  // the table are appended behind them when first met.
  for (const auto& [Marker, Icon] : import_plan::MARKER_ICONS()) Counts.emplace_back(Marker, 0);
  for (const PlanItem& I : Items) {
    auto Found = std::find_if(Counts.begin(), Counts.end(), [&I](const auto& P) { return P.first == I.Marker; });
    if (Found == Counts.end())
      Counts.emplace_back(I.Marker, 1);
    else
      ++Found->second;
  }
  return Counts;
}

QString ImportPlan::summary_text() const {
  const auto Counts = counts();
  QString Text = QString::number(Items.size()) + QStringLiteral(" sections");
  // Only the table's markers are shown, so the figures can add up to less than the total: five
  // items with three filled, one for review and one unknown marker give "5 sections · 3 ✅ · 0 ◐ ·
  // 1 ⚠ · 0 ⚪".
  for (size_t I = 0; I < import_plan::MARKER_ICONS().size(); ++I)
    Text += QStringLiteral(" \u00B7 ") + QString::number(Counts[I].second) + QLatin1Char(' ') +
            import_plan::MARKER_ICONS()[I].second;
  return Text;
}

const Json* ImportPlan::extra(const QString& Key) const {
  for (const auto& [Name, Value] : Extra)
    if (Name == Key) return &Value;
  return nullptr;
}

// An existing key keeps its place and only its value is replaced, so the order in the written JSON
// stays the same; a new key goes to the end.
void ImportPlan::set_extra(const QString& Key, Json Value) {
  for (auto& [Name, Stored] : Extra) {
    if (Name != Key) continue;
    Stored = std::move(Value);
    return;
  }
  Extra.emplace_back(Key, std::move(Value));
}

QStringList ImportPlan::extra_texts(const QString& Key) const {
  QStringList Texts;
  const Json* Value = extra(Key);
  // A missing key and a value that is not an array both give an empty list; entries that are not
  // strings are passed over.
  if (Value == nullptr || !Value->is_array()) return Texts;
  for (const Json& Entry : *Value)
    if (Entry.is_string()) Texts << QString::fromStdString(Entry.get<std::string>());
  return Texts;
}

QString ImportPlan::to_json() const {
  Json ItemList = Json::array();
  for (const PlanItem& I : Items) ItemList.push_back(I.to_json());
  // Members below holds pointers to these values, so this list has to live until dumps_object has
  // run.
  const std::vector<std::pair<std::string, Json>> Own{
      {"schema", import_plan::SCHEMA},
      {"file", File.toStdString()},
      {"kind", Kind.toStdString()},
      {"items", ItemList},
      {"notes", texts_json(Notes)},
  };
  // The extras can be large (the source's whole outline): they are written where they stand,
  // not copied into one object first. A key met again keeps its first place and takes the later
  // value, as an object's member does.
  std::vector<std::pair<std::string, const Json*>> Members;
  const auto Put = [&Members](std::string Name, const Json* Value) {
    for (auto& [Known, Held] : Members)
      if (Known == Name) {
        Held = Value;
        return;
      }
    Members.emplace_back(std::move(Name), Value);
  };
  // Extras go first so that the plan's own fields win: an extra named "items" would keep its early
  // place but be written with the real item list.
  for (const auto& [Key, Value] : Extra) Put(Key.toStdString(), &Value);
  for (const auto& [Key, Value] : Own) Put(Key, &Value);
  return QString::fromStdString(json_text::dumps_object(Members, json_text::Layout::compact().with_ensure_ascii(false)));
}

std::optional<ImportPlan> ImportPlan::from_json(const QString& Text) {
  // Empty text, text that does not parse, a value other than an object and a missing "items" all
  // give no plan without an exception. Damage further inside, such as an item without an id,
  // throws.
  if (Text.isEmpty()) return std::nullopt;
  const std::optional<Json> Parsed = json_text::loads(Text);
  if (!Parsed || !Parsed->is_object()) return std::nullopt;
  const Json* ItemList = member(*Parsed, "items");
  if (!ItemList) return std::nullopt;
  ImportPlan Plan;
  for (const auto& [Key, Value] : Parsed->items()) {
    // These five belong to the plan itself and must not land in Extra as well. The stored schema
    // value is not kept; to_json writes the current one.
    if (Key == "schema" || Key == "file" || Key == "kind" || Key == "items" || Key == "notes") continue;
    Plan.Extra.emplace_back(QString::fromStdString(Key), Value);
  }
  if (const Json* V = member(*Parsed, "file")) Plan.File = read::text(*V);
  if (const Json* V = member(*Parsed, "kind")) Plan.Kind = read::text(*V);
  if (const Json* V = member(*Parsed, "notes")) Plan.Notes = read::texts(*V);
  // One bad item throws out of the loop, so a plan is read in full or not at all.
  for (const Json& Entry : read::array(*ItemList)) Plan.Items.push_back(PlanItem::from_json(Entry));
  return Plan;
}

// The entry point for callers that do not want exceptions. No plan can mean empty or unusable text
// as well as a read error, but only the error is logged.
std::optional<ImportPlan> load_plan(const QString& Text) {
  try {
    return ImportPlan::from_json(Text);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("import plan read"), Error);
    return std::nullopt;
  }
}

}  // namespace qz
