#pragma once

#include <QString>

// Carries the interface state remembered under the product's former settings-store names over
// to the current ones, once. The current store is the guard: once it holds any key of its own,
// it is never written again, so a repeat can never undo what the user changed since.
namespace qz::settings_migration {

inline constexpr const char* LEGACY_ORGANIZATION_NAME = "Tarnwell";
inline constexpr const char* LEGACY_APPLICATION_NAME = "Pellandry";

// Copies every key of the former store into the current one when the current store holds no
// key of its own, and returns the number copied (0 when there was nothing to do). The former
// store is left as it is. Reports nothing; the result of the final flush is not examined.
int migrate_qsettings(const QString& OrganizationName, const QString& ApplicationName,
                      const QString& LegacyOrganizationName = QString::fromLatin1(LEGACY_ORGANIZATION_NAME),
                      const QString& LegacyApplicationName = QString::fromLatin1(LEGACY_APPLICATION_NAME));

}  // namespace qz::settings_migration
