// A second copy of the program's start, as far as the data folder goes, for the tests of the
// data folder's lock: checks the data folder of $HOME and takes its lock as start-up does, then
// prints "held", "elsewhere" or "untaken". A holder keeps the lock until its standard input ends
// (a clean exit) or it is killed (a stale lock). Exit status: 0 held, 3 held elsewhere, 4 untaken,
// 5 unusable data folder.
#include "core/app_paths.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  qz::app_paths::keep_new_files_private();
  if (!qz::app_paths::check_data_dir().IsUsable) {
    std::puts("unusable");
    return 5;
  }
  qz::app_paths::DataDirLock Lock = qz::app_paths::lock_data_dir();
  if (Lock.IsHeldElsewhere) {
    std::puts("elsewhere");
    return 3;
  }
  if (!Lock.is_held()) {
    std::puts("untaken");
    return 4;
  }
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
