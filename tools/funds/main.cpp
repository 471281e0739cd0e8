// The Funders screen's road from the command line; see funds.h.
#include "scratch_home.h"
#include "funds.h"

#include "constants.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  // Whatever the code it runs writes at first use (logs, preferences) goes to a scratch home.
  const qz::dev::ScratchHome Home;
  QCoreApplication App(argc, argv);
  QCoreApplication::setOrganizationName(QString::fromUtf8(qz::constants::ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromUtf8(qz::constants::APPLICATION_NAME));
  QStringList Arguments = App.arguments();
  Arguments.removeFirst();
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  return qz::funds_tool::run(Arguments, Out, Err);
}
