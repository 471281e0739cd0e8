#pragma once

#include <QString>

// The one builder of the main window's title; nothing else composes that text.
namespace qz::branding {

// "<brand or display name> V<major>", then ", <user>" and " [<Role>]" when a user is given.
// Empty texts count as absent; the user name is shown as passed, the role trimmed and title-cased.
QString build_window_title(const QString& UserName = {}, const QString& UserRole = {},
                           const QString& WhiteLabelBrand = {});

// "V" and the part of Version before its first "." (the whole version when it has none).
QString major_version_of(const QString& Version);

}  // namespace qz::branding
