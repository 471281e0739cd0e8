/*
 * Joins the brand, the major version and the optional user into one title string, keeping no state
 * between calls.
 */
#include "core/branding.h"

#include "constants.h"
#include "utils/text.h"

namespace qz::branding {
namespace {

QString major_version() { return major_version_of(QString::fromUtf8(constants::APP_VERSION)); }

}  // namespace

QString major_version_of(const QString& Version) {
  // Nothing checks for digits: "2.10.3" gives "V2", and an empty version gives just "V".
  return QStringLiteral("V") + Version.section(QLatin1Char('.'), 0, 0);
}

QString build_window_title(const QString& UserName, const QString& UserRole, const QString& WhiteLabelBrand) {
  const QString Name = WhiteLabelBrand.isEmpty() ? QString::fromUtf8(constants::APP_DISPLAY_NAME) : WhiteLabelBrand;
  QString Title = Name + QLatin1Char(' ') + major_version();
  // Returning here also drops a role passed without a user name.
  if (UserName.isEmpty()) return Title;
  Title += QStringLiteral(", ") + UserName;
  if (!UserRole.isEmpty()) Title += QStringLiteral(" [") + text::title_case(text::strip(UserRole)) + QLatin1Char(']');
  return Title;
}

}  // namespace qz::branding
