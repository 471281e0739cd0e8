// Feeds arbitrary bytes to the DOCX proposal importer as if they were a .docx the writer picked.
// Built only with clang and -DQZ_FUZZ=ON; run by hand, seeded from the test corpus:
//   build-fuzz/fuzz/docx_import -max_total_time=600 tests/corpus/docx
// Any outcome but a result or a ProposalImportError (a crash, a hang, another exception) is a
// finding.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "services/import/readers/proposal_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static int Argc = 1;
  static char Name[] = "docx_import";
  static char* Argv[] = {Name, nullptr};
  static QCoreApplication App(Argc, Argv);
  static QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("input.docx"));
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    File.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
  }
  try {
    qz::DocxProposalImporter Importer(Path.toStdString());
    (void)Importer.load();
  } catch (const qz::ProposalImportError&) {
    // A refusal with a message is the expected answer to a damaged file.
  }
  return 0;
}
