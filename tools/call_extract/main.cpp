// Prints the fields, checklist and verdicts extracted from one grant-call document, as JSON:
// build/tools/call_extract FILE [--format KEY] [--today YYYY-MM-DD]
#include "call_extract.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QStringList Arguments = App.arguments();
  Arguments.removeFirst();
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  return qz::call_extract::run(Arguments, Out, Err);
}
