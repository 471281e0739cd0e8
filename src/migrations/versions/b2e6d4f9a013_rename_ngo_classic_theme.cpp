/*
 * Renames one theme in the stored proposals and can rename it back; both directions run the same
 * update with the names exchanged.
 */
#include "migrations/versions/versions.h"

namespace qz::migration_versions {
namespace {

// These must match the text stored in ThemeName exactly, or the update finds no rows.
constexpr const char* OLD_THEME_NAME = "NGO Classic";
constexpr const char* NEW_THEME_NAME = "Classic";

bool has_proposals_table(db::Connection& Conn) {
  auto S = Conn.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='proposals'"));
  return S.step();
}

// To comes before From, in the order of the statement's placeholders. The offline test stands
// first so that connection() is not used when only a script is written.
void rename_theme(MigrationContext& Op, const QString& To, const QString& From) {
  // Offline the script builds `proposals` itself in the baseline, so the table is there.
  if (!Op.is_offline() && !has_proposals_table(*Op.connection())) return;
  Op.execute(QStringLiteral("UPDATE proposals SET ThemeName = ? WHERE ThemeName = ?"), {To, From});
}

void upgrade(MigrationContext& Op) {
  rename_theme(Op, QString::fromLatin1(NEW_THEME_NAME), QString::fromLatin1(OLD_THEME_NAME));
}

// A row saved as "Classic" after the upgrade looks the same as a renamed one, so both become "NGO
// Classic".
void downgrade(MigrationContext& Op) {
  rename_theme(Op, QString::fromLatin1(OLD_THEME_NAME), QString::fromLatin1(NEW_THEME_NAME));
}

}  // namespace

Revision revision_b2e6d4f9a013() {
  return {QStringLiteral("b2e6d4f9a013"), QStringLiteral("a3d9f5e2c871"),
          QStringLiteral(
              "rename NGO Classic theme\n"
              "\n"
              "The theme formerly named \"NGO Classic\" is named \"Classic\". Data only: the column default stays\n"
              "as the baseline declared it, since every insert writes ThemeName and SQLite cannot change a\n"
              "default without rebuilding the table."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
