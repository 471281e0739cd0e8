#include "widgets/ui_loader.h"

#include "utils/bundled_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>

#include <cerrno>

namespace qz::ui_loader {

QString ui_dir() { return bundled_files::path(QStringLiteral("ui")); }

LoadedForms load_all_uis(const std::optional<QString>& UiDir, std::ostream& Out) {
  const QString Folder = UiDir.value_or(ui_dir());
  if (!QFileInfo(Folder).isDir()) {
    throw UiDirectoryNotFoundError(QStringLiteral("UI directory not found: ") + QDir::toNativeSeparators(Folder), ENOENT);
  }
  LoadedForms Forms;
  QUiLoader Loader;
  const QFileInfoList Files =
      QDir(Folder).entryInfoList(QStringList{QStringLiteral("*.ui")}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo& Info : Files) {
    const std::string Name = Info.fileName().toUtf8().toStdString();
    QFile File(Info.absoluteFilePath());
    std::unique_ptr<QWidget> Widget;
    QString Problem;
    if (File.open(QIODevice::ReadOnly)) {
      Widget.reset(Loader.load(&File, nullptr));
      if (!Widget) Problem = Loader.errorString();
    } else {
      Problem = File.errorString();
    }
    if (!Widget) {
      Out << "\u274C Failed to load " << Name << ": " << Problem.toUtf8().toStdString() << "\n";
      continue;
    }
    Forms[Info.completeBaseName()] = std::move(Widget);
    Out << "\u2705 Loaded: " << Name << "\n";
  }
  return Forms;
}

}  // namespace qz::ui_loader
