#pragma once

#include <QString>

// The folders the tests read and run from. The absolute paths are written into one generated
// source file only, so the test objects compile the same in every clone of the repository.

namespace qz::test {

// The shared corpus of real documents (tests/corpus).
const char* corpus_dir();
// The project's own small fixtures (tests/data).
const char* test_data_dir();
// The inputs the fuzz targets start from, and the ones they found faults with (fuzz/seeds).
const char* fuzz_seeds_dir();
// The folder holding the stand-in executables the tests put first on PATH.
const char* stand_in_bin_dir();
// The locales the build compiled for the tests (may not exist).
const char* test_locale_dir();

inline QString corpus_path(const QString& Relative) {
  return QString::fromUtf8(corpus_dir()) + QLatin1Char('/') + Relative;
}
inline QString fixture_path(const QString& Relative) {
  return QString::fromUtf8(test_data_dir()) + QLatin1Char('/') + Relative;
}

}  // namespace qz::test
