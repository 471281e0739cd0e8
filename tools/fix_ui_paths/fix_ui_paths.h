#pragma once

#include "errors.h"

#include <QString>
#include <QStringList>

#include <iostream>

// A developer tool, not part of the running program: after the project's folders have moved,
// points every image and resource-file reference inside the Designer forms at the project's
// resources folder again. Forms are read and written as UTF-8 text and rewritten in place.
namespace qz {

// A form that is not valid UTF-8.
QZ_DECLARE_ERROR(UiFormDecodeError, Error);

}  // namespace qz

namespace qz::fix_ui_paths {

inline constexpr const char* PROGRAM_DESCRIPTION = "Fix UI resource paths - Quillora";

// The form's text and whether it is rewritten at all; the primitives the two fixers share.
// Throw OsError (cannot be read or written) and UiFormDecodeError.
QString read_form(const QString& UiPath);
void write_form(const QString& UiPath, const QString& Content);

// Rewrites the form at UiPath for the project rooted at ProjectRoot: every non-empty <pixmap>
// becomes <relative path to ProjectRoot/resources>/<its file name>, every resource="..." that
// relative path followed by /qrc/resources.qrc (doubled "/" in the new paths made single; the
// rest of the form is left as it is). True when the form changed and was written; prints
// "✅ Fixed paths in: <name>" or "ℹ️  No changes needed: <name>" to Out. Catches nothing.
bool fix_ui_file(const QString& UiPath, const QString& ProjectRoot, std::ostream& Out = std::cout);

// The command line: Arguments as the process got them (program name first), options --ui-dir
// (default "ui", taken relative to --root unless absolute) and --root (default "."). Runs
// fix_ui_file on every *.ui file under the forms folder and prints a summary. Returns the exit
// status: 0 after a run, 1 when there was no form, 2 for a command line it cannot read. Errors
// of fix_ui_file end the run and reach the caller; forms already rewritten stay rewritten.
int main(const QStringList& Arguments, std::ostream& Out = std::cout);

}  // namespace qz::fix_ui_paths
