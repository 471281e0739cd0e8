// Prints what the import makes of one document, as JSON, and optionally draws its pages:
// build/tools/import_dump [--build [--kind KIND]] FILE [--pages DIR]
// or, for comparing two builds' imports: build/tools/import_dump --canonical FILE
#include "scratch_home.h"
#include "import_dump.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  // Whatever the code it runs writes at first use (logs, preferences, the fonts of a PDF) goes to a
  // scratch home, kept in memory: every run starts with an empty one.
  const qz::dev::ScratchHome Home(qz::dev::ScratchPlace::Memory);
  // Pages are drawn without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Only drawing needs the GUI side; the import itself reads the file and writes text.
  bool Draws = false;
  for (int I = 1; I < argc; ++I)
    if (std::strcmp(argv[I], "--pages") == 0 || std::strcmp(argv[I], "--build") == 0) Draws = true;
  std::unique_ptr<QCoreApplication> App;
  if (Draws) App = std::make_unique<QGuiApplication>(argc, argv);
  else App = std::make_unique<QCoreApplication>(argc, argv);
  QStringList Arguments = App->arguments();
  Arguments.removeFirst();
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  return qz::import_dump::run(Arguments, Out, Err);
}
