#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Where the program's file dialogs open: in the folder of the file last chosen in one of them
// while that folder still exists, else in the user's home folder; never in the folder the program
// happened to be started from, which is what a dialog given no folder shows. The folder is kept
// for the run only. GUI thread only.
namespace qz::file_dialog_folder {

// The folder the next file dialog opens in.
QString start_folder();
// FileName (a suggested name, no folder) in start_folder(): where a save dialog starts.
QString start_path(const QString& FileName);
// Keeps the folder of Path, a file the user just chose; an empty path keeps the folder before.
void remember(const QString& Path);
// Back to the home folder, as at the start of a run.
void forget();

// The prompter's file dialogs, opened in start_folder(); a file chosen is remembered. Each gives
// what the prompter's own call gives (empty when the user cancelled).
QString get_open_file_name(QWidget* Parent, const QString& Caption, const QString& Filter);
QStringList get_open_file_names(QWidget* Parent, const QString& Caption, const QString& Filter);
QString get_save_file_name(QWidget* Parent, const QString& Caption, const QString& FileName, const QString& Filter);

}  // namespace qz::file_dialog_folder
