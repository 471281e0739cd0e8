// Another copy of the program converting a legacy Word file, for the tests that a program killed
// during a conversion leaves no converter running and its work folder to the next start: converts
// the file its argument names with the converters this machine offers (a test puts its stand-ins
// first on PATH) into a work folder of its own in $TMPDIR, then prints the .docx's path. Exit
// status: 0 converted, 1 refused, 2 no file named.
#include "services/import/readers/file_types.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  if (argc < 2) return 2;
  try {
    const qz::ConversionResult Result =
        qz::import_file_types::convert_doc_to_docx(QString::fromLocal8Bit(argv[1]), std::nullopt);
    std::puts(Result.DocxPath.toLocal8Bit().constData());
    return 0;
  } catch (const std::exception& Failure) {
    std::fputs(Failure.what(), stderr);
    return 1;
  }
}
