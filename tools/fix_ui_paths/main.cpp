// The UI path fixer's command: fix_ui_paths [--ui-dir UI_DIR] [--root ROOT]
#include "scratch_home.h"
#include "fix_ui_paths/fix_ui_paths.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
  // Whatever the code it runs writes at first use (logs, preferences) goes to a scratch home.
  const qz::dev::ScratchHome Home;
  QCoreApplication App(argc, argv);
  try {
    return qz::fix_ui_paths::main(QCoreApplication::arguments());
  } catch (const std::exception& E) {
    std::cout << "\u274C " << E.what() << "\n";
    return 1;
  }
}
