#include "core/branding.h"

#include "constants.h"
#include "core/white_space.h"

#include <QChar>
#include <QList>

namespace qz::branding {
namespace {

QString major_version() { return testing::major_version(QString::fromUtf8(constants::APP_VERSION)); }

QString code_point_text(char32_t C) { return QString::fromUcs4(&C, 1); }

// A letter that directly follows another letter is lower-cased, every other letter title-cased
// ("co-lead" -> "Co-Lead", "MANAGER" -> "Manager").
QString title_case(const QString& Text) {
  QString Out;
  Out.reserve(Text.size());
  bool AfterLetter = false;
  for (const char32_t C : Text.toUcs4()) {
    if (!QChar::isLetter(C)) {
      Out += code_point_text(C);
      AfterLetter = false;
      continue;
    }
    if (AfterLetter) {
      Out += code_point_text(C).toLower();
    } else if (const char32_t Title = QChar::toTitleCase(C); Title != C) {
      Out += code_point_text(Title);
    } else {
      // No single-letter title form (e.g. U+00DF): the full upper mapping's first letter, the rest lower.
      const QList<uint> Upper = code_point_text(C).toUpper().toUcs4();
      Out += code_point_text(Upper.front());
      for (qsizetype I = 1; I < Upper.size(); ++I) Out += code_point_text(Upper[I]).toLower();
    }
    AfterLetter = true;
  }
  return Out;
}

}  // namespace

QString testing::major_version(const QString& Version) {
  return QStringLiteral("V") + Version.section(QLatin1Char('.'), 0, 0);
}

QString build_window_title(const QString& UserName, const QString& UserRole, const QString& WhiteLabelBrand) {
  const QString Name = WhiteLabelBrand.isEmpty() ? QString::fromUtf8(constants::APP_DISPLAY_NAME) : WhiteLabelBrand;
  QString Title = Name + QLatin1Char(' ') + major_version();
  if (UserName.isEmpty()) return Title;
  Title += QStringLiteral(", ") + UserName;
  if (!UserRole.isEmpty()) Title += QStringLiteral(" [") + title_case(white_space::strip(UserRole)) + QLatin1Char(']');
  return Title;
}

}  // namespace qz::branding
