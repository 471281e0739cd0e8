/*
 * Settles the folder once, at construction: an empty argument selects the visuals folder under the
 * data directory, and the const member keeps that choice.
 */
#include "services/visual_store.h"

#include "core/app_paths.h"

namespace qz {

namespace {
QString default_directory() { return app_paths::data_dir_path() + QStringLiteral("/visuals"); }
}  // namespace

VisualStore::VisualStore(const QString& Directory) : Directory(Directory.isEmpty() ? default_directory() : Directory) {}

}  // namespace qz

namespace qz::visual_store {
int count_sample_visuals(const QTextDocument& /*Document*/, const VisualStore* /*Store*/) { return 0; }
}  // namespace qz::visual_store
