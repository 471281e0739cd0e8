// The Funders screen's road from the command line; see funds.h.
#include "funds.h"

#include "constants.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QCoreApplication::setOrganizationName(QString::fromUtf8(qz::constants::ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromUtf8(qz::constants::APPLICATION_NAME));
  QStringList Arguments = App.arguments();
  Arguments.removeFirst();
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  return qz::funds_tool::run(Arguments, Out, Err);
}
