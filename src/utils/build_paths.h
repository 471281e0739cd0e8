#pragma once

// Where this build's source tree lies, for running the program and its tests from the build
// folder. The path is written into one generated source file only, so that every other object
// compiles the same in any clone and a shared compiler cache serves them all.

namespace qz::build_paths {

// The absolute path of the source tree this build was configured from.
const char* source_dir();

}  // namespace qz::build_paths
