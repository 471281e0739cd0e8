#pragma once

#include "utils/record_json.h"

#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace qz {

namespace config {
// The only pixel sizes the three font-size preferences can hold; the font factory uses them too.
inline constexpr std::array<int, 3> ALLOWED_FONT_SIZES{12, 16, 18};
// The database a new record names: "proposals.db" in the data folder (composed, not created).
QString default_db_path();
}  // namespace config

// The user's preferences, one field per key of "config.json" in the data folder, in the
// file's key order. There is no shared instance: a part that needs a preference loads a record
// at that moment; a part that changes one sets the field and saves.
struct AppConfig {
  QString db_path;
  QString resources_path;
  QString theme = QStringLiteral("light");
  bool auto_save = true;
  bool use_slm = true;
  QString slm_model = QStringLiteral("qwen2.5:0.5b");
  QString ai_model_choice = QStringLiteral("auto");
  bool has_completed_permission_setup = false;
  QString font_family;
  int font_small = 12;
  int font_medium = 16;
  int font_large = 18;
  QString base_font_tier = QStringLiteral("medium");
  QString region_source = QStringLiteral("default");
  QString currency_territory = QStringLiteral("US");
  QString currency_code = QStringLiteral("USD");
  QString currency_symbol_position = QStringLiteral("before");
  int currency_decimals = 2;
  bool currency_show_code = false;
  QString number_format = QStringLiteral("US");
  QString date_format = QStringLiteral("MDY");
  QString language = QStringLiteral("en");
  QString paper_size = QStringLiteral("A4");
  int fiscal_year_start_month = 1;
  QString time_zone;
  QString measurement_unit = QStringLiteral("cm");
  bool proposal_regenerate_warning_dismissed = false;
  QString dashboard_hero = QStringLiteral("deadlines");

  // The two paths have no default; every other field starts at its default.
  AppConfig(QString DbPath, QString ResourcesPath);

  // Brings every field into its allowed set (font sizes snapped and ordered, choices outside
  // their sets back to their defaults, ranges clamped). Construction and load() do this; a
  // caller that builds a record from its own values calls it after setting them.
  void normalize();

  // The record read from "config.json". A missing file gives the defaults and is created with
  // them; an unreadable one gives the defaults and is left as it is until the next save().
  // A database path stored inside a former or moved data folder comes back resolved against
  // the current one (app_paths::resolve_stored_path), and the next save() writes it so.
  // Throws OsError when the data folder cannot be reached or the new file cannot be written.
  static AppConfig load();

  // Writes "config.json" through a temporary file. Fields this record did not change since it
  // was loaded (or last saved) keep the value the file holds now, so a record kept for a long
  // time does not undo what other parts saved meanwhile; a record that was not loaded writes
  // all its fields. An unreadable file is first kept as "config.json.damaged". Saves of the
  // whole process run one at a time. Throws OsError.
  void save();

  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(AppConfig, db_path),
                      QZ_FIELD(AppConfig, resources_path),
                      QZ_FIELD(AppConfig, theme),
                      QZ_FIELD(AppConfig, auto_save),
                      QZ_FIELD(AppConfig, use_slm),
                      QZ_FIELD(AppConfig, slm_model),
                      QZ_FIELD(AppConfig, ai_model_choice),
                      QZ_FIELD(AppConfig, has_completed_permission_setup),
                      QZ_FIELD(AppConfig, font_family),
                      QZ_FIELD(AppConfig, font_small),
                      QZ_FIELD(AppConfig, font_medium),
                      QZ_FIELD(AppConfig, font_large),
                      QZ_FIELD(AppConfig, base_font_tier),
                      QZ_FIELD(AppConfig, region_source),
                      QZ_FIELD(AppConfig, currency_territory),
                      QZ_FIELD(AppConfig, currency_code),
                      QZ_FIELD(AppConfig, currency_symbol_position),
                      QZ_FIELD(AppConfig, currency_decimals),
                      QZ_FIELD(AppConfig, currency_show_code),
                      QZ_FIELD(AppConfig, number_format),
                      QZ_FIELD(AppConfig, date_format),
                      QZ_FIELD(AppConfig, language),
                      QZ_FIELD(AppConfig, paper_size),
                      QZ_FIELD(AppConfig, fiscal_year_start_month),
                      QZ_FIELD(AppConfig, time_zone),
                      QZ_FIELD(AppConfig, measurement_unit),
                      QZ_FIELD(AppConfig, proposal_regenerate_warning_dismissed),
                      QZ_FIELD(AppConfig, dashboard_hero)};
  }

 private:
  // The fields' values as this record last had them in common with the file (after load or
  // save); save() writes only the fields that differ from these.
  std::optional<json_text::Json> synced_;
};

}  // namespace qz
