#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"

// The section source registry and the organisation outline. The registry is the one place that
// says, for every standard section, how an imported section under it is filled (by a template or
// by the model), whether the organisation's data bears on it directly, which fields it needs and
// which other headings mean it. The organisation outline lays what the application knows about
// the organisation out per registry row. Constant data built at first use and plain functions;
// any thread may read the registry.
namespace qz {

// Field name to display text, in a fixed order; never holds an empty value.
using OrgFactMap = std::vector<std::pair<QString, QString>>;
// The display text of Key, or empty text when the facts do not give it.
inline QString fact_text(const OrgFactMap& Facts, QStringView Key) {
  for (const auto& [Name, Value] : Facts)
    if (Name == Key) return Value;
  return {};
}

// One required entry: a field name, or a group of alternatives met by any one of them.
using RequiredField = std::variant<QString, QStringList>;

struct RegistryRow {
  QString Key{};
  QString Label{};
  QString Fill{};
  QString Trust{};
  std::vector<RequiredField> Required{};
  QStringList Optional{};
  QStringList Informing{};
  QStringList Aliases{};

  // Every field the row names, each once at its first place: required, optional, informing.
  QStringList all_fields() const;
};

// The inputs of the organisation outline, as the caller selected them.
struct OrgContext {
  std::optional<NGOProfile> NgoProfile{};
  std::optional<qz::GrantCall> GrantCall{};
  std::optional<ProposalBudget> Budget{};
};

// What the application knows for one registry row.
struct OrgSection {
  QString Key{};
  QString Label{};
  QString Fill{};
  QString Trust{};
  OrgFactMap Facts{};
  QStringList Missing{};
  QString Sufficiency = QStringLiteral("none");

  nlohmann::ordered_json to_json() const;
};

struct OrgOutline {
  std::vector<std::pair<QString, OrgSection>> Sections{};
  OrgFactMap CorePack{};
  OrgFactMap AllFacts{};
  std::optional<std::int64_t> NgoProfileId;
  std::optional<std::int64_t> GrantCallId;
  bool HasGrantCall = false;
  QString NgoName{};
  QString DonorName{};

  // "quillora.import.org_outline/1": the ids and the sections; in memory only.
  nlohmann::ordered_json to_json() const;
  const OrgSection* section(const QString& Key) const;
};

// The organisation's facts per registry row, read once each from the context.
OrgOutline build_org_outline(const OrgContext& Context);

}  // namespace qz

namespace qz::import_section_map {

inline constexpr const char* FILL_TEMPLATE = "template";
inline constexpr const char* FILL_AI = "ai";
inline constexpr const char* FILL_NONE = "none";
inline constexpr const char* TRUST_DIRECT = "direct";
inline constexpr const char* TRUST_DERIVED = "derived";
inline constexpr const char* SUFFICIENCY_FULL = "full";
inline constexpr const char* SUFFICIENCY_PARTIAL = "partial";
inline constexpr const char* SUFFICIENCY_NONE = "none";
inline constexpr const char* SUFFICIENCY_DERIVED = "derived";
inline constexpr const char* UNMATCHED_KEY = "any unmatched heading";

// The 23 rows in table order, from "cover page" to UNMATCHED_KEY.
const std::vector<RegistryRow>& SECTION_SOURCE_MAP();
// The row of Key, or null.
const RegistryRow* registry_row(const QString& Key);
// The informing fields of the unmatched row: the organisation's core facts.
const QStringList& CORE_PACK_FIELDS();
// "timeline", "risk analysis", "m&e", "sustainability".
const QStringList& DERIVED_ALWAYS_REVIEW();

// A field name unchanged, a group's names joined by " or ".
QString required_label(const RequiredField& Entry);

// Every (key, normalised name) under which a heading can match a row exactly or by alias: each
// row but the unmatched one, its key, label, own aliases and the section aliases of the
// document structure, normalised; empty and repeated pairs dropped. A new list each call.
std::vector<std::pair<QString, QString>> all_keys_and_aliases();

// One field as display text; empty means the field is not held.
QString read_field(const OrgContext& Context, const QString& Name);
// "derived"/"none" for a derived row; "full", "partial" or "none" by its required entries.
QString sufficiency(const RegistryRow& Row, const OrgFactMap& Facts);

}  // namespace qz::import_section_map
