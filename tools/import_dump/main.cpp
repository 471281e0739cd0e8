// Prints what the import makes of one document, as JSON, and optionally draws its pages:
// build/tools/import_dump [--build [--kind KIND]] FILE [--pages DIR]
// or, for comparing two builds' imports: build/tools/import_dump --canonical FILE
#include "scratch_home.h"
#include "import_dump.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // Whatever the code it runs writes at first use (logs, preferences) goes to a scratch home.
  const qz::dev::ScratchHome Home;
  // Pages are drawn without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  QStringList Arguments = App.arguments();
  Arguments.removeFirst();
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  return qz::import_dump::run(Arguments, Out, Err);
}
