#pragma once

#include <QString>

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

}  // namespace qz::already_open
