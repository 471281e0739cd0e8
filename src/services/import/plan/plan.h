#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "services/import/plan/matcher.h"
#include "utils/json_text.h"

// The plan of an imported proposal: for every source heading, which section it was read as,
// whether the section is rendered from the organisation's data, written by the model, left empty
// or kept as the donor wrote it, how far the result can be trusted (the marker), why, and which
// facts went into it. Stored with the proposal as one line of JSON ("quillora.import.plan/1").
namespace qz::import_plan {
inline constexpr const char* SCHEMA = "quillora.import.plan/1";

inline constexpr const char* ACTION_FILL_TEMPLATE = "FILL_TEMPLATE";
inline constexpr const char* ACTION_FILL_AI = "FILL_AI";
inline constexpr const char* ACTION_EMPTY = "EMPTY";
inline constexpr const char* ACTION_KEEP = "KEEP";

inline constexpr const char* MARKER_FILLED = "FILLED";
inline constexpr const char* MARKER_PARTIAL = "PARTIAL";
inline constexpr const char* MARKER_REVIEW = "REVIEW";
inline constexpr const char* MARKER_EMPTY = "EMPTY";
// The icon of each marker, in this order: FILLED ✅, PARTIAL ◐, REVIEW ⚠, EMPTY ⚪.
const std::vector<std::pair<QString, QString>>& MARKER_ICONS();

// The import kind of a donor's template.
inline constexpr const char* KIND_TEMPLATE = "template";
}  // namespace qz::import_plan

namespace qz {

// One source heading's decision.
struct PlanItem {
  QString SourceId{};
  QString Heading{};
  int Level = 1;
  qz::Match Match{QString::fromLatin1(import_matcher::UNMATCHED), std::nullopt, 0.0, QString(), std::nullopt};
  std::optional<QString> OrgKey{};
  QString Action = QString::fromLatin1(import_plan::ACTION_EMPTY);
  QString Marker = QString::fromLatin1(import_plan::MARKER_EMPTY);
  QString Trust{};
  // Field name to fact text; the texts are not stored, so a read plan holds empty texts.
  std::vector<std::pair<QString, QString>> FactsUsed{};
  QStringList Missing{};
  QString Reason{};
  bool IsChecked = false;
  bool IsDuplicate = false;
  bool IsAdded = false;
  bool HasTableShell = false;
  QStringList Notes{};

  // The icon of the marker; empty for a marker outside the four.
  QString Icon() const;
  // Sets the marker whatever it was; the reason only when one is given.
  void set_marker(const QString& NewMarker, const QString& NewReason = {});
  json_text::Json to_json() const;
  // Throws std::invalid_argument for an item that cannot be read (no "source_id", a bad number
  // or list).
  static PlanItem from_json(const json_text::Json& Data);
  bool operator==(const PlanItem&) const = default;
};

struct ImportPlan {
  QString File{};
  // "proposal", "template" (a donor's template) or "outline".
  QString Kind = QStringLiteral("proposal");
  std::vector<PlanItem> Items{};
  QStringList Notes{};
  // Every top-level entry of the stored plan other than "schema", "file", "kind", "items" and
  // "notes", with its value, in stored order.
  std::vector<std::pair<QString, json_text::Json>> Extra{};

  // The first item of SourceId, or null.
  PlanItem* item(const QString& SourceId);
  const PlanItem* item(const QString& SourceId) const;
  // Every item, or those of Action; the plan's own items, in a new list.
  std::vector<PlanItem*> items(const std::optional<QString>& Action = std::nullopt);
  // Marker to count: the four markers first (each from 0), then any other marker met.
  std::vector<std::pair<QString, int>> counts() const;
  // "12 sections · 5 ✅ · 2 ◐ · 4 ⚠ · 1 ⚪".
  QString summary_text() const;

  // The value stored under Key in Extra, or null when there is none.
  const json_text::Json* extra(const QString& Key) const;
  // Stores Value under Key: in the key's place when Extra holds it, else at the end.
  void set_extra(const QString& Key, json_text::Json Value);
  // The texts of the list stored under Key, other entries skipped; empty when it is no list.
  QStringList extra_texts(const QString& Key) const;

  // The stored plan on one line: Extra's entries, then "schema", "file", "kind", "items" and
  // "notes" (an own key that Extra holds keeps Extra's place); non-ASCII written as itself.
  QString to_json() const;
  // The plan held in Text; none when Text is empty, is not JSON, is no object or holds no
  // "items". An item that cannot be read throws std::invalid_argument.
  static std::optional<ImportPlan> from_json(const QString& Text);
};

// The plan stored with a proposal, for opening and exporting it: a stored plan that cannot be read
// is logged and counts as none, so a damaged plan never keeps a proposal from opening.
std::optional<ImportPlan> load_plan(const QString& Text);

}  // namespace qz

namespace qz {
struct OrgOutline;
struct OrgSection;
struct OutlineNode;
}  // namespace qz

// The plan decisions: one item per heading (and per headless run of body text), decided by
// rules from the heading's match and the organisation's data; never the language model.
namespace qz::import_plan {

// "legal status", "team", "beneficiaries", "geographic coverage", "donor details".
const QStringList& NARRATIVE_FALLBACK_KEYS();

// The plan of an outline's top-level Sections, one item per node with a heading or a body, in
// document order. Headings are matched through Known when given.
ImportPlan build_import_plan(const std::vector<OutlineNode>& Sections, const OrgOutline& Org,
                             const QString& File = {}, const QString& Kind = QStringLiteral("proposal"),
                             HeadingMatches* Known = nullptr);
// One heading's item.
PlanItem decide(const OutlineNode& Node, const Match& M, const OrgOutline& Org, bool IsDuplicate = false);
// The user's reading of a heading as Key: the item decided afresh in place of the old one.
// None, and the plan unchanged, for an unknown source id or a key outside the registry.
std::optional<PlanItem> accept_match(ImportPlan& Plan, const QString& SourceId, const QString& Key,
                                     const OutlineNode& Node, const OrgOutline& Org);

}  // namespace qz::import_plan
