#pragma once

#include <QString>

#include "core/app_paths.h"
#include "widgets/prompter.h"

// What a second start on a data folder that another running copy of the program holds shows:
// the data folder has one writer at a time, so this copy says so plainly and ends before it
// opens the database.
namespace qz::already_open {

// "Quillora Is Already Open"
QString title();
// The sentence for the data folder at DataDirPath: which folder, what to do next and that nothing
// was changed.
QString message(const QString& DataDirPath);
// Shows the message (plain text, through the prompter in force) and returns the exit status of
// this start: 1, since the program did not open.
int report_already_open(const QString& DataDirPath);

// "Quillora May Be Open on Another Computer"
QString other_computer_title();
// The warning for the data folder at DataDirPath whose lock file at LockPath names HolderHost, a
// computer this one cannot check (empty: the lock file cannot be read), and what each answer does.
Prompter::Box other_computer_box(const QString& DataDirPath, const QString& LockPath, const QString& HolderHost);
// Asks with that box; true when the user chose "Open Anyway". "Quit" is the default and what
// Escape or closing the box answers.
bool ask_open_anyway(const QString& DataDirPath, const QString& LockPath, const QString& HolderHost);

// "Quillora Cannot Open the Data Folder"
QString take_over_failed_title();
// What the user reads when the lock could not be taken over after "Open Anyway": Problem (what
// failed, on which file, what to do) and that this copy closes without changing anything.
Prompter::Box take_over_failed_box(const QString& Problem);

// What this start does with the lock it found on the data folder: goes on (true) with the lock
// held, or untaken after a failure that was logged; reports a copy that runs on this computer and
// ends (false); for a lock this computer cannot check, asks, and takes the lock over when the
// user opens the folder anyway (false when they quit, and when the take-over fails, which is
// said in a box of its own). Lock becomes the lock taken over.
bool settle_data_dir_lock(app_paths::DataDirLock& Lock);

}  // namespace qz::already_open
