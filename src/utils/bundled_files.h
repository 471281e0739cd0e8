#pragma once

#include <QString>

namespace qz::bundled_files {

// Where a file or folder that ships with the program lies (resources/..., ui/...): beside the
// program when the build copied it there, else in the source tree (a program run from a build
// folder that was never copied into). When neither exists, the place beside the program is
// named, so that an error message points where the file belongs.
QString path(const QString& Relative);

}  // namespace qz::bundled_files
