#pragma once

#include "errors.h"

#include <QString>
#include <QWidget>

#include <iostream>
#include <map>
#include <memory>
#include <optional>

// A developer tool, not loaded by the program: opens every Designer form of the forms folder
// at once, to see that each still loads.
namespace qz {

QZ_DECLARE_ERROR(UiDirectoryNotFoundError, OsError);

}  // namespace qz

namespace qz::ui_loader {

using LoadedForms = std::map<QString, std::unique_ptr<QWidget>>;

// The forms folder "ui" beside the program (the one the main window loads its form from), or
// in the source tree when the program runs from its build folder without one.
QString ui_dir();

// Every *.ui directly in UiDir (ui_dir() when not given; subfolders are not searched) loaded
// into a new top-level widget, by file name without ".ui". Prints "✅ Loaded: <file>" or
// "❌ Failed to load <file>: <reason>" per form; a form that fails is left out. Throws
// UiDirectoryNotFoundError "UI directory not found: <folder>" when the folder does not exist.
LoadedForms load_all_uis(const std::optional<QString>& UiDir = std::nullopt, std::ostream& Out = std::cout);

}  // namespace qz::ui_loader
