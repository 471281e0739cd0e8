/*
 * Keeps the light theme's colours as one list of name and value rows and serves them by token
 * name. The rows feed a private table built on first use; ThemeManager reads single colours from
 * that table or copies it whole, and COLORS() keeps one such copy for the rest of the process.
 * ColorTable holds its rows in a vector, which gives the order, and a hash from name to row
 * position, which gives the lookup; set is the one place that writes both, so they stay in step. A
 * lookup of an unknown name ends in an exception that lists the known names.
 */
#include "core/theme.h"

#include <algorithm>

namespace qz {
namespace {

// The light theme. A further theme would be a second table with the same names in place of
// this one; nothing outside this file would change.
const std::vector<ColorTable::Entry>& light_table() {
  // Row order is what iteration, names() and operator== see. A name entered twice raises no error:
  // the table's constructor lets the later value replace the earlier one.
  static const std::vector<ColorTable::Entry> Table{
      {QStringLiteral("window"), QStringLiteral("#ffffff")},
      {QStringLiteral("chrome"), QStringLiteral("#f2f2f2")},
      {QStringLiteral("surface"), QStringLiteral("#ffffff")},
      {QStringLiteral("surface_alt"), QStringLiteral("#f2f2f2")},
      {QStringLiteral("surface_sunken"), QStringLiteral("#ebebeb")},
      {QStringLiteral("border"), QStringLiteral("#e5e5e5")},
      {QStringLiteral("border_strong"), QStringLiteral("#a1a1a1")},
      {QStringLiteral("border_input"), QStringLiteral("#858585")},
      {QStringLiteral("text"), QStringLiteral("#171717")},
      {QStringLiteral("text_muted"), QStringLiteral("#666666")},
      {QStringLiteral("text_disabled"), QStringLiteral("#a1a1a1")},
      {QStringLiteral("on_accent"), QStringLiteral("#ffffff")},
      {QStringLiteral("accent"), QStringLiteral("#155dfc")},
      {QStringLiteral("accent_hover"), QStringLiteral("#1447e6")},
      {QStringLiteral("accent_pressed"), QStringLiteral("#193cb8")},
      {QStringLiteral("accent_soft"), QStringLiteral("#eff6ff")},
      {QStringLiteral("hero"), QStringLiteral("#1c398e")},
      {QStringLiteral("success"), QStringLiteral("#197b49")},
      {QStringLiteral("success_soft"), QStringLiteral("#e2f0e9")},
      {QStringLiteral("warning"), QStringLiteral("#8a5b12")},
      {QStringLiteral("warning_soft"), QStringLiteral("#faf0df")},
      {QStringLiteral("danger"), QStringLiteral("#c0392b")},
      {QStringLiteral("danger_hover"), QStringLiteral("#a5301f")},
      {QStringLiteral("danger_soft"), QStringLiteral("#fdecec")},
      {QStringLiteral("info"), QStringLiteral("#0e6b7a")},
      {QStringLiteral("info_soft"), QStringLiteral("#e4f2f5")},
      {QStringLiteral("focus_ring"), QStringLiteral("#155dfc")},
      {QStringLiteral("focus_ring_on_accent"), QStringLiteral("#171717")},
      {QStringLiteral("page"), QStringLiteral("#ffffff")},
      {QStringLiteral("page_desk"), QStringLiteral("#f2f2f2")},
      {QStringLiteral("panel_expanded"), QStringLiteral("#666666")},
      {QStringLiteral("panel_collapsed"), QStringLiteral("#155dfc")},
      {QStringLiteral("nav_rail"), QStringLiteral("#f2f2f2")},
      {QStringLiteral("nav_dashboard"), QStringLiteral("#6d28d9")},
      {QStringLiteral("nav_dashboard_soft"), QStringLiteral("#ede9fe")},
      {QStringLiteral("nav_profile"), QStringLiteral("#0f766e")},
      {QStringLiteral("nav_profile_soft"), QStringLiteral("#ccfbf1")},
      {QStringLiteral("nav_call_intake"), QStringLiteral("#0369a1")},
      {QStringLiteral("nav_call_intake_soft"), QStringLiteral("#e0f2fe")},
      {QStringLiteral("nav_proposal"), QStringLiteral("#a21caf")},
      {QStringLiteral("nav_proposal_soft"), QStringLiteral("#fae8ff")},
      {QStringLiteral("nav_budget"), QStringLiteral("#be185d")},
      {QStringLiteral("nav_budget_soft"), QStringLiteral("#fce7f3")},
      {QStringLiteral("nav_funders"), QStringLiteral("#3f6212")},
      {QStringLiteral("nav_funders_soft"), QStringLiteral("#ecfccb")},
      {QStringLiteral("nav_settings"), QStringLiteral("#475569")},
      {QStringLiteral("nav_settings_soft"), QStringLiteral("#e2e8f0")},
      {QStringLiteral("nav_sign_out"), QStringLiteral("#64748b")},
      {QStringLiteral("nav_sign_out_soft"), QStringLiteral("#e2e8f0")},
      {QStringLiteral("accent_alt"), QStringLiteral("#6a4fd8")},
      {QStringLiteral("status_not_met"), QStringLiteral("#9c3b2c")},
      {QStringLiteral("status_not_met_soft"), QStringLiteral("#f8ebe8")},
  };
  return Table;
}

// The theme's own copy of the light table, made once and never written afterwards.
const ColorTable& active_tokens() {
  // A function-local static is built on the first call, so code that asks for a colour during
  // static initialisation still finds a complete table.
  static const ColorTable Tokens(light_table());
  return Tokens;
}

// Known is taken by value because it is sorted here; the caller's list keeps its table order.
QString unknown_token_message(const QString& Name, QStringList Known) {
  // QString's ordering compares UTF-16 units, which is code-point order for these names.
  std::sort(Known.begin(), Known.end());
  return QStringLiteral("Unknown colour token '") + Name +
         QStringLiteral("'. Tokens are named by meaning, not hue -- see core/theme. Known: ") +
         Known.join(QStringLiteral(", "));
}

}  // namespace

// Goes through set rather than taking over the vector, because index_ has to be filled too. Rows
// a=1, b=2, a=3 give two entries, a=3 then b=2.
ColorTable::ColorTable(std::vector<Entry> Entries) {
  for (auto& [Name, Value] : Entries) set(Name, Value);
}

// The list of names is built only on the failing path, so a successful lookup costs one hash
// search.
const QString& ColorTable::at(const QString& Name) const {
  if (const QString* Value = find(Name)) return *Value;
  throw UnknownColourTokenError(unknown_token_message(Name, names()));
}

// The pointer leads into entries_, so a later set that appends a row may move the storage and
// leave it dangling.
const QString* ColorTable::find(const QString& Name) const {
  const auto It = index_.constFind(Name);
  return It == index_.constEnd() ? nullptr : &entries_[std::size_t(*It)].second;
}

// index_ stores positions, not pointers, so it stays right when the vector grows or the whole
// table is copied.
void ColorTable::set(const QString& Name, const QString& Value) {
  const auto It = index_.constFind(Name);
  if (It != index_.constEnd()) {
    entries_[std::size_t(*It)].second = Value;
    return;
  }
  // Must come before the append: the size is still the position the new row will get, for example
  // 3 when rows 0 to 2 exist.
  index_.insert(Name, qsizetype(entries_.size()));
  entries_.emplace_back(Name, Value);
}

QStringList ColorTable::names() const {
  QStringList Names;
  Names.reserve(size());
  for (const auto& Entry : entries_) Names << Entry.first;
  return Names;
}

QString ThemeManager::color(const QString& TokenName) { return active_tokens().at(TokenName); }

QString ThemeManager::theme_name() { return QStringLiteral("light"); }

ColorTable ThemeManager::tokens() { return active_tokens(); }

namespace theme {

const ColorTable& COLORS() {
  // The static copy lives until the process ends, so callers may keep the reference.
  static const ColorTable Colors = ThemeManager::tokens();
  return Colors;
}

}  // namespace theme
}  // namespace qz
