/*
 * Reads a form, rewrites its image and resource references in two pattern passes over the text,
 * and writes the file back only when the result differs.
 */
#include "fix_ui_paths/fix_ui_paths_qt.h"

#include "fix_ui_paths/fix_ui_paths.h"
#include "utils/regex.h"

#include <QFileInfo>

namespace qz::fix_ui_paths_qt {

bool fix_ui_for_designer(const QString& UiPath, std::ostream& Out) {
  const QString Original = fix_ui_paths::read_form(UiPath);

  // The lazy match stops at the nearest closing tag, so two pixmaps on one line stay separate.
  static const QRegularExpression Pixmap =
      regex::make(QStringLiteral("<pixmap>(.*?)</pixmap>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression Resource = regex::make(QStringLiteral("resource=\"[^\"]+\""));
  QString Content = regex::replace(Pixmap, Original, [](const QRegularExpressionMatch& M) -> QString {
    const QString Old = M.captured(1);
    // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole text; a/b/logo.png gives
    // logo.png.
    return QStringLiteral("<pixmap>") + QString::fromLatin1(IMAGE_RESOURCE_PREFIX) +
           Old.mid(Old.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("</pixmap>");
  });
  Content = regex::replace(Resource, Content,
                           QStringLiteral("resource=\"") + QString::fromLatin1(RESOURCE_COLLECTION) + QLatin1Char('"'));
  if (Content == Original) return false;
  fix_ui_paths::write_form(UiPath, Content);
  Out << "\u2705 Updated for Qt Designer: " << QFileInfo(UiPath).fileName().toUtf8().toStdString() << "\n";
  return true;
}

}  // namespace qz::fix_ui_paths_qt
