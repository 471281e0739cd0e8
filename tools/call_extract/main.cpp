// Prints the fields, checklist and verdicts extracted from one grant-call document, as JSON:
// build/tools/call_extract FILE [--format KEY] [--today YYYY-MM-DD]
#include "scratch_home.h"
#include "call_extract.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  // Whatever the code it runs writes at first use (logs, preferences) goes to a scratch home.
  const qz::dev::ScratchHome Home;
  QCoreApplication App(argc, argv);
  QStringList Arguments = App.arguments();
  Arguments.removeFirst();
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  return qz::call_extract::run(Arguments, Out, Err);
}
