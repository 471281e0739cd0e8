#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// The one place that knows the name and place of the per-user data folder. Every other part
// composes its locations from these functions and never spells the folder's name itself.
namespace qz::app_paths {

inline constexpr const char* DATA_DIR_NAME = "Quillora_Data";
// Former names, oldest product name first; a folder under one of them is renamed onto
// DATA_DIR_NAME once, by the first data_dir() call of a process.
inline const QStringList& LEGACY_DATA_DIR_NAMES() {
  static const QStringList Names{QStringLiteral("Tarnwell_Data")};
  return Names;
}

// The data folder's path; moves and creates nothing.
QString data_dir_path();
// The former folders' paths, in the order of LEGACY_DATA_DIR_NAMES.
QStringList legacy_data_dir_paths();
// The one-time move of a former folder; the former path when this process moved one.
std::optional<QString> migrate_legacy_data_dir();
// The data folder, after the one-time move, created with its parents. Throws OsError.
QString data_dir();
// The data folder joined with Parts, created with its parents. Throws OsError.
QString data_subdir(std::initializer_list<QString> Parts);
QString data_subdir(const QString& Part);

namespace testing {
// Forgets the move decision so a test can exercise a fresh process.
void reset_migration_state();
}

}  // namespace qz::app_paths
