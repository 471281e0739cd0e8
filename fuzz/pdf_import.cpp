// Feeds arbitrary bytes to the PDF import as if they were a .pdf the writer picked: the layout
// reader as the import reads (pictures of a textless file left unread, the import's word limit,
// the refusal at the page that passes it), the table detection of every page, the page walk and
// the form-field reader. Built only with clang and -DQZ_FUZZ=ON; run by hand, seeded from the
// test corpus and from fuzz/seeds/pdf_import (a small file whose packed pages pass the limit):
//   build-fuzz/fuzz/pdf_import -max_len=16384 -max_total_time=600 tests/corpus/pdf fuzz/seeds/pdf_import
// Any outcome but a result, a PdfLayoutError or a ProposalImportError (a crash, a hang, another
// exception) is a finding.
//
// The work per input is bounded so that each input takes milliseconds, not seconds:
// only the first MAX_INPUT_BYTES of an input are read (-max_len keeps the mutations inside that
// size; a longer seed is cut there and its file repaired by the reader), and only its first
// MAX_PAGES pages are laid out.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "services/import/readers/pdf_document.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/import/readers/proposal_import.h"

#include <algorithm>

namespace {
constexpr std::size_t MAX_INPUT_BYTES = 16384;
constexpr int MAX_PAGES = 2;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Size = std::min(Size, MAX_INPUT_BYTES);
  static int Argc = 1;
  static char Name[] = "pdf_import";
  static char* Argv[] = {Name, nullptr};
  static QCoreApplication App(Argc, Argv);
  static QTemporaryDir Folder;
  const QString Path = Folder.filePath(QStringLiteral("input.pdf"));
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    File.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
  }
  namespace layout = qz::pdf_layout_reader;
  try {
    const qz::PdfProposalImporter Import(Path.toStdString());
    layout::LayoutResult Layout = layout::read_pdf_layout(Path, layout::MAX_TOTAL_IMAGE_BYTES, MAX_PAGES,
                                                          layout::TextlessPictures::Skip, Import.size_limit().Words);
    if (Layout.IsPastWordLimit) {
      // Refused for its length, with what was counted up to the page that passed the limit.
      const qz::ImportTooLargeError Refusal(
          QStringLiteral("input.pdf"),
          qz::import_size::Reached{Layout.Words, 0, 0, int(Layout.Pages.size()), Layout.PageCount}, Import.size_limit());
      (void)Refusal.message_for(QStringLiteral("input.pdf"));
    } else {
      for (const qz::PdfPageLayout& Page : Layout.Pages) (void)qz::pdf_layout_reader::detect_tables(Page);
      (void)qz::proposal_import::detail::extract_running_lines(Layout.Pages);
      (void)qz::proposal_import::detail::pages_to_blocks(Layout.Pages);
    }
  } catch (const qz::PdfLayoutError&) {
    // The file is not a readable PDF: the import says so.
  }
  (void)qz::pdf_document::read_pdf_form_fields(Path);
  return 0;
}
