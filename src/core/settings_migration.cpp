#include "core/settings_migration.h"

#include <QSettings>
#include <QStringList>

namespace qz::settings_migration {
namespace {

// Without this a native store also lists the organisation-wide and system-wide keys (on macOS
// the global domain's), so the current store would never look empty and a copy would carry the
// system's preferences into the application's own store.
QSettings& own_keys_only(QSettings& Settings) {
  Settings.setFallbacksEnabled(false);
  return Settings;
}

}  // namespace

int migrate_qsettings(const QString& OrganizationName, const QString& ApplicationName,
                      const QString& LegacyOrganizationName, const QString& LegacyApplicationName) {
  QSettings Current(OrganizationName, ApplicationName);
  if (!own_keys_only(Current).allKeys().isEmpty()) return 0;

  QSettings Legacy(LegacyOrganizationName, LegacyApplicationName);
  const QStringList Keys = own_keys_only(Legacy).allKeys();
  if (Keys.isEmpty()) return 0;

  for (const QString& Key : Keys) Current.setValue(Key, Legacy.value(Key));
  Current.sync();
  return static_cast<int>(Keys.size());
}

}  // namespace qz::settings_migration
