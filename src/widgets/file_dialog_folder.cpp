/*
 * Each dialog function starts the current prompter's dialog from one stored folder, then stores
 * the folder of the file it returns for the next dialog.
 */
#include "widgets/file_dialog_folder.h"

#include "widgets/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace qz::file_dialog_folder {
namespace {

QString& last_folder() {
  static QString Folder;
  return Folder;
}

}  // namespace

QString start_folder() {
  const QString& Last = last_folder();
  // Checked on every call, since the folder may vanish during the run; the stored text stays, so a
  // folder that comes back is used again.
  if (!Last.isEmpty() && QFileInfo(Last).isDir()) return Last;
  return QDir::homePath();
}

QString start_path(const QString& FileName) { return QDir(start_folder()).filePath(FileName); }

void remember(const QString& Path) {
  if (Path.isEmpty()) return;
  // Cuts the last path part without looking at the disk: /a/b/c.txt leaves /a/b, even for a file
  // not yet saved.
  last_folder() = QFileInfo(Path).absolutePath();
}

void forget() { last_folder().clear(); }

QString get_open_file_name(QWidget* Parent, const QString& Caption, const QString& Filter) {
  const QString Path = prompter::current().get_open_file_name(Parent, Caption, start_folder(), Filter);
  remember(Path);
  return Path;
}

QStringList get_open_file_names(QWidget* Parent, const QString& Caption, const QString& Filter) {
  const QStringList Paths = prompter::current().get_open_file_names(Parent, Caption, start_folder(), Filter);
  // A cancelled dialog gives an empty list, on which constFirst() must not be called.
  if (!Paths.isEmpty()) remember(Paths.constFirst());
  return Paths;
}

QString get_save_file_name(QWidget* Parent, const QString& Caption, const QString& FileName, const QString& Filter) {
  const QString Path = prompter::current().get_save_file_name(Parent, Caption, start_path(FileName), Filter);
  remember(Path);
  return Path;
}

}  // namespace qz::file_dialog_folder
